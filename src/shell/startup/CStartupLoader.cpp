#include "CStartupLoader.h"

#include "CBasedConfig.h"
#include "CDbConnIni.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CIniFile.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CListCopy.h"
#include "CPlaceholderCleanup.h"
#include "CStatusPanel.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CStartupLoader::CStartupLoader(TDMDefault &dm, QString homePath) : m_dm(dm), m_home(std::move(homePath)) {}

void CStartupLoader::requireMessageFile() const
{
    if (!QFileInfo::exists(QDir(m_home).filePath(QStringLiteral("CSV/ErroTextRiesenie.csv"))))
        throw CKolvaryException(QStringLiteral("Nedalo sa nájst súbor 'ErrorTextRiesenie.csv'!"));
}

bool CStartupLoader::errorLogExists() const
{
    return QFileInfo::exists(QDir(m_home).filePath(QStringLiteral("ErrorLogFile.log")));
}

QString CStartupLoader::missingReportTemplate() const
{
    const QString folder = CGlobalVar::getDefReportPath();
    const QString iniName = folder + QStringLiteral("/DezurReport.ini");
    const QDir home(m_home);
    if (!QFileInfo::exists(home.filePath(iniName)))
        return iniName;
    const CIniFile ini(home.filePath(iniName));
    for (const QString &section : ini.sections()) {
        const QString file = ini.readString(section, section);
        // A template is a plain name inside DefReporty; anything with a path is not one of ours.
        const QString relative = folder + QLatin1Char('/') + file;
        if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file == QStringLiteral("..")
            || !QFileInfo(home.filePath(relative)).isFile())
            return relative;
    }
    return {};
}

int CStartupLoader::clearEmptyRows()
{
    try {
        return CPlaceholderCleanup::clearEmptyRows(m_dm);
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" TFKolvary.clearEmptyRows"));
    }
}

void CStartupLoader::pruneDeletionLog()
{
    // A list applies the deletions within a tick or two; a week covers any list held paused for long,
    // and a list that still lags behind what was pruned builds its copy again.
    // Housekeeping only: a role that may not delete from the log (or a busy database) leaves it longer.
    try {
        QSqlDatabase db = m_dm.getAdsConnection();
        if (CListCopy::keepsBookkeeping(db))
            CDbTriggers::pruneDeletionLog(QDateTime::currentDateTime().addDays(-kDeletionLogDays)).exec(db);
    } catch (const std::exception &) {
    }
}

CStartupLoader::StatusTexts CStartupLoader::statusTexts() const
{
    const CDbConnIni::Settings conn = CDbConnIni::read(QDir(m_home).filePath(QStringLiteral("INI/DBConn.ini")));
    StatusTexts t;
    t.applicationPath = QStringLiteral("Spustený: ") + QCoreApplication::applicationFilePath();
    t.databasePath = QStringLiteral("Databáza: ") + (conn.isLocal() ? conn.localDatabaseFile() : conn.connectPath);
    t.connectionType = QStringLiteral("Pripojen typ: ") + (conn.isLocal() ? QStringLiteral("Local") : QStringLiteral("Remote"));
    t.applicationInform = CStatusPanel::applicationLines();
    return t;
}

CStartupLoader::Settings CStartupLoader::readSettings(const QString &basedConfigFile)
{
    try {
        const CBasedConfig config(basedConfigFile);
        CGlobalVar::instance().setSposPlatNaZml(config.sposPlatNaZml());
        return {config.oznNeuhrZml(), config.oznPredUkonObd(), config.rucnaSynchUdajov()};
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFBaseConfig.getBasedConfig"));
    }
}

void CStartupLoader::run(Listener &listener)
{
    requireMessageFile();
    if (!errorLogExists())
        listener.showNotice(CErrorText::instance().getErrorMsg(36), QStringLiteral("36"));
    if (!missingReportTemplate().isEmpty())
        listener.showNotice(CUsersConsolWindowText::getText(20), QStringLiteral("20"));
    listener.setBusy(true);
    // The organisation's connection is the one the database was checked on just before; it stays open.
    if (!m_dm.isConnected())
        throw CKolvaryException(CErrorText::instance().getErrorMsg(4));
    m_dm.tableExixts();
    clearEmptyRows();
    pruneDeletionLog();
    listener.showStatus(statusTexts());
    listener.applySettings(readSettings(CGlobalVar::instance().getBasegConfigIniFilePath()));
    for (int i = 0; i < listPageCount; ++i)
        listener.buildList(static_cast<ListPageId>(i));
    listener.setBusy(false);
    listener.showLoadingWindow();
}
