#pragma once

#include <QHash>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>

class QFrame;
class QLabel;
class QWidget;

// The shared behaviour of the editing windows' fields, installed once per window:
// - entering an edit selects its text and turns it yellow; leaving turns it back to the window colour,
//   or red when the field's check (if it has one) fails, and the failed field keeps the focus; Esc in a
//   field skips that check once; a field the focus passes through while another field's check runs is
//   not checked, nor is a field whose window only loses the focus to another window;
// - Enter or Down (without Shift) in an edit moves to the next control, Up to the previous one; on a
//   check box Right or Enter moves on;
// - markError() turns a field red from outside (a validator that refused it), until it is entered again.
// Windows keep only their checks; the colours and keys live here.
class CFieldHighlighter : public QObject {
    Q_OBJECT
public:
    using FieldCheck = std::function<bool()>;

    static QColor focusColor() { return QColor(Qt::yellow); }
    static QColor errorColor() { return QColor(Qt::red); }

    // Watches every edit, spin box, combo box and check box below window (owned by the window).
    static CFieldHighlighter *install(QWidget *window);
    // The highlighter installed on the field's window, if any.
    static CFieldHighlighter *of(const QWidget *field);

    explicit CFieldHighlighter(QWidget *window);
    // Watches one more control (one created after install()).
    void watch(QWidget *field);
    // The check run when the field is left; false paints it red. A check that throws shows the error
    // window with "???" and counts as failed.
    void setCheck(QWidget *field, FieldCheck check);
    void markError(QWidget *field);
    void clearError(QWidget *field);
    bool hasError(const QWidget *field) const;

    // A red line one pixel high under a label, inside its group box (which owns it).
    static QFrame *errorLineUnder(QWidget *groupBox, const QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field {
        QPalette normal;
        FieldCheck check;
        bool skipCheck = false;
        bool error = false;
    };
    void paint(QWidget *w, const QColor &color);
    void restore(QWidget *w);
    bool handleKey(QWidget *w, class QKeyEvent *key);
    void leave(QWidget *w);

    QPointer<QWidget> m_window;
    QHash<QWidget *, Field> m_fields;
    // True while a field's check runs: a field the focus only passes through meanwhile (the one being
    // entered, when the check shows a message and puts the focus back) is not left by the user.
    bool m_checking = false;
};
