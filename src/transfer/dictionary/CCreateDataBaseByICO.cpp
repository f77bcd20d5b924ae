/*
 * Creates an organisation's dictionary as an SQLite file and fills it with the land-register
 * tables, in two separate calls. CreateDatabase comes first, because CreateTables refuses a file
 * that does not exist. Both check the name before they build a path from it, then work through a
 * Connection of their own that is closed again when the call ends. Between calls the object keeps
 * nothing but the home folder, so what has been done is read from the disk and the database.
 */
#include "CCreateDataBaseByICO.h"

#include "COrganizacie.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSqlScriptFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

void checkName(const QString &dbName, const QString &where)
{
    if (!COrganizacie::isValidIco(dbName))
        throw CKolvaryException(QStringLiteral("Názov slovníka musí byť IČO s 1 až 8 číslicami: \"%1\" >>%2").arg(dbName, where),
                                QStringLiteral("EConvertError"));
}

// One connection to the dictionary file for the length of one call.
class Connection {
public:
    // The random part of the name keeps two objects apart: addDatabase with a name already in use
    // would replace the older connection.
    explicit Connection(const QString &file)
        : m_name(QStringLiteral("dictionary_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (!db.open())
            throw CKolvaryException(db.lastError().text() + QStringLiteral(": ") + file, QStringLiteral("EDatabaseError"));
    }
    // Queries and handles taken from this object must be gone by now, since Qt cannot cleanly
    // remove a connection still in use. Callers therefore declare them after the Connection, so
    // that they are destroyed first.
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The false argument returns the handle as it is, without opening a closed connection again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

CCreateDataBaseByICO::CCreateDataBaseByICO(QString homePath)
    : m_home(std::move(homePath))
{
}

// CreateTables uses this one list both to count the tables present and to drop them, so a table
// added to the script must be added here too.
const QStringList &CCreateDataBaseByICO::landRegisterTables()
{
    static const QStringList names{
        QStringLiteral("KN_PA"),  QStringLiteral("KN_EP"),  QStringLiteral("KN_CS"),  QStringLiteral("KN_BP"),
        QStringLiteral("KN_VL"),  QStringLiteral("KN_PV"),  QStringLiteral("KN_NJ"),  QStringLiteral("KN_DRP"),
        QStringLiteral("KN_UMP"), QStringLiteral("KN_DON"), QStringLiteral("KN_DRV"), QStringLiteral("KN_CIB"),
        QStringLiteral("KN_BNP"), QStringLiteral("KN_KatUdaje"), QStringLiteral("KN_PKK")};
    return names;
}

QString CCreateDataBaseByICO::dictionaryPath(const QString &dbName) const
{
    return QDir(m_home).filePath(QStringLiteral("Database/%1/%1.add").arg(dbName));
}

QString CCreateDataBaseByICO::scriptPath() const { return QDir(m_home).filePath(QStringLiteral("Database/Def/CreateTables.sql")); }

void CCreateDataBaseByICO::CreateDatabase(const QString &dbName)
{
    checkName(dbName, QStringLiteral("CCreateDataBaseByICO.CreateDatabase"));
    try {
        const QString file = dictionaryPath(dbName);
        // An existing file ends the call, so a repeated call changes nothing.
        if (QFileInfo(file).isFile())
            return;
        const QString folder = QFileInfo(file).absolutePath();
        if (QFileInfo(folder).isDir() && !CService::scShellDeleteFile(folder, true))
            throw CKolvaryException(QStringLiteral("Priečinok %1 sa nepodarilo presunúť do koša").arg(folder), QStringLiteral("EInOutError"));
        if (!QDir().mkpath(folder))
            throw CKolvaryException(QStringLiteral("Priečinok %1 sa nepodarilo vytvoriť").arg(folder), QStringLiteral("EInOutError"));
        // SQLite creates the missing file itself but not its folder, which is why mkpath comes
        // first.
        Connection c(file);
        QSqlQuery q(c.db());
        // An empty SQLite file is written only with its first page.
        if (!q.exec(QStringLiteral("PRAGMA user_version = 1")))
            throw CKolvaryException(q.lastError().text(), QStringLiteral("EDatabaseError"));
    } catch (const std::exception &e) {
        // The new exception keeps the class name of the caught one and adds this method to its
        // text. A bad name is refused before the try and arrives without that addition.
        throw CKolvaryException(CKolvaryException::messageOf(e) + QStringLiteral(" - ") + CKolvaryException::classNameOf(e)
                                    + QStringLiteral(" >>CCreateDataBaseByICO.CreateDatabase"),
                                CKolvaryException::classNameOf(e));
    }
}

bool CCreateDataBaseByICO::CreateTables(const QString &dbName)
{
    checkName(dbName, QStringLiteral("CCreateDataBaseByICO.CreateTables"));
    const QString file = dictionaryPath(dbName);
    // Without this test, opening the connection would create an empty file.
    if (!QFileInfo(file).isFile())
        throw CKolvaryException(QStringLiteral("Slovník %1 neexistuje >>CCreateDataBaseByICO.CreateTables").arg(file),
                                QStringLiteral("EDatabaseError"));
    Connection c(file);
    QSqlDatabase db = c.db();
    const QStringList existing = db.tables();
    int present = 0;
    for (const QString &t : landRegisterTables())
        present += existing.contains(t, Qt::CaseInsensitive) ? 1 : 0;
    // With 15 of 15 nothing is run; with 14 the remaining ones are dropped and the whole set is
    // made anew.
    if (present == landRegisterTables().size())
        return false;
    if (!QFileInfo(scriptPath()).isFile())
        throw CKolvaryException(QStringLiteral(">>CCreateDataBaseByICO.CreateTables"), QStringLiteral("EFOpenError"));
    QStringList statements;
    for (const QString &t : landRegisterTables())
        statements << QStringLiteral("DROP TABLE IF EXISTS %1").arg(t);
    statements << CSqlScriptFile::load(scriptPath());
    // SQLite also rolls back DROP and CREATE, so a failing statement brings the dropped tables
    // back.
    if (!db.transaction())
        throw CKolvaryException(db.lastError().text(), QStringLiteral("EDatabaseError"));
    for (const QString &st : statements) {
        QSqlQuery q(db);
        if (!q.exec(st)) {
            const QString error = q.lastError().text();
            q.finish();
            db.rollback();
            throw CKolvaryException(error + QStringLiteral(" - ") + st + QStringLiteral(" >>CCreateDataBaseByICO.CreateTables"),
                                    QStringLiteral("EDatabaseError"));
        }
    }
    if (!db.commit())
        throw CKolvaryException(db.lastError().text(), QStringLiteral("EDatabaseError"));
    return true;
}
