/*
 * Keeps a template database in step with the running program by comparing the version stored in
 * the file with the program's own. A match leaves the file alone; otherwise it is deleted and
 * built anew. The contents are not compared, so templates changed under the same version number do
 * not cause a rebuild.
 */
#include "CTemplateDatabase.h"

#include "CHomeLayout.h"
#include "CService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {
QString versionOf(const QString &path)
{
    // A unique name keeps this from replacing another open connection.
    const QString name = QStringLiteral("templateVersion_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT version FROM tbVerzia")) && q.next())
                version = q.value(0).toString();
            db.close();
        }
    }
    // The inner block has destroyed the database and query objects by now; Qt requires that before
    // a connection is removed.
    QSqlDatabase::removeDatabase(name);
    return version;
}
} // namespace

bool CTemplateDatabase::ensureCurrent(const QString &path)
{
    if (QFileInfo(path).isFile() && versionOf(path) == CService::GetAppVersion())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The side files go too, since SQLite could otherwise apply a leftover log to the new
    // database.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return CHomeLayout::buildOrganisationDatabase(path);
}
