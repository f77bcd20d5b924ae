#pragma once

#include "CUcetPrijemcaRules.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TDMDefault;

// "Editácia-Účet príjemca": one recipient account. The list calls setID(-1) for a new account or edit(...)
// for a stored one, shows the editor modally and, after freeing it, asks getUlozilBl() whether it wrote.
class TFAddEditUcetPrijemca : public QDialog {
    Q_OBJECT
public:
    explicit TFAddEditUcetPrijemca(TDMDefault &dm, QWidget *parent = nullptr);

    void setID(qint64 id);
    void edit(qint64 id, const QString &editAccountText, const QString &editNazovBankText, const QString &editIbanText,
              const QString &editBicText, const QString &editCodeText);
    // Whether the last editor wrote its account.
    static bool getUlozilBl();

    QComboBox *country() const { return m_country; }
    QLineEdit *account() const { return m_account; }
    QLineEdit *code() const { return m_code; }
    QLineEdit *bic() const { return m_bic; }
    QLineEdit *iban() const { return m_iban; }
    QLineEdit *nazovBank() const { return m_nazovBank; }
    QLabel *hint() const { return m_hint; }
    QPushButton *ulozit() const { return m_ulozit; }
    bool isChanged() const;
    // "Uložiť": the save checks, then the write. True when the editor closes.
    bool save();
    // The checks run when the focus leaves a field (public for the tests' sake).
    bool leaveAccount();
    bool leaveCode();
    bool leaveIban();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CUcetPrijemcaRules::Fields fields() const;
    bool apply(const CUcetPrijemcaRules::Result &r);
    void countryChanged();
    bool focusInPair() const;
    bool write();

    TDMDefault &m_dm;
    qint64 m_id = -1;
    QString m_loadedAccount, m_loadedCode, m_loadedIban, m_loadedBic;
    QComboBox *m_country = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_bic = nullptr;
    QLineEdit *m_iban = nullptr;
    QLineEdit *m_nazovBank = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_koniec = nullptr;
    bool m_closing = false;
};
