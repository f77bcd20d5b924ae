#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

// What a copy of one of the data module's open connections is opened with: the settings the module gave
// that connection on its own thread, and the password typed for it (kept in memory only, never written
// or logged). A worker's copy (CWorkerConnection) takes them from here, under a lock, instead of reading
// the live connection, which the owner's thread closes and opens again while it signs in again.
struct CConnectionSettings {
    QString driver;
    QString databaseName;
    QString hostName;
    int port = -1;
    QString userName;
    QString connectOptions;
    QString password;

    // On the thread that opened db, before any other thread may copy it: notes db's settings under its
    // name, with the password typed for it (empty when none).
    static void note(const QSqlDatabase &db, const QString &password);
    static void forget(const QString &connectionName);
    // What was noted for the connection of that name; nothing when no open connection of the data
    // module has that name. Any thread may ask.
    static std::optional<CConnectionSettings> of(const QString &connectionName);

    // A connection of that name with these settings, not opened yet, and opened: the typed password is
    // handed to the driver and not kept by the connection.
    QSqlDatabase addCopy(const QString &copyName) const;
    bool open(QSqlDatabase &copy) const;
};
