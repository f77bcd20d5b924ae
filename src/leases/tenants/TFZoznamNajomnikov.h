#pragma once

#include "CTenantPickerList.h"

#include <QDialog>
#include <memory>

class CTenantPickerModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TDMDefault;

// Chooses a person among the stored tenants and the register's residents. The choice outlives the
// window: callers read it after it is freed. Choosing a resident never changes any tenant row: the
// contract editor, which alone may adopt a stored tenant, reads storedTenantId from the choice.
// The window shows the first screen of its list at once and completes the list's copy in short steps
// between its events (listComplete() then); whatever needs the whole copy earlier completes it first.
class TFZoznamNajomnikov : public QDialog {
    Q_OBJECT
public:
    // Reads the list's first screen; failures are raised with the picker's trail.
    explicit TFZoznamNajomnikov(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFZoznamNajomnikov() override;

    void openNajomnikaByID(const QString &parNajID);
    void openNajomnikaByPriezviskoMeno(const QString &parMenoPriezvisko);

    static const TenantChoice &choice();
    static qint64 getNajID() { return choice().id; }
    static bool isFromOby() { return choice().fromResidents; }
    static QString getGtitul() { return choice().titul; }
    static QString getGpriezviskomeno() { return choice().menoPriezvisko; }
    static QString getGpriezvisko() { return choice().priezvisko; }
    static QString getGmeno() { return choice().meno; }
    static QString getGcisloop() { return choice().cisloOP; }
    static QString getGrod1() { return choice().rodCislo1; }
    static QString getGrod2() { return choice().rodCislo2; }
    static QString getGpsc() { return choice().psc; }
    static QString getGobec() { return choice().obec; }
    static QString getGulica() { return choice().ulica; }
    static QString getGsupis() { return choice().supisneCislo; }
    static QString getGorient() { return choice().orientacCislo; }

    QTableView *grid() const { return m_grid; }
    QPushButton *vybrat() const { return m_vybrat; }
    QComboBox *sourceChooser() const { return m_source; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *filterEdit() const { return m_filter; }
    QToolButton *searchOffButton() const { return m_searchOff; }
    QToolButton *filterOffButton() const { return m_filterOff; }
    CTenantPickerList &list() { return m_list; }
    void sortBy(int sortIndex, bool descending = false);
    // The sort of a grid column, or -1 when the column has none.
    static int sortIndexOf(int section);
    void showSearch();
    void showFilter();
    // Moves the grid to a row of the current order.
    void goToRow(int row);
    void choose();

signals:
    // The list's copy is complete (also when an action completed it early).
    void listComplete();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape steps back: an edit holding text is emptied, an empty edit gives the focus to the grid, the
    // small button of the search edit puts the edit away, the one of the filter edit drops the filter
    // altogether (tenants and residents together) and puts the edit away, any other control gives the
    // focus to the window itself, and only from there does Escape close the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One step of the list's copy, then the next one queued behind the events waiting.
    void stepList();
    // Takes the completed copy over: the grid is read again only when the number of rows moved meanwhile.
    void adoptComplete();
    // The sort column in the labels, the edits' limits and the title row.
    void showSortColumn();
    void hideSearch();
    // Puts the filter edit away; the filter stays, or with filterOff is dropped with its source.
    void hideFilter(bool filterOff);
    void refresh();
    void currentChanged();

    CTenantPickerList m_list;
    bool m_adopted = false;
    CTenantPickerModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_vybrat = nullptr;
    QComboBox *m_source = nullptr;
    QLabel *m_label = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolButton *m_searchOff = nullptr;
    QToolButton *m_filterOff = nullptr;
};
