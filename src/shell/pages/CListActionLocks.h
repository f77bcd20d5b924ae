#pragma once

#include "CEditCheck.h"

#include <QList>
#include <QPair>
#include <QString>

class TDMDefault;

// The record locks a list action holds itself while its editing window is open (the contract and its
// tenant for a termination, the tenant for a tenant edit). Locks are taken in the order asked; a refused
// one gives the error window's text and code 53. Whatever was taken is released when the scope ends,
// refused or not, so no lock outlives the window.
class CListActionLocks {
public:
    explicit CListActionLocks(TDMDefault &dm) : m_dm(dm) {}
    ~CListActionLocks();
    CListActionLocks(const CListActionLocks &) = delete;
    CListActionLocks &operator=(const CListActionLocks &) = delete;

    // Locks the row for this connection. Refused while another connection holds it (or the row does not
    // exist): prefix + message 53, code "53".
    CEditCheck lock(qint64 id, const QString &table, const QString &prefix = {});
    // Releases every lock taken here.
    void release();

private:
    TDMDefault &m_dm;
    QList<QPair<qint64, QString>> m_held;
};
