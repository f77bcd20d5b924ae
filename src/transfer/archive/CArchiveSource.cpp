/*
 * Gives an unpacked archive folder one reading interface, whether it holds an SQLite database or a
 * CSV file per table. The constructor chooses the kind once, preferring a database, and collects
 * the table names; the later calls branch on that choice. Rows are pushed to a visitor as a
 * CSourceRow, whose values are found by column name. The object owns its database connection and
 * removes it in the destructor.
 */
#include "CArchiveSource.h"

#include "CCSV.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "CSqliteFile.h"
#include "SqlStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw CKolvaryException(text, QStringLiteral("EArchiveError"));
}

} // namespace

int CSourceRow::indexOf(const QString &name) const
{
    if (!columns)
        return -1;
    // An exact match wins over one that differs in case, so two columns differing just in case can
    // both be reached.
    const int exact = int(columns->indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < columns->size(); ++i)
        if (columns->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant CSourceRow::value(const QString &name) const
{
    const int i = indexOf(name);
    // The bounds-checked value() gives null for a row shorter than the header, such as a CSV line
    // with missing cells at its end.
    return i >= 0 ? values.value(i) : QVariant();
}

CArchiveSource::CArchiveSource(const QString &folder, const QString &databaseName) : m_folder(folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        fail(QStringLiteral("Priečinok %1 sa nenašiel.").arg(folder));
    QString databaseFile;
    // The named file is used if its content has an SQLite header, whatever its extension.
    // Otherwise the loop below takes the first such file in name order, so the choice does not
    // depend on how the folder lists its files.
    const QString named = dir.filePath(databaseName);
    if (!databaseName.isEmpty() && CSqliteFile::hasHeader(named))
        databaseFile = named;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    bool olderEngine = false;
    for (const QFileInfo &f : files) {
        if (databaseFile.isEmpty() && CSqliteFile::hasHeader(f.absoluteFilePath()))
            databaseFile = f.absoluteFilePath();
        // The table is named after the file without its last extension: "Zmluva.csv" gives
        // "Zmluva".
        if (f.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
            m_csvFiles.insert(f.completeBaseName(), f.absoluteFilePath());
        if (f.suffix().compare(QLatin1String("adt"), Qt::CaseInsensitive) == 0)
            olderEngine = true;
    }
    if (!databaseFile.isEmpty()) {
        m_kind = Kind::SQLite;
        // addDatabase replaces a connection of the same name, so each source needs its own for two
        // to be open at once.
        m_connection = QStringLiteral("archive_source_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        CSqliteFile::prepareReadOnly(db, databaseFile);
        if (!db.open())
            fail(QStringLiteral("Databázu %1 nemožno otvoriť: %2").arg(QFileInfo(databaseFile).fileName(), db.lastError().text()));
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).exec(db);
        while (q.next())
            m_tables << q.value(0).toString();
        // With a database found, CSV files beside it play no part.
        return;
    }
    // Old tables are refused just when no CSV lies beside them, so a folder with both is read from
    // its CSV files. A folder with neither gives a source without tables.
    if (m_csvFiles.isEmpty() && olderEngine)
        fail(QStringLiteral("Tabuľky archívu sú v súboroch staršej databázy (.adt), ktoré tento program nečíta. "
                            "Vyexportujte ich najprv v pôvodnom programe do súborov CSV (jeden súbor na tabuľku)."));
    m_kind = Kind::Csv;
    m_tables = m_csvFiles.keys();
    m_tables.sort();
}

CArchiveSource::~CArchiveSource()
{
    if (!m_connection.isEmpty()) {
        // The handle is a temporary that is gone before the next line; Qt requires that no handle
        // is in use when a connection is removed. Passing false keeps the lookup from opening it
        // again.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString CArchiveSource::fileNameOf(const QString &table) const
{
    return m_kind == Kind::Csv ? table + QStringLiteral(".csv") : table;
}

void CArchiveSource::requireTables(const QStringList &tables, const QString &prefix) const
{
    // Stops at the first missing table and names it as the user would look for it: "Zmluva.csv"
    // for CSV, "Zmluva" for a database.
    for (const QString &t : tables)
        if (!hasTable(t))
            fail(prefix + fileNameOf(t));
}

QStringList CArchiveSource::columns(const QString &table) const
{
    if (!hasTable(table))
        return {};
    // Reads the whole CSV file for its header, so callers that need the columns repeatedly should
    // keep the list.
    if (m_kind == Kind::Csv)
        return CCSV::readCSV(m_csvFiles.value(table)).header;
    const QSqlRecord r = QSqlDatabase::database(m_connection, false).record(table);
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

void CArchiveSource::forEachRow(const QString &table, const std::function<void(const CSourceRow &)> &visit) const
{
    if (!hasTable(table))
        return;
    if (m_kind == Kind::Csv) {
        const CCSVTable csv = CCSV::readCSV(m_csvFiles.value(table));
        // The row points to the header held in this function and is reused for each line, so a
        // visitor must copy what it wants to keep.
        CSourceRow row{&csv.header, {}};
        for (const QStringList &line : csv.rows) {
            row.values.clear();
            // CSV has no null of its own; an empty cell becomes one here, to match what a database
            // row gives. Other cells stay text for the receiver to convert.
            for (const QString &v : line)
                row.values << (v.isEmpty() ? QVariant() : QVariant(v));
            visit(row);
        }
        return;
    }
    // The name is one the source itself listed; quoted, it cannot be read as anything but a name.
    QString quoted = table;
    // Doubling is how SQL writes a quote inside a quoted name: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT * FROM \"%1\"").arg(quoted)).exec(QSqlDatabase::database(m_connection, false));
    // The names come from the result itself, so they stand in the same order as the values read
    // below.
    const QSqlRecord r = q.record();
    QStringList names;
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    CSourceRow row{&names, {}};
    while (q.next()) {
        row.values.clear();
        for (int i = 0; i < names.size(); ++i)
            row.values << q.value(i);
        visit(row);
    }
}
