#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// One row of a source table: its values by the source's own column names.
struct CSourceRow {
    const QStringList *columns = nullptr;
    QVariantList values;
    // Position of a column (exact name first, then without regard to case); -1 when the source lacks it.
    int indexOf(const QString &name) const;
    bool has(const QString &name) const { return indexOf(name) >= 0; }
    QVariant value(const QString &name) const;
};

// The data of an older or archived organisation database unpacked into a folder, read table by table:
//  - an SQLite database file (the program's own archives, and older installations' dictionaries whose
//    tables may have fewer or older columns), opened read-only;
//  - or files <Table>.csv in the program's single-table CSV format (an older installation's tables
//    exported that way).
// A folder holding only the older engine's own table files (".adt") is refused with a message asking
// for a CSV export; nothing else is read then.
class CArchiveSource {
public:
    enum class Kind { SQLite, Csv };

    // folder: the unpacked database folder; databaseName: the dictionary file expected there (an SQLite
    // file of another name is taken when that one is missing). Raises CKolvaryException.
    CArchiveSource(const QString &folder, const QString &databaseName);
    ~CArchiveSource();
    CArchiveSource(const CArchiveSource &) = delete;
    CArchiveSource &operator=(const CArchiveSource &) = delete;

    Kind kind() const { return m_kind; }
    // The source's table names as it spells them.
    const QStringList &tables() const { return m_tables; }
    bool hasTable(const QString &name) const { return m_tables.contains(name); }
    // How the table's file is named in messages: "Cintorin.csv", or the table's name in a database file.
    QString fileNameOf(const QString &table) const;
    // Raises prefix + fileNameOf(table) for the first of tables that the source lacks.
    void requireTables(const QStringList &tables, const QString &prefix) const;
    // The columns of a table as the source names them; empty when it has no such table.
    QStringList columns(const QString &table) const;
    // Every row of the table in the source's physical order (none for a missing table).
    void forEachRow(const QString &table, const std::function<void(const CSourceRow &)> &visit) const;

private:
    Kind m_kind = Kind::Csv;
    QString m_folder;
    QString m_connection;
    QStringList m_tables;
    QHash<QString, QString> m_csvFiles; // table -> file path
};
