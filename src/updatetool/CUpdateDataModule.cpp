/*
 * Opens one local database, claims it for this connection alone when the caller asks for that, and
 * rebuilds its indexes before handing it over. The order is fixed: existence check, open,
 * exclusive use, then the first write. A failure after opening closes the connection again, and
 * whatever fails leaves its reason as text behind a false result.
 */
#include "CUpdateDataModule.h"

#include "CKolvaryException.h"
#include "CService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

CUpdateDataModule::CUpdateDataModule(QString traceFolder)
    : m_traceFolder(std::move(traceFolder))
{
}

bool CUpdateDataModule::setConnectToDefDB(const QString &fileName, const std::function<bool()> &keepWaiting)
{
    m_lastError.clear();
    if (!QFileInfo(fileName).isFile()) {
        m_lastError = QStringLiteral("Databáza %1 neexistuje").arg(fileName);
        return false;
    }
    if (!m_dm.setConnectToDefDB2(fileName, TDMDefault::ServerType::Local, QString(), QString())) {
        m_lastError = m_dm.lastConnectError();
        return false;
    }
    try {
        // An empty function means exclusive use is not wanted, so the loop is skipped and
        // reindexing starts at once.
        if (keepWaiting) {
            while (!m_dm.tryUseAlone()) {
                if (!keepWaiting()) {
                    m_lastError = QStringLiteral("Databázu %1 má otvorenú iný program (Kolvary); nebola zmenená.").arg(fileName);
                    m_dm.setDisconnect();
                    return false;
                }
            }
        }
        setReindex();
    } catch (const std::exception &e) {
        m_lastError = CKolvaryException::messageOf(e);
        m_dm.setDisconnect();
        return false;
    }
    return true;
}

void CUpdateDataModule::setReindex()
{
    const QString trace = QDir(m_traceFolder).filePath(QStringLiteral("1reindexTDMDefault"));
    // Removed on each call, so after a run over several databases the trace covers only the last
    // one reindexed.
    QFile::remove(trace);
    QSqlDatabase db = m_dm.getAdsConnection();
    for (const QString &table : m_dm.getStringsOfNewDBTables()) {
        // The comparison is case-sensitive: "tbVerzia" is reindexed, "TBVerzia" is passed over.
        if (!table.startsWith(QStringLiteral("tb")))
            continue;
        CService::WriteFile(table, trace);
        // Quotes inside a name are doubled, so ab"c is sent as "ab""c". A failing table ends the
        // loop by the throw, and the tables after it are not reindexed.
        QSqlQuery q(db);
        // The name comes from the database's own catalogue; quoted as an identifier.
        if (!q.exec(QStringLiteral("REINDEX \"%1\"").arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")))))
            throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ESQLError >>TDMDefault.setReindex"),
                                    QStringLiteral("ESQLError"));
        CService::WriteFile(table, trace);
    }
}

bool CUpdateDataModule::setDisconnect()
{
    m_dm.setDisconnect();
    return true;
}
