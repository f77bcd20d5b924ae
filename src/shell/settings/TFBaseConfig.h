#pragma once

#include "CBaseConfigEditor.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TDMDefault;

// The settings window "Konfigurácia": a tree of three entries on the left, each showing its page
// (basic parameters, the organisation's register path, the payment wordings for print), and the
// buttons "Pomocník", "Uložiť" and "Koniec". What it reads, checks and writes is CBaseConfigEditor's.
//
// "Uložiť" is enabled exactly while a value differs from what the window opened with. Saving runs the
// checks of the first page whichever page is shown, and shows that page on a refusal. Closing with
// changes asks whether to save (Yes, No, Abort). The one-off fee box cannot be toggled, by mouse or
// keyboard, while a grave type exists.
class TFBaseConfig : public QDialog {
    Q_OBJECT
public:
    // iniFile and eoImportIniFile default to the installation's INI/BasedConfig.ini and INI/EOImport.ini.
    explicit TFBaseConfig(TDMDefault &dm, QWidget *parent = nullptr, const QString &iniFile = {},
                          const QString &eoImportIniFile = {});

    // The values as the controls hold them now.
    CBaseConfigEditor::Values currentValues() const;
    // Shows a page: 1, 2 or 3.
    void showPage(int state);
    int currentPage() const;
    // Runs the checks and, when they pass, saves; false when refused or failed (the window stays).
    bool saveAndClose();
    bool isChanged() const;
    bool wasSaved() const { return m_saved; }

    QTreeWidget *TV = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QLineEdit *DBEdit_LehotaSplatnost = nullptr;
    QLineEdit *DBEdit_TleciaDoba = nullptr;
    QLineEdit *DBEdit_PathPelmo = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QHash<CBasedConfig::Setting, QCheckBox *> checkBoxes;
    std::array<QLineEdit *, CBaseConfigEditor::printTextCount> printEdits{};
    QWidget *Panel_Button = nullptr;
    QPushButton *btnPomocnik = nullptr;
    QPushButton *btnUlozit = nullptr;
    QPushButton *btnKoniec = nullptr;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildPage1();
    QWidget *buildPage2();
    QWidget *buildPage3();
    void setValues(const CBaseConfigEditor::Values &values);
    void updateState();
    // Whether the window may close; asks about unsaved changes.
    bool mayClose();
    void browseRegisterFile();
    bool oneOffFeeGuard();

    CBaseConfigEditor m_editor;
    CBaseConfigEditor::Values m_snapshot;
    bool m_loaded = false;
    bool m_saved = false;
    bool m_closing = false;
};
