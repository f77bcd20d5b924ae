/*
 * Takes the main window through its start-up for the shell tests and gives them access to its
 * database. SetUp builds the window without showing it; a test then queues its answers on a
 * ModalDriver and passes it to start, which runs the event loop until those answers are used up
 * and loading is over. sql and count work through the same dm that the window connects, so they
 * come after a start.
 */
#include "FrameFixture.h"

#include "SqlStatement.h"
#include "TFSignIn.h"
#include "TFVybratOrganizaciu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

ModalDriver::Action signInAs(const QString &name, const QString &password, bool remember)
{
    // Captured by copy: the step runs later, from the event loop, when the arguments may be gone.
    return [=](QWidget *w) {
        // The cast is unchecked, so this step must be queued under the name TFSignIn.
        auto *s = static_cast<TFSignIn *>(w);
        s->Edit_UserName->setText(name);
        s->Edit_UserPassw->setText(password);
        s->CheckBox_SaveName->setChecked(remember);
        s->Button1->click();
    };
}

ModalDriver::Action chooseOrganisation(const QString &name)
{
    return [=](QWidget *w) {
        auto *c = static_cast<TFVybratOrganizaciu *>(w);
        c->ComboBox_Organizacia->setCurrentText(name);
        c->BitBtn_Vybrat->click();
    };
}

ModalDriver::Action closeWindow()
{
    return [](QWidget *w) { w->close(); };
}

void FrameFixture::SetUp()
{
    HomeFixture::SetUp();
    window = std::make_unique<TFKolvary>(dm, users);
    window->setProgramEndHandler([this](int code) { endCode = code; });
    window->setLoaderPace({10, 0, 0});
}

void FrameFixture::TearDown()
{
    // The window was built on dm and users and goes before the home is taken down.
    window.reset();
    HomeFixture::TearDown();
}

void FrameFixture::start(ModalDriver &driver)
{
    window->show();
    // A failed ASSERT leaves only start; the calling test goes on after it.
    ASSERT_TRUE(waitFor([&] { return driver.done(); })) << "windows not shown: " << driver.pending().join(QLatin1Char(',')).toStdString()
                                                       << " unexpected: " << driver.unexpected().join(QLatin1Char(';')).toStdString();
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }));
    // Handles what is still queued, so that a late window is caught by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(QLatin1Char(';')).toStdString();
}

ModalDriver &FrameFixture::signInToDemo(ModalDriver &driver)
{
    // Returning the driver lets a test append the window it expects after these two.
    return driver.then("TFSignIn", signInAs(QStringLiteral("admin"), adminPassword))
        .then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
}

void FrameFixture::startOnDemo()
{
    ModalDriver driver;
    signInToDemo(driver);
    start(driver);
    ASSERT_EQ(endCode, -1);
    ASSERT_TRUE(dm.isConnected());
}

void FrameFixture::sql(const QString &statement, const QVariantList &values)
{
    dm.getDataSet(SqlStatement(statement, values));
}

qint64 FrameFixture::count(const QString &table)
{
    // A table name cannot be bound as a value, so it is joined into the text. An empty table gives
    // 0; -1 means the query returned no row.
    QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT count(*) FROM ") + table));
    return q.next() ? q.value(0).toLongLong() : -1;
}

void FrameFixture::fillCodeLists()
{
    sql(QStringLiteral("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Cintorín pri kostole')"));
    sql(QStringLiteral("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Jednohrob')"));
    sql(QStringLiteral("INSERT INTO tbUcetPrijemca (ID, Account, CodeBank) VALUES (1, '123456', '0200')"));
    sql(QStringLiteral("INSERT INTO tbOrganizacia (ID, Obec, ICO) VALUES (1, 'Lumenorovo', '99999999')"));
}

std::unique_ptr<CListPage> shownListPage(ListKind kind, std::function<QSqlDatabase()> connection, CListSynchronizer &sync,
                                         QSize size)
{
    auto page = std::make_unique<CListPage>(kind, std::move(connection), sync);
    page->resize(size);
    page->buildList();
    page->show();
    page->openPage();
    return page;
}
