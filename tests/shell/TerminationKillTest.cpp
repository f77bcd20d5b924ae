#include "CStatusPanel.h"
#include "FrameFixture.h"
#include "TFVypoved.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

const char *const kTargetVariable = "KOLVARY_VYPOVED_KILL_TARGET";

class TerminationKill : public FrameFixture {};

} // namespace

// Not a test of its own: the child process of the test below. It opens the termination window of
// contract 1 as the main window does (contract and tenant locked), says so on a line of its own and
// waits to be killed. It does nothing unless the parent started it.
TEST(TerminationKillChild, HoldsTheTerminationWindowOpen)
{
    const QString target = qEnvironmentVariable(kTargetVariable);
    if (target.isEmpty())
        GTEST_SKIP() << "started only by the kill test";
    // It waits for its parent's kill: a parent that ends first (a failed or timed-out run) takes it along,
    // instead of leaving it waiting for ever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    TDMDefault dm;
    ASSERT_TRUE(dm.setConnectToDefDB(target, TDMDefault::ServerType::Local, QString(), QString()));
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Zmluva")));
    ASSERT_TRUE(dm.lockRecords(1, QStringLiteral("Najomnik")));
    TFVypoved w(dm);
    w.setZmluvaID(QStringLiteral("1"));
    w.openDB();
    w.show();
    std::printf("OPEN\n");
    std::fflush(stdout);
    QCoreApplication::exec();
}

// The termination window reserves its new notice's ID with an empty row. That row is no notice: the
// status panel does not count it, and when the program holding the window is killed, the next start
// removes it.
TEST_F(TerminationKill, KilledTerminationWindowLeavesNoNoticeAfterTheNextStart)
{
    startOnDemo();
    fillCodeLists();
    sql(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Kováč Peter')"));
    sql(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (1, '1/2020', 1, ?)"), {QDate(2020, 1, 1)});
    const QString target = dm.getAdsConnection().databaseName();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTargetVariable), target);
    env.insert(QStringLiteral("KOLVARY_HOME"), home());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TerminationKillChild.*")});
    ASSERT_TRUE(child.waitForStarted(kEventWaitMs));
    QByteArray out;
    while (!out.contains("OPEN\n") && child.state() == QProcess::Running) {
        if (child.waitForReadyRead(120000))
            out += child.readAllStandardOutput();
        else
            break;
    }
    ASSERT_TRUE(out.contains("OPEN\n")) << out.toStdString() << child.readAllStandardError().toStdString();

    // The reservation is there, and it is not counted as a notice.
    EXPECT_EQ(count(QStringLiteral("Vypoved")), 1);
    const QStringList lines = CStatusPanel::informLines(dm, 1, 0, 0);
    const QStringList notices = lines.filter(QStringLiteral("Evidované výpovede:"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().endsWith(QStringLiteral(" 0"))) << notices.first().toStdString();

    child.kill(); // SIGKILL: no closing step of the window runs
    ASSERT_TRUE(child.waitForFinished(kEventWaitMs));

    // The next start: choosing the organisation again runs the start-up.
    ModalDriver again;
    again.then("TFVybratOrganizaciu", chooseOrganisation(QStringLiteral("Obec Lumenorovo")));
    window->actVyberOrganizacie->trigger();
    ASSERT_TRUE(waitFor([&] { return again.done() && !window->isLoading(); }));
    EXPECT_TRUE(again.unexpected().isEmpty()) << again.unexpected().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(count(QStringLiteral("Vypoved")), 0);
    EXPECT_EQ(count(QStringLiteral("Zmluva")), 1);
}
