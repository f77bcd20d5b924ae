#include "CBulkRewrite.h"

#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "SqlStatement.h"

#include <QSqlQuery>

namespace {

void run(const QSqlDatabase &db, const SqlScript &script)
{
    for (const SqlStatement &st : script)
        if (!st.isEmpty())
            st.exec(db);
}

const QString kContractList = QStringLiteral("tbDataZmluva");

} // namespace

CBulkRewrite::CBulkRewrite(QSqlDatabase db, const QStringList &tables, Indexes indexes)
    : m_db(std::move(db)), m_dialect(CSqlDialect::of(m_db)), m_indexes(indexes)
{
    const QStringList present = m_db.tables();
    bool feedsList = false;
    for (const QString &t : tables) {
        if (!present.contains(t, Qt::CaseInsensitive) || !CDbSchema::organisationTable(t))
            continue;
        m_tables << CDbSchema::organisationTable(t)->name;
        feedsList = feedsList || CDbTriggers::contractListSources().contains(t, Qt::CaseInsensitive);
    }
    if (feedsList && !m_tables.contains(kContractList) && present.contains(kContractList, Qt::CaseInsensitive))
        m_tables << kContractList;
    m_setAside = mayAlterTables();
    if (!m_setAside) {
        // Row by row with the triggers at work: slower, the same result.
        emptyTables();
        return;
    }
    if (m_dialect.isPostgres()) {
        // The lock under which the triggers move the stamps at commit, held from here: no other writer
        // moves them until these rows are in. The rows are stamped as they are written, so the lists
        // also learn that this write is open from now on.
        SqlStatement(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(CDbTriggers::StampLockKey)).exec(m_db);
        CDbTriggers::markOpenWrite().exec(m_db);
    }
    run(m_db, CDbTriggers::dropStatements(m_dialect, m_tables));
    // SQLite's trigram table of the deceased's keys has triggers of its own: it goes with the others and is
    // made anew from the keys at the end.
    if (m_tables.contains(QStringLiteral("Zosnuly")) && m_dialect.isSqlite())
        run(m_db, CDbTriggers::dropDeceasedTrigramStatements(m_dialect));
    if (m_indexes == Indexes::BuiltAfterFill) {
        // One sort per index after the fill costs less than keeping every index in order row by row.
        for (const QString &t : std::as_const(m_tables))
            for (const DbIndex &ix : CDbSchema::organisationTable(t)->indexes)
                SqlStatement(QStringLiteral("DROP INDEX IF EXISTS ") + ix.name).exec(m_db);
        // The indexes of the deceased's search key too: the key is set for every row at the end, and the
        // trigram index would take a key set row by row word by word.
        if (m_tables.contains(QStringLiteral("Zosnuly"))) {
            CDbTriggers::dropDeceasedSearchIndex().exec(m_db);
            if (m_dialect.isPostgres())
                run(m_db, CDbTriggers::dropDeceasedTrigramStatements(m_dialect));
        }
        m_indexesBuilt = false;
    }
    emptyTables();
}

void CBulkRewrite::emptyTables()
{
    for (const QString &t : std::as_const(m_tables)) {
        // Table names come from the schema.
        SqlStatement(QStringLiteral("DELETE FROM ") + t).exec(m_db);
    }
}

bool CBulkRewrite::mayAlterTables() const
{
    if (!m_dialect.isPostgres() || m_tables.isEmpty())
        return true;
    // Only the owner of a table (or a member of the owning role) may drop and create its triggers
    // and indexes; a clerk with every right on the rows may still replace them.
    QStringList marks;
    QVariantList names;
    for (const QString &t : m_tables) {
        marks << QStringLiteral("?");
        names << t.toLower();
    }
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema()"
                                              " AND lower(tablename) IN (%1) AND NOT pg_has_role(tableowner, 'USAGE')")
                                   .arg(marks.join(QStringLiteral(", "))),
                               names)
                      .exec(m_db);
    return q.next() && q.value(0).toLongLong() == 0;
}

void CBulkRewrite::buildIndexes()
{
    if (m_indexesBuilt)
        return;
    for (const QString &t : std::as_const(m_tables))
        run(m_db, CDbSchema::indexStatements(*CDbSchema::organisationTable(t)));
    m_indexesBuilt = true;
}

void CBulkRewrite::finish()
{
    if (!m_setAside)
        return; // the triggers did their work row by row
    // The rows written are stamped and keyed before the indexes set aside are built: each index then
    // sorts rows that change no more, instead of taking every change row by row.
    auto stampUnstamped = [&](const QString &t) {
        const SqlStatement stamp = CDbTriggers::stampUnstampedRows(t, m_dialect);
        if (!stamp.isEmpty())
            stamp.exec(m_db);
    };
    const bool deceased = m_tables.contains(QStringLiteral("Zosnuly"));
    if (deceased) {
        // The deceased's search key, which their triggers keep (a database of an older version lacks it).
        if (CDbTriggers::keepsDeceasedSearch(m_db)) {
            run(m_db, CDbTriggers::fillDeceasedSearch(m_db));
            CDbTriggers::deceasedSearchIndex().exec(m_db);
        } else {
            run(m_db, CDbTriggers::deceasedSearchStatements(m_dialect));
        }
    }
    for (const QString &t : std::as_const(m_tables))
        if (t != kContractList)
            stampUnstamped(t);
    // tbDataZmluva's fill looks its rows up by its key index.
    buildIndexes();
    // The triggers made again below count and log into these (a database of an older version lacks them).
    run(m_db, CDbTriggers::bookkeepingStatements(m_dialect));
    fillContractList();
    if (m_tables.contains(kContractList))
        stampUnstamped(kContractList);
    if (deceased)
        run(m_db, CDbTriggers::deceasedTrigramStatements(m_db));
    const QStringList &stamped = CDbSchema::stampedTables();
    for (const QString &t : std::as_const(m_tables)) {
        if (!stamped.contains(t))
            continue;
        QSqlQuery any = SqlStatement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t)).exec(m_db);
        if (any.next()) {
            CDbTriggers::moveTableStamp(QStringLiteral("SynchTables"), t, m_dialect).exec(m_db);
            CDbTriggers::countTableChange(t).exec(m_db);
        }
        CDbTriggers::moveTableStamp(QStringLiteral("DeleteSynchTables"), t, m_dialect).exec(m_db);
        CDbTriggers::logTableEmptied(t, m_dialect).exec(m_db);
    }
    run(m_db, CDbTriggers::triggerStatements(m_dialect, m_tables));
}

void CBulkRewrite::fillContractList()
{
    // It only adds the rows missing, so a second fill finds nothing to add.
    if (m_setAside && m_tables.contains(kContractList))
        CDbTriggers::contractListFill(m_dialect).exec(m_db);
}
