/*
 * Works out what a period costs, what has been paid on it and when it ends, as functions of their
 * arguments alone. The issue date picks the currency: zaplatene brings both paid parts into it and
 * zostatok subtracts the due amount, taken to the cent. Years are counted in two ways:
 * ennyitKellKifizetni takes them from calendar years and months, vyplatilCeluDobu from days. The
 * deadline tests share one comparison with the start of the period's last day, and the caller
 * supplies the current time.
 */
#include "CMoneyRules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Amounts are compared to 15 significant digits: the binary noise of sums such as 3 x 0.1 does not
// count, any real difference of a cent does.
bool lessAt15Digits(double a, double b)
{
    // The tolerance grows with the larger amount: near 100 it is 1e-12, so 99.99 is less than 100,
    // while 0.1 + 0.2 and 0.3 count as equal.
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return a < b && (b - a) > scale * 1e-14;
}

// A missing end date counts as long past.
QDate lastDay(const QDate &prenajateDo)
{
    return prenajateDo.isValid() ? prenajateDo : QDate(1899, 12, 30);
}

// Compared as date and time of day, without time-zone arithmetic: lists test every row.
bool laterThanStartOf(const QDate &date, const QTime &time, const QDate &day)
{
    return date > day || (date == day && time > QTime(0, 0));
}

} // namespace

// The cast matters because PostgreSQL reads a bare 30.126 as numeric, whose arithmetic differs
// from the double arithmetic used here.
QString CMoneyRules::kurzSqlLiteral()
{
    // The shortest text that reads back as the same double.
    return QString::number(KurzSkkEur, 'g', QLocale::FloatingPointShortest) + QStringLiteral("::double precision");
}

QString CMoneyRules::datumPrechoduSqlLiteral()
{
    return QStringLiteral("DATE '%1'").arg(datumPrechoduNaEuro().toString(Qt::ISODate));
}

double CMoneyRules::RoundHalfEven(double x)
{
    // nearbyint rounds halves to even in the default rounding mode, as PostgreSQL's round(double
    // precision) does.
    return std::nearbyint(x);
}

// 0.125 becomes 12.5 and then 12, so 0.12; 0.375 becomes 37.5 and then 38, so 0.38.
double CMoneyRules::toCents(double value)
{
    // Adding 0.0 turns a negative zero into zero.
    return std::nearbyint(value * 100) / 100 + 0.0;
}

double CMoneyRules::dueToCents(double due)
{
    // Halves differ from toCents: 0.125 gives 12.5 + 0.5 = 13, so 0.13 and not 0.12.
    return std::trunc(due * 100 + 0.5) / 100;
}

double CMoneyRules::SkkToEur(double skk)
{
    return toCents(skk / KurzSkkEur);
}

double CMoneyRules::EurToSkk(double eur)
{
    return std::nearbyint(eur * KurzSkkEur);
}

double CMoneyRules::zaplatene(const QDate &vystaveni, double uhradaSkk, double uhradaEur)
{
    // Only the part in the other currency is converted and rounded. 1000 SKK and 10 EUR make 1000
    // + 301 = 1301 in a crown period and 10 + 33.19 = 43.19 in a euro period.
    return isSkkPeriod(vystaveni) ? uhradaSkk + EurToSkk(uhradaEur) : uhradaEur + SkkToEur(uhradaSkk);
}

double CMoneyRules::predpisVEur(const QDate &vystaveni, double predpis)
{
    return isSkkPeriod(vystaveni) ? SkkToEur(predpis) : toCents(predpis);
}

int CMoneyRules::pocetRokov(const QDate &prenajateOd, const QDate &prenajateDo)
{
    int rokOd = 0, mesiacOd = 0, rokDo = 0, mesiacDo = 0;
    prenajateOd.getDate(&rokOd, &mesiacOd, nullptr);
    prenajateDo.getDate(&rokDo, &mesiacDo, nullptr);
    // 15.3.2020 to 14.3.2030 gives 10 + 0 and 1.1.2020 to 31.12.2029 gives 9 + 1, so both are
    // billed as ten years.
    return pocetRokov(rokOd, mesiacOd, rokDo, mesiacDo);
}

double CMoneyRules::ennyitKellKifizetni(double pracovnaSadzb, const QDate &prenajateOd, const QDate &prenajateDo,
                                        bool isJednorazovyPopl)
{
    if (isJednorazovyPopl)
        return pracovnaSadzb;
    return pracovnaSadzb * double(pocetRokov(prenajateOd, prenajateDo));
}

double CMoneyRules::zostatok(const QDate &vystaveni, double uhradaSkk, double uhradaEur, double due)
{
    // The due amount is not converted, so it must already be in the period's currency. Rounding
    // the difference last removes binary noise, so that a settled period gives exactly 0 for
    // IsDlzny.
    return toCents(zaplatene(vystaveni, uhradaSkk, uhradaEur) - dueToCents(due));
}

double CMoneyRules::zostatokKuDnu(const QDate &asAt, const QDate &prenajateOd, const QDate &prenajateDo,
                                  const QDate &vystaveni, double pracovnaSadzb, double uhradaSkk, double uhradaEur,
                                  bool isJednorazovyPopl)
{
    // The first day of the period already owes the whole fee; before it, whatever was paid shows
    // as a credit.
    const double due =
        asAt < prenajateOd ? 0.0 : ennyitKellKifizetni(pracovnaSadzb, prenajateOd, prenajateDo, isJednorazovyPopl);
    return zostatok(vystaveni, uhradaSkk, uhradaEur, due);
}

double CMoneyRules::rokyCelejDoby(const QDate &prenajateOd, const QDate &prenajateDo)
{
    // 1.1.2020 to 31.12.2029 is 3652 days, 10.005 years, so 10.
    return RoundHalfEven(double(prenajateOd.daysTo(prenajateDo)) / 365.0);
}

bool CMoneyRules::vyplatilCeluDobu(const QDate &prenajateOd, const QDate &prenajateDo, const QDate &vystaveni,
                                   double pracovnaSadzb, double uhradaSkk, double uhradaEur, bool isJednorazovyPopl)
{
    const double paid = zaplatene(vystaveni, uhradaSkk, uhradaEur);
    const double years = isJednorazovyPopl ? 1.0 : rokyCelejDoby(prenajateOd, prenajateDo);
    // Testing for "not less" lets a sum that falls short by binary noise alone count as paid.
    return !lessAt15Digits(paid, years * pracovnaSadzb);
}

int CMoneyRules::celeCislo(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

double CMoneyRules::sadzbaPodlaMeny(const QDate &vystaveni, double sadzbaSkk, double sadzbaEur)
{
    // A null QDate sorts before real dates, so without this test a missing issue date would pick
    // the crown rate.
    if (!vystaveni.isValid())
        return 0.0;
    return isSkkPeriod(vystaveni) ? sadzbaSkk : sadzbaEur;
}

double CMoneyRules::predpis(double pracovnaSadzb, const QString &poplatokNaRok, bool isJednorazovyPopl)
{
    return pracovnaSadzb * (isJednorazovyPopl ? 1.0 : double(celeCislo(poplatokNaRok)));
}

QDate CMoneyRules::prenajateDo(const QDate &prenajateOd, const QString &poplatokNaRok)
{
    if (!prenajateOd.isValid())
        return {};
    // The years are added before the day is taken off: 1.1.2020 with "10" ends on 31.12.2029,
    // 29.2.2020 with "1" on 27.2.2021.
    return prenajateOd.addYears(celeCislo(poplatokNaRok)).addDays(-1);
}

QDate CMoneyRules::splatnost(const QDate &vystaveni, const QString &lehotaSplatnost)
{
    if (!vystaveni.isValid())
        return {};
    return vystaveni.addDays(celeCislo(lehotaSplatnost));
}

QString CMoneyRules::sadzbaLabel(const QDate &vystaveni, bool isJednorazovyPopl)
{
    QString label = isJednorazovyPopl ? QStringLiteral("Jednoraz. poplatok") : QStringLiteral("Ročná sadzba");
    if (!vystaveni.isValid())
        return label + QLatin1Char(':');
    if (isJednorazovyPopl)
        label += QLatin1Char(' ');
    return label + QLatin1Char('[') + menaText(vystaveni) + QStringLiteral("]:");
}

QString CMoneyRules::predpisLabel(const QDate &vystaveni)
{
    if (!vystaveni.isValid())
        return QStringLiteral("Predpis:");
    return QStringLiteral("Predpis[") + menaText(vystaveni) + QStringLiteral("]:");
}

bool CMoneyRules::IsLehotaNaOznamenie(const QDate &prenajateDo, const QDateTime &now)
{
    return laterThanStartOf(now.date(), now.time(), lastDay(prenajateDo));
}

bool CMoneyRules::IsLehotaNaUpozornenie(const QDate &prenajateDo, const QDateTime &now, int months)
{
    const QDate end = lastDay(prenajateDo);
    // With an end of 15.6.2024 and 4 months this holds from just after midnight on 15.2.2024 up to
    // midnight on 15.6.2024; after that IsLehotaNaOznamenie holds instead, so the two never
    // overlap.
    return !laterThanStartOf(now.date(), now.time(), end) && laterThanStartOf(now.date().addMonths(months), now.time(), end);
}

bool CMoneyRules::IsLehotaEndOfTime(const QDate &prenajateDo, const QDateTime &now, int months)
{
    const QDate end = lastDay(prenajateDo);
    // For a lead time of 0 or more the first test covers the second, which decides only when
    // months is negative.
    return laterThanStartOf(now.date().addMonths(months), now.time(), end) || laterThanStartOf(now.date(), now.time(), end);
}
