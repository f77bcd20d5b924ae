#pragma once

#include "CWorkingTable.h"

#include <QString>
#include <QVariantMap>

class TDMDefault;

// One payment of the main window's payment list while its editor is open, without the window: loaded
// from PlatobneUdaje into the editor's working table (a payment that no longer exists becomes a new
// one with an ID from the atomic allocator), written back by its upsert, deleted, and the period's paid
// sums written into the period row that the caller holds locked.
class CPaymentFromList {
public:
    CPaymentFromList(TDMDefault &dm, QString lehotaId, QString zmlCislo, QString zmlOd, QString zmlDo);
    ~CPaymentFromList();
    CPaymentFromList(const CPaymentFromList &) = delete;
    CPaymentFromList &operator=(const CPaymentFromList &) = delete;

    void load(const QString &paymentId);
    qint64 rowKey() const { return m_rowKey; }
    QVariantMap values() const;
    void setValues(const QVariantMap &values);
    // Whether the payment's period is the latest period of its contract (older ones are read only).
    bool isLatestPeriod() const;
    // Writes the working row into PlatobneUdaje (upsert by ID) and the period's paid sums, in one transaction.
    void post();
    // Deletes the payment from the database (with the period's paid sums, in one transaction) and from the
    // working table; false when it failed.
    bool remove();

    // The period's paid sums (empty sums as 0) and the stamp, written through this connection's lock
    // on the period; nothing is written when the lock is not held. Throws on a database failure.
    static void writePeriodSums(TDMDefault &dm, qint64 lehotaId);

private:
    TDMDefault &m_dm;
    QString m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo;
    CWorkingTable m_table;
    qint64 m_rowKey = -1;
    qint64 m_reserved = -1;
    bool m_posted = false;
};
