#pragma once

#include "CWorkingTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The working tables of PostgreSQL connections, kept in memory row for row as CWorkingTable and
// CWorkingTableModel write them. A server session that ends (a restart, a dropped network) takes its
// TEMP tables with it, and with them what the clerk put into the open editing windows; when the
// connection is opened again, restore() creates each table anew and writes its rows back, keys and all,
// so the windows go on as if nothing had happened. A SQLite connection loses no session: nothing is kept.
//
// Tables that are built anew after a reconnect anyway (the lists' copies) are left out with forget(),
// so that large copies cost no memory. Only writes through CWorkingTable and CWorkingTableModel are
// seen; a statement that writes a working table directly is followed by refresh().
class CWorkingCopies {
public:
    static void created(const QSqlDatabase &db, const QString &name, const QList<WorkField> &fields,
                        CWorkingTable::LongText longText);
    static void forget(const QSqlDatabase &db, const QString &name);
    // bound: every field's bound value (missing fields are NULL).
    static void inserted(const QSqlDatabase &db, const QString &name, qint64 rowKey, const QVariantMap &bound);
    static void updated(const QSqlDatabase &db, const QString &name, qint64 rowKey, const QVariantMap &bound);
    static void removed(const QSqlDatabase &db, const QString &name, const QList<qint64> &rowKeys);
    static void cleared(const QSqlDatabase &db, const QString &name);
    // Reads the kept table's rows again from the connection: for a statement that wrote it directly.
    static void refresh(const QSqlDatabase &db, const QString &name);

    // Creates the kept tables of db's connection on it again, with their rows; db is the reopened
    // connection of the same name. Raises when a statement fails (the connection is then lost again).
    static void restore(QSqlDatabase db);
    // Whether db's connection holds a kept table of that name with these fields and this rule for long text.
    static bool holds(const QSqlDatabase &db, const QString &name, const QList<WorkField> &fields,
                      CWorkingTable::LongText longText);
    // The names of the tables kept for db's connection (lower case).
    static QStringList kept(const QSqlDatabase &db);
    // Whether db's working tables are kept at all.
    static bool keeps(const QSqlDatabase &db);
};
