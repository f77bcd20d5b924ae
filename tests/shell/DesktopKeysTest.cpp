#include "CConnectionWatch.h"
#include "CFocusReturn.h"
#include "CGridFocusMark.h"
#include "CIniFile.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "CSetup.h"
#include "FrameFixture.h"
#include "OrganisationFrame.h"
#include "TFAddEditCintoriny.h"
#include "TFCintoriny.h"
#include "TFConnectionLost.h"
#include "TFErrorMsg.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFNajomnikEdit.h"
#include "TFZmluva.h"
#include "TcpProxy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// Keys pressed on a real desktop: an X server (Xvfb) with a small window manager (openbox), the keys
// typed through the X server's test extension (xdotool), so they reach the program as a clerk's keys
// do, with the window manager deciding which window has the focus.

namespace {

const char *const kChildVariable = "KOLVARY_DESKTOP_CHILD";
const QStringList kTools = {u"Xvfb"_s, u"openbox"_s, u"xdotool"_s, u"xprop"_s};

// Keys typed through the X server while the event loop runs; the program's events go on meanwhile.
class Typist {
public:
    // "xdotool type" of text, delayMs between the keys.
    void type(const QString &text, int delayMs)
    {
        start({u"type"_s, u"--delay"_s, QString::number(delayMs), text});
    }
    // "xdotool key" of one key name (X keysym names: "Escape", "p").
    void key(const QString &name) { start({u"key"_s, name}); }
    // Asks the window manager to activate w and waits until it says w is active. The window manager
    // handles its requests in order, so once it has answered this one it has also done with the
    // windows closed before (each closing moves its focus through a window of its own first): a key
    // typed now reaches w, not a focus still on its way there.
    void settleOn(QWidget *w) { start({u"windowactivate"_s, u"--sync"_s, QString::number(w->winId())}); }
    // Moves the pointer to the middle of w and clicks there, as the clerk's mouse does.
    void click(QWidget *w)
    {
        const QPoint at = w->mapToGlobal(w->rect().center());
        start({u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"1"_s});
    }
    // Waits until the keys are typed; true when they all were.
    bool finished()
    {
        const bool ended = waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    ~Typist()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kEventWaitMs);
        }
    }

private:
    void start(const QStringList &arguments)
    {
        if (m_process.state() != QProcess::NotRunning)
            finished();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStandardPaths::findExecutable(u"xdotool"_s), arguments);
        m_process.waitForStarted(kEventWaitMs);
    }
    QProcess m_process;
};

// Sees a key event of one key arrive in the program, whichever widget it goes to.
class KeySeen : public QObject {
public:
    explicit KeySeen(int key) : m_key(key) { qApp->installEventFilter(this); }
    ~KeySeen() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && static_cast<QKeyEvent *>(event)->key() == m_key)
            seen = true;
        return false;
    }

private:
    int m_key;
};

// Every key typed so far has been read by the program: a key typed after them (Shift, which changes
// nothing anywhere) has arrived, and the X server hands keys over in the order they were typed.
bool allKeysRead()
{
    KeySeen shift(Qt::Key_Shift);
    Typist t;
    t.key(u"shift"_s);
    return t.finished() && waitUntil([&] { return shift.seen; });
}

// With KOLVARY_SCREENSHOT_DIR set, the screen is saved there as the clerk sees it.
void shoot(const QString &name)
{
    const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QApplication::primaryScreen()->grabWindow(0).save(dir + u"/desktop-"_s + name + u".png"_s);
}

bool activeWithFocusIn(QWidget *w)
{
    return QApplication::activeWindow() == w && QApplication::focusWidget() && QApplication::focusWidget()->window() == w;
}

class DesktopKeysChild : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        CFocusReturn::install(*qApp);
        CGridFocusMark::install(*qApp);
    }
    static bool onTheDesktop() { return !qEnvironmentVariable(kChildVariable).isEmpty(); }
    // The sample village's list page, shown with its grid focused in the active main window.
    CListPage *listWithFocus(ListPageId id)
    {
        EXPECT_TRUE(window->openPage(id));
        window->resumeActivePage();
        auto *page = dynamic_cast<CListPage *>(window->listPage(id));
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        EXPECT_TRUE(waitUntil([page] { return page->listRowCount() > 0; }));
        window->activateWindow();
        page->table->setFocus();
        EXPECT_TRUE(waitUntil([&] { return activeWithFocusIn(window.get()) && page->table->hasFocus(); }));
        return page;
    }
    void startOnVillage()
    {
        ASSERT_GT(CSetup(home()).addSampleData(u"99999999"_s), 0);
        startOnDemo();
    }
    // Types keys at 30 ms a key into the village's list page; the first opens a window of windowClass,
    // which inspect looks at once it is active and every key typed has been read. The window is closed
    // then, answering "Nie" to its closing question when inspect says it will ask one.
    void typeQuicklyInto(ListPageId page, const QString &keys, const char *windowClass,
                         const std::function<bool(QWidget *)> &inspect)
    {
        startOnVillage();
        ASSERT_NE(listWithFocus(page), nullptr);
        bool ready = false, read = false;
        Typist typist;
        ModalDriver driver;
        bool asks = false;
        driver.then(windowClass, [&](QWidget *w) {
            ready = waitUntil([&] { return activeWithFocusIn(w); });
            read = typist.finished() && allKeysRead();
            asks = inspect(w);
            if (asks) {
                driver.then("CQuestionDialog", [](QWidget *q) {
                    QTest::mouseClick(static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No), Qt::LeftButton);
                });
            }
            w->close();
        });
        typist.type(keys, 30);
        EXPECT_TRUE(waitUntil([&] { return driver.done() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(ready);
        EXPECT_TRUE(read);
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
};

} // namespace

// "Pet" typed at 30 ms a key in the contract list: "P" opens a new contract, and the "e" and "t" typed
// before its window was there stay out of it, so its number is empty.
TEST_F(DesktopKeysChild, QuickTypingInTheContractListOpensAnEmptyContract)
{
    if (!onTheDesktop())
        GTEST_SKIP() << "started only by the desktop test, on its own X server";
    QString number = u"-"_s;
    typeQuicklyInto(ListPageId::Zmluva, u"Pet"_s, "TFZmluva", [&](QWidget *w) {
        auto *contract = static_cast<TFZmluva *>(w);
        number = contract->field(u"Cislo"_s)->text();
        shoot(u"contract-new"_s);
        // Keys typed within the guard's reaction time after the opening key are dropped by design, and a
        // quick machine shows the window sooner: a probe key is typed until the window takes one, then
        // all it took is taken back.
        QLineEdit *cislo = contract->field(u"Cislo"_s);
        EXPECT_TRUE(waitUntil([&] {
            Typist probe;
            probe.type(u"x"_s, 0);
            return probe.finished() && allKeysRead() && !cislo->text().isEmpty();
        }));
        for (const QString &key : {u"ctrl+a"_s, u"BackSpace"_s}) {
            Typist back;
            back.key(key);
            EXPECT_TRUE(back.finished() && allKeysRead());
        }
        EXPECT_EQ(cislo->text(), QString());
        // A number and a start, each left by Tab: the second Tab leads into the empty places grid,
        // which shows that it has the focus.
        Typist typed;
        typed.type(u"T/2024\t1.1.2024\t"_s, 30);
        EXPECT_TRUE(typed.finished() && allKeysRead());
        QWidget *grid = QApplication::focusWidget();
        EXPECT_TRUE(qobject_cast<QTableView *>(grid)) << (grid ? grid->metaObject()->className() : "nothing");
        EXPECT_EQ(CGridFocusMark::markedGrid(), grid);
        shoot(u"contract-places-grid"_s);
        return true; // what was typed is given up on closing
    });
    EXPECT_EQ(number, QString());
}

// "Eet" typed at 30 ms a key in the tenant list: "E" opens the current tenant, and "et" change nothing
// in it.
TEST_F(DesktopKeysChild, QuickTypingInTheTenantListLeavesTheTenantAsItIs)
{
    if (!onTheDesktop())
        GTEST_SKIP() << "started only by the desktop test, on its own X server";
    bool editing = true;
    typeQuicklyInto(ListPageId::Najomnik, u"Eet"_s, "TFNajomnikEdit", [&](QWidget *w) {
        editing = static_cast<TFNajomnikEdit *>(w)->isEditing();
        return false;
    });
    EXPECT_FALSE(editing);
}

// "Nie" to the closing question of a code-list editor: the list it was opened from has the focus
// again and takes the next key, which opens the editor again.
TEST_F(DesktopKeysChild, ListHasTheFocusAfterNoToTheEditorsQuestion)
{
    if (!onTheDesktop())
        GTEST_SKIP() << "started only by the desktop test, on its own X server";
    startOnDemo();
    fillCodeLists();
    TFCintoriny list(dm);
    bool listFocused = false, reopened = false;
    QString asked;
    ModalDriver driver;
    driver
        .then("TFCintoriny",
              [&](QWidget *) {
                  list.grid()->setFocus();
                  EXPECT_TRUE(waitUntil([&] { return activeWithFocusIn(&list) && list.grid()->hasFocus(); }));
                  Typist t;
                  t.key(u"p"_s);
                  EXPECT_TRUE(t.finished());
                  // Back from the editor: the list has the focus without a click, and takes a key.
                  listFocused = waitUntil([&] { return activeWithFocusIn(&list) && list.grid()->hasFocus(); });
                  shoot(u"cemeteries-after-no"_s);
                  t.settleOn(&list);
                  EXPECT_TRUE(t.finished());
                  EXPECT_TRUE(activeWithFocusIn(&list) && list.grid()->hasFocus());
                  KeySeen p(Qt::Key_P);
                  t.key(u"p"_s);
                  EXPECT_TRUE(t.finished());
                  EXPECT_TRUE(waitUntil([&] { return reopened && QApplication::activeModalWidget() == &list; }))
                      << (p.seen ? "the key reached the program" : "the key never reached the program");
                  list.close();
              })
        .then("TFAddEditCintoriny",
              [&](QWidget *w) {
                  EXPECT_TRUE(waitUntil([&] { return activeWithFocusIn(w); }));
                  QLineEdit *cislo = static_cast<TFAddEditCintoriny *>(w)->editCislo();
                  QTest::mouseClick(cislo, Qt::LeftButton);
                  EXPECT_TRUE(waitUntil([&] { return cislo->hasFocus(); }));
                  Typist t;
                  t.type(u"7"_s, 30);
                  EXPECT_TRUE(t.finished());
                  EXPECT_TRUE(allKeysRead());
                  t.key(u"Escape"_s);
                  EXPECT_TRUE(t.finished());
              })
        .then("CQuestionDialog",
              [&](QWidget *w) {
                  auto *q = static_cast<CQuestionDialog *>(w);
                  asked = q->text();
                  QTest::mouseClick(q->button(CQuestionDialog::Answer::No), Qt::LeftButton);
              })
        .then("TFAddEditCintoriny", [&](QWidget *w) {
            reopened = true;
            w->close();
        });
    list.exec();
    EXPECT_TRUE(driver.done()) << driver.pending().join(u' ').toStdString();
    EXPECT_EQ(asked, u"Skutočne zmeniť údaje?"_s);
    EXPECT_TRUE(listFocused);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
}

namespace {

// The X windows a property of the root window names, as the window manager keeps it.
QList<WId> rootWindows(const QString &property)
{
    QProcess xprop;
    xprop.start(QStandardPaths::findExecutable(u"xprop"_s), {u"-root"_s, property});
    xprop.waitForFinished(kEventWaitMs);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    const qsizetype hash = out.indexOf(u'#');
    if (hash < 0)
        return ids;
    for (const QString &id : out.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// The X windows the window manager stacks, bottom first.
QList<WId> stackingOrder()
{
    return rootWindows(u"_NET_CLIENT_LIST_STACKING"_s);
}

// Whether w is what the clerk sees in front and types into: a window the window manager manages, the
// top of its stacking and its active window, and the program's active window.
bool activeOnTop(const QWidget *w)
{
    const QList<WId> order = stackingOrder();
    return !order.isEmpty() && order.last() == w->winId() && rootWindows(u"_NET_ACTIVE_WINDOW"_s).value(0) == w->winId()
           && QApplication::activeWindow() == w;
}

// The organisation of a clerk with contract 1/2004, its period 1 and its payment 1, on the test's
// PostgreSQL server, on the desktop; the program's connection can be lost and given back.
class DesktopOutageChild : public PostgresFrame {
protected:
    void SetUp() override
    {
        PostgresFrame::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prepare(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Novák Ján')"_s);
        prepare(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PoplatokNaRok, PracovnaSadzb, Predpis, UhradaEur) "
                "VALUES (1, 1, '2004-01-01', '2033-12-31', '2004-01-01', 10, 10, 300, 10)"_s);
        prepare(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, '1/2004', 1, 1, '2004-01-01')"_s);
        prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                "VALUES (1, 1, 'A', '1', 1, 'H1', 1)"_s);
        prepare(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur) VALUES (1, 1, '2004-02-01', 10)"_s);
    }
    void TearDown() override
    {
        if (admin.isValid()) {
            allowConnections(true);
            admin.close();
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"desktop_admin"_s);
        }
        // Whatever the path holds is let go, so that the program's end does not wait on it.
        if (proxy)
            proxy->release();
        PostgresFrame::TearDown();
        proxy.reset();
    }
    static bool onTheDesktop() { return !qEnvironmentVariable(kChildVariable).isEmpty(); }
    // Starts the program on a network path of the test's to the server (a proxy), which can go silent.
    void startThroughAProxy()
    {
        proxyHost = TestDatabase::pgHost().toLatin1();
        proxy = std::make_unique<TcpProxy>(proxyHost.constData(), TestDatabase::pgPort());
        ASSERT_GT(proxy->port(), 0);
        CIniFile f(path(u"INI/DBConn.ini"_s));
        f.writeValue(u"ConnectPath"_s, u"%1:%2/%3"_s.arg(TestDatabase::pgHost()).arg(proxy->port()).arg(pg->databaseName()));
        f.save();
        startOnOrganisation();
    }
    // The server refuses new connections to the organisation's database, as during a restart, or lets
    // them in again.
    void allowConnections(bool on)
    {
        if (!admin.isValid()) {
            admin = QSqlDatabase::addDatabase(u"QPSQL"_s, u"desktop_admin"_s);
            admin.setHostName(TestDatabase::pgHost());
            admin.setPort(TestDatabase::pgPort());
            admin.setUserName(TestDatabase::pgUser());
            admin.setDatabaseName(u"postgres"_s);
            ASSERT_TRUE(admin.open());
        }
        SqlStatement(u"ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2"_s.arg(pg->databaseName(), on ? u"true"_s : u"false"_s)).exec(admin);
    }
    // Ends the program's own session while new ones are refused: the connection stays lost.
    void loseConnection()
    {
        QSqlQuery own = SqlStatement(u"SELECT pg_backend_pid()"_s).exec(dm.getAdsConnection());
        ASSERT_TRUE(own.next());
        const qint64 pid = own.value(0).toLongLong();
        own.finish();
        ASSERT_NO_FATAL_FAILURE(allowConnections(false));
        QSqlQuery ended = SqlStatement(u"SELECT pg_terminate_backend(CAST(? AS integer), CAST(? AS bigint))"_s, {pid, kEventWaitMs}).exec(admin);
        ASSERT_TRUE(ended.next() && ended.value(0).toBool()) << "the program's session did not end";
    }

    QSqlDatabase admin;
    QByteArray proxyHost; // the proxy keeps the pointer to it
    std::unique_ptr<TcpProxy> proxy;
};

} // namespace

// The connection is lost while the payment from the list is open with a changed amount; the notice
// comes over the editor. "Koniec" asks "Skutočne zmeniť údaje?": the question stands above the notice
// in the window manager's stacking, visible and active, also after the program's next failed attempts
// to connect again, and the notice is still shown under it.
TEST_F(DesktopOutageChild, PostgresQuestionOpenedWhileTheConnectionIsLostStandsAboveTheNotice)
{
    if (!onTheDesktop())
        GTEST_SKIP() << "started only by the desktop test, on its own X server";
    startOnOrganisation();
    ASSERT_TRUE(window->openPage(ListPageId::PlatobneUdaje));
    window->resumeActivePage();
    auto *payments = dynamic_cast<CListPage *>(window->listPage(ListPageId::PlatobneUdaje));
    ASSERT_TRUE(payments);
    ASSERT_TRUE(waitUntil([&] { return payments->listRowCount() == 1; }));
    CConnectionWatch &watch = window->connectionWatch();

    bool questionAbove = false, questionActive = false, noticeShown = false;
    QString stacking;
    ModalDriver driver;
    driver
        .then("TFPlatobneUdajeFromDBGridKolvary",
              [&](QWidget *w) {
                  auto *editor = static_cast<TFPlatbaForm *>(w);
                  QLineEdit *amount = editor->field(u"PlatbaSkk"_s);
                  QTest::mouseClick(amount, Qt::LeftButton);
                  QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
                  QTest::keyClicks(amount, u"11"_s);
                  QSignalSpy lost(&watch, &CConnectionWatch::lost);
                  ASSERT_NO_FATAL_FAILURE(loseConnection());
                  ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; })) << "no notice of the lost connection";
                  TFConnectionLost *notice = window->connectionLostNotice();
                  ASSERT_TRUE(notice);
                  ASSERT_TRUE(waitUntil([&] { return stackingOrder().contains(notice->winId()); }));
                  shoot(u"outage-notice-over-editor"_s);
                  QTimer::singleShot(0, editor, [editor] { QTest::mouseClick(editor->koniec(), Qt::LeftButton); });
              })
        .then("CQuestionDialog", [&](QWidget *w) {
            auto *question = static_cast<CQuestionDialog *>(w);
            // The program's attempts to connect again fail meanwhile (the server refuses); two of them
            // after the question opened.
            QSignalSpy failed(&watch, &CConnectionWatch::attemptFailed);
            EXPECT_TRUE(waitUntil([&] { return failed.count() >= 2; })) << "no failed attempts";
            TFConnectionLost *notice = window->connectionLostNotice();
            noticeShown = notice && notice->isVisible();
            const WId editor = question->parentWidget()->window()->winId();
            const auto above = [&] {
                const QList<WId> order = stackingOrder();
                return notice && order.contains(notice->winId()) && order.indexOf(question->winId()) > order.indexOf(notice->winId());
            };
            questionAbove = waitUntil(above) && above();
            questionActive = QApplication::activeWindow() == question && question->isVisible();
            for (const WId id : stackingOrder())
                stacking += QString::number(id, 16) + u' ';
            stacking += u"; editor "_s + QString::number(editor, 16) + u", question "_s + QString::number(question->winId(), 16)
                        + (notice ? u", notice "_s + QString::number(notice->winId(), 16) : QString());
            shoot(u"outage-question-over-notice"_s);
            question->button(CQuestionDialog::Answer::No)->click();
        });
    // Whatever the editor's closing writes on the lost connection may be told: such a message is closed.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (driver.done())
            if (auto *message = qobject_cast<TFErrorMsg *>(QApplication::activeModalWidget()))
                message->close();
    });
    closer.start();
    QTest::keyClick(payments->table, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return driver.done() && !QApplication::activeModalWidget(); }))
        << "awaited: " << driver.pending().join(u',').toStdString() << "; in front: "
        << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "nothing")
        << "; closed as not awaited: " << driver.unexpected().join(u',').toStdString();
    EXPECT_TRUE(noticeShown) << "the notice is not shown under the question";
    EXPECT_TRUE(questionAbove) << "the question stands under the notice: " << stacking.toStdString();
    EXPECT_TRUE(questionActive) << "the question is not the active window";
    ASSERT_NO_FATAL_FAILURE(allowConnections(true));
    EXPECT_TRUE(waitUntil([&] { return !watch.isLost(); })) << watch.lastAttemptError().toStdString();
}

// The network path to the server goes silent while the payment from the list is open with a changed
// amount, and another clerk changes that payment meanwhile. Once the program has connected again and its
// lists are whole, a click on "Uložiť" asks "Skutočne zmeniť údaje?": the question, and the message
// that follows, each come as a window of the window manager, on top and active, and take the clerk's
// keys. Enter says "Áno" and the save is refused with message 53, and Enter closes that message; the
// window, closed with "Koniec" and "n" ("Nie"), opened again, saves.
TEST_F(DesktopOutageChild, PostgresQuestionAfterAReconnectionIsAnsweredByEnter)
{
    if (!onTheDesktop())
        GTEST_SKIP() << "started only by the desktop test, on its own X server";
    ASSERT_NO_FATAL_FAILURE(startThroughAProxy());
    ASSERT_TRUE(window->openPage(ListPageId::PlatobneUdaje));
    window->resumeActivePage();
    auto *payments = dynamic_cast<CListPage *>(window->listPage(ListPageId::PlatobneUdaje));
    ASSERT_TRUE(payments);
    ASSERT_TRUE(waitUntil([&] { return payments->listRowCount() == 1; }));
    CConnectionWatch &watch = window->connectionWatch();
    QSqlDatabase clerk = otherClerk(u"desktop_clerk"_s);
    const auto storedAmount = [&] {
        QSqlQuery q = SqlStatement(u"SELECT CAST(PlatbaSkk AS integer) FROM PlatobneUdaje WHERE ID = 1"_s).exec(clerk);
        return q.next() ? q.value(0).toInt() : -1;
    };

    QStringList notInFront, notAnswered;
    QString refusal;
    // A question or message as the clerk meets it: once it stands on top as the active window, the key
    // typed through the X server answers it. One that does not is told and closed.
    const auto answerWith = [&](const QString &key) {
        return [&, key](QWidget *w) {
            QPointer<QWidget> shown(w);
            const QString name = QString::fromLatin1(w->metaObject()->className());
            shoot(u"after-reconnection-"_s + name);
            if (!waitUntil([&] { return shown && activeOnTop(shown); })) {
                QString stacking;
                for (const WId id : stackingOrder())
                    stacking += QString::number(id, 16) + u' ';
                notInFront << name + u" "_s + QString::number(w->winId(), 16) + u", stacking "_s + stacking + u", active "_s
                                  + QString::number(rootWindows(u"_NET_ACTIVE_WINDOW"_s).value(0), 16);
                if (shown)
                    static_cast<QDialog *>(w)->done(QDialog::Rejected);
                return;
            }
            Typist typist;
            typist.key(key);
            EXPECT_TRUE(typist.finished());
            if (!waitUntil([&] { return !shown || !shown->isVisible(); })) {
                notAnswered << name + u" by "_s + key;
                static_cast<QDialog *>(w)->done(QDialog::Rejected);
            }
        };
    };
    const auto told = [&] { return !notInFront.isEmpty() || !notAnswered.isEmpty(); };
    // The amount typed over the payment's, and "Uložiť" clicked.
    const auto typeAndSave = [](TFPlatbaForm *editor, const QString &amount) {
        QLineEdit *field = editor->field(u"PlatbaSkk"_s);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, amount);
        ASSERT_TRUE(waitUntil([editor] { return editor->ulozit()->isEnabled(); }));
        Typist mouse;
        mouse.click(editor->ulozit());
        EXPECT_TRUE(mouse.finished());
    };
    {
        ModalDriver driver;
        driver
            .then("TFPlatobneUdajeFromDBGridKolvary",
                  [&](QWidget *w) {
                      auto *editor = static_cast<TFPlatbaForm *>(w);
                      const auto closeAtTheEnd = qScopeGuard([editor] {
                          if (editor->isVisible())
                              editor->done(QDialog::Rejected);
                      });
                      QSignalSpy lost(&watch, &CConnectionWatch::lost);
                      proxy->hold();
                      ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; })) << "no notice of the silent path";
                      SqlStatement(u"UPDATE PlatobneUdaje SET PlatbaSkk = 20 WHERE ID = 1"_s).exec(clerk);
                      proxy->forward();
                      ASSERT_TRUE(waitUntil([&] {
                          return !watch.isLost() && payments->listExists() && !payments->waitLabel->isVisibleTo(payments);
                      })) << watch.lastAttemptError().toStdString();
                      typeAndSave(editor, u"11"_s);
                      // Back from the refusal, the window keeps what was typed; it is closed without saving.
                      ASSERT_TRUE(waitUntil([&] { return (!refusal.isEmpty() || told()) && QApplication::activeModalWidget() == editor; }));
                      ASSERT_FALSE(refusal.isEmpty());
                      Typist mouse;
                      mouse.click(editor->koniec());
                      EXPECT_TRUE(mouse.finished());
                      EXPECT_TRUE(waitUntil([&] { return !editor->isVisible() || told(); }));
                  })
            .then("CQuestionDialog", answerWith(u"Return"_s))
            .then("TFErrorMsg",
                  [&](QWidget *w) {
                      refusal = static_cast<TFErrorMsg *>(w)->labelText();
                      answerWith(u"Return"_s)(w);
                  })
            .then("CQuestionDialog", answerWith(u"n"_s));
        QTest::keyClick(payments->table, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(driver.done()) << "awaited: " << driver.pending().join(u',').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_TRUE(refusal.endsWith(u"Kód riešenia:53"_s)) << refusal.toStdString();
    EXPECT_EQ(storedAmount(), 20);
    {
        ModalDriver driver;
        driver
            .then("TFPlatobneUdajeFromDBGridKolvary",
                  [&](QWidget *w) {
                      auto *editor = static_cast<TFPlatbaForm *>(w);
                      const auto closeAtTheEnd = qScopeGuard([editor] {
                          if (editor->isVisible())
                              editor->done(QDialog::Rejected);
                      });
                      typeAndSave(editor, u"12"_s);
                      EXPECT_TRUE(waitUntil([&] { return !editor->isVisible() || told(); }));
                  })
            .then("CQuestionDialog", answerWith(u"Return"_s));
        QTest::keyClick(payments->table, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(driver.done()) << "awaited: " << driver.pending().join(u',').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_EQ(storedAmount(), 12);
    EXPECT_TRUE(notInFront.isEmpty()) << notInFront.join(u"; "_s).toStdString();
    EXPECT_TRUE(notAnswered.isEmpty()) << notAnswered.join(u"; "_s).toStdString();
}

namespace {

// The cases of filter, run in a process of their own on a private X server of 1366x768 with openbox, as
// CI runs them. Skipped only where the desktop's programs are not installed.
void runOnADesktop(const QString &filter)
{
    for (const QString &tool : kTools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/install-deps.sh installs it)";
    }
    // The X server picks a free display number itself and writes it to its standard output once it
    // takes connections. It never resets: by default a server resets when its last client leaves, and
    // a reset closes a connection being opened meanwhile, which is what the window manager's first
    // connection met when it came just as a probe of the display left.
    QProcess xvfb;
    xvfb.start(QStandardPaths::findExecutable(u"Xvfb"_s), {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-screen"_s, u"0"_s,
                                                           u"1366x768x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xvfb.waitForStarted(kEventWaitMs));
    auto stop = [](QProcess &p) {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(kEventWaitMs)) {
                p.kill();
                p.waitForFinished(kEventWaitMs);
            }
        }
    };
    struct Stop {
        std::function<void()> f;
        ~Stop() { f(); }
    };
    Stop endXvfb{[&] { stop(xvfb); }};
    // What the X server said when it ended (empty while it runs): a server that died is told as such,
    // never as its clients' failure.
    auto serverEnded = [&] {
        if (xvfb.state() != QProcess::NotRunning)
            return std::string();
        return "the X server ended (exit code " + std::to_string(xvfb.exitCode()) + "): "
               + QString::fromLocal8Bit(xvfb.readAllStandardError()).toStdString();
    };
    QString number;
    ASSERT_TRUE(waitUntil([&] {
        number += QString::fromLatin1(xvfb.readAllStandardOutput());
        return number.contains(u'\n') || xvfb.state() == QProcess::NotRunning;
    })) << "no display number from Xvfb";
    number = number.trimmed();
    ASSERT_FALSE(number.isEmpty()) << serverEnded();
    const QString display = u":"_s + number;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // A client of the display: xprop's output, empty when it could not connect.
    auto rootProperty = [&](const QString &name) {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStandardPaths::findExecutable(u"xprop"_s), {u"-root"_s, name});
        xprop.waitForFinished(kEventWaitMs);
        return xprop.exitStatus() == QProcess::NormalExit && xprop.exitCode() == 0 ? QString::fromLatin1(xprop.readAllStandardOutput())
                                                                                   : QString();
    };
    // The window manager starts only once a client has connected to the display.
    const bool answers = waitUntil([&] { return !rootProperty(u"_NET_SUPPORTING_WM_CHECK"_s).isEmpty() || xvfb.state() == QProcess::NotRunning; });
    ASSERT_EQ(serverEnded(), std::string()) << "before its display " << display.toStdString() << " answered";
    ASSERT_TRUE(answers) << "no client could connect to the display " << display.toStdString();

    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.setProcessChannelMode(QProcess::MergedChannels);
    wm.start(QStandardPaths::findExecutable(u"openbox"_s), {u"--sm-disable"_s});
    ASSERT_TRUE(wm.waitForStarted(kEventWaitMs));
    Stop endWm{[&] { stop(wm); }};
    // The window manager is running once it has marked the root window as managed.
    const bool managing = waitUntil([&] {
        return rootProperty(u"_NET_SUPPORTING_WM_CHECK"_s).contains(u"window id"_s) || wm.state() == QProcess::NotRunning
               || xvfb.state() == QProcess::NotRunning;
    });
    ASSERT_EQ(serverEnded(), std::string()) << "while the window manager started";
    ASSERT_TRUE(managing && wm.state() == QProcess::Running) << QString::fromUtf8(wm.readAll()).toStdString();

    QProcess child;
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(QString::fromLatin1(kChildVariable), u"1"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_s + filter});
    ASSERT_TRUE(child.waitForStarted(kEventWaitMs));
    Stop endChild{[&] { stop(child); }};
    const bool ended = waitUntil([&] { return child.state() == QProcess::NotRunning; }, 280000);
    if (!ended)
        stop(child);
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(serverEnded(), std::string()) << "while the cases ran";
    ASSERT_TRUE(ended) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[  PASSED  ]"_s)) << out.toStdString();
    EXPECT_FALSE(out.contains(u"[  SKIPPED ]"_s)) << out.toStdString();
}

} // namespace

TEST(DesktopKeys, TypingAndFocusUnderAWindowManager)
{
    runOnADesktop(u"DesktopKeysChild.*"_s);
}

TEST(DesktopKeys, PostgresQuestionsDuringAnOutageUnderAWindowManager)
{
    runOnADesktop(u"DesktopOutageChild.*"_s);
}
