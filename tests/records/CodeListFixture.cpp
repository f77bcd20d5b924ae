/*
 * Lets the record tests break a save midway in the database and compare refusals with the shipped
 * message texts.
 */
#include "CodeListFixture.h"

#include "CErrorText.h"

#include "TempHome.h"

namespace {

// One home folder for the whole program: the message catalogue is read once per process.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home = std::make_unique<TempHome>();
        home->installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv"));
    }
    void TearDown() override { home.reset(); }
    std::unique_ptr<TempHome> home;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registering
// during static initialisation puts SetUp before the first test.
[[maybe_unused]] ::testing::Environment *const homeEnvironment =
    ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

} // namespace

QString message(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}

void CodeListTest::failRatesOf(const QString &eur)
{
    if (GetParam() == DbEngine::SQLite) {
        // The value is pasted in because SQLite allows no bound parameters inside a trigger, so
        // eur must not contain a quote.
        exec("CREATE TRIGGER fail_rate BEFORE INSERT ON TypHrobovSadzby WHEN NEW.SadzbaEUR = '" + eur +
             "' BEGIN SELECT RAISE(ABORT, 'zlyhanie'); END");
    } else {
        // RETURN NEW lets other rates through; returning NULL would silently skip their insert.
        exec("CREATE FUNCTION fail_rate() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.SadzbaEUR = '" + eur +
             "' THEN RAISE EXCEPTION 'zlyhanie'; END IF; RETURN NEW; END $$");
        exec("CREATE TRIGGER fail_rate BEFORE INSERT ON TypHrobovSadzby FOR EACH ROW EXECUTE FUNCTION fail_rate()");
    }
}

void CodeListTest::allowRates()
{
    // PostgreSQL trigger names belong to a table, so its DROP must name one.
    exec(GetParam() == DbEngine::SQLite ? "DROP TRIGGER fail_rate" : "DROP TRIGGER fail_rate ON TypHrobovSadzby");
}
