#pragma once

#include "CTypHrobovEditor.h"
#include "TFCodeListEditor.h"

#include <memory>

class CWorkingTableModel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDMDefault;

// "Editácia-Typ hrobov": a grave type's code and description and its dated rates; the current rate
// (latest valid-from date) is shown read-only. "Uložiť" is enabled exactly while something changed.
class TFAddEditTypHrobov : public TFCodeListEditor {
    Q_OBJECT
public:
    explicit TFAddEditTypHrobov(TDMDefault &dm, QWidget *parent = nullptr);
    ~TFAddEditTypHrobov() override;

    void add();
    void edit(const QString &parID, const QString &typ, const QString &popis, const QString &sadzbaEur,
              const QString &datum);

    QLineEdit *editTyp() const { return m_typ; }
    QLineEdit *editPopis() const { return m_popis; }
    QLineEdit *editSadzbaEUR() const { return m_sadzba; }
    QLineEdit *editDatum() const { return m_datum; }
    QTableView *ratesGrid() const { return m_grid; }
    QPushButton *ratePridat() const { return m_ratePridat; }
    QPushButton *rateEdit() const { return m_rateEdit; }
    QPushButton *rateVymazat() const { return m_rateVymazat; }
    CTypHrobovEditor &editor() { return m_editor; }

    // The rate operations (each followed by the current rate and the button states).
    void pridatSadzbu();
    void editSadzbu();
    void vymazatSadzbu();

protected:
    bool isChanged() const override;
    bool checkAndSave() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool rateKey(int key);
    void openRates();
    void afterRateOperation();
    CTypHrobovEditor::Values values() const;

    CTypHrobovEditor m_editor;
    std::unique_ptr<CWorkingTableModel> m_model;
    QLineEdit *m_typ;
    QLineEdit *m_popis;
    QLineEdit *m_sadzba;
    QLineEdit *m_datum;
    QTableView *m_grid;
    QPushButton *m_ratePridat;
    QPushButton *m_rateEdit;
    QPushButton *m_rateVymazat;
};
