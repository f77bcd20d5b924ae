#pragma once

#include "CWorkingTable.h"

#include <QDialog>

class QPushButton;
class QSqlQueryModel;
class QTableView;
class TDMDefault;

// Picks one of the organisation's recipient accounts (with its bank's name and BIC), sorted by bank
// code; the contract editor takes the chosen IBAN and BIC. Read only.
class TFVybratUcetPrijemca : public QDialog {
    Q_OBJECT
public:
    explicit TFVybratUcetPrijemca(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFVybratUcetPrijemca() override;

    // The chosen account's IBAN and BIC; empty when nothing was chosen (readable after the window is freed).
    static QString getGlobVarIban();
    static QString getGlobVarBic();

    QTableView *grid() const { return m_grid; }
    QPushButton *vybrat() const { return m_vybrat; }
    int rowCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();

    CWorkingTable m_table;
    QSqlQueryModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_vybrat = nullptr;
};
