/*
 * Declares the dialog for a single rate; it works on the caller's table of rates, and add or edit
 * has to be called before it is run.
 */
#pragma once

#include "CTypHrobovSadzbaEditor.h"
#include "TFCodeListEditor.h"

class QLineEdit;

// "Editácia-Typ hrobov, sadzby": one dated yearly rate, written into the grave-type editor's rates.
class TFAddEditTypHrobovSadzby : public TFCodeListEditor {
    Q_OBJECT
public:
    explicit TFAddEditTypHrobovSadzby(CWorkingTable &rates, QWidget *parent = nullptr);

    void add(const QString &parTypHrobFK);
    void edit(const QString &parTypHrobFK, qint64 rowKey, const QString &parEditSadzbaEURText,
              const QString &parEditDatumText);

    QLineEdit *editDatum() const { return m_datum; }
    QLineEdit *editSadzbaEUR() const { return m_sadzba; }
    const CTypHrobovSadzbaEditor &editor() const { return m_editor; }

protected:
    bool isChanged() const override;
    bool checkAndSave() override;

private:
    // Keeps a reference to the table given to the constructor, so that table must outlive the
    // dialog.
    CTypHrobovSadzbaEditor m_editor;
    QLineEdit *m_datum;
    QLineEdit *m_sadzba;
};
