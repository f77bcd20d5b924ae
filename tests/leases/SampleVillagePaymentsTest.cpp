#include "CLeaseFee.h"
#include "CMoneyRules.h"
#include "CSampleTown.h"
#include "CSqlCodeLists.h"
#include "CUcetPrijemcaRules.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFErrorMsg.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"

#include <QDate>
#include <QLineEdit>
#include <cmath>
#include <QSqlQuery>
#include <QSqlRecord>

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
// checks before posting as it is, its receipt number written as the receipt field takes it: a clerk who
// corrects an amount can save it. Before, every sample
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
        // The receipt number is one the receipt field admits as typed (digits): a clerk can retype it.
        QLineEdit *receipt = w.field(QStringLiteral("PotrvCislo"));
        EXPECT_FALSE(receipt->text().isEmpty()) << "payment " << id.toStdString();
        EXPECT_TRUE(receipt->hasAcceptableInput()) << "payment " << id.toStdString() << ": " << receipt->text().toStdString();
        EXPECT_TRUE(w.controllBeforePost()) << "payment " << id.toStdString() << ": " << refused.toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty())
            << "payment " << id.toStdString() << ": " << driver.unexpected().join(QLatin1Char(';')).toStdString();
        ++checked;
        if (HasFailure())
            break;
    }
    EXPECT_GT(checked, 0);
}

// The village's dated rates are found on the dates they hold from, read back as the rates window shows
// them, and every period carries the rate and fee the period editor gives it from them, so a clerk who
// only passes through a period's fields sees its fee unchanged. Before, the valid-from dates were written
// in display form: the lookup took the newest rate for any day (a 2015 period of a double grave got 20
// instead of 16) and the rates window showed the dates garbled.
TEST_P(SampleVillagePayments, PeriodsCarryTheRatesValidOnTheirStart)
{
    EXPECT_EQ(CLeaseFee::sadzbaTypu(db, QStringLiteral("D"), {2015, 6, 1}, {2015, 6, 1}), 16.0);
    EXPECT_EQ(CLeaseFee::sadzbaTypu(db, QStringLiteral("D"), {2020, 6, 1}, {2020, 6, 1}), 20.0);
    QSqlQuery shown = run(CSqlCodeLists::getTypHrobovSadzbyByTypHrobFK(QStringLiteral("D"), {}));
    QStringList dates;
    while (shown.next())
        dates << shown.value(QStringLiteral("Datum")).toString();
    EXPECT_EQ(dates, (QStringList{QStringLiteral("01.01.2009"), QStringLiteral("01.01.2020")}));

    // Read first: the lookups below run on the same connection.
    QList<QSqlRecord> periods;
    for (QSqlQuery q = run(QStringLiteral("SELECT ID, ZmluvaID, PrenajateOd, Vystaveni, PracovnaSadzb, Predpis, PoplatokNaRok "
                                          "FROM Lehota ORDER BY ID"));
         q.next();)
        periods << q.record();
    int checked = 0, beforeNewRates = 0;
    QStringList wrong;
    for (const QSqlRecord &p : std::as_const(periods)) {
        const QDate od = p.value(2).toDate(), issued = p.value(3).toDate();
        QStringList typy;
        QSqlQuery places = run(QStringLiteral("SELECT HrobTyp FROM HroboveMiesta WHERE ZmluvaID = ?"), {p.value(1)});
        while (places.next())
            typy << places.value(0).toString();
        const double rate = CLeaseFee::pracovnaSadzba(db, typy, od, issued);
        if (std::abs(p.value(4).toDouble() - rate) > 1e-9 || std::abs(p.value(5).toDouble() - rate * p.value(6).toDouble()) > 1e-6)
            wrong << QStringLiteral("%1: %2 / %3, editor gives %4").arg(p.value(0).toString(), p.value(4).toString(), p.value(5).toString()).arg(rate);
        if (!CMoneyRules::isSkkPeriod(issued) && od < QDate(2020, 1, 1))
            ++beforeNewRates;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " periods, first " << wrong.value(0).toStdString();
    EXPECT_GT(beforeNewRates, 0); // the village has euro periods the older rates apply to
}

// The village's recipient account passes the recipient-account editor's save checks as it is, and its IBAN
// is the one the account and bank code make. Before, neither the number nor the IBAN's check digits were
// valid, so a clerk who only opened and saved the account was refused.
TEST_P(SampleVillagePayments, RecipientAccountPassesTheEditorsChecks)
{
    const QSqlRecord r = row(QStringLiteral("tbUcetPrijemca"), 1);
    const auto f = CUcetPrijemcaRules::fields(r.value(QStringLiteral("Account")).toString(),
                                              r.value(QStringLiteral("CodeBank")).toString(), r.value(QStringLiteral("Iban")).toString());
    const CUcetPrijemcaRules::Result saved = CUcetPrijemcaRules::saveChecks(f);
    EXPECT_TRUE(saved.check.passed) << saved.check.text.toStdString();
    // Leaving the bank code builds the IBAN from the pair: the stored one.
    const CUcetPrijemcaRules::Result built = CUcetPrijemcaRules::pairRule(CUcetPrijemcaRules::fields(f.account, f.bankCode), false, true);
    EXPECT_EQ(built.fields.iban, f.iban);
}

KOLVARY_BOTH_ENGINES(SampleVillagePayments);

} // namespace
