#pragma once

#include "CDbFunctions.h"
#include "CKolvaryException.h"
#include "CSqlDialect.h"
#include "SqlStatement.h"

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
        for (const QString &sql : CSqlDialect::of(db).connectionSetup())
            SqlStatement(sql).exec(db);
    }
    CDbFunctions::registerOn(db);
    return db;
}
