#pragma once

#include "CGravePlaceSession.h"
#include "CWorkingTable.h"

#include <QByteArray>

class TDMDefault;

// One grave place of the contract being edited, a row of the contract editor's grave-place working
// table. Nothing is locked or written into HroboveMiesta here (the contract editor holds the locks and
// saves the contract), except that a new place's reservation row is removed when the window closes
// without saving it.
class CContractGravePlaceEditor : public CGravePlaceSession {
public:
    // places, deceased: the contract editor's grave-place and deceased working tables.
    CContractGravePlaceEditor(TDMDefault &dm, const CWorkingTable &places, const CWorkingTable &deceased);

    // Loads the working row whose ID is id. picked: a free place just picked for the contract, which
    // opens in edit. Throws when the contract's table has no such row.
    void open(qint64 id, bool felvanVeve);
    qint64 zmluvaId() const { return m_zmluvaId; }
    // A place created for the contract (blank at opening): its grave type is chosen freely.
    bool isNewPlace() const { return m_wasBlank; }
    const CWorkingTable &deceasedTable() const { return m_deceased; }

    // Position checks, then no other place of the contract and no place of the database that still
    // holds the position (free, or of an open contract).
    CFieldCheck checkPosition(const GravePlaceValues &v) override;
    int deceasedCount() override;
    // Writes the values into the contract's working row.
    void save(const GravePlaceValues &v, const QByteArray &picture) override;
    bool ulozil() const { return m_ulozil; }

    // The grave type of a place already on the contract changes only behind the check box.
    const QString &typeAtOpening() const { return m_typeAtOpening; }
    // The check box may be unticked again only while the type shown at opening is chosen.
    bool updateSadzbaWithdrawable(const QString &typChosen) const { return typChosen == m_typeAtOpening; }

    // The clean-up of a real close: a new place not saved loses its reservation row.
    void close() override;

private:
    qint64 contractPlacesAt(const GravePlaceValues &v);
    qint64 databasePlacesAt(const GravePlaceValues &v);

    TDMDefault &m_dm;
    CWorkingTable m_places;
    CWorkingTable m_deceased;
    QString m_typeAtOpening;
    qint64 m_rowKey = -1;
    qint64 m_zmluvaId = -1;
    bool m_rowWasEmpty = false;
    bool m_ulozil = false;
    bool m_closed = false;
};
