#pragma once

#include <QtGlobal>

class TDMDefault;

// The copy a termination for another reason leaves behind: every grave place of the ended contract is
// copied to a new place row without a contract or lease period, and every deceased buried there to a
// new deceased row on that copy, so the registry keeps the places as no longer leased while the old rows
// stay with the ended contract. Runs inside the caller's open transaction (TDMDefault::adsConnTransaction)
// so the copies are written together with the notice or not at all.
class CInsertHrobZosnPriVypoved {
public:
    // Copies the places of the contract with that ID (none: nothing) and returns the IDs of the copies
    // in the order of the originals' IDs.
    static QList<qint64> copyInTransaction(TDMDefault &dm, qint64 zmluvaId);
};
