#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Import z EO": the two files of the DOS residents' register (residents PELMO.DBF, deceased RZOMR.DBF),
// recorded in INI/EOImport.ini ([Obyvatelia] and [Zomrely], key "value").
class TFImportzEOProperties : public QDialog {
    Q_OBJECT
public:
    explicit TFImportzEOProperties(QWidget *parent = nullptr);

    static QString iniFileName();
    // The register's default data folder, where the files are proposed from.
    static QString defaultFolder();
    // "OK": refuses with message 5 when either path is empty, else writes the file and closes.
    bool ok();

    QLineEdit *Edit_Obyvatelia = nullptr;
    QLineEdit *Edit_Zomrely = nullptr;
    QPushButton *Button_OK = nullptr;
};
