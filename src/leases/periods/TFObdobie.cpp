/*
 * Shows one lease period in a tool window and passes the clerk's input to a CObdobieEditing
 * object, which does the calculating and checking. openDB2 creates that object from the
 * configuration and must run after the period and contract IDs are set. Typing goes through
 * takeText, leaving a field goes through checkField, and showValues then brings corrected and
 * computed values back. Every save runs through closeEvent, which checks, posts or keeps the
 * window open, and leaves the outcome in g_ulozil.
 */
#include "TFObdobie.h"

#include "CBasedConfig.h"
#include "CFieldHighlighter.h"
#include "CGlobalVar.h"
#include "CLeaseQuestions.h"
#include "CQuestionDialog.h"
#include "CHelpFile.h"
#include "CService.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Kept outside the window so the result can be read after the window is gone. All instances share
// it and openDB2 resets it, so it must be read before the next period is opened.
bool g_ulozil = false;
using F = CObdobieEditing::Field;
} // namespace

bool TFObdobie::getUlozil()
{
    return g_ulozil;
}

TFObdobie::TFObdobie(TDMDefault &dm, CWorkingTable &obdobie, QWidget *parent, const QString &placesTable)
    : QDialog(parent, Qt::Tool), m_dm(dm), m_obdobie(obdobie), m_places(placesTable)
{
    setObjectName(QStringLiteral("FObdobie"));
    setWindowTitle(QStringLiteral("Obdobie"));
    auto *root = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Prenajaté obdobie"), this);
    auto *form = new QFormLayout(group);
    // Registering the edit in m_edits is what connects it: the loops for typing, leaving, showing
    // and saving all run over this map.
    const auto add = [&](F f, const char *name, const QString &caption) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        m_edits.insert(f, e);
        form->addRow(caption, e);
        return e;
    };
    add(F::PoplatokNaRok, "DBEdit_PoplatokNadobu", QStringLiteral("Poplatok na dobu [rok]:"))->setMaxLength(10);
    add(F::PrenajateOd, "DBEdit_PredpisOd", QStringLiteral("Predpis od:"));
    // Disabled because the end date is computed from the start and the length.
    add(F::PrenajateDo, "DBEdit_PredpisDo", QStringLiteral("Predpis do:"))->setEnabled(false);
    add(F::Vystaveni, "DBEdit_Vystaveni", QStringLiteral("Dátum vystavenia:"));
    add(F::Splatnost, "DBEdit_Splatnost", QStringLiteral("Dátum splatnosti:"));
    m_sadzba = new QLineEdit(group);
    m_sadzba->setEnabled(false);
    m_canChange = new QCheckBox(group);
    // The box takes focus by mouse only; Tab passes over it.
    m_canChange->setFocusPolicy(Qt::ClickFocus);
    auto *rate = new QHBoxLayout;
    rate->addWidget(m_sadzba);
    rate->addWidget(m_canChange);
    m_sadzbaLabel = new QLabel(QStringLiteral("Ročná sadzba:"), group);
    form->addRow(m_sadzbaLabel, rate);
    m_predpis = new QLineEdit(group);
    m_predpis->setEnabled(false);
    m_predpisLabel = new QLabel(QStringLiteral("Predpis:"), group);
    form->addRow(m_predpisLabel, m_predpis);
    root->addWidget(group);

    auto *buttons = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Pomocník"), this);
    m_ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    for (QPushButton *b : {help, m_ulozit, m_koniec}) {
        // In a QDialog, Enter pressed in a line edit would otherwise trigger an auto-default
        // button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(321, this); });
    connect(m_ulozit, &QPushButton::clicked, this, &TFObdobie::save);
    connect(m_koniec, &QPushButton::clicked, this, &QDialog::close);
    connect(m_canChange, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_editing)
            return;
        // Ticking only gives permission; the rate itself changes at the next field check that
        // recomputes the fee. Unticking throws away all unsaved edits of the period, not just the
        // rate.
        m_editing->setCanChangeSadzba(on);
        m_edits.value(F::Vystaveni)->setEnabled(on);
        if (!on) {
            m_editing->discard();
            showValues();
        }
    });

    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        const F f = it.key();
        // textEdited fires for user input only, so the setText inside does not call this handler
        // again. takeText reads the field rather than t and so receives the text with the comma
        // already replaced.
        connect(it.value(), &QLineEdit::textEdited, this, [this, f, e = it.value()](const QString &t) {
            if (f == F::PrenajateOd && t.contains(QLatin1Char(',')))
                e->setText(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
            takeText(f);
        });
    }
    m_highlighter = CFieldHighlighter::install(this);
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        const F f = it.key();
        m_highlighter->setCheck(it.value(), [this, f] {
            // Going to the Koniec button skips the check, so a clerk can leave with a field half
            // filled. Nothing unchecked is posted this way, because closeEvent runs the full check
            // before it writes.
            if (QApplication::focusWidget() == m_koniec)
                return true;
            return checkField(f);
        });
    }
    // Polls for changes ten times a second, from openDB2 until the window closes.
    m_buttons = new QTimer(this);
    m_buttons->setInterval(100);
    connect(m_buttons, &QTimer::timeout, this, [this] { m_ulozit->setEnabled(m_editing && m_editing->isDirty()); });
}

TFObdobie::~TFObdobie()
{
    // The fields lose their focus while they are destroyed: no check may run on a window going away.
    delete m_highlighter;
}

QLineEdit *TFObdobie::edit(F f) const
{
    return m_edits.value(f);
}

QDate TFObdobie::today() const
{
    // Without a valid shared time the local clock is used, so the checks have a valid day either
    // way.
    const QDateTime now = CGlobalVar::instance().GerverTime();
    return now.isValid() ? now.date() : QDate::currentDate();
}

void TFObdobie::openDB2()
{
    // Reset before anything can fail, so a load that breaks off cannot leave the previous window's
    // success standing.
    g_ulozil = false;
    try {
        const CBasedConfig config;
        CObdobieEditing::Settings s;
        s.tleciaDoba = config.text(CBasedConfig::TleciaDoba);
        s.lehotaSplatnost = config.text(CBasedConfig::LehotaSplatnost);
        s.jednoRazPopl = config.jednoRazPopl();
        m_editing = std::make_unique<CObdobieEditing>(m_dm, m_obdobie, m_places, s);
        m_editing->setEnableUpdateSadzba(m_enableUpdate);
        m_editing->open(m_lehotaId, m_zmlId, CService::toDate(m_zmlOd));
        // A period that already has an amount due gets its issue date locked and the box shown to
        // unlock it; with m_enableUpdate set, the date is open from the start. A period without an
        // amount needs no box.
        const bool hasPredpis = m_editing->hasPredpis();
        m_canChange->setVisible(hasPredpis);
        m_edits.value(F::Vystaveni)->setEnabled(!hasPredpis || m_enableUpdate);
        showValues();
        m_ulozit->setEnabled(false);
        m_buttons->start();
    } catch (const std::exception &) {
        // The window shows what could be loaded.
    }
}

void TFObdobie::showValues()
{
    // Needs m_editing to be set. Unchanged fields are skipped because setText would move the
    // cursor to the end. Setting text from code does not emit textEdited, so showing values never
    // marks the period dirty.
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        const QString t = m_editing->text(it.key());
        if (it.value()->text() != t)
            it.value()->setText(t);
    }
    m_sadzba->setText(m_editing->sadzbaText());
    m_predpis->setText(m_editing->predpisText());
    m_sadzbaLabel->setText(m_editing->sadzbaLabel());
    m_predpisLabel->setText(m_editing->predpisLabel());
}

void TFObdobie::takeText(F f)
{
    if (m_editing)
        m_editing->setText(f, m_edits.value(f)->text());
}

bool TFObdobie::checkField(F f)
{
    if (!m_editing)
        return true;
    // Stays false if the guarded block throws, so an error counts as a failed check.
    bool ok = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFObdobie.CheckFillComponents"), [&] {
        takeText(f);
        const CPlatbaCheck c = m_editing->check(f, today());
        // Shown before any message, since one check can alter other fields: a new length also
        // moves the end date and the amount.
        showValues();
        if (!c.passed) {
            TFErrorMsg::showMessage(c.text, c.code, this);
            m_edits.value(f)->setFocus();
        }
        ok = c.passed;
    }, this);
    return ok;
}

bool TFObdobie::controllBeforePost()
{
    bool ok = false;
    TFErrorMsg::runGuardedSave(QStringLiteral("TFObdobie.controllBeforePost"), [&] {
        for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
            m_editing->setText(it.key(), it.value()->text());
        // Only a starting value; checkAll overwrites it when a check fails, and it is not read
        // otherwise.
        F failed = F::PoplatokNaRok;
        const CPlatbaCheck c = m_editing->checkAll(today(), &failed);
        showValues();
        if (!c.passed) {
            TFErrorMsg::showMessage(c.text, c.code, this);
            m_edits.value(failed)->setFocus();
            // This check was not started by leaving the field, so the error mark has to be set
            // here.
            if (CFieldHighlighter *h = CFieldHighlighter::of(m_edits.value(failed)))
                h->markError(m_edits.value(failed));
        }
        ok = c.passed;
    }, this);
    return ok;
}

void TFObdobie::save()
{
    // close() runs closeEvent before it returns, so the flag covers just this one attempt. If the
    // save is refused, a later close asks the question again.
    m_closingBySave = true;
    close();
    m_closingBySave = false;
}

void TFObdobie::closeEvent(QCloseEvent *event)
{
    bool stay = false;
    // Without changes there is no question and no write. Otherwise the Uložiť button posts
    // directly, while other ways of closing ask first: Abort keeps the window, No discards, Yes
    // posts.
    if (m_editing && m_editing->isDirty()) {
        bool post = m_closingBySave;
        if (!post) {
            const auto answer = CLeaseQuestions::zmenitUdaje(this);
            if (answer == CQuestionDialog::Answer::Abort) {
                g_ulozil = false;
                stay = true;
            } else if (answer == CQuestionDialog::Answer::No) {
                m_editing->discard();
                g_ulozil = false;
            }
            post = answer == CQuestionDialog::Answer::Yes;
        }
        if (post) {
            // The write is tried only after the checks pass. A failure of either keeps the window
            // open with the typed values.
            if (controllBeforePost()
                && TFErrorMsg::runGuardedSave(QStringLiteral("TFObdobie.Button_UlozitClick"), [this] { m_editing->post(); }, this)) {
                g_ulozil = true;
            } else {
                stay = true;
            }
        }
    }
    // Must come before the placeholder is dropped: while the window stays open, the new period may
    // still be saved.
    if (stay) {
        event->ignore();
        return;
    }
    // A new period that was not saved leaves no placeholder behind.
    if (!g_ulozil && m_editing)
        TFErrorMsg::runGuarded(QStringLiteral("TFObdobie.FormClose"), [this] { m_editing->dropNewPlaceholder(); }, this);
    m_buttons->stop();
    event->accept();
    QDialog::closeEvent(event);
}

void TFObdobie::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Focus moves first, so the check of the field being left is skipped. QDialog would answer
        // Escape with reject(); close() takes the same path as the Koniec button, including the
        // question.
        m_koniec->setFocus();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
