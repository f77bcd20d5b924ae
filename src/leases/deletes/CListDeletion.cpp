/*
 * Deletes a contract, grave place, deceased, payment or tenant in two calls. A prepare method
 * reads the data and gives back either a refusal or the question to confirm, and the matching
 * delete method then does the work. Apart from payments, the deletes go through run(), which tests
 * the record locks, opens the transaction and repeats both the lock test and any refusal inside
 * it, since the data may change while the question is on screen. Payments follow the same pattern
 * in their own method because the sums of their period must be rewritten under a lock. Nothing is
 * kept between the two calls, so the IDs are passed again.
 */
#include "CListDeletion.h"

#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CPaymentFromList.h"
#include "CRefusal.h"
#include "CSQLCommand.h"
#include "CSlovakCount.h"
#include "CUsersConsolWindowText.h"
#include "TDMDefault.h"

using namespace Qt::StringLiterals;

namespace {

// A passed check together with a question text tells the caller to go on and ask.
CListDeletion::Prepared ask(int question)
{
    return {CEditCheck::ok(), CUsersConsolWindowText::getText(question)};
}

// Question 5, preceded by the texts of messages 26 and 27 when deceased go with the record.
CListDeletion::Prepared askNamingDeceased(qint64 deceased)
{
    // Without deceased the plain question is enough; firstNumber() also gives 0 when its query
    // finds no row.
    if (deceased <= 0)
        return ask(5);
    const CErrorText &e = CErrorText::instance();
    return {CEditCheck::ok(), e.getErrorMsg(26) + QLatin1Char(' ') + e.getErrorMsg(27) + CUsersConsolWindowText::getText(5)};
}

// The question stays empty, so a caller must look at the refusal first. Callers that need only the
// check take its refusal member.
CListDeletion::Prepared refuse(int message)
{
    return {CEditCheck::fail(CErrorText::instance().getErrorMsg(message), QString::number(message), -1), QString()};
}

SqlStatement byId(const QString &sql, qint64 id)
{
    return SqlStatement(sql, {id});
}

} // namespace

QString CListDeletion::lockedText()
{
    return CErrorText::instance().getErrorMsg(53) + QStringLiteral(" - Zmazanie nebolo uspesné!!");
}

QString CListDeletion::failedText()
{
    return QStringLiteral("Zmazanie nebolo úspešne!!");
}

// Gives 0 both for an empty result and for a NULL value. The callers rely on this: 0 stands for
// "no such record", and anyLocked() passes over a Row guard with that ID.
qint64 CListDeletion::firstNumber(const SqlStatement &query)
{
    QSqlQuery q = m_dm.getDataSet(query);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// A RowsOf guard runs its query anew at each call, so the second test inside the transaction also
// sees rows added since the first one. The search ends at the first locked record.
bool CListDeletion::anyLocked(const QList<Guard> &guards)
{
    for (const Guard &g : guards) {
        if (g.kind == Guard::Row) {
            // An ID of 0 means that the related record does not exist, for example a place without
            // a contract, so there is nothing to test.
            if (g.id > 0 && m_dm.isLockedRecord(g.id, g.table))
                return true;
        } else {
            QSqlQuery q = m_dm.getDataSet(g.rows);
            if (m_dm.isLockedRecordInDataSet(q, g.table))
                return true;
        }
    }
    return false;
}

// Has three normal outcomes: passed, refused because of a lock, or refused by recheck. A failing
// script leaves as an exception instead, so callers must be ready for both ways.
CEditCheck CListDeletion::run(const QList<Guard> &guards, const SqlScript &script,
                              const std::function<CEditCheck()> &recheck)
{
    const CEditCheck locked = CEditCheck::fail(lockedText(), QStringLiteral("53"), -1);
    if (anyLocked(guards))
        return locked;
    // The callback can only answer yes or no, so the reason for a refusal is carried out in this
    // variable. If it still reads as passed after the script was stopped, a lock was the cause,
    // because recheck is not reached in that case.
    CEditCheck refused = CEditCheck::ok();
    try {
        if (!m_dm.adsConnExecute(script, [&] {
                if (anyLocked(guards))
                    return false;
                if (recheck)
                    refused = recheck();
                return refused.passed;
            }))
            return refused.passed ? locked : refused;
    } catch (const CRefusal &) {
        throw; // refused in its own numbered words: nothing was deleted
    } catch (const std::exception &e) {
        // Other failures are reported with the one general text. The handler for CRefusal has to
        // stay above this one, or the refusal would lose its own wording here.
        throw CKolvaryException(failedText()).replacing(e);
    }
    return CEditCheck::ok();
}

// ---------------------------------------------------------------------------------------------------------

CListDeletion::Prepared CListDeletion::prepareZmluva(qint64 id)
{
    // Everything the delete takes with the contract, counted as the delete script reaches it.
    QSqlQuery q = m_dm.getDataSet(SqlStatement(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM HroboveMiesta WHERE ZmluvaID = ?), "
                       "(SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?)), "
                       "(SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?), "
                       "(SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)), "
                       "(SELECT COUNT(*) FROM Vypoved WHERE ZmlID = ?)"),
        {id, id, id, id, id}));
    // If no row comes back the counts are taken as 0, which ends in the plain question 5.
    const bool read = q.next();
    const QList<std::pair<qint64, CSlovakCount::Forms>> parts{
        {read ? q.value(0).toLongLong() : 0, {u"hrobové miesto"_s, u"hrobové miesta"_s, u"hrobových miest"_s}},
        {read ? q.value(1).toLongLong() : 0, {u"zosnulý"_s, u"zosnulí"_s, u"zosnulých"_s}},
        {read ? q.value(2).toLongLong() : 0, {u"nájomné obdobie"_s, u"nájomné obdobia"_s, u"nájomných období"_s}},
        {read ? q.value(3).toLongLong() : 0, {u"platba"_s, u"platby"_s, u"platieb"_s}},
        {read ? q.value(4).toLongLong() : 0, {u"výpoveď"_s, u"výpovede"_s, u"výpovedí"_s}}};
    QStringList named;
    // Holds the last count above zero. It is meaningful for the verb only when a single kind of
    // thing is named, and then it is the count of that kind.
    qint64 only = 0;
    for (const auto &[n, forms] : parts) {
        if (n > 0) {
            named << CSlovakCount::of(n, forms);
            only = n;
        }
    }
    // With nothing hanging on the contract there is nothing to warn about.
    if (named.isEmpty())
        return ask(5);
    // One thing of one, or of five and more, takes the verb in the singular; more things, or two to four, the plural.
    const bool plural = named.size() > 1 || (only >= 2 && only <= 4);
    // The last item is split off so that it can be joined with "a" and the others with commas:
    // three items give "x, y a z", one item stands alone. For the verb, 2 places alone give the
    // plural, 5 places alone the singular, and 1 place with 1 deceased the plural again, as two
    // kinds are named.
    const QString last = named.takeLast();
    const QString list = named.isEmpty() ? last : named.join(u", "_s) + u" a "_s + last;
    return {CEditCheck::ok(), (plural ? u"Vymazaním zmluvy sa vymažú aj "_s : u"Vymazaním zmluvy sa vymaže aj "_s) + list
                                  + u".\r"_s + CUsersConsolWindowText::getText(5)};
}

// The order of the script matters. Payments are found through Lehota and the deceased through
// HroboveMiesta, so those parent rows must still be there when their children are deleted; the
// other way round the sub-selects would find nothing and the children would stay behind. The
// contract itself goes last.
CEditCheck CListDeletion::deleteZmluva(qint64 id, qint64 najomnikId)
{
    // Sub-selects rather than lists of IDs: a contract without periods or places needs no special case,
    // and the rows are those present inside the transaction.
    const SqlScript script{
        byId(QStringLiteral("DELETE FROM PlatobneUdaje WHERE LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID = ?)"), id),
        byId(QStringLiteral("DELETE FROM Lehota WHERE ZmluvaID = ?"), id),
        byId(QStringLiteral("DELETE FROM Zosnuly WHERE HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?)"), id),
        byId(QStringLiteral("DELETE FROM HroboveMiesta WHERE ZmluvaID = ?"), id),
        byId(QStringLiteral("DELETE FROM Vypoved WHERE ZmlID = ?"), id),
        byId(QStringLiteral("DELETE FROM Zmluva WHERE ID = ?"), id)};
    return run({{Guard::RowsOf, QStringLiteral("Lehota"), 0, byId(QStringLiteral("SELECT ID FROM Lehota WHERE ZmluvaID = ?"), id)},
                {Guard::RowsOf, QStringLiteral("HroboveMiesta"), 0,
                 byId(QStringLiteral("SELECT ID FROM HroboveMiesta WHERE ZmluvaID = ?"), id)},
                {Guard::Row, QStringLiteral("Zmluva"), id, {}},
                {Guard::Row, QStringLiteral("Najomnik"), najomnikId, {}}},
               script);
}

// Used twice for one delete: before the question, and as the recheck inside the transaction, in
// case the place was put on a contract in between.
CEditCheck CListDeletion::placeOnContract(qint64 id)
{
    if (firstNumber(CSQLCommand::getZmluvaIDByHroboveMiestoID(id)) != 0)
        return refuse(25).refusal;
    return CEditCheck::ok();
}

CListDeletion::Prepared CListDeletion::prepareHrobMiesto(qint64 id)
{
    if (const CEditCheck c = placeOnContract(id); !c.passed)
        return {c, QString()};
    return askNamingDeceased(firstNumber(CSQLCommand::SelectPocetZosnulyByHroboveMiestoID(id)));
}

CEditCheck CListDeletion::deleteHrobMiesto(qint64 id)
{
    // The place refers to its cemetery by number and to its grave type by name, while locks are
    // tested by ID, so both are looked up first. A lookup without a match gives 0 and its guard is
    // skipped.
    const qint64 cintorin = firstNumber(byId(
        QStringLiteral("SELECT c.ID FROM Cintorin c JOIN HroboveMiesta h ON c.Cislo = h.CintorinCislo WHERE h.ID = ?"), id));
    const qint64 typ = firstNumber(
        byId(QStringLiteral("SELECT t.ID FROM TypHrobov t JOIN HroboveMiesta h ON t.Typ = h.HrobTyp WHERE h.ID = ?"), id));
    return run({{Guard::Row, QStringLiteral("HroboveMiesta"), id, {}},
                {Guard::Row, QStringLiteral("Cintorin"), cintorin, {}},
                {Guard::Row, QStringLiteral("TypHrobov"), typ, {}}},
               {byId(QStringLiteral("DELETE FROM Zosnuly WHERE HroboveMiestoID = ?"), id),
                byId(QStringLiteral("DELETE FROM HroboveMiesta WHERE ID = ?"), id)},
               [&] { return placeOnContract(id); });
}

CListDeletion::Prepared CListDeletion::prepareZosnuly() const
{
    return ask(6);
}

CEditCheck CListDeletion::deleteZosnuly(qint64 id, qint64 hroboveMiestoId)
{
    // The contract of the place counts too: its editor writes back every deceased it loaded.
    const qint64 zmluvaId = firstNumber(CSQLCommand::getZmluvaIDByHroboveMiestoID(hroboveMiestoId));
    // For a place on no contract zmluvaId is 0, and only the first two guards count.
    return run({{Guard::Row, QStringLiteral("Zosnuly"), id, {}},
                {Guard::Row, QStringLiteral("HroboveMiesta"), hroboveMiestoId, {}},
                {Guard::Row, QStringLiteral("Zmluva"), zmluvaId, {}}},
               {byId(QStringLiteral("DELETE FROM Zosnuly WHERE ID = ?"), id)});
}

// Unlike the other prepare methods this one throws its refusal. For example, lehotaId 5 is turned
// down when the query answers 7.
CListDeletion::Prepared CListDeletion::preparePlatUdaje(qint64 lehotaId)
{
    if (firstNumber(CSQLCommand::getMaxIDFromLehotaByPlatUdajeLehotaID(lehotaId)) != lehotaId)
        throw CKolvaryException(CErrorText::instance().getErrorMsg(19));
    return ask(6);
}

// Does not use run(), because the lock on the period must outlive the delete: it is taken in the
// callback, kept while writePeriodSums() works and given back afterwards. The guards are still
// tested both before and inside the transaction.
CEditCheck CListDeletion::deletePlatUdaje(qint64 id, qint64 lehotaId)
{
    const QString lehota = QStringLiteral("Lehota");
    bool held = false;
    // The contract counts too: its editor writes back every payment it loaded.
    const qint64 zmluvaId = firstNumber(byId(QStringLiteral("SELECT ZmluvaID FROM Lehota WHERE ID = ?"), lehotaId));
    const QList<Guard> guards{{Guard::Row, QStringLiteral("PlatobneUdaje"), id, {}},
                              {Guard::Row, lehota, lehotaId, {}},
                              {Guard::Row, QStringLiteral("Zmluva"), zmluvaId, {}}};
    const CEditCheck locked = CEditCheck::fail(lockedText(), QStringLiteral("53"), -1);
    if (anyLocked(guards))
        return locked;
    try {
        // The period's lock is taken inside the transaction, so no one can open the period between the
        // delete and the recompute of its sums. A period row that no longer exists needs no recompute.
        const bool done = m_dm.adsConnExecute({byId(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), id)}, [&] {
            if (anyLocked(guards))
                return false;
            // Must follow the guard test, so that a period held by another user stops the delete
            // before this lock is tried.
            held = m_dm.lockRecords(lehotaId, lehota);
            return true;
        });
        if (!done)
            return locked;
        if (held) {
            CPaymentFromList::writePeriodSums(m_dm, lehotaId);
            m_dm.unlockRecords(lehotaId, lehota);
        }
    } catch (const std::exception &e) {
        // The flag is set only by a lock that was obtained, so a failure before that point
        // releases nothing and a later one does not leave the period locked.
        if (held)
            m_dm.unlockRecords(lehotaId, lehota);
        // Both kinds of exception share one handler so that the unlock is written once; a refusal
        // still leaves with its own text.
        if (const auto *refusal = dynamic_cast<const CRefusal *>(&e))
            throw CRefusal(*refusal);
        throw CKolvaryException(failedText()).replacing(e);
    }
    return CEditCheck::ok();
}

CEditCheck CListDeletion::tenantHasContracts(qint64 id)
{
    if (firstNumber(byId(QStringLiteral("SELECT COUNT(*) AS countZmluva FROM Zmluva WHERE NajomnikID = ?"), id)) > 0)
        return refuse(18).refusal;
    return CEditCheck::ok();
}

CListDeletion::Prepared CListDeletion::prepareNajomnik(qint64 id)
{
    if (const CEditCheck c = tenantHasContracts(id); !c.passed)
        return {c, QString()};
    return ask(6);
}

// No dependent rows are deleted here. The recheck stops the delete if a contract was added for the
// tenant after the question, so no contract is left pointing to a missing tenant.
CEditCheck CListDeletion::deleteNajomnik(qint64 id)
{
    return run({{Guard::Row, QStringLiteral("Najomnik"), id, {}}}, {byId(QStringLiteral("DELETE FROM Najomnik WHERE ID = ?"), id)},
               [&] { return tenantHasContracts(id); });
}
