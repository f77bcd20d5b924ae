#include "CContractSave.h"
#include "CContractSession.h"
#include "LeasesDbTest.h"
#include "EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <iostream>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPlaces = 2;
constexpr int kPeriods = 2;
constexpr int kPaymentsPerPeriod = 2;

// One new contract with its places, periods and payments, as the editor saves it; whether it was saved.
bool saveOne(TDMDefault &dm, int n)
{
    CContractSession s(dm);
    if (s.open(-1) != CContractSession::Opened::Ok)
        return false;
    auto &w = s.tables();
    for (int i = 0; i < kPlaces; ++i) {
        const qint64 id = s.addNewPlace();
        w.places.updateRow(w.places.rowKeyOfId(id), {{u"CintorinCislo"_s, 1}, {u"HrobSekcia"_s, u"K"_s},
                                                     {u"HrobRad"_s, QString::number(n)}, {u"HrobCislo"_s, i + 1},
                                                     {u"HrobTyp"_s, u"A"_s}, {u"PocetPochov"_s, 1}});
    }
    qint64 last = 0;
    for (int p = 0; p < kPeriods; ++p) {
        last = s.addNewPeriod();
        w.periods.updateRow(w.periods.rowKeyOfId(last), {{u"PrenajateOd"_s, QDate(2000 + p, 1, 1)}, {u"PoplatokNaRok"_s, 1}});
        for (int k = 0; k < kPaymentsPerPeriod; ++k)
            w.payments.appendRow({{u"ID"_s, dm.allocateId(u"PlatobneUdaje"_s)}, {u"LehotaID"_s, last}, {u"PlatbaEur"_s, 5.0}});
    }
    w.zmluva.updateRow(w.zmluva.rowKeys().first(), {{u"Cislo"_s, u"K-%1"_s.arg(n)}, {u"LehotaID"_s, last}});
    w.najomnik.updateRow(w.najomnik.rowKeys().first(), {{u"MenoPriezvisko"_s, u"Kill %1"_s.arg(n)}, {u"ICO"_s, QString::number(n)},
                                                        {u"DIC_ICDPH"_s, QString::number(n)}});
    const bool saved = CContractSave(dm, w, s.loaded()).save();
    s.close();
    return saved;
}

class ContractSaveKill : public LeasesDbTest {};

} // namespace

// Not a test of its own: the child process of the test below, which saves contracts until it is
// killed and prints "SAVED <number>" after each committed save. It does nothing unless the parent
// started it.
TEST(ContractSaveKillChild, SavesContractsUntilKilled)
{
    const QString target = qEnvironmentVariable("KOLVARY_KILL_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "started only by the kill test";
    const bool local = qEnvironmentVariable("KOLVARY_KILL_ENGINE") == u"sqlite"_s;
    TDMDefault dm;
    dm.setConnectToDefDB(target, local ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote,
                         TestDatabase::pgUser(), QString());
    for (int n = qEnvironmentVariableIntValue("KOLVARY_KILL_FIRST");; ++n) {
        if (saveOne(dm, n))
            std::cout << "SAVED " << n << std::endl;
    }
}

// A process saving contracts in a loop is killed at a random moment of a save, a few commits after its
// first: every save it reported is there, every contract it left is whole (all its places, periods and
// payments, its tenant), and no place, period or payment hangs on a contract that was not written.
TEST_P(ContractSaveKill, KilledSaverLeavesOnlyWholeContracts)
{
    typeA();
    const bool local = GetParam() == DbEngine::SQLite;
    const QString target = local ? testDb->databaseName()
                                 : u"%1:%2/%3"_s.arg(TestDatabase::pgHost()).arg(TestDatabase::pgPort()).arg(testDb->databaseName());
    std::mt19937 rng(18);
    qint64 reported = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KOLVARY_KILL_TARGET"_s, target);
        env.insert(u"KOLVARY_KILL_ENGINE"_s, local ? u"sqlite"_s : u"pg"_s);
        env.insert(u"KOLVARY_KILL_FIRST"_s, QString::number(trial * 1000));
        env.insert(u"KOLVARY_HOME"_s, home.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ContractSaveKillChild.*"_s});
        ASSERT_TRUE(child.waitForStarted(kEventWaitMs));
        // The commits the child reports, and the time between the last two; the kill falls a few
        // saves after the first commit.
        const int wanted = 2 + int(rng() % 3);
        int saves = 0;
        qint64 saveMs = 0;
        QElapsedTimer sinceSave;
        std::string output;
        for (QDeadlineTimer limit(kEventWaitMs); saves < wanted && child.state() == QProcess::Running && !limit.hasExpired();) {
            if (!child.canReadLine()) {
                child.waitForReadyRead(int(qMax<qint64>(1, limit.remainingTime())));
                continue;
            }
            const QByteArray line = child.readLine();
            output += line.toStdString();
            if (!line.startsWith("SAVED "))
                continue;
            if (saves++ > 0)
                saveMs = sinceSave.elapsed();
            sinceSave.start();
        }
        if (saves < wanted) {
            child.kill();
            child.waitForFinished(kEventWaitMs);
        }
        ASSERT_GE(saves, wanted) << output << child.readAllStandardError().toStdString();
        // Not a wait for anything: a random point within the save that follows the last reported one.
        QThread::msleep(std::uniform_int_distribution<qint64>(0, saveMs)(rng));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(kEventWaitMs));
        while (child.canReadLine())
            saves += child.readLine().startsWith("SAVED ") ? 1 : 0;
        reported += saves;
    }
    const auto count = [&](const QString &sql) { return scalar(sql).toLongLong(); };
    // Every save the child reported is there; a killed save is there whole or not at all.
    const qint64 whole = count(u"SELECT COUNT(*) FROM Zmluva WHERE Cislo IS NOT NULL"_s);
    EXPECT_GE(whole, reported);
    EXPECT_LE(whole, reported + 20);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Zmluva z WHERE Cislo IS NOT NULL AND ("
                    "(SELECT COUNT(*) FROM HroboveMiesta h WHERE h.ZmluvaID = z.ID) <> %1 OR "
                    "(SELECT COUNT(*) FROM Lehota l WHERE l.ZmluvaID = z.ID) <> %2 OR "
                    "(SELECT COUNT(*) FROM PlatobneUdaje p JOIN Lehota l ON l.ID = p.LehotaID WHERE l.ZmluvaID = z.ID) <> %3 OR "
                    "NOT EXISTS (SELECT 1 FROM Najomnik n WHERE n.ID = z.NajomnikID AND n.MenoPriezvisko IS NOT NULL))"_s
                        .arg(kPlaces)
                        .arg(kPeriods)
                        .arg(kPeriods * kPaymentsPerPeriod)),
              0);
    // Rows with data belong to written contracts only; a killed save leaves at most empty reservations.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM HroboveMiesta h WHERE h.HrobSekcia IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM Zmluva z WHERE z.ID = h.ZmluvaID AND z.Cislo IS NOT NULL)"_s),
              0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Lehota l WHERE l.PrenajateOd IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM Zmluva z WHERE z.ID = l.ZmluvaID AND z.Cislo IS NOT NULL)"_s),
              0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PlatobneUdaje p WHERE p.PlatbaEur IS NOT NULL AND NOT EXISTS "
                    "(SELECT 1 FROM Lehota l JOIN Zmluva z ON z.ID = l.ZmluvaID WHERE l.ID = p.LehotaID AND z.Cislo IS NOT NULL)"_s),
              0);
}

KOLVARY_BOTH_ENGINES(ContractSaveKill);
