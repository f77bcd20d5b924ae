/*
 * Gives a worker thread a connection in one of two forms, told apart by m_dm and m_name: a connect
 * target sets m_dm and leaves the name empty, a connection name does the reverse. The copy is
 * added under a new name, opened, set up with the engine's statements and given the program's
 * functions; the destructor removes only such a copy, as a data module closes its own connection.
 */
#include "CWorkerConnection.h"

#include "CConnectionOwner.h"
#include "CConnectionSettings.h"
#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>

CWorkerConnection::CWorkerConnection(const TDMDefault::ConnectTarget &target) : m_dm(std::make_unique<TDMDefault>())
{
    m_dm->setConnectToDefDB(target.fileName, target.type, target.userName, target.password);
}

CWorkerConnection::CWorkerConnection(const QString &mainConnectionName)
{
    // The settings the data module noted when it opened its connection, not the live connection's: the
    // owner's thread closes and opens that one again while it signs in again.
    const std::optional<CConnectionSettings> settings = CConnectionSettings::of(mainConnectionName);
    if (!settings)
        throw CKolvaryException(QStringLiteral("CWorkerConnection: Databáza nie je pripojená (spojenie „%1“).").arg(mainConnectionName));
    static QAtomicInteger<int> counter;
    // fetchAndAddRelaxed returns the old value, so the first copy is Worker_1 and threads starting
    // together get different names.
    m_name = QStringLiteral("Worker_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase db = settings->addCopy(m_name);
    CConnectionOwner::registerConnection(m_name);
    try {
        if (!settings->open(db)) {
            QString reason = db.lastError().text();
            // Replacing an empty text would insert the stars between all the characters.
            if (!settings->password.isEmpty())
                reason.replace(settings->password, QStringLiteral("***"));
            throw CKolvaryException(QStringLiteral("CWorkerConnection: ") + reason);
        }
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
        for (const QString &sql : CSqlDialect::of(db).pageCacheSetup(QFileInfo(db.databaseName()).size()))
            SqlStatement(sql).exec(db);
        CDbFunctions::registerOn(db);
    } catch (...) {
        // No destructor runs after a throw here, so the copy is undone by hand; Qt wants the last
        // handle gone before removeDatabase().
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        CConnectionOwner::forget(m_name);
        throw;
    }
}

CWorkerConnection::~CWorkerConnection()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    CConnectionOwner::forget(m_name);
}

TDMDefault &CWorkerConnection::dm()
{
    if (!m_dm)
        throw CKolvaryException(QStringLiteral("CWorkerConnection: kópia spojenia nemá vlastný dátový modul."));
    return *m_dm;
}

QSqlDatabase CWorkerConnection::database() const
{
    return m_dm ? m_dm->getAdsConnection() : QSqlDatabase::database(m_name, false);
}
