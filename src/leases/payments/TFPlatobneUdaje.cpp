/*
 * Lets the user page through, edit, add and delete the payments of one lease period, held in a
 * CPaymentsOfPeriod that openDB creates and a completed close releases. The shared form shows one
 * payment at a time; m_current is its index in the list returned by keys(). Edits travel from the
 * fields through collectRow and postCurrent into that object, after controllBeforePost has
 * accepted them. Saving and deleting both finish by closing the window, so closeEvent is where the
 * outcome is decided and handed to the payments object. The lease period and contract values must
 * be set before openDB, which reads them from the base class.
 */
#include "TFPlatobneUdaje.h"

#include "CLeaseQuestions.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace {
// Shared by all instances of the window and readable after one is gone; openDB resets it, so it
// describes the window opened last.
bool g_ulozil = false;
}

bool TFPlatobneUdaje::getUlozil()
{
    return g_ulozil;
}

TFPlatobneUdaje::TFPlatobneUdaje(TDMDefault &dm, QWidget *parent, const QString &inZmluvaTable, const QString &obdobieTable)
    : TFPlatbaForm(dm, false, parent), m_inZmluva(inZmluvaTable), m_obdobie(obdobieTable)
{
    setObjectName(QStringLiteral("FPlatobneUdaje"));
    setPayerTabStopRule(true);
    // The button states are polled twice a second instead of being updated by each field; the
    // timer runs from openDB until the close steps begin.
    m_buttons = new QTimer(this);
    m_buttons->setInterval(500);
    connect(m_buttons, &QTimer::timeout, this, &TFPlatobneUdaje::refreshButtons);
    connect(pridat(), &QPushButton::clicked, this, [this] { TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.Pridat"), [this] { add(); }, this); });
    connect(vymazat(), &QPushButton::clicked, this, [this] { TFErrorMsg::runGuardedSave(QStringLiteral("TFPlatobneUdaje.Vymazat"), [this] { remove(); }, this); });
    connect(ulozit(), &QPushButton::clicked, this, &TFPlatobneUdaje::save);
    connect(scrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v != m_current)
            pageTo(v);
    });
}

TFPlatobneUdaje::~TFPlatobneUdaje() = default;

// Empty before openDB and after a completed close, so callers can ask without testing m_payments.
QList<qint64> TFPlatobneUdaje::keys() const
{
    return m_payments ? m_payments->rowKeys() : QList<qint64>();
}

void TFPlatobneUdaje::openDB(const QString &, const QString &)
{
    g_ulozil = false;
    TFErrorMsg::runGuarded(QStringLiteral("TFPlatobneUdaje.openDB"), [this] {
        m_payments = std::make_unique<CPaymentsOfPeriod>(m_dm, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo, m_inZmluva, m_obdobie);
        m_payments->open();
        m_current = 0;
        updatePaging();
        showCurrent();
        m_buttons->start();
    }, this);
    refreshButtons();
}

// Signals are blocked because setRange and setValue can emit valueChanged, which would lead back
// into pageTo. The index is zero-based and the label one-based: with three payments and m_current
// 1, the range is 0 to 2 and the label reads "2 z 3".
void TFPlatobneUdaje::updatePaging()
{
    const int count = int(keys().size());
    scrollBar()->blockSignals(true);
    scrollBar()->setRange(0, std::max(0, count - 1));
    scrollBar()->setValue(m_current);
    scrollBar()->blockSignals(false);
    scrollBar()->setVisible(!m_pagingHidden && count >= 2);
    pageLabel()->setVisible(!m_pagingHidden);
    pageLabel()->setText(QStringLiteral("%1 z %2").arg(m_current + 1).arg(count));
}

void TFPlatobneUdaje::showCurrent()
{
    const QList<qint64> k = keys();
    if (k.isEmpty())
        return;
    // An index outside the list falls back to the first payment.
    showRow(m_payments->values(k.value(m_current, k.first())));
}

void TFPlatobneUdaje::showEvent(QShowEvent *event)
{
    TFPlatbaForm::showEvent(event);
    field(QStringLiteral("RodCislo1"))->setFocus();
}

void TFPlatobneUdaje::postCurrent()
{
    const QList<qint64> k = keys();
    if (k.isEmpty() || !m_payments)
        return;
    QVariantMap row = collectRow();
    // Before-post rule: a cash payment has no recipient; an account payment takes the chosen account's.
    if (m_mode == 1) {
        row.insert(QStringLiteral("CisloUctuPrijemcu"), QVariant());
        row.insert(QStringLiteral("KodBankyPrijemcu"), QVariant());
        row.insert(QStringLiteral("IbanPrijemcu"), QVariant());
    } else if (m_mode == 2) {
        // The row was collected before this call fills the bank code and IBAN fields, so both have
        // to be copied into it again.
        takeRecipientAccount();
        row.insert(QStringLiteral("KodBankyPrijemcu"), field(QStringLiteral("KodBankyPrijemcu"))->text());
        row.insert(QStringLiteral("IbanPrijemcu"), field(QStringLiteral("IbanPrijemcu"))->text());
    }
    m_payments->setValues(k.value(m_current), row);
    setChanged(false);
}

void TFPlatobneUdaje::refreshButtons()
{
    // A single payment with nothing filled in counts as a change: saving is offered, while adding
    // and deleting are not.
    const bool changed = countryChanged() || isChanged() || (keys().size() == 1 && isBlankPayment());
    pridat()->setEnabled(!changed);
    vymazat()->setEnabled(!changed);
    ulozit()->setEnabled(changed);
}

void TFPlatobneUdaje::pageTo(int number)
{
    if (isChanged()) {
        // The scroll bar has already moved when the check refuses the payment, so it is put back
        // to the one still shown.
        if (!controllBeforePost()) {
            scrollBar()->blockSignals(true);
            scrollBar()->setValue(m_current);
            scrollBar()->blockSignals(false);
            return;
        }
        postCurrent();
    }
    m_current = std::clamp(number, 0, int(keys().size()) - 1);
    updatePaging();
    showCurrent();
}

void TFPlatobneUdaje::add()
{
    if (isChanged()) {
        if (!controllBeforePost())
            return;
        postCurrent();
    }
    m_payments->addPayment();
    m_current = int(keys().size()) - 1;
    m_pagingHidden = true;
    updatePaging();
    showCurrent();
    // Must follow showCurrent, since showing a row clears the changed state; set here, a new
    // payment counts as pending even before anything is typed.
    setChanged(true);
    field(QStringLiteral("RodCislo1"))->setFocus();
}

void TFPlatobneUdaje::remove()
{
    if (CQuestionDialog::ask(CUsersConsolWindowText::getText(5), CQuestionDialog::Buttons::YesNo,
                             CQuestionDialog::Kind::Confirmation, this)
        != CQuestionDialog::Answer::Yes)
        return;
    const QList<qint64> k = keys();
    if (k.isEmpty())
        return;
    m_payments->removePayment(k.value(m_current));
    setChanged(false);
    g_ulozil = true;
    m_closingBySave = false;
    m_closeDone = true; // nothing is pending: close without the question
    close();
}

void TFPlatobneUdaje::save()
{
    if (!(countryChanged() || isChanged() || isBlankPayment()))
        return;
    m_mode = modeNumber();
    // close() runs closeEvent before it returns, so the flag covers just this one close and can be
    // cleared straight after.
    m_closingBySave = true;
    close();
    m_closingBySave = false;
}

void TFPlatobneUdaje::closeEvent(QCloseEvent *event)
{
    bool stay = false;
    // Kept apart from m_closingBySave because answering Yes to the closing question also makes
    // this close a save.
    bool saving = m_closingBySave;
    const bool closed = TFErrorMsg::runGuardedSave(QStringLiteral("TFPlatobneUdaje.FormClose"), [&] {
        if (!m_payments) {
            return;
        }
        if (!m_closeDone && (isChanged() || countryChanged())) {
            bool post = m_closingBySave;
            if (!post) {
                // Abort keeps the window open, No closes without posting the edits, and Yes takes
                // the same path as the save button, including the record check.
                const auto answer = CLeaseQuestions::zmenitUdaje(this);
                if (answer == CQuestionDialog::Answer::Abort) {
                    g_ulozil = false;
                    stay = true;
                    return;
                }
                post = answer == CQuestionDialog::Answer::Yes;
                if (!post)
                    g_ulozil = false;
            }
            if (post) {
                saving = true;
                if (!controllBeforePost()) {
                    g_ulozil = false;
                    stay = true;
                    return;
                }
                m_mode = modeNumber();
                postCurrent();
                g_ulozil = true;
            }
        } else if (m_closingBySave) {
            g_ulozil = true;
        }
        m_buttons->stop();
        // The closing steps run only once the window really closes: a window that stays open keeps
        // its reserved payments.
        const QString failure = m_payments->close(g_ulozil);
        // A failure text from closing is only logged; the window still closes.
        if (!failure.isEmpty())
            qWarning("TFPlatobneUdaje: %s", qPrintable(failure));
        // Once released, a further close event returns early above and is accepted without a
        // question.
        m_payments.reset();
    }, this);
    // A save that failed keeps the window open with what was typed.
    if (!closed && saving && m_payments)
        stay = true;
    if (stay) {
        event->ignore();
        return;
    }
    event->accept();
    TFPlatbaForm::closeEvent(event);
}

