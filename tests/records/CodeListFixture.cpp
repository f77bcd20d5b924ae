#include "CodeListFixture.h"

#include "CErrorText.h"

#include <QDir>
#include <QFile>

namespace {

// One home folder for the whole program: the message catalogue is read once per process.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home = std::make_unique<QTemporaryDir>();
        QDir(home->path()).mkpath(QStringLiteral("CSV"));
        QFile::copy(QStringLiteral(KOLVARY_SOURCE_DIR "/data/CSV/ErroTextRiesenie.csv"),
                    home->filePath(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        qputenv("KOLVARY_HOME", home->path().toUtf8());
    }
    void TearDown() override { home.reset(); }
    std::unique_ptr<QTemporaryDir> home;
};

[[maybe_unused]] ::testing::Environment *const homeEnvironment =
    ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

} // namespace

QString message(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}

void CodeListTest::SetUp()
{
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    CDbSchema::createOrganisationDatabase(db);
    dm = connect();
}

void CodeListTest::TearDown()
{
    dm.reset();
    EngineTest::TearDown();
}

std::unique_ptr<TDMDefault> CodeListTest::connect()
{
    const bool sqlite = GetParam() == DbEngine::SQLite;
    const QString target = sqlite ? testDb->databaseName()
                                  : QStringLiteral("%1:%2/%3")
                                        .arg(TestDatabase::pgHost())
                                        .arg(TestDatabase::pgPort())
                                        .arg(testDb->databaseName());
    auto m = std::make_unique<TDMDefault>();
    m->setConnectToDefDB(target, sqlite ? TDMDefault::ServerType::Local : TDMDefault::ServerType::Remote,
                         TestDatabase::pgUser(), QString());
    return m;
}

std::unique_ptr<TDMDefault> CodeListTest::connectOther()
{
    return connect();
}

void CodeListTest::failRatesOf(const QString &eur)
{
    if (GetParam() == DbEngine::SQLite) {
        exec("CREATE TRIGGER fail_rate BEFORE INSERT ON TypHrobovSadzby WHEN NEW.SadzbaEUR = '" + eur +
             "' BEGIN SELECT RAISE(ABORT, 'zlyhanie'); END");
    } else {
        exec("CREATE FUNCTION fail_rate() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.SadzbaEUR = '" + eur +
             "' THEN RAISE EXCEPTION 'zlyhanie'; END IF; RETURN NEW; END $$");
        exec("CREATE TRIGGER fail_rate BEFORE INSERT ON TypHrobovSadzby FOR EACH ROW EXECUTE FUNCTION fail_rate()");
    }
}

void CodeListTest::allowRates()
{
    exec(GetParam() == DbEngine::SQLite ? "DROP TRIGGER fail_rate" : "DROP TRIGGER fail_rate ON TypHrobovSadzby");
}

QVariant CodeListTest::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = SqlStatement(sql, values).exec(db, false);
    return q.next() ? q.value(0) : QVariant();
}
