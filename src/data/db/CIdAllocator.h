#pragma once

#include "SqlStatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>

// Hands out new record IDs: the largest ID + 1 (1 for an empty table) is read and its ID-only placeholder
// row inserted in one write transaction that excludes every other writer of the table, so two
// connections never get the same ID. The reservation's commit does not wait for the disk (see
// CSqlDialect::beginReservation): an empty placeholder is worth nothing after a power cut.
class CIdAllocator {
public:
    // Returns the new ID. beforeCommit runs inside the transaction after the insert with the ID and the
    // new row's version (CSqlDialect::rowVersion, as a text): the data module locks the new row there,
    // so no clean-up can take the placeholder before its owner holds it; when it throws, nothing is
    // kept. Throws CKolvaryException with the trail " >>CIdAllocator.allocate".
    // run, when given, runs the statement that writes the placeholder (the data module's kept statements).
    using Runner = std::function<QSqlQuery(const SqlStatement &)>;
    static qint64 allocate(const QSqlDatabase &db, const QString &table,
                           const std::function<void(qint64, const QVariant &)> &beforeCommit = {}, const Runner &run = {});
    // The same inside a write transaction the caller has opened (and commits or rolls back); version,
    // when given, receives the new row's version.
    static qint64 allocateInOpenTransaction(const QSqlDatabase &db, const QString &table, QVariant *version = nullptr,
                                            const Runner &run = {});
};
