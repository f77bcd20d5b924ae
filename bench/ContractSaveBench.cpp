// Times opening and saving a new contract with 5 grave places, 10 lease periods and 30 payments
// through the contract editor's session and save (reserved IDs, working tables, one transaction),
// beside the same rows written by plain bound statements in one transaction.
//
//   ContractSaveBench <file.add | pg:host:port/dbname> [rounds]
//
// The file is an organisation database, usually the large town of GenerateLargeTown (it gains the
// contracts written). The last line is "save/plain <ratio>" of the median times.

#include "CContractSave.h"
#include "CContractSession.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

// Both throughEditor and plain loop over these counts, so a changed value alters both sides alike.
// The literal 30 for UhradaEur in plain is the sum of 3 payments of 10, so it has to follow a
// change of kPaymentsPerPeriod.
constexpr int kPlaces = 5;
constexpr int kPeriods = 10;
constexpr int kPaymentsPerPeriod = 3;

// The text goes in as an argument, not as the format, so a percent sign in it prints as it is. The
// flush shows each line at once even when the output is piped.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Sorts its own copy, so the caller's list keeps the order of the rounds. An even count takes the
// upper of the two middle values: 20 rounds give index 10, the 11th smallest. The list needs at
// least one value.
qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// MIN without GROUP BY yields one row even for an empty table; its NULL then becomes an empty
// string. MIN also gives the same type on each run over the same table.
QString typ(TDMDefault &dm)
{
    QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT MIN(Typ) FROM TypHrobov")));
    return q.next() ? q.value(0).toString() : QString();
}

// The clock covers building the session, opening, filling the working tables, saving and closing.
// A refused open or save throws, so no partial round gets into the median.
qint64 throughEditor(TDMDefault &dm, int round, const QString &hrobTyp)
{
    QElapsedTimer t;
    t.start();
    CContractSession s(dm);
    if (s.open(-1) != CContractSession::Opened::Ok)
        throw CKolvaryException(QStringLiteral("open refused"));
    // A reference, so the rows that addNewPlace and addNewPeriod create later can be reached
    // through w.
    auto &w = s.tables();
    for (int i = 0; i < kPlaces; ++i) {
        const qint64 id = s.addNewPlace();
        // updateRow wants a row key while addNewPlace returns an ID, hence rowKeyOfId. Round and
        // index keep places apart within a run: round 3 fills HrobRad "3" with HrobCislo 1 to 5.
        // plain uses CintorinCislo 901, so the two sides do not write the same place.
        w.places.updateRow(w.places.rowKeyOfId(id), {{QStringLiteral("CintorinCislo"), 900}, {QStringLiteral("HrobSekcia"), QStringLiteral("B")},
                                                     {QStringLiteral("HrobRad"), QString::number(round)},
                                                     {QStringLiteral("HrobCislo"), i + 1}, {QStringLiteral("HrobTyp"), hrobTyp},
                                                     {QStringLiteral("PocetPochov"), 2}});
    }
    qint64 last = 0;
    for (int p = 0; p < kPeriods; ++p) {
        last = s.addNewPeriod();
        // Each period is one calendar year, from 2000 for p = 0 to 2009 for p = 9, so periods
        // neither overlap nor leave gaps.
        w.periods.updateRow(w.periods.rowKeyOfId(last), {{QStringLiteral("PrenajateOd"), QDate(2000 + p, 1, 1)},
                                                         {QStringLiteral("PrenajateDo"), QDate(2000 + p, 12, 31)},
                                                         {QStringLiteral("PoplatokNaRok"), 1},
                                                         {QStringLiteral("Vystaveni"), QDate(2000 + p, 1, 1)},
                                                         {QStringLiteral("Predpis"), 30.0}});
        for (int k = 0; k < kPaymentsPerPeriod; ++k) {
            // Unlike places and periods, a payment gets its ID straight from the data module, and
            // its row is appended by hand with LehotaID as the link to the period.
            const qint64 pay = dm.allocateId(QStringLiteral("PlatobneUdaje"));
            w.payments.appendRow({{QStringLiteral("ID"), pay}, {QStringLiteral("LehotaID"), last},
                                  {QStringLiteral("PlatbaEur"), 10.0}, {QStringLiteral("DatumPlatby"), QDate(2000 + p, 2, 1)}});
        }
    }
    // The contract row is edited, not appended, so open must already have put one there; the same
    // holds for the tenant row below. LehotaID gets the ID of the period added last.
    w.zmluva.updateRow(w.zmluva.rowKeys().first(), {{QStringLiteral("Cislo"), QStringLiteral("B-%1").arg(round)},
                                                    {QStringLiteral("ZmlOd"), QDate(2000, 1, 1)},
                                                    {QStringLiteral("LehotaID"), last}});
    w.najomnik.updateRow(w.najomnik.rowKeys().first(), {{QStringLiteral("MenoPriezvisko"), QStringLiteral("Bench %1").arg(round)},
                                                        {QStringLiteral("RodCislo1"), QStringLiteral("800101")},
                                                        {QStringLiteral("RodCislo2"), QStringLiteral("%1").arg(1000 + round)}});
    // The save works from the session's tables and its loaded state, so it has to come before
    // close.
    CContractSave save(dm, w, s.loaded());
    if (!save.save())
        throw CKolvaryException(QStringLiteral("save refused"));
    s.close();
    return t.nsecsElapsed();
}

// Takes the same hrobTyp and round as throughEditor but goes around the session: IDs come from
// MAX(ID) and each row is one bound INSERT. Its RodCislo2 starts at 5000 instead of 1000, so round
// 3 writes 5003 here and 1003 there.
qint64 plain(TDMDefault &dm, int round, const QString &hrobTyp)
{
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = dm.getAdsConnection();
    // Begins before the first MAX(ID) is read, so the ID reads and the inserts that rely on them
    // share one transaction.
    SqlStatement(CSqlDialect::of(db).beginWriteTransaction()).exec(db);
    // COALESCE turns the NULL of an empty table into 0, so the first ID is 1; a highest ID of 41
    // gives 42. A table name cannot be bound, so it is joined into the text, and the callers pass
    // only literals.
    const auto next = [&](const char *table) {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM ") + QLatin1String(table)).exec(db);
        q.next();
        return q.value(0).toLongLong();
    };
    const qint64 tenant = next("Najomnik");
    SqlStatement(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2) VALUES (?, ?, ?, ?)"),
                 {tenant, QStringLiteral("Plain %1").arg(round), QStringLiteral("800101"), QString::number(5000 + round)})
        .exec(db);
    const qint64 zml = next("Zmluva");
    SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (?, ?, ?, ?)"),
                 {zml, QStringLiteral("P-%1").arg(round), tenant, QStringLiteral("2000-01-01")})
        .exec(db);
    // Asked once, then counted up in the loop: a start of 42 gives places 42 to 46 without another
    // query. Periods and payments do the same.
    qint64 place = next("HroboveMiesta");
    for (int i = 0; i < kPlaces; ++i, ++place)
        SqlStatement(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, "
                                    "PocetPochov, ZmluvaID) VALUES (?, 901, 'P', ?, ?, ?, 2, ?)"),
                     {place, QString::number(round), i + 1, hrobTyp, zml})
            .exec(db);
    qint64 lehota = next("Lehota");
    qint64 pay = next("PlatobneUdaje");
    for (int p = 0; p < kPeriods; ++p, ++lehota) {
        SqlStatement(QStringLiteral("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, Predpis, "
                                    "UhradaEur, ZmluvaID) VALUES (?, ?, ?, 1, ?, 30, 30, ?)"),
                     {lehota, QStringLiteral("%1-01-01").arg(2000 + p), QStringLiteral("%1-12-31").arg(2000 + p),
                      QStringLiteral("%1-01-01").arg(2000 + p), zml})
            .exec(db);
        // pay is not reset per period, so the payments of all periods get consecutive IDs.
        for (int k = 0; k < kPaymentsPerPeriod; ++k, ++pay)
            SqlStatement(QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (?, ?, 10, ?)"),
                         {pay, lehota, QStringLiteral("%1-02-01").arg(2000 + p)})
                .exec(db);
    }
    // The contract and its periods refer to each other, so the contract is inserted without
    // LehotaID and gets it once the periods exist. After the loop lehota is one past the last: a
    // start of 100 ends at 110, and 109 is stored.
    SqlStatement(QStringLiteral("UPDATE Zmluva SET LehotaID = ? WHERE ID = ?"), {lehota - 1, zml}).exec(db);
    SqlStatement(QStringLiteral("COMMIT")).exec(db);
    return t.nsecsElapsed();
}

} // namespace

// Exit codes: 2 for a missing argument, 1 for an exception, 0 after the ratio is printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        say(QStringLiteral("usage: ContractSaveBench <file.add | pg:host:port/dbname> [rounds]"));
        return 2;
    }
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 20;
    try {
        // Set before dm is constructed, so whatever reads the variable from then on sees this
        // folder.
        qputenv("KOLVARY_HOME", QByteArray("/tmp/kolvary-bench-home"));
        TDMDefault dm;
        // pg:host:port/dbname names a PostgreSQL database (user from PGUSER, password from the password file).
        if (args.at(1).startsWith(QLatin1String("pg:")))
            dm.setConnectToDefDB(args.at(1).mid(3), TDMDefault::ServerType::Remote,
                                 qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), QString());
        else
            dm.setConnectToDefDB(args.at(1), TDMDefault::ServerType::Local, QString(), QString());
        // Read once outside both timed functions, so neither side pays for the lookup.
        const QString hrobTyp = typ(dm);
        QList<qint64> editor, direct;
        // The two sides alternate within each round, so both meet a database that has grown by
        // about the same amount.
        for (int r = 0; r < rounds; ++r) {
            editor << throughEditor(dm, r, hrobTyp);
            direct << plain(dm, r, hrobTyp);
        }
        const qint64 e = median(editor);
        const qint64 p = median(direct);
        say(QStringLiteral("rounds %1, %2 places, %3 periods, %4 payments per contract").arg(rounds).arg(kPlaces).arg(kPeriods)
                .arg(kPeriods * kPaymentsPerPeriod));
        say(QStringLiteral("open and save (median): %1 ms").arg(e / 1e6, 0, 'f', 2));
        say(QStringLiteral("plain statements (median): %1 ms").arg(p / 1e6, 0, 'f', 2));
        // The casts keep the fraction, which a division of two qint64 values would drop.
        say(QStringLiteral("save/plain %1").arg(double(e) / double(p), 0, 'f', 2));
        return 0;
    } catch (const std::exception &ex) {
        say(QStringLiteral("failed: ") + CKolvaryException::messageOf(ex));
        return 1;
    }
}
