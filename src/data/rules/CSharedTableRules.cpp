/*
 * Applies the rules for adding and saving rows of the shared tables, and for checking and writing
 * the two code lists. A save goes through post: tenantRule settles a tenant's identity, beforePost
 * fills links and the change stamp, realRecord converts the row, and the result goes to the real
 * table before the working model is submitted. The open contract set by setOpenContract is shared
 * state, and several rules write back into its row. Refusals the user should see are kept in
 * m_lastRefusal and reported as false or nullopt, while other failures are thrown.
 */
#include "CSharedTableRules.h"

#include "CDbSchema.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CRefusal.h"
#include "CSQLCommand.h"
#include "CUsersConsolWindowText.h"
#include "CService.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

#include <QSqlField>
#include <QSqlQuery>

namespace {

const QString kID = QStringLiteral("ID");
const QString kModifyDate = QStringLiteral("ModifyDate");

// Falls back to the local clock when the server time is invalid. Milliseconds are cut off, so
// 10:15:30.482 is stamped as 10:15:30.000.
QDateTime stamp()
{
    QDateTime now = CGlobalVar::instance().GerverTime();
    if (!now.isValid())
        now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

QString msg(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}

// NULL, empty or non-numeric values give -1, which callers treat as "no ID".
qint64 idOf(const QVariant &v)
{
    bool ok = false;
    const qint64 id = v.toString().trimmed().toLongLong(&ok);
    return ok ? id : -1;
}

// Turns the model's false return into an exception, so that a refused field stops the whole rule
// and cannot be overlooked.
void setOrThrow(CWorkingTableModel &tb, int row, const QString &field, const QVariant &value)
{
    if (!tb.setValue(row, field, value))
        throw CKolvaryException(tb.lastRefusal().text());
}

// Comparing as text makes NULL equal to an empty string, and the number 5 equal to the text "5".
bool sameText(const QVariant &a, const QVariant &b)
{
    return a.toString() == b.toString();
}

} // namespace

CSharedTableRules::CSharedTableRules(TDMDefault &dm) : m_dm(dm) {}

bool CSharedTableRules::refuse(QString text, QString code)
{
    m_lastRefusal = Refusal{std::move(text), std::move(code)};
    return false;
}

QString CSharedTableRules::realTable(Table t)
{
    switch (t) {
    case Table::HroboveMiesta: return QStringLiteral("HroboveMiesta");
    case Table::Zmluva: return QStringLiteral("Zmluva");
    case Table::Vypoved: return QStringLiteral("Vypoved");
    case Table::Zosnuly: return QStringLiteral("Zosnuly");
    case Table::Najomnik: return QStringLiteral("Najomnik");
    case Table::Lehota: return QStringLiteral("Lehota");
    case Table::PlatobneUdaje: return QStringLiteral("PlatobneUdaje");
    }
    return {};
}

// The model is kept as a plain pointer and not owned: it has to outlive its use here or be
// replaced by null, which means that no contract is open.
void CSharedTableRules::setOpenContract(CWorkingTableModel *zmluva, int row)
{
    m_zmluva = zmluva;
    m_zmluvaRow = row;
}

void CSharedTableRules::setPaymentKind(PaymentKind kind, const QString &recipientBankCode)
{
    m_paymentKind = kind;
    m_recipientBankCode = recipientBankCode;
}

// Without an open contract the result is a null QVariant; beforePost tests m_zmluva first so that
// an existing link is not overwritten with it.
QVariant CSharedTableRules::openContractId() const
{
    return m_zmluva ? m_zmluva->value(m_zmluvaRow, kID) : QVariant();
}

qint64 CSharedTableRules::count(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = m_dm.getDataSet(SqlStatement(sql, values));
    return q.next() ? q.value(0).toLongLong() : 0;
}

QSqlRecord CSharedTableRules::realRecord(const QSqlRecord &working, const QString &realTable)
{
    const DbTable *real = CDbSchema::organisationTable(realTable);
    if (!real)
        throw CKolvaryException(QStringLiteral("Neznáma tabuľka: ") + realTable);
    QSqlRecord out;
    for (int i = 0; i < working.count(); ++i) {
        const DbColumn *c = real->column(working.fieldName(i));
        if (!c)
            continue;
        const WorkField f{c->name, c->type, c->size};
        const QVariant v = CWorkingTable::toBound(working.value(i), f);
        // The length is checked after conversion, on the text that would be stored: 12 characters
        // for a column of size 10 are refused with message 31. A size of 0 means no limit is
        // checked.
        if (c->type == DbColumnType::Char && c->size > 0 && v.toString().size() > c->size)
            throw CKolvaryException(CFieldCheck::fail(31, {}, QStringLiteral("31"),
                                                      QStringLiteral(": %1 (najviac %2 znakov)").arg(c->name).arg(c->size))
                                        .text());
        // The field takes its type from the converted value, not from the working table's column.
        QSqlField field(c->name, v.metaType());
        field.setValue(v);
        out.append(field);
    }
    return out;
}

// --- New records ---------------------------------------------------------------------------------------

int CSharedTableRules::newRecord(Table t, CWorkingTableModel &tb)
{
    if (t == Table::Zosnuly && !m_newZosnulyAllowed)
        return -1;
    if (t == Table::Zmluva || t == Table::Vypoved)
        return -1; // reserved by their editors before the copy is built
    // This is the last row of the model, or -1 when the model is empty, in which case a payment
    // starts without lease data.
    const int from = tb.rowCount() - 1; // the row the new one was started from
    QVariantMap carried;
    if (t == Table::PlatobneUdaje && from >= 0) {
        for (const QString &n : {QStringLiteral("LehotaID"), QStringLiteral("ZmlCislo"), QStringLiteral("ZmlOd"),
                                 QStringLiteral("ZmlDo")})
            carried.insert(n, tb.value(from, n));
    }
    const qint64 id = m_dm.allocateId(realTable(t), true);
    // Row keys continue after those of the table and of rows not yet written.
    qint64 key = 0;
    // Both sources are needed: the table knows the written keys, the model also the unsaved ones.
    // With 7 as the highest written key and 8 still unsaved, the new row gets 9.
    for (const qint64 k : tb.workingTable().rowKeys())
        key = std::max(key, k);
    for (int r = 0; r < tb.rowCount(); ++r)
        key = std::max(key, tb.rowKey(r));
    const int row = tb.rowCount();
    if (!tb.insertRow(row))
        throw CKolvaryException(QStringLiteral("Nový riadok sa nedá pridať."));
    // The qualified call goes to QSqlTableModel directly, past any override in CWorkingTableModel,
    // because column 0 holds the internal row key and not a user's field.
    tb.QSqlTableModel::setData(tb.index(row, 0), key + 1);
    setOrThrow(tb, row, kID, id);
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
        setOrThrow(tb, row, it.key(), it.value());
    return row;
}

// --- Posting -------------------------------------------------------------------------------------------

void CSharedTableRules::beforePost(Table t, CWorkingTableModel &tb, int row, qint64 &savedId)
{
    savedId = idOf(tb.value(row, kID));
    switch (t) {
    case Table::HroboveMiesta:
        // With no contract open, the link already in the row stays as it is.
        if (m_zmluva)
            setOrThrow(tb, row, QStringLiteral("ZmluvaID"), openContractId());
        break;
    case Table::Vypoved:
        if (m_zmluva)
            setOrThrow(tb, row, QStringLiteral("ZmlID"), openContractId());
        break;
    case Table::Lehota:
        if (m_zmluva) {
            setOrThrow(tb, row, QStringLiteral("ZmluvaID"), openContractId());
            // The contract points back to the period being saved. This changes only the contract's
            // model; post submits the period's model, so the contract is left for its own save.
            setOrThrow(*m_zmluva, m_zmluvaRow, QStringLiteral("LehotaID"), tb.value(row, kID));
        }
        break;
    case Table::Zosnuly: {
        // Only a row that exists in the working table counts as edited; a new one is not written back.
        const QVariant key = tb.rowKey(row);
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM ") + tb.workingTable().name()
                                       + QStringLiteral(" WHERE ") + CWorkingTable::rowKeyName() + QStringLiteral(" = ?"),
                                   {key})
                          .exec(tb.workingTable().database());
        const bool edited = q.next() && q.value(0).toLongLong() > 0;
        if (!edited) {
            savedId = 0;
            return;
        }
        break;
    }
    case Table::PlatobneUdaje:
        // For PaymentKind::Unknown neither branch runs and the recipient's bank fields keep their
        // values.
        if (m_paymentKind == PaymentKind::Cash) {
            setOrThrow(tb, row, QStringLiteral("CisloUctuPrijemcu"), QString());
            setOrThrow(tb, row, QStringLiteral("KodBankyPrijemcu"), QString());
        } else if (m_paymentKind == PaymentKind::Account) {
            setOrThrow(tb, row, QStringLiteral("KodBankyPrijemcu"), m_recipientBankCode);
        }
        break;
    case Table::Najomnik:
    case Table::Zmluva:
        break;
    }
    setOrThrow(tb, row, kModifyDate, stamp());
}

bool CSharedTableRules::post(Table t, CWorkingTableModel &tb, int row)
{
    const QString real = realTable(t);
    m_lastRefusal = {};
    try {
        qint64 savedId = -1;
        // The tenant rule has to run before the ID is read for the copy, since it may replace the
        // row's ID with another tenant's or a new one.
        if (t == Table::Najomnik) {
            if (!tenantRule(tb, row))
                return false;
        }
        beforePost(t, tb, row, savedId);
        if (t == Table::Najomnik)
            savedId = idOf(tb.value(row, kID));
        // The "do not copy" marks differ: a deceased row needs a positive ID because beforePost
        // reports a new one as 0, whereas for the other tables -1 stands for a missing ID.
        const bool copy = t == Table::Zosnuly ? savedId > 0 : savedId != -1;
        if (copy)
            m_dm.insertintoLockedRecord(realRecord(tb.record(row), real), savedId, real);
        if (!tb.submitAll())
            throw CKolvaryException(tb.lastError().text());
        return true;
    } catch (const CRefusal &) {
        throw; // shown as it is, in its numbered form
    } catch (const CKolvaryException &e) {
        // A step on the working table the lost connection ended: the save is refused as one.
        m_dm.refuseWhenConnectionLost();
        if (t == Table::Zosnuly)
            return refuse(QStringLiteral("TDMDefault.TTempZosnulyAfterPost>> ") + e.className() + QStringLiteral(" - ")
                              + e.message(),
                          QStringLiteral("???"));
        if (t == Table::PlatobneUdaje)
            return refuse(e.message(), QStringLiteral("TTempPlatobneUdajeAfterPost"));
        throw CKolvaryException::wrap(e, QStringLiteral("CSharedTableRules.post ") + real);
    }
}

// The duplicate-tenant rule: a person is known by the birth number, a company by ICO and DIČ.
bool CSharedTableRules::tenantRule(CWorkingTableModel &tb, int row)
{
    const qint64 id = idOf(tb.value(row, kID));
    QSqlRecord stored;
    bool asking = false;
    {
        // Finding the ID in the real table means that an existing tenant is being edited; only
        // then does taking over another tenant's data need the user's consent.
        QSqlQuery q = m_dm.readCompiled(SqlStatement(QStringLiteral("SELECT * FROM Najomnik WHERE ID = ?"), {id}));
        if (q.next()) {
            stored = q.record();
            asking = true;
        }
        q.finish();
    }
    const QString r1 = tb.value(row, QStringLiteral("RodCislo1")).toString();
    const QString r2 = tb.value(row, QStringLiteral("RodCislo2")).toString();
    // Both halves of the birth number must be filled in. With just one of them the tenant is
    // matched by ICO and DIC_ICDPH instead.
    const bool person = !r1.isEmpty() && !r2.isEmpty();
    const QString k1 = person ? QStringLiteral("RodCislo1") : QStringLiteral("ICO");
    const QString k2 = person ? QStringLiteral("RodCislo2") : QStringLiteral("DIC_ICDPH");
    const QVariant v1 = tb.value(row, k1);
    const QVariant v2 = tb.value(row, k2);
    // An unchanged key skips the search entirely, so editing other fields, such as an address,
    // keeps the tenant's ID and asks nothing.
    const bool keyKept = !stored.isEmpty() && sameText(v1, stored.value(k1)) && sameText(v2, stored.value(k2));
    if (!keyKept) {
        // An empty key part matches only an empty one (NULL and "" alike).
        QSqlQuery other = m_dm.readCompiled(SqlStatement(QStringLiteral("SELECT * FROM Najomnik WHERE NOT (ID = ?) AND "), {id})
                                            + SqlStatement::sameText(k1, v1.toString()) + QStringLiteral(" AND ")
                                            + SqlStatement::sameText(k2, v2.toString()) + QStringLiteral(" ORDER BY ID"));
        const bool matched = other.next();
        const QSqlRecord found = matched ? other.record() : QSqlRecord();
        other.finish();
        // A key that nobody else has makes this a different tenant, so the row moves to a new ID
        // and the previously stored tenant is not overwritten.
        if (!matched) {
            newTenantId(tb, row);
        } else {
            // A missing callback is an error and not a silent "no", and it is raised before the
            // row or any lock is changed.
            if (asking && !m_confirm)
                throw CKolvaryException(QStringLiteral("Nikto neodpovedal na otázku o zmene nájomníka."));
            if (asking && !m_confirm(CUsersConsolWindowText::getText(10) + QStringLiteral(" Nájomnika?"))) {
                // Declining restores the row but sets no refusal, so lastRefusal() stays empty and
                // the window has nothing to show.
                tb.revertRow(row);
                return false;
            }
            const qint64 foundId = idOf(found.value(kID));
            // The found tenant is locked before the current one is released. If tenant 12 is to
            // become tenant 7 and 7 is held elsewhere, the lock on 12 remains.
            if (!m_dm.lockRecords(foundId, QStringLiteral("Najomnik"))) {
                tb.revertRow(row);
                return refuse(QStringLiteral("Najomnik-%1-").arg(foundId) + msg(53), QStringLiteral("53"));
            }
            m_dm.unlockRecords(id, QStringLiteral("Najomnik"));
            for (int i = 0; i < found.count(); ++i) {
                const QString name = found.fieldName(i);
                // column() > 0 leaves out names the working table lacks as well as column 0, the
                // row key. ID is among the copied fields, which is how the row becomes the found
                // tenant; ModifyDate is left to the stamp below.
                if (name.compare(kModifyDate, Qt::CaseInsensitive) != 0 && tb.column(name) > 0)
                    setOrThrow(tb, row, name, found.value(i));
            }
        }
    }
    // Must follow the key handling above, because the ID may just have changed. With a deferred ID
    // the contract receives an empty NajomnikID for now.
    if (m_zmluva)
        setOrThrow(*m_zmluva, m_zmluvaRow, QStringLiteral("NajomnikID"), tb.value(row, kID));
    setOrThrow(tb, row, kModifyDate, stamp());
    return true;
}

// Releases the lock on the ID the row is leaving, then either allocates a new locked one or, when
// deferred, clears the ID and raises the pending flag for the caller.
void CSharedTableRules::newTenantId(CWorkingTableModel &tb, int row)
{
    const qint64 old = idOf(tb.value(row, kID));
    if (old > 0)
        m_dm.unlockRecords(old, QStringLiteral("Najomnik"));
    if (m_deferNewTenantId) {
        m_newTenantIdPending = true;
        setOrThrow(tb, row, kID, QVariant());
        return;
    }
    const qint64 id = m_dm.allocateId(QStringLiteral("Najomnik"), true);
    setOrThrow(tb, row, kID, id);
}

// --- Code lists ------------------------------------------------------------------------------------------

CFieldCheck CSharedTableRules::checkCintorin(const CintorinValues &v)
{
    const CFieldCheck empty = CFieldCheck::fail(5, {}, QStringLiteral("05"), QStringLiteral("!"));
    const CFieldCheck duplicate = CFieldCheck::fail(9, msg(44) + QLatin1Char(' '), QStringLiteral("009"), QStringLiteral("!"));
    bool numeric = false;
    // A non-numeric text leaves 0 in cislo, so the value may be used only together with the
    // numeric flag.
    const qint64 cislo = v.cislo.trimmed().toLongLong(&numeric);
    // A new cemetery is checked for empty fields first, then for a numeric and unique number. For
    // an existing one the fixed number comes first, so clearing the number reports the change
    // (011) and not an empty field.
    if (!v.id) {
        if (v.cislo.isEmpty() || v.nazov.isEmpty() || v.adresa.isEmpty())
            return empty;
        if (!numeric)
            return CFieldCheck::fail(20, QStringLiteral("Číslo "), QStringLiteral("20"));
        if (count(QStringLiteral("SELECT COUNT(*) FROM Cintorin WHERE Cislo = ?"), {cislo}) > 0)
            return duplicate;
        return CFieldCheck::ok();
    }
    // The stored number is compared with the parsed one in plain decimal form: with 12 stored, "
    // 012 " passes as unchanged, while 13 or "12a" is refused.
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT Cislo FROM Cintorin WHERE ID = ?"), {*v.id}));
    const QString storedCislo = q.next() ? q.value(0).toString() : QString();
    // A cemetery keeps its number: grave places refer to it by number.
    if (!storedCislo.isEmpty() && (!numeric || QString::number(cislo) != storedCislo))
        return CFieldCheck::fail(11, msg(43) + QLatin1Char(' '), QStringLiteral("011"), QStringLiteral("!"));
    // An empty number gets this far only if the stored number was empty too.
    if (v.cislo.isEmpty())
        return empty;
    if (!numeric)
        return CFieldCheck::fail(20, QStringLiteral("Číslo "), QStringLiteral("20"));
    if (count(QStringLiteral("SELECT COUNT(*) FROM Cintorin WHERE Cislo = ? AND NOT (ID = ?)"), {cislo, *v.id}) > 0)
        return duplicate;
    if (v.nazov.isEmpty() || v.adresa.isEmpty())
        return empty;
    return CFieldCheck::ok();
}

std::optional<qint64> CSharedTableRules::saveCintorin(const CintorinValues &v)
{
    const CFieldCheck check = checkCintorin(v);
    if (!check.passed) {
        refuse(check.text(), check.code);
        return std::nullopt;
    }
    const qint64 id = v.id ? *v.id : m_dm.allocateId(QStringLiteral("Cintorin"), false);
    // The number is written in its parsed form, without the spaces or leading zeros that were
    // typed; the check above has already established that it parses.
    m_dm.adsConnExecute(CSQLCommand::InsertIntoCintorin(
        CintorinRow{id, v.cislo.trimmed().toLongLong(), v.nazov, v.adresa}));
    return id;
}

std::optional<std::pair<QString, QString>> CSharedTableRules::typHrobovRates(const QString &sadzbaEur)
{
    bool ok = false;
    const double eur = CService::toDouble(sadzbaEur, &ok);
    if (!ok)
        return std::nullopt;
    const double skk = CService::EurToSkk(eur);
    // The cast cuts off a fraction and does not round, so any rounding of the crown rate has to be
    // done inside EurToSkk.
    return std::pair{CService::formatNumber(eur, 3), QString::number(qint64(skk))};
}

CFieldCheck CSharedTableRules::checkTypHrobov(const TypHrobovValues &v)
{
    // A rate that is not a number is refused, never stored as 0.
    if (!typHrobovRates(v.sadzbaEur))
        return CFieldCheck::fail(35, {}, QStringLiteral("035"));
    const CFieldCheck empty = CFieldCheck::fail(5, {}, QStringLiteral("05"), QStringLiteral("!"));
    const CFieldCheck dupCislo = CFieldCheck::fail(9, QStringLiteral("Duplicita! Číslo "), QStringLiteral("009"), QStringLiteral("!"));
    const CFieldCheck dupPopis = CFieldCheck::fail(9, QStringLiteral("Duplicita! Popis "), QStringLiteral("009"), QStringLiteral("!"));
    // For a new type, -1 excludes no allocated row, so one query serves both cases. A NULL here
    // would make NOT (ID = NULL) unknown for every row and hide all duplicates.
    const QVariant other = v.id ? QVariant(*v.id) : QVariant(qint64(-1));
    if (!v.id && (v.typ.isEmpty() || v.popis.isEmpty()))
        return empty;
    CFieldCheck result = CFieldCheck::ok();
    if (count(QStringLiteral("SELECT COUNT(*) FROM TypHrobov WHERE Typ = ? AND NOT (ID = ?)"), {v.typ, other}) > 0)
        result = dupCislo;
    // Later findings replace earlier ones: when both code and description are taken, the
    // description is reported. For an existing type, an empty field also overrides a duplicate
    // code.
    if (count(QStringLiteral("SELECT COUNT(*) FROM TypHrobov WHERE Popis = ? AND NOT (ID = ?)"), {v.popis, other}) > 0)
        result = dupPopis;
    else if (v.id && (v.typ.isEmpty() || v.popis.isEmpty()))
        result = empty;
    return result;
}

std::optional<qint64> CSharedTableRules::saveTypHrobov(const TypHrobovValues &v)
{
    const CFieldCheck check = checkTypHrobov(v);
    if (!check.passed) {
        refuse(check.text(), check.code);
        return std::nullopt;
    }
    // The optional holds a value here because checkTypHrobov has already passed the same text.
    const auto rates = *typHrobovRates(v.sadzbaEur);
    QString storedTyp;
    if (v.id) {
        // The old code has to be read before the script runs, because the upsert overwrites it and
        // the rows that refer to it could no longer be found.
        QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT Typ FROM TypHrobov WHERE ID = ?"), {*v.id}));
        storedTyp = q.next() ? q.value(0).toString() : QString();
    }
    const qint64 id = v.id ? *v.id : m_dm.allocateId(QStringLiteral("TypHrobov"), false);
    SqlScript script{CSQLCommand::getInsertIntoTypHrobov(TypHrobovRow{id, v.typ, v.popis, Eur(rates.first), Skk(rates.second)})};
    // Grave places and rates refer to the type by its code: a renamed code moves with them.
    if (v.id && !storedTyp.isEmpty() && storedTyp != v.typ) {
        // When H1 is renamed to H2, places and rates holding H1 are switched to H2 in the same
        // script as the type itself. A new type or an unchanged code adds no statements.
        script << SqlStatement(QStringLiteral("UPDATE HroboveMiesta SET HrobTyp = ? WHERE HrobTyp = ?"), {v.typ, storedTyp});
        script << SqlStatement(QStringLiteral("UPDATE TypHrobovSadzby SET TypHrobFK = ? WHERE TypHrobFK = ?"),
                               {v.typ, storedTyp});
    }
    m_dm.adsConnExecute(script);
    return id;
}
