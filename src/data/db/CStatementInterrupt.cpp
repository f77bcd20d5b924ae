#include "CStatementInterrupt.h"

#include "CPgRows.h"
#include "CSqliteStatement.h"
#include "CSqlDialect.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

struct CStatementInterrupt::PgCancel {
    PGcancel *cancel = nullptr;
    ~PgCancel()
    {
        if (cancel)
            PQfreeCancel(cancel);
    }
};

CStatementInterrupt::CStatementInterrupt(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return;
    if (CSqlDialect::of(db).engine() == DbEngine::SQLite) {
        m_sqlite = CSqliteStatement::handleOf(db);
        return;
    }
    if (PGconn *conn = CPgRows::handleOf(db)) {
        auto pg = std::make_shared<PgCancel>();
        pg->cancel = PQgetCancel(conn);
        if (pg->cancel)
            m_pg = std::move(pg);
    }
}

CStatementInterrupt::~CStatementInterrupt()
{
    release();
}

void CStatementInterrupt::interrupt()
{
    const QMutexLocker lock(&m_mutex);
    if (m_sqlite)
        sqlite3_interrupt(m_sqlite);
    if (m_pg) {
        // The request opens a connection of its own to the server; the thread keeps its cancel object.
        std::thread([pg = m_pg] {
            char reason[256];
            PQcancel(pg->cancel, reason, sizeof reason);
        }).detach();
    }
}

void CStatementInterrupt::release()
{
    const QMutexLocker lock(&m_mutex);
    m_sqlite = nullptr;
    m_pg.reset();
}
