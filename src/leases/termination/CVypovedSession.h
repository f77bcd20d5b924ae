#pragma once

#include "CEditCheck.h"
#include "CFieldValidators.h"

#include <QDate>
#include <QString>

class TDMDefault;

// One contract's termination notice open for editing, without a window. The caller holds the locks on
// the contract and its tenant; the session locks the notice row itself (a new notice gets a reserved,
// locked ID-only row, removed again when it is closed unused). Saving writes the contract's end date,
// the notice and, for a new notice given for another reason than the cancellation of the grave places,
// the copies of the places and their deceased, all in one transaction. Deleting reopens the contract,
// unless one of its grave positions has been leased again or taken over by such a copy.
class CVypovedSession {
public:
    enum class Opened { Ok, Missing, NoticeLocked };
    // The reason kinds as stored in DovodInt.
    enum class Reason { Cancellation = 0, Other = 1 };

    struct Contract {
        qint64 id = 0;
        QString cislo;
        qint64 najomnikId = 0;
        QDate zmlOd;
        QDate zmlDo;
    };

    explicit CVypovedSession(TDMDefault &dm);
    ~CVypovedSession();
    CVypovedSession(const CVypovedSession &) = delete;
    CVypovedSession &operator=(const CVypovedSession &) = delete;

    // A contract ID as text, normalised: anything that is not an integer becomes "-1".
    static QString normalisedId(const QString &text);

    // Loads the contract by its own row (so a contract without grave places loads as itself) and its
    // notice. Missing: no contract has that ID. NoticeLocked: another user holds the notice; nothing is
    // held then.
    Opened open(qint64 zmlId);
    bool isOpen() const { return m_noticeId > 0; }
    const Contract &contract() const { return m_contract; }
    qint64 noticeId() const { return m_noticeId; }
    bool isNewNotice() const { return m_newNotice; }
    QString dovod() const { return m_dovod; }
    // The stored reason kind: 0, 1, or -1 when none is given.
    int dovodInt() const { return m_dovodInt; }
    // Whether the notice is stored for this contract (only then may it be deleted).
    bool canDelete();

    // The end date as typed: completed (a day alone gets today's month and year, a day and month
    // today's year) and "," turned into "." in place; then it must be a date (message 6 naming today,
    // code "06") not before the contract's start (message 22).
    static CFieldCheck checkEndDate(QString &text, const QDate &zmlOd, const QDate &today = QDate::currentDate());
    static CFieldCheck checkReason(const QString &dovod);

    // Writes what changed in one transaction: the contract's end date into its locked row (when
    // contractEdited), the notice (when noticeEdited) and, for a new notice with Reason::Other, the
    // copies of the places with their deceased. Throws on failure; nothing is written then.
    void save(bool contractEdited, const QDate &zmlDo, bool noticeEdited, const QString &dovod, Reason reason);

    // The position rule before the question: refused with message 1 (code "01") while a grave position
    // of the contract is held by a place without a contract or by a contract without a notice.
    CEditCheck prepareDelete();
    // Reopens the contract (ZmlDo emptied), deletes the notice and stamps the contract's places, in one
    // transaction that tests the position rule again. Refused as prepareDelete is, and with message 53
    // when this session no longer holds the notice's lock.
    CEditCheck deleteNotice();

    // Removes the notice's reservation row when it was never filled and releases the notice's lock.
    void close();

private:
    bool positionTaken();
    bool holdsNotice() const;

    TDMDefault &m_dm;
    Contract m_contract;
    qint64 m_noticeId = 0;
    bool m_newNotice = false;
    bool m_locked = false;
    QString m_dovod;
    int m_dovodInt = -1;
};
