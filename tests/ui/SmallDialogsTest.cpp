/*
 * Drives five small windows without a user, by clicking their buttons, sending keys straight to a
 * widget or closing them, and checks what they leave behind. The note and the chosen list button
 * are read through static calls after the window is gone, so they outlive it and pass from one
 * block to the next. Where a window runs its own modal loop, the answer (a timer shot or a
 * ModalAnswer) has to be set up before the call that opens it, because that call returns only once
 * the window has closed. The log viewer tests put their log into the fixture's home folder.
 */
#include "EventWait.h"
#include "HomeFolderFixture.h"
#include "ModalAnswer.h"
#include "TFErrorMsg.h"
#include "TFListBy.h"
#include "TFLogFile.h"
#include "TFMemo.h"
#include "TFNacitajuUdaje.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
// Delivered synchronously to the widget itself, so the effect can be checked on return and the
// widget needs no focus. Only the press is sent, with no release and no text.
void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

} // namespace

TEST(Memo, KoniecKeepsTheGivenTextAndSavingKeepsTheTyped)
{
    {
        TFMemo memo;
        memo.setMemo(QStringLiteral("hrob po rekonštrukcii"));
        memo.Memo1->setPlainText(QStringLiteral("prepísané"));
        memo.BitBtn_Cancel->click();
        EXPECT_EQ(memo.Memo1->toPlainText(), QStringLiteral("hrob po rekonštrukcii"));
    }
    EXPECT_EQ(TFMemo::getMemo(), QStringLiteral("hrob po rekonštrukcii"));
    {
        TFMemo memo;
        memo.setMemo(QStringLiteral("stará"));
        memo.Memo1->setPlainText(QStringLiteral("nová poznámka"));
        memo.BitBtn_Ulozit->click();
    }
    EXPECT_EQ(TFMemo::getMemo(), QStringLiteral("nová poznámka"));
    // An empty note: typing and "Koniec" leave it empty, though another note was edited before.
    {
        // setMemo is left out on purpose here: the block above ended with "nová poznámka", so an
        // empty result proves that a new window does not start from the previous note.
        TFMemo memo;
        memo.Memo1->setPlainText(QStringLiteral("niečo"));
        memo.BitBtn_Cancel->click();
    }
    EXPECT_EQ(TFMemo::getMemo(), QString());
    // The close box keeps what was typed.
    {
        TFMemo memo;
        memo.show();
        memo.Memo1->setPlainText(QStringLiteral("zavreté krížikom"));
        memo.close();
    }
    EXPECT_EQ(TFMemo::getMemo(), QStringLiteral("zavreté krížikom"));
}

TEST(Memo, TwoEscapesWithinHalfASecondClose)
{
    TFMemo memo;
    memo.show();
    memo.Memo1->setPlainText(QStringLiteral("upravené"));
    key(memo.Memo1, Qt::Key_Escape);
    EXPECT_TRUE(memo.isVisible());
    // The armed Esc runs out: the next one arms again and does not close.
    ASSERT_TRUE(memo.Timer1->isActive());
    // The timer can only run out while events are processed. The two presses after this wait
    // follow each other with no event loop between them, so the second finds the timer still
    // armed.
    ASSERT_TRUE(waitUntil([&] { return !memo.Timer1->isActive(); }));
    key(memo.Memo1, Qt::Key_Escape);
    EXPECT_TRUE(memo.isVisible());
    key(memo.Memo1, Qt::Key_Escape);
    EXPECT_FALSE(memo.isVisible());
    EXPECT_EQ(TFMemo::getMemo(), QStringLiteral("upravené"));
}

TEST(ListBy, WindowEndsBelowTheLastCaptionedButton)
{
    {
        TFListBy list;
        list.setButtonCaptions(QStringLiteral("Priezvisko"), QStringLiteral("Rodné číslo"));
        list.show();
        EXPECT_TRUE(list.Button[0]->isVisible());
        EXPECT_TRUE(list.Button[1]->isVisible());
        EXPECT_FALSE(list.Button[2]->isVisible());
        // Two captions give 47 + 65 = 112 and eight give 233 + 65 = 298: six more buttons add 186,
        // which is 31 for each.
        EXPECT_EQ(list.height(), 47 + 65);
        list.close();
    }
    // Button numbers start at 1, so 0 means closed without a choice, and Button[6] below gives 7.
    EXPECT_EQ(TFListBy::getSelectedButton(), 0);
    {
        TFListBy list;
        list.setButtonCaptions(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                               QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"));
        list.show();
        EXPECT_EQ(list.height(), 233 + 65);
        list.Button[6]->click();
    }
    EXPECT_EQ(TFListBy::getSelectedButton(), 7);
    // The choice is static and would otherwise carry over into whatever reads it next.
    TFListBy::setSelectedButton(0);
    EXPECT_EQ(TFListBy::getSelectedButton(), 0);
}

TEST(LoadingWindow, BoxesAndSelfClose)
{
    TFNacitajuUdaje w;
    // Ticks of 20 ms let several pass before the shot at 100 ms; a window that closed at its first
    // tick would leave told false.
    w.Timer1->setInterval(20);
    w.setcheckBoxcheked(6);
    w.setcheckBoxFontStyle(0);
    for (QCheckBox *b : w.CheckBox) {
        EXPECT_FALSE(b->isChecked());
        EXPECT_FALSE(b->font().bold());
        EXPECT_FALSE(b->isEnabled());
    }
    w.setcheckBoxFontStyle(3);
    // The number counts from 1, so 3 ticks CheckBox[2], and the box before it stays unticked.
    w.setcheckBoxcheked(3);
    EXPECT_TRUE(w.CheckBox[2]->font().bold());
    EXPECT_TRUE(w.CheckBox[2]->isChecked());
    EXPECT_FALSE(w.CheckBox[1]->isChecked());

    // It closes itself at the tick after it was told to, not before.
    bool told = false;
    QTimer::singleShot(100, &w, [&w, &told] {
        told = true;
        w.setCloseProgram(true);
    });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_TRUE(told);
    EXPECT_FALSE(w.wasInterrupted());

    TFNacitajuUdaje interrupted;
    QTimer::singleShot(20, &interrupted, [&interrupted] { interrupted.BitBtn_Prerusit->click(); });
    EXPECT_EQ(interrupted.exec(), QDialog::Rejected);
    EXPECT_TRUE(interrupted.wasInterrupted());
}

class LogViewer : public HomeFolderTest {};

TEST_F(LogViewer, ShowsTheLogAndAnEmptyOne)
{
    for (const QByteArray &content : {QByteArray("13.12.2026 10:00:00 Chyba č. 1\n"), QByteArray()}) {
        write(QStringLiteral("ErrorLogFile.log"), content);
        QString shown;
        bool readOnly = false;
        // Its contents are read inside the callback, while the viewer is still open.
        ModalAnswer<TFLogFile> viewer([&](TFLogFile *w) {
            shown = w->Memo_LogFile->toPlainText();
            readOnly = w->Memo_LogFile->isReadOnly();
            w->BitBtn_Cancel->click();
        });
        EXPECT_TRUE(TFLogFile::showLog(nullptr));
        EXPECT_TRUE(viewer.answered());
        EXPECT_TRUE(readOnly);
        EXPECT_EQ(shown, QString::fromUtf8(content));
    }
}

TEST_F(LogViewer, UnreadableLogIsReportedAndTheViewerStaysClosed)
{
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("ErrorLogFile.log")));
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&shown](TFErrorMsg *w) {
        shown = w->labelText();
        w->close();
    });
    EXPECT_FALSE(TFLogFile::showLog(nullptr));
    // Only the start and the end are compared, so the wording between them may vary.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("EFOpenError"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Kód riešenia:36"))) << shown.toStdString();
}
