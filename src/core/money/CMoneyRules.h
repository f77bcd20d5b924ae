#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The money and lease-period rules, kept in one place: the currency of a period, conversion and
// rounding of paid sums, the fee of a period, its balance and sign, paid-in-full and the notice and
// reminder deadlines. The windows and lists call these routines, the SQLite functions of the
// database (dlh2, kifizetendo, PredpisVEUR, dlh) are registered on them and the PostgreSQL text of
// those functions is written from the constants below, so every reader of a period agrees.
//
// Every computation is done in double precision with the operations the PostgreSQL text uses, in
// the same order, so both engines and the C++ side agree to the last bit. No state; any thread.
class CMoneyRules {
public:
    // --- Currency --------------------------------------------------------------------------------
    // Slovak crowns to one euro.
    static constexpr double KurzSkkEur = 30.126;
    // A period issued before this day is reckoned in crowns, from it on in euros.
    static constexpr int EuroRok = 2009;
    static QDate datumPrechoduNaEuro() { return QDate(EuroRok, 1, 1); }
    static bool isSkkPeriod(const QDate &vystaveni) { return vystaveni < datumPrechoduNaEuro(); }
    // The constants as SQL literals, for function text written for another engine.
    static QString kurzSqlLiteral();
    static QString datumPrechoduSqlLiteral(); // DATE 'yyyy-MM-dd'

    // --- Rounding --------------------------------------------------------------------------------
    // To the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
    static double RoundHalfEven(double x);
    // To the cent, halves to the even cent; never a negative zero.
    static double toCents(double value);
    // An amount due to the cent by adding half a cent and cutting off (halves of a cent go up).
    static double dueToCents(double due);

    // --- Conversion of paid sums -------------------------------------------------------------------
    // Crowns to euros to the cent.
    static double SkkToEur(double skk);
    // Euros to whole crowns.
    static double EurToSkk(double eur);
    // What has been paid, in the period's currency: in a crown period the euro part in whole crowns,
    // in a euro period the crown part to the cent.
    static double zaplatene(const QDate &vystaveni, double uhradaSkk, double uhradaEur);
    // An amount due in euros: a crown period's amount converted to the cent, a euro period's to the cent.
    static double predpisVEur(const QDate &vystaveni, double predpis);

    // --- Fee of a period ---------------------------------------------------------------------------
    // The one-off-fee setting as stored: exactly "True" is a one-off fee, anything else yearly.
    static constexpr const char *JednorazovyPoplFlag = "True";
    static bool isJednorazovyPopl(const QString &flag) { return flag == QLatin1String(JednorazovyPoplFlag); }
    // Years billed: the difference of the years, plus one when the end month is later than the start
    // month (days are not looked at). May be zero or negative for a period that ends before it starts.
    static int pocetRokov(const QDate &prenajateOd, const QDate &prenajateDo);
    // The same from the years and months themselves (the database functions read them from the text).
    static int pocetRokov(int rokOd, int mesiacOd, int rokDo, int mesiacDo)
    {
        return rokDo - rokOd + (mesiacDo > mesiacOd ? 1 : 0);
    }
    // The rate sum once for a one-off fee, else the rate sum times the years billed.
    static double ennyitKellKifizetni(double pracovnaSadzb, const QDate &prenajateOd, const QDate &prenajateDo,
                                      bool isJednorazovyPopl);

    // --- Filling a period ---------------------------------------------------------------------------
    // A whole number as the period fields hold it (blanks around allowed); 0 when the text is none.
    static int celeCislo(const QString &text);
    // The rate of one grave type in the period's currency: the crown rate for a crown period, else
    // the euro rate; 0 when the issue date is empty. Never converts between currencies.
    static double sadzbaPodlaMeny(const QDate &vystaveni, double sadzbaSkk, double sadzbaEur);
    // Amount due of a period being filled: the yearly rate times the length in years (a length that
    // is no whole number counts 0), or the rate once for a one-off fee.
    static double predpis(double pracovnaSadzb, const QString &poplatokNaRok, bool isJednorazovyPopl);
    // End of a period: start + length years (the 29th of February falls back to the 28th) - 1 day.
    // Invalid when the start is no date.
    static QDate prenajateDo(const QDate &prenajateOd, const QString &poplatokNaRok);
    // Due date: issue date + the days of the setting (0 when it is no number). Invalid without an
    // issue date.
    static QDate splatnost(const QDate &vystaveni, const QString &lehotaSplatnost);
    // Captions that follow the period's currency: "Ročná sadzba[EUR]:" (or "Jednoraz. poplatok [EUR]:")
    // and "Predpis[EUR]:"; without an issue date no currency is appended.
    static QString sadzbaLabel(const QDate &vystaveni, bool isJednorazovyPopl);
    static QString predpisLabel(const QDate &vystaveni);
    static QString menaText(const QDate &vystaveni) { return isSkkPeriod(vystaveni) ? QStringLiteral("SKK") : QStringLiteral("EUR"); }

    // --- Balance -----------------------------------------------------------------------------------
    // Paid minus due, to the cent, in the period's currency: below 0 in arrears, 0 settled, above 0
    // overpaid. The due amount is first taken to the cent (dueToCents).
    static double zostatok(const QDate &vystaveni, double uhradaSkk, double uhradaEur, double due);
    // The debtor test: the balance is below 0.
    static bool IsDlzny(const QDate &vystaveni, double uhradaSkk, double uhradaEur, double due)
    {
        return zostatok(vystaveni, uhradaSkk, uhradaEur, due) < 0;
    }
    // The balance as at a day: nothing is due before the period starts; from then on the fee of the
    // whole period (the rate sum once with a one-off fee, else the yearly fee times the years).
    static double zostatokKuDnu(const QDate &asAt, const QDate &prenajateOd, const QDate &prenajateDo,
                                const QDate &vystaveni, double pracovnaSadzb, double uhradaSkk, double uhradaEur,
                                bool isJednorazovyPopl);

    // --- Paid for the whole period -----------------------------------------------------------------
    // Its own amount due: years = days of the period / 365 (halves to even), times the rate sum.
    static double rokyCelejDoby(const QDate &prenajateOd, const QDate &prenajateDo);
    // Paid (converted as zaplatene) reaches that due amount, compared to 15 significant digits.
    // With a one-off fee the amount due is the rate sum once, so a period that paid it counts as paid.
    static bool vyplatilCeluDobu(const QDate &prenajateOd, const QDate &prenajateDo, const QDate &vystaveni,
                                 double pracovnaSadzb, double uhradaSkk, double uhradaEur, bool isJednorazovyPopl = false);

    // --- Deadlines (a period ends at the first moment of its last day) -------------------------------
    static constexpr int LehotaMesiacov = 4;
    // The paid period has ended: now is later than the start of its last day.
    static bool IsLehotaNaOznamenie(const QDate &prenajateDo, const QDateTime &now);
    // Not ended, and ends before now + the lead time.
    static bool IsLehotaNaUpozornenie(const QDate &prenajateDo, const QDateTime &now, int months = LehotaMesiacov);
    // Ended or ending within the lead time.
    static bool IsLehotaEndOfTime(const QDate &prenajateDo, const QDateTime &now, int months = LehotaMesiacov);
};
