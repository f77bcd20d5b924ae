#pragma once

#include "CTlacoveZostavy.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// The print window ("Tlač"): the choices an indicator needs on its left panel and "Prehľad", which shows the
// report in the preview. Its decisions are CTlacoveZostavy's; the window mirrors its controls into them.
class TFTlacoveZostavy : public QDialog {
    Q_OBJECT
public:
    // Reports run on db, the main connection of the data module.
    explicit TFTlacoveZostavy(const QSqlDatabase &db, QWidget *parent = nullptr);

    // zmluvaId: the contract a one-contract letter is for (CTlacoveZostavy::setParametre).
    void setParametre(const QString &indicator, const QString &caption, const QStringList &values,
                      std::optional<CReportDataset> dataset = std::nullopt, qint64 zmluvaId = 0);
    // The callers' print frame: the window for one request, shown modally, freed.
    static void tlac(const QSqlDatabase &db, QWidget *parent, const QString &indicator, const QString &caption,
                     const QStringList &values, std::optional<CReportDataset> dataset = std::nullopt,
                     qint64 zmluvaId = 0);

    CTlacoveZostavy &logic() { return m_logic; }
    // "Prehľad": refine, check, run and show the preview.
    void prehlad();
    // "Obnoviť": after the question, restore the working copy of the template.
    void obnovit();

    // Where the prepared report goes (by default the modal preview); tests catch it here.
    std::function<void(const CTlacoveZostavy::Run &)> showReport;
    // Where a letter goes instead of the preview (tests catch it here).
    std::function<void(TFTlacoveZostavy &, const CTlacoveZostavy::Run &)> showLetter;

    QStackedWidget *pages() const { return m_pages; }
    QPushButton *prehladButton() const { return m_prehlad; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildPage0();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void buildPage5();
    void buildPage6();
    void toControls();
    void fromControls();
    void openPreview(const CTlacoveZostavy::Run &run);
    // Reads a list report's statements on a thread of their own while this window's thread answers;
    // after a moment a window shows the rows read and "Zrušiť". False when the clerk stopped it.
    bool readPending(CTlacoveZostavy::Run &run);

    CTlacoveZostavy m_logic;
    QSqlDatabase m_db;
    QString m_baseCaption;
    QStackedWidget *m_pages;
    QPushButton *m_prehlad;
    QPushButton *m_edit;
    // Page 0
    QGroupBox *m_p0Dates, *m_p0Checks;
    QLineEdit *Edit_PGIndex0GB1DateFrom, *Edit_PGIndex0GB1DateTo;
    QCheckBox *CheckBox_PGIndex0SoZmlu, *CheckBox_PGIndex0BezZmlu;
    QLabel *m_sortLabel;
    QComboBox *ComboBox_ZosnulyOrderBy;
    // Page 1
    QGroupBox *m_p1Group1, *m_p1Group2;
    QLineEdit *Edit_PGIndex1GB1DateFrom, *Edit_PGIndex1GB1DateTo, *Edit_PGIndex1GB2DateFrom, *Edit_PGIndex1GB2DateTo;
    // Page 2
    QCheckBox *m_p2So, *m_p2Bez;
    // Page 3
    QGroupBox *m_p3Group;
    QLineEdit *Edit_PGIndex3GB1DateFrom, *Edit_PGIndex3GB1DateTo;
    // Page 4
    QTreeWidget *TV_Dodatky;
    // Page 5
    QDateEdit *DTP_VypZauc;
    QComboBox *ComboBox_VypZaucNa;
    // Page 6
    QCheckBox *m_p6Above, *m_p6Below, *m_p6Zero;
};
