#pragma once

#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

// An organisation's SQLite file opened with the database functions; with Settings::Program also with
// the connection settings the program uses (the list benchmarks measure the program's own lists).
// Throws CKolvaryException when the file does not open.
enum class Settings { Default, Program };

inline QSqlDatabase openBenchDatabase(const QString &file, const QString &connectionName, Settings settings = Settings::Default)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(file);
    if (!db.open())
        throw CKolvaryException(QStringLiteral("cannot open ") + file + QStringLiteral(": ") + db.lastError().text());
    if (settings == Settings::Program) {
        // As the program opens an organisation's file: its settings, then the page cache and the map the
        // file's size asks for.
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
        for (const QString &sql : CSqlDialect::of(db).pageCacheSetup(QFileInfo(file).size()))
            SqlStatement(sql).exec(db);
    }
    CDbFunctions::registerOn(db);
    return db;
}
