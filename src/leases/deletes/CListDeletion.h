#pragma once

#include "CEditCheck.h"
#include "SqlStatement.h"

#include <QString>
#include <functional>

class TDMDefault;

// Deleting the current record of one of the main window's lists, without a window: the refusals that
// come before the question, the question itself, and the delete. Each delete runs with everything
// hanging on the record as one transaction that tests the records' locks again inside it, so a record
// another user locked after the question is never deleted. No lock is left behind.
class CListDeletion {
public:
    // Before the question: refused (text and solution code for the error window) or passed with the
    // confirmation question to ask.
    struct Prepared {
        CEditCheck refusal;
        QString question;
    };

    explicit CListDeletion(TDMDefault &dm) : m_dm(dm) {}

    // The text shown when another user holds a record involved (solution code "53").
    static QString lockedText();
    // The message of the exception raised when the delete script fails; it has been rolled back.
    static QString failedText();

    // The question names what goes with the contract, each with its count: its grave places, the deceased
    // in them, its lease periods, their payments and its termination notices.
    Prepared prepareZmluva(qint64 id);
    // Its payments, lease periods, the deceased on its grave places, its grave places, its termination
    // notices and the contract. Refused (53) while another user holds one of its periods, its places,
    // the contract or its tenant.
    CEditCheck deleteZmluva(qint64 id, qint64 najomnikId);

    // Refused with message 25 while the place belongs to a contract; the question names its deceased
    // (messages 26 and 27) when it has any.
    Prepared prepareHrobMiesto(qint64 id);
    // Its deceased and the place. Refused (53) while the place, its cemetery or its grave type is locked.
    CEditCheck deleteHrobMiesto(qint64 id);

    Prepared prepareZosnuly() const;
    // Refused (53) while another user holds the deceased, its grave place or the place's contract.
    CEditCheck deleteZosnuly(qint64 id, qint64 hroboveMiestoId);

    // Only payments of their contract's latest lease period may go: otherwise raises the text of
    // message 19.
    Prepared preparePlatUdaje(qint64 lehotaId);
    // The payment, then the period's paid sums are recomputed under this connection's lock on the
    // period, taken inside the delete's transaction and released afterwards. Refused (53) while another
    // user holds the payment, its period or its contract.
    CEditCheck deletePlatUdaje(qint64 id, qint64 lehotaId);

    // Refused with message 18 while the tenant has contracts, ended ones included.
    Prepared prepareNajomnik(qint64 id);
    CEditCheck deleteNajomnik(qint64 id);

private:
    struct Guard {
        enum Kind { Row, RowsOf } kind;
        QString table;
        qint64 id = 0;
        SqlStatement rows; // for RowsOf: a query whose column ID lists the rows
    };
    bool anyLocked(const QList<Guard> &guards);
    // Tests the guards, then runs the script in one transaction that tests them again first, together
    // with the refusal that came before the question (recheck), as the data may have changed meanwhile.
    CEditCheck run(const QList<Guard> &guards, const SqlScript &script,
                   const std::function<CEditCheck()> &recheck = {});
    qint64 firstNumber(const SqlStatement &query);
    // Message 25 while the grave place belongs to a contract.
    CEditCheck placeOnContract(qint64 id);
    // Message 18 while the tenant has any contract.
    CEditCheck tenantHasContracts(qint64 id);

    TDMDefault &m_dm;
};
