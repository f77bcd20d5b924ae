#include "CDeceasedEditor.h"

#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CSharedTableRules.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

#include <QScopeGuard>

namespace {
const QString kZosnuly = QStringLiteral("Zosnuly");
const QString kTable = QStringLiteral("tmp_TempZosnuly");
} // namespace

CDeceasedEditor::CDeceasedEditor(TDMDefault &dm) : CDeceasedPages(dm), m_rules(std::make_unique<CSharedTableRules>(dm)) {}

CDeceasedEditor::~CDeceasedEditor()
{
    try {
        close();
    } catch (...) {
        // Closing on destruction is a safety net; the window closes explicitly and shows failures.
    }
}

CFieldCheck CDeceasedEditor::lockRefusal(qint64 id)
{
    return CFieldCheck::fail(53, QStringLiteral("Zosnuly-%1-").arg(id), QStringLiteral("53"));
}

CFieldCheck CDeceasedEditor::openPlace(qint64 placeId, int pocetPoch)
{
    try {
        readPlace(placeId);
        QSqlQuery recorded = m_dm.getDataSet(CSQLCommand::SelectZosnulyByHroboveMiestoID(placeId));
        QList<qint64> recordedIds;
        while (recorded.next())
            recordedIds << recorded.value(QStringLiteral("ID")).toLongLong();
        const int taken = std::min<int>(pocetPoch, recordedIds.size());
        for (int i = 0; i < taken; ++i) {
            if (!m_dm.lockRecords(recordedIds.at(i), kZosnuly)) {
                // One refused row stops the loading: nothing this window took stays behind.
                releaseTaken();
                return lockRefusal(recordedIds.at(i));
            }
            m_locked << recordedIds.at(i);
        }
        QList<qint64> newIds;
        for (int i = taken; i < pocetPoch; ++i) {
            const qint64 id = m_dm.allocateId(kZosnuly, true);
            m_locked << id;
            m_reserved.insert(id);
            newIds << id;
        }
        rebuildTable(kTable);
        CWorkingTable tb = table();
        CControlFields::setAdsTableZosnuly2(recorded, taken, m_place.cintorinCislo, m_place.hrobSekcia, m_place.hrobRad,
                                            m_place.hrobCislo, QString::number(placeId), tb);
        for (qint64 id : newIds) {
            QVariantMap row = placeColumns();
            row.insert(QStringLiteral("ID"), id);
            tb.appendRow(row);
        }
        reloadModel();
        m_current = 0;
        return CFieldCheck::ok();
    } catch (const std::exception &e) {
        releaseTaken();
        throw CKolvaryException::wrap(e, QStringLiteral("TFZosnuly.openDB "));
    }
}

CFieldCheck CDeceasedEditor::openOne(qint64 placeId, qint64 zosnId)
{
    try {
        if (!m_dm.lockRecords(zosnId, kZosnuly))
            return lockRefusal(zosnId);
        m_locked << zosnId;
        readPlace(placeId);
        QSqlQuery ds = m_dm.getDataSet(SqlStatement(
            QStringLiteral("SELECT * FROM Zosnuly WHERE ID = ?"), {zosnId}));
        rebuildTable(kTable);
        CWorkingTable tb = table();
        CControlFields::setAdsTableZosnuly2(ds, 1, m_place.cintorinCislo, m_place.hrobSekcia, m_place.hrobRad,
                                            m_place.hrobCislo, QString::number(placeId), tb);
        reloadModel();
        m_current = 0;
        return CFieldCheck::ok();
    } catch (const std::exception &e) {
        releaseTaken();
        throw CKolvaryException::wrap(e, QStringLiteral("TFZosnuly.setZosnID"));
    }
}

void CDeceasedEditor::writePage(int page)
{
    // A refused page stays unsaved and shown; the window shows why.
    if (!m_rules->post(CSharedTableRules::Table::Zosnuly, model(), page))
        throw CKolvaryException(m_rules->lastRefusal().text);
}

bool CDeceasedEditor::isEmptyReservation(qint64 id)
{
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectZosnulyEmpthyRow(id));
    return q.next() && q.value(0).toLongLong() > 0;
}

bool CDeceasedEditor::deleteCurrent()
{
    const qint64 id = pageId(m_current);
    try {
        // Deleted while still held, so nobody can take the row in between.
        m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE ID = ?"), {id}));
    } catch (const std::exception &) {
        return false;
    }
    m_dm.unlockRecords(id, kZosnuly);
    m_locked.removeAll(id);
    m_reserved.remove(id);
    return true;
}

void CDeceasedEditor::releaseTaken()
{
    // The locks go whatever the removal of the reservations meets: a failure is told, and no lock of the
    // window outlives it (the start-up clean-up removes an empty reservation nobody holds).
    const auto release = qScopeGuard([this] {
        for (qint64 id : std::as_const(m_locked)) {
            try {
                m_dm.unlockRecords(id, kZosnuly);
            } catch (const std::exception &) {
                // Lost with the connection.
            }
        }
        m_locked.clear();
        m_reserved.clear();
    });
    SqlScript removals;
    for (qint64 id : std::as_const(m_reserved)) {
        if (isEmptyReservation(id))
            removals << SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE ID = ?"), {id});
    }
    if (!removals.isEmpty())
        m_dm.adsConnExecute(removals);
}

void CDeceasedEditor::close()
{
    if (m_locked.isEmpty())
        return;
    // Every page, also a recorded one emptied elsewhere, goes when it is still an empty reservation.
    for (qint64 id : std::as_const(m_locked))
        m_reserved.insert(id);
    releaseTaken();
}
