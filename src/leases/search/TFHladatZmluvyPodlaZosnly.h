#pragma once

#include "CZmluvyPodlaZosnulych.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class CRowsModel;
class QTableView;
class TDMDefault;

// "Hľadať  zmluvy podľa zosnulí": finds the contracts by a buried person's name and lets the user pick
// one. The caller shows it modally and, after freeing it, reads getSelectedID() (empty: no choice).
class TFHladatZmluvyPodlaZosnly : public QDialog {
    Q_OBJECT
public:
    explicit TFHladatZmluvyPodlaZosnly(TDMDefault &dm, QWidget *parent = nullptr);

    static QString getSelectedID();

    QLineEdit *searchEdit() const { return m_text; }
    QTableView *grid() const { return m_grid; }
    QPushButton *vybrat() const { return m_vybrat; }

    // "Hladať": runs the search for the typed text. A search of many rows shows its first ones at once
    // and finds the rest a piece at a time while the window stays usable, "Hľadám…" shown meanwhile.
    void search();
    bool isSearching() const;
    void choose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDMDefault &m_dm;
    std::unique_ptr<CZmluvyPodlaZosnulych> m_found;
    QLineEdit *m_text = nullptr;
    CRowsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_vybrat = nullptr;
    QLabel *m_searching = nullptr;
    QTimer *m_more = nullptr;

    void findMore();
    // Enables the grid and the choice when rows have come; fresh: a new search's first rows.
    void showFound(bool fresh);
};
