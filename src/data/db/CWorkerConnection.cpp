#include "CWorkerConnection.h"

#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QAtomicInteger>
#include <QSqlError>

CWorkerConnection::CWorkerConnection(const QString &mainConnectionName)
{
    static QAtomicInteger<int> counter;
    m_name = QStringLiteral("Worker_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase db = QSqlDatabase::cloneDatabase(mainConnectionName, m_name);
    try {
        if (!db.open())
            throw CKolvaryException(QStringLiteral("CWorkerConnection: ") + db.lastError().text());
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
        CDbFunctions::registerOn(db);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

CWorkerConnection::~CWorkerConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}
