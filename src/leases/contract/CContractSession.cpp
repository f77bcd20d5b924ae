/*
 * Holds one contract in working tables while it is edited. open() has to come first: it empties
 * the tables, locks or reserves the contract and copies its row, from which the later loading
 * steps take the number, the dates and the tenant's ID. The IDs read from storage are gathered in
 * m_loaded, apart from those reserved during editing. The methods that add, take or remove places
 * and periods then work on the working tables and on the stored placeholder rows together.
 * discard() and close() end the editing, and the lock scope opened by the constructor decides
 * which locks they give back.
 */
#include "CContractSession.h"

#include "CControlFields.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CListRowRules.h"
#include "CService.h"
#include "CTenantPickerList.h"
#include "CWorkingCopies.h"
#include "TDMDefault.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <tuple>

namespace {

const QString kID = QStringLiteral("ID");

// Null, empty and non-numeric values all give -1, so callers test for a usable ID with "> 0". Text
// is trimmed first: " 15 " gives 15, while "15a" gives -1.
qint64 idOf(const QVariant &v)
{
    bool ok = false;
    const qint64 id = v.toString().trimmed().toLongLong(&ok);
    return ok ? id : -1;
}

} // namespace

CContractSession::CContractSession(TDMDefault &dm) : m_dm(dm), m_lockScope(dm.openLockScope()) {}

// Runs when the window went without an explicit close(). Nothing may leave a destructor as an
// exception, since that would end the program, so whatever close() throws stops here.
CContractSession::~CContractSession()
{
    // The working tables stay for the next contract window of the connection, which empties them.
    try {
        if (!m_closed)
            close();
    } catch (...) {
        // The connection's end drops its locks anyway.
    }
}

qint64 CContractSession::contractId() const
{
    return m_contractId;
}

// Reads from the working row, not from storage, so it follows the edits already put there. A table
// not yet created, or one without a row, gives a null value, which idOf() turns into -1; that lets
// close() and mayAddPeriod() run without a loaded contract.
QVariant CContractSession::contractValue(const QString &field) const
{
    const QList<QSqlRecord> rows = m_tables.zmluva.isValid() ? m_tables.zmluva.rows() : QList<QSqlRecord>();
    return rows.isEmpty() ? QVariant() : rows.first().value(field);
}

CContractSession::Opened CContractSession::open(qint64 zmlId)
{
    QSqlDatabase db = m_dm.getAdsConnection();
    // The working tables are made empty before any select runs (those an earlier contract window of
    // this connection left are emptied, not built again): SQLite refuses to drop a table while a
    // statement of the connection is still reading.
    using Existing = CControlFields::Existing;
    m_tables.zmluva = CControlFields::CreateAdsTableZmluva(db, QStringLiteral("tmp_TempZmluva"), Existing::Emptied);
    m_tables.places = CControlFields::CreateAdsTableHroboveMiesta(db, CGlobalVar::getTemporaryTableNameHrobMiestoInZmluva(),
                                                                  Existing::Emptied);
    m_tables.deceased = CControlFields::CreateAdsTableZosnuly(db, CGlobalVar::getTemporaryTableNameZosnulyInZmluva(),
                                                              Existing::Emptied);
    m_tables.periods = CControlFields::CreateAdsTableLehota(db, CGlobalVar::getTemporaryTableNameObdobie(), Existing::Emptied);
    m_tables.payments = CControlFields::CreateAdsTablePlatUdaje(db, CGlobalVar::getTemporaryTableNamePlatobneUdajeInZmluva(),
                                                                Existing::Emptied);
    m_tables.najomnik = CControlFields::CreateAdsTableNajomnik(db, QStringLiteral("tmp_TempNajomnik"), Existing::Emptied);
    // The contract by its own row, so a contract without grave places opens as itself (a new one has none yet).
    QSqlQuery stored;
    if (zmlId > 0)
        stored = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT * FROM Zmluva WHERE ID = ?"), {zmlId}));
    // next() is what tells whether the contract is stored, and it moves the query onto its first
    // row. The seek before copying undoes that step, otherwise a copy that begins with next()
    // would find nothing.
    const bool exists = zmlId > 0 && stored.next();
    qint64 id = zmlId;
    if (!exists) {
        // An ID without a stored row is not reused: a fresh one is reserved and its placeholder
        // row is read back, so new and stored contracts are copied by the same code below.
        id = m_dm.allocateId(QStringLiteral("Zmluva"), true);
        stored = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT * FROM Zmluva WHERE ID = ?"), {id}));
        stored.next();
    } else if (!m_dm.lockRecords(id, QStringLiteral("Zmluva"))) {
        // m_contractId is still -1 here, so the later close() does not probe the contract's row,
        // which belongs to whoever holds the lock. It only ends the lock scope.
        m_refusal = QStringLiteral("Zmluva-%1-").arg(id) + CErrorText::instance().getErrorMsg(53);
        return Opened::ContractLocked;
    }
    m_loaded.isNew = !exists;
    stored.seek(QSql::BeforeFirstRow);
    CControlFields::setAdsTableZmluva(stored, id, m_tables.zmluva);
    // Set only once the lock is held and the row copied. From here on the contract takes part in
    // close() and supplies the key for new places and periods.
    m_contractId = id;
    const QString vs = contractValue(QStringLiteral("VarSymb")).toString();
    // Payment through an account is recognised from the data: a variable symbol of exactly 10
    // characters together with an IBAN. "0000012345" with an IBAN gives true; "12345" with the
    // same IBAN, or 10 digits without one, gives false.
    m_loaded.cezUcet = vs.size() == 10 && !contractValue(QStringLiteral("Iban")).toString().isEmpty();

    loadPlaces(id);
    loadPeriods(id);
    if (!loadTenant(idOf(contractValue(QStringLiteral("NajomnikID"))))) {
        // The contract is already locked, and perhaps newly reserved, when the tenant turns out to
        // be held elsewhere. discard() takes both back, so a refused opening keeps no lock and no
        // placeholder.
        discard();
        return Opened::TenantLocked;
    }
    m_loaded.complete = true;
    return Opened::Ok;
}

void CContractSession::loadPlaces(qint64 zmlId)
{
    // A contract created just now has no places yet.
    if (m_loaded.isNew)
        return;
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectHroboveMiestaByZmluvaID2(zmlId));
    if (q.next()) {
        q.seek(QSql::BeforeFirstRow);
        CControlFields::setAdsTableHroboveMiesta(q, zmlId, m_tables.places);
    }
    // Walks the working rows, not the query, so the IDs recorded as loaded are those the working
    // table really holds. The place's position goes along because the deceased rows are stored
    // with it.
    for (const QSqlRecord &p : m_tables.places.rows()) {
        const qint64 id = idOf(p.value(kID));
        m_loaded.places.insert(id);
        QVariantMap position;
        for (const char *f : {"CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "PocetPochov"})
            position.insert(QLatin1String(f), p.value(QLatin1String(f)));
        loadDeceased(id, position);
    }
}

// Appends the stored deceased of one place to the shared working table. It is called once for each
// place, on opening and again when a free place is taken, so it must leave the rows of other
// places alone.
void CContractSession::loadDeceased(qint64 placeId, const QVariantMap &position)
{
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::SelectZosnulyByHroboveMiestoID(placeId));
    int rows = 0;
    // The copying call needs the number of rows beforehand, so the query is run through once to
    // count them and then rewound.
    while (q.next())
        ++rows;
    if (rows == 0)
        return;
    q.seek(QSql::BeforeFirstRow);
    const auto text = [&](const char *f) { return position.value(QLatin1String(f)).toString(); };
    // The row count before the copy marks where this place's rows begin. With 3 rows present and 2
    // added, the loop below records indexes 3 and 4 and does not touch 0 to 2. This relies on new
    // rows coming last in rows().
    const int before = m_tables.deceased.rowCount();
    CControlFields::setAdsTableZosnuly2(q, rows, text("CintorinCislo"), text("HrobSekcia"), text("HrobRad"),
                                        text("HrobCislo"), QString::number(placeId), m_tables.deceased);
    const QList<QSqlRecord> all = m_tables.deceased.rows();
    for (int i = before; i < all.size(); ++i)
        m_loaded.deceased.insert(idOf(all.at(i).value(kID)));
}

// Copies the periods first and then the payments of each one, since a payment is looked up by its
// period's ID. The contract's number and dates are written with the payments, so the contract row
// must already be in its working table. A missing date becomes an empty text.
void CContractSession::loadPeriods(qint64 zmlId)
{
    // Nor periods.
    if (m_loaded.isNew)
        return;
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::SelectLehotaByZmluvaID(zmlId));
    if (q.next()) {
        q.seek(QSql::BeforeFirstRow);
        CControlFields::setAdsTableLehota2(q, m_tables.periods);
    }
    const QString cislo = contractValue(QStringLiteral("Cislo")).toString();
    const QString od = contractValue(QStringLiteral("ZmlOd")).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString dokedy = contractValue(QStringLiteral("ZmlDo")).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const QSqlRecord &l : m_tables.periods.rows()) {
        const qint64 id = idOf(l.value(kID));
        m_loaded.periods.insert(id);
        QSqlQuery p = m_dm.getDataSet(CSQLCommand::SelectPlatobneUdajeByLehotaID(id, PlatbyOrder::ById));
        if (!p.next())
            continue;
        p.seek(QSql::BeforeFirstRow);
        CControlFields::setAdsTablePlatUdaje(p, m_tables.payments, QString::number(id), cislo, od, dokedy, QString());
    }
    // Done once after all periods, because the payments of every period share this one table.
    for (const QSqlRecord &p : m_tables.payments.rows())
        m_loaded.payments.insert(idOf(p.value(kID)));
}

bool CContractSession::loadTenant(qint64 najomnikId)
{
    // A contract without a tenant yet (a new one) has nothing to read.
    QSqlQuery q;
    if (najomnikId > 0)
        q = m_dm.getDataSet(CSQLCommand::SelectNajomnikByID(OptId(najomnikId)));
    const bool found = najomnikId > 0 && q.next();
    // The lock is asked for before the tenant's row is copied, so what is edited cannot be changed
    // by another user in the meantime. A tenant ID that has no stored row is not locked and is
    // treated like a missing tenant.
    if (found && !m_dm.lockRecords(najomnikId, QStringLiteral("Najomnik"))) {
        m_refusal = QStringLiteral("Najomnik-%1-").arg(najomnikId) + CErrorText::instance().getErrorMsg(53);
        return false;
    }
    qint64 next = 1;
    {
        QSqlQuery n = m_dm.getDataSet(CSQLCommand::getNajomnikMaxID());
        // The provisional ID for a tenant not yet stored. Without a positive number from the query
        // it stays 1.
        if (n.next() && idOf(n.value(0)) > 0)
            next = idOf(n.value(0));
    }
    if (found) {
        q.seek(QSql::BeforeFirstRow);
        CControlFields::setAdsTableNajomnik(q, najomnikId, m_tables.najomnik);
    } else {
        // The condition 1 = 0 matches no row, yet the result still carries the columns of
        // Najomnik, so the same copying call serves a missing tenant.
        QSqlQuery none = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT * FROM Najomnik WHERE 1 = 0")));
        CControlFields::setAdsTableNajomnik(none, next, m_tables.najomnik);
    }
    return true;
}

// Two kinds of choice take different ways: a resident's data overwrite the working row in place, a
// stored tenant replaces it. An ID of -1 means that nobody was chosen, and then nothing is
// touched.
CContractSession::TenantPicked CContractSession::takeTenant(const TenantChoice &choice)
{
    TenantPicked out;
    if (choice.id == -1 || m_tables.najomnik.rowCount() == 0)
        return out;
    const QSqlRecord row = m_tables.najomnik.rows().first();
    const qint64 key = row.value(0).toLongLong();
    const qint64 workingId = idOf(row.value(kID));
    const QString tb = QStringLiteral("Najomnik");
    if (choice.fromResidents) {
        // Only a probe: whose row the tenant becomes is settled by the save.
        const qint64 stored = choice.storedTenantId;
        if (stored > 0 && stored != workingId) {
            // The lock is given back at once when granted. A stored tenant with the working row's
            // own ID is not probed, since that row is this contract's tenant already.
            if (m_dm.lockRecords(stored, tb))
                m_dm.unlockRecords(stored, tb);
            else
                out.refusal = QStringLiteral("Najomnik-%1-").arg(stored) + CErrorText::instance().getErrorMsg(53);
        }
        // The company numbers are emptied because a resident is a person, and a tenant holding
        // both kinds of data would count as both. The ID is not in the list, so the row stays the
        // same tenant row.
        m_tables.najomnik.updateRow(key, {{QStringLiteral("MenoPriezvisko"), choice.menoPriezvisko},
                                          {QStringLiteral("RodCislo1"), choice.rodCislo1},
                                          {QStringLiteral("RodCislo2"), choice.rodCislo2},
                                          {QStringLiteral("CisloOP"), choice.cisloOP},
                                          {QStringLiteral("PSC"), choice.psc},
                                          {QStringLiteral("Obec"), choice.obec},
                                          {QStringLiteral("Ulica"), choice.ulica},
                                          {QStringLiteral("OrientacCislo"), choice.orientacCislo},
                                          {QStringLiteral("SupisneCislo"), choice.supisneCislo},
                                          {QStringLiteral("ICO"), QVariant()},
                                          {QStringLiteral("DIC_ICDPH"), QVariant()}});
        out.changed = true;
        return out;
    }
    const qint64 picked = choice.id;
    // The new tenant's lock comes before the old one is released. In the other order a refusal
    // would leave the contract with its old tenant but without that tenant's lock.
    if (picked <= 0 || picked == workingId || !m_dm.lockRecords(picked, tb))
        return out;
    // The previous tenant's lock goes as far as this contract took it.
    if (workingId > 0)
        m_dm.unlockInScope(m_lockScope, workingId, tb);
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::SelectNajomnikByID(OptId(picked)));
    // The table holds one tenant, read elsewhere as its first row, so the old row must go before
    // the new one is copied. The contract's NajomnikID follows right after, to keep the two tables
    // in step.
    m_tables.najomnik.clear();
    CControlFields::setAdsTableNajomnik(q, picked, m_tables.najomnik);
    m_tables.zmluva.updateRow(m_tables.zmluva.rowKeys().first(), {{QStringLiteral("NajomnikID"), picked}});
    out.changed = true;
    return out;
}

// Keeps the stored state of the place and its deceased in m_loaded before either is copied into
// the working tables. The ID goes into m_loaded.picked and not into m_loaded.places, which holds
// the places the contract already had on opening.
void CContractSession::takeFreePlace(qint64 placeId)
{
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT * FROM HroboveMiesta WHERE ID = ?"), {placeId}));
    // As stored now: the save tells by it whether the place was deleted or changed meanwhile.
    if (q.next())
        m_loaded.picked.insert(placeId, q.record());
    QList<QSqlRecord> deceased;
    for (QSqlQuery d = m_dm.getDataSet(CContractSave::deceasedOfPlace(placeId)); d.next();)
        deceased << d.record();
    m_loaded.pickedDeceased.insert(placeId, deceased);
    q.seek(QSql::BeforeFirstRow);
    CControlFields::setAdsTableHroboveMiestaAZmluvaID(q, contractId(), m_tables.places);
    const qint64 key = m_tables.places.rowKeyOfId(placeId);
    const QSqlRecord p = m_tables.places.row(key);
    QVariantMap position;
    for (const char *f : {"CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "PocetPochov"})
        position.insert(QLatin1String(f), p.value(QLatin1String(f)));
    loadDeceased(placeId, position);
}

// The ID is reserved in storage first and then used for the working row. If the place is given up
// later, dropPlaceholder() has to remove the reserved row, which removePlace() and discard() both
// do.
qint64 CContractSession::addNewPlace()
{
    const qint64 id = m_dm.allocateId(QStringLiteral("HroboveMiesta"), true);
    CControlFields::setAdsTableHroboveMiestaEmthyRow(QString::number(id), QString::number(contractId()), m_tables.places);
    return id;
}

// Deletes a stored row only while its table's probe still counts it as empty, so calling it with
// the ID of a filled row does no harm. A table name that matches none of the five comparisons
// falls to the tenant probe. The name is joined into the SQL text, so callers must pass a fixed
// table name.
void CContractSession::dropPlaceholder(const QString &table, qint64 id)
{
    SqlStatement probe;
    if (table == QLatin1String("HroboveMiesta"))
        probe = CSQLCommand::selecCountHrobEmthyRow(id);
    else if (table == QLatin1String("Zosnuly"))
        probe = CSQLCommand::selectZosnulyEmpthyRow(id);
    else if (table == QLatin1String("Lehota"))
        probe = CSQLCommand::selectLehotaEmthyRow(id);
    else if (table == QLatin1String("PlatobneUdaje"))
        probe = CSQLCommand::selectPlatUdajeEmpthyRow(id);
    else if (table == QLatin1String("Zmluva"))
        probe = CSQLCommand::selectCountZmluvaEmthyRow(id);
    else
        probe = CSQLCommand::selectNajomnikEmthyRow(id);
    // The same few probes at every close: through the connection's kept statements.
    QSqlQuery q = m_dm.readCompiled(probe);
    const bool empty = q.next() && q.value(0).toLongLong() > 0;
    // The statement is kept by the connection and would still be reading the table, so it is ended
    // before the DELETE runs.
    q.finish();
    if (empty)
        m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID = ?"), {id}));
}

// The deceased go before the place they refer to. Column 0 is the working table's own row key,
// which removeRow() takes, while ID is the stored key used for the placeholder. Forgetting the
// place in m_loaded as well keeps a returned free place out of the save.
void CContractSession::removePlace(qint64 placeId)
{
    for (const QSqlRecord &d : m_tables.deceased.rows()) {
        if (idOf(d.value(QStringLiteral("HroboveMiestoID"))) != placeId)
            continue;
        dropPlaceholder(QStringLiteral("Zosnuly"), idOf(d.value(kID)));
        m_tables.deceased.removeRow(d.value(0).toLongLong());
    }
    dropPlaceholder(QStringLiteral("HroboveMiesta"), placeId);
    m_tables.places.removeRowsOfId(placeId);
    m_loaded.picked.remove(placeId);
    m_loaded.pickedDeceased.remove(placeId);
}

qint64 CContractSession::addNewPeriod()
{
    const qint64 id = m_dm.allocateId(QStringLiteral("Lehota"), true);
    CControlFields::setAdsTableLehotaEmthyRow(QString::number(id), QString::number(contractId()), m_tables.periods);
    return id;
}

bool CContractSession::isLatestPeriod(qint64 periodId) const
{
    if (!m_tables.periods.isValid())
        return false;
    // By start, then by ID; a period without a start yet is one being added, the newest of all.
    const auto key = [](const QSqlRecord &l) {
        const QDate od = CListRowRules::dateOf(l.value(QStringLiteral("PrenajateOd")));
        // Tuples compare from left to right: missing start, then day, then ID. Period 9 starting
        // 01.01.2000 ranks below period 7 starting 01.01.2010, and period 12 without a start ranks
        // above both. Two periods with the same start are decided by the higher ID.
        return std::make_tuple(od.isValid() ? 0 : 1, od.isValid() ? od.toJulianDay() : 0, idOf(l.value(kID)));
    };
    const QList<QSqlRecord> rows = m_tables.periods.rows();
    const QSqlRecord *latest = nullptr;
    for (const QSqlRecord &l : rows) {
        if (!latest || key(l) > key(*latest))
            latest = &l;
    }
    return latest && idOf(latest->value(kID)) == periodId;
}

// The check comes before any change, so a refusal leaves both the working tables and the
// placeholders as they were. Payments go before their period, in storage and in the working tables
// alike.
void CContractSession::removePeriod(qint64 periodId)
{
    // An older period is history, paid or not: only the latest one may go.
    if (!isLatestPeriod(periodId))
        throw CKolvaryException(CErrorText::instance().getErrorMsg(29));
    QSqlDatabase db = m_dm.getAdsConnection();
    for (const QSqlRecord &p : m_tables.payments.rows()) {
        if (idOf(p.value(QStringLiteral("LehotaID"))) != periodId)
            continue;
        dropPlaceholder(QStringLiteral("PlatobneUdaje"), idOf(p.value(kID)));
    }
    SqlStatement(QStringLiteral("DELETE FROM ") + m_tables.payments.name() + QStringLiteral(" WHERE LehotaID = ?"), {periodId})
        .exec(db);
    // The rows were deleted by direct SQL, past the working table's own methods, so its copy has
    // to be brought up to date before it is read again.
    CWorkingCopies::refresh(db, m_tables.payments.name());
    dropPlaceholder(QStringLiteral("Lehota"), periodId);
    m_tables.periods.removeRowsOfId(periodId);
    // The contract must not keep pointing at the removed period: the latest one left becomes current.
    if (idOf(contractValue(QStringLiteral("LehotaID"))) != periodId)
        return;
    QVariant current;
    QDate latest;
    for (const QSqlRecord &l : m_tables.periods.rows()) {
        const QDate od = CListRowRules::dateOf(l.value(QStringLiteral("PrenajateOd")));
        // The first row is taken whatever its start, and a later one replaces it when it starts on
        // the same day or after. From 2000 and 2010 the second wins. With no period left the value
        // stays null, and LehotaID is emptied.
        if (current.isNull() || od >= latest) {
            current = idOf(l.value(kID));
            latest = od;
        }
    }
    m_tables.zmluva.updateRow(m_tables.zmluva.rowKeys().first(), {{QStringLiteral("LehotaID"), current}});
}

// Judges the period named by LehotaID, not the one selected in the window. If that period is not
// among the working rows, nothing stands in the way of a new one.
bool CContractSession::mayAddPeriod(bool jednoRazPopl) const
{
    const qint64 current = idOf(contractValue(QStringLiteral("LehotaID")));
    if (current <= 0 || !m_tables.periods.isValid())
        return true;
    for (const QSqlRecord &l : m_tables.periods.rows()) {
        if (idOf(l.value(kID)) != current)
            continue;
        const auto number = [&](const char *f) { return CService::toDouble(l.value(QLatin1String(f)).toString().trimmed()); };
        const auto date = [&](const char *f) { return CListRowRules::dateOf(l.value(QLatin1String(f))); };
        return CService::vyplatilCeluDobu(date("PrenajateOd"), date("PrenajateDo"), date("Vystaveni"), number("PracovnaSadzb"),
                                          number("UhradaSKK"), number("UhradaEur"), jednoRazPopl);
    }
    return true;
}

// Passes every working row of four tables to dropPlaceholder(), which sorts out the empty ones
// itself. Deceased go before places and payments before periods, the dependent rows first. The
// contract and its tenant are left to close(), which also ends the locks.
void CContractSession::discard()
{
    // Rows reserved while editing are still empty placeholders; stored rows and free places taken
    // from the list are not, and stay as they are.
    const auto dropAll = [&](const CWorkingTable &t, const QString &table) {
        if (!t.isValid())
            return;
        for (const QSqlRecord &r : t.rows())
            dropPlaceholder(table, idOf(r.value(kID)));
    };
    dropAll(m_tables.deceased, QStringLiteral("Zosnuly"));
    dropAll(m_tables.places, QStringLiteral("HroboveMiesta"));
    dropAll(m_tables.payments, QStringLiteral("PlatobneUdaje"));
    dropAll(m_tables.periods, QStringLiteral("Lehota"));
    close();
}

void CContractSession::close()
{
    if (m_closed)
        return;
    // Set before the work, so that a failure below does not make the destructor run the same steps
    // again.
    m_closed = true;
    // The locks go whatever the removal of the placeholders meets: a failure is told, and no lock of the
    // contract outlives its window.
    const auto release = qScopeGuard([this] {
        try {
            releaseLocks();
        } catch (const std::exception &) {
            // Lost with the connection: the listings are gone all the same.
        }
    });
    const qint64 zml = contractId();
    if (zml > 0)
        dropPlaceholder(QStringLiteral("Zmluva"), zml);
    const QList<QSqlRecord> tenant = m_tables.najomnik.isValid() ? m_tables.najomnik.rows() : QList<QSqlRecord>();
    if (!tenant.isEmpty() && idOf(tenant.first().value(kID)) > 0)
        dropPlaceholder(QStringLiteral("Najomnik"), idOf(tenant.first().value(kID)));
}

void CContractSession::releaseLocks()
{
    // What this window took, itself or through the windows it opened; those lost in an outage go too
    // (the contract opened again must save as any other), and another window's stay, lost or held.
    m_dm.closeLockScope(m_lockScope);
}
