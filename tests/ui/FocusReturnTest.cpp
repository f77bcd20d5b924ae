#include "CFocusReturn.h"
#include "CQuestionDialog.h"
#include "EventWait.h"
#include "ModalAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// After a question closes, the window that asked it is active again with the focus on the control that
// had it, so the clerk's next key goes on where it left off. Nothing else gives it back where the
// platform activates no window when a modal one goes (the offscreen platform here; a window manager
// with a question that is nobody's transient on a desktop).
TEST(FocusReturn, TheAskingWindowHasTheFocusAgainAfterAQuestion)
{
    CFocusReturn::install(*qApp);
    for (const bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "question of the window" : "question without a parent");
        QWidget w;
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        auto *l = new QVBoxLayout(&w);
        l->addWidget(first);
        l->addWidget(second);
        w.show();
        QApplication::setActiveWindow(&w);
        second->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &w && second->hasFocus(); }));
        {
            ModalAnswer<CQuestionDialog> no([](CQuestionDialog *d) { d->button(CQuestionDialog::Answer::No)->click(); });
            CQuestionDialog question(u"Skutočne zmeniť údaje?"_s, CQuestionDialog::Buttons::YesNo,
                                     CQuestionDialog::Kind::Confirmation, parented ? &w : nullptr);
            question.exec();
            EXPECT_EQ(question.answer(), CQuestionDialog::Answer::No);
        }
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &w && QApplication::focusWidget() == second; }))
            << "active: " << (QApplication::activeWindow() ? "another window" : "none");
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, u"7"_s);
        EXPECT_EQ(second->text(), u"7"_s);
        EXPECT_EQ(first->text(), QString());
    }
}
