#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The prompt for the current password before an account is edited. The typed text and whether the
// prompt was closed with "Uložiť" outlive the window (getPassw, getUlozil).
class TFAddActualPassw : public QDialog {
    Q_OBJECT
public:
    explicit TFAddActualPassw(QWidget *parent = nullptr);
    ~TFAddActualPassw() override;

    static QString getPassw();
    static bool getUlozil();

    QLineEdit *Edit_UserPassw = nullptr;
    QPushButton *BitBtn_Ulozit = nullptr;
    QPushButton *BitBtn_Cancel = nullptr;
};
