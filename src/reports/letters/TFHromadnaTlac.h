#pragma once

#include "CHromadnaTlac.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;

// The bulk printing window: the options, "Tlač" that starts the run one contract per step on this thread
// (so "Pozastaviť" stays responsive), the progress, and the window closing when the run ends.
class TFHromadnaTlac : public QDialog {
    Q_OBJECT
public:
    explicit TFHromadnaTlac(const QSqlDatabase &db, QWidget *parent = nullptr, QString homePath = {});
    ~TFHromadnaTlac() override;

    // Prepares a run: the subtitle; for "NajomnaZmluva" the options and the contract list.
    void setudaje(const QString &reportKey, const QString &subtitle, const QStringList &params, const QString &callerName);
    // The caller's frame: the window for the tree's item, shown modally, freed.
    static void tlac(const QSqlDatabase &db, QWidget *parent);

    void tlacClicked();
    void pozastavitClicked();
    bool running() const { return m_running; }
    CHromadnaTlac *logic() const { return m_logic.get(); }
    const CHromadnaTlac::Nastavenia &nastavenia() const { return m_n; }
    void setFolder(const QString &folder);

    // Where the printer is chosen (by default the print dialog "Nastavení tisku"); tests answer here.
    std::function<bool(QPrinter &)> choosePrinter;
    // Where a failure that ends the run is shown (by default a message box).
    std::function<void(const QString &)> showFailure;

    QLabel *pocetLabel() const { return Label_PocetZost; }
    QLabel *vytlaceneLabel() const { return Label_Vytlacene; }
    QPushButton *tlacButton() const { return BitBtn_Tlac; }
    QPushButton *pozastavitButton() const { return BitBtn_Pozastavit; }
    QCheckBox *lenSuborBox() const { return CheckBox_LenSubor; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void lenSuborClicked();
    void zosnulymClicked();
    void chooseFolder();
    void showFolder();
    void updateTlac();
    void step();
    void finish();
    void fail(const QString &text);

    QSqlDatabase m_db;
    QString m_home;
    QString m_reportKey;
    QStringList m_params;
    std::unique_ptr<CHromadnaTlac> m_logic;
    std::unique_ptr<QPrinter> m_printer;
    CHromadnaTlac::Nastavenia m_n;
    bool m_stop = false, m_running = false, m_used = false;
    QLabel *Label_StavSpracovania, *Label_Subtitle, *Label_PocetZost, *Label_Vytlacene;
    QProgressBar *ProgressBar1;
    QGroupBox *m_options;
    QCheckBox *CheckBox_LenSubor, *CheckBox_Zosnulym;
    QLineEdit *Edit_LenSubor;
    QPushButton *BitBtn_LenSubor, *BitBtn_Tlac, *BitBtn_Pozastavit;
};
