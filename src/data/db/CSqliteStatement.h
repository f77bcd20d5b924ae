#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// One statement prepared on an SQLite connection's own handle and run with values bound straight
// from their QVariants. Qt's driver keeps per-value bookkeeping (a placeholder name built and hashed
// for every bound value) that costs more than SQLite's own insert: bulk writers of hundreds of
// thousands of rows use this instead, on the connection's thread, inside its open transaction.
// Values are bound as Qt's SQLite driver binds them, so a row written either way reads back alike,
// and read as it reads them.
class CSqliteStatement {
public:
    // The connection's SQLite handle; nullptr on any other engine.
    static sqlite3 *handleOf(const QSqlDatabase &db);
    // The texts of the connection's statements that are still reading (stepped, not yet at their end
    // or reset); empty on any other engine. SQLite refuses to drop a table while any is.
    static QStringList readingStatements(const QSqlDatabase &db);
    // True when every value is of a type bound here (null, text, whole number, truth value, real,
    // bytes); any other type is left to Qt's driver.
    static bool bindable(const QVariantList &values);

    // Throws CKolvaryException with SQLite's message when the text does not prepare.
    CSqliteStatement(sqlite3 *db, const QString &sql);
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement &) = delete;
    CSqliteStatement &operator=(const CSqliteStatement &) = delete;

    // Binds the values (as many as the statement has placeholders, all bindable) and runs the
    // statement to its end; returns the number of rows it changed. Throws CKolvaryException with
    // SQLite's message and the statement with its values on a failure.
    int exec(const QVariantList &values);

    // Reading a statement that returns rows: start() binds the values and goes before the first row,
    // next() moves to the next one (false after the last; throws on a failure), text() gives a column
    // of the current row as Qt's driver would give it as text (a null text for NULL).
    void start(const QVariantList &values = {});
    bool next();
    QString text(int column) const;
    // A column of the current row as a whole number (0 for NULL), and as its UTF-8 bytes (valid until
    // the next call of next()), read without a conversion of Qt's.
    qint64 integer(int column) const;
    QByteArrayView utf8(int column) const;
    // The column's position by its name (without regard to case); -1 when there is none.
    int columnIndex(const QString &name) const;

private:
    void bind(const QVariantList &values, bool copyTexts);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};
