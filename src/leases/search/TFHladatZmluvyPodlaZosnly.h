#pragma once

#include "CZmluvyPodlaZosnulych.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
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

    // "Hladať": runs the search for the typed text.
    void search();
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
};
