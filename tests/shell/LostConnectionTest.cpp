#include "CConnectionWatch.h"
#include "CErrorText.h"
#include "CGravePlaceForm.h"
#include "CListPage.h"
#include "CListSynchronizer.h"
#include "CLostConnectionNotice.h"
#include "CQuestionDialog.h"
#include "CRefusal.h"
#include "CRecordTables.h"
#include "CSessionCut.h"
#include "CSqlDialect.h"
#include "OrganisationFrame.h"
#include "TFAddHroboveMiesto.h"
#include "TFConnectionLost.h"
#include "TFErrorMsg.h"
#include "TFNajomnikEdit.h"
#include "TFObdobie.h"
#include "TFPlatbaForm.h"
#include "TFVypoved.h"
#include "TFZmluva.h"
#include "CIniFile.h"
#include "LocalPort.h"
#include "StderrCapture.h"
#include "StepDeadline.h"
#include "TableLockedByAnotherClerk.h"
#include "TcpProxy.h"
#include "TickGap.h"
#include "TestDatabase.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every modal window that opens over the editor: error windows are recorded and closed, a question on
// closing an edited window is answered "Nie" (discard).
class ModalWatch {
public:
    ModalWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *e = qobject_cast<TFErrorMsg *>(w)) {
                errors << e->labelText();
                e->close();
            } else if (auto *q = qobject_cast<CQuestionDialog *>(w)) {
                q->button(CQuestionDialog::Answer::No)->click();
            }
        });
        m_timer.start();
    }
    QStringList errors;

private:
    QTimer m_timer;
};

class LostConnection : public PostgresFrame {
protected:
    void SetUp() override
    {
        PostgresFrame::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each tenant has the birth number and identity card the editor requires before it saves.
        prepare(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, Obec, Ulica, SupisneCislo, PSC) VALUES "
                "(1, 'Novák Ján', '650712', '1005', 'EA1', 'Lumenorovo', 'Hlavná', 5, '94901'), "
                "(2, 'Horváth Peter', '720304', '1010', 'EB2', 'Lumenorovo', 'Dlhá', 7, '94901')"_s);
        prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (1, 1, 'A', '1', 1, 'H1')"_s);
        beforeStart();
        if (HasFatalFailure())
            return;
        startOnOrganisation();
        if (HasFatalFailure())
            return;
        clerk = otherClerk(u"clerkB"_s);
        // What the connection watch did, with its times, is told when the case fails.
        CConnectionWatch &watch = window->connectionWatch();
        clock.start();
        note(watch.isLost() ? u"started, the connection lost"_s : u"started"_s);
        QObject::connect(&watch, &CConnectionWatch::lost, [this] { note(u"lost"_s); });
        QObject::connect(&watch, &CConnectionWatch::reconnected, [this] { note(u"reconnected"_s); });
        QObject::connect(&watch, &CConnectionWatch::attemptFailed, [this](const QString &reason) { note(u"attempt failed: "_s + reason); });
    }

    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "The connection watch, ms from the start:\n%s\n", qPrintable(timeline.join(u"\n"_s)));
        if (admin.isValid()) {
            // A case that failed half-way must not leave the database refusing the next one.
            allowConnections(true);
            admin.close();
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"lost_admin"_s);
        }
        clerk = QSqlDatabase(); // its connection is removed with the frame's
        PostgresFrame::TearDown();
    }

    // Runs before the program signs in (the organisation's set-up is written already).
    virtual void beforeStart() {}

    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(clerk);
        return q.next() ? q.value(0) : QVariant();
    }
    // The server process of the session that holds the tenant's record lock (0: none holds it).
    qint64 holderOf(const QString &table, qint64 id)
    {
        return scalar(u"SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 AND granted "
                      "AND classid = ? AND objid = ? AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"_s,
                      {CRecordTables::number(table), id})
            .toLongLong();
    }
    qint64 holderOfTenant(qint64 id) { return holderOf(u"Najomnik"_s, id); }
    CListPage *page(ListPageId id)
    {
        EXPECT_TRUE(window->openPage(id));
        window->resumeActivePage();
        return dynamic_cast<CListPage *>(window->listPage(id));
    }
    // A list page opened and showing its rows (nullptr, the test failed, when they never come).
    CListPage *pageShowing(ListPageId id, int rows)
    {
        CListPage *p = page(id);
        if (!p)
            return nullptr;
        const bool shown = waitFor([&] { return p->listRowCount() == rows; });
        EXPECT_TRUE(shown) << "rows shown: " << p->listRowCount() << ", awaited: " << rows;
        return shown ? p : nullptr;
    }
    // Ends the program's own server session, as a server restart does, and waits until it is gone.
    void endOwnSession(qint64 pid)
    {
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(scalar(u"SELECT pg_terminate_backend(CAST(? AS integer), CAST(? AS bigint))"_s, {pid, kEventWaitMs}).toBool());
    }
    // The notice of the lost connection, shown or hidden again (nullptr: never made).
    TFConnectionLost *notice() const { return window->findChild<TFConnectionLost *>(); }
    int noticesShown() const
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TFConnectionLost *>(w) && w->isVisible() ? 1 : 0;
        return n;
    }
    // Opens the tenant on the tenant list's line with Enter; work runs while its editor is open.
    void editTenant(CListPage *tenants, qint64 id, const std::function<void(TFNajomnikEdit *)> &work)
    {
        ASSERT_TRUE(tenants->locateId(id));
        ModalDriver driver;
        driver.then("TFNajomnikEdit", [&](QWidget *w) {
            QPointer<QWidget> editor(w);
            work(static_cast<TFNajomnikEdit *>(w));
            // A failed step leaves the window open: it must not hold the test up.
            if (editor && editor->isVisible())
                static_cast<QDialog *>(editor.data())->done(QDialog::Rejected);
        });
        QTest::keyClick(tenants->table, Qt::Key_Return);
        EXPECT_TRUE(driver.done());
    }

    // Lets the database refuse new connections, as a server does during a restart, or allow them again.
    // A database's connections are refused and allowed again from a connection to another one.
    void allowConnections(bool on)
    {
        if (!admin.isValid()) {
            admin = QSqlDatabase::addDatabase(u"QPSQL"_s, u"lost_admin"_s);
            admin.setHostName(TestDatabase::pgHost());
            admin.setPort(TestDatabase::pgPort());
            admin.setUserName(TestDatabase::pgUser());
            admin.setDatabaseName(u"postgres"_s);
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        }
        const QString database = scalar(u"SELECT current_database()"_s).toString();
        SqlStatement(u"ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2"_s.arg(database, on ? u"true"_s : u"false"_s)).exec(admin);
    }
    // A session of the program waits for a lock on the server (a table another clerk holds).
    bool programWaitsOnALock()
    {
        return scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND application_name = 'kolvary' AND wait_event_type = 'Lock'"_s)
                   .toInt()
            > 0;
    }
    // The server process of the program's main session.
    qint64 ownSession()
    {
        QSqlQuery q = SqlStatement(u"SELECT pg_backend_pid()"_s).exec(dm.getAdsConnection());
        const qint64 pid = q.next() ? q.value(0).toLongLong() : 0;
        q.finish();
        return pid;
    }

    // The notices counted and what the watch says, for a failure's message.
    std::string watchState(const QSignalSpy &lost) const
    {
        const CConnectionWatch &watch = window->connectionWatch();
        return u"notices %1, the watch %2 %3"_s.arg(lost.count()).arg(watch.isLost() ? u"lost:"_s : u"connected:"_s, watch.lastAttemptError()).toStdString();
    }
    // A line of the case's timeline.
    void note(const QString &what) { timeline << u"%1 %2"_s.arg(clock.elapsed(), 6).arg(what); }

    QSqlDatabase clerk;
    QSqlDatabase admin;
    QElapsedTimer clock;
    QStringList timeline;
};

// The program reaches its server through a proxy of the test's, which can hold or cut its traffic.
class NetworkFault : public LostConnection {
protected:
    void beforeStart() override
    {
        const QByteArray host = TestDatabase::pgHost().toLatin1();
        proxy = std::make_unique<TcpProxy>(host.constData(), TestDatabase::pgPort());
        ASSERT_GT(proxy->port(), 0);
        CIniFile f(path(u"INI/DBConn.ini"_s));
        f.writeValue(u"ConnectPath"_s, u"%1:%2/%3"_s.arg(TestDatabase::pgHost()).arg(proxy->port()).arg(pg->databaseName()));
        f.save();
    }
    void TearDown() override
    {
        {
            // The closing, which may talk to the server over the path, has the event wait's limit; each
            // step of the case before it has its own.
            const StepDeadline closing("the end of the case", kEventWaitMs, [this] { proxy->release(); });
            LostConnection::TearDown();
        }
        proxy.reset();
    }
    bool sessionExists(qint64 pid) { return scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid}).toInt() > 0; }
    int locksOf(qint64 pid) { return scalar(u"SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND locktype = 'advisory'"_s, {pid}).toInt(); }
    // Waits until the watch has read the server and every list it told has been polled.
    bool listsSettled()
    {
        const bool settled = waitFor([&] {
            const CListSynchronizer &sync = window->listSynchronizer();
            for (int i = 0; i < kListCount; ++i) {
                if (sync.isTimerActive(ListKind(i)) && sync.isMarkedChanged(ListKind(i)))
                    return false;
            }
            return !window->connectionWatch().isLost() && window->connectionWatch().counts().cemeteries >= 0;
        });
        note(settled ? u"lists settled"_s : u"lists not settled"_s);
        return settled;
    }

    // What the program's watchdog brings (it ends a read after CServerPoller::answerDeadlineMs) is
    // awaited as long as any event. Past that, a step blocked on the network is let go (the proxy
    // forwards again and closes what it cut), so a broken watchdog fails the test saying what did not
    // happen, while the network path is still silent: whatever ends before that was ended by the program.
    StepDeadline watchdogDeadline(const std::string &what)
    {
        return StepDeadline(what, kEventWaitMs, [this] { proxy->release(); });
    }
    // The notice of the lost connection; the test's thread is watched meanwhile, in case a statement
    // holds it on the network.
    bool noticeCame(const QSignalSpy &lost)
    {
        StepDeadline deadline = watchdogDeadline("the notice of the lost connection");
        const bool came = waitFor([&] { return lost.count() == 1; }) && !deadline.expired();
        note(came ? u"the notice awaited"_s : u"no notice"_s);
        return came;
    }
    // The port of this machine that the program's main connection (the window's thread's) talks from,
    // as the proxy sees it; 0 when it has no socket.
    int mainConnectionPort()
    {
        return localPortOf(dm.getAdsConnection());
    }
    // Lets go of whatever the proxy holds or cut when a step ends: a failed check leaves the step
    // early, and the editor's closing would otherwise wait on the silent path.
    auto releasedAtTheEnd()
    {
        return qScopeGuard([this] { proxy->release(); });
    }

    std::unique_ptr<TcpProxy> proxy;
};


// The tenant list is large enough that its copy is built again in pieces on the idle ticks after it
// opens, bringing the indexes of its other orders.
class NetworkFaultLargeList : public NetworkFault {
protected:
    static constexpr int kTenants = 6002;
    void beforeStart() override
    {
        NetworkFault::beforeStart();
        prepare(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) SELECT g, 'Nájomca ' || g, 'Lumenorovo' FROM generate_series(3, %1) g"_s
                    .arg(kTenants));
    }
};
} // namespace

// The network path stops answering for a minute (packets acknowledged, nothing answered) while the
// lists are open and the tenant editor holds its lock: nothing the window's thread runs waits on the
// network meanwhile (its connection sends the server nothing), the notice comes from the program's
// watchdog while the path is still silent, and once the path forwards again the lists come
// back with what another clerk saved meanwhile and the editor saves what was typed.
TEST_F(NetworkFault, PostgresWindowStaysResponsiveWhileTheNetworkHolds)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 12"_s);
        ASSERT_TRUE(listsSettled());
        // Every statement of the window's thread goes through its one connection: while the path holds,
        // whatever that connection sends waits for an answer, and stays unsent in the proxy.
        const int mainPort = mainConnectionPort();
        ASSERT_GT(mainPort, 0);
        ASSERT_EQ(proxy->unsentFrom(mainPort), 0);
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        TickGap gap;
        QElapsedTimer held;
        held.start();
        note(u"the path holds"_s);
        proxy->hold();
        const auto release = releasedAtTheEnd();
        ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection while the path was silent";
        RecordProperty("notice_ms", std::to_string(held.elapsed()));
        EXPECT_TRUE(window->connectionLostNotice());
        // Another clerk saves meanwhile, straight on the server.
        SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (3, 'Kováč Milan', 'Lumenorovo')"_s).exec(clerk);
        // The path stays silent for a minute in all, while the program asks the server again and again.
        EXPECT_TRUE(waitFor([&] { return held.elapsed() >= 60000; }, 70000));
        RecordProperty("longest_pause_ms", std::to_string(gap.longestMs()));
        EXPECT_EQ(proxy->unsentFrom(mainPort), 0) << "the window's thread sent the silent server a statement";
        EXPECT_TRUE(window->connectionWatch().isLost());
        // The lists keep their rows and say they wait.
        EXPECT_EQ(tenants->model()->rowCount(), 2);
        EXPECT_TRUE(tenants->waitLabel->isVisibleTo(tenants));

        note(u"the path forwards"_s);
        proxy->forward();
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        EXPECT_EQ(noticesShown(), 0);
        EXPECT_FALSE(sessionExists(before));
        EXPECT_EQ(editor->edit(CTenantChecks::Field::Ulica)->text(), u"Hlavná 12"_s);
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 12"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Najomnik"_s).toInt(), 3);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 3; })) << tenants->listRowCount();
    EXPECT_FALSE(tenants->waitLabel->isVisibleTo(tenants));
}

// The path to the server is cut without either side hearing of it: the server keeps the program's old
// sessions idle, the main one with its record lock. The program connects again, ends that session first,
// takes the lock again and the editor saves; its poller's old session is ended too.
TEST_F(NetworkFault, PostgresOldSessionEndsWhenThePathIsCutWithoutClosing)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 7"_s);
        // The program's other sessions: the poller's, which reads the lists' stamps every second.
        ASSERT_TRUE(listsSettled());
        QList<qint64> others;
        {
            QSqlQuery q = SqlStatement(u"SELECT pid FROM pg_stat_activity WHERE pid <> ? AND pid <> pg_backend_pid() AND application_name = 'kolvary' AND datname = current_database() "
                                       "AND usename = (SELECT usename FROM pg_stat_activity WHERE pid = ?)"_s,
                                       {before, before})
                              .exec(clerk);
            while (q.next())
                others << q.value(0).toLongLong();
        }
        ASSERT_FALSE(others.isEmpty());
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        note(u"the path cut"_s);
        ASSERT_TRUE(proxy->cutWithoutClose()) << "the proxy did not cut the path";
        const auto release = releasedAtTheEnd();
        ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        EXPECT_FALSE(sessionExists(before));
        EXPECT_EQ(locksOf(before), 0);
        EXPECT_TRUE(waitFor([&] { return std::none_of(others.cbegin(), others.cend(), [&](qint64 pid) { return sessionExists(pid); }); }))
            << "an old session of the program is still on the server: " << [&] {
                   QStringList left;
                   for (qint64 pid : std::as_const(others)) {
                       QSqlQuery q = SqlStatement(u"SELECT state, query, backend_start FROM pg_stat_activity WHERE pid = ?"_s, {pid}).exec(clerk);
                       if (q.next())
                           left << u"%1 %2 %3 [%4]"_s.arg(pid).arg(q.value(0).toString(), q.value(2).toString(), q.value(1).toString());
                   }
                   return left.join(u"; "_s).toStdString();
               }();
        const qint64 after = holderOfTenant(1);
        EXPECT_GT(after, 0);
        EXPECT_NE(after, before);
        EXPECT_FALSE(dm.isLockLost(1, u"Najomnik"_s));
        // The lists are back, on the row that was current (the tenant is the second in name order).
        ASSERT_TRUE(waitFor([&] { return tenants->model()->rowCount() == 2 && !tenants->waitLabel->isVisibleTo(tenants); }));
        EXPECT_EQ(tenants->currentId().toLongLong(), 1);
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 7"_s);
    EXPECT_EQ(holderOfTenant(1), 0);
}

// The clerk saves just as the network path goes silent (packets acknowledged, nothing answered): the
// save ends with the notice of the lost connection instead of waiting on the network, the editor keeps
// what was typed, the window handles events again at once, and once the path forwards the editor saves;
// what another clerk committed meanwhile stays.
TEST_F(NetworkFault, PostgresSaveDuringANetworkHoldEndsWithTheNotice)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 12"_s);
        ASSERT_TRUE(listsSettled());
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        QElapsedTimer held;
        held.start();
        note(u"the path holds"_s);
        proxy->hold();
        const auto release = releasedAtTheEnd();
        // The click returns once the save has ended: it waits on the network no longer than the watch
        // takes to find the server silent, so it ends while the path is still silent.
        {
            StepDeadline save = watchdogDeadline("the end of the save on the silent network");
            QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
            EXPECT_FALSE(save.expired()) << "the save waited on the silent network";
        }
        RecordProperty("save_ms", std::to_string(held.elapsed()));
        ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection while the path was silent";
        EXPECT_TRUE(window->connectionLostNotice());
        // The clerk is told once that nothing was saved.
        ASSERT_EQ(modals.errors.size(), 1) << modals.errors.join(u"\n"_s).toStdString();
        EXPECT_TRUE(modals.errors.first().endsWith(u"Kód riešenia:54"_s)) << modals.errors.first().toStdString();
        modals.errors.clear();
        ASSERT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->edit(CTenantChecks::Field::Ulica)->text(), u"Hlavná 12"_s);
        // Another clerk saves meanwhile, straight on the server.
        SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (3, 'Kováč Milan', 'Lumenorovo')"_s).exec(clerk);
        // The path stays silent a while longer; the window's thread keeps handling events.
        TickGap gap;
        const qint64 silentUntil = held.elapsed() + 5000;
        EXPECT_TRUE(waitFor([&] { return held.elapsed() >= silentUntil; }));
        RecordProperty("longest_pause_ms", std::to_string(gap.longestMs()));
        EXPECT_TRUE(window->connectionWatch().isLost());

        note(u"the path forwards"_s);
        proxy->forward();
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        EXPECT_EQ(noticesShown(), 0);
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 12"_s);
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 2"_s).toString(), u"Dlhá"_s);
    EXPECT_EQ(scalar(u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = 3"_s).toString(), u"Kováč Milan"_s);
    EXPECT_EQ(holderOfTenant(1), 0);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 3; })) << tenants->listRowCount();
}

// The program's session ends while every new connection over the path signs in late: later than a
// brief attempt would wait, within what a sign-in may take. The program connects again by itself, its
// watch reads the server again on a connection of its own, and the lists follow another clerk's change.
TEST_F(NetworkFault, PostgresConnectsAgainOverAPathThatSignsInSlowly)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    ASSERT_TRUE(listsSettled());
    const qint64 before = ownSession();
    QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
    note(u"new connections sign in late"_s);
    proxy->delayNew(4000);
    endOwnSession(before);
    ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
    ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
        << window->connectionWatch().lastAttemptError().toStdString();
    EXPECT_NE(ownSession(), before);
    SqlStatement(u"UPDATE Najomnik SET Ulica = 'Nová' WHERE ID = 2"_s).exec(clerk);
    EXPECT_TRUE(waitFor([&] {
        // Once its copy is made anew on the new session.
        const int row = tenants->listExists() ? tenants->list()->positionOfId(2) : -1;
        return row >= 0 && tenants->model()->value(row, u"Ulica"_s).toString() == u"Nová"_s;
    }));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// The path goes silent while the tenant list's copy is still built again in pieces after the list
// opened: the piece that waits for the silent server holds a thread of its own, not the window's, which
// goes on handling events until the notice comes; once the path forwards, the list is back whole.
TEST_F(NetworkFaultLargeList, PostgresWindowAnswersWhenThePathHoldsRightAfterTheListsOpen)
{
    CListPage *tenants = page(ListPageId::Najomnik);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    const int mainPort = mainConnectionPort();
    ASSERT_GT(mainPort, 0);
    ASSERT_TRUE(waitFor([&] { return tenants->list()->isRebuilding(); })) << "the copy was not built again in pieces";
    QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
    const std::shared_ptr<CSessionCut> cut = dm.sessionCut();
    TickGap gap;
    note(u"the path holds"_s);
    proxy->hold();
    const auto release = releasedAtTheEnd();
    // A piece waits on the silent path (one under way as the path fell silent, or one sent into it
    // since), the session not yet ended by the watch, while this check runs on the window's thread
    // between its events.
    {
        StepDeadline deadline = watchdogDeadline("a piece of the copy waiting on the silent path");
        const CListSynchronizer &sync = window->listSynchronizer();
        EXPECT_TRUE(waitFor([&] { return (proxy->unsentFrom(mainPort) > 0 || sync.isSettlingAside()) && !cut->wasCut(); })
                    && !deadline.expired())
            << "the window's thread waited for the silent server (" << watchState(lost) << ")";
    }
    ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
    RecordProperty("longest_pause_ms", std::to_string(gap.longestMs()));
    note(u"the path forwards"_s);
    proxy->forward();
    ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
        << window->connectionWatch().lastAttemptError().toStdString();
    EXPECT_TRUE(waitFor([&] { return noticesShown() == 0; }));
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == kTenants; })) << tenants->listRowCount();
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// The program's session ends while every new connection over the path signs in 4 s late: the program
// signs in again off the window's thread, so the clerk's keys reach the open editor meanwhile; the
// notice stays until the lists are back, and the editor then saves what was typed.
TEST_F(NetworkFault, PostgresWindowAnswersWhileTheProgramSignsInAgainSlowly)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    ASSERT_TRUE(listsSettled());
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        CConnectionWatch &watch = window->connectionWatch();
        QSignalSpy lost(&watch, &CConnectionWatch::lost);
        note(u"new connections sign in late"_s);
        proxy->delayNew(4000);
        endOwnSession(before);
        ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
        // Seen between the window's events: the sign-in runs while the window handles them.
        ASSERT_TRUE(waitFor([&] { return watch.isReconnecting(); })) << "the sign-in was never seen under way (" << watchState(lost) << ")";
        note(u"signing in"_s);
        EXPECT_TRUE(window->connectionLostNotice());
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 5"_s);
        ASSERT_TRUE(waitFor([&] { return !watch.isLost(); })) << watch.lastAttemptError().toStdString();
        EXPECT_TRUE(waitFor([&] { return noticesShown() == 0; }));
        ASSERT_TRUE(waitFor([&] { return tenants->model()->rowCount() == 2 && !tenants->waitLabel->isVisibleTo(tenants); }));
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 5"_s);
    EXPECT_EQ(holderOfTenant(1), 0);
}

// A new sign-in forgets the loss while the program signs in again on a thread of its own (every new
// connection over the path signs in 4 s late): the watch keeps no attempt of its own from before, so a
// loss it sees afterwards, that sign-in still running, is reconnected when asked.
TEST_F(NetworkFault, PostgresALossSeenAfterANewSignInDuringAReconnectionIsReconnected)
{
    ASSERT_TRUE(pageShowing(ListPageId::Najomnik, 2));
    ModalWatch modals;
    ASSERT_TRUE(listsSettled());
    CConnectionWatch &watch = window->connectionWatch();
    QSignalSpy lost(&watch, &CConnectionWatch::lost);
    const qint64 before = ownSession();
    note(u"new connections sign in late"_s);
    proxy->delayNew(4000);
    endOwnSession(before);
    ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
    ASSERT_TRUE(waitFor([&] { return watch.isReconnecting(); })) << "the sign-in was never seen under way (" << watchState(lost) << ")";
    // What a new sign-in does first; the connection still counts as lost while the sign-in runs.
    watch.reset();
    ASSERT_TRUE(watch.checkLost());
    EXPECT_TRUE(watch.reconnectNow()) << watch.lastAttemptError().toStdString();
    EXPECT_FALSE(watch.isLost());
    EXPECT_NE(ownSession(), before);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// How the program's server session is lost.
enum class Loss { PathCut, SessionEnded };

class QuietReconnect : public NetworkFault, public ::testing::WithParamInterface<Loss> {};

// A reconnect writes nothing to standard error, whether the path was cut without either side hearing
// of it or the server ended the session: with two lists open and the tenant editor holding its lock,
// nothing prepared in the lost session is freed on the dead connection or on the new one, and nothing
// runs on the connection while it is closed. The editor saves, and the lists follow another clerk's
// changes on the new session.
TEST_P(QuietReconnect, PostgresReconnectWritesNothingToStandardError)
{
    CListPage *places = pageShowing(ListPageId::HrobMiesto, 1);
    ASSERT_TRUE(places);
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    StderrCapture stderrText;
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 9"_s);
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        note(u"the connection ends"_s);
        if (GetParam() == Loss::PathCut) {
            ASSERT_TRUE(proxy->cutWithoutClose()) << "the proxy did not cut the path";
        } else {
            endOwnSession(before);
        }
        const auto release = releasedAtTheEnd();
        ASSERT_TRUE(noticeCame(lost)) << "no notice of the lost connection (" << watchState(lost) << ")";
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        ASSERT_TRUE(waitFor([&] { return tenants->model()->rowCount() == 2 && !tenants->waitLabel->isVisibleTo(tenants); }));
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 9"_s);
    SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (3, 'Kováč Milan', 'Lumenorovo')"_s).exec(clerk);
    SqlStatement(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (2, 1, 'A', '1', 2, 'H1')"_s)
        .exec(clerk);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 3; })) << tenants->listRowCount();
    ASSERT_TRUE(page(ListPageId::HrobMiesto));
    EXPECT_TRUE(waitFor([&] { return places->listRowCount() == 2; })) << places->listRowCount();
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    const QStringList written = stderrText.programLines();
    EXPECT_TRUE(written.isEmpty()) << written.join(u"\n"_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Losses, QuietReconnect, ::testing::Values(Loss::PathCut, Loss::SessionEnded),
                         [](const ::testing::TestParamInfo<Loss> &info) {
                             return std::string(info.param == Loss::PathCut ? "PathCut" : "SessionEnded");
                         });

// The program's server session ends while the lists are open and the tenant editor holds its lock:
// one notice in Slovak and no error window, the lists come back on a new connection within a few
// ticks, and the editor saves what was typed once it holds its lock again.
TEST_F(LostConnection, PostgresListsAndEditorComeBackAfterTheSessionEnds)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    const quint64 generation = dm.connectionGeneration();

    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 12"_s);
        // Counted, not looked at: on a slow machine the notice may be shown and closed again between
        // two looks.
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        endOwnSession(before);

        ASSERT_TRUE(waitFor([&] { return lost.count() == 1; })) << "no notice of the lost connection";
        ASSERT_TRUE(notice());
        EXPECT_TRUE(notice()->textLabel->text().contains(u"Spojenie s databázou"_s));
        // Back within a few ticks of the server answering (it answers at once here).
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        EXPECT_EQ(lost.count(), 1);
        EXPECT_EQ(noticesShown(), 0);
        EXPECT_GT(dm.connectionGeneration(), generation);
        // The lock is held again, by the new session.
        const qint64 after = holderOfTenant(1);
        EXPECT_GT(after, 0);
        EXPECT_NE(after, before);
        EXPECT_FALSE(dm.isLockLost(1, u"Najomnik"_s));

        // What was typed is still there and is saved.
        EXPECT_EQ(editor->edit(CTenantChecks::Field::Ulica)->text(), u"Hlavná 12"_s);
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 12"_s);
    EXPECT_EQ(holderOfTenant(1), 0);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();

    // The lists follow the other clerks' changes on the new connection.
    SqlStatement(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (2, 1, 'A', '1', 2, 'H1')"_s)
        .exec(clerk);
    CListPage *places = page(ListPageId::HrobMiesto);
    ASSERT_TRUE(places);
    EXPECT_TRUE(waitFor([&] { return places->listRowCount() == 2; })) << places->listRowCount();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Najomnik"_s).toInt(), 2);
}

// Whether a session of the program waits for a table lock on the server, and the window's timer ticks
// seen while it does: a step of the window's thread that waited for the server would hold the ticks
// (and these looks) until the lock went.
class WaitOnTheServer {
public:
    explicit WaitOnTheServer(std::function<bool()> waiting) : m_waiting(std::move(waiting))
    {
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { ++m_ticks; });
        m_ticker.start();
    }
    // True once the window's timer ticked a few times while the program's session waited throughout.
    bool windowAnswered()
    {
        if (!m_waiting()) {
            m_seenAt = -1;
            return false;
        }
        if (m_seenAt < 0)
            m_seenAt = m_ticks;
        return m_ticks >= m_seenAt + 5;
    }

private:
    std::function<bool()> m_waiting;
    QTimer m_ticker;
    int m_ticks = 0;
    int m_seenAt = -1;
};

// The lists' copies are made anew after a reconnection off the window's thread: while another clerk's
// transaction holds the tenants' table, the program's new session waits for it making the tenant list's
// copy and the window answers meanwhile, the tenant page saying its list is being restored and showing
// the rows it had; once the table is free the list is whole and follows the other clerks again.
TEST_F(LostConnection, PostgresListsAreMadeAgainWhileTheWindowAnswers)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    CConnectionWatch &watch = window->connectionWatch();
    QSignalSpy lost(&watch, &CConnectionWatch::lost);
    {
        TableLockedByAnotherClerk held(*pg, u"Najomnik"_s);
        ASSERT_TRUE(held.held());
        endOwnSession(ownSession());
        WaitOnTheServer wait([&] { return programWaitsOnALock(); });
        ASSERT_TRUE(waitFor([&] { return !watch.isLost() && wait.windowAnswered(); }))
            << "the window's thread waited for the held table (" << watchState(lost) << ")";
        EXPECT_EQ(noticesShown(), 0);
        EXPECT_TRUE(tenants->waitLabel->isVisibleTo(tenants));
        EXPECT_TRUE(tenants->waitLabel->text().contains(u"obnovuje"_s)) << tenants->waitLabel->text().toStdString();
        EXPECT_EQ(tenants->model()->rowCount(), 2);
    }
    ASSERT_TRUE(waitFor([&] { return !tenants->waitLabel->isVisibleTo(tenants) && tenants->listRowCount() == 2; }));
    SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (3, 'Kováč Milan', 'Lumenorovo')"_s).exec(clerk);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 3; })) << tenants->listRowCount();
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// After a reconnection the list of the page shown is made first, and a page the clerk turns to while
// the others are still being made is made next, the rest in their order; each page has its list back.
TEST_F(LostConnection, PostgresTheShownListIsMadeFirstAndAPageTurnedToNext)
{
    ASSERT_TRUE(page(ListPageId::Zosnuly));
    ASSERT_TRUE(waitFor([&] { return window->listPage(ListPageId::Zosnuly)->listExists(); }));
    ModalWatch modals;
    QList<ListKind> restored;
    QObject::connect(window.get(), &TFKolvary::listRestored, window.get(), [&](ListKind kind) {
        restored << kind;
        // The clerk turns to the tenants as the first list comes back.
        if (restored.size() == 1)
            EXPECT_TRUE(window->openPage(ListPageId::Najomnik));
    });
    endOwnSession(ownSession());
    ASSERT_TRUE(waitFor([&] { return restored.size() == kListCount; })) << restored.size() << " lists back";
    EXPECT_EQ(restored, (QList<ListKind>{ListKind::Zosnuly, ListKind::Najomnik, ListKind::Zmluva, ListKind::HrobMiesta,
                                         ListKind::PlatobneUdaje}));
    EXPECT_EQ(window->activePage(), int(ListPageId::Najomnik));
    CListPage *tenants = dynamic_cast<CListPage *>(window->listPage(ListPageId::Najomnik));
    ASSERT_TRUE(tenants);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 2 && !tenants->waitLabel->isVisibleTo(tenants); }));
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// A list whose copy cannot be made on the new connection for a fault of its own (the connection holds)
// is not left "being restored" for good: its failure is shown once, however often it repeats, the copy is
// made again until it can be, and then the page has its list, its buttons and its polling back. Here the
// tenants' source fails at each try (counted by a sequence, whose numbers no failure takes back) until
// another clerk puts the function it calls right again.
TEST_F(LostConnection, PostgresAListWhoseCopyFailsOnALiveConnectionIsMadeAgain)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    CConnectionWatch &watch = window->connectionWatch();
    QSignalSpy lost(&watch, &CConnectionWatch::lost);
    const QString sound = scalar(u"SELECT pg_get_functiondef(CAST('getpriezvisko(text)' AS regprocedure))"_s).toString();
    ASSERT_FALSE(sound.isEmpty());
    SqlStatement(u"CREATE SEQUENCE tries_of_a_list"_s).exec(clerk);
    const auto tries = [&] { return scalar(u"SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM tries_of_a_list"_s).toInt(); };
    SqlStatement(u"CREATE OR REPLACE FUNCTION GetPriezvisko(s text) RETURNS text LANGUAGE plpgsql AS $f$ BEGIN "
                 "PERFORM nextval('tries_of_a_list'); RAISE EXCEPTION 'priezvisko sa nedá určiť'; END $f$"_s)
        .exec(clerk);

    endOwnSession(ownSession());
    ASSERT_TRUE(waitFor([&] { return !watch.isLost() && tries() >= 3; }))
        << "tries of the tenants' copy: " << tries() << " (" << watchState(lost) << ")";
    EXPECT_EQ(modals.errors.size(), 1) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_TRUE(tenants->waitLabel->isVisibleTo(tenants));
    // The other lists are whole and polled meanwhile.
    CListPage *places = page(ListPageId::HrobMiesto);
    ASSERT_TRUE(places);
    SqlStatement(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (2, 1, 'A', '1', 2, 'H1')"_s)
        .exec(clerk);
    EXPECT_TRUE(waitFor([&] { return places->listRowCount() == 2; })) << places->listRowCount();

    SqlStatement(sound).exec(clerk);
    tenants = page(ListPageId::Najomnik);
    ASSERT_TRUE(tenants);
    ASSERT_TRUE(waitFor([&] { return !tenants->waitLabel->isVisibleTo(tenants) && tenants->listRowCount() == 2; }))
        << "tries of the tenants' copy: " << tries();
    EXPECT_TRUE(tenants->listExists());
    EXPECT_TRUE(waitFor([&] { return tenants->btnEditovat->isEnabled(); }));
    SqlStatement(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (3, 'Kováč Milan', 'Lumenorovo')"_s).exec(clerk);
    EXPECT_TRUE(waitFor([&] { return tenants->listRowCount() == 3; })) << tenants->listRowCount();
    EXPECT_EQ(modals.errors.size(), 1) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(lost.count(), 1);
}

// The new session is set up off the window's thread: with the tenant editor holding its lock and
// another clerk's transaction holding the tenants' table, taking the lock again waits on the server
// while the window answers and the notice stays; once the table is free the lock is the new session's
// and the editor saves what was typed.
TEST_F(LostConnection, PostgresLocksAreTakenAgainWhileTheWindowAnswers)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    bool saved = false;
    editTenant(tenants, 1, [&](TFNajomnikEdit *editor) {
        const qint64 before = holderOfTenant(1);
        ASSERT_GT(before, 0);
        CConnectionWatch &watch = window->connectionWatch();
        QSignalSpy lost(&watch, &CConnectionWatch::lost);
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 12"_s);
        {
            TableLockedByAnotherClerk held(*pg, u"Najomnik"_s);
            ASSERT_TRUE(held.held());
            endOwnSession(before);
            WaitOnTheServer wait([&] { return programWaitsOnALock(); });
            ASSERT_TRUE(waitFor([&] { return watch.isReconnecting() && wait.windowAnswered(); }))
                << "the window's thread waited for the held table (" << watchState(lost) << ")";
            EXPECT_TRUE(window->connectionLostNotice());
            EXPECT_TRUE(watch.isLost());
        }
        ASSERT_TRUE(waitFor([&] { return !watch.isLost(); })) << watch.lastAttemptError().toStdString();
        const qint64 after = holderOfTenant(1);
        EXPECT_GT(after, 0);
        EXPECT_NE(after, before);
        EXPECT_FALSE(dm.isLockLost(1, u"Najomnik"_s));
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 12"_s);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// The grave place's window keeps its working copy in the server session: open across the loss, it has
// the copy back on the new connection with its lock, and saves what was typed before and after.
TEST_F(LostConnection, PostgresPlaceEditorSavesAfterTheSessionEnds)
{
    CListPage *places = pageShowing(ListPageId::HrobMiesto, 1);
    ASSERT_TRUE(places);
    ASSERT_TRUE(places->locateId(1));
    ModalWatch modals;
    bool saved = false;
    ModalDriver driver;
    driver.then("TFAddHroboveMiesto", [&](QWidget *w) {
        auto *editor = static_cast<TFAddHroboveMiesto *>(w);
        const qint64 before = holderOf(u"HroboveMiesta"_s, 1);
        ASSERT_GT(before, 0);
        QTest::keyClick(editor->form()->cislo(), Qt::Key_End);
        QTest::keyClick(editor->form()->cislo(), Qt::Key_Backspace);
        QTest::keyClicks(editor->form()->cislo(), u"7"_s);
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        endOwnSession(before);
        ASSERT_TRUE(waitFor([&] { return lost.count() == 1; })) << "no notice of the lost connection";
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
        const qint64 after = holderOf(u"HroboveMiesta"_s, 1);
        EXPECT_GT(after, 0);
        EXPECT_NE(after, before);
        QTest::keyClick(editor->form()->rad(), Qt::Key_End);
        QTest::keyClicks(editor->form()->rad(), u"B"_s);
        EXPECT_EQ(editor->form()->cislo()->text(), u"7"_s);
        QTest::mouseClick(editor->ulozitButton(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
        if (!saved)
            editor->close();
    });
    QTest::keyClick(places->table, Qt::Key_Return);
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(saved);
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
    EXPECT_EQ(scalar(u"SELECT HrobCislo FROM HroboveMiesta WHERE ID = 1"_s).toInt(), 7);
    EXPECT_EQ(scalar(u"SELECT HrobRad FROM HroboveMiesta WHERE ID = 1"_s).toString(), u"1B"_s);
    EXPECT_EQ(holderOf(u"HroboveMiesta"_s, 1), 0);
}

// Another clerk takes the tenant while the program's session is gone and saves it: the editor open
// across the loss is refused with message 53, keeps what was typed, and the other clerk's save stays.
TEST_F(LostConnection, PostgresEditorIsRefusedWhenAnotherClerkTookTheRecordMeanwhile)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    const int table = CRecordTables::number(u"Najomnik"_s);
    QString lostLockText;

    editTenant(tenants, 2, [&](TFNajomnikEdit *editor) {
        QTest::keyClicks(editor->edit(CTenantChecks::Field::Ulica), u" 3"_s);
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        endOwnSession(holderOfTenant(2));
        // Before the program is back, the other clerk locks the tenant, saves it and lets it go.
        ASSERT_TRUE(scalar(u"SELECT pg_try_advisory_lock(CAST(? AS integer), 2)"_s, {table}).toBool());
        SqlStatement(u"UPDATE Najomnik SET Ulica = 'Krátka' WHERE ID = 2"_s).exec(clerk);
        ASSERT_TRUE(scalar(u"SELECT pg_advisory_unlock(CAST(? AS integer), 2)"_s, {table}).toBool());

        ASSERT_TRUE(waitFor([&] { return lost.count() == 1; }));
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }));
        EXPECT_TRUE(dm.isLockLost(2, u"Najomnik"_s));
        EXPECT_EQ(holderOfTenant(2), 0);
        try {
            dm.refuseWhenLockLost(2, u"Najomnik"_s);
        } catch (const CRefusal &r) {
            lostLockText = r.message();
        }
        ASSERT_FALSE(lostLockText.isEmpty());

        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !modals.errors.isEmpty(); }));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->edit(CTenantChecks::Field::Ulica)->text(), u"Dlhá 3"_s);
        // Closed without saving.
        QTest::mouseClick(editor->koniec(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !editor->isVisible(); }));
    });
    ASSERT_EQ(modals.errors.size(), 1) << modals.errors.join(u"\n"_s).toStdString();
    // In the words every save through a lost lock is refused with, not those of a record another clerk
    // is editing now ("try later": the lock stays lost, every later save is refused alike).
    EXPECT_EQ(modals.errors.first(), lostLockText + u"Kód riešenia:53"_s);
    EXPECT_FALSE(modals.errors.first().contains(CErrorText::instance().getErrorMsg(53))) << modals.errors.first().toStdString();
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 2"_s).toString(), u"Krátka"_s);
    EXPECT_FALSE(dm.isLockLost(2, u"Najomnik"_s));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Najomnik"_s).toInt(), 2);
}

// The watch finds the server silent, and on a busy window's thread the server's next answer is handled
// before the loss's signal has had its turn: the loss is still told, once, and before the reconnection,
// so the notice is shown and taken down again and the lists are built anew on the new connection.
TEST_F(LostConnection, PostgresALossMendedBeforeItIsToldIsToldFirst)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    CConnectionWatch &watch = window->connectionWatch();
    QStringList told;
    QObject::connect(&watch, &CConnectionWatch::lost, [&] { told << u"lost"_s; });
    QObject::connect(&watch, &CConnectionWatch::reconnected, [&] { told << u"reconnected"_s; });
    const qint64 before = ownSession();
    watch.declareLost(u"server neodpovedá"_s);
    ASSERT_TRUE(watch.reconnectNow(true)) << watch.lastAttemptError().toStdString();
    QCoreApplication::processEvents(); // the loss's own turn, after the reconnection
    EXPECT_EQ(told.join(u", "_s).toStdString(), "lost, reconnected");
    EXPECT_FALSE(watch.isLost());
    EXPECT_EQ(noticesShown(), 0);
    EXPECT_NE(ownSession(), before);
    SqlStatement(u"UPDATE Najomnik SET Ulica = 'Nová' WHERE ID = 2"_s).exec(clerk);
    EXPECT_TRUE(waitFor([&] {
        // Once its copy is made anew on the new session.
        const int row = tenants->listExists() ? tenants->list()->positionOfId(2) : -1;
        return row >= 0 && tenants->model()->value(row, u"Ulica"_s).toString() == u"Nová"_s;
    }));
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// The server refuses connections for a while, as during a restart: no error window however many
// ticks pass, the failed attempts are told on the notice, and 'Pripojiť znova' connects at once when the
// server answers again, the lists then following the other clerks' changes.
TEST_F(LostConnection, PostgresReconnectButtonConnectsOnceTheServerAnswers)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ModalWatch modals;
    ASSERT_NO_FATAL_FAILURE(allowConnections(false));
    const qint64 own = ownSession();
    QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
    endOwnSession(own);

    ASSERT_TRUE(waitFor([&] { return lost.count() == 1; }));
    // The program tries every second meanwhile; one failed attempt means the lists' ticks have run
    // into the lost connection as well.
    ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().lastAttemptError().isEmpty(); }));
    EXPECT_TRUE(window->connectionWatch().isLost());
    ASSERT_EQ(noticesShown(), 1);
    // From here on only the button connects.
    window->connectionWatch().setInterval(24 * 3600 * 1000);
    TFConnectionLost *shown = window->connectionLostNotice();
    ASSERT_TRUE(shown);
    shown->setAttemptError(QString());
    QTest::mouseClick(shown->btnPripojit, Qt::LeftButton);
    // The server is asked off the window's thread; the notice tells the refusal.
    EXPECT_TRUE(waitFor([&] { return shown->attemptLabel->isVisibleTo(shown); }));
    EXPECT_TRUE(window->connectionWatch().isLost());
    EXPECT_TRUE(shown->attemptLabel->text().contains(u"neodpovedá"_s)) << shown->attemptLabel->text().toStdString();
    // To look at: the notice over the main window (KOLVARY_SCREENSHOTS names a folder).
    if (const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOTS"); !dir.isEmpty()) {
        window->grab().save(dir + u"/connection-lost-main.png"_s);
        shown->grab().save(dir + u"/connection-lost-notice.png"_s);
    }

    allowConnections(true);
    SqlStatement(u"UPDATE Najomnik SET Ulica = 'Nová' WHERE ID = 2"_s).exec(clerk);
    QTest::mouseClick(shown->btnPripojit, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
        << window->connectionWatch().lastAttemptError().toStdString();
    EXPECT_EQ(noticesShown(), 0);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(waitFor([&] {
        // Once its copy is made anew on the new session.
        const int row = tenants->listExists() ? tenants->list()->positionOfId(2) : -1;
        return row >= 0 && tenants->model()->value(row, u"Ulica"_s).toString() == u"Nová"_s;
    }));
    EXPECT_TRUE(modals.errors.isEmpty()) << modals.errors.join(u"\n"_s).toStdString();
}

// Ending the program with its lists open writes nothing to standard error: nothing holds the
// connection when it closes.
TEST_F(LostConnection, PostgresClosingWritesNothingToStandardError)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    CListPage *places = pageShowing(ListPageId::HrobMiesto, 1);
    ASSERT_TRUE(places);

    StderrCapture stderrText;
    ModalDriver yes;
    yes.then("CQuestionDialog", [](QWidget *w) { static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::Yes)->click(); });
    window->close();
    EXPECT_TRUE(yes.done());
    window.reset();
    EXPECT_FALSE(dm.isConnected());
    const QStringList written = stderrText.programLines();
    EXPECT_TRUE(written.isEmpty()) << written.join(u"\n"_s).toStdString();
}

// The program is closed while the notice of the lost connection is in front: the notice goes with the
// window, after the watch it follows, and its going (which moves the focus) is not answered with a look
// at that watch.
TEST_F(LostConnection, PostgresClosingWithTheNoticeInFrontEndsCleanly)
{
    ASSERT_TRUE(pageShowing(ListPageId::Najomnik, 2));
    ASSERT_NO_FATAL_FAILURE(allowConnections(false));
    QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
    endOwnSession(ownSession());
    ASSERT_TRUE(waitFor([&] { return lost.count() == 1; }));
    window->connectionWatch().setInterval(24 * 3600 * 1000);
    TFConnectionLost *shown = window->connectionLostNotice();
    ASSERT_TRUE(shown);
    shown->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == shown; }));
    QPointer<TFConnectionLost> notice(shown);

    window.reset();
    EXPECT_FALSE(notice);
    EXPECT_EQ(noticesShown(), 0);
}

// A notice left by its watch (the watch went first) follows nothing any more: a window opened over
// it afterwards, which moves the focus, neither looks at the gone watch nor takes the notice along.
TEST_F(LostConnection, PostgresNoticeLeftByItsWatchFollowsNoFocus)
{
    ASSERT_TRUE(pageShowing(ListPageId::Najomnik, 2));
    ASSERT_NO_FATAL_FAILURE(allowConnections(false));
    QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
    endOwnSession(ownSession());
    ASSERT_TRUE(waitFor([&] { return lost.count() == 1; }));
    auto watch = std::make_unique<CConnectionWatch>(dm);
    ASSERT_TRUE(watch->checkLost());
    // The program's own notice is not in the way: its window goes, the watch of the test's stays lost.
    window.reset();
    ASSERT_EQ(noticesShown(), 0);

    auto owner = std::make_unique<QWidget>();
    owner->show();
    auto *follower = new CLostConnectionNotice(*watch, owner.get());
    follower->bringToFront();
    TFConnectionLost *shown = follower->shown();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->parentWidget(), owner.get());

    watch.reset();
    auto *over = new QDialog(owner.get());
    over->setModal(true);
    auto *field = new QLineEdit(over);
    over->show();
    over->activateWindow();
    field->setFocus();
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == field; }));
    EXPECT_EQ(shown->parentWidget(), owner.get()) << "the notice followed a focus change after its watch went";
    delete over;
    owner.reset();
    EXPECT_EQ(noticesShown(), 0);
}

namespace {

// A message window as the clerk met it.
struct ShownMessage {
    QString text;
    bool overNotice = false; // opened over the shown notice of the lost connection (its transient)
    bool inFront = false;    // the modal window in front, taking the clerk's input
};

// Records every message window that opens, as it stands when it opens, and presses its OK (closes any
// other message box); answers every question with "Nie", or with "Áno" while yes is set.
class MessageWatch {
public:
    explicit MessageWatch(TFKolvary &window)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &window] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *e = qobject_cast<TFErrorMsg *>(w)) {
                TFConnectionLost *notice = window.connectionLostNotice();
                shown << ShownMessage{e->labelText(), notice && notice->isVisible() && e->parentWidget() == notice,
                                      QApplication::activeModalWidget() == e && e->isVisible()};
                QTest::mouseClick(e->okButton(), Qt::LeftButton);
            } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                // Any other message box is recorded as well, and closed so the case goes on.
                shown << ShownMessage{u"QMessageBox: "_s + box->text(), false, true};
                box->close();
            } else if (auto *q = qobject_cast<CQuestionDialog *>(w)) {
                ++questions;
                // What happens while the question is open, before it is answered.
                if (const auto before = std::exchange(onQuestion, {}))
                    before();
                q->button(yes ? CQuestionDialog::Answer::Yes : CQuestionDialog::Answer::No)->click();
            }
        });
        m_timer.start();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const ShownMessage &m : shown)
            t << m.text;
        return t;
    }
    QList<ShownMessage> shown;
    bool yes = false;
    int questions = 0;
    std::function<void()> onQuestion;

private:
    QTimer m_timer;
};

// The organisation of LostConnection with contract 1/2004 of tenant 1: grave place 2 and its period 1
// (2004-2033), paid by one payment. Place 1 stays free, tenant 2 has no contract.
class OutageSave : public LostConnection {
protected:
    void beforeStart() override
    {
        prepare(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PoplatokNaRok, PracovnaSadzb, Predpis, UhradaEur) "
                "VALUES (1, 1, '2004-01-01', '2033-12-31', '2004-01-01', 10, 10, 300, 10)"_s);
        prepare(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, '1/2004', 1, 1, '2004-01-01')"_s);
        prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
                "VALUES (2, 1, 'A', '1', 2, 'H1', 1)"_s);
        prepare(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur) VALUES (1, 1, '2004-02-01', 10)"_s);
    }
    // Ends the program's session while the server refuses new connections, and waits for the notice.
    void loseConnection()
    {
        ASSERT_NO_FATAL_FAILURE(allowConnections(false));
        QSignalSpy lost(&window->connectionWatch(), &CConnectionWatch::lost);
        ASSERT_NO_FATAL_FAILURE(endOwnSession(ownSession()));
        ASSERT_TRUE(waitFor([&] { return lost.count() == 1; })) << "no notice of the lost connection";
        ASSERT_TRUE(window->connectionLostNotice());
    }
    void comeBack()
    {
        ASSERT_NO_FATAL_FAILURE(allowConnections(true));
        ASSERT_TRUE(waitFor([&] { return !window->connectionWatch().isLost(); }))
            << window->connectionWatch().lastAttemptError().toStdString();
    }
    // Types text at the end of a field, as the clerk does.
    static void typeAtEnd(QLineEdit *e, const QString &text)
    {
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, text);
    }
};

// One way into a save: where it starts, what the clerk types and presses, and what must stay stored.
struct OutageCase {
    const char *name;
    ListPageId page;
    int rows;      // the list's rows
    qint64 id;     // the row the clerk is on
    int key;       // the key pressed on it
    // The windows opened on the way, each with what the clerk does in it before the next opens.
    QList<QPair<const char *, std::function<void(QWidget *)>>> way;
    // The window of the save (nullptr: the key itself starts it, as a delete does).
    const char *editor;
    std::function<void(QWidget *)> type;
    std::function<void(QWidget *)> save;
    // What the window shows of the typed values afterwards, and what it must show.
    std::function<QString(QWidget *)> typed;
    QString typedShown;
    // A value of the stored record that must be as it was.
    QString storedSql;
    QString stored;
};

using F = CTenantChecks::Field;

const OutageCase outageCases[] = {
    {"Tenant", ListPageId::Najomnik, 2, 1, Qt::Key_Return, {}, "TFNajomnikEdit",
     [](QWidget *w) { QTest::keyClicks(static_cast<TFNajomnikEdit *>(w)->edit(F::Ulica), u" 12"_s); },
     [](QWidget *w) { QTest::mouseClick(static_cast<TFNajomnikEdit *>(w)->ulozit(), Qt::LeftButton); },
     [](QWidget *w) { return static_cast<TFNajomnikEdit *>(w)->edit(F::Ulica)->text(); }, u"Hlavná 12"_s,
     u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s, u"Hlavná"_s},
    {"GravePlace", ListPageId::HrobMiesto, 2, 1, Qt::Key_Return, {}, "TFAddHroboveMiesto",
     [](QWidget *w) {
         QLineEdit *rad = static_cast<TFAddHroboveMiesto *>(w)->form()->rad();
         QTest::keyClick(rad, Qt::Key_End);
         QTest::keyClicks(rad, u"B"_s);
     },
     [](QWidget *w) { QTest::mouseClick(static_cast<TFAddHroboveMiesto *>(w)->ulozitButton(), Qt::LeftButton); },
     [](QWidget *w) { return static_cast<TFAddHroboveMiesto *>(w)->form()->rad()->text(); }, u"1B"_s,
     u"SELECT HrobRad FROM HroboveMiesta WHERE ID = 1"_s, u"1"_s},
    {"Contract", ListPageId::Zmluva, 1, 1, Qt::Key_Return, {}, "TFZmluva",
     [](QWidget *w) {
         QLineEdit *ulica = static_cast<TFZmluva *>(w)->field(u"Ulica"_s);
         QTest::keyClick(ulica, Qt::Key_End);
         QTest::keyClicks(ulica, u" 3"_s);
     },
     [](QWidget *w) { QTest::mouseClick(static_cast<TFZmluva *>(w)->saveButton(), Qt::LeftButton); },
     [](QWidget *w) { return static_cast<TFZmluva *>(w)->field(u"Ulica"_s)->text(); }, u"Hlavná 3"_s,
     u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s, u"Hlavná"_s},
    {"PeriodInsideTheContract", ListPageId::Zmluva, 1, 1, Qt::Key_Return,
     {{"TFZmluva", [](QWidget *w) { QTest::mouseClick(static_cast<TFZmluva *>(w)->button(u"periodEdit"_s), Qt::LeftButton); }}},
     "TFObdobie",
     [](QWidget *w) {
         QLineEdit *fee = static_cast<TFObdobie *>(w)->edit(CObdobieEditing::Field::PoplatokNaRok);
         QTest::keyClick(fee, Qt::Key_End);
         QTest::keyClick(fee, Qt::Key_Backspace);
         QTest::keyClicks(fee, u"2"_s);
     },
     [](QWidget *w) { QTest::mouseClick(static_cast<TFObdobie *>(w)->ulozit(), Qt::LeftButton); },
     [](QWidget *w) { return static_cast<TFObdobie *>(w)->edit(CObdobieEditing::Field::PoplatokNaRok)->text(); }, u"12"_s,
     u"SELECT CAST(PoplatokNaRok AS integer) FROM Lehota WHERE ID = 1"_s, u"10"_s},
    {"Termination", ListPageId::Zmluva, 1, 1, Qt::Key_V, {}, "TFVypoved",
     [](QWidget *w) {
         auto *v = static_cast<TFVypoved *>(w);
         QTest::mouseClick(v->zmlDo(), Qt::LeftButton);
         QTest::keyClicks(v->zmlDo(), u"31.12.2030"_s);
         QTest::mouseClick(v->dovod()->viewport(), Qt::LeftButton);
         QTest::keyClicks(v->dovod()->viewport(), u"Presun"_s);
     },
     [](QWidget *w) { QTest::mouseClick(static_cast<TFVypoved *>(w)->ulozit(), Qt::LeftButton); },
     [](QWidget *w) { return static_cast<TFVypoved *>(w)->dovod()->toPlainText(); }, u"Presun"_s,
     u"SELECT COUNT(*) FROM Vypoved"_s, u"0"_s},
    {"Delete", ListPageId::Najomnik, 2, 2, Qt::Key_Delete, {}, nullptr, {}, {}, {}, QString(),
     u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = 2"_s, u"Horváth Peter"_s},
};

class OutageSaves : public OutageSave, public ::testing::WithParamInterface<OutageCase> {};

} // namespace

// A save (a delete, a termination) pressed while the connection is lost tells the clerk once, with
// message 54, in a window opened over the notice of the lost connection (its transient, so a window
// manager keeps it in front) and in front of the clerk; after its OK the editor is the window in front
// again, with what was typed, and nothing was written.
TEST_P(OutageSaves, PostgresSavePressedWhileTheConnectionIsLostIsToldOverTheNotice)
{
    const OutageCase &c = GetParam();
    CListPage *list = pageShowing(c.page, c.rows);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->locateId(c.id));
    MessageWatch messages(*window);
    QString typedAfter;
    bool inFrontAfter = false;
    const auto pressSave = [&](QWidget *editor) {
        if (editor) {
            c.type(editor);
            ASSERT_NO_FATAL_FAILURE(loseConnection());
            c.save(editor);
        } else {
            ASSERT_NO_FATAL_FAILURE(loseConnection());
            messages.yes = true;
            QTest::keyClick(list->table, static_cast<Qt::Key>(c.key));
        }
        ASSERT_TRUE(waitFor([&] { return !messages.shown.isEmpty(); })) << "no message";
        messages.yes = false;
        if (!editor)
            return;
        EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == editor; }));
        inFrontAfter = QApplication::activeModalWidget() == editor && editor->isVisible();
        typedAfter = c.typed(editor);
        ASSERT_NO_FATAL_FAILURE(comeBack());
        // Closed without saving.
        editor->close();
        if (!waitFor([&] { return !editor->isVisible(); }))
            static_cast<QDialog *>(editor)->done(QDialog::Rejected);
    };
    if (c.editor) {
        ModalDriver driver;
        for (const auto &[window, action] : c.way)
            driver.then(window, [action](QWidget *w) {
                QPointer<QWidget> opened(w);
                action(w);
                if (opened && opened->isVisible())
                    opened->close();
            });
        driver.then(c.editor, [&](QWidget *w) { pressSave(w); });
        QTest::keyClick(list->table, static_cast<Qt::Key>(c.key));
        EXPECT_TRUE(waitFor([&] { return driver.done() && !QApplication::activeModalWidget(); }))
            << driver.pending().join(u","_s).toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u"\n"_s).toStdString();
        EXPECT_TRUE(inFrontAfter) << "the editor is not the window in front after the message";
        EXPECT_TRUE(typedAfter.startsWith(c.typedShown)) << typedAfter.toStdString();
    } else {
        pressSave(nullptr);
        ASSERT_NO_FATAL_FAILURE(comeBack());
    }
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(u"\n"_s).toStdString();
    const ShownMessage &m = messages.shown.first();
    EXPECT_EQ(m.text, CRefusal::connectionLost().message() + u"Kód riešenia:54"_s);
    EXPECT_TRUE(m.overNotice) << "the message did not open over the notice";
    EXPECT_TRUE(m.inFront) << "the message is not the window in front";
    EXPECT_EQ(scalar(c.storedSql).toString(), c.stored);
    EXPECT_FALSE(window->connectionWatch().isLost());
}

INSTANTIATE_TEST_SUITE_P(Windows, OutageSaves, ::testing::ValuesIn(outageCases),
                         [](const ::testing::TestParamInfo<OutageCase> &info) { return std::string(info.param.name); });

namespace {

// When the connection goes in a termination's delete.
enum class DeleteLoss {
    BeforePress,       // lost before "Vymazať" is pressed
    UnderTheQuestion,  // lost while the question is open, answered "Áno"
    ContractTaken,     // lost and back, another clerk having changed the contract meanwhile (its lock lost)
};

// The organisation of OutageSave with contract 1/2004 terminated: its notice stored, its end date set.
class OutageDelete : public OutageSave, public ::testing::WithParamInterface<DeleteLoss> {
protected:
    void beforeStart() override
    {
        OutageSave::beforeStart();
        prepare(u"INSERT INTO Vypoved (ID, ZmlID, Dovod, DovodInt) VALUES (1, 1, 'Presun', 1)"_s);
        prepare(u"UPDATE Zmluva SET ZmlDo = '2020-06-30' WHERE ID = 1"_s);
    }
};

} // namespace

// "Vymazať" of the termination window goes as every other delete does when the connection fails it:
// lost before the press or under the question, message 54 and nothing asked after a failed read; through
// the contract's lock lost meanwhile, message 53. The window stays open and nothing is deleted.
TEST_P(OutageDelete, PostgresTerminationDeleteIsRefusedAndTheWindowStays)
{
    const DeleteLoss loss = GetParam();
    CListPage *contracts = pageShowing(ListPageId::Zmluva, 1);
    ASSERT_TRUE(contracts);
    ASSERT_TRUE(contracts->locateId(1));
    MessageWatch messages(*window);
    bool keptAfter = false;
    int questionsAfter = 0;
    ModalDriver driver;
    driver.then("TFVypoved", [&](QWidget *w) {
        auto *v = static_cast<TFVypoved *>(w);
        const auto closeAtTheEnd = qScopeGuard([&] {
            if (v->isVisible())
                v->done(QDialog::Rejected);
        });
        ASSERT_TRUE(v->vymazat()->isEnabled());
        switch (loss) {
        case DeleteLoss::BeforePress:
            ASSERT_NO_FATAL_FAILURE(loseConnection());
            break;
        case DeleteLoss::UnderTheQuestion:
            messages.yes = true;
            messages.onQuestion = [&] { loseConnection(); };
            break;
        case DeleteLoss::ContractTaken: {
            messages.yes = true;
            ASSERT_NO_FATAL_FAILURE(loseConnection());
            SqlStatement(u"UPDATE Zmluva SET Cislo = '1/2004-B' WHERE ID = 1"_s).exec(clerk);
            ASSERT_NO_FATAL_FAILURE(comeBack());
            ASSERT_TRUE(dm.isLockLost(1, u"Zmluva"_s));
            break;
        }
        }
        QTest::mouseClick(v->vymazat(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !messages.shown.isEmpty(); })) << "no message";
        EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == v; }));
        keptAfter = QApplication::activeModalWidget() == v && v->isVisible();
        questionsAfter = messages.questions;
        if (window->connectionWatch().isLost()) {
            ASSERT_NO_FATAL_FAILURE(comeBack());
        }
    });
    QTest::keyClick(contracts->table, Qt::Key_V);
    EXPECT_TRUE(waitFor([&] { return driver.done() && !QApplication::activeModalWidget(); }))
        << driver.pending().join(u","_s).toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u"\n"_s).toStdString();
    EXPECT_TRUE(keptAfter) << "the termination window did not stay in front after the message";
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(u"\n"_s).toStdString();
    const QString code = loss == DeleteLoss::ContractTaken ? u"53"_s : u"54"_s;
    EXPECT_TRUE(messages.shown.first().text.endsWith(u"Kód riešenia:"_s + code)) << messages.shown.first().text.toStdString();
    // The question comes only after a read that succeeded.
    EXPECT_EQ(questionsAfter, loss == DeleteLoss::BeforePress ? 0 : 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Vypoved WHERE ZmlID = 1"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT CAST(ZmlDo AS text) FROM Zmluva WHERE ID = 1"_s).toString(), u"2020-06-30"_s);
    EXPECT_FALSE(window->connectionWatch().isLost());
}

INSTANTIATE_TEST_SUITE_P(Losses, OutageDelete,
                         ::testing::Values(DeleteLoss::BeforePress, DeleteLoss::UnderTheQuestion, DeleteLoss::ContractTaken),
                         [](const ::testing::TestParamInfo<DeleteLoss> &info) {
                             switch (info.param) {
                             case DeleteLoss::BeforePress:
                                 return std::string("BeforePress");
                             case DeleteLoss::UnderTheQuestion:
                                 return std::string("UnderTheQuestion");
                             case DeleteLoss::ContractTaken:
                                 return std::string("ContractTaken");
                             }
                             return std::string();
                         });

// The server comes back while message 54 is still open over the notice: the message stays in front of
// the clerk and the notice stays under it until the message's OK; then the notice goes, and the editor
// saves what was typed.
TEST_F(OutageSave, PostgresConnectionBackUnderAnOpenMessageKeepsTheNoticeUntilItsOk)
{
    CListPage *tenants = pageShowing(ListPageId::Najomnik, 2);
    ASSERT_TRUE(tenants);
    ASSERT_TRUE(tenants->locateId(1));
    QString shownText;
    bool messageInFront = false;
    int noticesUnder = -1;
    bool noticeGone = false;
    bool saved = false;
    ModalDriver driver;
    driver.then("TFNajomnikEdit", [&](QWidget *w) {
        auto *editor = static_cast<TFNajomnikEdit *>(w);
        const auto closeAtTheEnd = qScopeGuard([&] {
            if (editor->isVisible())
                editor->done(QDialog::Rejected);
        });
        QTest::keyClicks(editor->edit(F::Ulica), u" 12"_s);
        ASSERT_NO_FATAL_FAILURE(loseConnection());
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        // Back from the message: the notice went with its OK.
        noticeGone = waitFor([&] { return noticesShown() == 0; });
        QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
        saved = waitFor([&] { return !editor->isVisible(); });
    });
    driver.then("TFErrorMsg", [&](QWidget *w) {
        auto *message = static_cast<TFErrorMsg *>(w);
        shownText = message->labelText();
        ASSERT_NO_FATAL_FAILURE(comeBack());
        // What the reconnection set off has had its turn.
        QCoreApplication::processEvents();
        messageInFront = message->isVisible() && QApplication::activeModalWidget() == message;
        noticesUnder = noticesShown();
        QTest::mouseClick(message->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(tenants->table, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return driver.done() && !QApplication::activeModalWidget(); }))
        << driver.pending().join(u","_s).toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u"\n"_s).toStdString();
    EXPECT_TRUE(shownText.endsWith(u"Kód riešenia:54"_s)) << shownText.toStdString();
    EXPECT_TRUE(messageInFront) << "the message is not in front once the server is back";
    EXPECT_EQ(noticesUnder, 1) << "the notice went while the message was open";
    EXPECT_TRUE(noticeGone) << "the notice stayed after the message's OK";
    EXPECT_TRUE(saved);
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Hlavná 12"_s);
}

// "Skutočne zmeniť údaje?" of the payment opened from the payment list, asked while the connection is
// lost and again once it is back: each time the question is the window with the focus (over the
// notice of the lost connection the first time), so the clerk's Enter answers it "Áno". The first save
// is refused with message 54 and the window keeps the amount; the second, connected again, stores it.
TEST_F(OutageSave, PostgresPaymentQuestionAroundAnOutageTakesTheClerksEnter)
{
    CListPage *payments = pageShowing(ListPageId::PlatobneUdaje, 1);
    ASSERT_TRUE(payments);
    QStringList focusedAtQuestion; // the window of the focus when each question came, and whether the notice was shown
    QString refusal, amountAfter;
    bool saved = false;
    // Enter typed where the focus is, as the clerk's key goes; a question it did not reach is closed.
    const auto pressEnter = [&](QWidget *w) {
        QWidget *focus = QApplication::focusWidget();
        focusedAtQuestion << QString::fromLatin1(focus ? focus->window()->metaObject()->className() : "nothing")
                                 + (window->connectionLostNotice() ? u" over the notice"_s : QString());
        QPointer<QWidget> question(w);
        QTest::keyClick(focus ? focus : w, Qt::Key_Return);
        if (question && question->isVisible())
            static_cast<CQuestionDialog *>(w)->done(QDialog::Rejected);
    };
    ModalDriver driver;
    driver
        .then("TFPlatobneUdajeFromDBGridKolvary",
              [&](QWidget *w) {
                  auto *editor = static_cast<TFPlatbaForm *>(w);
                  const auto closeAtTheEnd = qScopeGuard([&] {
                      if (editor->isVisible())
                          editor->done(QDialog::Rejected);
                  });
                  QLineEdit *amount = editor->field(u"PlatbaSkk"_s);
                  QTest::mouseClick(amount, Qt::LeftButton);
                  QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
                  QTest::keyClicks(amount, u"11"_s);
                  ASSERT_TRUE(waitFor([&] { return editor->ulozit()->isEnabled(); }));
                  ASSERT_NO_FATAL_FAILURE(loseConnection());
                  QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
                  ASSERT_TRUE(editor->isVisible());
                  amountAfter = amount->text();
                  ASSERT_NO_FATAL_FAILURE(comeBack());
                  QTest::mouseClick(editor->ulozit(), Qt::LeftButton);
                  saved = waitFor([&] { return !editor->isVisible(); });
              })
        .then("CQuestionDialog", pressEnter)
        .then("TFErrorMsg",
              [&](QWidget *w) {
                  refusal = static_cast<TFErrorMsg *>(w)->labelText();
                  QTest::mouseClick(static_cast<TFErrorMsg *>(w)->okButton(), Qt::LeftButton);
              })
        .then("CQuestionDialog", pressEnter);
    QTest::keyClick(payments->table, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return driver.done() && !QApplication::activeModalWidget(); }))
        << driver.pending().join(u","_s).toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u"\n"_s).toStdString();
    EXPECT_EQ(focusedAtQuestion.join(u"; "_s).toStdString(), "CQuestionDialog over the notice; CQuestionDialog");
    EXPECT_TRUE(refusal.endsWith(u"Kód riešenia:54"_s)) << refusal.toStdString();
    EXPECT_EQ(amountAfter.toStdString(), "11.00");
    EXPECT_TRUE(saved);
    EXPECT_EQ(scalar(u"SELECT CAST(PlatbaSkk AS integer) FROM PlatobneUdaje WHERE ID = 1"_s).toInt(), 11);
}
