/*
 * Edits one note and leaves the result in a static string that outlives the window. The
 * constructor empties that string, so the text must be set after construction and fetched before
 * another window is made. While the user types, the string still holds the text that was set;
 * closing passes through done(), which copies the editor into it.
 */
#include "TFMemo.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The note's kept value, read by the caller after the window is gone.
QString &keptMemo()
{
    static QString memo;
    return memo;
}
} // namespace

TFMemo::TFMemo(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FMemo"));
    setWindowTitle(QStringLiteral("Poznámka"));
    setFixedSize(490, 378);
    keptMemo().clear();
    Panel_Memo = new QFrame(this);
    Panel_Memo->setGeometry(0, 0, 490, 337);
    Memo1 = new QPlainTextEdit(Panel_Memo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(Panel_Memo->rect());
    Memo1->installEventFilter(this);
    BitBtn_Ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    BitBtn_Ulozit->setGeometry(150, 345, 90, 25);
    BitBtn_Cancel = new QPushButton(QStringLiteral("Koniec"), this);
    BitBtn_Cancel->setGeometry(250, 345, 90, 25);
    for (QPushButton *b : {BitBtn_Ulozit, BitBtn_Cancel})
        b->setAutoDefault(false);
    connect(BitBtn_Ulozit, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, [this] {
        // done() copies the editor into the kept value, so the editor gets the old text back
        // before reject() leads there. Without this the cancelled edits would be kept.
        Memo1->setPlainText(keptMemo());
        reject();
    });
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    if (parent) {
        const QRect p = parent->window()->geometry();
        move(p.center() - rect().center());
    }
}

void TFMemo::setMemo(const QString &txt)
{
    Memo1->setPlainText(txt);
    keptMemo() = txt;
}

QString TFMemo::getMemo()
{
    return keptMemo();
}

void TFMemo::done(int result)
{
    // However the window closes, the text in the editor becomes the kept value.
    keptMemo() = Memo1->toPlainText();
    QDialog::done(result);
}

// The timer has no slot connected: just whether it is still running matters. After an Esc at 0 ms,
// a second at 300 ms closes the window, while one at 700 ms finds the timer expired and arms it
// again.
void TFMemo::escape()
{
    // A single Esc only arms; a second one within half a second closes.
    if (Timer1->isActive()) {
        Timer1->stop();
        accept();
    } else {
        Timer1->start();
    }
}

bool TFMemo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        escape();
        // The press ends here; passed on, it could reach keyPressEvent as well and count as the
        // second Esc.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        escape();
        return;
    }
    QDialog::keyPressEvent(event);
}
