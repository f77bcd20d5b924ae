/*
 * Shows the error log as read-only text in a modal window. The static entry point builds the
 * window on the stack, loads the file and runs the dialog after that, so a file that cannot be
 * opened is reported without the viewer appearing. The text is a snapshot: it is read once and
 * does not follow later entries.
 */
#include "TFLogFile.h"

#include "CErrorLog.h"
#include "CKolvaryException.h"
#include "TFErrorMsg.h"

#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TFLogFile::TFLogFile(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FLogFile"));
    setWindowTitle(QStringLiteral("Log súbor"));
    resize(647, 515);
    Panel_Main = new QFrame(this);
    Panel_Main->setGeometry(0, 0, 647, 515);
    Memo_LogFile = new QPlainTextEdit(Panel_Main);
    Memo_LogFile->setObjectName(QStringLiteral("Memo_LogFile"));
    Memo_LogFile->setReadOnly(true);
    Memo_LogFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_LogFile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_LogFile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo_LogFile->setGeometry(3, 3, 641, 441);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Koniec"), Panel_Main);
    BitBtn_Cancel->setGeometry(278, 460, 90, 25);
    BitBtn_Cancel->setAutoDefault(false);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::accept);
    if (parent) {
        // The parent may be a child widget placed relative to its own parent, so its top-level
        // window is used. For one at (100, 100) sized 1000 by 700 the centres are (599, 449) and
        // (323, 257), which puts this window at (276, 192).
        const QRect p = parent->window()->geometry();
        move(p.center() - rect().center());
    }
}

void TFLogFile::load()
{
    QFile file(CErrorLog::fileName());
    // A log that does not exist yet is no error: the viewer opens empty.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw CKolvaryException(file.errorString(), QStringLiteral("EFOpenError"));
    Memo_LogFile->setPlainText(QString::fromUtf8(file.readAll()));
}

bool TFLogFile::showLog(QWidget *parent)
{
    TFLogFile window(parent);
    try {
        window.load();
    } catch (const std::exception &e) {
        TFErrorMsg::showMessage(CKolvaryException::classNameOf(e) + CKolvaryException::messageOf(e), QStringLiteral("36"), parent);
        return false;
    }
    window.exec();
    return true;
}

void TFLogFile::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Esc wherever the focus is, so the key is not passed on.
    if (event->key() == Qt::Key_Escape) {
        // Esc closes only from the panel itself; from the view it just keeps the focus there.
        if (focusWidget() == Panel_Main || !focusWidget())
            accept();
        Memo_LogFile->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}
