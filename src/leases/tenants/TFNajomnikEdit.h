#pragma once

#include "CTenantChecks.h"
#include "CWorkingTable.h"

#include <QDialog>
#include <QHash>

class CWorkingTableModel;
class QLineEdit;
class QPushButton;
class TDMDefault;

// Edits one tenant (a person or a company) through a working copy of its row. The caller locks the
// tenant's row, calls setNajomnikID and openDB, shows the window modally and releases the lock after.
// Saving posts the copy through the data module's tenant rules, which keep, move or merge the ID.
class TFNajomnikEdit : public QDialog {
    Q_OBJECT
public:
    using Field = CTenantChecks::Field;

    explicit TFNajomnikEdit(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFNajomnikEdit() override;

    void setNajomnikID(qint64 id) { m_id = id; }
    qint64 najomnikID() const { return m_id; }
    // Loads the tenant (or a new one with the next free ID); a failure is shown, the window keeps
    // whatever was loaded.
    void openDB();

    QLineEdit *edit(Field f) const { return m_edits.value(f); }
    QLineEdit *datumNarod() const { return m_datumNarod; }
    QPushButton *ulozit() const { return m_ulozit; }
    QPushButton *koniec() const { return m_koniec; }
    // Whether the row has unsaved changes.
    bool isEditing() const { return m_editing; }
    // "Uložiť": the checks in order, then the post. True when the window closes.
    bool save();
    // The fields as typed.
    TenantFields fields() const;
    // Whether the last save posted the row.
    bool posted() const { return m_posted; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addField(class QGridLayout *grid, int row, const QString &label, Field f, int maxLength);
    void setFields(const TenantFields &t);
    bool leaveField(Field f);
    void deriveBirthDate();
    bool writeToModel();
    // The working copy of the tenant's row, loaded from the database on the current connection.
    void loadWorkingCopy();

    TDMDefault &m_dm;
    qint64 m_id = 0;
    CWorkingTable m_table;
    CWorkingTableModel *m_model = nullptr;
    QHash<Field, QLineEdit *> m_edits;
    QLineEdit *m_datumNarod = nullptr;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_koniec = nullptr;
    bool m_editing = false;
    bool m_loading = false;
    bool m_birthNumberTyped = false; // a birth number typed since opening gives the date of birth
    bool m_posted = false;
    bool m_closing = false;
    quint64 m_generation = 0; // the data module's connection the working copy lives on
};
