#pragma once

#include "CGravePlaceSession.h"
#include "CWorkingTable.h"

#include <QByteArray>
#include <memory>

class CSharedTableRules;
class CWorkingTableModel;
class TDMDefault;

// One grave place of the database edited under its record lock: loaded into the working table
// "#TempHroboveMiesta", checked, and saved into the locked row. A new place is an ID from the atomic
// allocator, locked at once, that closing removes again (with any deceased entered for it) unless
// it was saved.
class CGravePlaceEditor : public CGravePlaceSession {
public:
    explicit CGravePlaceEditor(TDMDefault &dm);
    ~CGravePlaceEditor() override;
    CGravePlaceEditor(const CGravePlaceEditor &) = delete;
    CGravePlaceEditor &operator=(const CGravePlaceEditor &) = delete;

    // The ID handed in as the integer it holds; -1 (a new place) for an empty or non-numeric text.
    static qint64 normalisedId(const QString &id);

    // Loads and locks the place (a new one for -1 or an ID that names no row). A refused lock returns
    // "HroboveMiesta-<id>-" + message 53 and takes nothing. fromContract: the place stays editable
    // while it belongs to a contract.
    CFieldCheck open(qint64 id, bool fromContract = false);
    bool isOpen() const { return m_model != nullptr; }
    // The place may be changed here: it has no contract, or the contract editor asked.
    bool isEditable() const { return m_editable; }


    // Other places at the position that still hold it (free, or of an open contract).
    qint64 otherPlacesAt(const GravePlaceValues &v);
    CFieldCheck checkPosition(const GravePlaceValues &v) override;
    int deceasedCount() override;

    // Saves the values and picture into the locked row (after checkBeforeSave passed).
    void save(const GravePlaceValues &v, const QByteArray &picture) override;
    // Releases the lock; a place still an empty reservation is removed with its deceased. Safe twice.
    void close() override;

private:
    TDMDefault &m_dm;
    std::unique_ptr<CSharedTableRules> m_rules;
    CWorkingTable m_table;
    std::unique_ptr<CWorkingTableModel> m_model;
    bool m_locked = false;
    bool m_editable = false;
};
