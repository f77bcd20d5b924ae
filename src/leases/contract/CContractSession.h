#pragma once

#include "CContractSave.h"

#include <QList>
#include <QPair>
#include <QString>

class TDMDefault;
struct TenantChoice;

// One contract open for editing, without a window: the locks on the contract and its tenant, the six
// working tables, the placeholder rows that reserve new IDs, and the two ways out: saving (one
// transaction, CContractSave) or discarding, which removes every placeholder row the editing reserved
// and gives the grave places taken from the free list back free. Every lock taken is released on close,
// and only those: another window's locks stay.
class CContractSession {
public:
    enum class Opened { Ok, ContractLocked, TenantLocked };

    explicit CContractSession(TDMDefault &dm);
    ~CContractSession();

    // zmlId -1 (or an ID no contract has) opens a new contract with a reserved, locked ID.
    // A refused lock leaves nothing held; refusalText() is message 53 with its prefix.
    Opened open(qint64 zmlId);
    QString refusalText() const { return m_refusal; }

    ContractWorkingTables &tables() { return m_tables; }
    ContractLoaded &loaded() { return m_loaded; }
    qint64 contractId() const;
    bool isNew() const { return m_loaded.isNew; }
    // A free grave place taken into the contract with its stored deceased.
    void takeFreePlace(qint64 placeId);
    // A new grave place: a reserved ID and a working row tied to the contract.
    qint64 addNewPlace();
    // Removes a place of the working table with its deceased; their placeholder rows go at once.
    void removePlace(qint64 placeId);
    // A new lease period: a reserved ID and a working row.
    qint64 addNewPeriod();
    // The latest period of the contract (by start, then ID; one without a start is being added and is the
    // latest): the only one that may be edited, given payments or removed.
    bool isLatestPeriod(qint64 periodId) const;
    // Removes the latest period of the working table with its payments (an older one is refused with an
    // exception, nothing removed); when it was the contract's current one
    // (LehotaID), the latest period left becomes current, as the periods grid then stands on it.
    void removePeriod(qint64 periodId);
    // Whether a further lease period may be added: the contract's current period (its LehotaID) is paid
    // in full. A contract without a current period may always get one.
    bool mayAddPeriod(bool jednoRazPopl) const;

    // The person chosen in the tenant picker. A stored tenant replaces the tenant row, ID included, once
    // its lock is granted (the previous tenant's lock goes); refused, nothing changes. A resident's data
    // fill the tenant row, which keeps its ID (the save settles whether it is a stored or a new tenant);
    // when the stored tenant with the same identity is held by another user, refusal is message 53 and
    // the data are taken all the same.
    struct TenantPicked {
        bool changed = false;
        QString refusal;
    };
    TenantPicked takeTenant(const TenantChoice &choice);

    // Closing without saving: placeholder rows reserved meanwhile are deleted (the new contract's own
    // and its empty tenant row included), free places taken stay free, and every lock goes.
    void discard();
    // Closing after a save: empty placeholders left over go, and every lock goes.
    void close();

private:
    void loadPlaces(qint64 zmlId);
    void loadDeceased(qint64 placeId, const QVariantMap &position);
    void loadPeriods(qint64 zmlId);
    bool loadTenant(qint64 najomnikId);
    void dropPlaceholder(const QString &table, qint64 id);
    void releaseLocks();
    QVariant contractValue(const QString &field) const;

    TDMDefault &m_dm;
    ContractWorkingTables m_tables;
    ContractLoaded m_loaded;
    // The locks this window takes (TDMDefault::openLockScope).
    quint64 m_lockScope = 0;
    QString m_refusal;
    bool m_closed = false;
    qint64 m_contractId = -1; // fixed when the contract opens
};
