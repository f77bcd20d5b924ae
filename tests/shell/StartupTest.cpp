/*
 * Drives the main window through its start: sign-in, choice of organisation, opening of the
 * database and the closing question. Each test queues the modal windows it expects, in order, on a
 * ModalDriver and then starts the frame; the driver's actions fill in, read or close those windows
 * while the start is waiting on them. What is checked afterwards is the end code, the enabled
 * menus, the global values, the connection and the files in the home. Several tests damage or
 * remove a database file first, which has to happen before the start reads it.
 */
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "COrganizaciaDatabase.h"
#include "DamagedFiles.h"
#include "CIniFile.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFErrorMsg.h"
#include "TFKolvary.h"
#include "TFSignIn.h"
#include "TFVybratOrganizaciu.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
// Keeps the error window's text and closes it.
ModalDriver::Action readAndClose(QString *shown)
{
    // The pointer is captured, so the string must outlive the driver's step; the callers keep both
    // in the same scope.
    return [shown](QWidget *w) {
        *shown = static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    };
}
} // namespace

class Startup : public FrameFixture {
protected:
    // Signs in, closes the organisation chooser without a choice and returns what the error window said.
    QString signInAndCloseTheChooser()
    {
        // The error window is expected last: it comes after the chooser has been closed without a
        // choice, or after a database that cannot be used.
        ModalDriver driver;
        QString shown;
        driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword))
            .then("TFVybratOrganizaciu", closeWindow())
            .then("TFErrorMsg", readAndClose(&shown));
        start(driver);
        return shown;
    }
    bool restricted() const
    {
        // The state without a signed-in user: the file menu, user administration, choice of
        // organisation, configuration, tree and pages are off, while sign-in, information and help
        // stay on. One action in the wrong state makes the result false.
        return !window->menuSubor->menuAction()->isEnabled() && window->actPrihlasitSa->isEnabled()
            && !window->actSpravaPouzivatelov->isEnabled() && !window->actVyberOrganizacie->isEnabled()
            && !window->actKonfiguracia->isEnabled() && !window->TV->isEnabled() && !window->PageControl1->isEnabled()
            && window->actInfomacie->isEnabled() && window->actPomocnik->isEnabled();
    }
};

TEST_F(Startup, SignInAndDemoMunicipality)
{
    ModalDriver driver;
    // A wrong password is refused with a message and the sign-in window stays for the next try.
    driver.then("TFSignIn", [](QWidget *w) {
              EXPECT_EQ(w->windowTitle(), QStringLiteral("Prihlásiť sa"));
              // signInAs() returns an action, which is called here at once on the same window. The
              // wrong password raises the error window from inside this call, so the TFErrorMsg
              // step is queued before the chooser although this step has not ended yet.
              signInAs(QStringLiteral("admin"), QStringLiteral("zlé"))(w);
              ASSERT_TRUE(w->isVisible());
              signInAs(QStringLiteral("admin"), adminPassword, true)(w);
          })
        .then("TFErrorMsg", closeWindow())
        .then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    start(driver);
    // -1 means that no end of the program was asked for; the tests of a refused start expect 1.
    EXPECT_EQ(endCode, -1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumenor - Verzia: 1.2.0.1"));
    const CGlobalVar &g = CGlobalVar::instance();
    EXPECT_EQ(g.getTxtIco(), QStringLiteral("99999999"));
    EXPECT_EQ(g.getTxtOrganizacia(), QStringLiteral("Obec Lumenorovo"));
    EXPECT_EQ(g.getokresOrganizacie(), QStringLiteral("Lumenorov"));
    EXPECT_EQ(g.getkodObce(), QStringLiteral("599999"));
    EXPECT_EQ(g.getprogUserName(), QStringLiteral("admin"));
    EXPECT_EQ(g.getprogUserAuthority(), QStringLiteral("111"));
    EXPECT_EQ(g.getprogUserID(), QStringLiteral("1"));
    EXPECT_TRUE(dm.isConnected());
    EXPECT_TRUE(window->menuSubor->menuAction()->isEnabled());
    EXPECT_TRUE(window->actSpravaPouzivatelov->isEnabled());
    EXPECT_TRUE(window->TV->isEnabled());
    // The organisation's database lies in a folder named by its number and carries the same number
    // as its file name.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Database/99999999/99999999.add"))));
    const CIniFile settings(path(QStringLiteral("INI/Settings.ini")));
    // The second sign-in was given true as its last argument, and both the name and the wish to
    // keep it are then in the settings.
    EXPECT_EQ(settings.readString(QStringLiteral("users"), QStringLiteral("userName")), QStringLiteral("admin"));
    EXPECT_EQ(settings.readString(QStringLiteral("users"), QStringLiteral("saveName")), QStringLiteral("True"));

    // Closing asks "Ukončiť program?"; No keeps the program running, Yes ends it.
    ModalDriver no;
    no.then("CQuestionDialog", [](QWidget *w) {
        EXPECT_EQ(static_cast<CQuestionDialog *>(w)->text(), QStringLiteral("Ukončiť program?"));
        static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::No)->click();
    });
    window->close();
    // The answer No must leave the window open, so the visible state is checked after the question
    // has been answered.
    EXPECT_TRUE(waitFor([&] { return no.done(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->activePage(), -1);
}

// Signing in by the keyboard alone: the name, Enter, the password, Enter; the second Enter signs in. The
// status bar then says who is signed in.
TEST_F(Startup, EnterInThePasswordSignsIn)
{
    ModalDriver driver;
    driver.then("TFSignIn", [](QWidget *w) {
              auto *s = static_cast<TFSignIn *>(w);
              // The edit may already hold a remembered name, and typed keys would be added to it.
              s->Edit_UserName->clear();
              QTest::keyClicks(s->Edit_UserName, QStringLiteral("admin"));
              QTest::keyClick(s->Edit_UserName, Qt::Key_Return);
              typeKeys(s->Edit_UserPassw, adminPassword);
              // No button is clicked in this step, so the chooser can follow only if this key
              // signed the user in.
              QTest::keyClick(s->Edit_UserPassw, Qt::Key_Return);
          })
        .then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    start(driver);
    EXPECT_EQ(endCode, -1);
    EXPECT_TRUE(dm.isConnected());
    auto *user = window->findChild<QLabel *>(QStringLiteral("Label_Panel_User"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("Prihlásený: admin"));
    EXPECT_TRUE(user->isVisible());
}

// Signing in again keeps the window as the user has it: maximised stays maximised.
TEST_F(Startup, SigningInAgainKeepsTheWindowMaximised)
{
    startOnDemo();
    window->showMaximized();
    // A change of window state may arrive later through events, so the test waits for it before
    // signing in again.
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }));
    ModalDriver driver;
    // No chooser step is queued: the organisation is already chosen, and a chooser opening again
    // would show up in unexpected().
    driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword));
    window->actPrihlasitSa->trigger();
    ASSERT_TRUE(waitFor([&] { return driver.done() && !window->isLoading(); }));
    // Handles events still queued after loading, so that a late change of the window state would
    // be seen by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(QLatin1Char(';')).toStdString();
}

// The navigation column can be widened by dragging its edge, so no item is cut short; it starts wide
// enough for its longest item.
TEST_F(Startup, NavigationColumnCanBeWidened)
{
    startOnDemo();
    window->resize(1366, 740);
    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("Splitter_Navigation"));
    ASSERT_NE(splitter, nullptr);
    QWidget *column = splitter->widget(0);
    const int before = column->width();
    // QTreeView makes sizeHintForColumn() protected while its base QAbstractItemView has it
    // public, hence the cast.
    EXPECT_GE(before, static_cast<QAbstractItemView *>(window->TV)->sizeHintForColumn(0));
    // Handle 1 lies between the first and the second widget; Qt keeps handle 0 hidden.
    QSplitterHandle *edge = splitter->handle(1);
    const QPoint grip(edge->width() / 2, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(edge, grip + QPoint(120, 0));
    QTest::mouseRelease(edge, Qt::LeftButton, Qt::NoModifier, grip + QPoint(120, 0));
    // The drag is 120 pixels and 100 are enough, which leaves room for rounding and the handle's
    // own width. A column of 300 must reach at least 400.
    EXPECT_TRUE(waitFor([&] { return column->width() >= before + 100; })) << before << " -> " << column->width();
}

TEST_F(Startup, CancelledSignInKeepsTheRestrictedMenus)
{
    ModalDriver driver;
    // The name and its check box are set before closing, because the test also looks at what a
    // cancelled sign-in writes to the settings.
    driver.then("TFSignIn", [](QWidget *w) {
        static_cast<TFSignIn *>(w)->Edit_UserName->setText(QStringLiteral("jana"));
        static_cast<TFSignIn *>(w)->CheckBox_SaveName->setChecked(true);
        w->close();
    });
    start(driver);
    // Cancelling leaves the program open but locked down: no user, no global name and no
    // connection.
    EXPECT_TRUE(restricted());
    EXPECT_FALSE(TFSignIn::getUserConnected());
    EXPECT_TRUE(CGlobalVar::instance().getprogUserName().isEmpty());
    EXPECT_FALSE(dm.isConnected());
    // The typed name is remembered even though nobody signed in.
    EXPECT_EQ(CIniFile(path(QStringLiteral("INI/Settings.ini"))).readString(QStringLiteral("users"), QStringLiteral("userName")), QStringLiteral("jana"));

    // Signing in later through the menu goes on with the whole set-up.
    ModalDriver later;
    later.then("TFSignIn", [](QWidget *w) {
             // The new sign-in window must offer the name kept from the cancelled one.
             EXPECT_EQ(static_cast<TFSignIn *>(w)->Edit_UserName->text(), QStringLiteral("jana"));
             signInAs(QStringLiteral("admin"), adminPassword)(w);
         })
        .then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    window->actPrihlasitSa->trigger();
    // Checked straight after trigger(), so both windows must have been handled before the action
    // returns.
    EXPECT_TRUE(later.done());
    EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("99999999"));
}

// Escape in the name or password edit does nothing; it closes the window only from its main panel.
TEST_F(Startup, EscapeClosesTheSignInOnlyFromItsPanel)
{
    // Starts as false and is set inside the step, so the test also fails if the sign-in window
    // never appears.
    bool stayedOpen = false;
    ModalDriver driver;
    driver.then("TFSignIn", [&](QWidget *w) {
        auto *signIn = static_cast<TFSignIn *>(w);
        signIn->Edit_UserName->setFocus();
        QTest::keyClicks(signIn->Edit_UserName, QStringLiteral("jana"));
        QTest::keyClick(signIn->Edit_UserName, Qt::Key_Escape);
        QTest::keyClick(signIn->Edit_UserName, Qt::Key_Tab);
        QTest::keyClick(signIn->Edit_UserPassw, Qt::Key_Escape);
        // Read after Escape in both edits: the window must still be open and the typed name must
        // not have been cleared.
        stayedOpen = signIn->isVisible() && signIn->Edit_UserName->text() == QStringLiteral("jana");
        // The click near the corner of the panel, outside the edits, comes before the Escape that
        // is sent to the panel itself.
        QTest::mouseClick(signIn->Panel_Main, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(signIn->Panel_Main, Qt::Key_Escape);
    });
    start(driver);
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(restricted());
    EXPECT_FALSE(TFSignIn::getUserConnected());
}

TEST_F(Startup, WithoutTheUsersDatabaseMessageOne)
{
    // Removed before the start, so the error window is the first one expected and no sign-in step
    // is queued.
    QFile::remove(path(QStringLiteral("Database/DBUsers/DBUsers.add")));
    ModalDriver driver;
    QString shown;
    driver.then("TFErrorMsg", readAndClose(&shown));
    start(driver);
    EXPECT_TRUE(shown.contains(QStringLiteral("001"))) << shown.toStdString();
    EXPECT_TRUE(restricted());
}

// An empty or damaged users' database is named with what to do, as a missing one is, never as a trail.
TEST_F(Startup, UnusableUsersDatabaseLeadsWithWhatIsWrongAndTheRemedy)
{
    const QString file = path(QStringLiteral("Database/DBUsers/DBUsers.add"));
    // Two kinds of unusable file: an empty one and one of 9000 bytes that are not a database.
    for (const QByteArray &content : {QByteArray(), DamagedFiles::noise(9000)}) {
        SCOPED_TRACE(content.size());
        ASSERT_TRUE(DamagedFiles::writeAll(file, content));
        // Each content gets a main window of its own, since what is tested is its first showing.
        // It shares the fixture's data modules.
        TFKolvary fresh(dm, users);
        // An empty handler, so a request to end the program has no effect on the test run.
        fresh.setProgramEndHandler([](int) {});
        ModalDriver driver;
        QString shown;
        driver.then("TFErrorMsg", readAndClose(&shown));
        fresh.show();
        ASSERT_TRUE(waitFor([&] { return driver.done(); })) << driver.unexpected().join(QLatin1Char(';')).toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(QLatin1Char(';')).toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Kód riešenia:001"))) << shown.toStdString();
        // It begins with its own explanation, not with the generic text of message 1.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Databáza používateľov"))) << shown.toStdString();
        // The message must end with code 001 but leave out the general text of that code, because
        // the specific explanation takes its place.
        EXPECT_FALSE(shown.contains(CErrorText::instance().getErrorMsg(1))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(file)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("kolvary --setup"))) << shown.toStdString();
        // Names of the program's own classes have no place in a message for the user.
        EXPECT_FALSE(shown.contains(QStringLiteral("TDM_Ads"))) << shown.toStdString();
        EXPECT_FALSE(fresh.actSpravaPouzivatelov->isEnabled());
        EXPECT_TRUE(fresh.actPrihlasitSa->isEnabled());
        // The program must leave the damaged file byte for byte as it was, so that it can still be
        // examined or restored.
        EXPECT_EQ(DamagedFiles::readAll(file), content);
    }
}

// A damaged organisation database is not worked on: the chooser once, then the end, connection closed.
TEST_F(Startup, DamagedOrganisationDatabaseEndsTheProgramWithTheReason)
{
    // Choosing first creates the organisation's database and records the choice; only then is
    // there a file to damage. The start therefore finds an organisation already chosen.
    ASSERT_TRUE(COrganizaciaDatabase(home()).choose(QStringLiteral("99999999"), path(QStringLiteral("INI/DBConn.ini"))));
    const QString file = path(QStringLiteral("Database/99999999/99999999.add"));
    ASSERT_TRUE(DamagedFiles::writeAll(file, DamagedFiles::noise(40000)));
    const QString shown = signInAndCloseTheChooser();
    EXPECT_EQ(endCode, 1);
    EXPECT_FALSE(dm.isConnected());
    EXPECT_TRUE(shown.contains(file)) << shown.toStdString();
    // Only the stem of the word is looked for, so its grammatical ending does not matter.
    EXPECT_TRUE(shown.contains(QStringLiteral("poškoden"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Program sa ukončí"))) << shown.toStdString();
    // noise() is called again for the comparison, so it must give the same bytes for the same
    // size.
    EXPECT_EQ(DamagedFiles::readAll(file), DamagedFiles::noise(40000));
}

TEST_F(Startup, ChooserClosedEndsTheProgramAfterSayingWhy)
{
    const QString shown = signInAndCloseTheChooser();
    EXPECT_EQ(endCode, 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Program sa ukončí"))) << shown.toStdString();
    // A chooser closed without a choice must not leave connection settings that the next start
    // would take as a choice.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("INI/DBConn.ini"))));
}

TEST_F(Startup, EmptyIcoIsRefusedByTheChooser)
{
    ModalDriver driver;
    driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword))
        // With no organisation chosen the chooser refuses and stays for the choice.
        .then("TFVybratOrganizaciu", [](QWidget *w) {
            // Clicked before anything is chosen. The error window opens from inside this click, so
            // its step is queued after this one, and the chooser must still be visible when the
            // click returns.
            static_cast<TFVybratOrganizaciu *>(w)->BitBtn_Vybrat->click();
            ASSERT_TRUE(w->isVisible());
            chooseOrganisation(QStringLiteral("Obec Lumenorovo"))(w);
        })
        .then("TFErrorMsg", closeWindow());
    start(driver);
    EXPECT_EQ(endCode, -1);
    // Databases belong in folders of their own; a file directly in Database would mean that the
    // empty number had been used to make one.
    EXPECT_EQ(QDir(path(QStringLiteral("Database"))).entryList(QDir::Files), QStringList());
    EXPECT_EQ(CGlobalVar::instance().getTxtIco(), QStringLiteral("99999999"));
}

TEST_F(Startup, YesToTheClosingQuestionEndsTheProgram)
{
    ModalDriver driver;
    driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword))
        .then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    start(driver);
    ModalDriver yes;
    yes.then("CQuestionDialog", [](QWidget *w) { static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::Yes)->click(); });
    window->close();
    // The question is answered inside close(), so the result can be checked at once, including the
    // closed connection.
    EXPECT_TRUE(yes.done());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(dm.isConnected());
}
