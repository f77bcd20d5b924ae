#pragma once

#include "CEditCheck.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <initializer_list>

class QLineEdit;
class QPushButton;

// The closing rules the code-list editors share. "Uložiť" and "Koniec" only close the window; the
// decision is made on closing: after "Uložiť" the checks run and the record is saved (a failure keeps
// the window open); otherwise a changed record asks "Skutočne zmeniť údaje?" with Yes (check and
// save), No (close without saving) and Abort (stay).
class TFCodeListEditor : public QDialog {
    Q_OBJECT
public:
    explicit TFCodeListEditor(QWidget *parent = nullptr);

    QPushButton *ulozitButton() const { return m_ulozit; }
    QPushButton *koniecButton() const { return m_koniec; }
    // Whether the last closing wrote the record.
    bool saved() const { return m_saved; }

    void done(int r) override;

protected:
    virtual bool isChanged() const = 0;
    // Runs the checks (showing the first failure) and saves; false keeps the window open.
    virtual bool checkAndSave() = 0;

    // The control of a field number of the editor's checks.
    void setField(int field, QLineEdit *edit) { m_fields.insert(field, edit); }
    // Shows a failed check in the error window and puts the focus back into its field.
    bool report(const CEditCheck &check);
    // Runs save; a failure is shown with the code "???" and returns false.
    bool guardedSave(const char *marker, const std::function<void()> &save);
    // The check run when a field is left (not when the focus goes to "Koniec").
    void setLeaveCheck(QLineEdit *field, std::function<CEditCheck()> check);
    // The tab chain: the controls in their order, then "Uložiť" and "Koniec"; the window opens in the
    // first control that takes the focus and can be typed into. The buttons are made before the fields, so without it the
    // window would open on "Uložiť" and lose the first keys typed.
    void setTabChain(std::initializer_list<QWidget *> controls);
    void showEvent(QShowEvent *event) override;

    QPushButton *m_ulozit;
    QPushButton *m_koniec;

private:
    QHash<int, QLineEdit *> m_fields;
    QList<QWidget *> m_tabChain;
    bool m_saveRequested = false;
    bool m_saved = false;
};
