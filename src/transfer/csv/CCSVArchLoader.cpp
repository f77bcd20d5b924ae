/*
 * Turns the lines of one CSV export into insert statements and runs them inside a single write
 * transaction. CCSV::readCSV delivers the whole file first; a map keyed by table name then gives
 * the function that builds the statement from the values by position. DOS grave lines take another
 * path: their values are found by header name, gathered into one lease record and handed to
 * CAktualization. Small converters turn unreadable numbers and flags into empty values, so that
 * such text alone does not stop a load. An exception skips the commit and reaches the caller as a
 * CKolvaryException that names the failing method.
 */
#include "CCSVArchLoader.h"

#include "CAktualization.h"
#include "CBulkRewrite.h"
#include "CCSV.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CSqlCodeLists.h"
#include "CSqlDialect.h"
#include "CSqlRestore.h"
#include "CStatementRunner.h"
#include "CWriteTransaction.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <functional>

namespace {

using Base = CSqlCatalogueBase;
using Line = QStringList;

// A line shorter than expected is no error: value() gives an empty text for a position past its
// end, so with three values at(l, 5) is "".
QString at(const Line &l, int i)
{
    return l.value(i);
}

// Empty text, "12a", "1.5" and a number too large for 64 bits all give nullopt rather than 0, so a
// missing value stays distinct from a real zero; " 12 " gives 12.
std::optional<qint64> integer(const QString &t)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString decimal(QString t)
{
    return t.replace(QLatin1Char(','), QLatin1Char('.'));
}

QDate date(const QString &t)
{
    return Base::parseDate(t);
}

// Three outcomes: a text that is neither word gives nullopt, not false. The text is not trimmed,
// so " True" counts as neither.
std::optional<bool> logical(const QString &t)
{
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// The statement of one export line of the older Windows version's table, with the line's own ID.
using Builder = std::function<SqlStatement(const Line &)>;

// The map is built on the first call and lives until the program ends, so iterators into it stay
// valid for a whole load. Keys are matched with regard to case. The positions inside each builder
// are the column order of the export: a column added or dropped there shifts every later index.
const QHash<QString, Builder> &windowsBuilders()
{
    static const QHash<QString, Builder> b{
        {QStringLiteral("BasedConfig"),
         [](const Line &l) {
             return CSqlRestore::InsertIntoBasedConfigAktualization(
                 {integer(at(l, 0)), integer(at(l, 1)), logical(at(l, 2)), integer(at(l, 3))});
         }},
        {QStringLiteral("Cintorin"),
         [](const Line &l) { return CSqlCodeLists::InsertIntoCintorin({integer(at(l, 0)), integer(at(l, 1)), at(l, 2), at(l, 3)}); }},
        {QStringLiteral("TypHrobov"),
         [](const Line &l) {
             return CSqlRestore::InsertintoTypHrobovAktualization(
                 {integer(at(l, 0)), at(l, 1), at(l, 2), Skk(decimal(at(l, 3))), Eur(decimal(at(l, 4)))});
         }},
        {QStringLiteral("HroboveMiesta"),
         [](const Line &l) {
             HroboveMiestaRestoreRow r;
             r.id = integer(at(l, 0));
             r.cintorinCislo = integer(at(l, 1));
             r.hrobSekcia = at(l, 2);
             r.hrobRad = at(l, 3);
             r.hrobCislo = integer(at(l, 4));
             r.hrobTyp = at(l, 5);
             r.poznamka = at(l, 6);
             r.vojnovyHrob = logical(at(l, 7));
             r.pamiatka = logical(at(l, 8));
             r.pocetPochov = integer(at(l, 9));
             // Position 10, the picture, is not carried by the text export.
             r.zmluvaId = integer(at(l, 11));
             r.lehotaId = integer(at(l, 12));
             return CSqlRestore::InsertIntoHroboveMiestaAktualization(r);
         }},
        {QStringLiteral("Lehota"),
         [](const Line &l) {
             LehotaRow r;
             r.id = integer(at(l, 0));
             r.prenajateOd = date(at(l, 1));
             r.prenajateDo = date(at(l, 2));
             r.poplatokNaRok = at(l, 3);
             r.vystaveni = date(at(l, 4));
             r.splatnost = date(at(l, 5));
             // Amounts pass through decimal() before Eur or Skk gets them, because an export may
             // hold "3,50" as well as "3.50".
             r.pracovnaSadzb = Eur(decimal(at(l, 6)));
             r.predpis = Eur(decimal(at(l, 7)));
             r.uhradaSkk = Skk(decimal(at(l, 8)));
             r.uhradaEur = Eur(decimal(at(l, 9)));
             // The value at position 10 is not set in the row but travels beside it as an argument
             // of its own.
             return CSqlRestore::InsertIntoLehotaAktualization(r, integer(at(l, 10)));
         }},
        {QStringLiteral("Najomnik"),
         [](const Line &l) {
             NajomnikRow r;
             r.id = integer(at(l, 0));
             // Both parts stay texts, so a leading zero survives: "012345" is not shortened to
             // 12345.
             r.rodCislo1 = at(l, 1);
             r.rodCislo2 = at(l, 2);
             r.menoPriezvisko = at(l, 3);
             r.titul = at(l, 4);
             r.cisloOP = at(l, 5);
             r.ulica = at(l, 6);
             r.supisneCislo = integer(at(l, 7));
             r.orientacCislo = at(l, 8);
             r.psc = at(l, 9);
             r.obec = at(l, 10);
             r.ico = at(l, 11);
             r.dicIcdph = at(l, 12);
             return CSqlRestore::InsertIntoNajomnikAktualization(r);
         }},
        {QStringLiteral("PlatobneUdaje"),
         [](const Line &l) {
             PlatobneUdajeRow r;
             r.id = integer(at(l, 0));
             r.lehotaId = integer(at(l, 1));
             r.rodCislo1 = integer(at(l, 2));
             r.rodCislo2 = integer(at(l, 3));
             r.platitelPriezvisko = at(l, 4);
             r.platitelMeno = at(l, 5);
             r.platitelTitul = at(l, 6);
             r.cisloUctuPlatitela = at(l, 7);
             r.kodBankyPlatitela = at(l, 8);
             r.cisloUctuPrijemcu = at(l, 9);
             r.kodBankyPrijemcu = at(l, 10);
             r.variabilSymbol = at(l, 11);
             r.potrvCislo = at(l, 12);
             r.vypisCislo = at(l, 13);
             r.datumPlatby = date(at(l, 14));
             r.poznamka = at(l, 15);
             r.platbaEur = Eur(decimal(at(l, 16)));
             r.platbaSkk = Skk(decimal(at(l, 17)));
             return CSqlRestore::InsertIntoPlatobneUdajeAktualization(r);
         }},
        {QStringLiteral("PSC_Obec_Okres"),
         [](const Line &l) { return CSqlRestore::InsertIntoPSC_Obec_OkresAktualization({at(l, 0), at(l, 1)}); }},
        {QStringLiteral("Vypoved"),
         [](const Line &l) { return CSqlRestore::InsertIntoVypovedAktualization({integer(at(l, 0)), integer(at(l, 1)), at(l, 2)}); }},
        {QStringLiteral("Zmluva"),
         [](const Line &l) {
             return CSqlRestore::InsertIntoZmluvaAktualization(
                 {integer(at(l, 0)), at(l, 1), integer(at(l, 2)), integer(at(l, 3)), date(at(l, 4)), date(at(l, 5))});
         }},
        {QStringLiteral("Zosnuly"),
         [](const Line &l) {
             ZosnulyRow r;
             r.id = integer(at(l, 0));
             r.rodCislo1 = at(l, 1);
             r.rodCislo2 = at(l, 2);
             r.priezvisko = at(l, 3);
             r.meno = at(l, 4);
             r.roden = at(l, 5);
             r.datumNarod = date(at(l, 6));
             r.narodRok = at(l, 7);
             r.miestoNarod = at(l, 8);
             r.psc = at(l, 9);
             r.obec = at(l, 10);
             r.ulica = at(l, 11);
             r.supisneCislo = integer(at(l, 12));
             r.orientacCislo = at(l, 13);
             r.datumUmrtia = date(at(l, 14));
             r.umrtRok = at(l, 15);
             r.miestoUmrtia = at(l, 16);
             r.datumUlozenia = date(at(l, 17));
             r.ulozenRok = at(l, 18);
             r.nebezpChoroba = at(l, 19);
             bool ok = false;
             const double h = decimal(at(l, 20)).toDouble(&ok);
             if (ok)
                 r.hlbka = h;
             r.specHr = at(l, 21);
             r.hroboveMiestoId = integer(at(l, 22));
             return CSqlRestore::InsertIntoZosnulyAktualization(r);
         }},
    };
    return b;
}

// Runs load inside one write transaction on db.
int inTransaction(QSqlDatabase db, const std::function<int()> &load)
{
    // When load throws, commit() is not reached and the exception passes on to the caller.
    // Whatever belongs to the same all-or-nothing step has to happen inside load.
    CWriteTransaction transaction(db);
    const int n = load();
    transaction.commit();
    return n;
}

// LIMIT 1 stops at the first row found, so the question costs the same for a large table as for a
// small one.
bool holdsRows(const QSqlDatabase &db, const QString &table)
{
    // Table names come from the schema.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table)).exec(db);
    return q.next();
}

// Whether the rows of a file loaded into the table may be written with its triggers set aside
// (CBulkRewrite), which then do their work once for all of them: where the table, and the contract list
// it feeds, hold no rows yet, a rewrite of them leaves what the triggers would have left row by row.
bool loadsAsRewrite(const QSqlDatabase &db, const QString &table)
{
    // A table that already holds rows is filled row by row with its triggers active.
    if (holdsRows(db, table))
        return false;
    // The state of tbDataZmluva matters only for the tables that feed it; for the others an empty
    // target table is enough.
    return !CDbTriggers::contractListSources().contains(table) || !holdsRows(db, QStringLiteral("tbDataZmluva"));
}

} // namespace

// The table name selects one builder, which is then applied to each line. The result is the number
// of rows in the file, 0 for a missing file or an unknown name.
int CCSVArchLoader::readArch(QSqlDatabase db, const QString &filePath, const QString &tbName)
{
    try {
        const auto builder = windowsBuilders().constFind(tbName);
        // Tested before anything is opened, so in both cases neither the file is read nor a
        // transaction started.
        if (!QFileInfo(filePath).isFile() || builder == windowsBuilders().constEnd())
            return 0;
        // Parsed before the transaction begins, so that it is not held open while the file is
        // read.
        const CCSVTable table = CCSV::readCSV(filePath);
        return inTransaction(db, [&] {
            // Row by row, the triggers of a table cost several times its rows (a deceased's search key and
            // its trigrams, the stamps).
            std::optional<CBulkRewrite> rewrite;
            // The check for rows comes first: a file with only a header would otherwise start a
            // rewrite with nothing to fill. The optional stays empty when the triggers are to run
            // as usual.
            if (!table.rows.isEmpty() && loadsAsRewrite(db, tbName))
                rewrite.emplace(db, QStringList{tbName}, CBulkRewrite::Indexes::BuiltAfterFill);
            CStatementRunner sql(db);
            // Bound straight to SQLite where the engine is SQLite.
            for (const Line &line : table.rows)
                sql.execute((*builder)(line));
            // Has to come after the last insert and before inTransaction commits, so that the work
            // done once for all rows belongs to the same transaction. If an insert throws,
            // finish() is skipped and the rewrite object is destroyed before the transaction
            // object.
            if (rewrite)
                rewrite->finish();
            return int(table.rows.size());
        });
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("CCSV.readArch:") + CKolvaryException::messageOf(e));
    }
}

// Lines take one of three ways: grave files go to AtualizationHROBYA, Cintorin and TypHrobov get
// their line number as ID, and the other tables use the same builders as readArch.
int CCSVArchLoader::readDosArch(QSqlDatabase db, const QString &filePath, const QString &tbName)
{
    try {
        // HroboveMiesta also has a builder, but here it counts as a grave file, and the loop tests
        // graves first, so its lines are read by header names and not by position.
        const bool graves = tbName == QLatin1String("HROBY") || tbName == QLatin1String("HROBYA")
                            || tbName == QLatin1String("HroboveMiesta");
        const bool numbered = tbName == QLatin1String("Cintorin") || tbName == QLatin1String("TypHrobov");
        const auto builder = windowsBuilders().constFind(tbName);
        // Grave files need no builder. For the other names this test guarantees that the iterator
        // may be dereferenced in the loop below.
        if (!QFileInfo(filePath).isFile() || (!graves && builder == windowsBuilders().constEnd()))
            return 0;
        const CCSVTable table = CCSV::readCSV(filePath);
        return inTransaction(db, [&] {
            CStatementRunner sql(db);
            // One conversion object serves all lines and works on the connection whose transaction
            // was just opened.
            CAktualization conversion(db, QString());
            int lineNumber = 0;
            for (const Line &l : table.rows) {
                // Numbering starts at 1 and counts every data line, including grave lines that
                // AtualizationHROBYA passes over.
                ++lineNumber;
                if (graves)
                    AtualizationHROBYA(conversion, lineNumber, table.header, l);
                else if (tbName == QLatin1String("Cintorin"))
                    sql.run(CSqlCodeLists::InsertIntoCintorin({lineNumber, integer(at(l, 0)), at(l, 1), at(l, 2)}));
                else if (numbered)
                    sql.run(CSqlRestore::InsertintoTypHrobovAktualization(
                        {lineNumber, at(l, 0), at(l, 1), Skk(decimal(at(l, 2))), Eur(decimal(at(l, 3)))}));
                else
                    sql.run((*builder)(l));
            }
            return lineNumber;
        });
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("CCSV.readDosArch ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" - ") + CKolvaryException::messageOf(e));
    }
}

// Builds one lease from a line, filling gaps with defaults (0, false, 1 January 1111), and then
// either adds a period to the contract of a known place or creates the place with a new contract.
void CCSVArchLoader::AtualizationHROBYA(CAktualization &conversion, int lineNumber, const QStringList &header,
                                        const QStringList &values)
{
    try {
        // A table without rows, made only to use the header lookup of CCSVTable::column().
        CCSVTable names;
        names.header = header;
        // A name missing from the header gives position -1, and value(-1) gives an empty text, so
        // an absent column behaves like an empty value.
        auto v = [&](const char *name) { return values.value(names.column(QLatin1String(name))); };
        auto integerOr0 = [&](const char *name) { return integer(v(name)).value_or(0); };
        // The replacement is a valid date, so that addYears() below has something to count from.
        auto dateOr = [&](const char *name) {
            const QDate d = date(v(name));
            return d.isValid() ? d : QDate(1111, 1, 1);
        };
        auto number = [&](const char *name) {
            bool ok = false;
            const double d = decimal(v(name)).toDouble(&ok);
            return ok ? d : 0.0;
        };
        CDosLease l;
        l.cintorinCislo = integerOr0("CLok");
        l.hrobSekcia = v("Sekc");
        l.hrobRad = v("Rad");
        l.hrobCislo = integerOr0("HRC");
        l.hrobTyp = v("TypHr").isEmpty() ? QStringLiteral("00") : v("TypHr");
        l.poznamka = v("Pozn");
        l.vojnovyHrob = logical(v("VojHr")).value_or(false);
        l.pamiatka = logical(v("Pam")).value_or(false);
        l.pocetPochov = integerOr0("PZosn");
        l.zmlOd = dateOr("ZmlOd");
        l.prenajateOd = dateOr("PrenOd");
        l.years = integerOr0("PrenNa");
        // The end is derived, not read: a start of 01.05.2000 with 10 years gives 01.05.2010.
        // Without a readable start the same 10 years lead to 01.01.1121.
        l.prenajateDo = l.prenajateOd.addYears(int(l.years));
        l.vystaveni = dateOr("DatVyst");
        l.splatnost = dateOr("DatSplt");
        l.sadzba = number("Sadzba");
        // The charge for the whole period: 10 years at a rate of 3.5 give 35.
        l.predpis = double(l.years) * l.sadzba;
        l.uhradaSkk = number("UhradSk");
        l.uhradaEur = number("UhradEur");
        NajomnikRow &t = l.tenant;
        t.rodCislo1 = v("RC1");
        t.rodCislo2 = v("RC2");
        t.menoPriezvisko = v("Meno") + QLatin1Char(' ') + v("Priezv");
        t.titul = v("Titul");
        // Series and number are joined and all spaces removed, also those inside either part: "EA"
        // and "123 456" become "EA123456".
        t.cisloOP = QString(v("SerOP") + QLatin1Char(' ') + v("CisOP")).remove(QLatin1Char(' '));
        t.ulica = v("Bydl");
        t.supisneCislo = integerOr0("CisPop");
        t.orientacCislo = v("Filler5");
        t.psc = v("PSC");
        t.obec = v("Obec");
        // A line counts only when the first part has exactly six characters and the second at
        // least three: "480512" with "123" passes, with "12" it does not. The test stands before
        // the first write, so a refused line leaves nothing behind; its number is still used up,
        // which leaves gaps in the contract names below.
        if (t.rodCislo1.size() != 6 || t.rodCislo2.size() <= 2)
            return;
        if (const auto place = conversion.placeAt(l.cintorinCislo, l.hrobSekcia, l.hrobRad, l.hrobCislo))
            conversion.addPeriod(l, place->zmluvaId);
        else
            conversion.createLeasedPlace(l, QStringLiteral("Zmluva_") + QString::number(lineNumber), false, true);
    } catch (const std::exception &e) {
        // readDosArch catches this exception in turn and puts its own prefix in front.
        throw CKolvaryException(QStringLiteral("CCSV.AtualizationHROBYA ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" - ") + CKolvaryException::messageOf(e));
    }
}
