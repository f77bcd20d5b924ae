#pragma once

#include "CPaymentFromList.h"
#include "TFPlatbaForm.h"

#include <memory>

// One payment of the main window's payment list, edited straight in the database: posted by its
// upsert when the closing question is answered Yes, deleted on request, and the period's paid sums
// written through the caller's lock on the period when it closes. No adding, no paging; the payer's
// account number passes the Slovak weighted test.
class TFPlatobneUdajeFromDBGridKolvary : public TFPlatbaForm {
    Q_OBJECT
public:
    explicit TFPlatobneUdajeFromDBGridKolvary(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFPlatobneUdajeFromDBGridKolvary() override;

    // Loads the payment; throws with the trail "TFPlatobneUdaje.setPlatUdajeID".
    void setPlatUdajeID(const QString &id, const QString &orderby = {});
    bool isReadOnlyPeriod() const { return m_olderPeriod; }

    // What the main window does for a row of its payment list: reads the period's contract, locks the
    // period (refusal: "Lehota-<ID>-" + message 53, code "53"), opens the window modally, then writes
    // the period's paid sums, unlocks it and clears the lock list. parent owns the window.
    static void editFromList(TDMDefault &dm, qint64 lehotaId, qint64 paymentId, QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshButtons();
    void remove();

    std::unique_ptr<CPaymentFromList> m_payment;
    class QTimer *m_buttons = nullptr;
    bool m_olderPeriod = false;
    bool m_closingBySave = false;
    bool m_closed = false;
};
