#include "CBirthNumber.h"
#include "CSampleTown.h"
#include "OrganisationDbTest.h"

#include <cmath>

namespace {

// The village the set-up gives the demo organisation, as a new user meets it.
class SampleVillage : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        CSampleTown::fill(db, CSampleTown::villageSeed, CSampleTown::village(),
                          {QStringLiteral("Lumenorovo"), QStringLiteral("99999999"), QStringLiteral("599999")});
    }
};

// Every tenant and deceased is stored born on the day its birth number gives, never after today, and
// the numbers of people born before 1954 have nine digits, those born later ten.
TEST_P(SampleVillage, StoredBirthDatesAreTheBirthNumbers)
{
    const QDate today = QDate::currentDate();
    for (const char *table : {"Najomnik", "Zosnuly"}) {
        QSqlQuery q = run(QStringLiteral("SELECT ID, RodCislo1, RodCislo2, DatumNarod FROM %1 ORDER BY ID").arg(QLatin1String(table)));
        int people = 0;
        while (q.next()) {
            ++people;
            SCOPED_TRACE(testing::Message() << table << " " << q.value(0).toLongLong());
            const QString rc1 = q.value(1).toString(), rc2 = q.value(2).toString();
            const QDate stored = q.value(3).toDate();
            ASSERT_TRUE(stored.isValid());
            EXPECT_EQ(CBirthNumber::birthDate(rc1, rc2, today), stored) << rc1.toStdString() << "/" << rc2.toStdString();
            EXPECT_LE(stored, today);
            EXPECT_EQ(rc2.size(), stored.year() < 1954 ? 3 : 4) << rc1.toStdString() << "/" << rc2.toStdString();
        }
        EXPECT_GT(people, 0);
    }
}

// No grave place records fewer buried than the deceased it holds.
TEST_P(SampleVillage, PlacesRecordAtLeastTheirDeceased)
{
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HroboveMiesta hm WHERE COALESCE(hm.PocetPochov, 0) < "
                                   "(SELECT COUNT(*) FROM Zosnuly z WHERE z.HroboveMiestoID = hm.ID)")),
              0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID IS NOT NULL")), 0);
}

// Every crown rate is its euro rate at 30.126 crowns to the euro, to the thousandth.
TEST_P(SampleVillage, CrownRatesAreTheEuroRates)
{
    for (const char *table : {"TypHrobov", "TypHrobovSadzby"}) {
        QSqlQuery q = run(QStringLiteral("SELECT SadzbaEUR, SadzbaSKK FROM %1").arg(QLatin1String(table)));
        int rates = 0;
        while (q.next()) {
            ++rates;
            const double eur = q.value(0).toString().toDouble(), skk = q.value(1).toString().toDouble();
            EXPECT_NEAR(skk, std::round(eur * 30126) / 1000, 0.0005) << table << " " << eur << " " << skk;
        }
        EXPECT_GT(rates, 0) << table;
    }
}

KOLVARY_BOTH_ENGINES(SampleVillage);

} // namespace
