/*
 * Shows one payment at a time in input boxes, checks what is typed and hands the values back as a
 * map. Data comes in through showRow() and leaves through collectRow(); the boxes are kept in
 * m_edits under their column names, which is how the checks and the copying find them. Each box is
 * checked when the focus leaves it, through the highlighter and CheckFillComponents(), and
 * controllBeforePost() repeats the checks before saving; both end in runCheck(). The payment mode
 * and the payment date decide which boxes are enabled, so applyMode() and applyCurrencyRule() must
 * follow a change of either. m_changed records edits by the user and is cleared once a row has
 * been shown.
 */
#include "TFPlatbaForm.h"

#include "CFieldHighlighter.h"
#include "CHelpFile.h"
#include "CGlobalVar.h"
#include "CIBAN.h"
#include "CService.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFMemo.h"
#include "TFZoznamNajomnikov.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// These three are checked as a group by payerCheck(), because a check of one can fill in or
// correct the others.
const QStringList kPayerFields = {QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"),
                                  QStringLiteral("IbanPlatitela")};

// Keeps blank input out of the database as text: "  " becomes null, " 12 " becomes "12".
QVariant textOrNull(const QString &t)
{
    return t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed());
}

} // namespace

// The map key is the bare column name while the object name has the prefix "DBEdit_"; field()
// accepts both. With a maxLength of 0 the box keeps Qt's own limit.
QLineEdit *TFPlatbaForm::addEdit(const QString &name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("DBEdit_") + name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    m_edits.insert(name, e);
    // textEdited is emitted for the user's typing but not for setText(), so filling the boxes from
    // code does not count as a change.
    connect(e, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    return e;
}

// Limits typing and pasting only; setText() does not consult the validator. The empty text is
// allowed, and the box owns the validator.
void TFPlatbaForm::keepDigits(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// All boxes must exist before the lines at the end run: the account list, the country rule and the
// highlighter reach them through m_edits or field().
TFPlatbaForm::TFPlatbaForm(TDMDefault &dm, bool slovakAccountTest, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_slovakTest(slovakAccountTest)
{
    setWindowTitle(QStringLiteral("Platobné údaje"));
    auto *root = new QVBoxLayout(this);

    auto *mode = new QHBoxLayout;
    m_hotovost = new QRadioButton(QStringLiteral("V hotovosti"), this);
    m_cezUcet = new QRadioButton(QStringLiteral("Cez účet"), this);
    m_cezUcet->setChecked(true);
    mode->addWidget(m_hotovost);
    mode->addWidget(m_cezUcet);
    mode->addStretch();
    root->addLayout(mode);

    auto *payer = new QGroupBox(QStringLiteral("Platiťel"), this);
    auto *pg = new QGridLayout(payer);
    QLineEdit *rc1 = addEdit(QStringLiteral("RodCislo1"), 6);
    QLineEdit *rc2 = addEdit(QStringLiteral("RodCislo2"), 4);
    keepDigits(rc1);
    keepDigits(rc2);
    auto *rc = new QHBoxLayout;
    rc->addWidget(rc1);
    rc->addWidget(new QLabel(QStringLiteral("/"), payer));
    rc->addWidget(rc2);
    m_payer = new QPushButton(QStringLiteral("…"), payer);
    m_payer->setObjectName(QStringLiteral("BitBtn_PlatitelPridat"));
    // With ClickFocus, Tab passes over the button. keyInField() makes it a tab stop for the one
    // case where that is wanted.
    m_payer->setFocusPolicy(Qt::ClickFocus);
    rc->addWidget(m_payer);
    pg->addWidget(new QLabel(QStringLiteral("Rodné číslo:"), payer), 0, 0);
    pg->addLayout(rc, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Priezv.:"), payer), 1, 0);
    pg->addWidget(addEdit(QStringLiteral("PlatitelPriezvisko"), 252), 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Meno:"), payer), 2, 0);
    pg->addWidget(addEdit(QStringLiteral("PlatitelMeno"), 252), 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("Titul:"), payer), 3, 0);
    QLineEdit *titul = addEdit(QStringLiteral("PlatitelTitul"), 252);
    pg->addWidget(titul, 3, 1);
    pg->addWidget(new QLabel(QStringLiteral("Číslo účtu:"), payer), 4, 0);
    QLineEdit *ucet = addEdit(QStringLiteral("CisloUctuPlatitela"), 16);
    keepDigits(ucet);
    pg->addWidget(ucet, 4, 1);
    // Tab from the title reaches the payer button when it is a tab stop (the payer is still empty).
    setTabOrder(titul, m_payer);
    setTabOrder(m_payer, ucet);
    pg->addWidget(new QLabel(QStringLiteral("Kód banky:"), payer), 5, 0);
    QLineEdit *kod = addEdit(QStringLiteral("KodBankyPlatitela"), 4);
    keepDigits(kod);
    pg->addWidget(kod, 5, 1);
    pg->addWidget(new QLabel(QStringLiteral("IBAN:"), payer), 6, 0);
    pg->addWidget(addEdit(QStringLiteral("IbanPlatitela"), 42), 6, 1);
    pg->addWidget(new QLabel(QStringLiteral("Kód krajiny:"), payer), 7, 0);
    m_country = new QComboBox(payer);
    m_country->setObjectName(QStringLiteral("ComboBox_CountryCodes"));
    m_country->addItems(CIBAN::countryCodes());
    // Tab skips the country list, so moving by keyboard goes from the payer's IBAN on to the
    // recipient.
    m_country->setFocusPolicy(Qt::ClickFocus);
    pg->addWidget(m_country, 7, 1);
    m_hint = new QLabel(payer);
    m_hint->setObjectName(QStringLiteral("Label5"));
    m_hint->setStyleSheet(QStringLiteral("color: red"));
    pg->addWidget(m_hint, 8, 0, 1, 2);
    root->addWidget(payer);

    auto *recipient = new QGroupBox(QStringLiteral("Príjemca"), this);
    auto *rg = new QGridLayout(recipient);
    m_prijemca = new QComboBox(recipient);
    m_prijemca->setObjectName(QStringLiteral("DBLookupComboBox_CisloUctuPrijemcu"));
    rg->addWidget(new QLabel(QStringLiteral("Číslo účtu:"), recipient), 0, 0);
    rg->addWidget(m_prijemca, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("Kód banky:"), recipient), 1, 0);
    QLineEdit *kodPrijemcu = addEdit(QStringLiteral("KodBankyPrijemcu"), 4);
    rg->addWidget(kodPrijemcu, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("IBAN:"), recipient), 2, 0);
    QLineEdit *ibanPrijemcu = addEdit(QStringLiteral("IbanPrijemcu"), 35);
    rg->addWidget(ibanPrijemcu, 2, 1);
    // The user does not type these two: they are filled from the chosen account by
    // takeRecipientAccount(). Being read-only, they are also passed over by enableAll().
    for (QLineEdit *e : {kodPrijemcu, ibanPrijemcu}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    root->addWidget(recipient);

    auto *details = new QGridLayout;
    details->addWidget(new QLabel(QStringLiteral("Variabilny symbol:"), this), 0, 0);
    QLineEdit *vs = addEdit(QStringLiteral("VariabilSymbol"), 10);
    keepDigits(vs);
    details->addWidget(vs, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Potrvdenie:"), this), 1, 0);
    QLineEdit *potvrdenie = addEdit(QStringLiteral("PotrvCislo"), 50);
    keepDigits(potvrdenie);
    details->addWidget(potvrdenie, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("Výpis:"), this), 2, 0);
    QLineEdit *vypis = addEdit(QStringLiteral("VypisCislo"), 50);
    keepDigits(vypis);
    details->addWidget(vypis, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Dátum platby:"), this), 0, 2);
    details->addWidget(addEdit(QStringLiteral("DatumPlatby"), 10), 0, 3);
    details->addWidget(new QLabel(QStringLiteral("Poznámnka:"), this), 1, 2);
    QLineEdit *poznamka = addEdit(QStringLiteral("Poznamka"), 252);
    // Replaces the name given by addEdit(). Without the "DBEdit_" prefix field() does not find the
    // box by this name, so the check on leaving it passes at once.
    poznamka->setObjectName(QStringLiteral("Edit_Poznamka"));
    // A one-line note is typed (or pasted) straight into the box; Enter opens the note editor for
    // a longer one.
    connect(poznamka, &QLineEdit::textEdited, this, [this](const QString &t) { m_note = t; });
    details->addWidget(poznamka, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Platba[EUR]:"), this), 2, 2);
    QLineEdit *eur = addEdit(QStringLiteral("PlatbaEur"), 20);
    details->addWidget(eur, 2, 3);
    details->addWidget(new QLabel(QStringLiteral("Platba[SKK]:"), this), 3, 2);
    QLineEdit *skk = addEdit(QStringLiteral("PlatbaSkk"), 20);
    details->addWidget(skk, 3, 3);
    for (QLineEdit *amount : {eur, skk}) {
        // "," typed becomes "."; only what makes a number is admitted.
        amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*[.,]?[0-9]*")), amount));
        // "12,5" becomes "12.5" while it is typed. setText() does not emit textEdited, so the
        // handler does not call itself.
        connect(amount, &QLineEdit::textEdited, amount, [amount](const QString &t) {
            if (t.contains(QLatin1Char(',')))
                amount->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
        });
    }
    // The comma of the numeric keypad serves as the date separator too: "1,2,2010" turns into
    // "1.2.2010".
    QLineEdit *datum = field(QStringLiteral("DatumPlatby"));
    connect(datum, &QLineEdit::textEdited, datum, [datum](const QString &t) {
        if (t.contains(QLatin1Char(',')))
            datum->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
    });
    root->addLayout(details);

    auto *contract = new QGroupBox(QStringLiteral("Zmluva"), this);
    auto *cg = new QHBoxLayout(contract);
    // Shown for information only. collectRow() skips the two dates, so their displayed text never
    // replaces the loaded values.
    for (const auto &[name, caption] : {std::pair{QStringLiteral("ZmlCislo"), QStringLiteral("Číslo:")},
                                        std::pair{QStringLiteral("ZmlOd"), QStringLiteral("Zmluva Od:")},
                                        std::pair{QStringLiteral("ZmlDo"), QStringLiteral("Zmluva Do:")}}) {
        cg->addWidget(new QLabel(caption, contract));
        QLineEdit *e = addEdit(name);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        cg->addWidget(e);
    }
    root->addWidget(contract);

    auto *paging = new QHBoxLayout;
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("ScrollBar_TTablePlatUdaje"));
    m_page = new QLabel(QStringLiteral("1 z 1"), this);
    m_page->setObjectName(QStringLiteral("Label_Page"));
    paging->addWidget(m_scroll, 1);
    paging->addWidget(m_page);
    root->addLayout(paging);

    auto *buttons = new QHBoxLayout;
    m_pridat = new QPushButton(QStringLiteral("Pridať"), this);
    m_ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    m_vymazat = new QPushButton(QStringLiteral("Vymazať"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    m_pomocnik = new QPushButton(QStringLiteral("Pomocník"), this);
    for (QPushButton *b : {m_pridat, m_ulozit, m_vymazat, m_koniec, m_pomocnik}) {
        // In a dialog Qt lets Enter press an auto-default button. These must not react that way,
        // since Enter is used to move between the boxes.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(m_koniec, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pomocnik, &QPushButton::clicked, this, [this] { CHelpFile::open(325, this); });
    // clicked comes only from the user. showRow() sets the mode with setChecked() and therefore
    // has to call applyMode() itself.
    connect(m_hotovost, &QRadioButton::clicked, this, [this] {
        applyMode(true);
        m_changed = true;
    });
    connect(m_cezUcet, &QRadioButton::clicked, this, [this] {
        applyMode(false);
        m_changed = true;
    });
    // Emitted for changes made from code as well, so selecting a country in showRow() or
    // applyPayer() adjusts the account length at once.
    connect(m_country, &QComboBox::currentTextChanged, this, &TFPlatbaForm::countryChangedTo);
    // activated is not emitted by setCurrentIndex(), so loading a row does not mark it as changed.
    connect(m_prijemca, &QComboBox::activated, this, [this] {
        takeRecipientAccount();
        m_changed = true;
    });
    connect(m_payer, &QPushButton::clicked, this, &TFPlatbaForm::najomniciFromZoznamNajomnikov);

    fillRecipientAccounts();
    m_country->setCurrentText(QStringLiteral("SK"));
    // Called directly because selecting "SK" emits nothing when it is already the current entry,
    // and the hint and the length limit would then not be set.
    countryChangedTo(QStringLiteral("SK"));

    m_highlighter = CFieldHighlighter::install(this);
    // After the highlighter, so that this window sees the keys first: Enter in the note box reaches
    // the note editor, Esc in a birth-number half empties the birth number, and the payer button's
    // tab stop is decided before the focus moves.
    for (QLineEdit *e : std::as_const(m_edits))
        e->installEventFilter(this);
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        QLineEdit *e = it.value();
        // The name is copied into the check instead of the pointer to the box; runCheck() strips
        // the prefix again.
        const QString name = e->objectName();
        m_highlighter->setCheck(e, [this, name] {
            // Moving to the mode buttons or the scroll bar checks nothing.
            QWidget *to = QApplication::focusWidget();
            // By the time the check runs the focus is already on the new widget. "Koniec" is
            // included so that a wrong value does not hold back the way out.
            if (to == m_hotovost || to == m_cezUcet || to == m_scroll || to == m_koniec)
                return true;
            return CheckFillComponents(name);
        });
    }
}

TFPlatbaForm::~TFPlatbaForm()
{
    // The fields lose their focus while they are destroyed: no check may run on a window going away.
    delete m_highlighter;
}

// Sees the events of every box before the box does. Returning true swallows the event; the rest
// goes on to the dialog.
bool TFPlatbaForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress && keyInField(edit, static_cast<QKeyEvent *>(event)))
        return true;
    // Leaving a box cancels a pending first Esc, so two presses close the window only if no box
    // lost the focus between them.
    if (edit && event->type() == QEvent::FocusOut)
        m_escPressed = false;
    if (watched == field(QStringLiteral("Poznamka"))) {
        const bool enter = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        // The key is consumed after the note editor closes, so Enter here does not also move the
        // focus on.
        if (enter || (m_noteOnDoubleClick && event->type() == QEvent::MouseButtonDblClick)) {
            editNote();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true only for Esc in a birth-number half. The tab-stop rule merely prepares the payer
// button and lets the key go on to move the focus.
bool TFPlatbaForm::keyInField(QLineEdit *edit, QKeyEvent *key)
{
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool moves = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab
                       || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down
                       || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
    if (moves && m_payerTabStopRule) {
        bool emptyPayer = true;
        for (const char *name : {"RodCislo1", "RodCislo2", "PlatitelPriezvisko", "PlatitelMeno", "PlatitelTitul"})
            emptyPayer = emptyPayer && field(QString::fromLatin1(name))->text().isEmpty();
        // Tab from the title with all five payer boxes empty stops at the payer button, so a payer
        // can be picked. With a surname filled in, or with Shift held, the button goes back to
        // ClickFocus and the focus moves past it.
        const bool stop = !shift && edit == field(QStringLiteral("PlatitelTitul")) && emptyPayer && m_payer->isEnabled();
        m_payer->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    QLineEdit *rc1 = field(QStringLiteral("RodCislo1"));
    QLineEdit *rc2 = field(QStringLiteral("RodCislo2"));
    if (key->key() == Qt::Key_Escape && (edit == rc1 || edit == rc2)) {
        // A wrong birth number is given up whole: both halves empty, and the focus leaves the half
        // without its check for the control before "Koniec".
        for (QLineEdit *half : {rc1, rc2}) {
            if (!half->text().isEmpty()) {
                half->clear();
                m_changed = true;
            }
            m_highlighter->clearError(half);
        }
        if (QWidget *before = focusableBefore(m_koniec))
            before->setFocus(Qt::BacktabFocusReason);
        // The dialog never sees this Esc, so it does not count as the first of the two presses
        // that close the window.
        return true;
    }
    return false;
}

// Walks the focus chain backwards and takes the first widget Tab could reach. It stops after a
// full circle and returns null when there is none. Click-only widgets are passed over because
// ClickFocus does not contain the TabFocus bit.
QWidget *TFPlatbaForm::focusableBefore(QWidget *w) const
{
    for (QWidget *p = w->previousInFocusChain(); p && p != w; p = p->previousInFocusChain()) {
        // isVisibleTo() asks about visibility relative to this window, so the answer does not
        // depend on whether the window itself is already on screen.
        if (p->window() == this && p->isEnabled() && p->isVisibleTo(this) && (p->focusPolicy() & Qt::TabFocus))
            return p;
    }
    return nullptr;
}

// The forward counterpart. runCheck() uses it to recognise that the focus went on to the next tab
// stop.
QWidget *TFPlatbaForm::focusableAfter(QWidget *w) const
{
    for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if (n->window() == this && n->isEnabled() && n->isVisibleTo(this) && (n->focusPolicy() & Qt::TabFocus))
            return n;
    }
    return nullptr;
}

// Opens the tenant list at the surname and first name already typed, separated by a space. The
// choice is read from the picker's static members after it closes; cancelling it or an ID of -1
// leaves the boxes as they are.
void TFPlatbaForm::najomniciFromZoznamNajomnikov()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.najomniciFromZoznamNajomnikov"), [this] {
        TFZoznamNajomnikov picker(m_dm, this);
        picker.openNajomnikaByPriezviskoMeno(field(QStringLiteral("PlatitelPriezvisko"))->text() + QLatin1Char(' ')
                                             + field(QStringLiteral("PlatitelMeno"))->text());
        if (picker.exec() != QDialog::Accepted || TFZoznamNajomnikov::getNajID() == -1)
            return;
        const TenantChoice &c = TFZoznamNajomnikov::choice();
        for (const auto &[name, value] : {std::pair{QStringLiteral("RodCislo1"), c.rodCislo1},
                                          std::pair{QStringLiteral("RodCislo2"), c.rodCislo2},
                                          std::pair{QStringLiteral("PlatitelTitul"), c.titul},
                                          std::pair{QStringLiteral("PlatitelPriezvisko"), c.priezvisko},
                                          std::pair{QStringLiteral("PlatitelMeno"), c.meno}}) {
            QLineEdit *e = field(name);
            e->setText(value);
            // setText() runs no check, so an error mark left from the previous value has to be
            // removed here.
            m_highlighter->clearError(e);
        }
        // Set by hand, because values written by code do not emit textEdited.
        m_changed = true;
        field(QStringLiteral("PlatitelTitul"))->setFocus(Qt::OtherFocusReason);
    }, this);
}

// m_note holds the full note and is what the editor starts from, since the box may show only a
// placeholder. The row counts as changed only when the returned text differs.
void TFPlatbaForm::editNote()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.Poznamka"), [this] {
        TFMemo memo(this);
        memo.setMemo(m_note);
        memo.exec();
        if (TFMemo::getMemo() != m_note) {
            m_note = TFMemo::getMemo();
            m_changed = true;
        }
        showNote();
    }, this);
}

void TFPlatbaForm::showNote()
{
    // A note of several lines (written in the note editor) would lose its line breaks in the box:
    // the box then only says there is one and the note editor changes it.
    QLineEdit *box = field(QStringLiteral("Poznamka"));
    const bool lines = m_note.contains(QLatin1Char('\n'));
    // "a\nb" is shown as "***" and the box is locked against typing, which would overwrite m_note
    // with the edited placeholder. collectRow() saves m_note, not this text.
    box->setText(lines ? QStringLiteral("***") : m_note);
    box->setReadOnly(lines);
}

void TFPlatbaForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The first Esc steps back to the control before "Koniec" (the field it leaves skips its check);
        // a second one closes the window.
        if (m_escPressed) {
            close();
            return;
        }
        if (QWidget *before = focusableBefore(m_koniec))
            before->setFocus(Qt::BacktabFocusReason);
        // Must come after setFocus(): the box losing the focus resets the flag in eventFilter(),
        // and set any earlier it would be lost before the second Esc.
        m_escPressed = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

// Accepts "RodCislo1" as well as "DBEdit_RodCislo1". An unknown name gives null, which callers
// passing names from outside have to test.
QLineEdit *TFPlatbaForm::field(const QString &name) const
{
    if (QLineEdit *e = m_edits.value(name))
        return e;
    const QString plain = QString(name).remove(QStringLiteral("DBEdit_"));
    return m_edits.value(plain);
}

// Index 0 is the blank entry and stands for no recipient; showRow() and applyMode() rely on that.
// Each account carries its bank code and IBAN, in this order, as item data.
void TFPlatbaForm::fillRecipientAccounts()
{
    m_prijemca->clear();
    m_prijemca->addItem(QString());
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT Account, CodeBank, Iban FROM tbUcetPrijemca ORDER BY Account")));
    while (q.next())
        m_prijemca->addItem(q.value(0).toString(), QStringList{q.value(1).toString(), q.value(2).toString()});
}

// The blank entry has no data, so the list is empty, value() returns empty strings and both boxes
// are cleared.
void TFPlatbaForm::takeRecipientAccount()
{
    const QStringList account = m_prijemca->currentData().toStringList();
    field(QStringLiteral("KodBankyPrijemcu"))->setText(account.value(0));
    field(QStringLiteral("IbanPrijemcu"))->setText(account.value(1));
}

// Needs the payer boxes to exist already, and replaces the limits they were created with.
void TFPlatbaForm::countryChangedTo(const QString &code)
{
    const int length = CPayerAccountRules::ibanLength(code);
    m_hint->setText(CPayerAccountRules::hint(code));
    m_hint->setVisible(field(QStringLiteral("IbanPlatitela"))->isEnabled());
    // The country code and check digits take four characters of an IBAN: a length of 24 leaves 20
    // for the account box. max() keeps the limit at 1 or more if the length is 4 or less. Text
    // already in the box is cut to the new limit.
    field(QStringLiteral("CisloUctuPlatitela"))->setMaxLength(std::max(1, length - 4));
    field(QStringLiteral("KodBankyPlatitela"))->setMaxLength(4);
}

// These values are not displayed, as the boxes take theirs from the row. The start date is used by
// the payment-date check in runCheck().
void TFPlatbaForm::setZmlCisloZmlOd(const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo)
{
    m_zmlCislo = zmlCislo;
    m_zmlOd = zmlOd;
    m_zmlDo = zmlDo;
}

// The order matters: country, boxes, note, recipient, mode, currency. The mode and currency rules
// clear boxes, so they have to run after the loaded values are in place.
void TFPlatbaForm::showRow(const QVariantMap &row)
{
    m_loading = true;
    m_row = row;
    // The country first: it sets how long the payer's account number may be, and a longer foreign one
    // would otherwise be cut to the Slovak length as it is shown.
    const QString country = CPayerAccountRules::countryOfIban(row.value(QStringLiteral("IbanPlatitela")).toString());
    if (!country.isEmpty())
        m_country->setCurrentText(country);
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        const QVariant v = row.value(it.key());
        QString text;
        if (v.typeId() == QMetaType::QDate)
            text = CService::dateToStr(v.toDate());
        else if (it.key() == QLatin1String("PlatbaEur") || it.key() == QLatin1String("PlatbaSkk"))
            text = v.isNull() || v.toString().isEmpty() ? QString() : CPlatbaRules::formatAmount(v.toDouble());
        else if (it.key() == QLatin1String("DatumPlatby") || it.key() == QLatin1String("ZmlOd") || it.key() == QLatin1String("ZmlDo"))
            text = v.toDate().isValid() ? CService::dateToStr(v.toDate()) : v.toString();
        else
            text = v.toString();
        it.value()->setText(text);
    }
    // Runs after the loop, which put the raw note into the box; showNote() replaces a note of
    // several lines by its placeholder.
    m_note = row.value(QStringLiteral("Poznamka")).toString();
    showNote();
    // findText() gives -1 for an account that is not in the list, and max() turns that into the
    // blank entry. The bank code and IBAN loaded above are then not replaced from the list.
    m_prijemca->setCurrentIndex(std::max(0, m_prijemca->findText(row.value(QStringLiteral("CisloUctuPrijemcu")).toString())));
    if (m_prijemca->currentIndex() > 0)
        takeRecipientAccount();
    selectCountryOfIban();
    // The mode is not read from the row but derived: any one of these four values means a payment
    // through an account. A row with only a variable symbol opens in account mode; one with all
    // four empty, such as a new payment, opens as cash.
    const bool accountMode = !row.value(QStringLiteral("CisloUctuPrijemcu")).toString().isEmpty()
                             || !row.value(QStringLiteral("CisloUctuPlatitela")).toString().isEmpty()
                             || !row.value(QStringLiteral("KodBankyPlatitela")).toString().isEmpty()
                             || !row.value(QStringLiteral("VariabilSymbol")).toString().isEmpty();
    (accountMode ? m_cezUcet : m_hotovost)->setChecked(true);
    applyMode(!accountMode);
    // Reads the date from its box, so the box must be filled by now.
    applyCurrencyRule();
    // Cleared at the very end, so nothing done while filling the window counts as an edit.
    m_changed = false;
    m_loading = false;
}

// Starts from the loaded row, so columns without a box, such as the payment's ID, are returned
// unchanged. An unreadable date or amount becomes null, not an error; the checks are expected to
// have run before.
QVariantMap TFPlatbaForm::collectRow() const
{
    QVariantMap row = m_row;
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        const QString t = it.value()->text();
        if (it.key() == QLatin1String("DatumPlatby")) {
            const QDate d = CService::toDate(t);
            row.insert(it.key(), d.isValid() ? QVariant(d) : QVariant());
        } else if (it.key() == QLatin1String("PlatbaEur") || it.key() == QLatin1String("PlatbaSkk")) {
            double v = 0;
            row.insert(it.key(), CPlatbaRules::readAmount(t, &v) ? QVariant(v) : QVariant());
        } else if (it.key() == QLatin1String("ZmlOd") || it.key() == QLatin1String("ZmlDo")) {
            continue;
        } else if (it.key() == QLatin1String("Poznamka")) {
            // Taken from m_note, because the box may show only the placeholder.
            row.insert(it.key(), textOrNull(m_note));
        } else {
            row.insert(it.key(), textOrNull(t));
        }
    }
    // The recipient's account has a list instead of a box, so the loop does not cover it. The
    // blank entry gives null.
    row.insert(QStringLiteral("CisloUctuPrijemcu"), textOrNull(m_prijemca->currentText()));
    return row;
}

bool TFPlatbaForm::isCash() const
{
    return m_hotovost->isChecked();
}

int TFPlatbaForm::modeNumber() const
{
    return m_hotovost->isChecked() ? 1 : m_cezUcet->isChecked() ? 2 : 0;
}

// The confirmation number belongs to cash and the statement number to account payments, so they
// are enabled in turn. Switching to cash empties the account data at once, and switching back does
// not restore it. The statement number is only disabled here; controllBeforePost() clears it.
void TFPlatbaForm::applyMode(bool cash)
{
    for (const QString &name : {QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"),
                                QStringLiteral("IbanPlatitela"), QStringLiteral("VariabilSymbol"), QStringLiteral("VypisCislo")})
        field(name)->setEnabled(!cash);
    m_country->setEnabled(!cash);
    m_prijemca->setEnabled(!cash);
    field(QStringLiteral("PotrvCislo"))->setEnabled(cash);
    m_hint->setVisible(!cash);
    if (cash) {
        // A cash payment has no accounts and no recipient.
        for (const QString &name : {QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"),
                                    QStringLiteral("IbanPlatitela"), QStringLiteral("VariabilSymbol"),
                                    QStringLiteral("KodBankyPrijemcu"), QStringLiteral("IbanPrijemcu")})
            field(name)->clear();
        // Selecting the blank entry from code does not emit activated, which is why the
        // recipient's bank code and IBAN are cleared by name above.
        m_prijemca->setCurrentIndex(0);
    }
}

// The payment date decides the currency, and the other currency's box is emptied and disabled, so
// a payment carries one amount. Without a currency for the date both boxes are disabled but keep
// their text. Has to run again whenever the date changes.
void TFPlatbaForm::applyCurrencyRule()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.setEditEurSKKEnabled"), [this] {
        QLineEdit *eur = field(QStringLiteral("PlatbaEur"));
        QLineEdit *skk = field(QStringLiteral("PlatbaSkk"));
        switch (CPlatbaRules::menaPlatby(CService::toDate(field(QStringLiteral("DatumPlatby"))->text()))) {
        case CPlatbaRules::Mena::None:
            eur->setEnabled(false);
            skk->setEnabled(false);
            break;
        case CPlatbaRules::Mena::Skk:
            eur->clear();
            eur->setEnabled(false);
            skk->setEnabled(true);
            break;
        case CPlatbaRules::Mena::Eur:
            skk->clear();
            skk->setEnabled(false);
            eur->setEnabled(true);
            break;
        }
    }, this);
}

// Also remembers the selected country as the starting point for countryChanged(). An IBAN without
// a recognised country, or one not in the list, leaves the selection as it was.
void TFPlatbaForm::selectCountryOfIban()
{
    const QString code = CPayerAccountRules::countryOfIban(field(QStringLiteral("IbanPlatitela"))->text());
    if (!code.isEmpty())
        m_country->setCurrentText(code);
    m_loadedCountry = m_country->currentIndex();
}

bool TFPlatbaForm::countryChanged() const
{
    return m_country->currentIndex() != m_loadedCountry;
}

// Takes the texts untrimmed, so a single space already makes the payment not blank. The birth
// number, both IBANs and the confirmation and statement numbers take no part in the decision.
bool TFPlatbaForm::isBlankPayment() const
{
    for (const QString &name : {QStringLiteral("PlatitelPriezvisko"), QStringLiteral("PlatitelMeno"), QStringLiteral("PlatitelTitul"),
                                QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"),
                                QStringLiteral("KodBankyPrijemcu"), QStringLiteral("VariabilSymbol"), QStringLiteral("DatumPlatby"),
                                QStringLiteral("Poznamka"), QStringLiteral("PlatbaEur"), QStringLiteral("PlatbaSkk")})
        if (!field(name)->text().isEmpty())
            return false;
    return m_prijemca->currentText().isEmpty();
}

// Switches without regard to the payment mode or the currency, so after enabling, applyMode() and
// applyCurrencyRule() are what narrow the boxes down again. Read-only boxes are left in the state
// they have.
void TFPlatbaForm::enableAll(bool on)
{
    for (QLineEdit *e : std::as_const(m_edits))
        if (!e->isReadOnly())
            e->setEnabled(on);
    m_prijemca->setEnabled(on);
    m_hotovost->setEnabled(on);
    m_cezUcet->setEnabled(on);
    m_payer->setEnabled(on);
}

void TFPlatbaForm::showFailure(const CPlatbaCheck &check, QWidget *widget)
{
    if (check.plain)
        QMessageBox::warning(this, windowTitle(), check.text);
    else
        TFErrorMsg::showMessage(check.text, check.code, this);
    // The focus is set after the message has been closed, as the message box takes it while open.
    // Without a widget only the message is shown.
    if (widget) {
        widget->setFocus();
        if (CFieldHighlighter *h = CFieldHighlighter::of(widget))
            h->markError(widget);
    }
}

// A copy of everything the payer rules need, which lets them work on plain values without touching
// the window.
CPayerAccountRules::Fields TFPlatbaForm::payerFields() const
{
    CPayerAccountRules::Fields f;
    f.account = field(QStringLiteral("CisloUctuPlatitela"))->text();
    f.bankCode = field(QStringLiteral("KodBankyPlatitela"))->text();
    f.iban = field(QStringLiteral("IbanPlatitela"))->text();
    f.country = m_country->currentText();
    f.cash = isCash();
    f.slovakTest = m_slovakTest;
    return f;
}

// Writes back what the rules returned. Only values that differ are set, so a check that changes
// nothing does not mark the payment as changed.
void TFPlatbaForm::applyPayer(const CPayerAccountRules::Result &r)
{
    const auto set = [this](const QString &name, const QString &value) {
        QLineEdit *e = field(name);
        if (e->text() != value) {
            e->setText(value);
            m_changed = true;
        }
    };
    // The country first: it sets how long the account number may be.
    if (!r.fields.country.isEmpty() && r.fields.country != m_country->currentText() && m_country->findText(r.fields.country) >= 0)
        m_country->setCurrentText(r.fields.country);
    set(QStringLiteral("CisloUctuPlatitela"), r.fields.account);
    set(QStringLiteral("KodBankyPlatitela"), r.fields.bankCode);
    set(QStringLiteral("IbanPlatitela"), r.fields.iban);
}

bool TFPlatbaForm::payerCheck(const QString &name, bool onExit)
{
    QWidget *to = QApplication::focusWidget();
    // Tells the rules that the user is only going from the account to the bank code or back, for
    // example by Tab from one to the other, so the pair may still be half filled. Before saving it
    // is false.
    const bool focusInPair = onExit && (to == field(QStringLiteral("CisloUctuPlatitela")) || to == field(QStringLiteral("KodBankyPlatitela")));
    const CPayerAccountRules::Fields f = payerFields();
    CPayerAccountRules::Result r;
    if (name == QLatin1String("CisloUctuPlatitela"))
        r = CPayerAccountRules::accountCheck(f, focusInPair, onExit);
    else if (name == QLatin1String("KodBankyPlatitela"))
        r = CPayerAccountRules::bankCodeCheck(f, focusInPair, onExit);
    else
        r = CPayerAccountRules::ibanCheck(f, onExit);
    if (!r.check.passed) {
        // The rules may blame a different box than the one just left, so the message leads to the
        // box they name; the account box is the fallback.
        QWidget *focus = r.focus == CPayerAccountRules::Focus::BankCode ? field(QStringLiteral("KodBankyPlatitela"))
                         : r.focus == CPayerAccountRules::Focus::Iban   ? field(QStringLiteral("IbanPlatitela"))
                                                                        : field(QStringLiteral("CisloUctuPlatitela"));
        showFailure(r.check, focus);
        return false;
    }
    // Only a passed check may change the boxes; after a failure the user finds the input as typed.
    applyPayer(r);
    // A notice is shown on top of a passed check and does not change its result.
    if (!r.notice.isEmpty())
        QMessageBox::warning(this, windowTitle(), r.notice);
    return true;
}

// One entry for both occasions: onExit is true when a box is left and false before saving, where
// the focus must not be moved on. A name without a box or without a rule passes.
bool TFPlatbaForm::runCheck(const QString &rawName, bool onExit)
{
    const QString name = QString(rawName).remove(QStringLiteral("DBEdit_"));
    QLineEdit *e = field(name);
    if (!e)
        return true;
    if (kPayerFields.contains(name))
        return payerCheck(name, onExit);
    CPlatbaCheck c;
    // Today is the server's date where it is known, so a wrong clock on the workstation does not
    // influence the date check.
    const QDate today = CGlobalVar::instance().GerverTime().isValid() ? CGlobalVar::instance().GerverTime().date() : QDate::currentDate();
    if (name == QLatin1String("RodCislo1")) {
        c = CPlatbaRules::rodCislo1(e->text());
    } else if (name == QLatin1String("RodCislo2")) {
        // The second half is judged together with the first, so both texts are handed over.
        c = CPlatbaRules::rodCislo2(field(QStringLiteral("RodCislo1"))->text(), e->text());
    } else if (name == QLatin1String("KodBankyPrijemcu")) {
        c = CPlatbaRules::kodBankyPrijemcu(e->text(), isCash());
    } else if (name == QLatin1String("VariabilSymbol")) {
        c = CPlatbaRules::variabilnySymbol(e->text(), isCash());
    } else if (name == QLatin1String("DatumPlatby")) {
        c = CPlatbaRules::datumPlatby(e->text(), CService::toDate(m_zmlOd), today);
        if (c.passed) {
            e->setText(c.value);
            // Needed before the jump below, because it decides which amount box is enabled.
            applyCurrencyRule();
            // Moving on from a good date leads to its amount (the field of its currency).
            if (onExit && QApplication::focusWidget() == focusableAfter(e)) {
                QLineEdit *eur = field(QStringLiteral("PlatbaEur"));
                QLineEdit *amount = eur->isEnabled() ? eur : field(QStringLiteral("PlatbaSkk"));
                if (amount->isEnabled())
                    amount->setFocus(Qt::TabFocusReason);
            }
        }
        if (!c.passed)
            showFailure(c, e);
        return c.passed;
    } else if (name == QLatin1String("PlatbaEur") || name == QLatin1String("PlatbaSkk")) {
        const QDate d = CService::toDate(field(QStringLiteral("DatumPlatby"))->text());
        // Both amounts go into one check and the date decides which of them counts, so checking
        // "PlatbaEur" covers a payment in SKK too. Message and tidied value go to the box of that
        // currency.
        c = CPlatbaRules::platba(d, field(QStringLiteral("PlatbaEur"))->text(), field(QStringLiteral("PlatbaSkk"))->text());
        QLineEdit *amount = field(CPlatbaRules::menaPlatby(d) == CPlatbaRules::Mena::Skk ? QStringLiteral("PlatbaSkk")
                                                                                         : QStringLiteral("PlatbaEur"));
        if (c.passed)
            amount->setText(c.value);
        else
            showFailure(c, amount);
        return c.passed;
    } else {
        return true;
    }
    if (!c.passed) {
        showFailure(c, e);
        return false;
    }
    // The rule may return a tidied form of the text. It is written only when it differs, so
    // passing through a box does not mark the payment as changed.
    if (e->text() != c.value && !(isCash() && c.value.isEmpty() && e->text().isEmpty())) {
        e->setText(c.value);
        m_changed = true;
    }
    return true;
}

bool TFPlatbaForm::CheckFillComponents(const QString &componentName)
{
    // Starts as false, so a check broken off by an exception counts as not passed.
    bool ok = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.CheckFillComponents"), [&] { ok = runCheck(componentName, true); }, this);
    return ok;
}

// Stops at the first failure, so the user sees one message at a time. Returning from the lambda
// leaves ok false, and only reaching its end sets it to true.
bool TFPlatbaForm::controllBeforePost()
{
    bool ok = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.controllBeforePost"), [&] {
        for (const char *name : {"RodCislo1", "RodCislo2", "CisloUctuPlatitela", "KodBankyPlatitela"})
            if (!runCheck(QString::fromLatin1(name), false))
                return;
        // The recipient's account is a list and not one of the boxes runCheck() knows, so its rule
        // is called directly.
        const CPlatbaCheck ucet = CPlatbaRules::cisloUctuPrijemcu(m_prijemca->currentText(), isCash());
        if (!ucet.passed) {
            showFailure(ucet, m_prijemca);
            return;
        }
        for (const char *name : {"KodBankyPrijemcu", "VariabilSymbol"})
            if (!runCheck(QString::fromLatin1(name), false))
                return;
        // Clears the number that belongs to the other mode: the statement number for cash, the
        // confirmation number for an account payment. A value left over from switching modes is
        // thus not saved.
        field(isCash() ? QStringLiteral("VypisCislo") : QStringLiteral("PotrvCislo"))->clear();
        // The date comes before the amount, because passing it sets the currency and may clear the
        // amount box that does not apply.
        for (const char *name : {"DatumPlatby", "PlatbaEur", "IbanPlatitela"})
            if (!runCheck(QString::fromLatin1(name), false))
                return;
        ok = true;
    }, this);
    return ok;
}
