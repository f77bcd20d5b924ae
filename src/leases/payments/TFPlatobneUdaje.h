#pragma once

#include "CPaymentsOfPeriod.h"
#include "TFPlatbaForm.h"

#include <memory>

class QTimer;

// The payments of one lease period of the contract being edited, one payment at a time. Works on the
// contract editor's working tables: reads the period's payments from its payment table, writes them
// back there when closed after saving, and stores the period's paid sums in its period table.
//
// The contract editor: construct, setZmlCisloZmlOd, setLehotaID, openDB, exec, then getUlozil().
class TFPlatobneUdaje : public TFPlatbaForm {
    Q_OBJECT
public:
    TFPlatobneUdaje(TDMDefault &dm, QWidget *parent = nullptr,
                    const QString &inZmluvaTable = QStringLiteral("tmp_TempPlatobneUdajeInZmluva"),
                    const QString &obdobieTable = QStringLiteral("tmp_TempObdobie"));
    ~TFPlatobneUdaje() override;

    // orderby and pocetPoch are kept for the caller's form; payments are always in ID order.
    void openDB(const QString &orderby = {}, const QString &pocetPoch = {});
    // Whether the window closed after saving or deleting payments (readable after it is freed).
    static bool getUlozil();

    CPaymentsOfPeriod *payments() const { return m_payments.get(); }
    int currentNumber() const { return m_current; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();
    // Writes the fields into the working row (the before-post rule included).
    void postCurrent();
    void refreshButtons();
    void updatePaging();
    void pageTo(int number);
    void add();
    void remove();
    void save();
    QList<qint64> keys() const;

    std::unique_ptr<CPaymentsOfPeriod> m_payments;
    QString m_inZmluva, m_obdobie;
    QTimer *m_buttons = nullptr;
    int m_current = 0;
    int m_mode = 0;
    bool m_closingBySave = false;
    bool m_closeDone = false;
    bool m_pagingHidden = false;
};
