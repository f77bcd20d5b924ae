#pragma once

#include "CUcetPrijemcaList.h"

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;
class TDMDefault;

// "Účet príjemca": the organisation's recipient accounts with their banks' names. Opened modally by the
// main window; adds and edits through TFAddEditUcetPrijemca and deletes accounts no payment names.
class TForm_Prijemca : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Prijemca(TDMDefault &dm, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QPushButton *pridatButton() const { return m_pridat; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *vymazatButton() const { return m_vymazat; }
    const QList<CUcetPrijemcaList::Row> &rows() const { return m_rows; }

    void pridat();
    void editovat();
    void vymazat();
    // Reads the list again and stands on the row (clamped).
    void rebuild(int row = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int currentRow() const;

    TDMDefault &m_dm;
    QList<CUcetPrijemcaList::Row> m_rows;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_pridat = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_vymazat = nullptr;
};
