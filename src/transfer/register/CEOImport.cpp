/*
 * Fills the residents' and the deaths' tables from a SQLite register or from two dBASE files,
 * replacing what they held. Both importers run in one write transaction and hand personFrom a
 * callback that reads a field by name, so lengths, dates and numbers are treated in one place.
 * PersonWriter inserts the first row of a birth number at once and holds back repeats, which write
 * applies as updates once the indexes are rebuilt. An error while a table is being read is
 * rethrown with that table's step in its text.
 */
#include "CEOImport.h"

#include "CBulkRewrite.h"
#include "CDbfReader.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSqlCatalogueBase.h"
#include "CSqliteStatement.h"
#include "CStatementRunner.h"
#include "CWriteTransaction.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>

namespace {

using Base = CSqlCatalogueBase;

QString tableName(CEOImport::Table t)
{
    return t == CEOImport::Table::Obyvatelia ? QStringLiteral("tbEOObyvatelia") : QStringLiteral("tbEOZomr");
}

// The names and their order depend on the table alone, never on the person, so the runner can
// reuse one prepared insert per table. The update in write is built from the same list.
Base::Columns columnsOf(CEOImport::Table t, const CEOPerson &p)
{
    Base::Columns c{{QStringLiteral("RodCislo1"), Base::text(p.rodCislo1)},
                    {QStringLiteral("RodCislo2"), Base::text(p.rodCislo2)},
                    {QStringLiteral("Meno"), Base::text(p.meno)},
                    {QStringLiteral("Priezvisko"), Base::text(p.priezvisko)},
                    {QStringLiteral("Titul"), Base::text(p.titul)},
                    {QStringLiteral("Rodeny"), Base::text(p.rodeny)},
                    {QStringLiteral("MiestoNarod"), Base::text(p.miestoNarod)},
                    {QStringLiteral("DatumNarod"), Base::date(p.datumNarod)}};
    if (t == CEOImport::Table::Obyvatelia)
        c << Base::Column{QStringLiteral("CisloOP"), Base::text(p.cisloOP)};
    c << Base::Column{QStringLiteral("Ulica"), Base::text(p.ulica)}
      << Base::Column{QStringLiteral("SupisneCislo"), p.supisneCislo}
      << Base::Column{QStringLiteral("OrientacCislo"), Base::text(p.orientacCislo)}
      << Base::Column{QStringLiteral("Obec"), Base::text(p.obec)}
      << Base::Column{QStringLiteral("PSC"), Base::text(p.psc)};
    if (t == CEOImport::Table::Zomrely)
        c << Base::Column{QStringLiteral("DatumUmrtia"), Base::date(p.datumUmrtia)}
          << Base::Column{QStringLiteral("MiestoUmrtia"), Base::text(p.miestoUmrtia)};
    return c;
}

QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

// One register row by the register's column names (the DOS files name their fields alike, in capitals).
// The Windows register keeps a resident's long title and only the digits of a postcode; the DOS files
// keep ten characters of a title and a postcode as it stands.
CEOPerson personFrom(const std::function<QString(const char *)> &v, CEOImport::Table table, bool windows)
{
    CEOPerson p;
    // Both parts are cut before PersonWriter compares them, so repeats are judged by the text that
    // is stored.
    p.rodCislo1 = v("RC1").left(6);
    p.rodCislo2 = v("RC2").left(4);
    p.meno = v("Meno").left(50);
    p.priezvisko = v("Priezv").left(50);
    p.titul = v("Titul").left(windows && table == CEOImport::Table::Obyvatelia ? 50 : 10);
    p.rodeny = v("Rodeny").left(25);
    p.miestoNarod = v("MiestoNar").left(20);
    p.datumNarod = CEOImport::registerDate(v("DatNar"));
    p.ulica = v("NazUlica").left(25);
    p.supisneCislo = CEOImport::houseNumber(v("CisDomu"));
    p.orientacCislo = v("CisOrien").left(8);
    p.obec = v("Obec").left(20);
    // The digits are picked before the cut: "811 01" becomes "81101", while cutting first would
    // leave only "8110".
    p.psc = windows ? digitsOnly(v("PSC")).left(5) : v("PSC").left(5);
    // The fields of the other table keep their defaults, and columnsOf leaves them out.
    if (table == CEOImport::Table::Obyvatelia) {
        p.cisloOP = v("COP").left(10);
    } else {
        p.datumUmrtia = CEOImport::registerDate(v("DatUmr"));
        p.miestoUmrtia = v("MiestoUmr").left(23);
    }
    return p;
}

// Writes the persons of one import into the emptied tables: a birth number met for the first time is
// inserted at once; one met again updates its row after the fill, when the indexes are back.
class PersonWriter {
public:
    explicit PersonWriter(CStatementRunner &sql) : m_sql(sql) {}

    void add(CEOImport::Table table, const CEOPerson &person)
    {
        // Without a first part there is nothing to recognise a person by, so such rows are
        // inserted one by one, even when they are alike.
        if (!person.rodCislo1.isEmpty()) {
            // The table number keeps a resident apart from a deceased person with the same birth
            // number. The separators keep the parts apart: "12" with "3" and "1" with "23" give
            // different keys.
            const QString key = QString::number(int(table)) + QChar(0x1F) + person.rodCislo1 + QChar(0x1F) + person.rodCislo2;
            if (m_written.contains(key)) {
                m_again.append({table, person});
                return;
            }
            m_written.insert(key);
        }
        // The database's trigger would stamp ModifyDate; the runner stamps it in the insert.
        m_sql.insert(tableName(table), columnsOf(table, person));
    }
    void finish()
    {
        // Goes in reading order, and each update sets all the columns, so the last row wins: a
        // number met in rows 5, 9 and 12 ends with the data of row 12.
        for (const auto &[table, person] : std::as_const(m_again))
            CEOImport::write(m_sql, table, person);
    }

private:
    CStatementRunner &m_sql;
    QSet<QString> m_written;
    QList<std::pair<CEOImport::Table, CEOPerson>> m_again;
};

// Runs body inside one write transaction on db, both register tables emptied first and filled with
// their triggers and indexes set aside.
int inOneTransaction(QSqlDatabase db, const std::function<int(PersonWriter &)> &body)
{
    // Declared from the outside in. Destruction runs the other way, so after an exception the
    // writer and the runner's prepared statements are gone before the rewrite and the transaction
    // end.
    CWriteTransaction transaction(db);
    CBulkRewrite rewrite(db, {QStringLiteral("tbEOObyvatelia"), QStringLiteral("tbEOZomr")},
                         CBulkRewrite::Indexes::BuiltAfterFill);
    CStatementRunner sql(db);
    PersonWriter writer(sql);
    const int n = body(writer);
    // Has to come before writer.finish(), whose updates look rows up by birth number and would
    // otherwise search a full table without its indexes.
    rewrite.finish();
    writer.finish();
    transaction.commit();
    // Counts the source rows read, not the rows stored: ten rows of which two repeat a birth
    // number return 10 and leave eight in the tables.
    return n;
}

// Both importers use the same text, so the message tells which table failed but not which kind of
// source was being read.
CKolvaryException stepFailure(CEOImport::Table t, const std::exception &e)
{
    return CKolvaryException(QStringLiteral("TFImportZEO.") +
                             (t == CEOImport::Table::Obyvatelia ? QStringLiteral("setTbEOObyvatelia ")
                                                                : QStringLiteral("setTbEOZomr "))
                             + CKolvaryException::classNameOf(e) + QStringLiteral(" - ") + CKolvaryException::messageOf(e));
}

} // namespace

// Tries the program's own date reading first, then ISO text such as "2001-05-09". Text that
// neither can read becomes 1 January 1111, so the result is a valid date for any input.
QDate CEOImport::registerDate(const QString &text)
{
    QDate d = CService::toDate(text);
    if (!d.isValid())
        d = QDate::fromString(text.trimmed(), Qt::ISODate);
    return d.isValid() ? d : QDate(1111, 1, 1);
}

// The whole text has to be a number: " 45 " gives 45, but "12A", "12/3" and an empty text give 0.
qint64 CEOImport::houseNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Updates the rows with the person's birth number and inserts a new row when none was changed. A
// person without the first part is inserted straight away.
void CEOImport::write(CStatementRunner &sql, Table table, const CEOPerson &person)
{
    const QString tb = tableName(table);
    const Base::Columns columns = columnsOf(table, person);
    if (!person.rodCislo1.isEmpty()) {
        // Values go in as placeholders, so the text varies only with the table and with whether
        // the second part is empty. That makes at most four texts for the runner to keep.
        SqlStatement update(QStringLiteral("UPDATE ") + tb + QStringLiteral(" SET "));
        QList<SqlStatement> assignments;
        for (const Base::Column &c : columns)
            assignments << SqlStatement(c.name + QStringLiteral(" = ?"), {c.value});
        update += SqlStatement::join(assignments, QStringLiteral(", "));
        // Needs a stamp expression that is not empty, so both tables must have a ModifyDate
        // column.
        update += QStringLiteral(", ModifyDate = ") + sql.stampSql(tb);
        update += SqlStatement(QStringLiteral(" WHERE RodCislo1 = ?"), {person.rodCislo1});
        // In SQL, "= NULL" matches no row, so an empty second part needs a test of its own.
        if (person.rodCislo2.isEmpty())
            update += QStringLiteral(" AND RodCislo2 IS NULL");
        else
            update += SqlStatement(QStringLiteral(" AND RodCislo2 = ?"), {person.rodCislo2});
        if (sql.execute(update) > 0)
            return;
    }
    // The database's trigger stamps ModifyDate of the new row.
    sql.insert(tb, columns);
}

int CEOImport::importFromWinRegister(QSqlDatabase target, const QString &registerFile, const QString &userName,
                                     const QString &password, const Step &step)
{
    // Checked before the transaction starts, so a wrong path leaves the target's tables as they
    // were. The same goes for a failed open below.
    if (!QFileInfo(registerFile).isFile())
        throw CKolvaryException(QStringLiteral("Databáza evidencie obyvateľov sa nenašla: ") + registerFile);
    // Gives each import its own connection name; adding a connection under a name in use would
    // replace the one already there.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("EORegister_%1").arg(counter.fetchAndAddRelaxed(1));
    // Declared outside the block, because source must be destroyed before removeDatabase: Qt
    // expects no connection object to be left when the name is removed.
    int total = 0;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(registerFile);
        // Keeps the import from changing the register.
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The stand-in file has no login; the settings' login is handed on as a real register would need it.
        source.setUserName(userName);
        source.setPassword(password);
        try {
            if (!source.open())
                throw CKolvaryException(source.lastError().text() + QStringLiteral(" - ") + registerFile);
            // Valid only while source is open. The statements using it live inside the loop below,
            // so they are gone before source is closed.
            sqlite3 *sourceHandle = CSqliteStatement::handleOf(source);
            total = inOneTransaction(target, [&](PersonWriter &writer) {
                int n = 0;
                // The requests rename columns to what personFrom asks for, such as PrTP_PSC to
                // PSC. COALESCE is needed because joining a NULL title would make the whole title
                // NULL, and the outer trim drops the space left when one part is empty: "Ing." and
                // nothing give "Ing.".
                const struct {
                    Table table;
                    const char *caption;
                    const char *request;
                } steps[] = {
                    {Table::Obyvatelia, "Obyvatelia",
                     "SELECT RC1, RC2, Meno, Priezv, trim(trim(COALESCE(TitulPred, '')) || ' ' || trim(COALESCE(TitulZa, '')))"
                     " AS Titul, Rodeny, MiestoNar, DatNar, COP, NazUlica, CisDomu, CisOrien, Obec, trim(PSC) AS PSC"
                     " FROM v_TlacZozn_TPP_Dist"},
                    {Table::Zomrely, "Zomrelí",
                     "SELECT RC1, RC2, Meno, Priezv, Titul, Rodeny, MiestoNar, DatNar, NazUlica, CisDomu, CisOrien, Obec,"
                     " PrTP_PSC AS PSC, DatUmr, MiestoUmr FROM v_TlacVyradUM"},
                };
                for (const auto &s : steps) {
                    // An empty callback must not be called, as std::function would throw. The call
                    // stands outside the try, so an exception from the callback passes on without
                    // the step's prefix.
                    if (step)
                        step(QString::fromUtf8(s.caption));
                    try {
                        // Read on the file's own handle: the driver would copy every column of every
                        // row into a variant first.
                        CSqliteStatement q(sourceHandle, QString::fromLatin1(s.request));
                        q.start();
                        // Column positions by the literal asking for them, found once.
                        QHash<const char *, int> positions;
                        // A column the request does not return is remembered with its negative
                        // index and reads as an empty text, not as an error.
                        auto v = [&](const char *col) {
                            auto it = positions.constFind(col);
                            if (it == positions.constEnd())
                                it = positions.insert(col, q.columnIndex(QLatin1String(col)));
                            return *it < 0 ? QString() : q.text(*it).trimmed();
                        };
                        while (q.next()) {
                            writer.add(s.table, personFrom(v, s.table, true));
                            ++n;
                        }
                    } catch (const std::exception &e) {
                        // Leaves inOneTransaction before its commit, then reaches the outer
                        // handler, which removes the source connection.
                        throw stepFailure(s.table, e);
                    }
                }
                return n;
            });
        } catch (...) {
            source.close();
            // Here source is still in scope, so it is replaced by an empty object to release the
            // connection before its name is removed.
            source = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
    return total;
}

int CEOImport::importFromDosRegister(QSqlDatabase target, const QString &obyvateliaFolder, const QString &zomrelyFolder,
                                     const Step &step)
{
    return inOneTransaction(target, [&](PersonWriter &writer) {
        int n = 0;
        for (const Table table : {Table::Obyvatelia, Table::Zomrely}) {
            const bool residents = table == Table::Obyvatelia;
            if (step)
                step(residents ? QStringLiteral("Obyvatelia") : QStringLiteral("Zomrely"));
            try {
                CDbfReader r = CDbfReader::open(residents ? obyvateliaFolder : zomrelyFolder,
                                                residents ? QStringLiteral("PELMO") : QStringLiteral("RZOMR"));
                QStringList names{"RC1",      "RC2",      "MENO",     "PRIEZV", "TITUL", "RODENY", "MIESTONAR",
                                  "DATNAR",   "NAZULICA", "CISDOMU", "CISORIEN", "OBEC",  "PSC"};
                names << (residents ? QStringList{"COP"} : QStringList{"DATUMR", "MIESTOUMR"});
                // Checked before the first row is read, so the lookup below needs no test for a
                // missing field. The names here are in capitals while personFrom asks for "Meno",
                // so fieldIndex has to treat both as one field.
                for (const QString &f : std::as_const(names))
                    if (r.fieldIndex(f) < 0)
                        throw CKolvaryException(QStringLiteral("V súbore chýba pole ") + f);
                // Keyed by the field name's text, so each name is looked up once per file.
                QHash<QByteArray, int> ix;
                auto v = [&](const char *f) {
                    auto it = ix.constFind(QByteArray(f));
                    if (it == ix.constEnd())
                        it = ix.insert(QByteArray(f), r.fieldIndex(QLatin1String(f)));
                    return r.text(*it);
                };
                while (r.next()) {
                    writer.add(table, personFrom(v, table, false));
                    ++n;
                }
            } catch (const std::exception &e) {
                throw stepFailure(table, e);
            }
        }
        return n;
    });
}

// Takes the path in front of the first semicolon of the ini entry and puts kodObce in place of the
// six characters that begin the file's parent folder.
QString CEOImport::registerDictionaryPath(const QString &adsIniFile, const QString &kodObce)
{
    const QString entry = CIniFile(adsIniFile).readString(QStringLiteral("Databases"), QStringLiteral("Pelmo"));
    const qsizetype semicolon = entry.indexOf(QLatin1Char(';'));
    // An entry without a semicolon, an empty one included, gives an empty path.
    if (semicolon < 0)
        return {};
    QString path = entry.left(semicolon).trimmed();
    // Nothing to replace when no code is given or the path already contains it.
    if (kodObce.isEmpty() || path.contains(kodObce))
        return path;
    auto isDelimiter = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype found = 0;
    // Searches from the end for the second delimiter. In "C:\Data\512345\pelmo.add" the first one
    // found stands before the file name and the second before "512345", so the code 599999 gives
    // "C:\Data\599999\pelmo.add". With fewer than two delimiters the path comes back unchanged.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isDelimiter(path.at(i)) && ++found == 2) {
            const QString folder = path.mid(i + 1, 6);
            // Fewer than six characters remain only when the path ends too soon, as in "\a\b.c",
            // which is left alone. The replacement applies to each place in the path where the six
            // characters occur, not just to the folder.
            if (folder.size() == 6)
                path.replace(folder, kodObce);
            break;
        }
    }
    return path;
}
