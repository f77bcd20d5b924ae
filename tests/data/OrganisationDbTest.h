/*
 * Gives data tests a ready organisation database and short helpers to query it. SetUp builds the
 * schema on the base fixture's connection; the helpers then run every statement there through
 * SqlStatement. The readers build on one another: ids reads through column, which like scalar and
 * record goes through run.
 */
#pragma once

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "SqlStatement.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

// A fresh organisation database with the real schema, on either engine.
class OrganisationDbTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked again before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        CDbFunctions::registerOn(db);
        CDbSchema::createOrganisationDatabase(db);
    }

    QSqlQuery run(const SqlStatement &st) { return st.exec(db); }
    QSqlQuery run(const QString &sql, const QVariantList &values = {}) { return SqlStatement(sql, values).exec(db); }
    void runScript(const SqlScript &script)
    {
        db.transaction();
        try {
            for (const SqlStatement &st : script)
                st.exec(db);
        } catch (...) {
            // One failing statement undoes those before it, and the rethrow lets the test see the
            // error.
            db.rollback();
            throw;
        }
        db.commit();
    }
    QVariant scalar(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        // No row gives an invalid QVariant, whose toInt() is 0 just like a stored 0.
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return scalar(SqlStatement(sql, values)); }
    // The first row of a select (empty when there is none).
    QSqlRecord record(const SqlStatement &st)
    {
        QSqlQuery q = run(st);
        return q.next() ? q.record() : QSqlRecord();
    }
    QSqlRecord record(const QString &sql, const QVariantList &values = {}) { return record(SqlStatement(sql, values)); }
    // One column of every row, in the order the statement gives them.
    QVariantList column(const SqlStatement &st, const QString &name)
    {
        QSqlQuery q = run(st);
        QVariantList out;
        while (q.next())
            out << q.record().value(name);
        return out;
    }
    QList<qint64> ids(const SqlStatement &st, const QString &name = QStringLiteral("ID"))
    {
        QList<qint64> out;
        // NULL, or a name the select lacks, becomes 0 here.
        for (const QVariant &v : column(st, name))
            out << v.toLongLong();
        return out;
    }
};
