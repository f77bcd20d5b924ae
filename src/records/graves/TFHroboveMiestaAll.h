#pragma once

#include "CGravePlacePicker.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class CRowsModel;
class QTableView;
class TDMDefault;

// "Hrobové miestá": picks one free grave place for the contract being edited. The picked ID is kept
// for the whole program and read after the window is freed (-1: none picked).
class TFHroboveMiestaAll : public QDialog {
    Q_OBJECT
public:
    explicit TFHroboveMiestaAll(TDMDefault &dm, QWidget *parent = nullptr);

    // Fills the list with the free places, except those the contract holds already.
    void openDB(const QList<qint64> &placesOfContract = {});
    static qint64 getHrobId() { return s_hrobId; }

    QTableView *grid() const { return m_grid; }
    QLineEdit *searchField(int i) const { return m_search[i]; }
    // The note shown while the typed position matches no place.
    QWidget *notFoundNote() const;
    // "Hladať" with the four search fields: by those that are filled.
    void search();
    // "Vybrať": the current row's place.
    void pick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TDMDefault &m_dm;
    CGravePlacePicker m_places;
    CRowsModel *m_model;
    QTableView *m_grid;
    QLineEdit *m_search[4];
    class QLabel *m_notFound;
    QPushButton *m_vybrat;
    QPushButton *m_koniec;
    static inline qint64 s_hrobId = -1;
};
