#pragma once

#include <QObject>
#include <QString>

class QApplication;
class QLineEdit;

// A one-line field holds one line. A line break or a tab the clerk pastes into it (an address copied
// from a letter, cells copied from a spreadsheet) becomes a blank as it arrives, and those the field's
// text ends with go, so no stored text gains one from the clerk's input, nor a trailing blank, and the
// lists, letters and CSV rows made from it never break there. Every
// line edit of the program (those of combo boxes too) is followed; texts the program itself puts into a
// field are left as they are. Installed once on the application.
class COneLineFields : public QObject {
    Q_OBJECT
public:
    static void install(QApplication &app);
    // The text without the line breaks (CR LF, LF, CR, a line or paragraph separator), tabs, vertical
    // tabs and form feeds it ends with, and each other one turned into one blank.
    static QString oneLine(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit COneLineFields(QObject *parent);
    static void mend(QLineEdit *edit);
};
