/*
 * Edits a grave type together with its dated rates. add or edit loads the type and copies its
 * rates into a working table, deleteRate changes just that copy, and save writes the type and the
 * remaining rates in one script. m_snapshot keeps the rates as loaded: comparing it with the
 * working table tells whether rates changed and which ones save has to delete. add or edit has to
 * come first, and checkAll before save, which does not check.
 */
#include "CTypHrobovEditor.h"

#include "CCodeListSave.h"
#include "CControlFields.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CRateText.h"
#include "CSQLCommand.h"
#include "CSqlDialect.h"
#include "CService.h"
#include "TDMDefault.h"

#include <algorithm>

namespace {
QString msg(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}

// A null column gives an empty text, and a text that is no number is kept as it stands.
QString threeDecimals(const QVariant &v)
{
    return v.isNull() ? QString() : CRateText::format(v.toString(), 3).value_or(v.toString());
}

// What makes a rate: its date and its euro amount (the crown amount follows from it).
QList<std::pair<QDate, QString>> rateSet(const QList<CTypHrobovEditor::Rate> &rates)
{
    QList<std::pair<QDate, QString>> out;
    for (const CTypHrobovEditor::Rate &r : rates)
        out.append({CService::toDate(r.datum), r.sadzbaEur});
    // Sorted so that the order of the rows does not count as a change; two equal rates still
    // differ from one.
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

CTypHrobovEditor::CTypHrobovEditor(TDMDefault &dm) : m_dm(dm) {}

CTypHrobovEditor::~CTypHrobovEditor()
{
    try {
        if (m_rates.isValid() && m_dm.isConnected())
            m_rates.drop();
    } catch (...) {
        // The working table ends with its connection anyway.
    }
}

void CTypHrobovEditor::add()
{
    m_globID = -1;
    m_loaded = {};
    openRates({});
}

void CTypHrobovEditor::edit(const QString &parID, const QString &typ, const QString &popis, const QString &sadzbaEur,
                            const QString &datum)
{
    bool ok = false;
    const qint64 id = parID.trimmed().toLongLong(&ok);
    m_globID = ok ? id : 0;
    // Same three-decimal form as currentRate returns ("10" becomes "10.000"), since isChanged
    // compares the texts.
    const QString rate = sadzbaEur.isEmpty() ? QString() : CRateText::format(sadzbaEur, 3).value_or(sadzbaEur);
    m_loaded = {typ, popis, rate, datum};
    openRates(typ);
}

void CTypHrobovEditor::openRates(const QString &typ)
{
    try {
        QSqlDatabase db = m_dm.getAdsConnection();
        const QString name = CGlobalVar::getTempTypHrobovSadzbyAdsTableName();
        CWorkingTable::drop(db, name);
        m_rates = CControlFields::CreateAdsTableTypHrobovSadzby(db, name);
        // A new type has no rates yet: rates stored under an empty code belong to no type.
        if (!typ.isEmpty()) {
            QSqlQuery ds = m_dm.getDataSet(CSQLCommand::getTypHrobovSadzbyByTypHrobFK(typ));
            CControlFields::setAdsTableTypHrobovSadzby(ds, m_rates);
        }
        // Read back from the working table, so both sides of the later comparison have the same
        // form and ratesChanged starts out false.
        m_snapshot = rateRows();
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddEditTypHrobov.openAdsTableTypHrobovSadzby"));
    }
}

QList<CTypHrobovEditor::Rate> CTypHrobovEditor::rateRows() const
{
    QList<Rate> out;
    if (!m_rates.isValid())
        return out;
    for (const QSqlRecord &r : m_rates.rows())
        out << Rate{r.value(QStringLiteral("Datum")).toString(), threeDecimals(r.value(QStringLiteral("SadzbaEUR"))),
                    threeDecimals(r.value(QStringLiteral("SadzbaSKK")))};
    return out;
}

std::pair<QString, QString> CTypHrobovEditor::currentRate(const QDate &today) const
{
    const QList<Rate> rows = rateRows();
    if (rows.isEmpty())
        return {};
    // A rate without a valid date counts as one year from today. The latest date wins, future ones
    // included: with 2020, 2035 and 2030 the second row is taken, and of equal dates the first.
    auto dateOf = [&today](const Rate &r) {
        const QDate d = CService::toDate(r.datum);
        return d.isValid() ? d : today.addYears(1);
    };
    int taken = 0;
    for (int i = 1; i < rows.size(); ++i)
        if (dateOf(rows.at(i)) > dateOf(rows.at(taken)))
            taken = i;
    return {rows.at(taken).sadzbaEur, rows.at(taken).datum};
}

bool CTypHrobovEditor::ratesChanged() const
{
    return rateSet(rateRows()) != rateSet(m_snapshot);
}

bool CTypHrobovEditor::isChanged(const Values &v) const
{
    return isNew() || v.typ != m_loaded.typ || v.popis != m_loaded.popis || v.sadzbaEur != m_loaded.sadzbaEur ||
           v.datum != m_loaded.datum || ratesChanged();
}

CEditCheck CTypHrobovEditor::checkTyp(const QString &typ)
{
    if (typ.trimmed().isEmpty())
        return CEditCheck::fail(QStringLiteral("Typ: ") + msg(16) + QStringLiteral("!!"), QStringLiteral("???"), Typ);
    QSqlQuery q = m_dm.getDataSet(SqlStatement(
        QStringLiteral("SELECT COUNT(ID) AS num FROM TypHrobov WHERE Typ = ? AND NOT (ID = ?)"), {typ, m_globID}));
    if (q.next() && q.value(0).toLongLong() > 0)
        return CEditCheck::fail(QStringLiteral("Typ: Duplicita !!"), QStringLiteral("???"), Typ);
    return CEditCheck::ok();
}

CEditCheck CTypHrobovEditor::checkPopis(const QString &popis) const
{
    if (popis.trimmed().isEmpty())
        return CEditCheck::fail(QStringLiteral("Popis: ") + msg(16) + QStringLiteral("!!"), QStringLiteral("???"), Popis);
    return CEditCheck::ok();
}

CEditCheck CTypHrobovEditor::checkAll(const Values &v)
{
    CEditCheck c = checkTyp(v.typ);
    if (c.passed)
        c = checkPopis(v.popis);
    if (c.passed && (v.sadzbaEur.isEmpty() || !CService::IsFloat(v.sadzbaEur)))
        c = CEditCheck::fail(QStringLiteral("Sadzba EUR: ") + msg(16) + QStringLiteral("!!"), QStringLiteral("???"),
                             SadzbaEUR);
    // Counts the rows of the working table, so a type whose rates were all deleted in the editor
    // is refused here.
    if (c.passed && m_rates.rowCount() == 0)
        c = CEditCheck::fail(msg(69) + QStringLiteral("!!"), QStringLiteral("069"), Rates);
    return c;
}

void CTypHrobovEditor::deleteRate(qint64 rowKey)
{
    // Only the working copy loses the row; save deletes the stored rate, which it finds in
    // m_snapshot but no longer among the rows.
    m_rates.removeRow(rowKey);
}

qint64 CTypHrobovEditor::save(const Values &v)
{
    try {
        // "10" gives "301.26"; the fallback is for a text that is no number.
        const QString skk = CRateText::crowns(v.sadzbaEur, 2).value_or(QStringLiteral("0.00"));
        const QList<Rate> rows = rateRows();
        QList<QDate> kept;
        for (const Rate &r : rows)
            kept << CService::toDate(r.datum);
        // The script is built once the ID is known, since the type's row carries it. m_globID is
        // set only when the write succeeds, so a new type stays new after a failure.
        m_globID = CCodeListSave::write(
            m_dm, QStringLiteral("TypHrobov"), isNew() ? OptId() : OptId(m_globID), [&](qint64 id) {
                SqlScript s{CSQLCommand::getInsertIntoTypHrobov(TypHrobovRow{id, v.typ, v.popis, Eur(v.sadzbaEur), Skk(skk)})};
                // New rates take MAX(ID) + 1: no other save may take the same number meanwhile.
                const QString lock = CSqlDialect::of(m_dm.getAdsConnection()).lockTableForInsert(QStringLiteral("TypHrobovSadzby"));
                if (!lock.isEmpty())
                    s << SqlStatement(lock);
                for (const Rate &r : rows)
                    s << CSQLCommand::getInsertIntoTypHrobovSadzby(
                        TypHrobovSadzbaRow{v.typ, CService::toDate(r.datum), Eur(r.sadzbaEur), Skk(r.sadzbaSkk)});
                // Rates loaded with the type and no longer in the table are removed.
                for (const Rate &r : m_snapshot) {
                    // Matched by date: with loaded rates of 2020 and 2022 and only 2022 left, one
                    // delete for 2020 is added. A rate without a valid date is skipped, as the
                    // delete finds its row by date.
                    const QDate d = CService::toDate(r.datum);
                    if (d.isValid() && !kept.contains(d))
                        s << SqlStatement(QStringLiteral("DELETE FROM TypHrobovSadzby WHERE TypHrobFK = ? AND Datum = ?"),
                                          {m_loaded.typ, CSqlCatalogueBase::date(d)});
                }
                return s;
            });
        // Moved on only after the write: the script above still needs the old m_loaded and
        // m_snapshot, and a failed save keeps them for the next try.
        m_loaded = v;
        m_snapshot = rows;
        return m_globID;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddEditTypHrobov.ulozitUdaje"));
    }
}
