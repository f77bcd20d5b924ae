#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

TEST(CUsersConsolWindowText, FixedTexts)
{
    for (int n : {0, 8, 9, 15, 16, 23, -1})
        EXPECT_EQ(CUsersConsolWindowText::getText(n), QString()) << n;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22})
        EXPECT_FALSE(CUsersConsolWindowText::getText(n).isEmpty()) << n;
    EXPECT_EQ(CUsersConsolWindowText::getText(1), QStringLiteral("Ukončiť program?"));
    EXPECT_EQ(CUsersConsolWindowText::getText(5), QStringLiteral("Skutočne vymazať záznam?"));
    EXPECT_TRUE(CUsersConsolWindowText::getText(3).endsWith(QStringLiteral("cintorínu!\r Skutočne vymazať záznam?")));
    EXPECT_TRUE(CUsersConsolWindowText::getText(14).endsWith(QStringLiteral("typy hrobov!\r Skutočne vymazať záznam?")));
    EXPECT_EQ(CUsersConsolWindowText::getText(6),
              QStringLiteral("Pred vymazaním záznamu je doporučené previesť archiváciu !!\rSkutočne vymazať záznam?"));
    EXPECT_TRUE(CUsersConsolWindowText::getText(7).contains(QStringLiteral("!!\rSkutočne")));
    EXPECT_EQ(CUsersConsolWindowText::getText(10), QStringLiteral("Skutočne zmeniť údaje"));
}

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
