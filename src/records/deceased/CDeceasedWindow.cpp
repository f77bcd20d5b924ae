/*
 * Shows one person a page in a form, has the typed values checked and written, and runs the paging
 * and closing around that. Typing, the register fill and a value completed by a field check set
 * the editing flag in pages(); confirmCurrent then hands the form's values to confirmPage before
 * the page is paged away from or saved. Koniec, Esc and the close box all meet in requestClose,
 * which ends in finish. Two flags, m_moving and m_returning, keep bar moves and focus changes made
 * by the code from being handled as the user's. The pages must be loaded before afterOpen is
 * called.
 */
#include "CDeceasedWindow.h"

#include "CDeceasedPageForm.h"
#include "CErrorText.h"
#include "CFieldHighlighter.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CSilentAbort.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"
#include "TFImportZomrely.h"
#include "TDMDefault.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// pages() is pure virtual and belongs to the subclass, so the constructor uses it only inside
// lambdas that run later; calling it directly here would come before the subclass exists. The same
// holds for the rules set up by wireChecks.
CDeceasedWindow::CDeceasedWindow(TDMDefault &dm, const QString &checkTrail, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_checkTrail(checkTrail)
{
    setWindowTitle(QStringLiteral("Zosnulý"));
    m_form = new CDeceasedPageForm(this);
    m_label = new QLabel(QStringLiteral("1 z 1"), this);
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setPageStep(1);
    m_bar->hide();
    m_udaje = new QPushButton(QStringLiteral("Údaje"), this);
    m_help = new QPushButton(QStringLiteral("Pomocník"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    m_ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    m_vymazat = new QPushButton(QStringLiteral("Vymazať"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field would
    // then press one of them.
    for (QPushButton *b : {m_udaje, m_help, m_koniec, m_ulozit, m_vymazat})
        b->setAutoDefault(false);

    auto *paging = new QHBoxLayout;
    paging->addWidget(m_label);
    paging->addWidget(m_bar, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_udaje);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_vymazat);
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_koniec);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(paging);
    layout->addLayout(buttons);

    connect(m_form, &CDeceasedPageForm::edited, this, [this] { pages().setEditing(true); });
    connect(m_form, &CDeceasedPageForm::emptiedByEscape, this, [this] { m_vymazat->setFocus(); });
    connect(m_ulozit, &QPushButton::clicked, this, [this] { TFErrorMsg::runGuardedSave(m_checkTrail, [this] { next(); }, this); });
    connect(m_koniec, &QPushButton::clicked, this, &CDeceasedWindow::requestClose);
    connect(m_vymazat, &QPushButton::clicked, this, &CDeceasedWindow::deleteWithQuestion);
    connect(m_udaje, &QPushButton::clicked, this, &CDeceasedWindow::fillFromRegister);
    connect(m_help, &QPushButton::clicked, this, [this] { CHelpFile::open(324, this); });
    // Fires for the user's moves and for setValue alike. m_moving filters out the moves made by
    // showPage and by the refusal below, and a value equal to the current page needs no work.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_moving || value == pages().currentPage())
            return;
        TFErrorMsg::runGuarded(m_checkTrail, [this, value] {
            // The bar moves one page at a time however far it was dragged: from page 0, a drag to
            // 3 gives step 1 and shows page 1. showPage then sets the bar back to the page really
            // shown.
            const int step = value > pages().currentPage() ? 1 : -1;
            if (confirmCurrent()) {
                showPage(pages().currentPage() + step);
                return;
            }
            // Refused: the bar returns to the page shown, which keeps what was typed.
            m_moving = true;
            m_bar->setValue(pages().currentPage());
            m_moving = false;
        }, this);
    });
    // The editing flag changes in several places without telling the window, so the save button is
    // refreshed twice a second instead of at each change.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &CDeceasedWindow::updateButton);
    CFieldHighlighter::install(this);
    wireChecks();
}

void CDeceasedWindow::setHroboveMiestoID(const QString &id, int pocetPoch)
{
    // A failed conversion leaves 0, which could pass for an ID, so it is replaced by -1. " 42 "
    // gives 42; an empty text or "12a" gives -1.
    bool ok = false;
    m_placeId = id.trimmed().toLongLong(&ok);
    if (!ok)
        m_placeId = -1;
    m_pocetPoch = pocetPoch;
}

// The range is set before showPage moves the bar, since a value outside the range would be
// clamped. Three pages give the range 0 to 2; none or one gives 0 to 0 and a hidden bar.
void CDeceasedWindow::afterOpen()
{
    m_form->setPlace(pages().place());
    const int n = pages().pageCount();
    m_bar->setVisible(n >= 2);
    m_bar->setRange(0, std::max(0, n - 1));
    showPage(0);
    m_udaje->setVisible(pages().registerHasRows());
    m_timer.start();
}

// The page object moves first, and the rest is read back from it, so form, bar and label follow
// the page it really shows. Its move also ends the edit state, so unconfirmed edits must be
// settled before this is called.
void CDeceasedWindow::showPage(int page)
{
    pages().showPage(page);
    m_form->setValues(pages().pageValues(pages().currentPage()));
    m_moving = true;
    m_bar->setValue(pages().currentPage());
    m_moving = false;
    // Pages count from 0 inside and from 1 on the label: page 1 of 3 reads "2 z 3". With no pages
    // the total is raised to 1, giving "1 z 1".
    m_label->setText(QStringLiteral("%1 z %2").arg(pages().currentPage() + 1).arg(std::max(1, pages().pageCount())));
    updateButton();
}

void CDeceasedWindow::updateButton()
{
    // With three pages, pages 0 and 1 offer "Ďalej", which stays enabled because moving on needs
    // no edit. Page 2 offers "Uložiť", enabled only while the page is being edited.
    const bool more = pages().currentPage() < pages().pageCount() - 1;
    m_ulozit->setText(more ? QStringLiteral("Ďalej") : QStringLiteral("Uložiť"));
    m_ulozit->setEnabled(more || pages().isEditing());
}

// The message comes first, and only after it is the field marked and given the focus, so the focus
// ends in the field to be mended. A column without a field in the form gets the message alone.
void CDeceasedWindow::showFailure(const CFieldCheck &check, const QString &column)
{
    TFErrorMsg::showMessage(check.text(), check.code, this);
    if (QLineEdit *f = m_form->field(column)) {
        if (CFieldHighlighter *h = CFieldHighlighter::of(f))
            h->markError(f);
        returnTo(f);
    }
}

void CDeceasedWindow::returnTo(QWidget *field)
{
    // The field left for the failed one is not checked on the way back: two failing fields would
    // otherwise send the focus to each other for ever.
    m_returning = true;
    field->setFocus();
    m_returning = false;
}

// Returns true only when the page may be left. Each false has already been explained to the user,
// so callers simply stay on the page. The form is not touched on failure and keeps what was typed.
bool CDeceasedWindow::confirmCurrent()
{
    DeceasedPage values = m_form->values();
    QString failed;
    CFieldCheck check;
    try {
        check = pages().confirmPage(values, &failed);
    } catch (const CSilentAbort &) {
        // Passed on without a message, so that the guard around the caller deals with it; the
        // general handler below would report it as an unexpected error.
        throw;
    } catch (const std::exception &e) {
        // A refusal that showRefusal recognises has been shown by it, so the unexpected-error
        // message is kept for everything else.
        if (TFErrorMsg::showRefusal(e, this))
            return false;
        TFErrorMsg::showMessage(QStringLiteral("TFZosnuly.controllBeforePost>> ") + QString::fromUtf8(e.what()),
                                TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
        return false;
    }
    if (!check.passed) {
        showFailure(check, failed);
        return false;
    }
    // confirmPage may have completed the values in place, so they go back into the form to match
    // what was checked.
    m_form->setValues(values);
    return true;
}

// Before the last page the current one is confirmed even if nothing was edited, then the next is
// shown with the focus in its first birth number field. On the last page only an edited page is
// confirmed, and the window closes.
void CDeceasedWindow::next()
{
    const int current = pages().currentPage();
    if (current < pages().pageCount() - 1) {
        if (!confirmCurrent())
            return;
        showPage(current + 1);
        m_form->field(QStringLiteral("RodCislo1"))->setFocus();
        return;
    }
    if (pages().isEditing() && !confirmCurrent())
        return;
    finish();
}

// Without edits the window closes unasked. With edits, Yes writes the page and closes only if that
// worked, No drops them and closes, and any other answer keeps the window open with the edits
// intact.
void CDeceasedWindow::requestClose()
{
    if (m_finished)
        return;
    if (pages().isEditing()) {
        const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QStringLiteral("?"),
                                                 CQuestionDialog::Buttons::YesNoAbort,
                                                 CQuestionDialog::Kind::Confirmation, this);
        if (answer == CQuestionDialog::Answer::Yes) {
            // Stays false when the check refuses and also when an exception cuts confirmCurrent
            // short, so neither case can close the window over unsaved values.
            bool ok = false;
            TFErrorMsg::runGuardedSave(m_checkTrail, [&] { ok = confirmCurrent(); }, this);
            if (!ok)
                return;
        } else if (answer == CQuestionDialog::Answer::No) {
            // The edits are dropped before the hook runs, so answeredNo finds the pages already
            // without them.
            pages().discard();
            answeredNo();
        } else {
            answeredCancel();
            return;
        }
    }
    finish();
}

// Runs the subclass's clean-up once and then ends the dialog. The timer stops first because its
// tick reads pages(). If the clean-up fails, m_finished stays false and the window stays open, so
// closing can be tried again.
void CDeceasedWindow::finish()
{
    if (m_finished)
        return;
    m_timer.stop();
    if (!TFErrorMsg::runGuarded(QStringLiteral("TFZosnuly.FormClose"), [this] { cleanUp(); }, this))
        return;
    m_finished = true;
    QDialog::done(QDialog::Accepted);
}

// QDialog calls this for Esc; sending it to requestClose puts the question about unsaved edits in
// the way there too.
void CDeceasedWindow::reject()
{
    requestClose();
}

void CDeceasedWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finished) {
        // The event is refused first because requestClose may keep the window open; when it does
        // close, finish ends the dialog itself. Once m_finished is set, close events pass to the
        // base class.
        event->ignore();
        requestClose();
        return;
    }
    QDialog::closeEvent(event);
}

void CDeceasedWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Ending the dialog waits for the event loop, since done called inside the show event would
    // come before showing is complete. m_finished is set directly, so this way out skips cleanUp
    // and gives Rejected, unlike finish.
    if (m_selfClose)
        QTimer::singleShot(0, this, [this] {
            m_finished = true;
            QDialog::done(QDialog::Rejected);
        });
}

void CDeceasedWindow::fillFromRegister()
{
    // Asked again although afterOpen hides the button for an empty register: the register may have
    // changed since, and the method can be called without the button.
    if (!pages().registerHasRows()) {
        TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(62), QStringLiteral("62"), this);
        return;
    }
    {
        // The picker is destroyed at the end of this block; its result is read afterwards through
        // static getters, which don't need the object.
        TFImportZomrely pick(m_dm, this);
        pick.openDB();
        pick.exec();
    }
    if (!TFImportZomrely::getVybral())
        return;
    // Starting from the form's present values keeps the columns the register doesn't supply, such
    // as the burial date and Hlbka. The fourteen below are overwritten with whatever the pick
    // returned.
    DeceasedPage v = m_form->values();
    v.insert(QStringLiteral("RodCislo1"), TFImportZomrely::getGrod1());
    v.insert(QStringLiteral("RodCislo2"), TFImportZomrely::getGrod2());
    v.insert(QStringLiteral("Meno"), TFImportZomrely::getGmeno());
    v.insert(QStringLiteral("Priezvisko"), TFImportZomrely::getGpriezvisko());
    // The page calls this column Roden, while the register's lists call it Rodeny.
    v.insert(QStringLiteral("Roden"), TFImportZomrely::getGroden());
    v.insert(QStringLiteral("DatumNarod"), TFImportZomrely::getGdatumNarod());
    v.insert(QStringLiteral("MiestoNarod"), TFImportZomrely::getGmiestoNarod());
    v.insert(QStringLiteral("Ulica"), TFImportZomrely::getGulica());
    v.insert(QStringLiteral("SupisneCislo"), TFImportZomrely::getGsupis());
    v.insert(QStringLiteral("OrientacCislo"), TFImportZomrely::getGorient());
    v.insert(QStringLiteral("PSC"), TFImportZomrely::getGpsc());
    v.insert(QStringLiteral("Obec"), TFImportZomrely::getGobec());
    v.insert(QStringLiteral("DatumUmrtia"), TFImportZomrely::getGdatumUmrtia());
    v.insert(QStringLiteral("MiestoUmrtia"), TFImportZomrely::getGmiestoUmrtia());
    m_form->setValues(v);
    pages().setEditing(true);
}

void CDeceasedWindow::deleteWithQuestion()
{
    if (CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
        TFErrorMsg::runGuardedSave(m_checkTrail, [this] { deletePage(); }, this);
    finish();
}

// During a focus change focusWidget() already names the field being entered, so it tells where the
// user is heading. The save button is not among the exceptions: going to it still checks the field
// left.
bool CDeceasedWindow::checkSkipped(QWidget *field) const
{
    QWidget *to = QApplication::focusWidget();
    // Leaving for Koniec, Vymazať, the page bar or another window (a message) checks nothing.
    return m_returning || !to || to->window() != field->window() || to == m_koniec || to == m_vymazat || to == m_bar;
}

// Ties a rule to each checked field, to be run when the field is left. These checks give early
// notice only; confirmPage checks the whole page again before anything is written.
void CDeceasedWindow::wireChecks()
{
    CFieldHighlighter *h = CFieldHighlighter::of(m_form);
    auto check = [this, h](const QString &column, std::function<CFieldCheck()> rule) {
        QLineEdit *f = m_form->field(column);
        h->setCheck(f, [this, f, column, rule] {
            if (checkSkipped(f))
                return true;
            CFieldCheck c;
            try {
                c = rule();
            } catch (const std::exception &e) {
                TFErrorMsg::showMessage(m_checkTrail + QStringLiteral(" - ") + QString::fromUtf8(e.what()),
                                        TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
                return false;
            }
            if (c.passed)
                return true;
            TFErrorMsg::showMessage(c.text(), c.code, this);
            // Deferred until the running focus change is over, because moving the focus from
            // inside it would interfere with it. With f as context the call is dropped if the
            // field is gone by then.
            QTimer::singleShot(0, f, [this, f] { returnTo(f); });
            return false;
        });
    };
    auto text = [this](const char *column) { return m_form->field(QLatin1String(column))->text(); };
    check(QStringLiteral("RodCislo1"), [=, this] { return CDeceasedChecks::rodCislo1(text("RodCislo1")); });
    check(QStringLiteral("RodCislo2"), [=, this] {
        // The second part is judged together with the first, so a pass also removes an error mark
        // left on the first field.
        const CFieldCheck c = CDeceasedChecks::rodCislo2(text("RodCislo1"), text("RodCislo2"));
        if (c.passed)
            h->clearError(m_form->field(QStringLiteral("RodCislo1")));
        return c;
    });
    check(QStringLiteral("Priezvisko"), [=, this] { return CDeceasedChecks::priezvisko(text("Priezvisko")); });
    check(QStringLiteral("Meno"), [=, this] { return CDeceasedChecks::meno(text("Meno")); });
    check(QStringLiteral("Obec"), [=, this] { return CDeceasedChecks::obec(text("Obec")); });
    check(QStringLiteral("Hlbka"), [=, this] { return CDeceasedChecks::hlbka(text("Hlbka")); });
    check(QStringLiteral("PSC"), [=, this] {
        QString padded;
        const CFieldCheck c = CDeceasedChecks::psc(text("PSC"), &padded);
        // The text is replaced only when padding changed it; otherwise merely leaving the field
        // would mark the page as edited.
        if (c.passed && padded != text("PSC")) {
            m_form->field(QStringLiteral("PSC"))->setText(padded);
            pages().setEditing(true);
        }
        return c;
    });
    for (auto pair : {CDeceasedChecks::Pair::Birth, CDeceasedChecks::Pair::Death, CDeceasedChecks::Pair::Burial}) {
        QLineEdit *dateField = m_form->field(CDeceasedChecks::dateColumn(pair));
        QLineEdit *yearField = m_form->field(CDeceasedChecks::yearColumn(pair));
        // The date and year fields share one rule, captured by value because it outlives this
        // loop. It tells datePair whether the focus went to either field of the pair, so moving
        // between the two can be told from leaving both.
        auto rule = [=, this] {
            QWidget *to = QApplication::focusWidget();
            QString date = dateField->text();
            QString year = yearField->text();
            const QDate today = QDate::currentDate();
            const CFieldCheck c = CDeceasedChecks::datePair(pair, date, year, to == dateField || to == yearField, today);
            // datePair works on copies and may complete one from the other. They are written back
            // only if something changed, so an untouched pair doesn't start an edit.
            if (c.passed && (date != dateField->text() || year != yearField->text())) {
                dateField->setText(date);
                yearField->setText(year);
                pages().setEditing(true);
            }
            // A birth in the future is refused as the field is left; one after the death only with the
            // page, where the clerk may mend either of the two.
            if (c.passed && pair == CDeceasedChecks::Pair::Birth)
                return CDeceasedChecks::birthNotAfterToday(date, year, today);
            return c;
        };
        check(CDeceasedChecks::dateColumn(pair), rule);
        check(CDeceasedChecks::yearColumn(pair), rule);
    }
}
