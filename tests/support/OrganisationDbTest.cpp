/*
 * Builds the organisation database for each test and gives suites short ways to query it, fill it
 * and act on it as other users. SetUp() creates the schema first, connects the data modules to it
 * and calls fillOrganisation() last. The reading helpers go through run() on the fixture's
 * connection db, and the helpers that add rows go through insert().
 */
#include "OrganisationDbTest.h"

#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "EventWait.h"

namespace {

// An absent amount becomes an invalid QVariant, which is bound as NULL, so it stays distinct from
// an amount of 0.0.
QVariant optional(std::optional<double> v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

void OrganisationDbTest::SetUp()
{
    EngineTest::SetUp();
    // A skip or a fatal failure in the base SetUp() only returns from that function, so it has to
    // be looked for here before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    CDbFunctions::registerOn(db);
    CDbSchema::createOrganisationDatabase(db);
    ASSERT_TRUE(db.tables().contains(QStringLiteral("Zmluva"), Qt::CaseInsensitive)) << "the organisation schema was not created";
    connectDataModules();
    if (HasFatalFailure())
        return;
    fillOrganisation();
}

// All statements take effect or none: the first one that throws rolls the script back, and the
// exception goes on to the caller.
void OrganisationDbTest::runScript(const SqlScript &script)
{
    db.transaction();
    try {
        for (const SqlStatement &st : script)
            st.exec(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    db.commit();
}

// No row gives an invalid QVariant; count() turns that into 0, as it does a NULL.
QVariant OrganisationDbTest::scalar(const SqlStatement &st)
{
    QSqlQuery q = run(st);
    return q.next() ? q.value(0) : QVariant();
}

QSqlRecord OrganisationDbTest::record(const SqlStatement &st)
{
    QSqlQuery q = run(st);
    return q.next() ? q.record() : QSqlRecord();
}

// Fields are looked up by name. A name the select does not return gives an invalid value for each
// row instead of an error, and ids() would turn those into 0.
QVariantList OrganisationDbTest::column(const SqlStatement &st, const QString &name)
{
    QSqlQuery q = run(st);
    QVariantList out;
    while (q.next())
        out << q.record().value(name);
    return out;
}

QList<qint64> OrganisationDbTest::ids(const SqlStatement &st, const QString &name)
{
    QList<qint64> out;
    for (const QVariant &v : column(st, name))
        out << v.toLongLong();
    return out;
}

QSqlRecord OrganisationDbTest::row(const QString &table, qint64 id)
{
    return record(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id});
}

QStringList OrganisationDbTest::triggersAndIndexes()
{
    // pg_get_triggerdef() only names the trigger's function, so prosrc is added to make a changed
    // body show as well. SQLite keeps no sql for its automatic indexes, and without COALESCE the
    // NULL would blank the whole line.
    const QString sql =
        GetParam() == DbEngine::PostgreSQL
            ? QStringLiteral("SELECT t.tgname || ' ' || pg_get_triggerdef(t.oid) || ' ' || p.prosrc AS d FROM pg_trigger t"
                             " JOIN pg_proc p ON p.oid = t.tgfoid WHERE NOT t.tgisinternal"
                             " UNION ALL SELECT indexname || ' ' || indexdef FROM pg_indexes WHERE schemaname = current_schema()"
                             " ORDER BY 1")
            : QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') AS d FROM sqlite_master"
                             " WHERE type IN ('trigger', 'index') ORDER BY 1");
    QStringList out;
    for (const QVariant &v : column(SqlStatement(sql), QStringLiteral("d")))
        out << v.toString();
    return out;
}

void OrganisationDbTest::asClerk(const std::function<void()> &work)
{
    // Roles belong to the whole server, not to one database, so the database name keeps this one
    // apart from those of other test databases.
    const QString role = testDb->databaseName() + QStringLiteral("_clerk");
    exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role));
    // The order matters: the session must be its own user again before it revokes, and PostgreSQL
    // refuses to drop a role that still holds privileges. It also refuses while the role owns
    // objects, so work must not leave behind any it created.
    const auto dropRole = [&] {
        exec(QStringLiteral("RESET ROLE"));
        exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(role));
        exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(role));
        exec(QStringLiteral("DROP ROLE %1").arg(role));
    };
    // Only the session of db changes role; data modules on other connections keep theirs.
    exec(QStringLiteral("SET ROLE %1").arg(role));
    try {
        work();
    } catch (...) {
        dropRole();
        throw;
    }
    dropRole();
}

std::unique_ptr<TDMDefault> OrganisationDbTest::newUser()
{
    auto m = std::make_unique<TDMDefault>();
    connect(*m);
    return m;
}

TDMDefault &OrganisationDbTest::otherUser()
{
    TDMDefault &m = addDataModule();
    connect(m);
    return m;
}

void OrganisationDbTest::endServerSession(TDMDefault &m)
{
    // Asked over m's connection, since the function returns the process of the session that runs
    // it.
    QSqlQuery own = SqlStatement(QStringLiteral("SELECT pg_backend_pid()")).exec(m.getAdsConnection());
    ASSERT_TRUE(own.next());
    const qint64 pid = own.value(0).toLongLong();
    own.finish();
    // With a timeout the server waits for the process to end and returns true only once it has, so
    // the session is gone when this passes.
    ASSERT_TRUE(scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), CAST(? AS bigint))"), {pid, kEventWaitMs}).toBool());
}

// Table and column names go into the text and values are bound: ID and Cislo give "(ID,Cislo)
// VALUES (?,?)".
void OrganisationDbTest::insert(const char *table, const Values &values)
{
    QStringList cols, marks;
    QVariantList bound;
    for (const auto &[c, v] : values) {
        cols << QString::fromLatin1(c);
        marks << QStringLiteral("?");
        bound << v;
    }
    SqlStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(QLatin1String(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 bound)
        .exec(db);
}

// Contract and period name each other, so contract(1, "A", 5, 10, ...) goes with period(10, 1,
// ...).
void OrganisationDbTest::contract(int id, const char *cislo, int najomnik, int lehota, QDate od, QDate ukoncena)
{
    insert("Zmluva", {{"ID", id}, {"Cislo", cislo}, {"NajomnikID", najomnik}, {"LehotaID", lehota}, {"ZmlOd", od},
                      {"ZmlDo", ukoncena.isValid() ? QVariant(ukoncena) : QVariant()}});
}

// addMonths() stops at the month's end: issued on 31 January, a period is due on the last day of
// February.
void OrganisationDbTest::period(int id, int zmluva, QDate od, QDate po, QDate vystaveni, double sadzba, double predpis,
                                std::optional<double> skk, std::optional<double> eur)
{
    insert("Lehota", {{"ID", id}, {"ZmluvaID", zmluva}, {"PrenajateOd", od}, {"PrenajateDo", po},
                      {"Vystaveni", vystaveni}, {"Splatnost", vystaveni.addMonths(1)}, {"PoplatokNaRok", 10},
                      {"PracovnaSadzb", sadzba}, {"Predpis", predpis}, {"UhradaSKK", optional(skk)}, {"UhradaEur", optional(eur)}});
}

void OrganisationDbTest::place(int id, int cintorin, const char *sekcia, const char *rad, int cislo, const char *typ,
                               std::optional<int> zmluva)
{
    insert("HroboveMiesta", {{"ID", id}, {"CintorinCislo", cintorin}, {"HrobSekcia", sekcia}, {"HrobRad", rad},
                             {"HrobCislo", cislo}, {"HrobTyp", typ}, {"ZmluvaID", zmluva ? QVariant(*zmluva) : QVariant()}});
}

// Takes eur before skk, the reverse of period(); both have the same type, so the compiler accepts
// a swap.
void OrganisationDbTest::payment(int id, int lehota, QDate datum, std::optional<double> eur, std::optional<double> skk)
{
    insert("PlatobneUdaje", {{"ID", id}, {"LehotaID", lehota}, {"DatumPlatby", datum}, {"PlatbaEur", optional(eur)},
                             {"PlatbaSkk", optional(skk)}});
}
