#include "CListCopy.h"
#include "CScopedTransaction.h"
#include "EventWait.h"
#include "OrganisationDbTest.h"
#include "StderrCapture.h"

#include <QThread>
#include <memory>

namespace {

class ScopedTransaction : public OrganisationDbTest {
protected:
    // The grave places as this connection and as another one sees them.
    qint64 places() { return count(QStringLiteral("SELECT COUNT(*) FROM HroboveMiesta")); }
    qint64 placesSeenByOthers()
    {
        if (!other.isValid()) {
            other = testDb->open(QStringLiteral("clerkB"));
            for (const QString &sql : CSqlDialect::of(other).connectionSetup())
                SqlStatement(sql).exec(other);
        }
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM HroboveMiesta")).exec(other);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    void TearDown() override
    {
        other = QSqlDatabase();
        OrganisationDbTest::TearDown();
    }
    QSqlDatabase other;
    void fillOrganisation() override
    {
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", "Nováková Jana"}});
        contract(1, "1/2020", 1, 1, QDate(2020, 1, 1));
        period(1, 1, QDate(2020, 1, 1), QDate(2029, 12, 31), QDate(2020, 1, 1), 10, 100, std::nullopt, 10.0);
        place(1, 1, "A", "1", 1, "H1", 1);
        place(2, 1, "B", "2", 2, "H1", std::nullopt);
        insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Čierny"}, {"HroboveMiestoID", 1}});
        payment(1, 1, QDate(2020, 2, 1), 10.0, std::nullopt);
    }
    // The program's own connection, with its settings.
    TDMDefault &dm = addDataModule();
};

} // namespace

// A scope begins a transaction only where none is open; a scope inside it joins, and its commit
// leaves the end to the outer one, whose rollback takes the inner work too.
TEST_P(ScopedTransaction, InnerScopeJoinsTheOpenTransaction)
{
    {
        CScopedTransaction outer(db);
        EXPECT_TRUE(outer.owns());
        {
            CScopedTransaction inner(db);
            EXPECT_FALSE(inner.owns());
            exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo) VALUES (9, 1, 9)");
            inner.commit();
        }
        // The inner commit ended nothing: the row is the outer transaction's, unseen by others.
        EXPECT_EQ(places(), 3);
        EXPECT_EQ(placesSeenByOthers(), 2);
    } // not committed: rolled back
    EXPECT_EQ(places(), 2);

    {
        CScopedTransaction own(db);
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo) VALUES (9, 1, 9)");
        own.commit();
        EXPECT_EQ(placesSeenByOthers(), 3);
    }
    EXPECT_EQ(places(), 3);
    // A transaction begun by a plain statement is joined as well.
    exec("BEGIN");
    {
        CScopedTransaction inner(db);
        EXPECT_FALSE(inner.owns());
        EXPECT_TRUE(CSqlDialect::of(db).inTransaction(db));
    }
    exec("ROLLBACK");
    EXPECT_FALSE(CSqlDialect::of(db).inTransaction(db));
    // A scope after the others begins a transaction of its own again.
    CScopedTransaction next(db);
    EXPECT_TRUE(next.owns());
}

// Building, merging and building the lists again runs each step in one transaction of its own, with
// nothing on standard error (a second BEGIN or a COMMIT outside a transaction would be warned about
// there); a merge inside a caller's transaction is that transaction's work and goes with its rollback,
// the replaced rows' deletion included.
TEST_P(ScopedTransaction, ListMergeIsOneTransactionAndQuiet)
{
    QSqlDatabase program = dm.getAdsConnection();
    placesSeenByOthers(); // opens the other clerk's connection
    const QDateTime longAgo(QDate(2000, 1, 1), QTime(0, 0));

    StderrCapture captured;
    std::unique_ptr<CListCopy> lists[kListCount];
    for (int i = 0; i < kListCount; ++i) {
        lists[i] = std::make_unique<CListCopy>(program, ListKind(i));
        lists[i]->build();
    }
    // Built in the second the town was written: the first polls may build a list again.
    auto clock = [&] { return CListCopy::readStamps(program, {}).clock; };
    const QDateTime built = clock();
    ASSERT_TRUE(waitUntil([&] { return clock() != built; }));
    for (auto &l : lists) {
        while (l->poll() != CListCopy::Poll::Unchanged) {
        }
    }
    SqlStatement("UPDATE Zosnuly SET Priezvisko = 'Biely' WHERE ID = 1").exec(other);
    SqlStatement("UPDATE HroboveMiesta SET HrobRad = '7' WHERE ID = 2").exec(other);
    for (auto &l : lists) {
        l->setLastChange(longAgo);
        EXPECT_EQ(l->poll(), CListCopy::Poll::Merged) << ListDefinition::pageName(l->kind()).toStdString();
        // Sorting builds the order's index once; asking again finds it there.
        l->rows(0, CListCopy::kScanRows + 1);
        l->rows(0, CListCopy::kScanRows + 1);
    }
    for (auto &l : lists)
        l->build();
    EXPECT_EQ(QString::fromUtf8(captured.text()), QString());

    CListCopy &deceased = *lists[int(ListKind::Zosnuly)];
    const int surname = deceased.columnOf(QStringLiteral("Priezvisko"));
    auto surnames = [&] {
        QStringList out;
        for (const QVariantList &r : deceased.rows(0, deceased.rowCount()))
            out << r.at(surname).toString();
        return out;
    };
    ASSERT_EQ(surnames(), QStringList{"Biely"});
    SqlStatement("UPDATE Zosnuly SET Priezvisko = 'Zelený' WHERE ID = 1").exec(other);
    {
        CScopedTransaction caller(program);
        deceased.setLastChange(longAgo);
        EXPECT_EQ(deceased.poll(), CListCopy::Poll::Merged);
        EXPECT_EQ(surnames(), QStringList{"Zelený"});
    } // rolled back
    EXPECT_EQ(surnames(), QStringList{"Biely"});
}

// The server ends the session while a scope is open (a list's piece aside, say): the statement that meets
// the end fails, and leaving the scope sends nothing on the connection the end closed, so nothing is
// written to standard error.
TEST_P(ScopedTransaction, PostgresAScopeWhoseSessionTheServerEndedEndsQuietly)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a clerk's own file has no server session";
    QSqlDatabase program = dm.getAdsConnection();
    QSqlQuery pid = SqlStatement(QStringLiteral("SELECT pg_backend_pid()")).exec(program);
    ASSERT_TRUE(pid.next());
    const int backend = pid.value(0).toInt();
    pid.finish();
    placesSeenByOthers(); // opens the other clerk's connection
    StderrCapture captured;
    {
        CScopedTransaction scope(program);
        ASSERT_TRUE(scope.owns());
        QSqlQuery ended = SqlStatement(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), CAST(? AS bigint))"),
                                       {backend, kEventWaitMs})
                              .exec(other);
        ASSERT_TRUE(ended.next());
        ASSERT_TRUE(ended.value(0).toBool());
        EXPECT_THROW(SqlStatement(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo) VALUES (9, 1, 9)")).exec(program),
                     std::exception);
    }
    const QStringList written = captured.programLines();
    EXPECT_TRUE(written.isEmpty()) << written.join(u'\n').toStdString();
}

KOLVARY_BOTH_ENGINES(ScopedTransaction);
