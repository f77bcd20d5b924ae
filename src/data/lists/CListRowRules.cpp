/*
 * Works out a contract row's amount due and its colour from raw column values: both read their
 * dates through dateOf and leave the arithmetic and the debt and lead-time tests to CService.
 */
#include "CListRowRules.h"

#include "CService.h"

QDate CListRowRules::dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    // Only the first ten characters count, so "2024-03-15 08:30:00" gives 15 March 2024; other
    // text gives an invalid date.
    default: return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    }
}

double CListRowRules::setEnnyitKellettKifizetni(const QVariant &pracovnaSadzb, const QVariant &vystaveni,
                                                const QVariant &prenajateOd, const QVariant &prenajateDo, bool oneOffFee)
{
    const QDate od = dateOf(prenajateOd);
    const QDate to = dateOf(prenajateDo);
    // Only a one-off fee can do without a valid period.
    if (!oneOffFee && (!od.isValid() || !to.isValid()))
        return 0.0;
    return CService::ennyitKellKifizetni(pracovnaSadzb.toDouble(), dateOf(vystaveni), od, to, oneOffFee);
}

QColor CListRowRules::contractColor(const ContractRow &row, const Marking &marking, const QDateTime &now)
{
    // An end date outranks both marks, so it is tested first.
    if (!row.zmlDo.isNull() && !row.zmlDo.toString().isEmpty())
        return {};
    const QDate od = dateOf(row.prenajateOd);
    const QDate to = dateOf(row.prenajateDo);
    if (!od.isValid() || !to.isValid())
        return {};
    const bool debt = marking.debts
                      && CService::IsDlzny(od, to, dateOf(row.vystaveni), row.pracovnaSadzb.toDouble(),
                                           row.uhradaSkk.toDouble(), row.uhradaEur.toDouble(), row.due.toDouble());
    const bool ending = marking.ending && CService::IsLehotaEndOfTime(to, now);
    // Tested before the single marks, or a row with both would get the debt colour alone.
    if (debt && ending)
        return debtAndEnding();
    if (debt)
        return debtOnly();
    if (ending)
        return endingOnly();
    return {};
}
