#pragma once

#include "CDlznikList.h"

#include <QDialog>

class CDlznikModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TDMDefault;

// "Dlžník": the open contracts whose current lease period is not paid in full. The caller creates the
// window (which builds the list), shows it modally and, after freeing it, reads getSelectedID(): the
// chosen contract's ID, empty when the window closed without a choice.
class TFDlznik : public QDialog {
    Q_OBJECT
public:
    explicit TFDlznik(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFDlznik() override;

    // The contract chosen in the last window; emptied when a window is created.
    static QString getSelectedID();

    CDlznikList &list() { return m_list; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *filterEdit() const { return m_filter; }
    QToolButton *searchOffButton() const { return m_hideSearch; }
    QToolButton *filterOffButton() const { return m_hideFilter; }
    QLabel *label() const { return m_label; }
    QPushButton *vybrat() const { return m_vybrat; }
    QPushButton *tlac() const { return m_tlac; }

    void sortBy(int sortIndex);
    void showSearch();
    void showFilter();
    // Keeps the current row's contract as the choice and closes.
    void choose();
    // "Tlač": the print window with the unpaid fees.
    void print();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh(int row);
    void goToRow(int row);
    void setLabel(bool filter);

    TDMDefault &m_dm;
    CDlznikList m_list;
    CDlznikModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolButton *m_hideSearch = nullptr;
    QToolButton *m_hideFilter = nullptr;
    QPushButton *m_vybrat = nullptr;
    QPushButton *m_tlac = nullptr;
};
