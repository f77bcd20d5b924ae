/*
 * Puts a confirmation to the user and hands back three possible answers, since a question closed
 * without an answer is returned as Abort.
 */
#include "CLeaseQuestions.h"

#include "CUsersConsolWindowText.h"

CQuestionDialog::Answer CLeaseQuestions::zmenitUdaje(QWidget *parent)
{
    const auto answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QLatin1Char('?'),
                                             CQuestionDialog::Buttons::YesNoAbort, CQuestionDialog::Kind::Confirmation, parent);
    return answer == CQuestionDialog::Answer::Closed ? CQuestionDialog::Answer::Abort : answer;
}
