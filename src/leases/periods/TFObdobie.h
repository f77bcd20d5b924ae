#pragma once

#include "CObdobieEditing.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// One lease period of the contract being edited, on the contract editor's period table: saving posts
// the row there (the contract's save writes it to the database). The fee rule fills the end, the
// yearly rate and the amount due as the fields are left.
//
// The contract editor: construct with its data module and period table, call the setters,
// setEnableUpdateSadzba, openDB2, exec, then getUlozil().
class TFObdobie : public QDialog {
    Q_OBJECT
public:
    TFObdobie(TDMDefault &dm, CWorkingTable &obdobie, QWidget *parent = nullptr,
              const QString &placesTable = QStringLiteral("tmp_TempHroboveMistaInZmluva"));
    ~TFObdobie() override;

    void setTypHrobu(const QString &typHrobu) { m_typHrobu = typHrobu; }
    void setZmlOd(const QString &zmlOd) { m_zmlOd = zmlOd; }
    void setZmlID(const QString &zmlID) { m_zmlId = zmlID; }
    void setLehotaID(const QString &lehotaID) { m_lehotaId = lehotaID; }
    void setEnableUpdateSadzba(bool on) { m_enableUpdate = on; }
    // Prepares the window on the period row; failures leave what could be loaded.
    void openDB2();
    // Whether the period was posted (readable after the window is freed).
    static bool getUlozil();

    CObdobieEditing *editing() const { return m_editing.get(); }
    QLineEdit *edit(CObdobieEditing::Field f) const;
    QCheckBox *rateUpdateBox() const { return m_canChange; }
    QLabel *sadzbaLabel() const { return m_sadzbaLabel; }
    QLabel *predpisLabel() const { return m_predpisLabel; }
    QLineEdit *sadzbaEdit() const { return m_sadzba; }
    QLineEdit *predpisEdit() const { return m_predpis; }
    QPushButton *ulozit() const { return m_ulozit; }
    QPushButton *koniec() const { return m_koniec; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool checkField(CObdobieEditing::Field f);
    bool controllBeforePost();
    void showValues();
    void takeText(CObdobieEditing::Field f);
    void save();
    QDate today() const;

    TDMDefault &m_dm;
    CWorkingTable &m_obdobie;
    QString m_places;
    QString m_typHrobu, m_zmlOd, m_zmlId, m_lehotaId;
    bool m_enableUpdate = false;
    std::unique_ptr<CObdobieEditing> m_editing;
    QMap<CObdobieEditing::Field, QLineEdit *> m_edits;
    QLineEdit *m_sadzba = nullptr;
    QLineEdit *m_predpis = nullptr;
    QLabel *m_sadzbaLabel = nullptr;
    QLabel *m_predpisLabel = nullptr;
    QCheckBox *m_canChange = nullptr;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_koniec = nullptr;
    QTimer *m_buttons = nullptr;
    class CFieldHighlighter *m_highlighter = nullptr;
    bool m_closingBySave = false;
};
