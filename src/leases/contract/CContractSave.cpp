#include "CContractSave.h"

#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CListRowRules.h"
#include "CSQLCommand.h"
#include "CSharedTableRules.h"
#include "CSqlDialect.h"
#include "CWorkingCopies.h"
#include "CService.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kID = QStringLiteral("ID");

qint64 idOf(const QVariant &v)
{
    bool ok = false;
    const qint64 id = v.toString().trimmed().toLongLong(&ok);
    return ok ? id : -1;
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A text read as a number the way the amendment rows take the rate and the years: 0 when it is none.
double numberOr0(const QVariant &v)
{
    bool ok = false;
    const double d = CService::toDouble(v.toString().trimmed(), &ok);
    return ok ? d : 0.0;
}

const QStringList &placeColumns()
{
    static const QStringList c{QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"),
                               QStringLiteral("HrobCislo"),     QStringLiteral("HrobTyp"),    QStringLiteral("Poznamka"),
                               QStringLiteral("VojnovyHrob"),   QStringLiteral("Pamiatka"),   QStringLiteral("PocetPochov"),
                               QStringLiteral("hrobPicture"),   QStringLiteral("ZmluvaID")};
    return c;
}

const QStringList &positionColumns()
{
    static const QStringList c{QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"),
                               QStringLiteral("HrobCislo")};
    return c;
}

// "Priezvisko Meno" of a deceased, or its ID when it has no name.
QString deceasedName(const QVariant &priezvisko, const QVariant &meno, qint64 id)
{
    const QString name = QStringList{priezvisko.toString().trimmed(), meno.toString().trimmed()}.join(u' ').trimmed();
    return name.isEmpty() ? QStringLiteral("ID %1").arg(id) : name;
}

// Whether a value read now differs from the one read before (both NULL is the same).
bool differs(const QVariant &now, const QVariant &then)
{
    return !(now.isNull() && then.isNull()) && now != then;
}

// The columns of a working row that its real table has, except ID and the stamp the triggers keep.
QStringList sharedColumns(const QSqlRecord &real)
{
    QStringList out;
    for (int i = 0; i < real.count(); ++i) {
        const QString n = real.fieldName(i);
        if (n.compare(kID, Qt::CaseInsensitive) != 0 && n.compare(QLatin1String("ModifyDate"), Qt::CaseInsensitive) != 0)
            out << n;
    }
    return out;
}

// Whether a working value and the stored one mean the same: NULL and "" alike, a date as a date whatever
// the engine gives back, a number as a number (a stored 10 and a working "10").
bool sameStored(const QVariant &working, const QVariant &stored)
{
    const auto blank = [](const QVariant &v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
    if (blank(working) || blank(stored))
        return blank(working) && blank(stored);
    const auto isDateLike = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    if (isDateLike(working) || isDateLike(stored)) {
        const QDate a = CListRowRules::dateOf(working), b = CListRowRules::dateOf(stored);
        return a.isValid() && a == b;
    }
    bool na = false, nb = false;
    const double a = working.toString().trimmed().toDouble(&na);
    const double b = stored.toString().trimmed().toDouble(&nb);
    if (na && nb)
        return a == b;
    if (working.typeId() == QMetaType::Bool || stored.typeId() == QMetaType::Bool)
        return working.toBool() == stored.toBool();
    return working.toString() == stored.toString();
}

} // namespace

CContractSave::CContractSave(TDMDefault &dm, const ContractWorkingTables &tables, const ContractLoaded &loaded)
    : m_dm(dm), m_tables(tables), m_loaded(loaded), m_cezUcetNow(loaded.cezUcet)
{
}

qint64 CContractSave::contractId() const
{
    const QList<QSqlRecord> rows = m_tables.zmluva.rows();
    return rows.isEmpty() ? -1 : idOf(rows.first().value(kID));
}

CContractSave::RowSnapshot CContractSave::snapshot(const CWorkingTable &tb)
{
    RowSnapshot s;
    const QList<QSqlRecord> rows = tb.rows();
    if (rows.isEmpty())
        return s;
    const QSqlRecord &r = rows.first();
    s.key = r.value(0).toLongLong();
    for (int i = 1; i < r.count(); ++i)
        s.values.insert(r.fieldName(i), r.value(i));
    return s;
}

void CContractSave::restore(const CWorkingTable &tb, const RowSnapshot &s)
{
    if (s.key >= 0)
        const_cast<CWorkingTable &>(tb).updateRow(s.key, s.values);
}

QList<QPair<QString, qint64>> CContractSave::heldLocks(const TDMDefault &dm)
{
    QList<QPair<QString, qint64>> out;
    for (const RlockedtbNameID &e : dm.lockTableList()) {
        for (const qint64 id : e.idList) {
            if (!out.contains(qMakePair(e.tb, id)))
                out << qMakePair(e.tb, id);
        }
    }
    return out;
}

// After a failed save: the locks this save took go back, and the locks it gave up are taken again
// where no one else took them meanwhile. One lost while the save asked a question (the connection went
// and came back) stays lost: taken afresh, it would let the window's older copy over another clerk's save.
void CContractSave::giveBackSince(const QList<QPair<QString, qint64>> &before)
{
    const QList<QPair<QString, qint64>> now = heldLocks(m_dm);
    // Each listing this save holds goes once: a listing another window lost in an outage before this
    // save took the record afresh stays that window's, and its saves stay refused.
    for (const RlockedtbNameID &e : m_dm.lockTableList()) {
        for (const qint64 id : e.idList) {
            if (!before.contains(qMakePair(e.tb, id)))
                m_dm.unlockRecords(id, e.tb);
        }
    }
    for (const auto &[tb, id] : before) {
        if (!now.contains(qMakePair(tb, id)) && !m_dm.isLockLost(id, tb))
            m_dm.lockRecords(id, tb);
    }
}

bool CContractSave::save()
{
    m_writes = 0;
    m_refusal = {};
    m_newTenantPending = false;
    const QList<QPair<QString, qint64>> before = heldLocks(m_dm);
    const RowSnapshot zmluva = snapshot(m_tables.zmluva);
    const RowSnapshot najomnik = snapshot(m_tables.najomnik);
    try {
        if (!m_loaded.complete)
            throw CKolvaryException(QStringLiteral("Zmluva sa pri otvorení nenačítala celá, preto sa nedá uložiť."));
        if (m_tenantEdited && !settleTenant()) {
            giveBackSince(before);
            restore(m_tables.zmluva, zmluva);
            restore(m_tables.najomnik, najomnik);
            return false;
        }
        m_dm.adsConnTransaction([this] { writeAll(); });
    } catch (const std::exception &e) {
        try {
            giveBackSince(before);
            restore(m_tables.zmluva, zmluva);
            restore(m_tables.najomnik, najomnik);
        } catch (const std::exception &) {
            // The save's own failure is the one to report.
        }
        if (const auto *refusal = dynamic_cast<const CRefusal *>(&e))
            m_refusal = {refusal->message(), refusal->code()};
        if (!m_refusal.first.isEmpty())
            return false; // refused inside the transaction: nothing was written
        throw CKolvaryException::wrap(e, QStringLiteral("CContractSave.save"));
    }
    // The working periods show the paid sums as stored now, copied in one statement.
    const QString w = m_tables.periods.name();
    const auto stored = [&](const char *column) {
        return QStringLiteral("(SELECT l.%1 FROM Lehota l WHERE l.ID = %2.ID)").arg(QLatin1String(column), w);
    };
    QSqlDatabase db = m_dm.getAdsConnection();
    SqlStatement(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET UhradaSKK = ") + stored("UhradaSKK")
                     + QStringLiteral(", UhradaEur = ") + stored("UhradaEur")
                     + QStringLiteral(" WHERE ID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)"),
                 {m_zmlId})
        .exec(db);
    CWorkingCopies::refresh(db, w);
    return true;
}

// The tenant typed in the contract: the same tenant as one already registered takes that tenant's ID;
// then the data module's tenant rule settles a new ID or asks about taking over another tenant.
bool CContractSave::settleTenant()
{
    const QList<QSqlRecord> rows = m_tables.najomnik.rows();
    if (rows.isEmpty())
        throw CKolvaryException(QStringLiteral("Zmluva nemá nájomníka."));
    const QSqlRecord t = rows.first();
    const qint64 workingId = idOf(t.value(kID));
    const auto text = [&](const char *f) { return t.value(QLatin1String(f)).toString(); };
    const bool person = !text("RodCislo1").isEmpty() || !text("RodCislo2").isEmpty();
    // Each kind is matched only on its own identity, and an empty value matches only an empty one.
    const QStringList columns = person ? QStringList{QStringLiteral("MenoPriezvisko"), QStringLiteral("RodCislo1"),
                                                     QStringLiteral("RodCislo2"), QStringLiteral("CisloOP")}
                                       : QStringList{QStringLiteral("MenoPriezvisko"), QStringLiteral("ICO"), QStringLiteral("DIC_ICDPH")};
    QList<SqlStatement> same;
    for (const QString &column : columns)
        same << SqlStatement::sameText(column, t.value(column).toString());
    const SqlStatement match = QStringLiteral("SELECT ID FROM Najomnik WHERE ") + SqlStatement::join(same, QStringLiteral(" AND "))
                               + QStringLiteral(" ORDER BY ID");
    qint64 found = -1;
    {
        QSqlQuery q = m_dm.readCompiled(match);
        if (q.next())
            found = q.value(0).toLongLong();
        q.finish();
    }
    if (found > 0 && found != workingId) {
        if (!m_dm.lockRecords(found, QStringLiteral("Najomnik"))) {
            m_refusal = {QStringLiteral("Najomnik-%1-").arg(found) + CErrorText::instance().getErrorMsg(53),
                         QStringLiteral("53")};
            return false;
        }
        m_dm.unlockRecords(workingId, QStringLiteral("Najomnik"));
        m_tables.najomnik.updateRow(t.value(0).toLongLong(), {{kID, found}});
    }
    CWorkingTableModel tenant(m_tables.najomnik);
    CWorkingTableModel contract(m_tables.zmluva);
    CSharedTableRules rules(m_dm);
    rules.setOpenContract(&contract, 0);
    rules.setConfirm(m_confirm);
    if (!rules.settleTenant(tenant, 0, true)) {
        m_refusal = {rules.lastRefusal().text, rules.lastRefusal().code};
        return false;
    }
    if (!tenant.submitAll() || !contract.submitAll())
        throw CKolvaryException(QStringLiteral("Nájomník sa nedá zapísať do pracovnej tabuľky."));
    m_newTenantPending = rules.newTenantIdPending();
    return true;
}

void CContractSave::step(const QString &what)
{
    const int n = m_writes++;
    if (m_hook)
        m_hook(n, what);
}

QSqlQuery CContractSave::run(const QString &what, const SqlStatement &st)
{
    step(what);
    return m_dm.execInTransaction(st);
}

void CContractSave::writeAll()
{
    m_amendmentDue = false;
    m_printDue = false;
    // The working rows the writes go through, read once.
    m_zmlId = contractId();
    m_placeRows = m_tables.places.rows();
    m_deceasedRows = m_tables.deceased.rows();
    writePlaces();
    writePeriods();
    if (m_tenantEdited)
        writeTenant();
    writeContract();
}

// Overwrites the named columns of the row with that ID from the working row as the real table takes it
// (CSharedTableRules::realRecord, made once by the caller), or inserts the row (unless mayInsert is
// false); whether the row was written.
bool CContractSave::upsert(const QString &table, const QSqlRecord &real, const QStringList &columns, qint64 id, bool mayInsert,
                           const QSqlRecord *known)
{
    QStringList sets;
    QStringList names;
    QVariantList values;
    for (const QString &c : columns) {
        const int i = real.indexOf(c);
        if (i < 0)
            continue;
        sets << real.fieldName(i) + QStringLiteral(" = ?");
        names << real.fieldName(i);
        values << real.value(i);
    }
    // A row stored exactly as the working row is not written again: its change stamp stays, and other
    // users' lists do not fetch it anew.
    if (!names.isEmpty()) {
        QSqlRecord stored;
        if (known) {
            stored = *known;
        } else {
            QSqlQuery q = m_dm.readCompiled(SqlStatement(QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                                                             + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ID = ?"),
                                                         {id}));
            if (q.next())
                stored = q.record();
        }
        if (!stored.isEmpty()) {
            bool same = true;
            for (int i = 0; same && i < names.size(); ++i)
                same = stored.indexOf(names.at(i)) >= 0 && sameStored(values.at(i), stored.value(names.at(i)));
            if (same)
                return true;
        }
    }
    QSqlQuery q = run(QStringLiteral("update ") + table,
                      SqlStatement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                                       + QStringLiteral(" WHERE ID = ?"),
                                   values + QVariantList{id}));
    if (q.numRowsAffected() > 0)
        return true;
    if (!mayInsert)
        return false;
    run(QStringLiteral("insert ") + table,
        SqlStatement(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (ID, ") + names.join(QStringLiteral(", "))
                         + QStringLiteral(") VALUES (") + placeholders(names.size() + 1) + QStringLiteral(")"),
                     QVariantList{id} + values));
    return true;
}

void CContractSave::writePlaces()
{
    const qint64 zmlId = m_zmlId;
    const QList<QSqlRecord> &places = m_placeRows;
    QSet<qint64> working;
    for (const QSqlRecord &p : places)
        working.insert(idOf(p.value(kID)));
    QList<qint64> removed;
    for (const qint64 id : std::as_const(m_loaded.places)) {
        if (!working.contains(id))
            removed << id;
    }
    std::sort(removed.begin(), removed.end());
    if (!removed.isEmpty())
        m_amendmentDue = true;
    // Two saves sharing places must lock them in one order, or each could hold a place the other waits
    // for and the server would abort one. So every place this save writes or releases is read locked
    // here first, in the order of its ID, all in one statement (nothing to take where the transaction
    // holds the whole database). Read locked: another user's save that gives a place to its contract
    // meanwhile is seen here (it finishes first), and none can give it away until this transaction ends.
    QHash<qint64, QSqlRecord> storedPlaces;
    {
        QList<qint64> ids(working.cbegin(), working.cend());
        ids << removed;
        if (!ids.isEmpty()) {
            QVariantList values;
            for (const qint64 id : std::as_const(ids))
                values << id;
            QSqlQuery q = run(QStringLiteral("stored places"),
                              SqlStatement(QStringLiteral("SELECT CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID, HrobTyp, "
                                                          "Poznamka, VojnovyHrob, Pamiatka, PocetPochov, hrobPicture, ID "
                                                          "FROM HroboveMiesta WHERE ID IN (")
                                               + placeholders(ids.size()) + QStringLiteral(") ORDER BY ID")
                                               + CSqlDialect::of(m_dm.getAdsConnection()).lockRowsRead(),
                                           values));
            while (q.next()) {
                QSqlRecord r = q.record();
                const qint64 id = idOf(r.value(kID));
                r.remove(r.indexOf(kID));
                storedPlaces.insert(id, r);
            }
            q.finish();
        }
    }
    {
        QSqlQuery q = run(QStringLiteral("contract placeholder"), CSQLCommand::selectCountZmluvaEmthyRow(zmlId));
        m_printDue = q.next() && q.value(0).toLongLong() > 0;
    }
    for (QSqlRecord p : places) {
        const qint64 id = idOf(p.value(kID));
        p.setValue(QStringLiteral("ZmluvaID"), zmlId);
        const auto found = storedPlaces.constFind(id);
        const bool exists = found != storedPlaces.cend();
        const QSqlRecord stored = exists ? *found : QSqlRecord();
        // Only a place created in this editor may be written anew; one read from the database and
        // deleted since would come back with its deceased.
        if (!exists && (m_loaded.places.contains(id) || m_loaded.picked.contains(id)))
            refuseDeletedPlace(p);
        if (exists && !stored.value(4).isNull() && idOf(stored.value(4)) != zmlId)
            refusePlaceOfAnotherContract(id);
        if (exists && stored.value(4).isNull())
            checkPickedPlace(id, stored);
        if (exists && !m_printDue) {
            if (stored.value(4).isNull()) {
                m_amendmentDue = true;
            } else {
                bool allFilled = true;
                bool moved = false;
                const QSqlRecord real = CSharedTableRules::realRecord(p, QStringLiteral("HroboveMiesta"));
                for (int i = 0; i < positionColumns().size(); ++i) {
                    const QString was = stored.value(i).toString();
                    allFilled = allFilled && !was.isEmpty();
                    moved = moved || was != real.value(positionColumns().at(i)).toString();
                }
                if (allFilled && moved)
                    m_amendmentDue = true;
            }
        }
        // The place as stored was read just now.
        upsert(QStringLiteral("HroboveMiesta"), CSharedTableRules::realRecord(p, QStringLiteral("HroboveMiesta")), placeColumns(), id,
               true, &stored);
        writeDeceased(id);
    }
    if (m_amendmentDue && !m_printDue) {
        QSqlQuery q = run(QStringLiteral("current period"),
                          SqlStatement(QStringLiteral("SELECT l.PoplatokNaRok FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID "
                                                      "WHERE z.ID = ?"),
                                       {zmlId}));
        writeAmendmentRows(QStringLiteral("DodatokHrobMiesta"), q.next() ? numberOr0(q.value(0)) : 0.0);
    }
    if (m_printDue) {
        const qint64 lehotaId = idOf(m_tables.zmluva.rows().first().value(QStringLiteral("LehotaID")));
        double years = 0.0;
        for (const QSqlRecord &l : m_tables.periods.rows()) {
            if (idOf(l.value(kID)) == lehotaId)
                years = numberOr0(l.value(QStringLiteral("PoplatokNaRok")));
        }
        writeAmendmentRows(QStringLiteral("HrobMiestaTlacZmluva"), years);
    }
    if (!removed.isEmpty()) {
        QVariantList values;
        for (const qint64 id : std::as_const(removed))
            values << id;
        values << zmlId;
        run(QStringLiteral("release places"),
            SqlStatement(QStringLiteral("UPDATE HroboveMiesta SET ZmluvaID = NULL WHERE ID IN (") + placeholders(removed.size())
                             + QStringLiteral(") AND ZmluvaID = ?"),
                         values));
    }
}

// One set of amendment or contract-print rows: one row per grave place of the contract, all with one ID.
void CContractSave::writeAmendmentRows(const QString &table, double poplatokNaRok)
{
    const CSqlDialect dialect = CSqlDialect::of(m_dm.getAdsConnection());
    const QString lock = dialect.lockTableForInsert(table);
    if (!lock.isEmpty())
        run(QStringLiteral("lock ") + table, SqlStatement(lock));
    QSqlQuery next = run(QStringLiteral("next ID ") + table,
                         table == QLatin1String("DodatokHrobMiesta") ? CSQLCommand::getDodatokHrobMiestaMaxID()
                                                                     : CSQLCommand::getHrobMiestaTlacZmluvaMaxID());
    const qint64 setId = next.next() ? next.value(0).toLongLong() : 1;
    const qint64 zmlId = m_zmlId;
    QHash<QString, QPair<QString, double>> types;
    SqlStatement insert;
    QString rowMarks;
    for (const QSqlRecord &p : std::as_const(m_placeRows)) {
        const QSqlRecord real = CSharedTableRules::realRecord(p, QStringLiteral("HroboveMiesta"));
        // Places of one type ask once.
        const QString typ = real.value(QStringLiteral("HrobTyp")).toString();
        if (!types.contains(typ)) {
            QSqlQuery type = run(QStringLiteral("grave type"),
                                 SqlStatement(QStringLiteral("SELECT Popis, SadzbaEUR FROM TypHrobov WHERE Typ = ?"),
                                              {real.value(QStringLiteral("HrobTyp"))}));
            const bool known = type.next();
            types.insert(typ, {known ? type.value(0).toString() : QString(), known ? numberOr0(type.value(1)) : 0.0});
        }
        const QString popis = types.value(typ).first;
        const double rate = types.value(typ).second;
        const auto opt = [&](const char *c) -> std::optional<qint64> {
            const QVariant v = real.value(QLatin1String(c));
            return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
        };
        const ContractPlaceRow row{setId, zmlId,
                                   HrobPosition{opt("CintorinCislo"), real.value(QStringLiteral("HrobSekcia")).toString(),
                                                real.value(QStringLiteral("HrobRad")).toString(), opt("HrobCislo")},
                                   popis, rate * poplatokNaRok};
        const SqlStatement one = table == QLatin1String("DodatokHrobMiesta") ? CSQLCommand::InsertIntoDodatokHrobMiesta(row)
                                                                               : CSQLCommand::InsertIntoHrobMiestaTlacZmluva(row);
        // The set's rows go in one statement: each row's values follow the first row's.
        if (insert.sql.isEmpty()) {
            insert = one;
            rowMarks = one.sql.mid(one.sql.lastIndexOf(QLatin1String(" VALUES ")) + 8);
        } else {
            insert.sql += QStringLiteral(", ") + rowMarks;
            insert.values += one.values;
        }
    }
    if (!insert.sql.isEmpty())
        run(QStringLiteral("insert ") + table, insert);
}

// A place of the contract that another contract holds now (a free place taken by another user's
// contract since it was picked here, or given away by another writer): the save is refused, so that
// contract does not silently lose it. The message names the place and that contract; everything written
// so far is rolled back and the editor keeps what the user entered.
void CContractSave::refusePlaceOfAnotherContract(qint64 placeId)
{
    QSqlQuery q = m_dm.execInTransaction(
        SqlStatement(QStringLiteral("SELECT h.CintorinCislo, h.HrobSekcia, h.HrobRad, h.HrobCislo, z.Cislo, h.ZmluvaID "
                                    "FROM HroboveMiesta h LEFT JOIN Zmluva z ON z.ID = h.ZmluvaID WHERE h.ID = ?"),
                     {placeId}));
    q.next();
    const QString cislo = q.value(4).toString().trimmed();
    const QString other = cislo.isEmpty() ? QStringLiteral("ID %1").arg(q.value(5).toString()) : QStringLiteral("č. ") + cislo;
    refuse(7, QStringLiteral("hrobové miesto ") + placeText(q.value(0), q.value(1), q.value(2), q.value(3))
                  + QStringLiteral(" medzitým pridelili inej zmluve (") + other
                  + QStringLiteral("). Odstráňte ho zo zmluvy a uložte ju znova."));
}

// A place read from the database (stored with the contract or taken from the free list) that another
// user deleted since: writing it would bring it back with its deceased, so the save is refused and the
// message names the place as the editor holds it.
void CContractSave::refuseDeletedPlace(const QSqlRecord &place)
{
    const QSqlRecord real = CSharedTableRules::realRecord(place, QStringLiteral("HroboveMiesta"));
    refuse(7, QStringLiteral("hrobové miesto ")
                  + placeText(real.value(QStringLiteral("CintorinCislo")), real.value(QStringLiteral("HrobSekcia")),
                              real.value(QStringLiteral("HrobRad")), real.value(QStringLiteral("HrobCislo")))
                  + QStringLiteral(" medzitým vymazali. Odstráňte ho zo zmluvy a uložte ju znova."));
}

// A free place taken into the contract is written from the copy read when it was taken. So the save is
// refused (message 53) while another user has the place open in the grave-place editor, which would
// later write its own copy over this one, and when another user changed the place since it was taken,
// which this copy would undo. The place's lock is held from here until the editor closes; a refused or
// failed save gives it back.
void CContractSave::checkPickedPlace(qint64 placeId, const QSqlRecord &stored)
{
    const auto picked = m_loaded.picked.constFind(placeId);
    if (picked == m_loaded.picked.cend())
        return;
    const QString place = QStringLiteral("hrobové miesto ")
                          + placeText(stored.value(0), stored.value(1), stored.value(2), stored.value(3));
    if (!m_dm.lockRecords(placeId, QStringLiteral("HroboveMiesta")))
        refuse(53, place);
    for (const QString &c : placeColumns()) {
        const QVariant now = stored.value(c);
        const QVariant then = picked->value(c);
        if (c != QLatin1String("ZmluvaID") && differs(now, then))
            refuse(53, place + QStringLiteral(" medzitým zmenil iný používateľ. Odstráňte ho zo zmluvy, pridajte ho znova "
                                              "a zmluvu uložte."));
    }
    checkPickedDeceased(placeId, place);
}

SqlStatement CContractSave::deceasedOfPlace(qint64 placeId)
{
    return SqlStatement(QStringLiteral("SELECT * FROM Zosnuly WHERE HroboveMiestoID = ? ORDER BY ID"), {placeId});
}

// The deceased of a free place taken into the contract are written from the copy read when it was taken
// too, and a deceased read then and removed in this editor is deleted. So the save is refused (message
// 53) while another user has one of them open in the deceased editor, and when another user changed,
// added or deleted any of them since. Their locks are taken before they are compared, so none can change
// in between, and are held like the place's until the editor closes. Read locked: a writer that changed
// or deleted one of them in a transaction still open (it tested the locks before this save took them)
// finishes first and is seen here.
void CContractSave::checkPickedDeceased(qint64 placeId, const QString &place)
{
    SqlStatement read = deceasedOfPlace(placeId);
    read.sql += CSqlDialect::of(m_dm.getAdsConnection()).lockRowsRead();
    QList<QSqlRecord> now;
    for (QSqlQuery q = m_dm.execInTransaction(read); q.next();)
        now << q.record();
    for (const QSqlRecord &r : std::as_const(now)) {
        const qint64 id = idOf(r.value(kID));
        if (!m_dm.lockRecords(id, QStringLiteral("Zosnuly")))
            refuse(53, QStringLiteral("zosnulý ") + deceasedName(r.value(QStringLiteral("Priezvisko")), r.value(QStringLiteral("Meno")), id)
                           + QStringLiteral(", ") + place);
    }
    const QList<QSqlRecord> then = m_loaded.pickedDeceased.value(placeId);
    bool same = now.size() == then.size();
    for (qsizetype i = 0; same && i < now.size(); ++i) {
        const QSqlRecord &r = now.at(i);
        for (int c = 0; same && c < r.count(); ++c) {
            if (r.fieldName(c).compare(QLatin1String("ModifyDate"), Qt::CaseInsensitive) != 0)
                same = !differs(r.value(c), then.at(i).value(r.fieldName(c)));
        }
    }
    if (!same)
        refuse(53, place + QStringLiteral(": zosnulých v ňom medzitým zmenil iný používateľ. Odstráňte ho zo zmluvy, pridajte "
                                          "ho znova a zmluvu uložte."));
}

// A deceased read from the database with the contract's places that another user deleted since (a
// deletion from the deceased list that tested the contract's lock just before this editor took it):
// writing it would bring it back, so the save is refused and the message names it as the editor holds it.
void CContractSave::refuseDeletedDeceased(const QSqlRecord &deceased, qint64 placeId)
{
    QSqlRecord place;
    for (const QSqlRecord &p : std::as_const(m_placeRows)) {
        if (idOf(p.value(kID)) == placeId)
            place = CSharedTableRules::realRecord(p, QStringLiteral("HroboveMiesta"));
    }
    const auto v = [&](const char *c) { return place.value(QLatin1String(c)); };
    refuse(7, QStringLiteral("zosnulého ")
                  + deceasedName(deceased.value(QStringLiteral("Priezvisko")), deceased.value(QStringLiteral("Meno")),
                                 idOf(deceased.value(kID)))
                  + QStringLiteral(" (hrobové miesto ") + placeText(v("CintorinCislo"), v("HrobSekcia"), v("HrobRad"), v("HrobCislo"))
                  + QStringLiteral(") medzitým vymazali. Odstráňte ho zo zmluvy a uložte ju znova."));
}

// The refusal of the save with a numbered message and its details: thrown inside the transaction, so
// everything written so far is rolled back; save() then reports it through refusalText().
void CContractSave::refuse(int message, const QString &details)
{
    m_refusal = {CErrorText::instance().getErrorMsg(message) + QStringLiteral(": ") + details, QString::number(message)};
    throw CKolvaryException(m_refusal.first);
}

// "cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 7"; the name is left out when the cemetery has none.
QString CContractSave::placeText(const QVariant &cintorin, const QVariant &sekcia, const QVariant &rad, const QVariant &cislo)
{
    QSqlQuery q = m_dm.execInTransaction(SqlStatement(QStringLiteral("SELECT Nazov FROM Cintorin WHERE Cislo = ?"), {cintorin}));
    const QString nazov = q.next() ? q.value(0).toString().trimmed() : QString();
    return QStringLiteral("cintorín %1%2, sekcia %3, rad %4, číslo %5")
        .arg(cintorin.toString(), nazov.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(nazov), sekcia.toString(),
             rad.toString(), cislo.toString());
}

void CContractSave::writeDeceased(qint64 placeId)
{
    QSet<qint64> kept;
    for (const QSqlRecord &d : std::as_const(m_deceasedRows)) {
        const qint64 id = idOf(d.value(kID));
        kept.insert(id);
        if (idOf(d.value(QStringLiteral("HroboveMiestoID"))) != placeId)
            continue;
        const QSqlRecord real = CSharedTableRules::realRecord(d, QStringLiteral("Zosnuly"));
        // A deceased read from the database and deleted since would come back; only one entered in this
        // editor (its reserved row perhaps cleaned up meanwhile) is written anew.
        if (!upsert(QStringLiteral("Zosnuly"), real, sharedColumns(real), id, !m_loaded.deceased.contains(id)))
            refuseDeletedDeceased(real, placeId);
    }
    // Deceased read from this place and removed by the user; rows added elsewhere are left alone.
    QList<qint64> gone;
    for (const qint64 id : std::as_const(m_loaded.deceased)) {
        if (!kept.contains(id))
            gone << id;
    }
    std::sort(gone.begin(), gone.end());
    if (gone.isEmpty())
        return;
    QVariantList values;
    for (const qint64 id : std::as_const(gone))
        values << id;
    values << placeId;
    run(QStringLiteral("delete deceased"),
        SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE ID IN (") + placeholders(gone.size())
                         + QStringLiteral(") AND HroboveMiestoID = ?"),
                     values));
}

void CContractSave::writePeriods()
{
    const qint64 zmlId = m_zmlId;
    QList<QSqlRecord> periods = m_tables.periods.rows();
    std::stable_sort(periods.begin(), periods.end(), [](const QSqlRecord &a, const QSqlRecord &b) {
        return a.value(QStringLiteral("PrenajateOd")).toString() < b.value(QStringLiteral("PrenajateOd")).toString();
    });
    const QList<QSqlRecord> payments = m_tables.payments.rows();
    QSet<qint64> periodIds;
    QSet<qint64> paymentIds;
    for (QSqlRecord l : periods) {
        const qint64 id = idOf(l.value(kID));
        periodIds.insert(id);
        l.setValue(QStringLiteral("ZmluvaID"), zmlId);
        // A period or payment added in this editor is stored as its empty placeholder: nothing to compare.
        const QSqlRecord placeholder;
        // The paid sums are the payments' to give (below), never the working row's.
        const QSqlRecord real = CSharedTableRules::realRecord(l, QStringLiteral("Lehota"));
        QStringList columns = sharedColumns(real);
        columns.removeIf([](const QString &c) {
            return c.compare(QLatin1String("UhradaEur"), Qt::CaseInsensitive) == 0
                   || c.compare(QLatin1String("UhradaSKK"), Qt::CaseInsensitive) == 0;
        });
        upsert(QStringLiteral("Lehota"), real, columns, id, true, m_loaded.periods.contains(id) ? nullptr : &placeholder);
        for (const QSqlRecord &p : payments) {
            if (idOf(p.value(QStringLiteral("LehotaID"))) != id)
                continue;
            const qint64 pid = idOf(p.value(kID));
            paymentIds.insert(pid);
            const QSqlRecord realPayment = CSharedTableRules::realRecord(p, QStringLiteral("PlatobneUdaje"));
            upsert(QStringLiteral("PlatobneUdaje"), realPayment, sharedColumns(realPayment), pid, true,
                   m_loaded.payments.contains(pid) ? nullptr : &placeholder);
        }
    }
    // Payments read at opening and removed by the user, then the periods removed with theirs.
    QList<qint64> goneP;
    for (const qint64 id : std::as_const(m_loaded.payments)) {
        if (!paymentIds.contains(id))
            goneP << id;
    }
    std::sort(goneP.begin(), goneP.end());
    for (const qint64 id : std::as_const(goneP))
        run(QStringLiteral("delete payment"), SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), {id}));
    QList<qint64> goneL;
    for (const qint64 id : std::as_const(m_loaded.periods)) {
        if (!periodIds.contains(id))
            goneL << id;
    }
    std::sort(goneL.begin(), goneL.end());
    for (const qint64 id : std::as_const(goneL)) {
        run(QStringLiteral("delete period payments"),
            SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE LehotaID = ?"), {id}));
        run(QStringLiteral("delete period"),
            SqlStatement(QStringLiteral("DELETE FROM Lehota WHERE ID = ? AND ZmluvaID = ?"), {id, zmlId}));
    }
    // The paid sums of every period, from the payments as they now stand, in one statement; a period
    // whose sums already agree (an empty sum of a period without payments included) is left as it is.
    if (periods.isEmpty())
        return;
    QVariantList ids;
    for (const QSqlRecord &l : std::as_const(periods))
        ids << idOf(l.value(kID));
    const auto sum = [](const char *column) {
        return QStringLiteral("COALESCE((SELECT SUM(%1) FROM PlatobneUdaje p WHERE p.LehotaID = Lehota.ID), 0)").arg(QLatin1String(column));
    };
    const auto agrees = [&](const char *stored, const char *paid) {
        return QStringLiteral("COALESCE(%1 = %2, %1 IS NULL AND %2 = 0)").arg(QLatin1String(stored), sum(paid));
    };
    run(QStringLiteral("paid sums"),
        SqlStatement(QStringLiteral("UPDATE Lehota SET UhradaEur = ") + sum("PlatbaEur") + QStringLiteral(", UhradaSKK = ")
                         + sum("PlatbaSkk") + QStringLiteral(" WHERE ID IN (") + placeholders(ids.size())
                         + QStringLiteral(") AND NOT (") + agrees("UhradaEur", "PlatbaEur") + QStringLiteral(" AND ")
                         + agrees("UhradaSKK", "PlatbaSkk") + QStringLiteral(")"),
                     ids));
}

void CContractSave::writeTenant()
{
    QSqlRecord t = m_tables.najomnik.rows().first();
    if (m_newTenantPending) {
        // A new tenant's ID is taken inside the transaction, so a failed save leaves no trace of it.
        step(QStringLiteral("new tenant ID"));
        const qint64 id = m_dm.allocateIdInTransaction(QStringLiteral("Najomnik"));
        m_tables.najomnik.updateRow(t.value(0).toLongLong(), {{kID, id}});
        m_tables.zmluva.updateRow(m_tables.zmluva.rows().first().value(0).toLongLong(), {{QStringLiteral("NajomnikID"), id}});
        t.setValue(kID, id);
    }
    const qint64 id = idOf(t.value(kID));
    step(QStringLiteral("tenant"));
    m_dm.insertintoLockedRecord(CSharedTableRules::realRecord(t, QStringLiteral("Najomnik")), id, QStringLiteral("Najomnik"));
}

void CContractSave::writeContract()
{
    QSqlRecord z = m_tables.zmluva.rows().first();
    if (m_loaded.cezUcet && !m_cezUcetNow) {
        for (const char *f : {"Bic", "VarSymb", "Iban"})
            z.setNull(QLatin1String(f));
    }
    step(QStringLiteral("contract"));
    m_dm.insertintoLockedRecord(CSharedTableRules::realRecord(z, QStringLiteral("Zmluva")), m_zmlId,
                                QStringLiteral("Zmluva"));
}
