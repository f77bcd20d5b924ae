#include "CWorkerConnection.h"

#include "CConnectionOwner.h"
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
    const QString password = TDMDefault::typedPasswordOf(mainConnectionName);
    static QAtomicInteger<int> counter;
    m_name = QStringLiteral("Worker_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase db = QSqlDatabase::cloneDatabase(mainConnectionName, m_name);
    CConnectionOwner::registerConnection(m_name);
    try {
        if (!password.isEmpty())
            db.setPassword(password);
        const bool opened = db.open();
        db.setPassword(QString()); // kept by no connection once it is open
        if (!opened) {
            QString reason = db.lastError().text();
            if (!password.isEmpty())
                reason.replace(password, QStringLiteral("***"));
            throw CKolvaryException(QStringLiteral("CWorkerConnection: ") + reason);
        }
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
        for (const QString &sql : CSqlDialect::of(db).pageCacheSetup(QFileInfo(db.databaseName()).size()))
            SqlStatement(sql).exec(db);
        CDbFunctions::registerOn(db);
    } catch (...) {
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
