#pragma once

#include "CFieldValidators.h"
#include "CSqlDialect.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class CKeptStatements;
class QSqlQuery;
class QThread;

// One field of a working table.
struct WorkField {
    QString name;
    DbColumnType type = DbColumnType::Char;
    int size = 0;           // characters of a Char field
    bool wide = false;      // a whole number that may exceed 32 bits (a ten-digit DIČ)
    int displayDecimals = -1; // a number shown with this many decimals ("#0.000" = 3)

    bool operator==(const WorkField &) const = default;
};

// A connection-private working table: a TEMP table named "tmp_..." on one connection, which no other
// connection sees and which ends with its connection. Besides its fields it has a hidden row key
// (rowKeyName()) so that a view edits exactly one row even when IDs repeat or are empty.
//
// Values are written by type: each value is converted to its field's type before it is bound
// (dates stay dates, numbers numbers, pictures bytes), an empty text is written as NULL.
// Text longer than its field is either refused (editing copies, which are written back into real rows)
// or cut (list and picker copies).
//
// A working table belongs to its connection's thread: built, filled and read on another thread it
// raises instead (see TDMDefault), as the builders and fillers of CControlFields do through it.
class CWorkingTable {
public:
    enum class LongText { Refuse, Cut };

    CWorkingTable() = default;
    CWorkingTable(QSqlDatabase db, QString name, QList<WorkField> fields, LongText longText);

    static QString rowKeyName() { return QStringLiteral("WorkRowID"); }
    // The name as SQL may carry it: "tmp_" and letters, digits or "_" only. Throws otherwise.
    static QString checkedName(const QString &name);

    // Creates the table; fails when a table of that name exists on the connection.
    static CWorkingTable create(QSqlDatabase db, const QString &name, const QList<WorkField> &fields,
                                LongText longText = LongText::Refuse);
    // An empty table of this layout. The connection's table of that name is emptied when it has these
    // columns (a window opened again): that changes no schema, so the connection's compiled statements
    // stay valid, where a drop and a create make SQLite compile each of them again. Any other table of
    // that name is dropped and the table created.
    static CWorkingTable createOrEmpty(QSqlDatabase db, const QString &name, const QList<WorkField> &fields,
                                       LongText longText = LongText::Refuse);
    // Whether the connection holds a working table of that name.
    static bool exists(QSqlDatabase db, const QString &name);
    // Drops the connection's working table of that name, if there is one (never a real table).
    static void drop(QSqlDatabase db, const QString &name);
    void drop() const { drop(m_db, m_name); }
    // Tells the server's planner what a working table filled after its indexes were made holds, from a
    // small sample: it otherwise takes the table for as small as it was then, and reads a range of an
    // index by scanning every row. Nothing on SQLite, whose planner goes by the indexes.
    static void sample(QSqlDatabase db, const QString &name);

    // Frees the compiled statements the table keeps (for every copy of it): freeing one asks the server,
    // so a table to be let go on a thread that must not wait for it frees them first where it may.
    void releaseStatements() const;
    bool isValid() const { return !m_name.isEmpty(); }
    const QString &name() const { return m_name; }
    // The table's connection; asked from another thread it raises like every other use.
    QSqlDatabase database() const;
    const QList<WorkField> &fields() const { return m_fields; }
    QStringList fieldNames() const;
    const WorkField *field(const QString &name) const; // case-insensitive; nullptr when absent
    LongText longText() const { return m_longText; }

    int rowCount() const;
    // Rows in the order they were added, each with the row key as its first value.
    QList<QSqlRecord> rows() const;
    QSqlRecord row(qint64 rowKey) const;
    QList<qint64> rowKeys() const;
    // The row key of the first row whose ID equals id; -1 when there is none.
    qint64 rowKeyOfId(const QVariant &id) const;

    // Appends one row. values are by field name (missing fields stay NULL); returns its row key.
    qint64 appendRow(const QVariantMap &values);
    // Overwrites the named fields of one row (other fields keep their values).
    void updateRow(qint64 rowKey, const QVariantMap &values);
    // The same with values already bound (toBound, fitted), by field name in any letter case; a row key
    // among them is passed over. insertBound writes a row under the key given.
    void insertBound(qint64 rowKey, const QVariantMap &bound);
    void updateBound(qint64 rowKey, const QVariantMap &bound);
    void removeRow(qint64 rowKey);
    // Removes every row whose ID equals id.
    void removeRowsOfId(const QVariant &id);
    void clear();

    // A value as it is bound into a field of this type: converted by type, NULL for an empty value.
    // Throws CKolvaryException (naming the field) when it is not of that type.
    static QVariant toBound(const QVariant &value, const WorkField &field);
    // The value of a long text under the table's rule: cut, or a thrown refusal.
    QVariant fitted(const QVariant &bound, const WorkField &field) const;
    // Whether a value may go into the field: message 20 for a value not of its type, message 31 for a
    // text longer than the field of a table that refuses long text.
    CFieldCheck checkValue(const QVariant &value, const WorkField &field) const;

private:
    // The column list of the table's CREATE statement.
    static QString columnsOf(const CSqlDialect &dialect, const QList<WorkField> &fields);
    void requireOwner(const char *operation) const;
    // Runs a text on the table through its compiled statement, kept by the table and its copies: a
    // window adds and edits rows one at a time with the same few texts. Finish a read before the same
    // text runs again.
    QSqlQuery &run(const QString &sql, const QVariantList &values = {}) const;
    // Values by field name, converted and fitted to their fields; raises for an unknown field.
    QVariantMap boundValues(const QVariantMap &values) const;
    // Bound values by their fields' own names, a row key among them passed over; raises for an unknown field.
    QVariantMap fieldValues(const QVariantMap &bound) const;

    QSqlDatabase m_db;
    QString m_name;
    QList<WorkField> m_fields;
    LongText m_longText = LongText::Refuse;
    QThread *m_owner = nullptr; // the thread that opened the connection; none for one opened elsewhere
    std::shared_ptr<CKeptStatements> m_statements;
};
