#pragma once

#include "CSqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;
struct DbTable;

// The rows of one single-table CSV file: the header's field names and each row's values, unescaped.
struct CCSVTable {
    QStringList header;
    QList<QStringList> rows;
    // Position of a field in the header (exact name first, then without regard to case); -1 when missing.
    int column(const QString &name) const;
};

// The program's own single-table CSV format: a header line of field names, then one line per row,
// values separated by ";", lines ending in CR LF, no quoting. A value never holds a space, ";" or
// CR LF: they are written as "<ch=SPACE>", "<ch=PV>" and "<ch=enter>", and an empty or NULL value as
// "<ch=empthy>" (read back as the empty text). Values use the program's text forms: "dd.MM.yyyy"
// dates, "." decimals, "True"/"False".
//
// Files are written in UTF-8 and read as UTF-8, else as Windows-1250 (older installations). Records
// are split only at CR LF and values only at ";", so a lone LF or a tab inside a value reads back
// as it was written; files of the older versions, which never hold either, read as before.
class CCSV {
public:
    static QString escapeValue(const QString &value);
    static QString unescapeValue(const QString &value);
    // The text form of a value of a column of that type.
    static QString textOf(const QVariant &value, DbColumnType type);

    // Writes the header and every row of the query (from its first row). Column types come from
    // table when given (the organisation schema), else from the values. Replaces the file.
    static void createCSV(const QString &filePath, QSqlQuery &dataset, const DbTable *table = nullptr);
    // Writes header and rows of texts as they are (escaped).
    static void createCSV(const QString &filePath, const QStringList &header, const QList<QStringList> &rows);
    // The rows of a file; a missing file gives an empty table.
    static CCSVTable readCSV(const QString &filePath);
    // The values of one line, unescaped.
    static QStringList splitLine(const QString &line);
};
