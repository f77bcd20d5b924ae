/*
 * Declares the dialog for one cemetery: the caller fills it with add or edit, runs it, and can
 * then read the editor's state, such as the record's ID.
 */
#pragma once

#include "CCintorinEditor.h"
#include "TFCodeListEditor.h"

class QLineEdit;
class TDMDefault;

// "Editácia-Cintoríny": one cemetery's number, name and address.
class TFAddEditCintoriny : public TFCodeListEditor {
    Q_OBJECT
public:
    explicit TFAddEditCintoriny(TDMDefault &dm, QWidget *parent = nullptr);

    void add();
    void edit(const QString &parID, const QString &parCislo, const QString &parNazov, const QString &parAdresa);

    QLineEdit *editCislo() const { return m_cislo; }
    QLineEdit *editNazov() const { return m_nazov; }
    QLineEdit *editAdresa() const { return m_adresa; }
    const CCintorinEditor &editor() const { return m_editor; }

protected:
    bool isChanged() const override;
    bool checkAndSave() override;

private:
    CCintorinEditor::Values values() const;

    CCintorinEditor m_editor;
    // The line edits are created as children of the dialog, so Qt deletes them with it.
    QLineEdit *m_cislo;
    QLineEdit *m_nazov;
    QLineEdit *m_adresa;
};
