#pragma once

#include "CPayerAccountRules.h"
#include "CPlatbaRules.h"

#include <QDialog>
#include <QVariantMap>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class TDMDefault;

// The controls and field rules shared by the two payment windows: payment mode, payer (birth number,
// names, bank account with its country, IBAN), recipient account, symbols, date and amounts, and the
// contract shown read only. The windows add what they do with the payment (where it comes from and
// where it goes).
class TFPlatbaForm : public QDialog {
    Q_OBJECT
public:
    TFPlatbaForm(TDMDefault &dm, bool slovakAccountTest, QWidget *parent = nullptr);
    ~TFPlatbaForm() override;

    // The contract's number, start and end as texts, shown and used by the date check.
    void setZmlCisloZmlOd(const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo);
    void setLehotaID(const QString &lehotaID) { m_lehotaId = lehotaID; }
    void setFormKeyPreview() {}
    // A double click in the note box opens the note editor too (the payment-list editor).
    void setNoteOnDoubleClick(bool on) { m_noteOnDoubleClick = on; }
    // The payer button becomes a tab stop after the title while the payer is still empty (the lease
    // period's payments window).
    void setPayerTabStopRule(bool on) { m_payerTabStopRule = on; }

    // Runs the exit check of a field by its object name (as the windows' "CheckFillComponents").
    bool CheckFillComponents(const QString &componentName);
    // The record check before a payment is posted, in its fixed order.
    bool controllBeforePost();

    // The controls, for the windows and for tests.
    QLineEdit *field(const QString &objectName) const;
    QRadioButton *hotovost() const { return m_hotovost; }
    QRadioButton *cezUcet() const { return m_cezUcet; }
    QComboBox *countryBox() const { return m_country; }
    QComboBox *prijemcaBox() const { return m_prijemca; }
    QPushButton *pridat() const { return m_pridat; }
    QPushButton *ulozit() const { return m_ulozit; }
    QPushButton *vymazat() const { return m_vymazat; }
    QPushButton *koniec() const { return m_koniec; }
    QScrollBar *scrollBar() const { return m_scroll; }
    QLabel *pageLabel() const { return m_page; }
    QLabel *hintLabel() const { return m_hint; }
    QString note() const { return m_note; }

    QPushButton *payerButton() const { return m_payer; }
    // The payer button: the tenant picker, placed at the payer's surname and name; a picked person's
    // birth-number halves, title, surname and first name become the payer's.
    void najomniciFromZoznamNajomnikov();


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Esc closes the window (through its closing question).
    void keyPressEvent(QKeyEvent *event) override;
    // Shows a payment row; the fields are then unchanged.
    void showRow(const QVariantMap &row);
    // The row as the fields hold it (dates as dates, amounts as numbers, empty as null).
    QVariantMap collectRow() const;
    bool isChanged() const { return m_changed; }
    void setChanged(bool on) { m_changed = on; }
    // Cash or account mode: which fields are enabled. With record set, the mode counts as chosen.
    void applyMode(bool cash);
    bool isCash() const;
    // 1 cash, 2 account, 0 neither.
    int modeNumber() const;
    // The amount field of the payment date's currency enabled, the other emptied and disabled.
    void applyCurrencyRule();
    // The payment's country box entry from its IBAN, remembered as the loaded state.
    void selectCountryOfIban();
    bool countryChanged() const;
    // A payment with nothing filled in.
    bool isBlankPayment() const;
    // The recipient account's bank code and IBAN from the chosen account.
    void takeRecipientAccount();
    void enableAll(bool on);
    void showFailure(const CPlatbaCheck &check, QWidget *field);

    TDMDefault &m_dm;
    QString m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo;

private:
    QLineEdit *addEdit(const QString &name, int maxLength = 0);
    void fillRecipientAccounts();
    void countryChangedTo(const QString &code);
    CPayerAccountRules::Fields payerFields() const;
    void applyPayer(const CPayerAccountRules::Result &r);
    bool payerCheck(const QString &name, bool onExit);
    bool runCheck(const QString &name, bool onExit);
    void keepDigits(QLineEdit *edit);
    // The window's own keys in an edit, before the shared field keys; true when taken.
    bool keyInField(QLineEdit *edit, QKeyEvent *key);
    QWidget *focusableBefore(QWidget *w) const;
    QWidget *focusableAfter(QWidget *w) const;
    void editNote();
    void showNote();

    class CFieldHighlighter *m_highlighter = nullptr;
    bool m_slovakTest;
    bool m_noteOnDoubleClick = false;
    bool m_payerTabStopRule = false;
    bool m_changed = false;
    bool m_loading = false;
    bool m_escPressed = false; // an Esc stepped back to the buttons: the next one closes, until a field is left
    int m_loadedCountry = -1;
    QMap<QString, QLineEdit *> m_edits;
    QRadioButton *m_hotovost = nullptr;
    QRadioButton *m_cezUcet = nullptr;
    QComboBox *m_country = nullptr;
    QComboBox *m_prijemca = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_page = nullptr;
    QScrollBar *m_scroll = nullptr;
    QPushButton *m_payer = nullptr;
    QPushButton *m_pridat = nullptr;
    QPushButton *m_ulozit = nullptr;
    QPushButton *m_vymazat = nullptr;
    QPushButton *m_koniec = nullptr;
    QPushButton *m_pomocnik = nullptr;
    QVariantMap m_row;
    QString m_note; // the payment's note; its box shows only whether there is one
};
