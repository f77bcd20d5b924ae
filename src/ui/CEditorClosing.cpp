/*
 * Turns the user's answer into an outcome for the closing window, calling save only after Yes.
 */
#include "CEditorClosing.h"

#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"

CEditorClosing::Outcome CEditorClosing::ask(QWidget *parent, const std::function<bool()> &save)
{
    const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QStringLiteral("?"),
                                             CQuestionDialog::Buttons::YesNoAbort, CQuestionDialog::Kind::Confirmation, parent);
    // A false from save becomes Stay, so unsaved input is not lost with the window.
    if (answer == CQuestionDialog::Answer::Yes)
        return save() ? Outcome::Saved : Outcome::Stay;
    if (answer == CQuestionDialog::Answer::No)
        return Outcome::Discarded;
    return Outcome::Stay;
}
