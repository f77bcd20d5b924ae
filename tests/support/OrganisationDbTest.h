#pragma once

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TempHome.h"
#include "TestDatabase.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A fresh organisation database with the real schema and the database functions, on either engine,
// and a temporary home folder (the data module writes its transaction log there). A schema that cannot
// be created fails the test. After the schema the fixture's data modules are connected and
// fillOrganisation() adds a suite's rows.
class OrganisationDbTest : public EngineTest {
protected:
    void SetUp() override;
    virtual void fillOrganisation() {}

    QSqlQuery run(const SqlStatement &st) { return st.exec(db); }
    QSqlQuery run(const QString &sql, const QVariantList &values = {}) { return SqlStatement(sql, values).exec(db); }
    // A statement run for its effect.
    void exec(const QString &sql, const QVariantList &values = {}) { run(sql, values); }
    void runScript(const SqlScript &script);
    QVariant scalar(const SqlStatement &st);
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return scalar(SqlStatement(sql, values)); }
    // The first row of a select (empty when there is none).
    QSqlRecord record(const SqlStatement &st);
    QSqlRecord record(const QString &sql, const QVariantList &values = {}) { return record(SqlStatement(sql, values)); }
    // One column of every row, in the order the statement gives them.
    QVariantList column(const SqlStatement &st, const QString &name);
    QList<qint64> ids(const SqlStatement &st, const QString &name = QStringLiteral("ID"));
    // The first column of the first row as a number (a COUNT(*), say).
    qint64 count(const QString &sql, const QVariantList &values = {}) { return scalar(sql, values).toLongLong(); }
    qint64 rowCount(const QString &table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + table); }
    // The row of a table with this ID (empty when there is none).
    QSqlRecord row(const QString &table, qint64 id);
    // Every trigger (with its function on PostgreSQL) and index of the database, each with its whole
    // definition, ordered: what a bulk writer that sets them aside must leave as it found.
    QStringList triggersAndIndexes();
    // PostgreSQL: runs work as a clerk's role, which may read and write every row and create objects in
    // the schema but owns no table or function; the role is gone again afterwards, also when work throws.
    void asClerk(const std::function<void()> &work);

    // Another user of the same database: a data module of its own, connected now. newUser() hands it
    // to the test (which may end it early); otherUser() keeps it until the test ends.
    std::unique_ptr<TDMDefault> newUser();
    TDMDefault &otherUser();
    // PostgreSQL: the server ends m's own session, as a server restart does (from the fixture's first
    // connection); m learns of it only with its next statement. Call under ASSERT_NO_FATAL_FAILURE.
    void endServerSession(TDMDefault &m);

    // Rows of the organisation, column by column.
    using Values = std::vector<std::pair<const char *, QVariant>>;
    void insert(const char *table, const Values &values);
    void contract(int id, const char *cislo, int najomnik, int lehota, QDate od, QDate ukoncena = {});
    // A lease period due a month after its issue, 10 a year.
    void period(int id, int zmluva, QDate od, QDate po, QDate vystaveni, double sadzba, double predpis,
                std::optional<double> skk, std::optional<double> eur);
    void place(int id, int cintorin, const char *sekcia, const char *rad, int cislo, const char *typ,
               std::optional<int> zmluva);
    void payment(int id, int lehota, QDate datum, std::optional<double> eur, std::optional<double> skk);

    TempHome home;
};
