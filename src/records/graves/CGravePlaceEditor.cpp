/*
 * Edits one grave place of the database while holding its record lock. open() locks an existing
 * row or allocates a new one, copies it with its contract data into a working table and builds the
 * model on that. save() puts the values into the model and posts them through the shared table
 * rules. close() removes a place that is still an empty reservation and then releases the lock;
 * the destructor calls it again in case the window did not.
 */
#include "CGravePlaceEditor.h"

#include "CControlFields.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CSharedTableRules.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

#include <QScopeGuard>

namespace {
const QString kHroboveMiesta = QStringLiteral("HroboveMiesta");
const QString kTable = QStringLiteral("tmp_TempHroboveMiesta");

HrobPosition positionOf(const GravePlaceValues &v)
{
    auto num = [](const QString &t) -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    };
    return HrobPosition{num(v.value(QStringLiteral("CintorinCislo"))), v.value(QStringLiteral("HrobSekcia")),
                        v.value(QStringLiteral("HrobRad")), num(v.value(QStringLiteral("HrobCislo")))};
}
} // namespace

CGravePlaceEditor::CGravePlaceEditor(TDMDefault &dm) : m_dm(dm), m_rules(std::make_unique<CSharedTableRules>(dm)) {}

CGravePlaceEditor::~CGravePlaceEditor()
{
    // An exception leaving a destructor would end the program, so a failure is swallowed here.
    try {
        close();
    } catch (...) {
        // The window closes explicitly and shows failures; this is only the safety net.
    }
    // The model was built on the working table, so it goes before the table is dropped.
    m_model.reset();
    if (m_table.isValid()) {
        try {
            m_table.drop();
        } catch (...) {
        }
    }
}

qint64 CGravePlaceEditor::normalisedId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    // " 42 " gives 42; an empty text and "12a" give -1, which open() treats as a new place.
    return ok ? n : -1;
}

CFieldCheck CGravePlaceEditor::open(qint64 id, bool fromContract)
{
    try {
        m_cemeteries = CGravePlaceLists::cemeteries(m_dm);
        m_types = CGravePlaceLists::types(m_dm);
        bool exists = false;
        if (id > 0) {
            QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectHrobMiestoByID(id));
            exists = q.next();
        }
        if (exists) {
            // A refusal returns before m_locked is set, so close() will not release a lock that
            // this editor never got.
            if (!m_dm.lockRecords(id, kHroboveMiesta))
                return CFieldCheck::fail(53, QStringLiteral("HroboveMiesta-%1-").arg(id), QStringLiteral("53"));
        } else {
            // Replaces the id passed in, so an ID that names no row is not reused for the new
            // place.
            id = m_dm.allocateId(kHroboveMiesta, true);
        }
        m_id = id;
        // Set before anything is loaded: if a later step throws, close() still releases the lock.
        m_locked = true;
        // A model left from an earlier opening must go before its table is dropped and created
        // again.
        m_model.reset();
        CWorkingTable::drop(m_dm.getAdsConnection(), kTable);
        m_table = CControlFields::CreateAdsTableHroboveMiesta(m_dm.getAdsConnection(), kTable);
        // Read again now that the lock is held, since another user may have changed the row after
        // the first query, which only asked whether it exists.
        QSqlQuery row = m_dm.getDataSet(CSQLCommand::selectHrobMiestoByID(id));
        CControlFields::setAdsTableHroboveMiesta(row, id, m_table);
        QSqlQuery contract = m_dm.getDataSet(CSQLCommand::selectZmluvaByHroboveMiestoID(id));
        // The contract data is added to the row just filled, so this call must follow the one that
        // creates it.
        CControlFields::setAdsTableHroboveMiestaZmluvUdaje(contract, m_table, m_table.rowKeys().first());
        m_model = std::make_unique<CWorkingTableModel>(m_table);
        const QSqlRecord working = m_model->record(0);
        take(working);
        m_editable = fromContract || working.value(QStringLiteral("ZmluvaID")).isNull();
        return CFieldCheck::ok();
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddHroboveMiesto.setTHroboveMiesto "));
    }
}

qint64 CGravePlaceEditor::otherPlacesAt(const GravePlaceValues &v)
{
    try {
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::miestoIsEmpty(positionOf(v), m_id));
        return q.next() ? q.value(0).toLongLong() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddHroboveMiesto.miestoIsEmpty "));
    }
}

CFieldCheck CGravePlaceEditor::checkPosition(const GravePlaceValues &v)
{
    const CFieldCheck p = CGravePlaceChecks::position(v);
    // uniquePosition() repeats the field checks, but testing them first spares the database a
    // query for an incomplete position.
    return p.passed ? CGravePlaceChecks::uniquePosition(v, otherPlacesAt(v)) : p;
}

int CGravePlaceEditor::deceasedCount()
{
    try {
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::SelectPocetZosnulyByHroboveMiestoID(m_id));
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddHroboveMiesto.controlPocetPoch "));
    }
}

void CGravePlaceEditor::save(const GravePlaceValues &v, const QByteArray &picture)
{
    const QVariantMap columns = CGravePlaceChecks::columnsOf(v);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        // The first refused value ends the save before post(), with the earlier values already in
        // the working row.
        if (!m_model->setValue(0, it.key(), it.value()))
            throw CKolvaryException(m_model->lastRefusal().text());
    }
    if (!m_model->setValue(0, QStringLiteral("hrobPicture"), picture.isEmpty() ? QVariant() : QVariant(picture)))
        throw CKolvaryException(m_model->lastRefusal().text());
    // Which contract holds the place is not edited here: a contract another user gave the free place
    // while it was open stays (the row would otherwise carry the contract of the opening back).
    {
        // When the query finds no row, the contract loaded at opening stays in the working row.
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::getZmluvaIDByHroboveMiestoID(m_id));
        if (q.next() && !m_model->setValue(0, QStringLiteral("ZmluvaID"), q.value(0)))
            throw CKolvaryException(m_model->lastRefusal().text());
    }
    // This is the step that writes to the database; saved() follows it, so a refused post does not
    // count as a save.
    if (!m_rules->post(CSharedTableRules::Table::HroboveMiesta, *m_model, 0))
        throw CKolvaryException(m_rules->lastRefusal().text);
    saved(v, picture);
}

void CGravePlaceEditor::close()
{
    if (!m_locked)
        return;
    // Cleared first, so a later call, such as the one from the destructor, does not repeat the
    // work even if the removal below throws.
    m_locked = false;
    // Released whatever the removal of a reservation meets: a failure is told, and the lock does not
    // outlive the window.
    const auto release = qScopeGuard([this] {
        // The guard also runs while another exception is passing through, and one thrown from here
        // would end the program.
        try {
            m_dm.unlockRecords(m_id, kHroboveMiesta);
        } catch (const std::exception &) {
            // Lost with the connection.
        }
    });
    // The count decides, not whether save() was called.
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selecCountHrobEmthyRow(m_id));
    if (q.next() && q.value(0).toLongLong() > 0) {
        // Removed while still held, so no other user can take the reservation in between.
        m_dm.adsConnExecute(SqlScript{
            SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE HroboveMiestoID = ?"), {m_id}),
            SqlStatement(QStringLiteral("DELETE FROM HroboveMiesta WHERE ID = ?"), {m_id})});
    }
}
