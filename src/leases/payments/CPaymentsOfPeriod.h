#pragma once

#include "CWorkingTable.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class TDMDefault;

// The payments of one lease period while the contract editor's payment window edits them, without
// the window: the window's own working table filled from the contract editor's payment table, new
// payments with IDs from the atomic allocator (their placeholder rows stay locked by this connection
// until the contract is saved or the payment is dropped), and the closing steps: the payments written
// back, this window's unused placeholders removed, the period's paid sums updated.
class CPaymentsOfPeriod {
public:
    static const QStringList &copiedFields();

    CPaymentsOfPeriod(TDMDefault &dm, QString lehotaId, QString zmlCislo, QString zmlOd, QString zmlDo,
                      QString inZmluvaTable, QString obdobieTable);
    ~CPaymentsOfPeriod();
    CPaymentsOfPeriod(const CPaymentsOfPeriod &) = delete;
    CPaymentsOfPeriod &operator=(const CPaymentsOfPeriod &) = delete;

    // Builds the window's working table: the period's payments ordered by ID, or one new empty payment.
    void open();
    CWorkingTable &table() { return m_table; }
    QList<qint64> rowKeys() const { return m_table.rowKeys(); }
    QVariantMap values(qint64 rowKey) const;
    void setValues(qint64 rowKey, const QVariantMap &values);

    // A new empty payment with a newly reserved ID; its row key.
    qint64 addPayment();
    void removePayment(qint64 rowKey);
    // The IDs this window reserved.
    const QList<qint64> &reservedIds() const { return m_reserved; }

    // Closing. When saved, the payments go back into the contract editor's table (updated by ID,
    // inserted, and the period's rows no longer here deleted). Placeholders this window reserved and
    // nobody kept are deleted and unlocked. The period's paid sums are taken from the payments the
    // contract editor keeps, so changes the user discarded never count. Database failures are left out
    // of the way of closing (the window must close); the first one is returned as text.
    QString close(bool saved);

private:
    void writeBack();
    void dropUnusedPlaceholders();
    void updatePeriodSums();

    TDMDefault &m_dm;
    QString m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo;
    QString m_inZmluva, m_obdobie;
    CWorkingTable m_table;
    QList<qint64> m_reserved;
};
