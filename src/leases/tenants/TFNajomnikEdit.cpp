/*
 * Builds the tenant dialog and carries one row from the database into a working table, from there
 * into the edits and back again. openDB() fills the copy and the edits, leaveField() checks a
 * field as it is left, and save() checks the whole, writes the edits to the copy and posts it.
 * m_editing tells whether there is anything to save or to ask about, and m_closing lets the window
 * go without further checks or questions. The tenant's ID must be set before openDB(), since both
 * the loading and the checks use it.
 */
#include "CWindowService.h"
#include "TFNajomnikEdit.h"

#include "CBirthNumber.h"
#include "CControlFields.h"
#include "CEditorClosing.h"
#include "CFieldHighlighter.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CSharedTableRules.h"
#include "CSqlTenantsPeriods.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The name is fixed, so a connection holds one such table at a time and an older one must be
// dropped before the next is created.
const QString kTable = u"tmp_TempNajomnik"_s;

struct FieldInfo {
    CTenantChecks::Field field;
    const char *column;
    bool digits;
};

// The order here is the tab order and also the order in which writeToModel() fills the copy. Each
// entry needs an edit in m_edits and a case in member(), because the loops over this table use
// both results without a null check.
const FieldInfo kFields[] = {
    {CTenantChecks::Field::ICO, "ICO", true},
    {CTenantChecks::Field::DIC, "DIC_ICDPH", true},
    {CTenantChecks::Field::Titul, "Titul", false},
    {CTenantChecks::Field::MenoPriezvisko, "MenoPriezvisko", false},
    {CTenantChecks::Field::CisloOP, "CisloOP", false},
    {CTenantChecks::Field::RodCislo1, "RodCislo1", true},
    {CTenantChecks::Field::RodCislo2, "RodCislo2", true},
    {CTenantChecks::Field::PSC, "PSC", true},
    {CTenantChecks::Field::Obec, "Obec", false},
    {CTenantChecks::Field::Ulica, "Ulica", false},
    {CTenantChecks::Field::SupisneCislo, "SupisneCislo", true},
    {CTenantChecks::Field::OrientacCislo, "OrientacCislo", false},
};


// Gives the place of a field inside t, so that one loop can read or write them all. The pointer is
// good only as long as t lives.
QString *member(TenantFields &t, CTenantChecks::Field f)
{
    using F = CTenantChecks::Field;
    switch (f) {
    case F::ICO: return &t.ico;
    case F::DIC: return &t.dic;
    case F::Titul: return &t.titul;
    case F::MenoPriezvisko: return &t.menoPriezvisko;
    case F::CisloOP: return &t.cisloOP;
    case F::RodCislo1: return &t.rodCislo1;
    case F::RodCislo2: return &t.rodCislo2;
    case F::PSC: return &t.psc;
    case F::Obec: return &t.obec;
    case F::Ulica: return &t.ulica;
    case F::SupisneCislo: return &t.supisneCislo;
    case F::OrientacCislo: return &t.orientacCislo;
    default: return nullptr;
    }
}

} // namespace

TFNajomnikEdit::TFNajomnikEdit(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"FNajomnikEdit"_s);
    setWindowTitle(u"Nájomník"_s);
    auto *root = new QVBoxLayout(this);
    auto *tenant = new QGroupBox(u"Nájomca hrobu"_s, this);
    auto *tg = new QGridLayout(tenant);
    addField(tg, 0, u"IČO:"_s, Field::ICO, 8);
    addField(tg, 1, u"DIČ/IČ DPH:"_s, Field::DIC, 10);
    addField(tg, 2, u"Titul:"_s, Field::Titul, 10);
    addField(tg, 3, u"Meno a prizvisko/ obchodné meno:"_s, Field::MenoPriezvisko, 500);
    addField(tg, 4, u"Číslo OP:"_s, Field::CisloOP, 12);
    auto *rc1 = addField(tg, 5, u"Rod. číslo:"_s, Field::RodCislo1, 6);
    auto *rc2 = new QLineEdit(tenant);
    rc2->setMaxLength(4);
    m_edits.insert(Field::RodCislo2, rc2);
    auto *rcRow = new QHBoxLayout;
    // addField() has already put the first half into cell (5, 1). It is taken out so that the row
    // layout with both halves can stand there.
    tg->removeWidget(rc1);
    rcRow->addWidget(rc1);
    rcRow->addWidget(new QLabel(u"/"_s, tenant));
    rcRow->addWidget(rc2);
    tg->addLayout(rcRow, 5, 1);
    tg->addWidget(new QLabel(u"Dátum narodenia:"_s, tenant), 6, 0);
    m_datumNarod = new QLineEdit(tenant);
    m_datumNarod->setEnabled(false);
    m_datumNarod->setFocusPolicy(Qt::NoFocus);
    tg->addWidget(m_datumNarod, 6, 1);
    root->addWidget(tenant);

    auto *address = new QGroupBox(u"Adresa"_s, this);
    auto *ag = new QGridLayout(address);
    addField(ag, 0, u"PSČ:"_s, Field::PSC, 5);
    addField(ag, 1, u"Obec:"_s, Field::Obec, 252);
    addField(ag, 2, u"Ulica:"_s, Field::Ulica, 250);
    addField(ag, 3, u"Súpisné č.:"_s, Field::SupisneCislo, 10);
    addField(ag, 4, u"Orientačné č.:"_s, Field::OrientacCislo, 10);
    root->addWidget(address);

    const QList<QPushButton *> buttons = CWindowService::addButtonRow(root, this, {u"Uložiť"_s, u"Koniec"_s, u"Pomocník"_s});
    m_ulozit = buttons.at(0);
    m_koniec = buttons.at(1);
    QPushButton *help = buttons.at(2);
    connect(m_ulozit, &QPushButton::clicked, this, [this] { save(); });
    connect(m_koniec, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(326, this); });

    // Tab order as the fields stand (the birth date is no tab stop).
    QWidget *prev = nullptr;
    for (const FieldInfo &i : kFields) {
        QLineEdit *e = m_edits.value(i.field);
        if (prev)
            setTabOrder(prev, e);
        prev = e;
    }

    auto *hl = CFieldHighlighter::install(this);
    for (const FieldInfo &i : kFields) {
        QLineEdit *e = m_edits.value(i.field);
        const Field f = i.field;
        // textEdited comes from the user's typing and not from setText(), which is why setFields()
        // and deriveBirthDate() set m_editing themselves.
        connect(e, &QLineEdit::textEdited, this, [this, f] {
            if (m_loading)
                return;
            m_editing = true;
            if (f == Field::RodCislo1 || f == Field::RodCislo2)
                m_birthNumberTyped = true;
        });
        if (i.digits)
            e->installEventFilter(this);
        if (f != Field::Titul && f != Field::Ulica)
            hl->setCheck(e, [this, f] { return leaveField(f); });
    }
}

TFNajomnikEdit::~TFNajomnikEdit()
{
    try {
        // The model goes before its table, because a statement still reading would keep SQLite
        // from dropping it. An exception must not leave a destructor, hence the catch for
        // everything.
        delete m_model;
        m_model = nullptr;
        CWorkingTable::drop(m_dm.getAdsConnection(), kTable);
    } catch (...) {
        // The working table ends with its connection anyway.
    }
}

QLineEdit *TFNajomnikEdit::addField(QGridLayout *grid, int row, const QString &label, Field f, int maxLength)
{
    auto *e = new QLineEdit(grid->parentWidget());
    e->setMaxLength(maxLength);
    grid->addWidget(new QLabel(label, grid->parentWidget()), row, 0);
    grid->addWidget(e, row, 1);
    m_edits.insert(f, e);
    return e;
}

// Builds the copy anew and can run more than once in a window's life: from openDB() and again from
// save() after a reconnection. m_generation is set last, so a load that throws is not taken for a
// copy on the current connection.
void TFNajomnikEdit::loadWorkingCopy()
{
    try {
        QSqlDatabase db = m_dm.getAdsConnection();
        // The copy of an earlier window (a contract window's tenant among them) goes before any select
        // runs: SQLite refuses to drop a table while a statement of the connection is still reading.
        delete m_model;
        m_model = nullptr;
        CWorkingTable::drop(db, kTable);
        QSqlQuery max = CSqlTenantsPeriods::getNajomnikMaxID().exec(db);
        // Falls back to 1 when the query gives no row. finish() then ends the statement, so it
        // does not stay open while the working table is created and filled.
        const qint64 next = max.next() ? max.value(0).toLongLong() : 1;
        max.finish();
        QSqlQuery ds = CSqlTenantsPeriods::SelectNajomnikByID(m_id).exec(db, false);
        m_table = CControlFields::CreateAdsTableNajomnik(db, kTable);
        CControlFields::setAdsTableNajomnik(ds, next, m_table);
        m_model = new CWorkingTableModel(m_table);
        m_model->select();
        m_generation = m_dm.connectionGeneration();
    } catch (const std::exception &e) {
        throw CKolvaryException(u"TFNajomnikEdit.setTNajomnik "_s + CKolvaryException::classNameOf(e) + u" - "_s
                                + CKolvaryException::messageOf(e));
    }
}

// The edits and flags are touched after the load has succeeded, so when it throws, the typed texts
// and m_editing stay as they were.
void TFNajomnikEdit::openDB()
{
    TFErrorMsg::runGuarded(u"TFNajomnikEdit.openDB"_s, [this] {
        loadWorkingCopy();
        m_loading = true;
        for (const FieldInfo &i : kFields)
            m_edits.value(i.field)->setText(m_model->value(0, QString::fromLatin1(i.column)).toString());
        const QDate d = m_model->value(0, u"DatumNarod"_s).toDate();
        m_datumNarod->setText(d.isValid() ? d.toString(u"dd.MM.yyyy"_s) : QString());
        m_loading = false;
        m_editing = false;
        m_birthNumberTyped = false;
    }, this);
}

TenantFields TFNajomnikEdit::fields() const
{
    TenantFields t;
    for (const FieldInfo &i : kFields)
        *member(t, i.field) = m_edits.value(i.field)->text();
    return t;
}

void TFNajomnikEdit::setFields(const TenantFields &t)
{
    // member() needs an object it may change, hence the copy.
    TenantFields copy = t;
    for (const FieldInfo &i : kFields) {
        QLineEdit *e = m_edits.value(i.field);
        const QString v = *member(copy, i.field);
        // Only a differing text is written, so a check that altered nothing does not mark the row
        // as edited.
        if (e->text() != v) {
            e->setText(v);
            m_editing = true;
        }
    }
}

// Takes the date from both halves of the birth number and marks the row as edited only when the
// shown date really changes.
void TFNajomnikEdit::deriveBirthDate()
{
    const QString date = CBirthNumber::birthDateText(m_edits.value(Field::RodCislo1)->text(),
                                                     m_edits.value(Field::RodCislo2)->text());
    if (m_datumNarod->text() != date) {
        m_datumNarod->setText(date);
        m_editing = true;
    }
}

bool TFNajomnikEdit::leaveField(Field f)
{
    // Leaving for "Koniec" is no reason to complain about the field.
    if (m_closing || focusWidget() == m_koniec)
        return true;
    // The check works on a copy of all the fields, and what it leaves there goes back to the edits
    // once it has passed. After a refusal the edits stay as typed.
    TenantFields t = fields();
    const CFieldCheck c = CTenantChecks::controlField(f, t);
    if (!c.passed) {
        TFErrorMsg::showCheck(c, nullptr, this);
        return false;
    }
    setFields(t);
    // The stored date of birth stays until the clerk types a birth number.
    if ((f == Field::RodCislo1 || f == Field::RodCislo2) && m_birthNumberTyped)
        deriveBirthDate();
    return true;
}

// Stops at the first value the copy refuses and shows the message at its edit. Values written
// before it stay in the copy; the next save writes every field again.
bool TFNajomnikEdit::writeToModel()
{
    const TenantFields t = fields();
    TenantFields copy = t;
    for (const FieldInfo &i : kFields) {
        if (!m_model->setValue(0, QString::fromLatin1(i.column), *member(copy, i.field))) {
            TFErrorMsg::showCheck(m_model->lastRefusal(), m_edits.value(i.field), this);
            return false;
        }
    }
    // A tenant stored without a date of birth gets the one its birth number gives.
    if (m_birthNumberTyped || m_datumNarod->text().isEmpty())
        deriveBirthDate();
    // The date is read back from the text in the window, so the format must be the one openDB()
    // shows it in. An empty text gives an invalid QDate.
    m_model->setValue(0, u"DatumNarod"_s, QDate::fromString(m_datumNarod->text(), u"dd.MM.yyyy"_s));
    return true;
}

bool TFNajomnikEdit::save()
{
    // With nothing changed the dialog is accepted without a post and m_posted is not set, so the
    // caller can tell this from a real save.
    if (!m_editing || !m_model) {
        m_closing = true;
        accept();
        return true;
    }
    // The connection was lost and opened again while the window was open: the working copy went with
    // the old session and is loaded anew (what was typed stays in the fields), unless the tenant's lock
    // could not be taken again because another clerk took or saved the tenant meanwhile.
    if (m_dm.connectionGeneration() != m_generation) {
        if (!TFErrorMsg::runGuardedSave(u"TFNajomnikEdit.openDB"_s, [this] {
                m_dm.refuseWhenLockLost(m_id, u"Najomnik"_s);
                loadWorkingCopy();
            }, this))
            return false;
    }
    // The lambda cannot return from save() itself. ok is set at its very end, so a failed check or
    // an exception leaves it false and nothing is written.
    bool ok = false;
    TFErrorMsg::runGuardedSave(u"TFNajomnikEdit.controllBeforePost"_s, [&] {
        TenantFields t = fields();
        const CTenantChecks::Outcome r = CTenantChecks::controllBeforePost(t, m_dm.getAdsConnection(), m_id);
        // The edits take over the fields as the checks left them before the result is looked at,
        // so the clerk sees them even when the save is refused.
        setFields(t);
        if (!r.check.passed) {
            QLineEdit *field = m_edits.value(r.field);
            TFErrorMsg::showCheck(r.check, field, this);
            if (field)
                field->setFocus();
            return;
        }
        ok = true;
    }, this);
    if (!ok || !writeToModel())
        return false;
    bool done = false;
    TFErrorMsg::runGuardedSave(u"TFNajomnikEdit.post"_s, [&] {
        CSharedTableRules rules(m_dm);
        rules.setConfirm([this](const QString &q) { return CQuestionDialog::askYes(q, CQuestionDialog::Kind::Confirmation, this); });
        if (!rules.post(CSharedTableRules::Table::Najomnik, *m_model)) {
            // A post may fail without a refusal text; the window then stays open with no message
            // from here. The edits keep what was typed and m_editing stays true, so another save
            // fills the copy again.
            const auto &refusal = rules.lastRefusal();
            if (!refusal.isEmpty())
                TFErrorMsg::showMessage(refusal.text, refusal.code, this);
            m_model->revertAll();
            return;
        }
        // A changed identity moves the row to a new ID or to the tenant taken over, which the rules
        // locked for the write. The list action gives back only the lock of the tenant it opened.
        const qint64 posted = m_model->value(0, u"ID"_s).toLongLong();
        if (posted > 0 && posted != m_id)
            m_dm.unlockRecords(posted, u"Najomnik"_s);
        done = true;
    }, this);
    if (!done)
        return false;
    m_posted = true;
    m_editing = false;
    // Set before accept(), so that leaveField() and closeEvent() let the window go without a check
    // or a question.
    m_closing = true;
    accept();
    return true;
}

void TFNajomnikEdit::closeEvent(QCloseEvent *event)
{
    if (m_closing || !m_editing) {
        m_closing = true;
        event->accept();
        return;
    }
    // The event is refused first, so the window stays unless the answer leads to a successful
    // save() or to reject() below.
    event->ignore();
    // save() closes the window itself when it posts.
    if (CEditorClosing::ask(this, [this] { save(); return false; }) == CEditorClosing::Outcome::Discarded) {
        m_closing = true;
        m_editing = false;
        reject();
    }
}

void TFNajomnikEdit::keyPressEvent(QKeyEvent *event)
{
    // QDialog itself would answer Escape with reject(), past the question about unsaved changes;
    // close() goes through closeEvent().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFNajomnikEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *e = qobject_cast<QLineEdit *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys such as Backspace carry no printable text and pass. The typed text is tested as if
        // appended, which is enough because the cursor's place does not matter to an all-digits
        // test: "12" with "a" gives "12a" and the key is swallowed.
        const QString typed = key->text();
        // A digit field takes a character only when the text stays all digits.
        if (e && !typed.isEmpty() && typed.at(0).isPrint()
            && !CFieldValidators::allDigits(e->text() + typed))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
