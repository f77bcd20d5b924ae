#pragma once

#include <QSqlDatabase>
#include <QString>

// A worker thread's own connection to the database of an open connection (a connection is used only
// by the thread that opened it). Create it on the worker thread with the main connection's name; it
// opens a copy with the same settings and functions and closes it when it goes out of scope.
class CWorkerConnection {
public:
    explicit CWorkerConnection(const QString &mainConnectionName);
    ~CWorkerConnection();
    CWorkerConnection(const CWorkerConnection &) = delete;
    CWorkerConnection &operator=(const CWorkerConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};
