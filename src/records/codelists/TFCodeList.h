#pragma once

#include "CCodeListCopy.h"
#include "CEditCheck.h"

#include <QDialog>
#include <memory>
#include <optional>

class CWorkingTableModel;
class QPushButton;
class QTableView;
class TDMDefault;

// What the two code-list windows share: a read-only grid over the working copy, kept in the list's
// order; "Pridať", "Edit", "Vymazať", "Koniec", "Pomocnik"; the keys P, E and Delete; double-click or
// Enter edits. After its own editor closes the list merges the changed rows; after a deletion it is
// rebuilt. It polls nothing else.
class TFCodeList : public QDialog {
    Q_OBJECT
public:
    TFCodeList(TDMDefault &dm, CCodeListCopy::Layout layout, int helpContext, QWidget *parent = nullptr);
    ~TFCodeList() override;

    // Height h, width w - 220.
    void setFromWidthHeight(int h, int w);

    QTableView *grid() const { return m_grid; }
    CWorkingTableModel *model() const { return m_model.get(); }
    CCodeListCopy &copy() { return *m_copy; }
    QPushButton *pridatButton() const { return m_pridat; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *vymazatButton() const { return m_vymazat; }

    // The current row's field (empty without a current row).
    QVariant current(const QString &field) const;
    // Makes the row with this ID current; false when it is not listed.
    bool selectId(qint64 id);

    void pridat();
    void editCurrent();
    void vymazatCurrent();

protected:
    // Builds the list; the last step of a derived window's constructor.
    void init();
    // Opens the editor for a new entry or the current row; the ID it saved, if any.
    virtual std::optional<qint64> openEditor(bool add) = 0;
    // Refusal check and deletion script for the current row.
    virtual CEditCheck deletionCheck() = 0;
    virtual QString deletionQuestion() const = 0;
    virtual SqlScript deletionPlan() = 0;
    // Grid titles and hidden fields, applied after the model is built.
    virtual void setGridColumns() = 0;

    void hideField(const QString &field);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    TDMDefault &m_dm;

private:
    void reload(bool rebuild);
    void updateButtons();

    std::unique_ptr<CCodeListCopy> m_copy;
    std::unique_ptr<CWorkingTableModel> m_model;
    QTableView *m_grid;
    QPushButton *m_pridat;
    QPushButton *m_edit;
    QPushButton *m_vymazat;
    QPushButton *m_koniec;
    QPushButton *m_pomocnik;
};
