/*
 * Shows the organisation's record in a dialog and saves it, leaving loading, checks and writing to
 * COrganizaciaRecord. openDB() has to be called after construction to fill the fields. The loaded
 * values are kept beside the edits, and the difference between the two decides whether saving is
 * offered and whether closing asks first. Both the save button and the closing question go through
 * saveChecked(). Once m_closing is set, leaving a field is no longer checked and the window closes
 * without asking.
 */
#include "CWindowService.h"
#include "TFOrgatnizacia.h"

#include "CEditorClosing.h"
#include "CFieldHighlighter.h"
#include "CHelpFile.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct FieldInfo {
    COrganizaciaRecord::Field field;
    const char *label;
    int maxLength;
};

using F = COrganizaciaRecord::Field;

// The order here is the order of the rows and of the tab key. For the padded codes the length
// limit equals the padded width, such as 5 for PSC, so an entry cannot be longer than its check
// expects.
const FieldInfo kFields[] = {
    {F::Obec, "Meno organizácie:", 250},   {F::MenoPriezviskoStaros, "Meno starostu:", 250},
    {F::Ulica, "Ulica:", 250},             {F::SupisneCislo, "Súpisné číslo:", 10},
    {F::OrientacCislo, "Orientačné číslo:", 10}, {F::PSC, "PSC:", 5},
    {F::ICO, "IČO:", 8},                   {F::DIC, "DIČ:", 10},
    {F::KodObce, "Kód obce:", 6},
};

} // namespace

TFOrgatnizacia::TFOrgatnizacia(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"FOrgatnizacia"_s);
    setWindowTitle(u"Organizácia"_s);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    QWidget *prev = nullptr;
    for (const FieldInfo &i : kFields) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(i.maxLength);
        // The validator stops other characters while typing but lets the field be empty; whether
        // it may stay empty is decided by the check.
        if (COrganizaciaRecord::digitsOnly(i.field))
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
        grid->addWidget(new QLabel(QString::fromUtf8(i.label), this), row, 0);
        grid->addWidget(e, row, 1);
        ++row;
        m_edits.insert(i.field, e);
        if (prev)
            setTabOrder(prev, e);
        prev = e;
    }
    root->addLayout(grid);

    const QList<QPushButton *> buttons = CWindowService::addButtonRow(root, this, {u"Uložiť"_s, u"Koniec"_s, u"Pomocník"_s});
    m_ulozit = buttons.at(0);
    m_koniec = buttons.at(1);
    QPushButton *help = buttons.at(2);
    m_ulozit->setEnabled(false);

    connect(m_ulozit, &QPushButton::clicked, this, [this] { save(); });
    connect(m_koniec, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(3210, this); });

    auto *hl = CFieldHighlighter::install(this);
    for (const FieldInfo &i : kFields) {
        QLineEdit *e = m_edits.value(i.field);
        const Field f = i.field;
        // "Uložiť" is offered exactly while the record differs from what was loaded.
        connect(e, &QLineEdit::textChanged, this, [this] { m_ulozit->setEnabled(isEditing()); });
        // The two fields left out have no rule in controlField(), so a check on leaving them could
        // not fail.
        if (f != F::Ulica && f != F::OrientacCislo)
            hl->setCheck(e, [this, f] { return leaveField(f); });
    }
    resize(440, 0);
}

void TFOrgatnizacia::openDB()
{
    TFErrorMsg::runGuarded(u"TFOrgatnizacia.openDB"_s, [this] {
        const COrganizaciaRecord::Loaded l = COrganizaciaRecord::load(m_dm.getAdsConnection());
        m_id = l.id;
        // Has to come before setFields(), because every changed edit compares itself with m_loaded
        // at once. The button may switch on while the fields are filled one by one, and the last
        // change switches it off again.
        m_loaded = l.fields;
        setFields(l.fields);
    }, this);
}

COrganizaciaRecord::Fields TFOrgatnizacia::fields() const
{
    COrganizaciaRecord::Fields v;
    for (const FieldInfo &i : kFields)
        v[i.field] = m_edits.value(i.field)->text();
    return v;
}

void TFOrgatnizacia::setFields(const COrganizaciaRecord::Fields &v)
{
    for (const FieldInfo &i : kFields) {
        QLineEdit *e = m_edits.value(i.field);
        // Setting the text again would move the cursor and clear the undo history, so fields that
        // padding did not alter are left alone.
        if (e->text() != v[i.field])
            e->setText(v[i.field]);
    }
}

// Compares text, so padding counts as a change: a loaded PSC of "1234" turns into "01234" when the
// field is left, and saving is then offered.
bool TFOrgatnizacia::isEditing() const
{
    return fields() != m_loaded;
}

bool TFOrgatnizacia::leaveField(Field f)
{
    // Going to "Koniec" must not be held up by a wrong value, since the user may want to drop the
    // changes.
    if (m_closing || focusWidget() == m_koniec)
        return true;
    COrganizaciaRecord::Fields v = fields();
    const CFieldCheck c = COrganizaciaRecord::controlField(f, v);
    // The padded value is shown before the result is looked at.
    setFields(v);
    if (!c.passed) {
        TFErrorMsg::showCheck(c, nullptr, this);
        return false;
    }
    return true;
}

// Returns true only when the record was written. A failed check puts the focus on the field at
// fault and leaves the window open.
bool TFOrgatnizacia::saveChecked()
{
    COrganizaciaRecord::Fields v = fields();
    const COrganizaciaRecord::Outcome r = COrganizaciaRecord::controllBeforePost(v);
    setFields(v);
    if (!r.check.passed) {
        QLineEdit *e = m_edits.value(r.field);
        TFErrorMsg::showCheck(r.check, e, this);
        e->setFocus();
        return false;
    }
    return TFErrorMsg::runGuardedSave(u"TFOrgatnizacia.Button_UlozitClick"_s, [&] {
        // If the write throws, neither member is changed, so the record still counts as edited and
        // can be saved again.
        m_id = COrganizaciaRecord::save(m_dm, m_id, v);
        m_loaded = v;
    }, this);
}

bool TFOrgatnizacia::save()
{
    // Without changes nothing is written and the window stays open.
    if (!isEditing() || !saveChecked())
        return false;
    m_closing = true;
    accept();
    return true;
}

void TFOrgatnizacia::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isEditing()) {
        m_closing = true;
        QDialog::closeEvent(event);
        return;
    }
    // The close is refused first, and done() ends the dialog only after an answer. With Stay,
    // m_closing is still false, so the checks go on working.
    event->ignore();
    const auto outcome = CEditorClosing::ask(this, [this] { return saveChecked(); });
    if (outcome == CEditorClosing::Outcome::Stay)
        return;
    m_closing = true;
    done(outcome == CEditorClosing::Outcome::Saved ? Accepted : Rejected);
}

// Escape is kept from QDialog, which would reject the dialog at once.
void TFOrgatnizacia::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The field left by Escape is not checked (the field highlighter sees the key first).
        CWindowService::escapeStepsBack(this, m_ulozit);
        return;
    }
    QDialog::keyPressEvent(event);
}
