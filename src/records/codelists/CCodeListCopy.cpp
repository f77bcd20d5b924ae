/*
 * Mirrors a code list from the database into a working table. The constructor creates the table,
 * rebuild fills it, and refresh passes the rows changed since m_lastStamp through the same merge.
 * The layout supplies what differs between lists, such as the source query and the fields. Both
 * readers keep the new stamp only after the merge, so a failed refresh is repeated from the old
 * one.
 */
#include "CCodeListCopy.h"

#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

#include <QSqlRecord>

CCodeListCopy::Layout CCodeListCopy::cintoriny()
{
    return {QStringLiteral("Cintorin"),
            CGlobalVar::getTempCintorinyAdsTableName(),
            &CControlFields::CreateAdsTableCintoriny,
            [](const QDateTime &since) { return CSQLCommand::getCintoriny(since); },
            {QStringLiteral("Cislo"), QStringLiteral("Nazov"), QStringLiteral("Adresa")},
            QStringLiteral("Cislo")};
}

CCodeListCopy::Layout CCodeListCopy::typyHrobov()
{
    return {QStringLiteral("TypHrobov"),
            CGlobalVar::getTempTypHrobovAdsTableName(),
            &CControlFields::CreateAdsTableTypHrobov,
            [](const QDateTime &since) { return CSQLCommand::getTypHrobovLefJoinTypHrobovSadzby(since); },
            {QStringLiteral("Typ"), QStringLiteral("Popis"), QStringLiteral("SadzbaSKK"), QStringLiteral("SadzbaEUR"),
             QStringLiteral("Datum"), QStringLiteral("aTyp")},
            QStringLiteral("aTyp")};
}

CCodeListCopy::CCodeListCopy(TDMDefault &dm, Layout layout) : m_dm(dm), m_layout(std::move(layout))
{
    QSqlDatabase db = m_dm.getAdsConnection();
    CWorkingTable::drop(db, m_layout.workingName);
    m_table = m_layout.create(db, m_layout.workingName);
}

CCodeListCopy::~CCodeListCopy()
{
    try {
        if (m_dm.isConnected())
            m_table.drop();
    } catch (...) {
        // The copy ends with its connection anyway.
    }
}

QDateTime CCodeListCopy::readStamp()
{
    QSqlQuery q = m_dm.getDataSet(
        SqlStatement(QStringLiteral("SELECT lstModNum FROM SynchTables WHERE tbName = ?"), {m_layout.table}));
    if (!q.next() || q.value(0).isNull())
        return {};
    const QVariant v = q.value(0);
    // The stamp may arrive as a date-time or as text; text goes through the catalogue's parser.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return CSqlCatalogueBase::parseStamp(v.toString());
}

void CCodeListCopy::rebuild()
{
    // The stamp is taken before the rows: a change committed between the two is read again by the
    // next refresh instead of being missed.
    const QDateTime stamp = readStamp();
    m_table.clear();
    merge(m_layout.source({}));
    m_lastStamp = stamp;
}

void CCodeListCopy::refresh()
{
    const QDateTime stamp = readStamp();
    // While m_lastStamp is invalid the source returns all rows, so such a refresh reads the whole
    // table.
    merge(m_layout.source(m_lastStamp));
    m_lastStamp = stamp;
}

void CCodeListCopy::merge(const SqlStatement &source)
{
    QSqlQuery ds = m_dm.getDataSet(source);
    const QStringList fields = m_table.fieldNames();
    while (ds.next()) {
        const QSqlRecord r = ds.record();
        QVariantMap values;
        for (const QString &f : fields)
            if (r.indexOf(f) >= 0)
                values.insert(f, r.value(f));
        // A negative key means the ID is not listed yet. Rows read again because they carry the
        // last stamp itself are found by ID and updated, not added twice.
        const qint64 key = m_table.rowKeyOfId(r.value(QStringLiteral("ID")));
        if (key < 0) {
            m_table.appendRow(values);
        } else {
            QVariantMap changed;
            // Other columns of a listed row keep their values. The source must deliver each merged
            // field: a missing one would be passed on as an invalid value.
            for (const QString &f : m_layout.mergedFields)
                changed.insert(f, values.value(f));
            m_table.updateRow(key, changed);
        }
    }
}
