#include "CPostgresSchemaUpdate.h"

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString marker = QStringLiteral("CPostgresSchemaUpdate");

// Name and body of one of the program's function definitions ("CREATE FUNCTION name(...) ... $f$ body $f$").
struct FunctionText {
    QString name;
    QString body;
};

FunctionText functionText(const QString &definition)
{
    static const QRegularExpression name(QStringLiteral("^CREATE FUNCTION (\\w+)\\("));
    static const QRegularExpression body(QStringLiteral("\\$f\\$(.*)\\$f\\$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch n = name.match(definition);
    const QRegularExpressionMatch b = body.match(definition);
    if (!n.hasMatch() || !b.hasMatch())
        throw CKolvaryException(QStringLiteral("unexpected function definition: ") + definition.left(60), marker);
    return {n.captured(1), b.captured(1)};
}

QStringList namesOf(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw CKolvaryException(q.lastError().text(), marker);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

CPostgresSchemaUpdate::CPostgresSchemaUpdate(QSqlDatabase db)
    : m_db(std::move(db))
{
}

SqlScript CPostgresSchemaUpdate::pendingStatements(Summary *summary) const
{
    if (!CSqlDialect::of(m_db).isPostgres())
        throw CKolvaryException(QStringLiteral("Aktualizácia funkcií a indexov sa týka len databázy na serveri PostgreSQL"), marker);
    const QStringList tables = m_db.tables();
    if (!tables.contains(QStringLiteral("Zmluva"), Qt::CaseInsensitive))
        throw CKolvaryException(QStringLiteral("Databáza %1 nie je databázou organizácie (chýba tabuľka Zmluva)").arg(m_db.databaseName()),
                                marker);

    Summary found;
    SqlScript script;
    // The texts PostgreSQL keeps are the bodies as they were written, so an unchanged function compares equal.
    // Every one of them is declared parallel safe; an earlier version's, with the same body, was not.
    QSqlQuery same(m_db);
    same.setForwardOnly(true);
    same.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                "WHERE n.nspname = current_schema() AND p.proname = ? AND p.prosrc = ? "
                                "AND p.proparallel = 's'"));
    for (const SqlStatement &definition : CDbFunctions::postgresDefinitions()) {
        const FunctionText f = functionText(definition.sql);
        same.addBindValue(f.name.toLower());
        same.addBindValue(f.body);
        if (!same.exec() || !same.next())
            throw CKolvaryException(same.lastError().text(), marker);
        if (same.value(0).toLongLong() > 0)
            continue;
        QString replace = definition.sql;
        replace.replace(0, int(qstrlen("CREATE FUNCTION")), QStringLiteral("CREATE OR REPLACE FUNCTION"));
        script << SqlStatement(replace);
        // A name with several argument lists (dlh of numbers, dlh of texts) is named once.
        if (!found.functions.contains(f.name))
            found.functions << f.name;
    }

    // Functions of earlier versions that this one replaced by others of the same name: left in place they
    // would still answer a statement written for them, by the old rule.
    QSqlQuery retired(m_db);
    retired.setForwardOnly(true);
    retired.prepare(QStringLiteral("SELECT to_regprocedure(?) IS NOT NULL"));
    for (const QString &signature : CDbFunctions::postgresRetiredSignatures()) {
        retired.addBindValue(signature);
        if (!retired.exec() || !retired.next())
            throw CKolvaryException(retired.lastError().text(), marker);
        if (!retired.value(0).toBool())
            continue;
        script << SqlStatement(QStringLiteral("DROP FUNCTION ") + signature);
        const QString name = signature.left(signature.indexOf(QLatin1Char('(')));
        if (!found.functions.contains(name))
            found.functions << name;
    }

    const QStringList present =
        namesOf(m_db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    for (const CDbSchema::NamedIndexStatement &ix : CDbSchema::missingIndexes(tables, present)) {
        script << ix.statement;
        found.indexes << ix.name;
    }
    for (const CDbTriggers::View &view : CDbTriggers::missingViews(m_db.tables(QSql::Views))) {
        script << CDbTriggers::createView(view);
        found.views << view.name;
    }
    script << CDbTriggers::upgradeStatements(m_db, &found.triggers);
    // The deceased's trigram index comes with their search key, but is reported as the index it is.
    if (found.triggers.removeAll(CDbTriggers::deceasedTrigramIndex()) > 0)
        found.indexes << CDbTriggers::deceasedTrigramIndex();
    if (summary)
        *summary = found;
    return script;
}

CPostgresSchemaUpdate::Summary CPostgresSchemaUpdate::run()
{
    if (!m_db.transaction())
        throw CKolvaryException(m_db.lastError().text(), marker);
    Summary summary;
    try {
        QSqlQuery q(m_db);
        // Looked at under the lock: a second update waits and then finds nothing left to do.
        if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(LockKey)))
            throw CKolvaryException(q.lastError().text(), marker);
        for (const SqlStatement &st : pendingStatements(&summary)) {
            if (!q.exec(st.sql))
                throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + st.sql.left(80), marker);
        }
    } catch (const std::exception &e) {
        m_db.rollback();
        throw CKolvaryException(QStringLiteral("Aktualizácia funkcií a indexov zlyhala, nič sa nezmenilo "
                                               "(rola musí byť vlastníkom funkcií a tabuliek): ")
                                    + CKolvaryException::messageOf(e),
                                marker);
    }
    if (!m_db.commit()) {
        const QString text = m_db.lastError().text();
        m_db.rollback();
        throw CKolvaryException(text, marker);
    }
    return summary;
}
