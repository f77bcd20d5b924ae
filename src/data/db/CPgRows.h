#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

struct pg_conn;
struct pg_result;
class QSqlDriver;

// The rows of one statement read on a PostgreSQL connection's own handle, whole, as the server sent
// them. Qt's driver turns every value into a variant and every text into a string of its own on the
// way: a reader of hundreds of thousands of names that wants their UTF-8 bytes uses this instead, on the
// connection's thread, with no statement of Qt's left reading on it. The statement takes no values.
class CPgRows {
public:
    // The client library's connection of a PostgreSQL connection; nullptr on any other engine.
    static pg_conn *handleOf(const QSqlDriver *driver);
    static pg_conn *handleOf(const QSqlDatabase &db);

    // Runs the statement. Throws CKolvaryException with the server's message and the statement when it
    // fails (the connection lost among the causes: the client library then marks it broken).
    CPgRows(const QSqlDatabase &db, const QString &sql);
    ~CPgRows();
    CPgRows(const CPgRows &) = delete;
    CPgRows &operator=(const CPgRows &) = delete;

    int count() const { return m_count; }
    // A column of a row as a whole number (0 for NULL), and as its UTF-8 bytes (empty for NULL), the
    // latter valid while this object lives.
    qint64 integer(int row, int column) const;
    QByteArrayView utf8(int row, int column) const;

private:
    pg_result *m_result = nullptr;
    int m_count = 0;
};
