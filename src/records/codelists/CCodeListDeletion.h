#pragma once

#include "CEditCheck.h"
#include "SqlStatement.h"

class TDMDefault;

// Deleting a cemetery or a grave type: the refusals (grave places still refer to it, another user
// holds it) and the statements that delete it with everything hanging on its grave places, in the
// order payments, lease periods, deceased, notices, contracts, grave places, the entry itself.
// The statements form one script: the deletion runner writes all of it or nothing.
class CCodeListDeletion {
public:
    // Message 60 (code "60") while a grave place refers to the entry; message 53 with confirmation
    // text 11 (code "53") while its row is locked. Passed otherwise.
    static CEditCheck checkCintorin(TDMDefault &dm, qint64 id, qint64 cislo);
    static CEditCheck checkTypHrobov(TDMDefault &dm, qint64 id, const QString &typ);

    static SqlScript planCintorin(TDMDefault &dm, qint64 id, qint64 cislo);
    // The type's dated rates stay: a type created later with the same code finds them again.
    static SqlScript planTypHrobov(TDMDefault &dm, qint64 id, const QString &typ);

private:
    static CEditCheck check(TDMDefault &dm, const SqlStatement &placesCount, qint64 id, const QString &table);
    // lookups: the IDs of the payments, lease periods, deceased, notices, contracts and grave places.
    static SqlScript plan(TDMDefault &dm, const QList<SqlStatement> &lookups, const QString &table, qint64 id);
};
