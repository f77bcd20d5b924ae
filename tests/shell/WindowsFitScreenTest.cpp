/*
 * Opens the program's editor windows one after another and measures whether each fits on a laptop
 * screen with its main buttons in reach. The measuring runs in a child process, because the size
 * of the offscreen screen is set for a whole process; the last test starts that child and judges
 * it by its exit code and output. The child fills the demo database with a small set of linked
 * records, builds each window in its own block and hands it to one shared check.
 */
#include "CControlFields.h"
#include "ScreenChild.h"
#include "CScreenFit.h"
#include "FrameFixture.h"
#include "TFAddEditCintoriny.h"
#include "TFAddEditTypHrobov.h"
#include "TFAddEditUcetPrijemca.h"
#include "TFAddHroboveMiesto.h"
#include "TFBaseConfig.h"
#include "TFCintoriny.h"
#include "TFDlznik.h"
#include "TFEditFormular.h"
#include "TFEmailVlastny.h"
#include "TFHladatZmluvyPodlaZosnly.h"
#include "TFHroboveMiesta.h"
#include "TFHroboveMiestaAll.h"
#include "TFHromadnaTlac.h"
#include "TFNajomnikEdit.h"
#include "TFObdobie.h"
#include "TFOrgatnizacia.h"
#include "TFPlatobneUdaje.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFTlacoveZostavy.h"
#include "TFTypyHrobov.h"
#include "TFVybratUcetPrijemca.h"
#include "TFVypoved.h"
#include "TFZmluva.h"
#include "TFZosnuly.h"
#include "TFZoznamNajomnikov.h"
#include "TForm_Prijemca.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

namespace {

// Its presence tells the child test that it was started by the screen test; without it the child
// test skips itself.
const char *const kChildVariable = "KOLVARY_SCREEN_FIT_CHILD";
const QSize kLaptop(1366, 768);

// The main buttons of the windows: always on the screen, never scrolled away with the fields.
const QStringList kMainButtons = {QStringLiteral("Uložiť"), QStringLiteral("Koniec"), QStringLiteral("Vybrať"),
                                  QStringLiteral("Ďalej")};

bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    // Climbs from the parent up to the window, which is itself left out. A widget directly on the
    // window gives false, one on a page inside a QScrollArea gives true.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QScrollArea *>(p))
            return true;
    return false;
}

QRect globalRect(const QWidget *w)
{
    // The widget's own area in screen coordinates, without a window frame, so it can be compared
    // with the screen's free area.
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The window shown on its screen: whole inside the free area, its main buttons visible on it and
// never inside a scroll area; a scroll area it has is on the screen too. A window whose commands are
// in its menu bar (mainButtons empty) has that bar on the screen instead.
void expectOnScreen(QWidget &w, const char *name, const QStringList &mainButtonTexts = kMainButtons)
{
    SCOPED_TRACE(name);
    w.show();
    // The layout and the final position are settled by events after show(); measuring before them
    // would read provisional sizes.
    QApplication::processEvents();
    const QRect screen = w.screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, so a window whose contents fit but whose
    // frame does not is caught too.
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << "window " << w.frameGeometry().x() << "," << w.frameGeometry().y()
                                                    << " " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    // A window whose smallest height is above the screen's could not be made to fit, wherever it
    // was put.
    EXPECT_LE(w.minimumSizeHint().height(), screen.height());
    int mainButtons = 0;
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        // Skips buttons hidden within the window and those belonging to another top-level window
        // that is merely a child of this one.
        if (!b->isVisibleTo(&w) || b->window() != &w)
            continue;
        if (mainButtonTexts.contains(b->text())) {
            ++mainButtons;
            EXPECT_FALSE(insideScrollArea(b, &w)) << b->text().toStdString();
        }
        // A button inside a scroll area may lie off the screen, since it can be scrolled to; the
        // others must be on it whole.
        if (!insideScrollArea(b, &w)) {
            EXPECT_TRUE(screen.contains(globalRect(b))) << b->text().toStdString() << " at " << globalRect(b).y();
        }
    }
    for (QScrollArea *a : w.findChildren<QScrollArea *>()) {
        if (a->isVisibleTo(&w) && a->window() == &w) {
            EXPECT_TRUE(screen.contains(globalRect(a)));
        }
    }
    // An empty list of texts stands for a window worked from its menu bar, which then has to meet
    // the conditions of the main buttons.
    if (mainButtonTexts.isEmpty()) {
        auto *bar = w.findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisibleTo(&w));
        EXPECT_FALSE(insideScrollArea(bar, &w));
        EXPECT_TRUE(screen.contains(globalRect(bar)));
    } else {
        // Without this a window with none of the expected button texts would pass unmeasured.
        EXPECT_GT(mainButtons, 0);
    }
    // With KOLVARY_SCREENSHOT_DIR set, the screen is saved there as the clerk sees it.
    const QString shots = qEnvironmentVariable("KOLVARY_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        w.raise();
        w.activateWindow();
        QApplication::processEvents();
        // Spaces become dashes: "TFZmluva new" is saved as kolvary-TFZmluva-new.png in the given
        // folder.
        const QString file = QStringLiteral("/kolvary-%1.png").arg(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Window 0 stands for the whole screen, so the window is first raised and its events are
        // handled.
        w.screen()->grabWindow(0).save(shots + file);
    }
    w.hide();
}

// A class of its own gives the child test a name that the parent's filter can pick out.
class WindowsFitScreenChild : public FrameFixture {};

} // namespace

// Not a test of its own: run by the test below on a 1366x768 screen.
TEST_F(WindowsFitScreenChild, EveryEditorWindowFits)
{
    if (qEnvironmentVariable(kChildVariable).isEmpty())
        GTEST_SKIP() << "started only by the screen test";
    // On a screen of another size the measurements would prove nothing, so the test stops here.
    ASSERT_EQ(QApplication::primaryScreen()->geometry().size(), kLaptop);
    // Installed before the windows measured below are made, so they are shown under its rules.
    CScreenFit::install(*qApp);
    startOnDemo();
    fillCodeLists();
    // The rows are linked through ID 1: contract 1 has tenant 1, period 1 and grave 1, payment 1
    // belongs to the period and the deceased to the grave. The windows below are opened on these
    // IDs.
    sql(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2) VALUES (1, 'Kováč Peter', '500101', '1234')"));
    sql(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, '1/2020', 1, 1, ?)"), {QDate(2020, 1, 1)});
    sql(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PoplatokNaRok) VALUES (1, 1, ?, 10)"), {QDate(2020, 1, 1)});
    sql(QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (1, 1, 10, ?)"), {QDate(2020, 2, 1)});
    sql(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
                       "VALUES (1, 1, 'A', '1', 1, 'H1', 2, 1)"));
    sql(QStringLiteral("INSERT INTO Zosnuly (ID, Priezvisko, Meno, HroboveMiestoID) VALUES (1, 'Kováčová', 'Eva', 1)"));
    QSqlDatabase conn = dm.getAdsConnection();

    {
        TFZmluva w(dm);
        // The contract window is measured twice: here on the stored contract with its period, and
        // below with empty IDs as a new one.
        w.openDB(QStringLiteral("1"), QStringLiteral("1"), QString(), 2);
        expectOnScreen(w, "TFZmluva");
    }
    {
        TFZmluva w(dm);
        w.openDB(QString(), QString(), QString(), 1);
        expectOnScreen(w, "TFZmluva new");
    }
    {
        // The contract windows' working tables, as a contract window leaves them for its parts' windows.
        using Existing = CControlFields::Existing;
        // These four tables stay in scope for the three windows nested below, which work on them
        // or on their names. Existing::Emptied lets the block start without rows from an earlier
        // window.
        CWorkingTable places =
            CControlFields::CreateAdsTableHroboveMiesta(conn, QStringLiteral("tmp_TempHroboveMistaInZmluva"), Existing::Emptied);
        places.appendRow({{QStringLiteral("ID"), 1}, {QStringLiteral("ZmluvaID"), 1}, {QStringLiteral("HrobTyp"), QStringLiteral("H1")}});
        CWorkingTable dead = CControlFields::CreateAdsTableZosnuly(conn, QStringLiteral("tmp_TempZosnulyInZmluva"), Existing::Emptied);
        CWorkingTable obdobie = CControlFields::CreateAdsTableLehota(conn, QStringLiteral("tmp_TempObdobie"), Existing::Emptied);
        obdobie.appendRow({{QStringLiteral("ID"), 1}, {QStringLiteral("ZmluvaID"), 1}});
        CWorkingTable payments = CControlFields::CreateAdsTablePlatUdaje(conn, QStringLiteral("tmp_TempPlatobneUdajeInZmluva"),
                                                                         Existing::Emptied);
        {
            // Gets the period table itself but the table of graves by name.
            TFObdobie w(dm, obdobie, nullptr, places.name());
            w.setZmlID(QStringLiteral("1"));
            w.setZmlOd(QStringLiteral("01.01.2020"));
            w.setLehotaID(QStringLiteral("1"));
            w.openDB2();
            expectOnScreen(w, "TFObdobie");
        }
        {
            TFPlatobneUdaje w(dm);
            w.setZmlCisloZmlOd(QStringLiteral("1/2020"), QStringLiteral("01.01.2020"), QString());
            w.setLehotaID(QStringLiteral("1"));
            w.openDB();
            expectOnScreen(w, "TFPlatobneUdaje");
            // The payments are closed here, while the window that hands them out still exists.
            w.payments()->close(false);
        }
        {
            TFHroboveMiesta w(dm, places, dead);
            w.openDB(QStringLiteral("1"), true);
            expectOnScreen(w, "TFHroboveMiesta");
        }
    }
    {
        TFPlatobneUdajeFromDBGridKolvary w(dm);
        w.setZmlCisloZmlOd(QStringLiteral("1/2020"), QStringLiteral("01.01.2020"), QString());
        w.setLehotaID(QStringLiteral("1"));
        // This window is given its contract, period and payment by setters alone; it is shown
        // without an openDB() call.
        w.setPlatUdajeID(QStringLiteral("1"));
        expectOnScreen(w, "TFPlatobneUdajeFromDBGridKolvary");
    }
    {
        TFVypoved w(dm);
        w.setZmluvaID(QStringLiteral("1"));
        w.openDB();
        expectOnScreen(w, "TFVypoved");
    }
    {
        TFNajomnikEdit w(dm);
        w.setNajomnikID(1);
        w.openDB();
        expectOnScreen(w, "TFNajomnikEdit");
    }
    {
        TFZoznamNajomnikov w(dm);
        expectOnScreen(w, "TFZoznamNajomnikov");
    }
    {
        TFOrgatnizacia w(dm);
        w.openDB();
        expectOnScreen(w, "TFOrgatnizacia");
    }
    {
        TFAddEditUcetPrijemca w(dm);
        expectOnScreen(w, "TFAddEditUcetPrijemca");
    }
    {
        TForm_Prijemca w(dm);
        expectOnScreen(w, "TForm_Prijemca");
    }
    {
        TFVybratUcetPrijemca w(dm);
        expectOnScreen(w, "TFVybratUcetPrijemca");
    }
    {
        TFDlznik w(dm);
        expectOnScreen(w, "TFDlznik");
    }
    {
        TFHladatZmluvyPodlaZosnly w(dm);
        expectOnScreen(w, "TFHladatZmluvyPodlaZosnly");
    }
    {
        TFAddHroboveMiesto w(dm);
        w.setHroboveMiestoID(QStringLiteral("1"), false);
        w.openDB();
        expectOnScreen(w, "TFAddHroboveMiesto");
    }
    {
        TFHroboveMiestaAll w(dm);
        w.openDB();
        expectOnScreen(w, "TFHroboveMiestaAll");
    }
    {
        TFZosnuly w(dm);
        w.setHroboveMiestoID(QStringLiteral("1"), 2);
        w.openDB();
        expectOnScreen(w, "TFZosnuly");
    }
    {
        TFAddEditCintoriny w(dm);
        // add() puts the window into the state for a new record, so no stored cemetery is needed.
        w.add();
        expectOnScreen(w, "TFAddEditCintoriny");
    }
    {
        TFAddEditTypHrobov w(dm);
        w.add();
        expectOnScreen(w, "TFAddEditTypHrobov");
    }
    {
        TFCintoriny w(dm);
        expectOnScreen(w, "TFCintoriny");
    }
    {
        TFTypyHrobov w(dm);
        expectOnScreen(w, "TFTypyHrobov");
    }
    {
        TFBaseConfig w(dm);
        expectOnScreen(w, "TFBaseConfig");
    }
    {
        TFTlacoveZostavy w(conn);
        // Its buttons carry other texts than the common ones, so they are named here; with the
        // default list the count of main buttons could stay at 0.
        expectOnScreen(w, "TFTlacoveZostavy", {QStringLiteral("Prehľad"), QStringLiteral("Edit")});
    }
    {
        TFEditFormular w(conn);
        // The empty list asks for the menu bar to be checked instead of buttons.
        expectOnScreen(w, "TFEditFormular", {});
    }
    {
        TFHromadnaTlac w(conn, nullptr, home());
        expectOnScreen(w, "TFHromadnaTlac", {QStringLiteral("Tlač")});
    }
    {
        TFEmailVlastny w;
        expectOnScreen(w, "TFEmailVlastny");
    }
}

// Every editor window opened on a 1366x768 screen (the offscreen platform's screen set to that size,
// in a process of its own) lies on the screen with its buttons reachable.
TEST(WindowsFitScreen, EveryEditorWindowFitsALaptopScreen)
{
    // The pattern picks the child test by its class name, and the variable keeps it from skipping
    // itself. The last two arguments are time limits.
    const ScreenChildRun run = runOnScreen(kLaptop, kChildVariable, QStringLiteral("WindowsFitScreenChild.*"), kEventWaitMs, 280000);
    const QString &out = run.output;
    // A child that did not finish has no exit code worth reading, so this check comes first and
    // prints the output.
    ASSERT_TRUE(run.finished) << out.toStdString();
    EXPECT_EQ(run.exitCode, 0) << out.toStdString();
    // A skipped test also ends with exit code 0, but GoogleTest then reports 0 tests passed. This
    // line proves that the child really measured the windows.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}
