/*
 * Checks one dated yearly rate of a grave type and writes it into the working table it was given.
 * A call to add or edit comes first: it sets the row key that tells a new rate from an existing
 * one, and the texts a change is measured against. The checks rewrite the caller's strings into
 * the form that is stored. Saving parses both texts again but tests neither for a rate above 0 nor
 * for a date already taken, so checkAll has to pass before it.
 */
#include "CTypHrobovSadzbaEditor.h"

#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CRateText.h"
#include "CService.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {
QString msg(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}
} // namespace

void CTypHrobovSadzbaEditor::add(const QString &typHrobFK)
{
    m_typHrobFK = typHrobFK;
    m_rowKey = -1;
    m_loadedSadzba.clear();
    m_loadedDatum.clear();
}

void CTypHrobovSadzbaEditor::edit(const QString &typHrobFK, qint64 rowKey, const QString &sadzbaEur,
                                  const QString &datum)
{
    m_typHrobFK = typHrobFK;
    m_rowKey = rowKey;
    m_loadedSadzba = sadzbaEur;
    m_loadedDatum = datum;
}

bool CTypHrobovSadzbaEditor::isDuplicate(const QString &datum) const
{
    const QDate d = CService::toDate(datum);
    // Text that is no date counts as no duplicate; checkDatum is the one to report it.
    if (!d.isValid())
        return false;
    for (const QSqlRecord &r : m_rates.rows()) {
        // The edited row is left out, otherwise saving a rate with its date unchanged would clash
        // with itself.
        if (r.value(CWorkingTable::rowKeyName()).toLongLong() == m_rowKey)
            continue;
        if (CService::toDate(r.value(QStringLiteral("Datum")).toString()) == d)
            return true;
    }
    return false;
}

CEditCheck CTypHrobovSadzbaEditor::duplicate(const QString &datum, int field) const
{
    if (!datum.trimmed().isEmpty() && isDuplicate(datum))
        return CEditCheck::fail(QStringLiteral("Duplicita: Platnosť od:") + CService::dateToStr(CService::toDate(datum)) +
                                    QStringLiteral(". Už existuje!"),
                                QStringLiteral("xxx"), field);
    return CEditCheck::ok();
}

CEditCheck CTypHrobovSadzbaEditor::checkSadzba(QString &sadzba, const QString &datum) const
{
    // The sign and zero tests below look at this three-decimal text, not at the input: "0.000" has
    // no digit from 1 to 9 and is refused, "0.050" passes.
    const auto formatted = CRateText::format(sadzba.trimmed(), 3);
    if (sadzba.trimmed().isEmpty() || !formatted)
        return CEditCheck::fail(QStringLiteral("Sadzba EUR: ") + msg(3) + QStringLiteral(" - ") + msg(10) +
                                    QStringLiteral("!!"),
                                QStringLiteral("010"), SadzbaEUR);
    // A rate is what a year of the place costs: nothing or less is no rate.
    if (formatted->startsWith(QLatin1Char('-')) || !formatted->contains(QRegularExpression(QStringLiteral("[1-9]"))))
        return CEditCheck::fail(QStringLiteral("Sadzba EUR: ") + msg(31) + QStringLiteral(", musí byť väčšia ako 0!!"),
                                QStringLiteral("031"), SadzbaEUR);
    // A clash is reported on the date field although the rate is being checked. sadzba is
    // rewritten only after this, so a failed check leaves the caller's text as typed.
    const CEditCheck dup = duplicate(datum, Datum);
    if (!dup.passed)
        return dup;
    sadzba = *formatted;
    return CEditCheck::ok();
}

CEditCheck CTypHrobovSadzbaEditor::checkDatum(QString &datum, bool focusToRate, const QDate &today) const
{
    if (datum.trimmed().isEmpty() && focusToRate)
        datum = CService::dateToStr(today);
    // Commas first: "5,3" is a day and a month like "5.3".
    QString t = datum.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // With today in March, "5" becomes the 5th of March this year, and "5,7", by now "5.7", the
    // 5th of July this year.
    t = CService::getSelectedDateInStr(t, today);
    const QDate d = CService::toDate(t);
    if (!d.isValid()) {
        datum = t;
        return CEditCheck::fail(QStringLiteral("Platnosť od: ") + msg(3) + QLatin1Char(' ') + CService::dateToStr(today) +
                                    QLatin1Char(' '),
                                QStringLiteral("003"), Datum);
    }
    datum = CService::dateToStr(d);
    return duplicate(datum, Datum);
}

CEditCheck CTypHrobovSadzbaEditor::checkAll(QString &sadzba, QString &datum, const QDate &today) const
{
    // The rate check sees the date as typed; checkDatum then completes it and repeats the
    // duplicate test on the final date.
    CEditCheck c = checkSadzba(sadzba, datum);
    if (c.passed)
        c = checkDatum(datum, false, today);
    return c;
}

qint64 CTypHrobovSadzbaEditor::save(const QString &sadzba, const QString &datum)
{
    try {
        const QDate d = CService::toDate(datum);
        const auto eur = CRateText::format(sadzba, 3);
        if (!d.isValid() || !eur)
            throw CKolvaryException(QStringLiteral("Sadzba alebo dátum nie sú platné."));
        // aDatum holds the date as a number, 5 March 2024 as 20240305, so sorting by it follows
        // the calendar, which sorting the text "05.03.2024" would not.
        QVariantMap row{{QStringLiteral("TypHrobFK"), m_typHrobFK},
                        {QStringLiteral("Datum"), CService::dateToStr(d)},
                        {QStringLiteral("SadzbaEUR"), *eur},
                        {QStringLiteral("SadzbaSKK"), *CRateText::crowns(*eur, 3)},
                        {QStringLiteral("aDatum"), d.toString(QStringLiteral("yyyyMMdd")).toLongLong()}};
        if (isInsert())
            return m_rates.appendRow(row);
        m_rates.updateRow(m_rowKey, row);
        return m_rowKey;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddEditTypHrobovSadzby.ulozitUdaje"));
    }
}
