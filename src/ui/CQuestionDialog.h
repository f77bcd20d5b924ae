#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QDialogButtonBox;

// A Yes/No or Yes/No/Abort question that tells an answer apart from closing the window
// (Esc or the close box) without one.
class CQuestionDialog : public QDialog {
    Q_OBJECT
public:
    enum class Buttons { YesNo, YesNoAbort };
    enum class Kind { Plain, Information, Confirmation, Warning, Error };
    enum class Answer { Yes, No, Abort, Closed };

    CQuestionDialog(const QString &text, Buttons buttons = Buttons::YesNo, Kind kind = Kind::Confirmation,
                    QWidget *parent = nullptr);

    Answer answer() const { return m_answer; }
    QAbstractButton *button(Answer answer) const;
    QString text() const;

    // Shows the question modally and gives the answer.
    static Answer ask(const QString &text, Buttons buttons = Buttons::YesNo, Kind kind = Kind::Confirmation,
                      QWidget *parent = nullptr);
    // The usual caller's reading: only Yes counts as yes.
    static bool askYes(const QString &text, Kind kind = Kind::Confirmation, QWidget *parent = nullptr)
    {
        return ask(text, Buttons::YesNo, kind, parent) == Answer::Yes;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDialogButtonBox *m_box;
    QString m_text;
    Answer m_answer = Answer::Closed;
};
