/*
 * Opens the organisation's database when the program starts or changes organisation. run() drops
 * the old connection, reads the INI file and calls connect(), which publishes the organisation in
 * CGlobalVar and opens either the local file or the server. If that fails for a reason other than
 * an unreachable server, the user may choose an organisation and connect() runs once more. An open
 * database must then pass a quick check and carry the program's own version. Failures leave their
 * text in m_message and their code in m_code, which are meaningful only after an unsuccessful
 * result.
 */
#include "COrganizaciaConnection.h"

#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "COrganizacie.h"
#include "CPgProbe.h"
#include "CService.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFileInfo>

COrganizaciaConnection::COrganizaciaConnection(TDMDefault &dm, QString homePath) : m_dm(dm), m_home(std::move(homePath)) {}

QString COrganizaciaConnection::versionMessage(const QString &databaseVersion, const QString &appVersion)
{
    return QStringLiteral("Verzia databáze: ") + databaseVersion + QStringLiteral(", Verzia aplikácie: ") + appVersion
        + QLatin1Char(' ') + CErrorText::instance().getErrorMsg(57) + QStringLiteral("TFKolvary.FormCreate>> ");
}

QString COrganizaciaConnection::unreachableMessage(const QString &server, const QString &database, const QString &cause)
{
    return QStringLiteral("Databázový server %1 (databáza „%2“) sa nedá dosiahnuť.\nPríčina: %3.\n"
                          "Skontrolujte, či je server zapnutý a počítač je pripojený do siete (prípadne sa obráťte na "
                          "správcu servera), a skúste pripojenie znova. Nastavenie organizácie sa nemení a miestna "
                          "databáza sa nevytvára.")
        .arg(server, database, cause);
}

// Builds one path prefix per organisation and user: home "/h", folder "123" and user "jan" give
// "/h/Database/123/jan_adsqZml". The user name keeps the files of two users of one organisation
// apart.
void COrganizaciaConnection::storeIndexFileNames(const QString &homePath, const QString &folder, const QString &userName)
{
    const QString base = QDir(homePath).filePath(QStringLiteral("Database/") + folder) + QLatin1Char('/') + userName + QLatin1Char('_');
    CGlobalVar &g = CGlobalVar::instance();
    g.setZmluvaIndexFileName(base + QStringLiteral("adsqZml"));
    g.setHroboveMiestaIndexFileName(base + QStringLiteral("adsqH"));
    g.setZosnulyIndexFileName(base + QStringLiteral("adsqZosnuly"));
    g.setPlatobneUdajeIndexFileName(base + QStringLiteral("adsqP"));
    g.setDlznikIndexFileName(base + QStringLiteral("adsqDlznik"));
    g.setNajomnikPelmoIndexFileName(base + QStringLiteral("adsqNajomnikPelmo"));
    g.setGrafHroboveMiestaIndexFileName(base + QStringLiteral("adsqGrafHroboveMiesta"));
}

// Runs before the ICO is checked, so the globals follow the settings even when connecting then
// fails. Name, district and municipality code are emptied first; an ICO that is not in
// Organizacie.csv would otherwise keep those of the previous organisation.
void COrganizaciaConnection::applyOrganisation(const CDbConnIni::Settings &settings)
{
    CGlobalVar &g = CGlobalVar::instance();
    const QString ico = settings.organisationIco();
    g.setDbFolderName(ico);
    g.setTxtIco(ico);
    g.setDbName(ico.isEmpty() ? QString() : ico + QStringLiteral(".add"));
    g.setTxtOrganizacia(QString());
    g.setOkresOrganizacie(QString());
    g.setkodObce(QString());
    if (const auto org = COrganizacie::find(COrganizacie::load(QDir(m_home).filePath(QStringLiteral("INI/Organizacie.csv"))), ico)) {
        g.setTxtOrganizacia(org->nazov);
        g.setOkresOrganizacie(org->okres);
        g.setkodObce(org->kodObce);
    }
}

bool COrganizaciaConnection::connect(const CDbConnIni::Settings &settings, const Hooks &hooks)
{
    applyOrganisation(settings);
    // The code for a missing or invalid choice of database; failed() and reachServer() replace it
    // when something else went wrong.
    m_code = QStringLiteral("004");
    const QString ico = settings.organisationIco();
    if (!COrganizacie::isValidIco(ico)) {
        m_message = settings.isLocal() || !settings.connectPath.isEmpty()
            ? QStringLiteral("IČO organizácie v INI/DBConn.ini ('%1') nie je 1 až 8 číslic.").arg(ico)
            : QStringLiteral("Databáza organizácie nie je vybraná (INI/DBConn.ini chýba alebo je prázdny).");
        return false;
    }
    if (settings.isLocal()) {
        const QString file = settings.localDatabaseFile();
        // Tested before opening because SQLite by default creates a missing file, which would turn
        // a wrong path into an empty database.
        if (!QFileInfo(file).isFile()) {
            // Named once: the folder when it is missing, else the file.
            const QString folder = QFileInfo(file).absolutePath();
            m_message = CErrorText::instance().getErrorMsg(4) + QStringLiteral(": ")
                + (QFileInfo(folder).isDir() ? file : QStringLiteral("priečinok %1 neexistuje").arg(folder));
            return false;
        }
        if (!m_dm.setConnectToDefDB2(file, TDMDefault::ServerType::Local, QString(), QString()))
            return failed(m_dm.lastConnectError());
        return checked();
    }
    // False has two meanings: a malformed address goes through failed() and still lets run() offer
    // the chooser, while an unreachable server sets m_unreachable and ends the start.
    if (!reachServer(settings, hooks))
        return false;
    if (m_dm.setConnectToDefDB2(settings.connectPath, TDMDefault::ServerType::Remote, settings.userName, QString()))
        return checked();
    // Kept now because the password question may be declined; the first error is then the one
    // reported.
    m_message = m_dm.lastConnectError();
    // A password is asked for only when the server asked for one; a server that refuses or does not
    // answer is reported as it is.
    if (hooks.askPassword && m_dm.lastConnectNeedsPassword()) {
        const std::optional<QString> password = hooks.askPassword(settings.connectPath, settings.userName);
        if (password && m_dm.setConnectToDefDB2(settings.connectPath, TDMDefault::ServerType::Remote, settings.userName, *password))
            return checked();
        if (password)
            m_message = m_dm.lastConnectError();
    }
    return failed(m_message);
}

// Probes the server until it answers or the user gives up. True means only that something
// answered, not that the sign-in will succeed.
bool COrganizaciaConnection::reachServer(const CDbConnIni::Settings &settings, const Hooks &hooks)
{
    TDMDefault::RemoteAddress a;
    try {
        a = TDMDefault::parseRemoteAddress(settings.connectPath);
    } catch (const std::exception &e) {
        return failed(CKolvaryException::messageOf(e));
    }
    // An IPv6 address contains colons itself, so it is bracketed to set off the port:
    // "[::1]:5432".
    const QString server = a.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(a.host).arg(a.port)
                                                              : QStringLiteral("%1:%2").arg(a.host).arg(a.port);
    for (;;) {
        // One bounded wait, away from the window's thread: the client library gives up after the
        // connection time-out, whatever the network does.
        CPgProbe::Result answer;
        // The address and role are copied into the thread, but the answer is written through a
        // reference to this frame. It may be read only after wait(), and the frame must not be
        // left earlier.
        QThread *asking = QThread::create([&answer, a, role = settings.userName] {
            answer = CPgProbe::probe(a.host, a.port, a.database, role, TDMDefault::connectTimeoutSeconds);
        });
        QEventLoop loop;
        QObject::connect(asking, &QThread::finished, &loop, &QEventLoop::quit);
        if (hooks.connecting)
            hooks.connecting(server, true);
        asking->start();
        // The local loop keeps the window responsive during the probe. If the thread ends between
        // this test and exec(), its queued quit is delivered once the loop runs, so the wait still
        // ends.
        if (!asking->isFinished())
            loop.exec();
        // Deleting a QThread that is still running aborts the program, so the thread is joined
        // first.
        asking->wait();
        delete asking;
        if (hooks.connecting)
            hooks.connecting(server, false);
        if (!answer.unreachable)
            return true; // accepted, or refused by the server itself: connecting proper tells which
        m_message = unreachableMessage(server, a.database, answer.cause);
        m_code = TFErrorMsg::UnexpectedCode;
        // The hook returns true to try again, which repeats the loop with a new probe. Without a
        // hook the first unreachable answer is final.
        if (!hooks.serverUnreachable || !hooks.serverUnreachable(m_message)) {
            m_unreachable = true;
            return false;
        }
    }
}

// Returns false so that a caller can record the reason and leave in one statement.
bool COrganizaciaConnection::failed(const QString &why)
{
    m_message = why;
    m_code = TFErrorMsg::UnexpectedCode;
    return false;
}

// The last step of each successful opening, local or remote. When the check throws, the connection
// is closed again, so false never leaves a damaged database open.
bool COrganizaciaConnection::checked()
{
    // A damaged database is not worked on: writing to it could spread the damage.
    try {
        m_dm.setReindex(TDMDefault::Check::Quick);
        return true;
    } catch (const std::exception &e) {
        closeQuietly();
        return failed(CKolvaryException::messageOf(e));
    }
}

void COrganizaciaConnection::closeQuietly()
{
    try {
        m_dm.setDisconnect();
    } catch (const std::exception &) {
        // Closing the connection releases its locks whatever unlocking reported.
    }
}

COrganizaciaConnection::Result COrganizaciaConnection::run(const Hooks &hooks)
{
    m_message.clear();
    m_code.clear();
    m_unreachable = false;
    CGlobalVar &g = CGlobalVar::instance();
    // Taken before connect() overwrites the global ICO, so the chooser can be told which
    // organisation was in use.
    const QString previousIco = g.getTxtIco();
    g.setkodObce(QString());
    g.setTxtOrganizacia(QString());
    // The database update tool leaves its result there; the program never reads it.
    QDir(QDir(m_home).filePath(QStringLiteral("UpdateDB"))).removeRecursively();
    m_dm.setDisconnect();

    const QString iniFile = QDir(m_home).filePath(QStringLiteral("INI/DBConn.ini"));
    CDbConnIni::Settings settings = CDbConnIni::read(iniFile);
    if (!connect(settings, hooks)) {
        // Not switched to another organisation, nor to a local database, because the network failed.
        if (m_unreachable)
            return Result::ServerUnreachable;
        if (hooks.chooseOrganisation)
            hooks.chooseOrganisation(previousIco);
        // The choice comes back through the INI file, not from the hook. If the file was not
        // changed, or there is no hook, the same settings are simply tried a second time.
        const CDbConnIni::Settings chosen = CDbConnIni::read(iniFile);
        settings.connectPath = chosen.connectPath;
        settings.connectionType = chosen.connectionType;
        settings.ico = chosen.ico;
        if (!connect(settings, hooks)) {
            if (m_unreachable)
                return Result::ServerUnreachable;
            // An empty reason would leave the user without an explanation, so the general
            // connection text stands in.
            if (m_message.isEmpty())
                m_message = CErrorText::instance().getErrorMsg(4);
            return Result::ConnectionFailed;
        }
    }

    try {
        g.SetServerTime(QDateTime::currentDateTime());
        const QString dbVersion = m_dm.getDatabaseVersion();
        const QString appVersion = CService::GetAppVersion();
        // The versions must match as exact text; an older and a newer database are refused alike,
        // and the connection is closed before returning.
        if (dbVersion != appVersion) {
            m_message = versionMessage(dbVersion, appVersion);
            m_code = TFErrorMsg::UnexpectedCode;
            m_dm.setDisconnect();
            return Result::VersionMismatch;
        }
        // Reached only with an accepted database, so the index file names are not changed by a
        // failed start.
        storeIndexFileNames(m_home, g.getDbFolderName(), CService::getPcUserName());
        return Result::Connected;
    } catch (...) {
        closeQuietly(); // no connection stays open behind a failed start
        throw;
    }
}
