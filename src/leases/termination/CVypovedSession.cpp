/*
 * Keeps one notice row locked from open() until deleteNotice() or close(), and carries every
 * change to it through the members set by open(). m_noticeId tells whether a notice is open,
 * m_locked whether close() has something to give back, and m_newNotice whether a save may still
 * create place copies. Saving leaves the session open, now with a stored notice; deleting empties
 * it. The members follow the database only after a transaction has succeeded.
 */
#include "CVypovedSession.h"

#include "CErrorText.h"
#include "CInsertHrobZosnPriVypoved.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CService.h"
#include "TDMDefault.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kZmluva = QStringLiteral("Zmluva");
const QString kVypoved = QStringLiteral("Vypoved");

// Accepts the date as a date, a date with time, or text, whichever form the query delivers. NULL
// gives an invalid QDate, which the callers read as no date.
QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return CSqlCatalogueBase::parseDate(v.toString());
}

CEditCheck positionRefusal()
{
    return CEditCheck::fail(CErrorText::instance().getErrorMsg(1), QStringLiteral("01"), -1);
}

} // namespace

CVypovedSession::CVypovedSession(TDMDefault &dm) : m_dm(dm) {}

CVypovedSession::~CVypovedSession()
{
    // close() can throw from its query or its DELETE, and an exception leaving a destructor would
    // end the program.
    try {
        close();
    } catch (...) {
        // The lock goes with the connection; a reservation left behind is removed at the next start.
    }
}

// Surrounding spaces and leading zeros disappear: " 007 " becomes "7", while an empty text becomes
// "-1". A negative number is kept, but open() answers Missing for it.
QString CVypovedSession::normalisedId(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(v) : QStringLiteral("-1");
}

CVypovedSession::Opened CVypovedSession::open(qint64 zmlId)
{
    // The previous notice is given back before the members are overwritten; afterwards its ID
    // would be forgotten and its lock could no longer be released.
    close();
    m_contract = {};
    {
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectZmluvaByID(zmlId));
        if (zmlId <= 0 || !q.next())
            return Opened::Missing;
        m_contract.id = q.value(QStringLiteral("ID")).toLongLong();
        m_contract.cislo = q.value(QStringLiteral("Cislo")).toString();
        m_contract.najomnikId = q.value(QStringLiteral("NajomnikID")).toLongLong();
        m_contract.zmlOd = dateOf(q.value(QStringLiteral("ZmlOd")));
        m_contract.zmlDo = dateOf(q.value(QStringLiteral("ZmlDo")));
    }
    qint64 stored = 0;
    {
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectVypovedByZmlID(zmlId));
        if (q.next()) {
            stored = q.value(QStringLiteral("ID")).toLongLong();
            m_dovod = q.value(QStringLiteral("Dovod")).toString();
            // NULL must become -1 here, since toInt() would turn it into 0, which means
            // Cancellation.
            m_dovodInt = q.value(QStringLiteral("DovodInt")).isNull() ? -1 : q.value(QStringLiteral("DovodInt")).toInt();
        }
    }
    if (stored > 0) {
        if (!m_dm.lockRecords(stored, kVypoved)) {
            // The reason was read before the lock was refused, so it is cleared again. The
            // contract stays loaded, which lets the window show whose notice is locked.
            m_dovod.clear();
            m_dovodInt = -1;
            return Opened::NoticeLocked;
        }
        m_noticeId = stored;
        m_newNotice = false;
    } else {
        // An ID-only row reserves the notice's ID, locked before anyone else can see it.
        m_noticeId = m_dm.allocateId(kVypoved, true);
        m_newNotice = true;
        m_dovod.clear();
        m_dovodInt = -1;
    }
    // Set only once a lock is really held; the earlier returns leave it false, and close() then
    // does nothing.
    m_locked = true;
    return Opened::Ok;
}

bool CVypovedSession::canDelete()
{
    if (!isOpen())
        return false;
    // A reserved row holds no ZmlID yet, so the second condition keeps an unsaved notice from
    // counting as stored.
    QSqlQuery q = m_dm.getDataSet(SqlStatement(
        QStringLiteral("SELECT COUNT(*) AS countVypoved FROM Vypoved WHERE ID = ? AND ZmlID = ?"), {m_noticeId, m_contract.id}));
    return q.next() && q.value(0).toLongLong() > 0;
}

CFieldCheck CVypovedSession::checkEndDate(QString &text, const QDate &zmlOd, const QDate &today)
{
    // The text is completed first, then its commas are replaced, and only the result is parsed.
    // The caller's text is changed even when the check fails.
    text = CService::getAdvantageDateInStr(text, today).replace(QLatin1Char(','), QLatin1Char('.'));
    const QDate d = CService::toDate(text);
    if (!d.isValid())
        return CFieldCheck::fail(6, QStringLiteral("Zmluva do  "), QStringLiteral("06"),
                                 CService::dateToStr(today) + QLatin1Char(' '));
    // The start day itself is allowed: with a start on 10 May, 10 May passes and 9 May gives
    // message 22. Without a valid start date there is no lower limit.
    if (zmlOd.isValid() && d < zmlOd)
        return CFieldCheck::fail(22, QString(), QStringLiteral("22"));
    return CFieldCheck::ok();
}

CFieldCheck CVypovedSession::checkReason(const QString &dovod)
{
    if (dovod.isEmpty())
        return CFieldCheck::fail(5, QStringLiteral("Dôvod "), QStringLiteral("05"));
    return CFieldCheck::ok();
}

void CVypovedSession::save(bool contractEdited, const QDate &zmlDo, bool noticeEdited, const QString &dovod, Reason reason)
{
    if (!isOpen())
        throw CKolvaryException(QStringLiteral("Výpoveď nie je otvorená >>CVypovedSession.save"));
    // Decided before anything is written. A later save in the same session finds m_newNotice false
    // and so makes no second set of copies.
    const bool copy = m_newNotice && noticeEdited && reason == Reason::Other;
    m_dm.adsConnTransaction([&] {
        if (noticeEdited) {
            // The notice row is this session's own locked row.
            m_dm.execInTransaction(CSQLCommand::InsertIntoVypoved(
                {m_noticeId, m_contract.id, dovod, static_cast<qint64>(reason == Reason::Cancellation ? 0 : 1)}));
        }
        if (copy)
            CInsertHrobZosnPriVypoved::copyInTransaction(m_dm, m_contract.id);
        // Through the contract's lock, which the caller holds: without it the whole save is undone.
        if (contractEdited)
            m_dm.insertIntoLockedRecordByField(QStringLiteral("ZmlDo"), CSqlCatalogueBase::date(zmlDo), m_contract.id, kZmluva);
    });
    // Reached only when the transaction did not throw, so after a failed save the members still
    // describe what is stored.
    if (contractEdited)
        m_contract.zmlDo = zmlDo;
    if (noticeEdited) {
        m_dovod = dovod;
        m_dovodInt = reason == Reason::Cancellation ? 0 : 1;
        m_newNotice = false;
    }
}

bool CVypovedSession::holdsNotice() const
{
    return m_dm.holdsLock(m_noticeId, kVypoved);
}

// Collects the positions of the contract's places, then asks about each in turn; the first one for
// which a row comes back ends the search. A contract without places has nothing that could be
// taken.
bool CVypovedSession::positionTaken()
{
    QList<HrobPosition> positions;
    {
        QSqlQuery q = m_dm.getDataSet(SqlStatement(
            QStringLiteral("SELECT CintorinCislo, HrobSekcia, HrobRad, HrobCislo FROM HroboveMiesta WHERE ZmluvaID = ?"),
            {m_contract.id}));
        while (q.next()) {
            HrobPosition p;
            // A NULL number is not assigned, because toLongLong() would make it 0 and the position
            // could no longer be told from one numbered 0.
            if (!q.value(0).isNull())
                p.cintorinCislo = q.value(0).toLongLong();
            p.hrobSekcia = q.value(1).toString();
            p.hrobRad = q.value(2).toString();
            if (!q.value(3).isNull())
                p.hrobCislo = q.value(3).toLongLong();
            positions << p;
        }
    }
    for (const HrobPosition &p : positions) {
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectCountHrobForVypoved(p));
        if (q.next())
            return true;
    }
    return false;
}

CEditCheck CVypovedSession::prepareDelete()
{
    return positionTaken() ? positionRefusal() : CEditCheck::ok();
}

CEditCheck CVypovedSession::deleteNotice()
{
    if (!isOpen())
        throw CKolvaryException(QStringLiteral("Výpoveď nie je otvorená >>CVypovedSession.deleteNotice"));
    // The refusals leave the lambda by a plain return before its first write; these flags carry
    // the reason out to where the message is built.
    bool taken = false;
    bool lost = false;
    m_dm.adsConnTransaction([&] {
        // The contract is reopened only while this session still holds the notice.
        if (!holdsNotice()) {
            lost = true;
            return;
        }
        // Tested again inside the transaction: a place copied or leased meanwhile keeps the notice.
        if (positionTaken()) {
            taken = true;
            return;
        }
        m_dm.insertIntoLockedRecordByField(QStringLiteral("ZmlDo"), QVariant(), m_contract.id, kZmluva);
        m_dm.execInTransaction(SqlStatement(QStringLiteral("DELETE FROM Vypoved WHERE ID = ?"), {m_noticeId}));
        // Any update stamps the places, so the other users' lists see the contract open again.
        m_dm.execInTransaction(SqlStatement(
            QStringLiteral("UPDATE HroboveMiesta SET ZmluvaID = ZmluvaID WHERE ZmluvaID = ?"), {m_contract.id}));
    });
    if (lost)
        return CEditCheck::fail(CErrorText::instance().getErrorMsg(53) + QStringLiteral(" - Zmazanie nebolo uspesné!!"),
                                QStringLiteral("53"), -1);
    if (taken)
        return positionRefusal();
    m_contract.zmlDo = {};
    // The row is gone, so only its lock is left to release. Clearing m_locked then keeps close()
    // and the destructor from handling this ID again.
    m_dm.unlockRecords(m_noticeId, kVypoved);
    m_locked = false;
    m_noticeId = 0;
    m_dovod.clear();
    m_dovodInt = -1;
    return CEditCheck::ok();
}

void CVypovedSession::close()
{
    if (!m_locked)
        return;
    // The ID moves to a local and the members are cleared first, so a repeated call returns at
    // once even if this one throws.
    const qint64 id = m_noticeId;
    m_locked = false;
    m_noticeId = 0;
    // Released whatever the removal of the placeholder meets, its reading included.
    const auto release = qScopeGuard([this, id] {
        // The guard may run while another exception is on its way, and a second one leaving it
        // would end the program.
        try {
            m_dm.unlockRecords(id, kVypoved);
        } catch (const std::exception &) {
            // Lost with the connection.
        }
    });
    bool placeholder = false;
    {
        // The database is asked instead of m_newNotice, so a row goes only if it is still empty in
        // storage.
        QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectVypovedEmpthyRow(id));
        placeholder = q.next() && q.value(0).toLongLong() > 0;
    }
    // Runs while the lock is still held; the guard releases it on leaving the function.
    if (placeholder)
        m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM Vypoved WHERE ID = ?"), {id}));
}
