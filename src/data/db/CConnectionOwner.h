#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

class QThread;

// The thread that opened each of the program's database connections. A connection is used only by the
// thread that opened it (Qt's SQL drivers and SQLite's handles are not shared between threads); every
// use from another thread raises instead of touching the connection.
//
// The owner may lend its connection to one other thread for a piece of work that must not hold the
// window on the network (a sign-in again, an idle step of a list): the borrower uses it as its own until
// it gives it back, and meanwhile the owner keeps off it, a use of it on the owner's thread waiting for
// its return. Never used by two threads at once, so the client library and the driver see one user.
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
    static void require(const QSqlDatabase &db, const QString &operation);
    // The same for a connection whose owner the caller knows.
    static void require(const QThread *owner, const QString &connectionName, const QString &operation);

    // Lends the connection (on its owner's thread) to borrower until giveBack(), called by the borrower
    // when it is done with it. With takeBack, the owner's thread ends the loan itself where it needs the
    // connection: takeBack waits for the borrower, gives the connection back and makes it ready to use
    // (a sign-in again is set up before any statement of the owner's runs on the new session).
    static void lend(const QString &connectionName, QThread *borrower, std::function<void()> takeBack = {});
    static void giveBack(const QString &connectionName);
    // True while the connection is lent to another thread than the calling one.
    static bool isLentAway(const QString &connectionName);
    // On the owner's thread: waits while the connection is lent (nothing when it is not).
    static void awaitReturn(const QSqlDatabase &db);
    static void awaitReturn(const QString &connectionName);
    // How many times an owner's thread has met its connection lent out and waited for it (or taken it
    // back), since the program started: the window's waits for work aside.
    static quint64 waitsForReturn();
    // From any thread: waits until waitsForReturn() is above count, for at most limitMs; whether it is.
    static bool awaitWaitsForReturnAbove(quint64 count, int limitMs);
};
