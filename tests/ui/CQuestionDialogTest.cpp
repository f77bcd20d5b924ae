/*
 * Puts questions through the modal question dialog and checks which answer comes back from a
 * click, a letter key, Escape or closing the window. A blocking call cannot be answered after it
 * starts, so each ModalAnswer is created first with the action to take, and the question is asked
 * while that object is alive. Closed is the result whenever none of the buttons was chosen.
 */
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(CQuestionDialog, TellsEachAnswerApart)
{
    using A = CQuestionDialog::Answer;
    // Closed is tried with both button sets, because closing must not be taken for No where there
    // are two buttons, nor for Abort where there are three.
    const struct { CQuestionDialog::Buttons buttons; A press; } cases[] = {
        {CQuestionDialog::Buttons::YesNo, A::Yes},
        {CQuestionDialog::Buttons::YesNo, A::No},
        {CQuestionDialog::Buttons::YesNo, A::Closed},
        {CQuestionDialog::Buttons::YesNoAbort, A::Abort},
        {CQuestionDialog::Buttons::YesNoAbort, A::Closed},
    };
    for (const auto &c : cases) {
        bool hadAbort = false;
        // This runs while ask() below is still waiting. The Abort button is looked up here because
        // ask() hands back just the answer, not the dialog; button() gives null for an answer the
        // dialog does not offer.
        ModalAnswer<CQuestionDialog> question([&](CQuestionDialog *d) {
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
    // reject() is what QDialog does on Escape. askYes() has to turn it into false, so a caller
    // acts only on a real Yes.
    ModalAnswer<CQuestionDialog> answer([](CQuestionDialog *d) { d->reject(); });
    EXPECT_FALSE(CQuestionDialog::askYes(CUsersConsolWindowText::getText(5)));
    // This dialog is never shown, so Closed is also the value an answer starts with.
    CQuestionDialog dialog(CUsersConsolWindowText::getText(2), CQuestionDialog::Buttons::YesNoAbort);
    EXPECT_EQ(dialog.answer(), CQuestionDialog::Answer::Closed);
    EXPECT_EQ(dialog.button(CQuestionDialog::Answer::Yes)->text(), QStringLiteral("&Áno"));
}

// Each answer has a keyboard letter (underlined, for Alt with it), and the letter alone answers, as in a
// message box; "a" stands for "Á". Other keys answer nothing.
TEST(CQuestionDialog, EachAnswerHasItsLetter)
{
    using A = CQuestionDialog::Answer;
    // Both the key code and the typed text are given, as a real key press carries both. "a" and
    // "á" are separate cases that must both end in Yes.
    const struct {
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        A answer;
    } cases[] = {
        {Qt::Key_N, QStringLiteral("n"), Qt::NoModifier, A::No},
        {Qt::Key_A, QStringLiteral("a"), Qt::NoModifier, A::Yes},
        {Qt::Key_Aacute, QStringLiteral("á"), Qt::NoModifier, A::Yes},
        {Qt::Key_P, QStringLiteral("p"), Qt::NoModifier, A::Abort},
        {Qt::Key_X, QStringLiteral("x"), Qt::NoModifier, A::Closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ModalAnswer<CQuestionDialog> answer([&](CQuestionDialog *d) {
            // The key goes to the dialog itself, not to a button, so the letter has to work
            // wherever the focus is. After "x" the dialog is still visible and must be closed by
            // hand, or ask() would never return; the result is then Closed.
            QTest::sendKeyEvent(QTest::Click, d, c.key, c.text, c.modifiers);
            if (d->isVisible())
                d->close(); // the key answered nothing
        });
        EXPECT_EQ(CQuestionDialog::ask(CUsersConsolWindowText::getText(2), CQuestionDialog::Buttons::YesNoAbort), c.answer);
    }
    CQuestionDialog dialog(CUsersConsolWindowText::getText(2), CQuestionDialog::Buttons::YesNoAbort);
    EXPECT_EQ(dialog.button(A::No)->text(), QStringLiteral("&Nie"));
    EXPECT_EQ(dialog.button(A::Abort)->text(), QStringLiteral("&Prerušiť"));
}
