/*
 * Holds one lease period in memory while it is edited and keeps its end date, rate and amount due
 * in step with the length, start and issue date. open copies the working row into m_stored and
 * m_values; typed and computed values then pass through put, which is what marks the period dirty.
 * check corrects a field's text, recomputes what depends on it and returns a failure as a value,
 * and checkAll repeats this for the whole period. Only post writes m_values to the working row, so
 * open must have succeeded first; discard goes back to m_stored.
 */
#include "CObdobieEditing.h"

#include "CErrorText.h"
#include "CLeaseFee.h"
#include "CMoneyRules.h"
#include "CService.h"
#include "CSqlTenantsPeriods.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// The names double as keys of m_values, so they must match the field names the working table
// reports. The empty string is reached only by a value outside the enum.
const char *columnOf(CObdobieEditing::Field f)
{
    switch (f) {
    case CObdobieEditing::Field::PoplatokNaRok: return "PoplatokNaRok";
    case CObdobieEditing::Field::PrenajateOd: return "PrenajateOd";
    case CObdobieEditing::Field::PrenajateDo: return "PrenajateDo";
    case CObdobieEditing::Field::Vystaveni: return "Vystaveni";
    case CObdobieEditing::Field::Splatnost: return "Splatnost";
    }
    return "";
}

QString msg(int n) { return CErrorText::instance().getErrorMsg(n); }

CPlatbaCheck badDate(const QDate &today)
{
    // The given day is appended to the message, so the refusal carries a date in the form the
    // fields show.
    return CPlatbaCheck::fail(msg(6) + CService::dateToStr(today) + QLatin1Char(' '), QStringLiteral("06"));
}

// A typed date completed and with "," read as ".".
QString completed(const QString &text, const QDate &today)
{
    QString t = CService::getAdvantageDateInStr(text, today);
    return t.replace(QLatin1Char(','), QLatin1Char('.'));
}

// The number of years of a period: a whole number above 0 ("10,0" and "10.0" read as 10).
CPlatbaCheck pocetRokov(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return CPlatbaCheck::fail(QStringLiteral("Poplatok na dobu ") + msg(3), QStringLiteral("03"));
    bool ok = false;
    const double years = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // "2,5" becomes 2.5, differs from its floor and is refused with message 10. The upper bound
    // also turns away infinity, which equals its own floor, and keeps the later cast to qint64
    // within range.
    if (!ok || years != std::floor(years) || std::abs(years) > 1e9)
        return CPlatbaCheck::fail(QStringLiteral("Poplatok na dobu ") + msg(10), QStringLiteral("10"));
    if (years <= 0)
        return CPlatbaCheck::fail(msg(17), QStringLiteral("17"));
    return CPlatbaCheck::ok(QString::number(static_cast<qint64>(years)));
}

QString numberText(const QVariant &v)
{
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

} // namespace

CObdobieEditing::CObdobieEditing(TDMDefault &dm, CWorkingTable &obdobie, QString placesTable, Settings settings)
    : m_dm(dm), m_obdobie(obdobie), m_places(std::move(placesTable)), m_settings(std::move(settings))
{
}

bool CObdobieEditing::open(const QString &lehotaId, const QString &zmlId, const QDate &zmlOd)
{
    m_lehotaId = lehotaId;
    m_zmlId = zmlId;
    m_zmlOd = zmlOd;
    bool ok = false;
    const qint64 id = lehotaId.toLongLong(&ok);
    // An ID text that is not a number is looked up as -1. A negative key means there is no such
    // row; the method then leaves before touching m_stored and m_values.
    m_rowKey = m_obdobie.rowKeyOfId(ok ? id : -1);
    if (m_rowKey < 0)
        return false;
    const QSqlRecord r = m_obdobie.row(m_rowKey);
    // By the table's own field names: engines differ in the letter case of the names they report.
    m_stored.clear();
    for (const WorkField &f : m_obdobie.fields()) {
        QVariant v = r.value(f.name);
        // SQLite gives a date column back as its ISO text.
        if (f.type == DbColumnType::Date && v.typeId() == QMetaType::QString)
            v = v.toString().isEmpty() ? QVariant() : QVariant(QDate::fromString(v.toString().left(10), Qt::ISODate));
        m_stored.insert(f.name, v);
    }
    m_values = m_stored;
    m_dirty = false;
    // The builder gets the table name with its first four characters replaced by "#":
    // "tmp_TempObdobie" is passed as "#TempObdobie". A positive count marks the period as new,
    // which is what later allows dropNewPlaceholder to delete anything.
    QSqlQuery q = SqlStatement(CSqlTenantsPeriods::selectLehotaEmthyRowInDB(id, zmlId.toLongLong(), QLatin1Char('#') + m_obdobie.name().mid(4)))
                      .exec(m_obdobie.database());
    m_newPeriod = q.next() && q.value(0).toInt() > 0;
    return true;
}

bool CObdobieEditing::hasPredpis() const
{
    // An amount of 0 counts as present; only null means that none has been set.
    return !m_values.value(QStringLiteral("Predpis")).isNull();
}

QDate CObdobieEditing::date(Field f) const
{
    // A null value, or a kept text that is not an ISO date, comes out as an invalid date, so
    // callers test isValid before they calculate with it.
    return m_values.value(QString::fromLatin1(columnOf(f))).toDate();
}

QDate CObdobieEditing::vystaveni() const
{
    return date(Field::Vystaveni);
}

QString CObdobieEditing::text(Field f) const
{
    const QVariant v = m_values.value(QString::fromLatin1(columnOf(f)));
    // The length is a text column: shown as typed, so a wrong one can be corrected.
    if (f == Field::PoplatokNaRok)
        return v.typeId() == QMetaType::QString ? v.toString() : numberText(v);
    // A date that did not convert is kept as typed, so the user can correct it.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return v.isNull() ? QString() : CService::dateToStr(v.toDate());
}

QString CObdobieEditing::sadzbaText() const
{
    return numberText(m_values.value(QStringLiteral("PracovnaSadzb")));
}

QString CObdobieEditing::predpisText() const
{
    return numberText(m_values.value(QStringLiteral("Predpis")));
}

void CObdobieEditing::setText(Field f, const QString &text)
{
    // Three outcomes: blank text is stored as null, a readable date as a QDate, and other text as
    // typed, so that check can refuse it while the clerk still sees it.
    const QString column = QString::fromLatin1(columnOf(f));
    QVariant v;
    if (f == Field::PoplatokNaRok) {
        v = text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
    } else {
        const QDate d = CService::toDate(text);
        v = text.trimmed().isEmpty() ? QVariant() : d.isValid() ? QVariant(d) : QVariant(text);
    }
    put(column, v);
}

// A value counts as changed only when it reads differently: a stored 10 and a typed "10" are the same,
// so passing through a field changes nothing.
void CObdobieEditing::put(const QString &column, const QVariant &v)
{
    // Both sides are reduced to one text form: the number 10 and the text "10.0" both give "10",
    // and null equals an empty text. "10,0" does not parse as a number, so it differs from "10"
    // and replaces it.
    const auto shown = [](const QVariant &x) {
        if (x.isNull())
            return QString();
        switch (x.typeId()) {
        case QMetaType::QDate: return CService::dateToStr(x.toDate());
        case QMetaType::QString: {
            bool number = false;
            const double d = x.toString().trimmed().toDouble(&number);
            return number ? QString::number(d, 'g', 15) : x.toString();
        }
        default: return x.canConvert<double>() ? QString::number(x.toDouble(), 'g', 15) : x.toString();
        }
    };
    if (shown(m_values.value(column)) == shown(v))
        return;
    m_values.insert(column, v);
    // Typing the old value back does not clear the flag: going from 10 to 12 and back to 10 leaves
    // the period dirty until discard, post or a new open.
    m_dirty = true;
}

void CObdobieEditing::discard()
{
    // m_stored is the row as opened or as last posted, so computed rate, amount and end date are
    // undone together with the typed fields.
    m_values = m_stored;
    m_dirty = false;
}

void CObdobieEditing::recomputeEnd()
{
    // Without a valid start there is nothing to count from, and the previous end date stays.
    const QDate od = date(Field::PrenajateOd);
    if (!od.isValid())
        return;
    put(QStringLiteral("PrenajateDo"), CMoneyRules::prenajateDo(od, numberText(m_values.value(QStringLiteral("PoplatokNaRok")))));
}

void CObdobieEditing::recomputeFee()
{
    // While the rate may not change, the amount due follows only a changed length: a stored period the
    // clerk only passes through keeps its amount.
    if (!mayUpdateSadzba()
        && numberText(m_values.value(QStringLiteral("PoplatokNaRok"))) == numberText(m_stored.value(QStringLiteral("PoplatokNaRok"))))
        return;
    // The rate depends on the start, the issue date and the types of the contract's places. If it
    // may change but the start is not valid yet, the present rate is kept and the amount is still
    // computed from it.
    const QDate od = date(Field::PrenajateOd);
    if (mayUpdateSadzba() && od.isValid()) {
        const QStringList typy = CLeaseFee::typyMiestZmluvy(m_dm.getAdsConnection(), m_places, m_zmlId.toLongLong());
        put(QStringLiteral("PracovnaSadzb"), CLeaseFee::pracovnaSadzba(m_dm.getAdsConnection(), typy, od, vystaveni()));
    }
    // A missing rate counts as 0 here.
    const double rate = m_values.value(QStringLiteral("PracovnaSadzb")).toDouble();
    put(QStringLiteral("Predpis"), CMoneyRules::predpis(rate, numberText(m_values.value(QStringLiteral("PoplatokNaRok"))),
                                                         m_settings.jednoRazPopl));
}

QDate CObdobieEditing::latestEndOfOtherPeriods() const
{
    // Over the contract editor's own period rows: a new contract's periods exist only there.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT MAX(PrenajateDo) FROM %1 WHERE ZmluvaID = ? AND ID <> ?").arg(m_obdobie.name()),
                               {m_zmlId.toLongLong(), m_lehotaId.toLongLong()})
                      .exec(m_obdobie.database());
    // MAX over no rows still returns one row holding null, which becomes an invalid date; the
    // start check reads that as no lower limit.
    return q.next() ? q.value(0).toDate() : QDate();
}

CPlatbaCheck CObdobieEditing::check(Field f, const QDate &today)
{
    // Each case stores the corrected text before judging it, so the corrections remain in m_values
    // even when the check fails.
    switch (f) {
    case Field::PoplatokNaRok: {
        // The length is the first field of a new period, so it cannot wait for the start: it is checked
        // on its own (a whole number of years above 0), and the start has its own check.
        if (text(Field::PoplatokNaRok).isEmpty())
            setText(Field::PoplatokNaRok, m_settings.tleciaDoba);
        const CPlatbaCheck years = pocetRokov(text(Field::PoplatokNaRok));
        if (!years.passed)
            return years;
        // The normalised number must be stored before the two recomputations: they read the length
        // through numberText, which would turn "10,0" into 0.
        setText(Field::PoplatokNaRok, years.value);
        recomputeEnd();
        recomputeFee();
        return CPlatbaCheck::ok();
    }
    case Field::PrenajateOd: {
        setText(Field::PrenajateOd, completed(text(Field::PrenajateOd), today));
        // Both calls cope with a start that did not convert: the end date and the rate then keep
        // their values, and the refusal follows below.
        recomputeEnd();
        recomputeFee();
        const QDate od = date(Field::PrenajateOd);
        if (!od.isValid())
            return badDate(today);
        // A start on the very day another period ends is accepted. With a latest end of
        // 31.12.2024, 31.12.2024 passes and 30.12.2024 gives message 21.
        const QDate latest = latestEndOfOtherPeriods();
        if (latest.isValid() && od < latest)
            return CPlatbaCheck::fail(msg(21), QStringLiteral("21"));
        return CPlatbaCheck::ok();
    }
    case Field::PrenajateDo:
        // The end date is derived, so with a valid start any text put into this field is
        // overwritten.
        recomputeEnd();
        return CPlatbaCheck::ok();
    case Field::Vystaveni: {
        const QString typed = completed(text(Field::Vystaveni), today);
        // A blank issue date becomes the given day. The fee is recomputed only after the date has
        // passed both tests, so a refused date leaves rate and amount alone.
        setText(Field::Vystaveni, typed.isEmpty() ? CService::dateToStr(today) : typed);
        const QDate d = vystaveni();
        if (!d.isValid())
            return badDate(today);
        if (m_zmlOd.isValid() && d < m_zmlOd)
            return CPlatbaCheck::fail(msg(33), QStringLiteral("33"));
        recomputeFee();
        return CPlatbaCheck::ok();
    }
    case Field::Splatnost: {
        const QString typed = completed(text(Field::Splatnost), today);
        // A blank due date is derived from the issue date and the configured number of days. If
        // the issue date is unusable too, the field stays blank and is refused as a bad date. A
        // due date equal to the issue date passes.
        if (typed.isEmpty() && vystaveni().isValid())
            put(QStringLiteral("Splatnost"), CMoneyRules::splatnost(vystaveni(), m_settings.lehotaSplatnost));
        else
            setText(Field::Splatnost, typed);
        const QDate d = date(Field::Splatnost);
        if (!d.isValid())
            return badDate(today);
        if (vystaveni().isValid() && d < vystaveni())
            return CPlatbaCheck::fail(msg(24), QStringLiteral("24"));
        return CPlatbaCheck::ok();
    }
    }
    return CPlatbaCheck::ok();
}

CPlatbaCheck CObdobieEditing::checkAll(const QDate &today, Field *failed)
{
    // The order matters: the due date's default and lower limit rest on the issue date, which must
    // be corrected first. The issue date's check also recomputes the fee once the length and start
    // have passed.
    for (Field f : {Field::PoplatokNaRok, Field::PrenajateOd, Field::PrenajateDo, Field::Vystaveni, Field::Splatnost}) {
        const CPlatbaCheck c = check(f, today);
        if (!c.passed) {
            if (failed)
                *failed = f;
            return c;
        }
    }
    return CPlatbaCheck::ok();
}

void CObdobieEditing::post()
{
    QVariantMap v = m_values;
    // The row is addressed by m_rowKey, so the key is taken out of the values to be written.
    v.remove(CWorkingTable::rowKeyName());
    m_obdobie.updateRow(m_rowKey, v);
    // Reached only after the update returned: if it throws, the period stays dirty and discard
    // still restores the earlier values.
    m_stored = m_values;
    m_dirty = false;
}

void CObdobieEditing::dropNewPlaceholder()
{
    if (!m_newPeriod)
        return;
    const qint64 id = m_lehotaId.toLongLong();
    // The emptiness is asked again, this time through the data module, because m_newPeriod dates
    // from open: a Lehota row that no longer counts as empty is kept.
    QSqlQuery q = m_dm.getDataSet(CSqlTenantsPeriods::selectLehotaEmthyRow(id));
    if (q.next() && q.value(0).toInt() > 0)
        m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM Lehota WHERE ID = ?"), {id}));
}

QString CObdobieEditing::sadzbaLabel() const
{
    return CMoneyRules::sadzbaLabel(vystaveni(), m_settings.jednoRazPopl);
}

QString CObdobieEditing::predpisLabel() const
{
    return CMoneyRules::predpisLabel(vystaveni());
}
