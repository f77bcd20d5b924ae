#include "TDM_AdsUsers.h"

#include "CExceptionTrail.h"
#include "CHomeFolder.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

TDM_AdsUsers::TDM_AdsUsers(QObject *parent)
    : QObject(parent), m_connectionName(QStringLiteral("users_") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

TDM_AdsUsers::~TDM_AdsUsers()
{
    adsDisconnect();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString TDM_AdsUsers::usersDatabasePath()
{
    return CHomeFolder::filePath(QStringLiteral("Database/DBUsers/DBUsers.add"));
}

QSqlDatabase TDM_AdsUsers::getAdsConnection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDM_AdsUsers::isConnected() const
{
    return getAdsConnection().isOpen();
}

bool TDM_AdsUsers::setConnectToDefDBWithReindex(const QString &fileName)
{
    m_tables.clear();
    if (!QFileInfo(fileName).isFile())
        return false;
    try {
        adsDisconnect();
        QSqlDatabase db = getAdsConnection();
        db.setDatabaseName(fileName);
        if (!db.open())
            throw CKolvaryException(db.lastError().text() + QStringLiteral(" - ") + fileName);
        for (const QString &setup : CSqlDialect::of(db).connectionSetup())
            SqlStatement(setup).exec(db);
        m_tables = db.tables();
        setReindex();
        return true;
    } catch (const std::exception &e) {
        adsDisconnect();
        throw CExceptionTrail::wrapMarkerFirst(e, QStringLiteral("TDM_Ads.setConnectToDefDB"));
    }
}

void TDM_AdsUsers::setReindex()
{
    try {
        // Indexes built under another collation are rebuilt; a damaged file fails here, at connection.
        const QSqlDatabase db = getAdsConnection();
        for (const QString &statement : CSqlDialect::of(db).reindex(m_tables))
            SqlStatement(statement).exec(db);
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, QStringLiteral("TDM_Ads.setReindex"));
    }
}

void TDM_AdsUsers::adsDisconnect()
{
    QSqlDatabase db = getAdsConnection();
    if (db.isOpen())
        db.close();
}
