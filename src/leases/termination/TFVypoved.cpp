/*
 * Shows the session's contract and notice in a dialog and keeps the values as loaded; comparing
 * the fields with them decides whether there is anything to save. The save button and the question
 * asked on closing take the same path, runChecks() and then writeSave(), which hands the values to
 * the session. m_closing marks an end already decided: it is set before the window closes, so
 * neither the date check nor the question about changes gets in the way. m_zmluvaId must be set
 * before openDB() runs.
 */
#include "CWindowService.h"
#include "TFVypoved.h"

#include "CErrorText.h"
#include "CEditorClosing.h"
#include "CFieldHighlighter.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CService.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Applied when saving, since QPlainTextEdit has no length limit of its own: of 850 characters
// typed, the first 800 are stored.
constexpr int kDovodLength = 800;
}

TFVypoved::TFVypoved(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_session(dm)
{
    setObjectName(u"FVypoved"_s);
    setWindowTitle(u"Výpoveď"_s);
    auto *root = new QVBoxLayout(this);

    auto *group = new QGroupBox(u"Zmluva"_s, this);
    auto *g = new QGridLayout(group);
    m_cislo = new QLineEdit(group);
    m_zmlOd = new QLineEdit(group);
    m_zmlDo = new QLineEdit(group);
    m_cislo->setEnabled(false);
    m_zmlOd->setEnabled(false);
    m_zmlDo->setMaxLength(10);
    g->addWidget(new QLabel(u"Číslo:"_s, group), 0, 0);
    g->addWidget(m_cislo, 0, 1);
    g->addWidget(new QLabel(u"Uzatvorená dňa:"_s, group), 1, 0);
    g->addWidget(m_zmlOd, 1, 1);
    g->addWidget(new QLabel(u"Vypovedaná dňa:"_s, group), 2, 0);
    g->addWidget(m_zmlDo, 2, 1);
    root->addWidget(group);

    root->addWidget(new QLabel(u"Odôvodnenie:"_s, this));
    m_dovod = new QPlainTextEdit(this);
    // Without this, Tab would be typed into the text and the keyboard could not move on to the
    // next control.
    m_dovod->setTabChangesFocus(true);
    root->addWidget(m_dovod);

    auto *reasons = new QHBoxLayout;
    m_zrusenie = new QRadioButton(u"Zrušenie hrob.miest"_s, this);
    m_ine = new QRadioButton(u"Iné"_s, this);
    // Both radio buttons share the dialog as parent, which makes them exclude each other without a
    // button group.
    m_ine->setChecked(true);
    reasons->addWidget(m_zrusenie);
    reasons->addWidget(m_ine);
    reasons->addStretch();
    root->addLayout(reasons);

    // The buttons come back in the order of these captions, and the indexes below depend on it.
    const QList<QPushButton *> buttons =
        CWindowService::addButtonRow(root, this, {u"Uložiť"_s, u"Vymazať"_s, u"Koniec"_s, u"Pomocník"_s});
    m_ulozit = buttons.at(0);
    m_vymazat = buttons.at(1);
    m_koniec = buttons.at(2);
    QPushButton *help = buttons.at(3);
    // Stays disabled until openDB() has learned from canDelete() that a stored notice exists.
    m_vymazat->setEnabled(false);

    connect(m_ulozit, &QPushButton::clicked, this, [this] { save(); });
    connect(m_vymazat, &QPushButton::clicked, this, [this] { deleteNotice(); });
    connect(m_koniec, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [this] { CHelpFile::open(321, this); });
    // The notice row is given back (its reservation removed when unused) whichever way the window ends.
    connect(this, &QDialog::finished, this, [this] { finish(); });

    setTabOrder(m_zmlDo, m_dovod);
    auto *hl = CFieldHighlighter::install(this);
    hl->setCheck(m_zmlDo, [this] {
        // The date is not checked while the window is closing or when the focus has gone to the
        // Koniec button; otherwise an invalid date would hold back a user who only wants to leave.
        if (m_closing || focusWidget() == m_koniec)
            return true;
        return checkDate();
    });
    m_zmlDo->installEventFilter(this);
    resize(460, 360);
}

// Covers a window destroyed without having emitted finished. After a normal end the call has no
// effect, because the session no longer holds a lock.
TFVypoved::~TFVypoved()
{
    finish();
}

void TFVypoved::finish()
{
    TFErrorMsg::runGuarded(u" >> TFVypoved.closeForm"_s, [this] { m_session.close(); }, this);
}

void TFVypoved::openDB()
{
    TFErrorMsg::runGuarded(u"TFVypoved.openDB"_s, [this] {
        // Text that is not a number gives 0, which the session reports as Missing, so it ends in
        // the same message as an unknown ID.
        const qint64 id = m_zmluvaId.toLongLong();
        const CVypovedSession::Opened opened = m_session.open(id);
        if (opened == CVypovedSession::Opened::Missing)
            throw CKolvaryException(u"Zmluva "_s + m_zmluvaId + u" neexistuje."_s);
        const CVypovedSession::Contract &c = m_session.contract();
        m_cislo->setText(c.cislo);
        m_zmlOd->setText(CService::dateToStr(c.zmlOd));
        m_zmlDo->setText(CService::dateToStr(c.zmlDo));
        // Taken from the field and not from the contract, so that isEditing() compares two texts
        // that went through the same widget.
        m_loadedDate = m_zmlDo->text();
        if (opened == CVypovedSession::Opened::NoticeLocked) {
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(53), u"53"_s, this);
            m_closeSelf = true;
            // Everything that could change or save data is switched off, because the session holds
            // no notice now. The Koniec button stays usable until the timer closes the window.
            for (QWidget *w : std::initializer_list<QWidget *>{m_zmlDo, m_dovod, m_zrusenie, m_ine, m_ulozit, m_vymazat})
                w->setEnabled(false);
            // With this as its context, the timer does not fire into a window that has been
            // destroyed in the meantime.
            QTimer::singleShot(500, this, [this] {
                m_closing = true;
                close();
            });
            return;
        }
        m_dovod->setPlainText(m_session.dovod());
        m_loadedDovod = m_session.dovod();
        const bool isNew = m_session.isNewNotice();
        // Only a stored 0 selects the cancellation. A new notice, a stored 1 and a missing kind
        // (-1) all show Iné.
        if (!isNew && m_session.dovodInt() == 0)
            m_zrusenie->setChecked(true);
        else
            m_ine->setChecked(true);
        m_loadedIne = m_ine->isChecked();
        // A stored notice keeps its reason kind.
        m_zrusenie->setEnabled(isNew);
        m_ine->setEnabled(isNew);
        m_vymazat->setEnabled(m_session.canDelete());
    }, this);
}

bool TFVypoved::isEditing() const
{
    // Without an open notice nothing could be saved, so a missing or locked one lets the window
    // close without a question.
    if (!m_session.isOpen())
        return false;
    // In a new notice with an empty reason, switching the radio button alone does not count as a
    // change, and the window closes without asking.
    return m_zmlDo->text() != m_loadedDate || m_dovod->toPlainText() != m_loadedDovod
        || (m_session.isNewNotice() && m_ine->isChecked() != m_loadedIne && !m_dovod->toPlainText().isEmpty());
}

bool TFVypoved::checkDate()
{
    QString text = m_zmlDo->text();
    const CFieldCheck c = CVypovedSession::checkEndDate(text, m_session.contract().zmlOd);
    // Written back only when the completion changed something, since setText() moves the cursor to
    // the end and drops the undo history.
    if (text != m_zmlDo->text())
        m_zmlDo->setText(text);
    if (!c.passed) {
        TFErrorMsg::showCheck(c, m_zmlDo, this);
        m_zmlDo->setFocus();
        return false;
    }
    return true;
}

// Stops at the first failure, so the user gets one message at a time and the focus lands on the
// field it concerns.
bool TFVypoved::runChecks()
{
    if (!checkDate())
        return false;
    const CFieldCheck r = CVypovedSession::checkReason(m_dovod->toPlainText());
    if (!r.passed) {
        TFErrorMsg::showCheck(r, m_dovod, this);
        m_dovod->setFocus();
        return false;
    }
    return true;
}

bool TFVypoved::writeSave()
{
    const bool contractEdited = m_zmlDo->text() != m_loadedDate;
    // A new notice counts as edited in any case, so its reserved row is filled in the same save as
    // the contract's date.
    const bool noticeEdited = m_dovod->toPlainText() != m_loadedDovod || m_session.isNewNotice();
    const auto reason = m_zrusenie->isChecked() ? CVypovedSession::Reason::Cancellation : CVypovedSession::Reason::Other;
    return TFErrorMsg::runGuardedSave(u"TFVypoved.Button_UlozitClick"_s, [&] {
        m_session.save(contractEdited, CService::toDate(m_zmlDo->text()), noticeEdited,
                       m_dovod->toPlainText().left(kDovodLength), reason);
        // These follow the session's save inside the guarded call: if it throws, they are skipped
        // and the input still counts as unsaved.
        m_loadedDate = m_zmlDo->text();
        m_loadedDovod = m_dovod->toPlainText();
        m_loadedIne = m_ine->isChecked();
    }, this);
}

bool TFVypoved::save()
{
    // With nothing changed, saving just closes the window and runs no checks, so an untouched new
    // notice is not refused for its empty reason.
    if (!isEditing()) {
        m_closing = true;
        close();
        return true;
    }
    if (!runChecks() || !writeSave())
        return false;
    m_closing = true;
    accept();
    return true;
}

void TFVypoved::deleteNotice()
{
    // Keeps the rule also for a call that does not come from the button itself.
    if (!m_vymazat->isEnabled())
        return;
    // Tells a refusal by the position rule, which is reported inside the guarded call, apart from
    // a read that failed.
    bool refused = false;
    // A read that failed (the lost connection's 54) has been told: nothing is asked after it.
    const bool read = TFErrorMsg::runGuardedSave(u"TFVypoved.Button_VymazatClick"_s, [&] {
        const CEditCheck c = m_session.prepareDelete();
        if (!c.passed) {
            TFErrorMsg::showMessage(c.text, c.code, this);
            refused = true;
        }
    }, this);
    if (!read || refused)
        return;
    if (CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this)) {
        try {
            // Time has passed while the question was open, so the session may refuse here although
            // prepareDelete() had agreed; the window then stays open.
            const CEditCheck c = m_session.deleteNotice();
            if (!c.passed) {
                TFErrorMsg::showMessage(c.text, c.code, this);
                return;
            }
        } catch (const std::exception &e) {
            // Refused, or stopped by the lost connection: nothing was deleted and the window stays.
            if (TFErrorMsg::showSaveRefusal(e, u"TFVypoved.Button_VymazatClick"_s, this))
                return;
            QMessageBox::critical(this, windowTitle(), CUsersConsolWindowText::getText(11));
        }
    }
    m_closing = true;
    close();
}

void TFVypoved::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isEditing()) {
        m_closing = true;
        event->accept();
        // The base class rejects a visible dialog, which emits finished and so releases the notice
        // through finish().
        QDialog::closeEvent(event);
        return;
    }
    // Refused first, so the window survives while the question is shown; Stay needs nothing more,
    // and the other answers end it through done().
    event->ignore();
    const auto outcome = CEditorClosing::ask(this, [this] { return runChecks() && writeSave(); });
    if (outcome == CEditorClosing::Outcome::Stay)
        return;
    m_closing = true;
    // The result tells the caller of the dialog whether the changes were saved on the way out.
    done(outcome == CEditorClosing::Outcome::Saved ? Accepted : Rejected);
}

void TFVypoved::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close(), and so through closeEvent() with its question, instead of the
    // direct reject() that QDialog would call.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFVypoved::eventFilter(QObject *watched, QEvent *event)
{
    // A comma typed into the date becomes a full stop.
    if (watched == m_zmlDo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->text() == u","_s) {
            // insert() puts the full stop at the cursor or over the selection, and returning true
            // drops the original key. Pasted commas do not pass here; checkDate() replaces those.
            m_zmlDo->insert(u"."_s);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
