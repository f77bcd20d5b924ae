#include "CGlobalVar.h"
#include "CGridKeys.h"
#include "CStartupLoader.h"
#include "CTypeAheadGuard.h"
#include "FrameFixture.h"
#include "TFErrorMsg.h"
#include "TFFAbout.h"
#include "TFNacitajuUdaje.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Records the message windows that open and closes them.
ModalDriver::Action recordMessage(QStringList &shown)
{
    // The step keeps a reference, so the list must outlive the driver that holds the step.
    return [&shown](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    };
}

// The texts of the message windows that action opens (each closed at once).
QStringList messagesDuring(const std::function<void()> &action)
{
    // Declared before the driver, whose step refers to it. The driver lives only for this call, so
    // action has to open its message windows before it returns; an empty result means that none
    // opened.
    QStringList shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", recordMessage(shown));
    action();
    return shown;
}

QShortcut *hotKey(TFKolvary &window, char key)
{
    // Qt's codes for letter keys equal the ASCII codes of the capitals, so key must be an
    // upper-case letter: 'Z' gives Ctrl+Alt+Z.
    const QKeySequence wanted(Qt::CTRL | Qt::ALT | Qt::Key(key));
    for (QShortcut *s : window.findChildren<QShortcut *>())
        if (s->key() == wanted)
            return s;
    return nullptr;
}

// Sends any key, Enter being just the default. The event goes straight to w and is handled before
// the call returns, so the widget needs no focus and the outcome can be checked on the next line.
void pressEnter(QWidget *w, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int key = Qt::Key_Return)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &press);
}

// A list page as a list helper would plug one in: it records what the frame asks of it.
class RecordingPage : public IListPage {
public:
    // The two flags are set by the test to steer the frame; the fields after them are what the
    // frame's calls leave behind.
    bool exists = true;
    bool actionsEnabled = true;
    int opened = 0;
    int focused = 0;
    int buttonTicks = 0;
    Opening lastOpening;
    QList<GridAction> actions;
    QTableView view;

    bool listExists() const override { return exists; }
    void pageOpened(const Opening &opening) override
    {
        // Counted as well as stored, so that a refused or a repeated opening shows up.
        ++opened;
        lastOpening = opening;
    }
    void focusGrid() override { ++focused; }
    void updateButtons() override { ++buttonTicks; }
    // The method is const but has to hand out a view that can be changed, hence the cast. It is
    // legal as long as the page object itself is not declared const.
    QAbstractItemView *grid() const override { return const_cast<QTableView *>(&view); }
    // One switch for all actions: the test decides whether the page's controls count as enabled.
    bool isActionEnabled(GridAction) const override { return actionsEnabled; }
    void runAction(GridAction action) override { actions << action; }
};
} // namespace

// Adds nothing to the fixture; it only names the test suite.
class Frame : public FrameFixture {};

TEST_F(Frame, LoaderFillsTheStatusPanelAndStartsTheClock)
{
    startOnDemo();
    EXPECT_TRUE(window->TV->isEnabled());
    EXPECT_FALSE(window->Panel_IamWork->isVisible());
    EXPECT_EQ(window->Label_Panel_ApplicationPath->text(), QStringLiteral("Spustený: ") + QCoreApplication::applicationFilePath());
    EXPECT_EQ(window->Label_Panel_DatabasePath->text(), QStringLiteral("Databáza: ") + path(QStringLiteral("Database/99999999/99999999.add")));
    EXPECT_EQ(window->Label_PripojenTyp->text(), QStringLiteral("Pripojen typ: Local"));
    // Joined into one text so that the version may stand in any line of the list.
    QStringList versionLines;
    for (int i = 0; i < window->ListBox_ApplicationInform->count(); ++i)
        versionLines << window->ListBox_ApplicationInform->item(i)->text();
    EXPECT_TRUE(versionLines.join(QLatin1Char('|')).contains(QStringLiteral("1.2.0.1"))) << versionLines.join(QLatin1Char('|')).toStdString();

    // The clock shows the program clock and ticks once a second.
    const QRegularExpression clock(QStringLiteral("^Čas: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    const QString first = window->Label_Panel_Time->text();
    EXPECT_TRUE(clock.match(first).hasMatch()) << first.toStdString();
    // The tick that changes the label reads the clock after this, and before the time read after it (to
    // the second): however late a busy machine runs the tick.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_TRUE(waitFor([&] { return window->Label_Panel_Time->text() != first; }));
    const QDateTime programClock = CGlobalVar::instance().GerverTime();
    const QDateTime after = QDateTime::currentDateTime();
    // The second of slack lets a clock kept in whole seconds pass: 12:00:05 against a before of
    // 12:00:05.9 is compared with 12:00:04.9.
    EXPECT_GE(programClock, before.addSecs(-1)) << programClock.toString().toStdString();
    EXPECT_LE(programClock, after.addSecs(1)) << programClock.toString().toStdString();

    // The statistics panel counts the database's cemeteries and terminations.
    fillCodeLists();
    // The panel catches up with the inserted rows some time later, so the test waits for it. The
    // count is checked first because item(0) is null while the list is empty.
    ASSERT_TRUE(waitFor([&] { return window->ListBox_Inform->count() == 5 && window->ListBox_Inform->item(0)->text().endsWith(QLatin1Char('1')); }));
    EXPECT_EQ(window->ListBox_Inform->item(0)->text(), QStringLiteral("Evidované cintoríny:         1"));
    EXPECT_EQ(window->ListBox_Inform->item(2)->text(), QStringLiteral("Evidované výpovede:          0"));
    // The deceased line counts the deceased list's copy (empty on the demo).
    EXPECT_EQ(window->ListBox_Inform->item(4)->text(), QStringLiteral("Počet evidovaných zomrelých: 0"));
}

TEST_F(Frame, LoaderRemovesReservationRowsEachDeleteLogged)
{
    startOnDemo();
    const QStringList tables = {QStringLiteral("Cintorin"), QStringLiteral("TypHrobov"), QStringLiteral("Zmluva"),
                                QStringLiteral("Zosnuly"), QStringLiteral("HroboveMiesta"), QStringLiteral("Lehota"),
                                QStringLiteral("Najomnik"), QStringLiteral("PlatobneUdaje"), QStringLiteral("Vypoved")};
    // A row with nothing but an ID stands for a reservation. Each table gets one under the same
    // ID, 77, which is then looked for in the log.
    for (const QString &t : tables)
        sql(QStringLiteral("INSERT INTO %1 (ID) VALUES (77)").arg(t));
    // A filled-in row that must survive the clean-up, which is why Cintorin is expected to end
    // with a count of 1 and the other tables with 0.
    sql(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Cintorín pri kostole')"));
    // With the old log gone, the lines checked below can only come from the second start.
    QFile::remove(path(QStringLiteral("transactionText.txt")));

    // A new choice of the organisation runs the start-up again.
    ModalDriver again;
    again.then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    window->actVyberOrganizacie->trigger();
    // Both parts are needed: isLoading is also false before the loader has begun, and done alone
    // says only that the choice was answered, not that the rows have been deleted.
    ASSERT_TRUE(waitFor([&] { return again.done() && !window->isLoading(); }));
    EXPECT_TRUE(again.unexpected().isEmpty()) << again.unexpected().join(QLatin1Char(';')).toStdString();
    for (const QString &t : tables)
        EXPECT_EQ(count(t), t == QStringLiteral("Cintorin") ? 1 : 0) << t.toStdString();
    QFile log(path(QStringLiteral("transactionText.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The \b ends the table name and [^\n]* stays within one line, so the 77 must stand in the
    // same log line as the DELETE for that table.
    for (const QString &t : tables)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("DELETE FROM %1\\b[^\\n]*77").arg(t), QRegularExpression::CaseInsensitiveOption)))
            << t.toStdString();
}

TEST_F(Frame, MissingMessageFileEndsTheStart)
{
    // The file must be gone before the window is shown, because the start-up looks for it.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("CSV/ErroTextRiesenie.csv"))));
    QStringList shown;
    ModalDriver driver;
    signInToDemo(driver).then("TFErrorMsg", recordMessage(shown));
    // start returns normally even though the program ends: it waits for the answered windows and
    // the end of loading, not for a successful start.
    start(driver);
    EXPECT_EQ(endCode, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringLiteral("Nedalo sa nájst súbor 'ErrorTextRiesenie.csv'! Exception - TFormCreateThread.DoHandleException>> Kód riešenia:???"));
    EXPECT_FALSE(window->TV->isEnabled());
}

TEST_F(Frame, InterruptingTheLoadingWindowEndsTheProgramSilently)
{
    // The lists would start opening only long after the click.
    window->setLoaderPace({kEventWaitMs, 0, 0});
    ModalDriver driver;
    signInToDemo(driver).then("TFNacitajuUdaje", [](QWidget *w) { static_cast<TFNacitajuUdaje *>(w)->BitBtn_Prerusit->click(); });
    // The silence is checked inside start: a message window would be listed as unexpected and fail
    // there.
    start(driver);
    EXPECT_EQ(endCode, 1);
}

// Missing files the start shows once and goes on after.
struct NoticeCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char *name;
    // Spoils the home folder; it runs after SetUp and before the window is shown.
    std::function<void(FrameFixture &, const QString &home)> prepare;
    // The number the message must end with, after "Kód riešenia:".
    QString code;
};

// Joins the window fixture with the case parameter, so each case runs on a home and a window of
// its own.
class StartNotices : public FrameFixture, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(StartNotices, ShownOnceAndTheStartGoesOn)
{
    GetParam().prepare(*this, home());
    QStringList shown;
    ModalDriver driver;
    signInToDemo(driver).then("TFErrorMsg", recordMessage(shown));
    start(driver);
    // -1 is the fixture's initial value: the program end handler was never called.
    EXPECT_EQ(endCode, -1);
    // For TwoTemplatesMissing this also proves that two missing files lead to a single message.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("Kód riešenia:") + GetParam().code)) << shown.first().toStdString();
    EXPECT_TRUE(window->TV->isEnabled());
}

// Code 20 appears twice because a missing template list and a list naming missing templates are
// reported under the same number.
INSTANTIATE_TEST_SUITE_P(
    Files, StartNotices,
    ::testing::Values(
        NoticeCase{"NoErrorLog", [](FrameFixture &, const QString &home) { QFile::remove(home + QStringLiteral("/ErrorLogFile.log")); },
                   QStringLiteral("36")},
        NoticeCase{"NoTemplateList",
                   [](FrameFixture &, const QString &home) { QFile::remove(home + QStringLiteral("/DefReporty/DezurReport.ini")); },
                   QStringLiteral("20")},
        NoticeCase{"TwoTemplatesMissing",
                   [](FrameFixture &, const QString &home) {
                       // Truncate replaces the shipped list with two well-formed sections, each
                       // key named like its section, so only the absent files can cause the
                       // message.
                       QFile f(home + QStringLiteral("/DefReporty/DezurReport.ini"));
                       ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                       f.write("[A]\r\nA=chyba1.json\r\n[B]\r\nB=chyba2.json\r\n");
                   },
                   QStringLiteral("20")}),
    [](const ::testing::TestParamInfo<NoticeCase> &info) { return std::string(info.param.name); });

// Each case builds a home of its own holding only the files it names, then compares the one path
// the check returns. An empty result means that nothing is missing.
TEST(StartupLoaderTemplates, FirstMissingFileInFileOrder)
{
    struct Case {
        QByteArray ini; // empty: no DezurReport.ini
        // Created as empty files in DefReporty; they pass as present, so the check asks only
        // whether they exist.
        QStringList present;
        QString missing;
    };
    // Section B stands before A on purpose of the order check: with neither file present, file
    // order gives b.json, whereas an alphabetical order would give a.json.
    const QList<Case> cases = {
        {QByteArray(), {}, QStringLiteral("DefReporty/DezurReport.ini")},
        {"[B]\nB=b.json\n[A]\nA=a.json\n", {QStringLiteral("b.json"), QStringLiteral("a.json")}, QString()},
        {"[B]\nB=b.json\n[A]\nA=a.json\n", {QStringLiteral("a.json")}, QStringLiteral("DefReporty/b.json")},
        {"[B]\nB=b.json\n[A]\nA=a.json\n", {}, QStringLiteral("DefReporty/b.json")},
        // The key must be named like its section.
        {"[A]\nX=a.json\n", {QStringLiteral("a.json")}, QStringLiteral("DefReporty/")},
        // A template lies in DefReporty itself, never elsewhere.
        {"[A]\nA=../CSV/ErroTextRiesenie.csv\n", {}, QStringLiteral("DefReporty/../CSV/ErroTextRiesenie.csv")},
    };
    TDMDefault dm;
    for (const Case &c : cases) {
        QTemporaryDir home;
        // The folders are made first because opening a QFile for writing creates the file but not
        // its folder.
        QDir(home.path()).mkpath(QStringLiteral("DefReporty"));
        QDir(home.path()).mkpath(QStringLiteral("CSV"));
        // This file does exist, so the case with ../CSV shows that a path leading out of
        // DefReporty is reported as missing even when its target is there.
        QFile(home.filePath(QStringLiteral("CSV/ErroTextRiesenie.csv"))).open(QIODevice::WriteOnly);
        if (!c.ini.isEmpty()) {
            QFile f(home.filePath(QStringLiteral("DefReporty/DezurReport.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        // The temporary QFile creates the file on opening and closes it at the end of the
        // statement, before the check runs.
        for (const QString &file : c.present)
            QFile(home.filePath(QStringLiteral("DefReporty/") + file)).open(QIODevice::WriteOnly);
        EXPECT_EQ(CStartupLoader(dm, home.path()).missingReportTemplate(), c.missing) << c.ini.toStdString();
    }
}

TEST_F(Frame, ShippedTemplateListIsComplete)
{
    // A separate data module that is never connected is enough here: the check works on the files
    // of the home, and the window is not started.
    TDMDefault other;
    EXPECT_EQ(CStartupLoader(other, home()).missingReportTemplate(), QString());
}

TEST_F(Frame, PageItemsAndHotKeysOpenTheirPages)
{
    startOnDemo();
    fillCodeLists();
    struct Case {
        char key;
        // Position handed to treeItemAt; the hot key has to select this same item in the tree.
        int treePosition;
        ListPageId page;
        QStringList columns;
    };
    // The grave place page and the deceased page are expected to give the same four columns.
    const QStringList places = {QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"), QStringLiteral("HrobCislo")};
    const QList<Case> cases = {
        {'Z', 2, ListPageId::Zmluva, {QStringLiteral("Cislo")}},
        {'H', 3, ListPageId::HrobMiesto, places},
        {'O', 4, ListPageId::Zosnuly, places},
        {'P', 5, ListPageId::PlatobneUdaje, {QStringLiteral("Cislo")}},
        {'N', 6, ListPageId::Najomnik, {QStringLiteral("MenoPriezvisko")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        QShortcut *shortcut = hotKey(*window, c.key);
        ASSERT_TRUE(shortcut);
        EXPECT_TRUE(shortcut->isEnabled());
        EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
        window->hideAllPages();
        // Emitting the signal stands in for the key press, so the test does not depend on which
        // window has the focus.
        emit shortcut->activated();
        EXPECT_EQ(window->activePage(), static_cast<int>(c.page));
        EXPECT_EQ(window->TV->currentItem(), window->treeItemAt(c.treePosition));
        EXPECT_EQ(window->dbgridColNames(), c.columns);
        EXPECT_TRUE(window->buttonTimer(c.page)->isActive());

        // The tree item does the same on Enter.
        window->hideAllPages();
        // Hiding the page matters for the next step too: were it still active from the hot key,
        // the check after Enter would pass without Enter doing anything.
        EXPECT_FALSE(window->buttonTimer(c.page)->isActive());
        window->TV->setCurrentItem(window->treeItemAt(c.treePosition));
        pressEnter(window->TV);
        EXPECT_EQ(window->activePage(), static_cast<int>(c.page));
    }
    // Leaving a page stops its button-state timer, resuming starts it again.
    window->leaveActivePage();
    // Najomnik is the last case of the loop and therefore the page that was active when it was
    // left.
    EXPECT_FALSE(window->buttonTimer(ListPageId::Najomnik)->isActive());
    window->resumeActivePage();
    EXPECT_TRUE(window->buttonTimer(ListPageId::Najomnik)->isActive());
}

TEST_F(Frame, RefusedPageLeavesTheActivePage)
{
    startOnDemo();
    fillCodeLists();
    emit hotKey(*window, 'Z')->activated();
    ASSERT_EQ(window->activePage(), static_cast<int>(ListPageId::Zmluva));

    // No cemetery: message 30, the hot key still selects its tree item, the contract page stays.
    sql(QStringLiteral("DELETE FROM Cintorin"));
    // The active page is still the contract page here, so a refusal that hid it first would be
    // noticed below.
    QStringList shown = messagesDuring([&] { emit hotKey(*window, 'H')->activated(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("Kód riešenia:30"))) << shown.first().toStdString();
    EXPECT_EQ(window->TV->currentItem(), window->treeItemAt(3));
    EXPECT_EQ(window->activePage(), static_cast<int>(ListPageId::Zmluva));
    EXPECT_EQ(window->dbgridColNames(), QStringList{QStringLiteral("Cislo")});
    EXPECT_TRUE(window->buttonTimer(ListPageId::Zmluva)->isActive());

    // The payment and tenant pages need only cemeteries and grave types.
    sql(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Cintorín pri kostole')"));
    sql(QStringLiteral("DELETE FROM tbUcetPrijemca"));
    // Without the account row the deceased page is refused with one message, while the tenant page
    // opens from the very same state just after.
    shown = messagesDuring([&] { emit hotKey(*window, 'O')->activated(); });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(window->activePage(), static_cast<int>(ListPageId::Zmluva));
    emit hotKey(*window, 'N')->activated();
    EXPECT_EQ(window->activePage(), static_cast<int>(ListPageId::Najomnik));
    // Put back so that the next refusal can only come from the register.
    sql(QStringLiteral("INSERT INTO tbUcetPrijemca (ID, Account, CodeBank) VALUES (1, '123456', '0200')"));

    // A configured residents' register with nothing imported: message 62 for the contract page.
    writeFile(QStringLiteral("EO/PELMO.DBF"), "x");
    writeFile(QStringLiteral("EO/RZOMR.DBF"), "x");
    writeFile(QStringLiteral("INI/EOImport.ini"), QStringLiteral("[Obyvatelia]\r\nvalue=%1\r\n[Zomrely]\r\nvalue=%2\r\n")
                                                       .arg(path(QStringLiteral("EO/PELMO.DBF")), path(QStringLiteral("EO/RZOMR.DBF")))
                                                       .toUtf8());
    shown = messagesDuring([&] { emit hotKey(*window, 'Z')->activated(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("Kód riešenia:62"))) << shown.first().toStdString();
    // The tenant page was opened above, so it is the one that has to stay after this refusal.
    EXPECT_EQ(window->activePage(), static_cast<int>(ListPageId::Najomnik));
    // The payment page does not ask about the register.
    emit hotKey(*window, 'P')->activated();
    EXPECT_EQ(window->activePage(), static_cast<int>(ListPageId::PlatobneUdaje));
}

TEST_F(Frame, GroupItemsRunNothing)
{
    startOnDemo();
    fillCodeLists();
    ModalDriver none;
    // The name matches no window class, so the step is never used up and whatever window opens is
    // listed as unexpected.
    none.then("nothing expected", [](QWidget *) {});
    for (int position : {0, 1, 7, 11, 12, 27}) {
        window->TV->setCurrentItem(window->treeItemAt(position));
        pressEnter(window->TV);
        // Enter and a double click are the two ways to run an item; both have to leave group items
        // without effect, with -1 for no active page.
        emit window->TV->itemDoubleClicked(window->treeItemAt(position), 0);
        EXPECT_EQ(window->activePage(), -1) << position;
    }
    // Lets a window that was only queued appear before the list of unexpected ones is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join(QLatin1Char(';')).toStdString();
}

TEST_F(Frame, PlacedListPageIsOpenedAndTakesItsGridKeys)
{
    RecordingPage deceased;
    window->setListPage(ListPageId::Zosnuly, &deceased, new QLabel(QStringLiteral("zoznam")));
    // Locals are destroyed in reverse order, so this line has to stand after the page's
    // declaration; placed before it, the page would go first.
    const auto windowFirst = closesWindowFirst();
    startOnDemo();
    fillCodeLists();

    // Without its list copy the deceased page does not open, and says nothing.
    deceased.exists = false;
    emit hotKey(*window, 'O')->activated();
    EXPECT_EQ(window->activePage(), -1);
    EXPECT_EQ(deceased.opened, 0);

    deceased.exists = true;
    emit hotKey(*window, 'O')->activated();
    ASSERT_EQ(window->activePage(), static_cast<int>(ListPageId::Zosnuly));
    // Exactly one: the attempt made while the list did not exist must not have reached the page.
    EXPECT_EQ(deceased.opened, 1);
    EXPECT_EQ(deceased.focused, 1);
    EXPECT_EQ(deceased.lastOpening.sortIndex, QStringLiteral("HroboveMiesto"));
    EXPECT_EQ(deceased.lastOpening.searchColumnType, 1);
    // Two ticks show that the timer repeats and does not fire just once on opening.
    EXPECT_TRUE(waitFor([&] { return deceased.buttonTicks >= 2; }));

    // Keys act on the key alone; Enter edits; a key the page does not offer does nothing.
    pressEnter(&deceased.view, Qt::ShiftModifier, Qt::Key_E);
    pressEnter(&deceased.view, Qt::ControlModifier, Qt::Key_Delete);
    pressEnter(&deceased.view);
    pressEnter(&deceased.view, Qt::NoModifier, Qt::Key_P);
    // Shift+E, Ctrl+Delete and plain Enter give the three entries. P adds none, because the
    // deceased page has no Add.
    EXPECT_EQ(deceased.actions, (QList<GridAction>{GridAction::Edit, GridAction::Delete, GridAction::Edit}));
    // A disabled control's key does nothing.
    deceased.actionsEnabled = false;
    pressEnter(&deceased.view, Qt::NoModifier, Qt::Key_L);
    // L means Print on this page, so it is the disabled state alone that keeps the count at 3.
    EXPECT_EQ(deceased.actions.size(), 3);

    // Another page stops this one's button-state timer.
    emit hotKey(*window, 'N')->activated();
    EXPECT_FALSE(window->buttonTimer(ListPageId::Zosnuly)->isActive());
}

namespace {
// A page whose every action opens a window with one field, as "P" opens the contract editor with its
// number field first.
class PageOpeningAWindow : public RecordingPage {
public:
    // Called while the dialog is open. It has to close the dialog, otherwise exec does not return
    // and the test hangs.
    std::function<void(QDialog &, QLineEdit &)> whileOpen;
    // What the field held when the dialog closed; each run overwrites it.
    QString typed;
    void runAction(GridAction action) override
    {
        RecordingPage::runAction(action);
        QDialog dialog;
        auto *field = new QLineEdit(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        field->setFocus();
        // Queued before exec because exec blocks. The zero timer fires inside the dialog's own
        // event loop, when the dialog is already shown, and the captured references hold because
        // exec returns before the locals go.
        QTimer::singleShot(0, &dialog, [&] { whileOpen(dialog, *field); });
        dialog.exec();
        // Read while the dialog still exists, since it owns the field and deletes it at the end of
        // this method.
        typed = field->text();
    }
};

// Sends a press and a release that carry a chosen time stamp, so a test can place a key before or
// after the window's appearance without any real waiting.
void keyAt(QWidget *w, int key, const QString &text, ulong timestamp)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier, text);
        e.setTimestamp(timestamp);
        QCoreApplication::sendEvent(w, &e);
    }
}
} // namespace

// "Pet" typed quickly in a list: "P" opens a window, and the "e" and "t" typed before that window
// appeared (by their time stamps) do not land in its first field; what is typed into the window once
// it is there does.
TEST_F(Frame, KeysTypedBeforeTheOpenedWindowAppearedStayOutOfIt)
{
    PageOpeningAWindow contracts;
    window->setListPage(ListPageId::Zmluva, &contracts, new QLabel(QStringLiteral("zoznam")));
    const auto windowFirst = closesWindowFirst();
    startOnDemo();
    fillCodeLists();
    emit hotKey(*window, 'Z')->activated();
    ASSERT_EQ(window->activePage(), static_cast<int>(ListPageId::Zmluva));

    // Only the distance from this stamp counts. It must not be 0, which would mark the key as
    // unstamped: "e" and "t" share the trigger's stamp, "x" comes 60000 later.
    const ulong pressed = 5000000;
    contracts.whileOpen = [&](QDialog &dialog, QLineEdit &field) {
        keyAt(&field, Qt::Key_E, QStringLiteral("e"), pressed);
        keyAt(&field, Qt::Key_T, QStringLiteral("t"), pressed);
        // Typed into the window a minute later.
        keyAt(&field, Qt::Key_X, QStringLiteral("x"), pressed + 60000);
        dialog.accept();
    };
    QKeyEvent p(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("P"));
    p.setTimestamp(pressed);
    // Returns only after the dialog has closed, because runAction runs the dialog while the key is
    // being delivered. The recorded action and the typed text are therefore final on the next
    // lines.
    QCoreApplication::sendEvent(&contracts.view, &p);
    EXPECT_EQ(contracts.actions, QList<GridAction>{GridAction::Add});
    EXPECT_EQ(contracts.typed, QStringLiteral("x"));

    // Keys the program makes itself carry no time stamp and always arrive.
    contracts.whileOpen = [&](QDialog &dialog, QLineEdit &field) {
        keyAt(&field, Qt::Key_E, QStringLiteral("e"), 0);
        dialog.accept();
    };
    QKeyEvent again(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("P"));
    // Later than every stamp used so far, so this press starts a new trigger; the "e" with stamp 0
    // then has to get through at once.
    again.setTimestamp(pressed + 120000);
    QCoreApplication::sendEvent(&contracts.view, &again);
    EXPECT_EQ(contracts.typed, QStringLiteral("e"));
}

// Which keys typed after a key that opened a window are kept from it: those stamped from the trigger
// until the window was ready (active, its field focused) and those typed sooner than anyone could react
// to the window, within the bound; unstamped keys, keys before the trigger and keys beyond the bound
// never.
TEST(TypeAheadGuard, KeysFromTheTriggerToTheReadyWindowAreDropped)
{
    struct Case {
        ulong trigger, key;
        // Milliseconds from the trigger until the window was ready; -1 while it is not ready yet.
        qint64 readyAfter;
        bool dropped;
    };
    const ulong t = 1000, reaction = CTypeAheadGuard::kReactionMs, bound = CTypeAheadGuard::kBoundMs;
    // Longer than the reaction time, so in the cases using it the window's readiness sets the
    // limit.
    const qint64 late = qint64(reaction) + 200;
    // With readiness at 20 the reaction time decides: a key at t + reaction is dropped, one
    // millisecond later it passes. With late the readiness decides: reaction + 200 is dropped,
    // reaction + 201 passes. With -1 only the bound ends the dropping, at t + bound. The last
    // cases hold a key stamped before the trigger and one stamped 0, which pass whether the window
    // is ready or not.
    for (const Case &c : {Case{t, t, 0, true}, Case{t, t + 60, 20, true}, Case{t, t + reaction, 20, true},
                          Case{t, t + reaction + 1, 20, false}, Case{t, t + reaction + 1, -1, true},
                          Case{t, t + ulong(late), late, true}, Case{t, t + ulong(late) + 1, late, false},
                          Case{t, t + bound, -1, true}, Case{t, t + bound + 1, -1, false},
                          Case{t, t + bound + 1, 5000, false}, Case{t, t - 1, 300, false}, Case{t, t - 1, -1, false},
                          Case{t, 0, 300, false}, Case{t, 0, -1, false}}) {
        SCOPED_TRACE(testing::Message() << c.trigger << " " << c.key << " " << c.readyAfter);
        EXPECT_EQ(CTypeAheadGuard::dropped(c.trigger, c.key, c.readyAfter), c.dropped);
    }
}

TEST(GridKeys, KeyAloneDecidesWithinWhatThePageOffers)
{
    using P = ListPageId;
    using A = GridAction;
    struct Case {
        int key;
        // The expected action on each page; an empty optional means that the page does not offer
        // the key.
        std::optional<A> zmluva, hrob, zosnuly, platby, najomnik;
    };
    const std::nullopt_t no = std::nullopt;
    // A key stands for the same action on every page that offers it; the pages differ only in
    // which keys they offer. V, for example, terminates on the contract page and does nothing on
    // the other four.
    const QList<Case> cases = {
        {Qt::Key_E, A::Edit, A::Edit, A::Edit, A::Edit, A::Edit},
        {Qt::Key_P, A::Add, A::Add, no, no, no},
        {Qt::Key_V, A::Terminate, no, no, no, no},
        {Qt::Key_Delete, A::Delete, A::Delete, A::Delete, A::Delete, A::Delete},
        {Qt::Key_T, A::ChooseSort, A::ChooseSort, A::ChooseSort, A::ChooseSort, A::ChooseSort},
        {Qt::Key_H, A::ShowSearch, A::ShowSearch, A::ShowSearch, A::ShowSearch, A::ShowSearch},
        {Qt::Key_L, A::Print, A::Print, A::Print, A::Print, no},
        {Qt::Key_X, no, no, no, no, no},
    };
    for (const Case &c : cases) {
        // Each key is asked of all five pages, so an action that turns up on the wrong page fails
        // as well as one that is missing.
        EXPECT_EQ(CGridKeys::actionFor(P::Zmluva, c.key), c.zmluva) << c.key;
        EXPECT_EQ(CGridKeys::actionFor(P::HrobMiesto, c.key), c.hrob) << c.key;
        EXPECT_EQ(CGridKeys::actionFor(P::Zosnuly, c.key), c.zosnuly) << c.key;
        EXPECT_EQ(CGridKeys::actionFor(P::PlatobneUdaje, c.key), c.platby) << c.key;
        EXPECT_EQ(CGridKeys::actionFor(P::Najomnik, c.key), c.najomnik) << c.key;
    }
}

TEST_F(Frame, InformationShowsTheVersionAndTheLogCommandChecksTheFile)
{
    startOnDemo();
    QString product, version;
    {
        // The block ends this driver before the next windows open, so that it does not take part
        // in answering them.
        ModalDriver driver;
        driver.then("TFFAbout", [&](QWidget *w) {
            auto *about = static_cast<TFFAbout *>(w);
            EXPECT_EQ(about->windowTitle(), QStringLiteral("O programe"));
            product = about->Label7->text();
            version = about->Label5->text();
            about->close();
        });
        // Returns after the window has been closed, so the two texts captured by reference are
        // filled in when they are compared below.
        window->actInfomacie->trigger();
        EXPECT_TRUE(driver.done());
    }
    // The leading space belongs to the label's text, and the comparison is exact.
    EXPECT_EQ(version, QStringLiteral(" 1.2.0.1"));
    EXPECT_EQ(product, QStringLiteral(" Kolvary"));

    // Without the log file the command says so instead of opening the viewer.
    QFile::remove(path(QStringLiteral("ErrorLogFile.log")));
    QStringList shown = messagesDuring([&] { window->actOtvoritProtokol->trigger(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("Kód riešenia:36")));
    // With the file back, the same action has to open the viewer, and the check for unexpected
    // windows shows that no message comes with it.
    writeFile(QStringLiteral("ErrorLogFile.log"), "riadok\n");
    {
        ModalDriver driver;
        driver.then("TFLogFile", closeWindow());
        window->actOtvoritProtokol->trigger();
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty());
    }
}

TEST_F(Frame, ReportItemsCheckTheirDataBeforeThePrintWindow)
{
    ListWithRows contracts;
    // Built with its default of 0 rows, so the reports that count contracts find none. Only the
    // row count is supplied; there is no widget to show.
    window->setListPage(ListPageId::Zmluva, &contracts, nullptr);
    const auto windowFirst = closesWindowFirst();
    // fillCodeLists is not called in this test, so the items run against empty code lists.
    startOnDemo();
    // Nothing to report on: each item names what is missing.
    const QList<std::pair<int, QString>> refusals = {{13, QStringLiteral("49")}, {14, QStringLiteral("49")}, {15, QStringLiteral("48")},
                                                     {16, QStringLiteral("50")}, {17, QStringLiteral("50")}, {18, QStringLiteral("47")},
                                                     {21, QStringLiteral("47")}, {22, QStringLiteral("51")}};
    // The first value is the position in the tree, the second the code that the single message has
    // to end with.
    for (const auto &[position, code] : refusals) {
        window->TV->setCurrentItem(window->treeItemAt(position));
        const QStringList shown = messagesDuring([&] { pressEnter(window->TV); });
        ASSERT_EQ(shown.size(), 1) << position;
        EXPECT_TRUE(shown.first().endsWith(QStringLiteral("Kód riešenia:") + code)) << position << shown.first().toStdString();
    }
    // Grave places are counted in the database, not in a list.
    sql(QStringLiteral("INSERT INTO HroboveMiesta (ID) VALUES (5)"));
    // Declared before the driver, because the step writes to it by reference.
    QString title;
    ModalDriver driver;
    driver.then("TFTlacoveZostavy", [&title](QWidget *w) {
        title = w->windowTitle();
        w->close();
    });
    // The item refused with code 48 in the loop above. One grave place row is now enough for it,
    // while the contract list still reports 0 rows.
    window->TV->setCurrentItem(window->treeItemAt(15));
    pressEnter(window->TV);
    EXPECT_TRUE(driver.done());
    // The title names the chosen report, which proves that the item opened its own report and not
    // just the print window.
    EXPECT_EQ(title, QStringLiteral("Tlač_Obsadené hrobové miesta"));
}
