#include "CDeceasedEditor.h"
#include "CSampleTown.h"
#include "OrganisationDbTest.h"

namespace {

// The sample village a new user tries the program on, filled into an empty organisation database.
class SampleVillageDeceased : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        ASSERT_TRUE(home.installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        CSampleTown::fill(db, 7, {60, 30, 90}, {QStringLiteral("Lumenorovo"), QStringLiteral("99999999"), QStringLiteral("599999")});
    }
    TDMDefault *const dm = &addDataModule();
};

// Every deceased of the village opens in the editor and passes its checks as it is: a clerk who corrects
// one detail can save it. Before, the village left every deceased without a postcode, which the editor
// requires, so no sample deceased could be saved until a postcode was made up for it.
TEST_P(SampleVillageDeceased, EveryDeceasedPassesTheEditorsChecksUnchanged)
{
    QSqlQuery rows = run(QStringLiteral("SELECT ID, HroboveMiestoID FROM Zosnuly ORDER BY ID"));
    int checked = 0;
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        CDeceasedEditor ed(*dm);
        ASSERT_TRUE(ed.openOne(rows.value(1).toLongLong(), id).passed) << id;
        DeceasedPage page = ed.pageValues(0);
        QString failed;
        const CFieldCheck c = CDeceasedChecks::page(page, QDate(2026, 12, 14), &failed);
        EXPECT_TRUE(c.passed) << "deceased " << id << " fails at " << failed.toStdString();
        ed.close();
        ++checked;
    }
    EXPECT_EQ(checked, 90);
}

KOLVARY_BOTH_ENGINES(SampleVillageDeceased);

} // namespace
