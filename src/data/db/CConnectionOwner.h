#pragma once

#include <QSqlDatabase>
#include <QString>

class QThread;

// The thread that opened each of the program's database connections. A connection is used only by the
// thread that opened it (Qt's SQL drivers and SQLite's handles are not shared between threads); every
// use from another thread raises instead of touching the connection.
class CConnectionOwner {
public:
    // The calling thread opened the connection of that name.
    static void registerConnection(const QString &connectionName);
    static void forget(const QString &connectionName);
    // The thread that opened db; nullptr for a connection not opened through the data module.
    static QThread *ownerOf(const QSqlDatabase &db);

    // Raises CKolvaryException naming the operation when the calling thread is not owner (no check when
    // owner is nullptr).
    static void require(const QThread *owner, const QString &operation);
    static void require(const QSqlDatabase &db, const QString &operation) { require(ownerOf(db), operation); }
};
