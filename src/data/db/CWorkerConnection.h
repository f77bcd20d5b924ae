#pragma once

#include "TDMDefault.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

// A worker thread's own connection to the organisation's database, for the length of a scope (a
// connection is used only by the thread that opened it). Create it on the worker thread, and it closes
// when the scope ends.
// - From the main data module's connectionTarget() (read on the main thread): a data module of the
//   worker's own (dm()) on the same database and engine, with its own lock-service connection; the main
//   connection's record locks are another connection's locks to it (see TDMDefault).
// - From the name of a data module's connection: a plain copy of that connection with the same settings
//   and functions (database()), for work that takes no record locks. The copy is opened with what the
//   module noted when it opened its connection (CConnectionSettings, the typed password with them), never
//   from the live connection, so no caller handles the password and a copy made while the module signs
//   in again reads nothing the module's thread is changing.
class CWorkerConnection {
public:
    explicit CWorkerConnection(const TDMDefault::ConnectTarget &target);
    explicit CWorkerConnection(const QString &mainConnectionName);
    ~CWorkerConnection();
    CWorkerConnection(const CWorkerConnection &) = delete;
    CWorkerConnection &operator=(const CWorkerConnection &) = delete;

    // The worker's data module; only for a connection made from a connect target.
    TDMDefault &dm();
    QSqlDatabase database() const;

private:
    std::unique_ptr<TDMDefault> m_dm;
    QString m_name; // the copied connection's name
};
