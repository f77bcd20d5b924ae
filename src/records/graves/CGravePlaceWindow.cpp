/*
 * Runs the dialog that edits one grave place through a CGravePlaceSession supplied by a subclass.
 * The session's editing flag drives it: changes set the flag, a timer copies it to the save
 * button, and closing asks a question only while it is set. Both the save button and a Yes to that
 * question go through checkAndSave, and both ways out end in finish, which closes the session
 * before the dialog. The session must be set before showLoaded, which uses it without a test.
 */
#include "CGravePlaceWindow.h"

#include "CFieldHighlighter.h"
#include "CGlobalVar.h"
#include "CGravePicture.h"
#include "CGravePlaceForm.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"
#include "TFMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTrail = QStringLiteral("TFAddHroboveMiesto.controllBeforePost>> ");
}

CGravePlaceWindow::CGravePlaceWindow(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Hrobové miestá"));
    m_form = new CGravePlaceForm(this);
    m_help = new QPushButton(QStringLiteral("Pomocník"), this);
    m_ulozit = new QPushButton(QStringLiteral("Uložiť"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    // Push buttons in a QDialog are auto-default, so Enter in a line edit would click one of them;
    // Enter in the number of buried is meant to ask for the deceased.
    for (QPushButton *b : {m_help, m_ulozit, m_koniec})
        b->setAutoDefault(false);
    m_ulozit->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_ulozit);
    buttons->addWidget(m_koniec);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(buttons);

    connect(m_help, &QPushButton::clicked, this, [this] { CHelpFile::open(322, this); });
    connect(m_ulozit, &QPushButton::clicked, this, &CGravePlaceWindow::save);
    connect(m_koniec, &QPushButton::clicked, this, &CGravePlaceWindow::requestClose);
    // The form exists before a subclass sets the session, hence the test.
    connect(m_form, &CGravePlaceForm::edited, this, [this] {
        if (m_session)
            m_session->setEditing(true);
    });
    connect(m_form, &CGravePlaceForm::deceasedRequested, this, &CGravePlaceWindow::askDeceased);
    connect(m_form, &CGravePlaceForm::noteRequested, this, &CGravePlaceWindow::editNote);
    connect(m_form, &CGravePlaceForm::browseRequested, this, &CGravePlaceWindow::browsePicture);
    connect(m_form, &CGravePlaceForm::clearPictureRequested, this, &CGravePlaceWindow::clearPicture);
    // The editing flag sends no signal when it changes, so the button is refreshed by polling and
    // may lag behind by about a tenth of a second.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_ulozit->setEnabled(m_session && m_session->isEditing()); });
    // Must come before wireChecks, which fetches the highlighter and uses it without a null test.
    CFieldHighlighter::install(this);
    wireChecks();
}

void CGravePlaceWindow::showLoaded(bool enabled)
{
    m_form->setLists(m_session->cemeteries(), m_session->types());
    m_form->setValues(m_session->values());
    m_form->setPicture(m_session->picture());
    // Only the form's panel is disabled; the window's own buttons lie outside it, so a place shown
    // for reading can still be closed.
    m_form->panel()->setEnabled(enabled);
    // Set directly because the timer first fires only after its interval.
    m_ulozit->setEnabled(m_session->isEditing());
    m_timer.start();
}

// Tells whether leaving a field should go unchecked: during the return to a failed field, without
// a session, when the focus goes to no widget or to another window such as a message box, and on
// the way to the close button. A bad entry therefore does not keep the user from leaving; if the
// close question is answered with Yes, checkAndSave checks again.
bool CGravePlaceWindow::checkSkipped(QWidget *field) const
{
    QWidget *to = QApplication::focusWidget();
    return m_returning || !m_session || !to || to->window() != field->window() || to == m_koniec;
}

// Shows the message and, when a field is given, marks it and brings the focus back. The focus
// moves from the event loop, since this can run while another focus change is still being handled.
// With the field as the timer's context, the call is dropped if the field is gone.
void CGravePlaceWindow::show(const CFieldCheck &check, QWidget *field)
{
    TFErrorMsg::showMessage(check.text(), check.code, this);
    if (field) {
        if (CFieldHighlighter *h = CFieldHighlighter::of(field))
            h->markError(field);
        // The field left for the failed one is not checked on the way back.
        QTimer::singleShot(0, field, [this, field] {
            m_returning = true;
            field->setFocus();
            m_returning = false;
        });
    }
}

void CGravePlaceWindow::wireChecks()
{
    CFieldHighlighter *h = CFieldHighlighter::of(m_form);
    // Wraps a rule as a field check in which true means that the field may be left. Everything is
    // captured by value because the checks live on after this function returns.
    auto check = [this, h](QWidget *field, std::function<CFieldCheck()> rule) {
        h->setCheck(field, [this, field, rule] {
            if (checkSkipped(field))
                return true;
            CFieldCheck c;
            try {
                c = rule();
            } catch (const std::exception &e) {
                // A rule that throws counts as failed: checkPosition may do more than look at the
                // text.
                TFErrorMsg::showException(e, kTrail, this);
                return false;
            }
            if (c.passed)
                return true;
            // Code "01" sends the user to the grave number whichever field raised it; other
            // failures stay with the field just left.
            show(c, c.code == QLatin1String("01") ? m_form->cislo() : field);
            return false;
        });
    };
    check(m_form->sekcia(), [this] { return CFieldValidators::controlHrobSekcia(m_form->sekcia()->text()); });
    check(m_form->rad(), [this] { return CFieldValidators::controlHrobRad(m_form->rad()->text()); });
    // The whole position is checked from this field only, and only once the number itself is
    // valid. The session needs no test here, because checkSkipped has already let a missing one
    // pass.
    check(m_form->cislo(), [this] {
        const CFieldCheck own = CFieldValidators::controlHrobCislo(m_form->cislo()->text());
        return own.passed ? m_session->checkPosition(m_form->values()) : own;
    });
    // Not wired through the helper above, because there are two kinds of failure: a number over
    // the limit gets a message, while any other bad number just returns false without one.
    h->setCheck(m_form->pocetPochov(), [this] {
        if (checkSkipped(m_form->pocetPochov()))
            return true;
        const CFieldCheck limit = CGravePlaceChecks::pocetPochovLimit(m_form->pocetPochov()->text());
        if (!limit.passed) {
            show(limit, m_form->pocetPochov());
            return false;
        }
        return CGravePlaceChecks::pocetPochov(m_form->pocetPochov()->text());
    });
}

// Checks, then saves, and returns true only when both succeeded; on false the window stays open.
// The check may change v, so v and not the form's text is what gets saved.
bool CGravePlaceWindow::checkAndSave()
{
    GravePlaceValues v = m_form->values();
    CFieldCheck c;
    try {
        c = m_session->checkBeforeSave(v);
    } catch (const std::exception &e) {
        // The general message below is for exceptions that showSaveRefusal does not take.
        if (TFErrorMsg::showSaveRefusal(e, kTrail, this))
            return false;
        TFErrorMsg::showMessage(kTrail + QStringLiteral("CKolvaryException - ") + QString::fromUtf8(e.what()),
                                TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
        return false;
    }
    if (!c.passed) {
        // Chooses the field to return to: the grave number for message 1, the grave type when the
        // caption starts with "Typ", otherwise none, and then only the message appears. Rewording
        // that caption would lose the jump to the type.
        QWidget *field = c.message == 1 ? static_cast<QWidget *>(m_form->cislo())
                         : c.caption.startsWith(QLatin1String("Typ")) ? static_cast<QWidget *>(m_form->typ())
                                                                      : nullptr;
        show(c, field);
        return false;
    }
    // Shows the count that is about to be saved: with 5 typed and 3 recorded, the field changes to
    // 3.
    m_form->pocetPochov()->setText(v.value(QStringLiteral("PocetPochov")));
    if (!TFErrorMsg::runGuardedSave(kTrail, [&] { m_session->save(v, m_form->picture()); }, this))
        return false;
    saved();
    return true;
}

// With nothing changed this simply closes; a failed check or save keeps the window open.
void CGravePlaceWindow::save()
{
    if (m_session->isEditing() && !checkAndSave())
        return;
    finish();
}

// Yes saves first and stays open if that fails, No drops the changes, and any other answer leaves
// the window as it was.
void CGravePlaceWindow::requestClose()
{
    if (m_finished)
        return;
    if (m_session && m_session->isEditing()) {
        const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QStringLiteral("?"),
                                                 CQuestionDialog::Buttons::YesNoAbort,
                                                 CQuestionDialog::Kind::Confirmation, this);
        if (answer == CQuestionDialog::Answer::Yes) {
            if (!checkAndSave())
                return;
        } else if (answer == CQuestionDialog::Answer::No) {
            m_session->setEditing(false);
            answeredNo();
        } else {
            answeredAbort();
            return;
        }
    }
    finish();
}

void CGravePlaceWindow::finish()
{
    if (m_finished)
        return;
    m_timer.stop();
    if (m_session && !TFErrorMsg::runGuarded(QStringLiteral("TFAddHroboveMiesto.FormClose"), [this] { m_session->close(); }, this))
        return;
    // Set before done(), because closeEvent turns every close away until then, and only after the
    // session has closed, so that a failure there leaves the window open.
    m_finished = true;
    QDialog::done(QDialog::Accepted);
}

void CGravePlaceWindow::reject()
{
    // Esc: from the buttons it closes (where the window allows it), elsewhere it moves to the buttons.
    QWidget *w = QApplication::focusWidget();
    // QDialog brings Esc here. The base method is not called, so the dialog cannot close past the
    // question and the session's clean-up.
    const bool onButton = w == m_ulozit || w == m_koniec || w == m_help;
    if (onButton && escapeMayClose()) {
        requestClose();
        return;
    }
    // A disabled button cannot take the focus, so the help button stands in while there is nothing
    // to save.
    if (m_ulozit->isEnabled())
        m_ulozit->setFocus();
    else
        m_help->setFocus();
}

void CGravePlaceWindow::closeEvent(QCloseEvent *event)
{
    if (!m_finished) {
        // The close is refused first and asked for again through requestClose; if that ends in
        // finish, the dialog is closed from there.
        event->ignore();
        requestClose();
        return;
    }
    QDialog::closeEvent(event);
}

void CGravePlaceWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Waits for the event loop so that the dialog is not ended in the middle of its own show
    // event. This way skips the question and the session's close(), and ends as Rejected where
    // finish ends as Accepted.
    if (m_selfClose)
        QTimer::singleShot(0, this, [this] {
            m_finished = true;
            QDialog::done(QDialog::Rejected);
        });
}

void CGravePlaceWindow::askDeceased()
{
    TFErrorMsg::runGuarded(QStringLiteral("TFAddHroboveMiesto.pocetPochovDblClick"), [this] {
        const GravePlaceValues v = m_form->values();
        // The deceased belong to a position, so an incomplete one stops here with two messages:
        // what is wrong, and that the position is needed.
        const CFieldCheck position = CGravePlaceChecks::position(v);
        if (!position.passed) {
            TFErrorMsg::showMessage(position.text(), position.code, this);
            const CFieldCheck needed = CGravePlaceChecks::positionNeeded();
            TFErrorMsg::showMessage(needed.text(), needed.code, this);
            return;
        }
        QLineEdit *pocet = m_form->pocetPochov();
        const int recorded = m_session->deceasedCount();
        switch (CGravePlaceChecks::deceasedStep(pocet->text(), recorded)) {
        case CGravePlaceChecks::DeceasedStep::Nothing: {
            // 0 or no number: the field says so, the window does not open; a number above the limit
            // is named by a message.
            const CFieldCheck limit = CGravePlaceChecks::pocetPochovLimit(pocet->text());
            if (!limit.passed)
                TFErrorMsg::showMessage(limit.text(), limit.code, this);
            // An empty field is left unmarked; an entered 0 is marked.
            if (!pocet->text().isEmpty() && !CGravePlaceChecks::pocetPochov(pocet->text()))
                CFieldHighlighter::of(pocet)->markError(pocet);
            return;
        }
        // The field is raised to the recorded count and the deceased window stays closed; asking
        // again goes on from the new number.
        case CGravePlaceChecks::DeceasedStep::RaiseCount:
            pocet->setText(QString::number(recorded));
            m_session->setEditing(true);
            return;
        case CGravePlaceChecks::DeceasedStep::Ask:
            if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(10) + QStringLiteral("?"),
                                         CQuestionDialog::Kind::Information, this))
                return;
            break;
        case CGravePlaceChecks::DeceasedStep::Open:
            break;
        }
        if (openDeceased(pocet->text().toInt()))
            m_session->setEditing(true);
        // Counted again, since the deceased window may have changed the records.
        const int now = m_session->deceasedCount();
        const int typed = pocet->text().toInt();
        // A number that is too low is raised in every window: 2 typed and 3 recorded gives 3. One
        // that is too high, 5 against 3, falls to 3 only where countFollowsDownwards() is true.
        if (typed < now || (countFollowsDownwards() && typed != now)) {
            pocet->setText(QString::number(now));
            m_session->setEditing(true);
        }
    }, this);
}

void CGravePlaceWindow::editNote()
{
    {
        // The memo lives only in this block; its text is read afterwards through the static
        // getMemo().
        TFMemo memo(this);
        memo.setMemo(m_form->note());
        memo.exec();
    }
    const QString text = TFMemo::getMemo();
    if (text != m_form->note()) {
        // The note column holds 250 characters.
        m_form->setNote(text.left(250));
        m_session->setEditing(true);
    }
}

void CGravePlaceWindow::browsePicture()
{
    const QStringList filters = {QStringLiteral("Image files .bmp (*.bmp)"), QStringLiteral("Image files .jpg (*.jpg)")};
    CGlobalVar &g = CGlobalVar::instance();
    // The remembered index counts from 1 and the list from 0: 2 selects the .jpg entry, and 0 is
    // clamped to 1, the .bmp entry. Reordering the filters would change what a remembered index
    // means.
    QString filter = filters.value(std::clamp(g.getOpendialogFilterIndex(), 1, 2) - 1);
    // The filter variable works both ways: it preselects an entry and returns the one the user
    // ended with.
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &filter);
    if (!path.isEmpty()) {
        g.setOpendialogFilterIndex(static_cast<int>(filters.indexOf(filter)) + 1);
        m_form->setPicturePath(path);
    }
    // The path shown is loaded also when the dialog was cancelled after an earlier choice.
    if (!m_form->picturePath().isEmpty())
        loadPicture(m_form->picturePath());
}

void CGravePlaceWindow::loadPicture(const QString &path)
{
    TFErrorMsg::runGuarded(QStringLiteral(">> TFAddHroboveMiesto.Button_DoplnitImageClick"), [this, path] {
        const std::optional<QByteArray> bmp = CGravePicture::fromFile(path);
        // Without a usable picture the one already in the form stays and the place is not marked
        // as changed.
        if (!bmp)
            return;
        m_form->setPicturePath(path);
        m_form->setPicture(*bmp);
        m_session->setEditing(true);
    }, this);
}

void CGravePlaceWindow::clearPicture()
{
    if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(5), CQuestionDialog::Kind::Confirmation, this))
        return;
    // Only the form is emptied; the session keeps its picture until a save, so answering No on
    // closing leaves it as it was.
    m_form->setPicture({});
    m_form->setPicturePath({});
    m_session->setEditing(true);
}
