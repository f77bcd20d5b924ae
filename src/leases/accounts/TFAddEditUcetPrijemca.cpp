/*
 * Edits one recipient account in a dialog. The loaded texts are kept beside the widgets, and
 * comparing the two decides whether saving is offered and whether closing asks a question. Leaving
 * a field, or saving, sends the widget texts through the rules, and apply() puts the result back
 * into the widgets and shows a failure. A save writes only after the checks pass, then makes the
 * current texts the new loaded state. Once m_closing is set, the field checks and the closing
 * question are skipped.
 */
#include "TFAddEditUcetPrijemca.h"

#include "CEditorClosing.h"
#include "CFieldHighlighter.h"
#include "CIBAN.h"
#include "CUcetPrijemcaList.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Kept outside the dialog so the answer outlasts it. Each new editor resets it, so it must be read
// before another one is created.
bool g_saved = false;

QString plain(QString s)
{
    return s.remove(u'-').remove(u' ');
}
} // namespace

bool TFAddEditUcetPrijemca::getUlozilBl()
{
    return g_saved;
}

TFAddEditUcetPrijemca::TFAddEditUcetPrijemca(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"FAddEditUcetPrijemca"_s);
    setWindowTitle(u"Editácia-Účet príjemca"_s);
    g_saved = false;
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    m_country = new QComboBox(this);
    m_country->addItems(CIBAN::countryCodes());
    m_country->setCurrentText(u"SK"_s);
    // Keeps the country out of the Tab order; it is reached by mouse.
    m_country->setFocusPolicy(Qt::ClickFocus);
    m_account = new QLineEdit(this);
    m_code = new QLineEdit(this);
    m_bic = new QLineEdit(this);
    m_iban = new QLineEdit(this);
    m_nazovBank = new QLineEdit(this);
    // The validator limits typing only. Texts set by code bypass it, which is why edit() strips
    // the number and the bank code itself.
    const auto digits = [](QLineEdit *e) { e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e)); };
    digits(m_account);
    digits(m_code);
    m_code->setMaxLength(4);
    m_bic->setMaxLength(11);
    m_iban->setMaxLength(50);
    m_nazovBank->setMaxLength(200);
    m_nazovBank->setReadOnly(true);
    m_nazovBank->setEnabled(false);
    int row = 0;
    for (const auto &[label, w] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Kód krajiny:", m_country}, {"Číslo účtu:", m_account}, {"Kód banky:", m_code}, {"BIC:", m_bic},
             {"IBAN:", m_iban}, {"Názov banky:", m_nazovBank}}) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        g->addWidget(w, row, 1);
        ++row;
    }
    root->addLayout(g);
    m_hint = new QLabel(this);
    m_hint->setStyleSheet(u"color: red;"_s);
    root->addWidget(m_hint);
    auto *buttons = new QHBoxLayout;
    m_ulozit = new QPushButton(u"Uložiť"_s, this);
    m_koniec = new QPushButton(u"Koniec"_s, this);
    for (QPushButton *b : {m_ulozit, m_koniec}) {
        // Without this, Enter in a text field could press one of the buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    setTabOrder(m_account, m_code);
    setTabOrder(m_code, m_bic);
    setTabOrder(m_bic, m_iban);
    setTabOrder(m_iban, m_ulozit);
    setTabOrder(m_ulozit, m_koniec);

    connect(m_ulozit, &QPushButton::clicked, this, [this] { save(); });
    connect(m_koniec, &QPushButton::clicked, this, &QWidget::close);
    connect(m_country, &QComboBox::currentTextChanged, this, [this] { countryChanged(); });
    // The country is not watched here, as isChanged() does not compare it.
    for (QLineEdit *e : {m_account, m_code, m_bic, m_iban})
        connect(e, &QLineEdit::textChanged, this, [this] { m_ulozit->setEnabled(isChanged()); });

    auto *hl = CFieldHighlighter::install(this);
    hl->setCheck(m_account, [this] { return leaveAccount(); });
    hl->setCheck(m_code, [this] { return leaveCode(); });
    hl->setCheck(m_iban, [this] { return leaveIban(); });
    // The initial "SK" was selected before the signal was connected, so the hint and the length
    // limit are set by hand.
    countryChanged();
    setID(-1);
    resize(420, 0);
}

// Empties the fields and the loaded texts together. With an id below 1 the editor still counts as
// changed, so "Uložiť" is enabled at once; with a stored id it would be disabled. The selected
// country stays.
void TFAddEditUcetPrijemca::setID(qint64 id)
{
    m_id = id;
    m_loadedAccount.clear();
    m_loadedCode.clear();
    m_loadedIban.clear();
    m_loadedBic.clear();
    for (QLineEdit *e : {m_account, m_code, m_bic, m_iban, m_nazovBank})
        e->clear();
    m_ulozit->setEnabled(isChanged());
}

void TFAddEditUcetPrijemca::edit(qint64 id, const QString &editAccountText, const QString &editNazovBankText,
                                 const QString &editIbanText, const QString &editBicText, const QString &editCodeText)
{
    m_id = id;
    // The number and the bank code are compared in stripped form, so "19-2000" is loaded as
    // "192000" and does not count as an edit.
    m_loadedAccount = plain(editAccountText);
    m_loadedCode = plain(editCodeText);
    m_loadedIban = editIbanText;
    m_loadedBic = editBicText;
    TFErrorMsg::runGuarded(u"TFAddEditUcetPrijemca.setNazovBanky"_s, [&] {
        const CUcetPrijemcaRules::Bank b = CUcetPrijemcaRules::bank(m_dm.getAdsConnection(), editCodeText);
        // The bank table's BIC takes precedence over the one passed in. It goes into the loaded
        // state, so the replacement alone does not mark the account as changed.
        if (!b.bic.isEmpty())
            m_loadedBic = b.bic;
    }, this);
    // The country first: it sets how long the account number may be.
    const QString country = CPayerAccountRules::countryOfIban(m_loadedIban);
    if (!country.isEmpty())
        m_country->setCurrentText(country);
    // Selecting the country that is already current sends no signal, so the limit is refreshed
    // here. It must happen before the number is set, because a QLineEdit cuts a text longer than
    // its maximum.
    countryChanged();
    m_account->setText(m_loadedAccount);
    m_code->setText(m_loadedCode);
    m_iban->setText(m_loadedIban);
    m_bic->setText(m_loadedBic);
    m_nazovBank->setText(editNazovBankText);
    // The button is set once more at the end, since textChanged does not fire for a text that
    // stays the same.
    m_ulozit->setEnabled(isChanged());
}

bool TFAddEditUcetPrijemca::isChanged() const
{
    // A new account counts as changed even when nothing was typed, so closing its editor asks too.
    return m_id < 1 || m_account->text() != m_loadedAccount || m_code->text() != m_loadedCode
        || m_iban->text() != m_loadedIban || m_bic->text() != m_loadedBic;
}

void TFAddEditUcetPrijemca::countryChanged()
{
    const QString c = m_country->currentText();
    const int length = CPayerAccountRules::ibanLength(c);
    m_hint->setText(CPayerAccountRules::hint(c));
    // The number may fill the IBAN except for its four leading characters, the country code and
    // check digits: a length of 24 allows 20. The lower bound of 1 covers a length under 5, where
    // the difference would be zero or negative.
    m_account->setMaxLength(std::max(1, length - 4));
}

CUcetPrijemcaRules::Fields TFAddEditUcetPrijemca::fields() const
{
    CUcetPrijemcaRules::Fields f = CUcetPrijemcaRules::fields(m_account->text(), m_code->text(), m_iban->text());
    // Replaces the preset "SK", so the Slovak number test runs only while that country is
    // selected.
    f.country = m_country->currentText();
    return f;
}

bool TFAddEditUcetPrijemca::focusInPair() const
{
    const QWidget *w = focusWidget();
    return w == m_account || w == m_code;
}

// Writes the fields back even when the check failed, then returns whether it passed. The country
// goes first, because its signal adjusts the length limit the account number must fit into. Equal
// texts are not set again, as setText() would move the cursor and drop the undo history.
bool TFAddEditUcetPrijemca::apply(const CUcetPrijemcaRules::Result &r)
{
    const CUcetPrijemcaRules::Fields &f = r.fields;
    if (!f.country.isEmpty() && f.country != m_country->currentText())
        m_country->setCurrentText(f.country);
    if (m_account->text() != f.account)
        m_account->setText(f.account);
    if (m_code->text() != f.bankCode)
        m_code->setText(f.bankCode);
    if (m_iban->text() != f.iban)
        m_iban->setText(f.iban);
    if (r.check.passed) {
        // The pair passed, but the country's rule refused to build an IBAN from it: say why.
        if (!r.notice.isEmpty())
            QMessageBox::warning(this, windowTitle(), r.notice);
        return true;
    }
    // A failure that names neither the bank code nor the IBAN leads to the account number.
    QLineEdit *target = r.focus == CUcetPrijemcaRules::Focus::BankCode ? m_code
                        : r.focus == CUcetPrijemcaRules::Focus::Iban   ? m_iban
                                                                       : m_account;
    if (r.check.plain)
        QMessageBox::warning(this, windowTitle(), r.check.text);
    else
        TFErrorMsg::showMessage(r.check.text, r.check.code, this);
    target->setFocus();
    if (CFieldHighlighter *h = CFieldHighlighter::of(target))
        h->markError(target);
    return false;
}

bool TFAddEditUcetPrijemca::leaveAccount()
{
    // Moving to "Koniec" skips the check, so the user can leave with an unfinished number.
    if (m_closing || focusWidget() == m_koniec)
        return true;
    return apply(CUcetPrijemcaRules::accountCheck(fields(), focusInPair(), true));
}

bool TFAddEditUcetPrijemca::leaveCode()
{
    if (m_closing || focusWidget() == m_koniec)
        return true;
    TFErrorMsg::runGuarded(u"TFAddEditUcetPrijemca.setNazovBanky"_s, [this] {
        const CUcetPrijemcaRules::Bank b = CUcetPrijemcaRules::bank(m_dm.getAdsConnection(), m_code->text());
        // An unknown bank code leaves the BIC as it is but empties the bank name below.
        if (!b.bic.isEmpty())
            m_bic->setText(b.bic);
        m_nazovBank->setText(b.nazov);
    }, this);
    // The fields are read after the lookup, and the pair rule may build the IBAN from them.
    return apply(CUcetPrijemcaRules::bankCodeCheck(fields(), focusInPair(), true));
}

bool TFAddEditUcetPrijemca::leaveIban()
{
    if (m_closing || focusWidget() == m_koniec)
        return true;
    const bool ok = apply(CUcetPrijemcaRules::ibanCheck(fields(), true));
    if (ok)
        countryChanged();
    return ok;
}

bool TFAddEditUcetPrijemca::write()
{
    const CUcetPrijemcaRules::Result r = CUcetPrijemcaRules::saveChecks(fields());
    // This must come before the write: it puts the checked values, such as a padded number, into
    // the widgets, and the write reads them from there.
    if (!apply(r))
        return false;
    return TFErrorMsg::runGuardedSave(u"TFAddEditUcetPrijemca.ulozitUdaje"_s, [this] {
        // The returned ID is kept, so a second save of a new account addresses the same row. If
        // this call throws, the lines after it do not run, and the loaded texts and g_saved stay
        // as they were.
        m_id = CUcetPrijemcaList::save(m_dm, m_id, m_account->text(), m_code->text(), m_iban->text());
        m_loadedAccount = m_account->text();
        m_loadedCode = m_code->text();
        m_loadedIban = m_iban->text();
        m_loadedBic = m_bic->text();
        g_saved = true;
    }, this);
}

bool TFAddEditUcetPrijemca::save()
{
    if (!write())
        return false;
    // Set before accept(), so focus changes during closing start no more field checks.
    m_closing = true;
    accept();
    return true;
}

void TFAddEditUcetPrijemca::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isChanged()) {
        m_closing = true;
        QDialog::closeEvent(event);
        return;
    }
    // The close is refused first and done() ends the dialog later with the right result. For Stay
    // nothing more is needed. A failed write() returns false to the question.
    event->ignore();
    const auto outcome = CEditorClosing::ask(this, [this] { return write(); });
    if (outcome == CEditorClosing::Outcome::Stay)
        return;
    m_closing = true;
    done(outcome == CEditorClosing::Outcome::Saved ? Accepted : Rejected);
}

void TFAddEditUcetPrijemca::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject(); going through close() lets closeEvent() ask about
    // changes first.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
