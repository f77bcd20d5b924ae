/*
 * Edits the deceased of one grave place in a private table and passes finished pages on to the
 * contract's working table. open() copies the known rows and adds blank pages under newly reserved
 * IDs, writePage() transfers each page that names somebody, and close() brings deletions across
 * and gives back unused reservations. The main Zosnuly table is touched here only for those
 * reserved rows. The list of reserved IDs links open() to close(), so close() has to run even when
 * the editing is abandoned.
 */
#include "CContractDeceasedEditor.h"

#include "CControlFields.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CStatementFailure.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

namespace {
// Reservation and release must name the same table, or the locks would not match.
const QString kZosnuly = QStringLiteral("Zosnuly");
} // namespace

CContractDeceasedEditor::CContractDeceasedEditor(TDMDefault &dm, const CWorkingTable &contractDeceased)
    : CDeceasedPages(dm), m_contract(contractDeceased)
{
}

CContractDeceasedEditor::~CContractDeceasedEditor()
{
    // An exception leaving a destructor would end the program. After an earlier close() this call
    // returns at once, even if that one failed halfway.
    try {
        close();
    } catch (...) {
        // The window closes explicitly and shows failures; this only keeps nothing reserved behind.
    }
}

QList<qint64> CContractDeceasedEditor::contractIdsOfPlace()
{
    QList<qint64> ids;
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID FROM ") + m_contract.name()
                                   + QStringLiteral(" WHERE HroboveMiestoID = ? ORDER BY ") + CWorkingTable::rowKeyName(),
                               {m_place.id})
                      .exec(m_contract.database(), false);
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

void CContractDeceasedEditor::open(qint64 placeId, int pocetPoch)
{
    try {
        m_ulozil = false;
        // Comes first, because placeColumns() and the blank rows below use the place it reads.
        readPlace(placeId);
        rebuildTable(QStringLiteral("tmp_TempZosnulyInZosnulyTemp"));
        CWorkingTable tb = table();
        int found = 0;
        for (const QSqlRecord &r : m_contract.rows()) {
            if (r.value(QStringLiteral("HroboveMiestoID")).toLongLong() != placeId)
                continue;
            QVariantMap row = placeColumns();
            row.insert(QStringLiteral("ID"), r.value(QStringLiteral("ID")));
            for (const QString &c : pageColumns())
                row.insert(c, r.value(c));
            tb.appendRow(row);
            ++found;
        }
        // With pocetPoch 3 and one known deceased, two IDs are reserved; with pocetPoch 1 and two
        // known, the loop does nothing and both pages stay.
        for (int i = found; i < pocetPoch; ++i) {
            const qint64 id = m_dm.allocateId(kZosnuly, true);
            // Noted straight after the allocation, so close() can still release the ID if a later
            // step of open() throws.
            m_reserved << id;
            CControlFields::setAdsTableZosnulyEmthyRow(QString::number(id), m_place.cintorinCislo, m_place.hrobSekcia,
                                                       m_place.hrobRad, m_place.hrobCislo, QString::number(placeId), tb);
        }
        reloadModel();
        m_current = 0;
        if (found == 0 && pageCount() > 0)
            fillYears(0);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFZosnuly.openDB "));
    }
}

void CContractDeceasedEditor::showPage(int page)
{
    CDeceasedPages::showPage(page);
    // The base class decides whether the move takes place; years are filled only if the requested
    // page really became the current one.
    if (page == m_current)
        fillYears(page);
}

void CContractDeceasedEditor::fillYears(int page)
{
    DeceasedPage p = pageValues(page);
    bool changed = false;
    for (auto pair : {CDeceasedChecks::Pair::Birth, CDeceasedChecks::Pair::Death, CDeceasedChecks::Pair::Burial}) {
        if (p.value(CDeceasedChecks::dateColumn(pair)).isEmpty() && p.value(CDeceasedChecks::yearColumn(pair)).isEmpty()) {
            // "0000" stands for an unknown year: datePair accepts it as four digits, while the
            // comparisons of birth and death read it as 0 and skip it.
            p.insert(CDeceasedChecks::yearColumn(pair), QStringLiteral("0000"));
            changed = true;
        }
    }
    if (!changed)
        return;
    store(page, p);
    writePage(page);
}

void CContractDeceasedEditor::writePage(int page)
{
    // Values and ID are taken before submitAll(), which reads the model's rows anew when it
    // succeeds.
    const DeceasedPage p = pageValues(page);
    const qint64 id = pageId(page);
    if (!model().submitAll())
        throw CKolvaryException(CStatementFailure::withoutValues(model().lastError().text()));
    // A page holding nobody stays in the window only; the contract never saves a nameless deceased.
    if (CDeceasedChecks::holdsNobody(p))
        return;
    try {
        QVariantMap row = placeColumns();
        for (const QString &c : pageColumns())
            row.insert(c, p.value(c));
        const qint64 key = m_contract.rowKeyOfId(id);
        // A negative key means the contract has no row with this ID yet, so one is appended
        // together with the ID; an update leaves the ID alone.
        if (key >= 0) {
            m_contract.updateRow(key, row);
        } else {
            row.insert(QStringLiteral("ID"), id);
            m_contract.appendRow(row);
        }
        m_ulozil = true;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFZosnulyTemp.unitAdsTableZosnulyBeforePost"));
    }
}

void CContractDeceasedEditor::deleteCurrent()
{
    if (pageCount() == 0)
        return;
    model().removeRow(m_current);
    if (!model().submitAll())
        throw CKolvaryException(CStatementFailure::withoutValues(model().lastError().text()));
    // Counts as a write already, although the contract's own row is removed only in close().
    m_ulozil = true;
    // Deleting the last of three pages moves from index 2 to 1; when no page is left the index
    // rests at 0.
    m_current = std::max(0, std::min(m_current, pageCount() - 1));
}

void CContractDeceasedEditor::close()
{
    if (m_closed || m_place.id < 0)
        return;
    // Set before the work starts, so a second call, including the one from the destructor, does
    // nothing.
    m_closed = true;
    const QList<qint64> kept = pageIds();
    for (qint64 id : contractIdsOfPlace()) {
        if (!kept.contains(id))
            m_contract.removeRowsOfId(id);
    }
    // Read again after the removals above: a reserved ID that was written to the contract and then
    // deleted in the window must count as not taken.
    const QList<qint64> taken = contractIdsOfPlace();
    SqlScript removals;
    QList<qint64> released;
    for (qint64 id : std::as_const(m_reserved)) {
        if (taken.contains(id))
            continue; // the contract editor saves it through this lock
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectZosnulyEmpthyRow(id));
        // The row is deleted only if the query reports a number above 0; the ID is released in
        // either case.
        if (q.next() && q.value(0).toLongLong() > 0)
            removals << SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE ID = ?"), {id});
        released << id;
    }
    // The rows go while their locks are still held; released first, they could be taken by another
    // connection in between.
    if (!removals.isEmpty())
        m_dm.adsConnExecute(removals);
    for (qint64 id : released)
        m_dm.unlockRecords(id, kZosnuly);
    m_reserved.clear();
}
