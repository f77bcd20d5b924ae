#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

TEST(CQuestionDialog, TellsEachAnswerApart)
{
    using A = CQuestionDialog::Answer;
    const struct { CQuestionDialog::Buttons buttons; A press; } cases[] = {
        {CQuestionDialog::Buttons::YesNo, A::Yes},
        {CQuestionDialog::Buttons::YesNo, A::No},
        {CQuestionDialog::Buttons::YesNo, A::Closed},
        {CQuestionDialog::Buttons::YesNoAbort, A::Abort},
        {CQuestionDialog::Buttons::YesNoAbort, A::Closed},
    };
    for (const auto &c : cases) {
        bool hadAbort = false;
        answerNextModal<CQuestionDialog>([&](CQuestionDialog *d) {
            hadAbort = d->button(A::Abort) != nullptr;
            if (c.press == A::Closed)
                d->close();
            else
                d->button(c.press)->click();
        });
        const A answer = CQuestionDialog::ask(CUsersConsolWindowText::getText(1), c.buttons, CQuestionDialog::Kind::Information);
        EXPECT_EQ(answer, c.press);
        EXPECT_EQ(hadAbort, c.buttons == CQuestionDialog::Buttons::YesNoAbort);
    }
}

TEST(CQuestionDialog, EscapeIsNotAnAnswer)
{
    answerNextModal<CQuestionDialog>([](CQuestionDialog *d) { d->reject(); });
    EXPECT_FALSE(CQuestionDialog::askYes(CUsersConsolWindowText::getText(5)));
    CQuestionDialog dialog(CUsersConsolWindowText::getText(2), CQuestionDialog::Buttons::YesNoAbort);
    EXPECT_EQ(dialog.answer(), CQuestionDialog::Answer::Closed);
    EXPECT_EQ(dialog.button(CQuestionDialog::Answer::Yes)->text(), QStringLiteral("Áno"));
}
