/*
 * Edits one grave place inside the contract editor's working table, so the values written stay
 * there until the contract is saved. open() finds the row and remembers how empty it was,
 * checkPosition() looks for a clash first in the contract and then in the database, and save()
 * updates the row. close() uses what open() and save() recorded to decide whether a reservation
 * row has to go.
 */
#include "CContractGravePlaceEditor.h"

#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

namespace {
// Empty or non-numeric text gives no value instead of 0, so it cannot be taken for a real number.
std::optional<qint64> number(const QString &t)
{
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
} // namespace

CContractGravePlaceEditor::CContractGravePlaceEditor(TDMDefault &dm, const CWorkingTable &places,
                                                     const CWorkingTable &deceased)
    : m_dm(dm), m_places(places), m_deceased(deceased)
{
}

void CContractGravePlaceEditor::open(qint64 id, bool felvanVeve)
{
    m_ulozil = false;
    m_cemeteries = CGravePlaceLists::cemeteries(m_dm);
    m_types = CGravePlaceLists::types(m_dm);
    m_rowKey = m_places.rowKeyOfId(id);
    // m_id is set only after this test, so a failed opening does not make close() act on an id
    // that is not in the contract.
    if (m_rowKey < 0)
        throw CKolvaryException(QStringLiteral("Hrobové miesto %1 nie je v zmluve.").arg(id));
    m_id = id;
    const QSqlRecord row = m_places.row(m_rowKey);
    m_zmluvaId = row.value(QStringLiteral("ZmluvaID")).isNull() ? -1 : row.value(QStringLiteral("ZmluvaID")).toLongLong();
    const GravePlaceValues stored = CGravePlaceChecks::valuesOf(row);
    take(row);
    // Stricter than m_wasBlank, which leaves out the cemetery, the note, the number of buried and
    // the picture. A place with only a note is blank but not empty, and close() then leaves its
    // reservation alone.
    m_rowWasEmpty = m_wasBlank && stored.value(QStringLiteral("CintorinCislo")).isEmpty()
                    && stored.value(QStringLiteral("Poznamka")).isEmpty()
                    && stored.value(QStringLiteral("PocetPochov")).isEmpty() && m_picture.isEmpty();
    if (!m_wasBlank)
        m_editing = !felvanVeve;
    m_typeAtOpening = m_values.value(QStringLiteral("HrobTyp"));
}

qint64 CContractGravePlaceEditor::contractPlacesAt(const GravePlaceValues &v)
{
    try {
        // Both numbers are dereferenced without a test, so the cemetery and grave number must
        // parse; checkPosition() runs the field checks first. The place's own ID is excluded, or
        // it would clash with itself.
        SqlStatement st(QStringLiteral("SELECT COUNT(*) FROM ") + m_places.name()
                            + QStringLiteral(" WHERE CintorinCislo = ? AND HrobSekcia = ? AND HrobRad = ? AND HrobCislo = ?"
                                             " AND NOT (ID = ?)"),
                        {*number(v.value(QStringLiteral("CintorinCislo"))), v.value(QStringLiteral("HrobSekcia")),
                         v.value(QStringLiteral("HrobRad")), *number(v.value(QStringLiteral("HrobCislo"))), m_id});
        QSqlQuery q = st.exec(m_places.database(), false);
        return q.next() ? q.value(0).toLongLong() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFHroboveMiesta.miestoIsEmpty "));
    }
}

qint64 CContractGravePlaceEditor::databasePlacesAt(const GravePlaceValues &v)
{
    try {
        const HrobPosition p{number(v.value(QStringLiteral("CintorinCislo"))), v.value(QStringLiteral("HrobSekcia")),
                             v.value(QStringLiteral("HrobRad")), number(v.value(QStringLiteral("HrobCislo")))};
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::miestoIsEmpty(p, m_id));
        return q.next() ? q.value(0).toLongLong() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFHroboveMiesta.miestoIsEmpty "));
    }
}

CFieldCheck CContractGravePlaceEditor::checkPosition(const GravePlaceValues &v)
{
    const CFieldCheck p = CGravePlaceChecks::position(v);
    if (!p.passed)
        return p;
    const qint64 inContract = contractPlacesAt(v);
    // The database is asked only when the contract has no clash. With 2 places found in the
    // contract the check fails at once; with 0 the database count decides.
    return CGravePlaceChecks::uniquePosition(v, inContract > 0 ? inContract : databasePlacesAt(v));
}

int CContractGravePlaceEditor::deceasedCount()
{
    try {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM ") + m_deceased.name()
                                       + QStringLiteral(" WHERE HroboveMiestoID = ?"),
                                   {m_id})
                          .exec(m_deceased.database(), false);
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFHroboveMiesta.controlPocetPoch "));
    }
}

void CContractGravePlaceEditor::save(const GravePlaceValues &v, const QByteArray &picture)
{
    QVariantMap columns = CGravePlaceChecks::columnsOf(v);
    // No picture is written as a null column value, not as an empty byte array.
    columns.insert(QStringLiteral("hrobPicture"), picture.isEmpty() ? QVariant() : QVariant(picture));
    m_places.updateRow(m_rowKey, columns);
    saved(v, picture);
    // Set last: if the row update throws, the place still counts as not saved and close() may
    // remove its reservation.
    m_ulozil = true;
}

void CContractGravePlaceEditor::close()
{
    if (m_closed || m_id < 0)
        return;
    // Set before the queries, so a second call does nothing even when the first one failed.
    m_closed = true;
    if (m_ulozil || !m_rowWasEmpty)
        return;
    // The contract's row was empty, but the row in HroboveMiesta is what gets deleted, so its own
    // state is asked for first. When the count is 0, neither the row nor its lock is touched here.
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selecCountHrobEmthyRow(m_id));
    if (q.next() && q.value(0).toLongLong() > 0) {
        m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM HroboveMiesta WHERE ID = ?"), {m_id}));
        m_dm.unlockRecords(m_id, QStringLiteral("HroboveMiesta"));
    }
}
