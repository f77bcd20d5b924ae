#pragma once

#include "COrganizacie.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

// The organisation chooser "Vybrať organizáciu": the organisations of INI/Organizacie.csv by name; the
// chosen one gets its database (made from the template when new) and is recorded in INI/DBConn.ini.
class TFVybratOrganizaciu : public QDialog {
    Q_OBJECT
public:
    explicit TFVybratOrganizaciu(QWidget *parent = nullptr);

    void setIco(const QString &parIco);
    void ComboBox_OrganizaciaChange(const QString &text);
    // "Vybrať": true when the organisation was recorded and the window closed.
    bool pripojitOrganizaciu();

    QLineEdit *Edit_ICO = nullptr;
    QLineEdit *Edit_KodObce = nullptr;
    QComboBox *ComboBox_Organizacia = nullptr;
    QPushButton *BitBtn_Vybrat = nullptr;

private:
    QList<COrganizacie::Organizacia> OrganizaciaList;
    QString globIco;
};
