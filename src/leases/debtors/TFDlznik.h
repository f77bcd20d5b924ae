#pragma once

#include "CDlznikList.h"

#include <QDialog>
#include <exception>
#include <memory>

class CDlznikModel;
class CReadStop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QThread;
class QToolButton;
class TDMDefault;

// "Dlžník": the open contracts whose current lease period is not paid in full. The caller creates the
// window (which starts reading the list on a thread of its own: loaded() tells when the rows are in, or
// when the read failed, which is shown and closes the window), shows it modally and, after freeing it,
// reads getSelectedID(): the chosen contract's ID, empty when the window closed without a choice.
// Closing the window while the rows are read stops the read (its statement interrupted on the engine)
// and neither the close nor the window's end waits for it: the read ends on its own thread, which the
// application's end waits for when it is still connecting then (CReadStop::leave).
class TFDlznik : public QDialog {
    Q_OBJECT
public:
    explicit TFDlznik(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFDlznik() override;

    // The contract chosen in the last window; emptied when a window is created.
    static QString getSelectedID();

    CDlznikList &list() { return m_list; }
    bool isLoading() const { return m_loader != nullptr; }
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

signals:
    void loaded();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Loaded {
        QList<QVariantList> rows;
        std::exception_ptr failure;
    };
    void startLoading();
    // Stops a read still running and lets its thread end by itself.
    void stopLoading();
    void takeLoaded(Loaded &result);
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
    QThread *m_loader = nullptr; // reading the rows, until they are taken
    std::shared_ptr<CReadStop> m_stop; // the running read's, shared with its thread
};
