#include "CRefusal.h"
#include "CDeceasedPageForm.h"
#include "CGravePlaceForm.h"
#include "CControlFields.h"
#include "CErrorLog.h"
#include "CGlobalVar.h"
#include "CQuestionDialog.h"
#include "CScreenFit.h"
#include "EventWait.h"
#include "ScreenChild.h"
#include "ModalAnswer.h"
#include "RecordsFixture.h"
#include "TFAddHroboveMiesto.h"
#include "TFErrorMsg.h"
#include "TFHroboveMiesta.h"
#include "TFHroboveMiestaAll.h"
#include "TFImportZomrely.h"
#include "TFListBy.h"
#include "TFMemo.h"
#include "TFZosnuly.h"
#include "TFZosnulyTemp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include "CFieldHighlighter.h"

namespace {

// Shows the window as a user sees it; with KOLVARY_SCREENSHOT_DIR set, its picture is saved there.
void screenshot(QWidget *w, const char *name)
{
    w->show();
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/kolvary-%1.png").arg(QLatin1String(name)));
}

class GraveWindows : public PlaceWithTwoDeceasedFixture {};

// Another user holds a deceased of the place: message 53 is shown, the window closes itself, nothing is written.
TEST_P(GraveWindows, ALockHeldByAnotherConnectionShowsMessage53AndWritesNothing)
{
    ASSERT_TRUE(otherUser().lockRecords(101, "Zosnuly"));
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->accept();
    });
    TFZosnuly window(*dm);
    window.setFormKeyPreview();
    window.setHroboveMiestoID("10", 4);
    window.openDB();
    window.exec();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Zosnuly-101-"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("53"))) << shown.toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// Two recorded and four buried: four pages with the bar; Koniec removes the two reservations.
TEST_P(GraveWindows, FourPagesAndClosingRemovesThePlaceholders)
{
    TFZosnuly window(*dm);
    window.setHroboveMiestoID("10", 4);
    window.openDB();
    screenshot(&window, "zosnuly");
    EXPECT_EQ(window.pageLabel()->text(), QStringLiteral("1 z 4"));
    EXPECT_TRUE(window.scrollBar()->isVisible());
    EXPECT_EQ(window.form()->field("Priezvisko")->text(), QStringLiteral("Nováková"));
    EXPECT_EQ(window.ulozitButton()->text(), QStringLiteral("Ďalej"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 4);
    window.next();
    EXPECT_EQ(window.pageLabel()->text(), QStringLiteral("2 z 4"));
    EXPECT_EQ(window.form()->field("Meno")->text(), QStringLiteral("Ján"));
    window.koniecButton()->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// "Ďalej" on an empty page shows the surname message and stays on the page.
TEST_P(GraveWindows, NextOnAnEmptyPageIsRefused)
{
    TFZosnuly window(*dm);
    window.setHroboveMiestoID("10", 3);
    window.openDB();
    window.next();
    window.next();
    ASSERT_EQ(window.pageLabel()->text(), QStringLiteral("3 z 3"));
    EXPECT_EQ(window.ulozitButton()->text(), QStringLiteral("Uložiť"));
    window.form()->field("Obec")->setText("Senec");
    emit window.form()->edited();
    QString shown;
    {
        ModalAnswer<TFErrorMsg> refusal([&](TFErrorMsg *w) {
            shown = w->labelText();
            w->accept();
        });
        window.next();
        EXPECT_TRUE(refusal.answered());
    }
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Priezvisko "))) << shown.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 3); // still open, nothing written or removed
    ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
    window.koniecButton()->click();
    EXPECT_TRUE(closing.answered());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
}

// Leaving an empty surname for an empty first name shows one message and returns to the surname.
TEST_P(GraveWindows, AFailedFieldTakesTheFocusBackWithoutAChainOfMessages)
{
    TFZosnuly window(*dm);
    window.setHroboveMiestoID("10", 3);
    window.openDB();
    window.next();
    window.next();
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    QLineEdit *surname = window.form()->field("Priezvisko");
    QLineEdit *name = window.form()->field("Meno");
    surname->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != surname)
        GTEST_SKIP() << "the platform gives no focus";
    int messages = 0;
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        ++messages;
        shown = w->labelText();
        w->accept();
    });
    name->setFocus();
    // The message is shown and answered; then the focus goes back to the surname.
    EXPECT_TRUE(waitUntil([&] { return messages > 0 && window.focusWidget() == surname; }));
    QApplication::processEvents();
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Priezvisko "))) << shown.toStdString();
    EXPECT_EQ(window.focusWidget(), surname);
    EXPECT_TRUE(CFieldHighlighter::of(surname)->hasError(surname));
    window.koniecButton()->click();
}

// A refused move of the page bar returns the bar and keeps what was typed on the page.
TEST_P(GraveWindows, ARefusedPageMoveKeepsTheTypedValues)
{
    TFZosnuly window(*dm);
    window.setHroboveMiestoID("10", 3);
    window.openDB();
    window.next();
    window.next();
    window.form()->field("Priezvisko")->setText("Kováč");
    emit window.form()->edited();
    QString shown;
    ModalAnswer<TFErrorMsg> refusal([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->accept();
    });
    window.scrollBar()->setValue(1);
    EXPECT_TRUE(refusal.answered());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Meno "))) << shown.toStdString();
    EXPECT_EQ(window.scrollBar()->value(), 2);
    EXPECT_EQ(window.pageLabel()->text(), QStringLiteral("3 z 3"));
    EXPECT_EQ(window.form()->field("Priezvisko")->text(), QStringLiteral("Kováč"));
    ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
    window.koniecButton()->click();
    EXPECT_TRUE(closing.answered());
    EXPECT_FALSE(window.isVisible());
}

// A new grave place closed with No leaves no row behind.
TEST_P(GraveWindows, ANewGravePlaceClosedWithNoLeavesNoRow)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID(QString(), true);
    window.openDB("Order by CintorinCislo", false);
    const qint64 id = window.editor().id();
    EXPECT_FALSE(row("HroboveMiesta", id).isEmpty());
    EXPECT_EQ(window.form()->cintorin()->currentText(), QStringLiteral("7"));
    window.form()->sekcia()->setText("C");
    window.form()->cislo()->setText("12");
    screenshot(&window, "hrobove-miesto");
    EXPECT_TRUE(window.ulozitButton()->isEnabled());
    ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
    window.koniecButton()->click();
    EXPECT_TRUE(closing.answered());
    EXPECT_TRUE(row("HroboveMiesta", id).isEmpty());
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_EQ(TFAddHroboveMiesto::getHrmID(), -1);
}

// The note is edited in the note window; the field then shows "***" and the place is in edit.
TEST_P(GraveWindows, TheNoteIsEditedInTheNoteWindow)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("10", false);
    window.openDB();
    EXPECT_FALSE(window.editor().isEditing());
    ModalAnswer<TFMemo> answer([](TFMemo *w) {
        w->Memo1->setPlainText(QStringLiteral("Pri bráne"));
        w->BitBtn_Ulozit->click();
    });
    emit window.form()->noteRequested();
    EXPECT_EQ(window.form()->note(), QStringLiteral("Pri bráne"));
    EXPECT_EQ(window.form()->poznamka()->text(), QStringLiteral("***"));
    EXPECT_TRUE(window.editor().isEditing());
    window.save();
    EXPECT_EQ(row("HroboveMiesta", 10).value("Poznamka").toString(), QStringLiteral("Pri bráne"));
}

// Enter in the number of buried asks about the recorded deceased, and Enter in the note opens the note
// window. Before, the window's general field keys took Enter first and only moved the focus on.
TEST_P(GraveWindows, EnterInTheNumberOfBuriedAndInTheNoteOpensTheirWindows)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("10", false);
    window.openDB();
    window.QDialog::show();
    QApplication::setActiveWindow(&window);
    auto pressEnter = [](QLineEdit *field) {
        field->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
    };

    {
        ModalAnswer<CQuestionDialog> asked([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
        window.form()->pocetPochov()->setText("2");
        pressEnter(window.form()->pocetPochov());
        EXPECT_TRUE(asked.wait());
    }
    {
        ModalAnswer<TFMemo> noted([](TFMemo *m) {
            m->Memo1->setPlainText(QStringLiteral("Pri bráne"));
            m->BitBtn_Ulozit->click();
        });
        pressEnter(window.form()->poznamka());
        EXPECT_TRUE(noted.wait());
    }
    EXPECT_EQ(window.form()->note(), QStringLiteral("Pri bráne"));
    ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
    window.koniecButton()->click();
    EXPECT_TRUE(closing.answered());
}

// A place saved through the window: message 1 at a taken position, then saved at a free one.
TEST_P(GraveWindows, SavingAtATakenPositionIsRefused)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("", true);
    window.openDB();
    window.form()->sekcia()->setText("A");
    window.form()->rad()->setText("1");
    window.form()->cislo()->setText("5");
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->accept();
    });
    window.save();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("01"))) << shown.toStdString();
    window.form()->cislo()->setText("6");
    window.save();
    EXPECT_EQ(TFAddHroboveMiesto::getHrmID(), window.editor().id());
    EXPECT_EQ(row("HroboveMiesta", window.editor().id()).value("HrobCislo").toInt(), 6);
}

// The program's server session ended while the place was open, and another clerk took the place, saved
// it and let it go before the program was back: "Uložiť" shows message 53 naming the place (no program
// fault, nothing logged), writes nothing, and the window keeps what was typed.
TEST_P(GraveWindows, PostgresPlaceTakenDuringAnOutageIsRefusedWith53KeepingTheTypedValues)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("10", true);
    window.openDB();
    window.QWidget::show();
    QLineEdit *rad = window.form()->rad();
    rad->setFocus();
    QTest::keyClick(rad, Qt::Key_End);
    QTest::keyClicks(rad, "2");
    ASSERT_EQ(rad->text(), QStringLiteral("12"));

    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(dm->getDataSet(SqlStatement(QStringLiteral("SELECT 1"))), std::exception);
    ASSERT_TRUE(otherUser().lockRecords(10, "HroboveMiesta"));
    exec("UPDATE HroboveMiesta SET HrobRad = '9' WHERE ID = 10");
    otherUser().unlockAllRecords();
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();

    const qint64 logged = QFileInfo(CErrorLog::fileName()).size();
    QString shown;
    ModalAnswer<TFErrorMsg> refusal([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->accept();
    });
    QTest::mouseClick(window.ulozitButton(), Qt::LeftButton);
    ASSERT_TRUE(refusal.wait());
    EXPECT_EQ(shown, CRefusal::lostLock(QStringLiteral("HroboveMiesta"), 10).message() + QStringLiteral("Kód riešenia:53"));
    EXPECT_FALSE(shown.contains(QStringLiteral("???"))) << shown.toStdString();
    EXPECT_EQ(QFileInfo(CErrorLog::fileName()).size(), logged) << "a refusal was logged as an error";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(rad->text(), QStringLiteral("12"));
    EXPECT_EQ(row("HroboveMiesta", 10).value("HrobRad").toString(), QStringLiteral("9"));
}

// The deceased window as the deceased list opens it, with its first name typed on; the program's server
// session then ends under it.
class DeceasedAcrossAnOutage : public GraveWindows {
protected:
    void SetUp() override
    {
        GraveWindows::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam() != DbEngine::PostgreSQL)
            GTEST_SKIP() << "a SQLite file has no server session to lose";
        window = std::make_unique<TFZosnuly>(*dm);
        window->setFormKeyPreview();
        window->setHroboveMiestoID("10", 1);
        window->setZosnID("101");
        window->QWidget::show();
        meno = window->form()->field("Meno");
        meno->setFocus();
        QTest::keyClick(meno, Qt::Key_End);
        QTest::keyClicks(meno, "ko");
        ASSERT_EQ(meno->text(), QStringLiteral("Jánko"));
        ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
        EXPECT_THROW(dm->getDataSet(SqlStatement(QStringLiteral("SELECT 1"))), std::exception);
    }
    void TearDown() override
    {
        if (window && window->isVisible()) {
            ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
            window->koniecButton()->click();
        }
        window.reset();
        GraveWindows::TearDown();
    }
    // "Uložiť" and the error window it shows: its text, checked for a clerk's message (no trail, no
    // driver's text, nothing logged) with the window and what was typed kept.
    QString savedWithError(const char *code)
    {
        const qint64 logged = QFileInfo(CErrorLog::fileName()).size();
        QString shown;
        ModalAnswer<TFErrorMsg> error([&](TFErrorMsg *w) {
            shown = w->labelText();
            w->accept();
        });
        EXPECT_TRUE(waitUntil([&] { return window->ulozitButton()->isEnabled(); }));
        QTest::mouseClick(window->ulozitButton(), Qt::LeftButton);
        EXPECT_TRUE(error.wait());
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Kód riešenia:") + QLatin1String(code))) << shown.toStdString();
        for (const char *developer : {"???", "TFZosnuly", "TDMDefault", "SELECT", "server closed"})
            EXPECT_FALSE(shown.contains(QLatin1String(developer))) << developer << ": " << shown.toStdString();
        EXPECT_EQ(QFileInfo(CErrorLog::fileName()).size(), logged) << "logged as an error";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(meno->text(), QStringLiteral("Jánko"));
        return shown;
    }

    std::unique_ptr<TFZosnuly> window;
    QLineEdit *meno = nullptr;
};

// Another clerk took the deceased and renamed it meanwhile: refused with message 53 naming it.
TEST_P(DeceasedAcrossAnOutage, PostgresDeceasedTakenMeanwhileIsRefusedWith53)
{
    ASSERT_TRUE(otherUser().lockRecords(101, "Zosnuly"));
    exec("UPDATE Zosnuly SET Priezvisko = 'Nový' WHERE ID = 101");
    otherUser().unlockAllRecords();
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();

    const QString shown = savedWithError("53");
    EXPECT_TRUE(shown.startsWith(CRefusal::lostLock(QStringLiteral("Zosnuly"), 101).message())) << shown.toStdString();
    EXPECT_EQ(row("Zosnuly", 101).value("Priezvisko").toString(), QStringLiteral("Nový"));
    EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Ján"));
}

// The save runs on the ended session: the clerk is told that nothing was saved for the lost connection
// and that the values stay; after the reconnect the same window saves them.
TEST_P(DeceasedAcrossAnOutage, PostgresSaveCutByTheLostConnectionIsToldAndSavedAfterTheReconnect)
{
    const QString shown = savedWithError("54");
    EXPECT_TRUE(shown.startsWith(CRefusal::connectionLost().message())) << shown.toStdString();

    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    NoModalWindow none;
    ASSERT_TRUE(waitUntil([&] { return window->ulozitButton()->isEnabled(); }));
    QTest::mouseClick(window->ulozitButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(none.shown(), QStringList{});
    EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Jánko"));
}

// Another clerk took the deceased and renamed it meanwhile; after the reconnection another piece of this
// program takes the deceased's lock afresh in a scope of its own (as the contract window's save locks
// the deceased of a grave place it takes) and lets it go again. The window's lock stays lost: "Uložiť"
// is refused with message 53 naming the deceased while the other piece holds it and after it has let
// go, and the other clerk's name stays.
TEST_P(DeceasedAcrossAnOutage, PostgresDeceasedLostHereStaysLostWhenAnotherPieceTakesItAfresh)
{
    TDMDefault &other = otherUser();
    ASSERT_TRUE(other.lockRecords(101, "Zosnuly"));
    exec("UPDATE Zosnuly SET Meno = 'Peter' WHERE ID = 101");
    other.unlockAllRecords();
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_TRUE(dm->isLockLost(101, "Zosnuly"));

    const quint64 scope = dm->openLockScope();
    ASSERT_TRUE(dm->lockRecords(101, "Zosnuly"));
    EXPECT_TRUE(other.isLockedRecord(101, "Zosnuly"));
    QString shown = savedWithError("53");
    EXPECT_TRUE(shown.startsWith(CRefusal::lostLock(QStringLiteral("Zosnuly"), 101).message())) << shown.toStdString();
    EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Peter"));

    dm->closeLockScope(scope);
    EXPECT_FALSE(other.isLockedRecord(101, "Zosnuly"));
    EXPECT_TRUE(dm->isLockLost(101, "Zosnuly"));
    shown = savedWithError("53");
    EXPECT_TRUE(shown.startsWith(CRefusal::lostLock(QStringLiteral("Zosnuly"), 101).message())) << shown.toStdString();
    EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Peter"));
}

KOLVARY_BOTH_ENGINES(DeceasedAcrossAnOutage);

// A number of buried above the limit is named by a message, turns the field red and opens no
// deceased window.
TEST_P(GraveWindows, TooManyBuriedOpensNothing)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("10", false);
    window.openDB();
    window.form()->pocetPochov()->setText("501");
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->accept();
    });
    window.askDeceased();
    EXPECT_TRUE(shown.contains(QStringLiteral("najviac 500"))) << shown.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
    EXPECT_TRUE(CFieldHighlighter::of(window.form()->pocetPochov())->hasError(window.form()->pocetPochov()));
    window.koniecButton()->click();
}

// A family vault with 60 buried: typed into the place's window, Enter opens the deceased window with
// 60 pages; each new page takes what a page needs (surname, first name, the years of birth, death and
// burial, postcode and municipality) typed in and "Ďalej", and the last "Uložiť" stores all 60.
TEST_P(GraveWindows, SixtyBuriedAreOpenedAndSaved)
{
    TFAddHroboveMiesto window(*dm);
    window.setHroboveMiestoID("10", false);
    window.openDB();
    window.QDialog::show();
    QApplication::setActiveWindow(&window);
    QLineEdit *pocet = window.form()->pocetPochov();
    QTest::mouseClick(pocet, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pocet->hasFocus(); })) << "the number of buried took no focus from a click";
    QTest::keyClick(pocet, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pocet, QStringLiteral("60"));

    // A page refused would wait for its message to be answered: every message is answered and kept.
    QStringList messages;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *m = qobject_cast<TFErrorMsg *>(QApplication::activeModalWidget()); m && m->isVisible()) {
            messages << m->labelText();
            m->accept();
        }
    });
    watcher.start();

    int pages = 0;
    QStringList refused;
    bool done = false;
    // Asked about the recorded deceased, Yes opens the deceased window.
    ModalAnswer<CQuestionDialog> asked([](CQuestionDialog *q) { q->button(CQuestionDialog::Answer::Yes)->click(); });
    ModalAnswer<TFZosnuly> deceased([&](TFZosnuly *z) {
        pages = z->scrollBar()->maximum() + 1;
        const auto type = [&](const char *column, const QString &text) {
            QLineEdit *field = z->form()->field(QLatin1String(column));
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, text);
        };
        for (int page = 1; page <= 60; ++page) {
            if (page > 2) {
                type("Priezvisko", QStringLiteral("Rod %1").arg(page));
                type("Meno", QStringLiteral("Anna"));
                type("NarodRok", QStringLiteral("1901"));
                type("PSC", QStringLiteral("90301"));
                type("Obec", QStringLiteral("Senec"));
                type("UmrtRok", QStringLiteral("1980"));
                type("UlozenRok", QStringLiteral("1980"));
            }
            // The last page's "Uložiť" is enabled by the window's next refresh after the typing.
            if (!waitUntil([&] { return z->ulozitButton()->isEnabled(); })) {
                refused << z->pageLabel()->text();
                break;
            }
            const QString before = z->pageLabel()->text();
            QTest::mouseClick(z->ulozitButton(), Qt::LeftButton);
            if (page < 60 && z->pageLabel()->text() == before) {
                refused << before;
                break;
            }
        }
        if (!refused.isEmpty()) {
            // A refused run leaves without saving, so the test ends instead of waiting on the window.
            ModalAnswer<CQuestionDialog> leave([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
            QTest::mouseClick(z->koniecButton(), Qt::LeftButton);
        }
        // A window left open would keep the Enter that opened it from returning, and the test from
        // ending: it is closed whatever happened.
        if (z->isVisible()) {
            ADD_FAILURE() << "the deceased window stayed open";
            z->done(QDialog::Rejected);
        }
        done = true;
    });
    QTest::keyClick(pocet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(asked.answered());
    EXPECT_EQ(pages, 60);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(",").toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = 10 AND Priezvisko IS NOT NULL"), 60);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE Priezvisko = 'Rod 60'"), 1);
    EXPECT_EQ(pocet->text(), QStringLiteral("60"));
    window.ulozitButton()->click();
    EXPECT_EQ(row("HroboveMiesta", 10).value("PocetPochov").toInt(), 60);
}

// Ticking the switch and choosing another type reports the change; the next opening starts without it.
TEST_P(GraveWindows, ContractPlaceGraveTypeSwitch)
{
    CWorkingTable places = CControlFields::CreateAdsTableHroboveMiesta(
        dm->getAdsConnection(), CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva());
    CWorkingTable dead =
        CControlFields::CreateAdsTableZosnuly(dm->getAdsConnection(), CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
    places.appendRow({{"ID", 10}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "1"}, {"HrobCislo", 5},
                      {"HrobTyp", "J"}});
    {
        TFHroboveMiesta window(*dm, places, dead);
        window.openDB("10", true);
        QComboBox *typ = window.form()->typ();
        QCheckBox *box = window.form()->updateSadzba();
        EXPECT_FALSE(typ->isEnabled());
        EXPECT_FALSE(box->isHidden());
        box->setChecked(true);
        EXPECT_TRUE(typ->isEnabled());
        typ->setCurrentIndex(typ->findData("D"));
        EXPECT_FALSE(box->isEnabled());
        screenshot(&window, "hrobove-miesto-zmluvy");
        window.save();
    }
    EXPECT_TRUE(TFHroboveMiesta::getUlozil());
    EXPECT_TRUE(TFHroboveMiesta::getCheckBox_UpdateSadzbaChecked());
    EXPECT_EQ(places.row(places.rowKeyOfId(10)).value("HrobTyp").toString(), QStringLiteral("D"));
    {
        TFHroboveMiesta window(*dm, places, dead);
        window.openDB("10", true);
        window.koniecButton()->click();
    }
    EXPECT_FALSE(TFHroboveMiesta::getCheckBox_UpdateSadzbaChecked());
    places = CWorkingTable();
    dead = CWorkingTable();
}

// Cancel in the close question keeps the window and its reservations; No then closes and removes them.
TEST_P(GraveWindows, CancelKeepsTheReservedIdsWhileTheWindowStaysOpen)
{
    CWorkingTable dead =
        CControlFields::CreateAdsTableZosnuly(dm->getAdsConnection(), CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
    {
        TFZosnulyTemp window(*dm, dead);
        window.setHroboveMiestoID("10", 2);
        window.openDB();
        const QList<qint64> reserved = window.editor().pageIds();
        ASSERT_EQ(reserved.size(), 2);
        window.form()->field("Priezvisko")->setText("Kováč");
        emit window.form()->edited();
        {
            ModalAnswer<CQuestionDialog> stay([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::Abort)->click(); });
            window.koniecButton()->click();
            EXPECT_TRUE(stay.answered());
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID IN (?, ?)", {reserved.at(0), reserved.at(1)}), 2);
        EXPECT_FALSE(otherUser().lockRecords(reserved.at(0), "Zosnuly"));
        ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
        window.koniecButton()->click();
        EXPECT_TRUE(closing.answered());
        EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID IN (?, ?)", {reserved.at(0), reserved.at(1)}), 0);
    }
    EXPECT_FALSE(TFZosnulyTemp::getUlozil());
    dead = CWorkingTable();
}

// Deleting the only deceased opened from the deceased list deletes the row and closes the window.
TEST_P(GraveWindows, DeletingTheOnlyDeceasedClosesTheWindow)
{
    TFZosnuly window(*dm);
    window.setHroboveMiestoID("10", 1);
    window.setZosnID("101");
    EXPECT_EQ(window.form()->field("Meno")->text(), QStringLiteral("Ján"));
    ModalAnswer<CQuestionDialog> confirm([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::Yes)->click(); });
    window.vymazatButton()->click();
    EXPECT_TRUE(confirm.answered());
    EXPECT_TRUE(row("Zosnuly", 101).isEmpty());
    EXPECT_FALSE(row("Zosnuly", 100).isEmpty());
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A birth in the future is refused as its field is left, and one after the death when the page is
// saved, each naming the birth field and taking the clerk back to it; nothing reaches the database
// until the birth lies before the death, which then saves as before. The fixture's deceased 101 was
// born in 1920 and died in 1990.
TEST_P(GraveWindows, ABirthAfterTheDeathOrAfterTodayIsRefusedAndNothingStored)
{
    TFZosnuly window(*dm);
    window.setFormKeyPreview();
    window.setHroboveMiestoID("10", 1);
    window.setZosnID("101");
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit *date = window.form()->field("DatumNarod");
    QLineEdit *year = window.form()->field("NarodRok");
    const auto typeInto = [](QLineEdit *field, const QString &text) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        while (!field->text().isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    };
    const auto stored = [&] {
        const QSqlRecord r = row("Zosnuly", 101);
        return r.value("NarodRok").toString() + QLatin1Char('|') + r.value("DatumNarod").toString();
    };
    EveryModalAnswer<TFErrorMsg> messages([](TFErrorMsg *m) { return m->labelText(); }, [](TFErrorMsg *m) { m->accept(); });
    QStringList &shown = messages.shown();

    typeInto(date, QStringLiteral("01.01.2099"));
    QTest::keyClick(date, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && isFocusOfItsWindow(date); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Dátum narodenia nesmie byť v budúcnosti!Kód riešenia:72")});
    EXPECT_EQ(stored(), QStringLiteral("1920|"));

    // Esc empties the birth's pair; the year typed instead lies after the year of death.
    QTest::keyClick(date, Qt::Key_Escape);
    ASSERT_TRUE(date->text().isEmpty() && year->text().isEmpty());
    typeInto(year, QStringLiteral("1995"));
    shown.clear();
    // "Uložiť" comes alive with the window's next look at the page being edited.
    ASSERT_TRUE(waitUntil([&] { return window.ulozitButton()->isEnabled(); }));
    QTest::mouseClick(window.ulozitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty() && isFocusOfItsWindow(year); })) << shown.join('|').toStdString();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Rok narodenia nesmie byť neskorší ako úmrtie!Kód riešenia:71")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(year->text(), QStringLiteral("1995"));
    EXPECT_EQ(stored(), QStringLiteral("1920|"));

    typeInto(year, QStringLiteral("1921"));
    shown.clear();
    ASSERT_TRUE(window.ulozitButton()->isEnabled());
    QTest::mouseClick(window.ulozitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); })) << shown.join('|').toStdString();
    EXPECT_EQ(shown, QStringList{});
    EXPECT_EQ(stored(), QStringLiteral("1921|"));
}

// Abort keeps a new contract place's reservation while the window stays open; No then removes it.
TEST_P(GraveWindows, AbortKeepsTheNewContractPlace)
{
    CWorkingTable places = CControlFields::CreateAdsTableHroboveMiesta(
        dm->getAdsConnection(), CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva());
    CWorkingTable dead =
        CControlFields::CreateAdsTableZosnuly(dm->getAdsConnection(), CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
    const qint64 id = dm->allocateId("HroboveMiesta", true);
    CControlFields::setAdsTableHroboveMiestaEmthyRow(QString::number(id), "1", places);
    {
        TFHroboveMiesta window(*dm, places, dead);
        window.openDB(QString::number(id), true);
        EXPECT_TRUE(window.form()->updateSadzba()->isHidden());
        EXPECT_TRUE(window.form()->typ()->isEnabled());
        {
            ModalAnswer<CQuestionDialog> stay([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::Abort)->click(); });
            window.koniecButton()->click();
            EXPECT_TRUE(stay.answered());
        }
        EXPECT_FALSE(row("HroboveMiesta", id).isEmpty());
        ModalAnswer<CQuestionDialog> closing([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
        window.koniecButton()->click();
        EXPECT_TRUE(closing.answered());
    }
    EXPECT_FALSE(TFHroboveMiesta::getUlozil());
    EXPECT_TRUE(row("HroboveMiesta", id).isEmpty());
    places = CWorkingTable();
    dead = CWorkingTable();
}

TEST_P(GraveWindows, PickerAndRegisterWindows)
{
    place(11, "B", "2", 1);
    TFHroboveMiestaAll picker(*dm);
    picker.openDB({10});
    screenshot(&picker, "vyber-hrobove-miesto");
    EXPECT_EQ(picker.grid()->model()->rowCount(), 1);
    picker.pick();
    EXPECT_EQ(TFHroboveMiestaAll::getHrobId(), 11);

    exec("INSERT INTO tbEOZomr (RodCislo1, RodCislo2, Meno, Priezvisko, DatumUmrtia, MiestoUmrtia)"
         " VALUES ('400202', '567', 'Boris', 'Adamec', '2020-03-04', 'Trnava')");
    TFImportZomrely reg(*dm);
    reg.openDB();
    screenshot(&reg, "register");
    reg.pick();
    EXPECT_TRUE(TFImportZomrely::getVybral());
    EXPECT_EQ(TFImportZomrely::getGmiestoUmrtia(), QStringLiteral("Trnava"));
    ModalAnswer<TFListBy> answer([](TFListBy *w) { w->Button[1]->click(); });
    reg.chooseOrder();
    EXPECT_EQ(TFImportZomrely::searchMode(), CRegisterPick::Order::ByBirthNumber);
    TFImportZomrely again(*dm);
    again.openDB();
    again.reject();
    EXPECT_FALSE(TFImportZomrely::getVybral());
    EXPECT_TRUE(TFImportZomrely::getGpriezvisko().isEmpty());
}

// The picker's search goes by the fields typed: the section alone finds its first place, the row and
// number alone theirs, the section with the number the one place that has both; a position no free place
// has says so under the fields. The fixture's place 10 (A/1/5) is free too.
TEST_P(GraveWindows, PickerSearchesByWhatIsTyped)
{
    place(11, "A", "1", 1);
    place(12, "B", "2", 5);
    place(13, "B", "3", 9);
    TFHroboveMiestaAll picker(*dm);
    picker.openDB({});
    picker.show();
    ASSERT_EQ(picker.grid()->model()->rowCount(), 4);
    QPushButton *hladat = nullptr;
    for (QPushButton *b : picker.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Hladať"))
            hladat = b;
    ASSERT_NE(hladat, nullptr);
    // The ID of the place selected after the search (the grid's hidden first column).
    const auto search = [&](const QStringList &typed) {
        for (int i = 0; i < 4; ++i) {
            QLineEdit *e = picker.searchField(i);
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Home);
            QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, typed.value(i));
        }
        QTest::mouseClick(hladat, Qt::LeftButton);
        const QModelIndex current = picker.grid()->currentIndex();
        return current.isValid() ? current.siblingAtColumn(0).data().toInt() : -1;
    };
    EXPECT_EQ(search({"", "b"}), 12);
    EXPECT_FALSE(picker.notFoundNote()->isVisible());
    EXPECT_EQ(search({"", "", "3"}), 13);
    EXPECT_EQ(search({"", "b", "", "5"}), 12);
    EXPECT_EQ(search({"", "a", "", "5"}), 10);
    EXPECT_EQ(search({"7", "", "", "1"}), 11);
    // Nothing matches: the selection stays and the note says so; a search that finds again hides it.
    EXPECT_EQ(search({"7", "", "", "4"}), 11);
    EXPECT_TRUE(picker.notFoundNote()->isVisible());
    EXPECT_EQ(search({"", "", "", "9"}), 13);
    EXPECT_FALSE(picker.notFoundNote()->isVisible());
    // Fields left empty stay empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(picker.searchField(i)->text().isEmpty()) << i;
}

// The note of a search that finds nothing takes no room from the search row: typed and clicked as a
// clerk does, the fields, "Hladať" and the list stand where they stood before, while the note shows
// and after a search that finds again.
TEST_P(GraveWindows, PickerSearchRowStaysPutThroughAFailedAndAFoundSearch)
{
    place(11, "B", "2", 1);
    TFHroboveMiestaAll picker(*dm);
    picker.openDB({});
    picker.show();
    QApplication::setActiveWindow(&picker);
    QPushButton *hladat = nullptr;
    for (QPushButton *b : picker.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Hladať"))
            hladat = b;
    ASSERT_NE(hladat, nullptr);
    const auto inWindow = [&](const QWidget *w) { return QRect(w->mapTo(&picker, QPoint()), w->size()); };
    // Where the clerk sees the search row and the list, once the window has laid itself out.
    const auto row = [&] {
        QApplication::processEvents();
        QList<QRect> r;
        for (int i = 0; i < 4; ++i)
            r << inWindow(picker.searchField(i));
        r << inWindow(hladat) << inWindow(picker.grid());
        return r;
    };
    const auto typeAndSearch = [&](int field, const QString &text) {
        QLineEdit *e = picker.searchField(field);
        QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(4, e->height() / 2));
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::mouseClick(hladat, Qt::LeftButton);
    };
    const QList<QRect> before = row();

    typeAndSearch(1, QStringLiteral("Z"));
    ASSERT_TRUE(picker.notFoundNote()->isVisible());
    EXPECT_EQ(row(), before);
    const QRect note = inWindow(picker.notFoundNote());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(note.intersects(before.at(i))) << i;
    screenshot(&picker, "vyber-hrobove-miesto-nenaslo");

    typeAndSearch(1, QStringLiteral("b"));
    ASSERT_FALSE(picker.notFoundNote()->isVisible());
    EXPECT_EQ(picker.grid()->currentIndex().siblingAtColumn(0).data().toInt(), 11);
    EXPECT_EQ(row(), before);
}

const char *const kLaptopChild = "KOLVARY_PICKER_LAPTOP_CHILD";
const QSize kLaptop(1366, 768);

// Not a test of its own: run by the test below on a 1366x768 screen. The picker of 40 free places opens
// as the contract editor opens it; the list takes the window's height but what the search row, its note's
// row and the buttons need: between the list, the captions, the fields, the note and the buttons, and
// under the buttons, no more room than the style's spacing and margin, and so the list shows as many
// whole rows as the window's height leaves it (counted from the height of a row and of the parts).
TEST_P(GraveWindows, PickerOnALaptopScreen)
{
    if (qEnvironmentVariable(kLaptopChild).isEmpty())
        GTEST_SKIP() << "started only by the laptop screen test";
    ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), kLaptop);
    CScreenFit::install(*qApp);
    for (int i = 0; i < 40; ++i)
        place(20 + i, QStringLiteral("C"), QString::number(i / 10 + 1), i % 10 + 1);
    TFHroboveMiestaAll picker(*dm);
    picker.openDB({});
    screenshot(&picker, "vyber-hrobove-miesto-1366x768");
    ASSERT_GT(picker.grid()->model()->rowCount(), 30);
    const auto inWindow = [&](const QWidget *w) { return QRect(w->mapTo(&picker, QPoint()), w->size()); };
    QLabel *caption = nullptr;
    QPushButton *vybrat = nullptr;
    for (QLabel *l : picker.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("Cintorín číslo"))
            caption = l;
    for (QPushButton *b : picker.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Vybrať"))
            vybrat = b;
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(vybrat, nullptr);
    // The parts from the top down: the list, a caption, a field, the note's room and a button.
    const QList<QRect> parts = {inWindow(picker.grid()), inWindow(caption), inWindow(picker.searchField(0)),
                                inWindow(picker.notFoundNote()), inWindow(vybrat)};
    const QStyle *style = picker.style();
    const int spacing = std::max(style->pixelMetric(QStyle::PM_LayoutVerticalSpacing), 6);
    const int margin = std::max(style->pixelMetric(QStyle::PM_LayoutBottomMargin), 11);
    for (qsizetype i = 1; i < parts.size(); ++i)
        EXPECT_LE(parts[i].top() - parts[i - 1].bottom() - 1, spacing) << "above part " << i;
    EXPECT_LE(picker.height() - parts.last().bottom() - 1, margin);

    // The rows the height leaves the list: the window's but the parts under the list, the spacing between
    // them, the margins, the list's frame and its heading.
    const QTableView *grid = picker.grid();
    const int rowHeight = grid->rowHeight(0);
    ASSERT_GT(rowHeight, 0);
    int under = 0;
    for (qsizetype i = 1; i < parts.size(); ++i)
        under += parts[i].height() + spacing;
    const int room = picker.height() - margin - parts[0].top() - under - 2 * grid->frameWidth() - grid->horizontalHeader()->height();
    const int rows = room / rowHeight;
    int whole = 0;
    const QRect viewport = grid->viewport()->rect();
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (viewport.contains(grid->visualRect(grid->model()->index(r, 1))))
            ++whole;
    EXPECT_GE(whole, rows) << "a row is " << rowHeight << " px high, the window " << picker.height() << " px";
    std::printf("the picker %dx%d shows %d whole rows of %d px\n", picker.width(), picker.height(), whole, rowHeight);
}

// The picker opened on a laptop's screen of 1366x768 (the offscreen platform's screen set to that size, in
// a process of its own) gives its list the room: see PickerOnALaptopScreen.
TEST_P(GraveWindows, PickerListTakesTheRoomOfALaptopScreen)
{
    const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const QString filter = QStringLiteral("*GraveWindows.PickerOnALaptopScreen/") + name.section(QLatin1Char('/'), 1);
    const ScreenChildRun run = runOnScreen(kLaptop, kLaptopChild, filter, kEventWaitMs, 280000);
    const QString &out = run.output;
    ASSERT_TRUE(run.finished) << out.toStdString();
    EXPECT_EQ(run.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("the picker")))
            std::printf("%s\n", qPrintable(line));
}

KOLVARY_BOTH_ENGINES(GraveWindows);

} // namespace
