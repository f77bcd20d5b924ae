/*
 * Owns one named SQLite connection to the users' database and judges whether such a file can be
 * used. inspect works on a short-lived connection of its own, so a file can be examined without
 * disturbing the module's connection. setConnectToDefDBWithReindex closes whatever was open, opens
 * the file writable or read-only, collects the table names and then rebuilds the indexes of a
 * writable file. Both share openUsersFile, which picks the mode.
 */
#include "TDM_AdsUsers.h"

#include "CExceptionTrail.h"
#include "CHomeFolder.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "CSqliteFile.h"
#include "SqlStatement.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// Qt keeps connections in one table by name, and adding a name again replaces the earlier
// connection; the UUID lets several modules exist side by side.
TDM_AdsUsers::TDM_AdsUsers(QObject *parent)
    : QObject(parent), m_connectionName(QStringLiteral("users_") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

TDM_AdsUsers::~TDM_AdsUsers()
{
    // Close first, then remove: Qt wants no QSqlDatabase handle or query in use when a connection
    // is removed. The handle in adsDisconnect is gone once that call returns.
    adsDisconnect();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString TDM_AdsUsers::usersDatabasePath()
{
    return CHomeFolder::filePath(QStringLiteral("Database/DBUsers/DBUsers.add"));
}

QSqlDatabase TDM_AdsUsers::getAdsConnection() const
{
    // The false argument stops Qt from opening the connection as a side effect, which would make
    // isConnected meaningless.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDM_AdsUsers::isConnected() const
{
    return getAdsConnection().isOpen();
}

namespace {
// Opens fileName on the connection named connection, read-only and leaving nothing beside it when the
// file may not be written. Returns whether it was opened so.
bool openUsersFile(QSqlDatabase &db, const QString &fileName)
{
    const bool readOnly = !CSqliteFile::isWritable(fileName);
    if (readOnly) {
        CSqliteFile::prepareReadOnly(db, fileName);
    } else {
        // The module reuses its connection, so options set for an earlier read-only file must be
        // cleared before a writable one is opened.
        db.setConnectOptions(QString());
        db.setDatabaseName(fileName);
    }
    if (!db.open())
        throw CKolvaryException(db.lastError().text() + QStringLiteral(" - ") + fileName);
    return readOnly;
}
} // namespace

TDM_AdsUsers::Inspection TDM_AdsUsers::inspect(const QString &fileName)
{
    Inspection result;
    const QFileInfo info(fileName);
    // A directory of that name also ends here, with the default state Missing.
    if (!info.isFile())
        return result;
    // SQLite accepts a file of zero bytes as a valid new database, so this case is settled before
    // opening.
    if (info.size() == 0) {
        result.state = State::Empty;
        return result;
    }
    if (!CSqliteFile::hasHeader(fileName)) {
        result.state = State::Damaged;
        result.detail = QStringLiteral("nie je to databáza");
        return result;
    }
    const QString name = QStringLiteral("users_inspect_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        try {
            const bool readOnly = openUsersFile(db, fileName);
            QStringList faults;
            try {
                // A sound file answers with the single row "ok"; other rows each describe a fault.
                QSqlQuery q = SqlStatement(CSqlDialect::of(db).quickCheck()).exec(db);
                while (q.next())
                    if (q.value(0).toString() != QLatin1String("ok"))
                        faults << q.value(0).toString();
            } catch (const std::exception &e) {
                // A check that breaks off counts as a fault itself, while a failure to open goes
                // to the outer handler. Both end as Damaged.
                faults << CKolvaryException::messageOf(e);
            }
            if (!faults.isEmpty()) {
                result.state = State::Damaged;
                // Five faults, for example, are shortened to the first three, to keep the message
                // readable.
                result.detail = faults.mid(0, 3).join(QStringLiteral("; "));
            } else if (!db.tables().contains(QStringLiteral("tbUserAccount"), Qt::CaseInsensitive)) {
                result.state = State::Empty;
            } else {
                result.state = readOnly ? State::ReadOnly : State::Usable;
            }
        } catch (const std::exception &e) {
            result.state = State::Damaged;
            result.detail = CKolvaryException::messageOf(e);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString TDM_AdsUsers::unusableText(const Inspection &inspection, const QString &fileName)
{
    switch (inspection.state) {
    case State::Missing:
        return QStringLiteral("Databáza používateľov %1 chýba. Správca ju vytvorí príkazom „kolvary --setup“.").arg(fileName);
    case State::Empty:
        return QStringLiteral("Databáza používateľov %1 je prázdna. Správca ju vytvorí príkazom „kolvary --setup“.").arg(fileName);
    case State::Damaged:
        return QStringLiteral("Databáza používateľov %1 je poškodená (%2). Správca spustí príkaz „kolvary --setup“: poškodený "
                              "súbor odloží pod novým menom a vytvorí novú databázu.")
            .arg(fileName, inspection.detail);
    case State::Usable:
    case State::ReadOnly:
        break;
    }
    return {};
}

bool TDM_AdsUsers::setConnectToDefDBWithReindex(const QString &fileName)
{
    // Cleared first, so that a missing file or a failed opening does not leave the names of an
    // earlier database behind.
    m_tables.clear();
    if (!QFileInfo(fileName).isFile())
        return false;
    try {
        // The file name and options take effect only when a connection is opened, so the old one
        // must be closed before they are changed.
        adsDisconnect();
        QSqlDatabase db = getAdsConnection();
        m_readOnly = openUsersFile(db, fileName);
        if (!m_readOnly) {
            for (const QString &setup : CSqlDialect::of(db).connectionSetup())
                SqlStatement(setup).exec(db);
        }
        // Must come before setReindex, which builds its statements from this list.
        m_tables = db.tables();
        if (!m_readOnly)
            setReindex();
        return true;
    } catch (const std::exception &e) {
        // Also reached when the reindexing fails after a successful opening, so an exception never
        // leaves the connection open.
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
