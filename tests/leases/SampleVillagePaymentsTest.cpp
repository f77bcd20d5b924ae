#include "CSampleTown.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFErrorMsg.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"

#include <QDate>
#include <QSqlQuery>

namespace {

// The sample village a new user tries the program on, filled into an empty organisation database.
class SampleVillagePayments : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        ASSERT_TRUE(home.installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        CSampleTown::fill(db, 7, {60, 30, 90}, {QStringLiteral("Lumenorovo"), QStringLiteral("99999999"), QStringLiteral("599999")});
    }
    TDMDefault *const dm = &addDataModule();
};

// Every payment of the village opens in the payment window of the payment list and passes the window's
// checks before posting as it is: a clerk who corrects an amount can save it. Before, every sample
// payment had a receipt number but also a variable symbol, which opens a payment as one by account; with
// no payer's account the window refused to save any sample payment until an account was made up. And
// some first payments were dated before their contract began, which the window refuses too.
TEST_P(SampleVillagePayments, EveryPaymentPassesTheWindowsChecksUnchanged)
{
    QSqlQuery rows = run(QStringLiteral("SELECT p.ID, p.LehotaID, z.Cislo, z.ZmlOd FROM PlatobneUdaje p "
                                        "JOIN Lehota l ON l.ID = p.LehotaID JOIN Zmluva z ON z.ID = l.ZmluvaID ORDER BY p.ID"));
    int checked = 0;
    while (rows.next()) {
        const QString id = rows.value(0).toString();
        TFPlatobneUdajeFromDBGridKolvary w(*dm);
        w.setZmlCisloZmlOd(rows.value(2).toString(), rows.value(3).toDate().toString(QStringLiteral("dd.MM.yyyy")), QString());
        w.setLehotaID(rows.value(1).toString());
        w.setPlatUdajeID(id);
        // A refusal shows a message: recorded and closed here (any other window is closed as unexpected).
        QString refused;
        ModalDriver driver;
        driver.then("TFErrorMsg", [&](QWidget *e) {
            refused = static_cast<TFErrorMsg *>(e)->labelText();
            e->close();
        });
        EXPECT_TRUE(w.controllBeforePost()) << "payment " << id.toStdString() << ": " << refused.toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty())
            << "payment " << id.toStdString() << ": " << driver.unexpected().join(QLatin1Char(';')).toStdString();
        ++checked;
        if (HasFailure())
            break;
    }
    EXPECT_GT(checked, 0);
}

KOLVARY_BOTH_ENGINES(SampleVillagePayments);

} // namespace
