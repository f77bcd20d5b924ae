#pragma once

#include "CContractSave.h"

#include <QList>
#include <QPair>
#include <QString>

class TDMDefault;

// One contract open for editing, without a window: the locks on the contract and its tenant, the six
// working tables, the placeholder rows that reserve new IDs, and the two ways out: saving (one
// transaction, CContractSave) or discarding, which removes every placeholder row the editing reserved
// and gives the grave places taken from the free list back free. Every lock taken is released on close.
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
    // Places no contract held at opening.
    const QList<qint64> &freeAtOpening() const { return m_freeAtOpening; }

    // A free grave place taken into the contract with its stored deceased.
    void takeFreePlace(qint64 placeId);
    // A new grave place: a reserved ID and a working row tied to the contract.
    qint64 addNewPlace();
    // Removes a place of the working table with its deceased; their placeholder rows go at once.
    void removePlace(qint64 placeId);
    // A new lease period: a reserved ID and a working row.
    qint64 addNewPeriod();
    void removePeriod(qint64 periodId);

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
    QList<qint64> m_freeAtOpening;
    QList<QPair<QString, qint64>> m_locksBefore;
    QString m_refusal;
    bool m_closed = false;
};
