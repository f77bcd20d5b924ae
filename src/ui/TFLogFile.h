#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;

// The viewer "Log súbor" of ErrorLogFile.log in the home folder.
class TFLogFile : public QDialog {
    Q_OBJECT
public:
    explicit TFLogFile(QWidget *parent = nullptr);

    // Shows the log modally. When the file cannot be read it shows why (code "36") and does not
    // open the viewer; false then.
    static bool showLog(QWidget *parent);

    QFrame *Panel_Main = nullptr;
    QPlainTextEdit *Memo_LogFile = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Loads the log when it exists; raises when it exists but cannot be read.
    void load();
};
