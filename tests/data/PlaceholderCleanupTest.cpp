#include "CPlaceholderCleanup.h"
#include "OrganisationDbTest.h"
#include "TDMDefault.h"

class PlaceholderCleanup : public OrganisationDbTest {
protected:
    QList<qint64> idsOf(const QString &table)
    {
        return ids(SqlStatement(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table)));
    }

    TDMDefault &dm = addDataModule();    // the program starting up
    TDMDefault &other = addDataModule(); // another user, creating records
};

TEST_P(PlaceholderCleanup, DeletesFreeReservationsOfTheNineTablesAndKeepsLockedOnes)
{
    const QStringList tables = {"Cintorin", "TypHrobov", "Zmluva", "Zosnuly", "HroboveMiesta",
                                "Lehota", "Najomnik", "PlatobneUdaje", "Vypoved"};
    for (const QString &t : tables) {
        run(QStringLiteral("INSERT INTO %1 (ID) VALUES (1)").arg(t));
        run(QStringLiteral("INSERT INTO %1 (ID) VALUES (2)").arg(t));
    }
    // Filled rows are no reservations.
    run(QStringLiteral("INSERT INTO Zosnuly (ID, Meno) VALUES (3, 'Ján')"));
    run(QStringLiteral("INSERT INTO Lehota (ID, ZmluvaID) VALUES (3, 1)"));
    // Another user is creating a deceased and a contract right now.
    ASSERT_TRUE(other.lockRecords(2, QStringLiteral("Zosnuly")));
    ASSERT_TRUE(other.lockRecords(1, QStringLiteral("Najomnik")));

    EXPECT_EQ(CPlaceholderCleanup::clearEmptyRows(dm), 2 * int(tables.size()) - 2);
    for (const QString &t : tables) {
        QList<qint64> expected;
        if (t == QLatin1String("Zosnuly"))
            expected = {2, 3};
        else if (t == QLatin1String("Najomnik"))
            expected = {1};
        else if (t == QLatin1String("Lehota"))
            expected = {3};
        EXPECT_EQ(idsOf(t), expected) << t.toStdString();
    }

    // Once the other user has let go, an abandoned reservation goes at the next start.
    ASSERT_TRUE(other.unlockRecords(2, QStringLiteral("Zosnuly")));
    EXPECT_EQ(CPlaceholderCleanup::clearEmptyRows(dm), 1);
    EXPECT_EQ(idsOf(QStringLiteral("Zosnuly")), QList<qint64>{3});
    EXPECT_EQ(CPlaceholderCleanup::clearEmptyRows(dm), 0);
}

KOLVARY_BOTH_ENGINES(PlaceholderCleanup);
