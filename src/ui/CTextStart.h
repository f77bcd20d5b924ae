#pragma once

#include <QObject>

class QApplication;
class QLineEdit;

// A field shows the start of a text the program put in it: QLineEdit::setText leaves the cursor at the
// text's end, and a field too narrow for the text shows the part around its cursor, so a long name read
// from the database showed only its end ("amenárstvo…"). Every line edit of the program (read-only ones,
// editable ones, those of combo boxes) goes back to the text's start whenever its text changes while
// it has not the focus; what the clerk types, in a field that has the focus, keeps the cursor where it is.
// Installed once on the application.
class CTextStart : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CTextStart(QObject *parent);
    static void home(QLineEdit *edit);
};
