#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The note editor "Poznámka". The edited text stays readable through getMemo() after the window
// has been freed: "Uložiť", a double Esc or the close box keep what was typed, "Koniec" keeps the
// text given by setMemo (empty when none was given to this window).
class TFMemo : public QDialog {
    Q_OBJECT
public:
    explicit TFMemo(QWidget *parent = nullptr);

    void setMemo(const QString &txt);
    static QString getMemo();

    QFrame *Panel_Memo = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn_Ulozit = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;
    QTimer *Timer1 = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void escape();
};
