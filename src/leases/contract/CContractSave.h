#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <functional>

class TDMDefault;
class CWorkingTableModel;

// The working tables of one contract being edited: the contract row, its tenant row, its grave places,
// their deceased, its lease periods and their payments.
struct ContractWorkingTables {
    CWorkingTable zmluva;
    CWorkingTable najomnik;
    CWorkingTable places;
    CWorkingTable deceased;
    CWorkingTable periods;
    CWorkingTable payments;
};

// What the contract editor read from the database: rows are deleted on save only when they were read
// and then removed by the user, never because another user added them meanwhile.
struct ContractLoaded {
    bool complete = false;           // the opening read everything; an incomplete contract is never saved
    bool isNew = true;               // a new contract (its Zmluva row is the placeholder)
    QSet<qint64> places;             // grave places stored with the contract
    QHash<qint64, QSqlRecord> picked; // free places taken into the contract, each as stored when taken
    QHash<qint64, QList<QSqlRecord>> pickedDeceased; // the deceased of each of those places, as stored when taken
    QSet<qint64> deceased;           // deceased of those places and of free places taken into the contract
    QSet<qint64> periods;
    QSet<qint64> payments;
    bool cezUcet = false;            // "Cez účet" ticked at opening
};

// Saves a contract with everything that belongs to it in one database transaction: the grave places with
// their deceased, the amendment or contract-print rows, the lease periods with their payments and paid
// sums, the tenant and the contract. The tenant's identity (the match with an existing tenant, the
// question, a new tenant ID) is settled before the transaction opens, so nothing waits for the user
// inside it. On any failure everything is rolled back, the locks and placeholder rows taken for this save
// are given back, the working rows are as the user left them, and the failure travels up.
class CContractSave {
public:
    CContractSave(TDMDefault &dm, const ContractWorkingTables &tables, const ContractLoaded &loaded);

    // The answer to text 10 + " Nájomnika?" when a stored tenant's identity was changed to another's.
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }
    // Called before every write of the transaction with its running number from 0; a test throws here
    // to fail that write.
    void setWriteHook(std::function<void(int, const QString &)> hook) { m_hook = std::move(hook); }
    // "Cez účet" as it is ticked now: when it was ticked at opening and is not now, the account fields
    // of the contract are emptied.
    void setCezUcet(bool ticked) { m_cezUcetNow = ticked; }
    // Whether the user changed the tenant row (only then is the tenant matched and written).
    void setTenantEdited(bool edited) { m_tenantEdited = edited; }

    // True when the contract was written; false when it was refused or the user declined the tenant
    // question (nothing written). Throws CKolvaryException when the save failed (nothing written).
    bool save();
    // Why the last save() returned false: message 53 when the matching tenant is held by another
    // connection; message 7 naming the place and the other contract when a grave place of the contract
    // belongs to another contract by now, or naming the place when a place taken into the contract was
    // deleted meanwhile, or naming a deceased read with the contract's places and deleted meanwhile;
    // message 53 naming the place when a free place taken into the contract is open in
    // another user's grave-place editor or was changed by another user since it was taken, or when one of
    // its deceased is open in another user's deceased editor or its deceased were changed, added or
    // deleted by another user since; empty when the user declined the question.
    QString refusalText() const { return m_refusal.first; }
    QString refusalCode() const { return m_refusal.second; }
    // The (table, ID) pairs whose locks the data module holds, each once.
    static QList<QPair<QString, qint64>> heldLocks(const TDMDefault &dm);
    // The deceased stored in a grave place, in the order of their IDs: what a free place taken into the
    // contract is compared by when it is saved.
    static SqlStatement deceasedOfPlace(qint64 placeId);
    // The contract ID written by the last save.
    qint64 contractId() const;
    // Statements the last save ran inside its transaction.
    int writeCount() const { return m_writes; }

private:
    struct RowSnapshot {
        qint64 key = -1;
        QVariantMap values;
    };
    bool settleTenant();
    void writeAll();
    void writePlaces();
    void writeDeceased(qint64 placeId);
    [[noreturn]] void refusePlaceOfAnotherContract(qint64 placeId);
    [[noreturn]] void refuseDeletedPlace(const QSqlRecord &place);
    [[noreturn]] void refuseDeletedDeceased(const QSqlRecord &deceased, qint64 placeId);
    void checkPickedPlace(qint64 placeId, const QSqlRecord &stored);
    void checkPickedDeceased(qint64 placeId, const QString &place);
    [[noreturn]] void refuse(int message, const QString &details);
    QString placeText(const QVariant &cintorin, const QVariant &sekcia, const QVariant &rad, const QVariant &cislo);
    void writePeriods();
    void writeAmendmentRows(const QString &table, double poplatokNaRok);
    void writeTenant();
    void writeContract();
    QSqlQuery run(const QString &what, const SqlStatement &st);
    void step(const QString &what);
    // known: the row as stored, already read (empty: none, or an empty placeholder), instead of reading it.
    bool upsert(const QString &table, const QSqlRecord &real, const QStringList &columns, qint64 id, bool mayInsert = true,
                const QSqlRecord *known = nullptr);
    void giveBackSince(const QList<QPair<QString, qint64>> &before);
    static RowSnapshot snapshot(const CWorkingTable &tb);
    static void restore(const CWorkingTable &tb, const RowSnapshot &s);

    TDMDefault &m_dm;
    ContractWorkingTables m_tables;
    ContractLoaded m_loaded;
    std::function<bool(const QString &)> m_confirm;
    std::function<void(int, const QString &)> m_hook;
    bool m_cezUcetNow = false;
    bool m_tenantEdited = true;
    bool m_newTenantPending = false;
    bool m_amendmentDue = false;
    bool m_printDue = false;
    int m_writes = 0;
    QPair<QString, QString> m_refusal;
    // The contract's ID and working places and deceased, read once at the start of the writes.
    qint64 m_zmlId = -1;
    QList<QSqlRecord> m_placeRows;
    QList<QSqlRecord> m_deceasedRows;
};
