#include "CFieldHighlighter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Window {
    QWidget w;
    QLineEdit *a = new QLineEdit(QStringLiteral("alfa"), &w);
    QLineEdit *b = new QLineEdit(&w);
    QCheckBox *box = new QCheckBox(&w);
    QLineEdit *c = new QLineEdit(&w);
    CFieldHighlighter *h = nullptr;

    Window()
    {
        auto *l = new QVBoxLayout(&w);
        l->addWidget(a);
        l->addWidget(b);
        l->addWidget(box);
        l->addWidget(c);
        h = CFieldHighlighter::install(&w);
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    void focus(QWidget *x)
    {
        x->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    void key(QWidget *x, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(x, &press);
        QApplication::processEvents();
    }
    static QColor base(QWidget *x) { return x->palette().color(QPalette::Base); }
};

} // namespace

TEST(FieldHighlighter, EnteringTurnsYellowAndSelectsLeavingRestores)
{
    Window win;
    const QColor normal = Window::base(win.b);
    win.focus(win.a);
    EXPECT_EQ(Window::base(win.a), CFieldHighlighter::focusColor());
    EXPECT_EQ(win.a->selectedText(), QStringLiteral("alfa"));
    win.focus(win.b);
    EXPECT_EQ(Window::base(win.a), normal);
    EXPECT_EQ(Window::base(win.b), CFieldHighlighter::focusColor());
}

TEST(FieldHighlighter, FailedCheckPaintsRedUntilItPassesEscSkipsItOnce)
{
    Window win;
    int runs = 0;
    win.h->setCheck(win.a, [&] { ++runs; return !win.a->text().isEmpty(); });
    win.focus(win.a);
    win.a->clear();
    win.focus(win.b);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(win.h->hasError(win.a));
    EXPECT_EQ(Window::base(win.a), CFieldHighlighter::errorColor());

    win.focus(win.a);
    win.key(win.a, Qt::Key_Escape);
    win.focus(win.b);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(win.h->hasError(win.a));
    EXPECT_NE(Window::base(win.a), CFieldHighlighter::errorColor());

    win.focus(win.a);
    win.a->setText(QStringLiteral("x"));
    win.focus(win.b);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(win.h->hasError(win.a));
}

// Leaving a with a wrong value: its check shows a message (a modal window that takes the focus) and
// puts the focus back on a, as the editing windows do. b, which the focus only passed through, must not
// have its own check run: that stacked a second message about a field the user never touched.
TEST(FieldHighlighter, AFieldPassedThroughWhileAnotherCheckFailsIsNotChecked)
{
    Window win;
    int runsA = 0, runsB = 0;
    win.h->setCheck(win.a, [&] {
        ++runsA;
        if (!win.a->text().isEmpty())
            return true;
        QDialog message(&win.w);
        QTimer::singleShot(0, &message, &QDialog::accept);
        message.exec();
        win.a->setFocus();
        return false;
    });
    win.h->setCheck(win.b, [&] { ++runsB; return false; });
    win.focus(win.a);
    win.a->clear();
    win.focus(win.b);
    QApplication::processEvents();
    EXPECT_EQ(runsA, 1);
    EXPECT_EQ(runsB, 0);
    EXPECT_FALSE(win.h->hasError(win.b));
    EXPECT_NE(Window::base(win.b), CFieldHighlighter::errorColor());
    EXPECT_TRUE(win.h->hasError(win.a));

    // b keeps its check when the user really leaves it.
    QApplication::setActiveWindow(&win.w);
    QApplication::processEvents();
    win.a->setText(QStringLiteral("x"));
    win.focus(win.b);
    win.focus(win.c);
    EXPECT_EQ(runsB, 1);
    EXPECT_TRUE(win.h->hasError(win.b));
}

TEST(FieldHighlighter, EnterDownAndUpWalkTheControls)
{
    Window win;
    struct Step {
        QWidget *from;
        int key;
        Qt::KeyboardModifiers mods;
        QWidget *to;
    } steps[] = {
        {win.a, Qt::Key_Return, Qt::NoModifier, win.b},
        {win.b, Qt::Key_Down, Qt::NoModifier, win.box},
        {win.box, Qt::Key_Right, Qt::NoModifier, win.c},
        {win.c, Qt::Key_Up, Qt::NoModifier, win.box},
        {win.b, Qt::Key_Return, Qt::ShiftModifier, win.b},
        {win.b, Qt::Key_Up, Qt::ShiftModifier, win.b},
    };
    for (const Step &s : steps) {
        win.focus(s.from);
        win.key(s.from, s.key, s.mods);
        EXPECT_EQ(QApplication::focusWidget(), s.to) << s.key;
    }
}

TEST(FieldHighlighter, MarkErrorLastsUntilTheFieldIsEntered)
{
    Window win;
    win.h->markError(win.c);
    EXPECT_EQ(Window::base(win.c), CFieldHighlighter::errorColor());
    EXPECT_EQ(CFieldHighlighter::of(win.c), win.h);
    win.focus(win.c);
    EXPECT_EQ(Window::base(win.c), CFieldHighlighter::focusColor());
}

TEST(FieldHighlighter, ErrorLineLiesUnderTheLabel)
{
    QGroupBox box;
    QLabel label(&box);
    label.setGeometry(10, 20, 80, 13);
    QFrame *line = CFieldHighlighter::errorLineUnder(&box, &label);
    EXPECT_EQ(line->parent(), &box);
    EXPECT_EQ(line->geometry(), QRect(10, 33, 80, 1));
    EXPECT_EQ(line->palette().color(QPalette::Window), CFieldHighlighter::errorColor());
}

// A failed field keeps the focus, although its check only said so (the message box took the focus and
// gave it back to the field the user was going to), and the field passed through is not checked. A
// check that sends the focus to another field itself is left to do so; a field whose window only loses
// the focus to another window is not checked at all.
TEST(FieldHighlighter, FailedFieldKeepsTheFocus)
{
    Window win;
    int runsA = 0, runsB = 0;
    QWidget *sendTo = nullptr;
    win.h->setCheck(win.a, [&] {
        ++runsA;
        if (!win.a->text().isEmpty())
            return true;
        QDialog message(&win.w);
        QTimer::singleShot(0, &message, &QDialog::accept);
        message.exec();
        if (sendTo)
            sendTo->setFocus();
        return false;
    });
    win.h->setCheck(win.b, [&] { ++runsB; return false; });
    win.focus(win.a);
    win.a->clear();
    win.focus(win.b);
    QApplication::setActiveWindow(&win.w);
    QApplication::processEvents();
    EXPECT_EQ(runsA, 1);
    EXPECT_EQ(runsB, 0);
    EXPECT_EQ(win.w.focusWidget(), win.a);
    EXPECT_TRUE(win.h->hasError(win.a));

    sendTo = win.c;
    win.focus(win.b);
    QApplication::setActiveWindow(&win.w);
    QApplication::processEvents();
    EXPECT_EQ(runsA, 2);
    EXPECT_EQ(win.w.focusWidget(), win.c);

    // Another window taking the focus is no leaving.
    win.a->setText(QStringLiteral("x"));
    win.focus(win.b);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_EQ(runsB, 0);
    QApplication::setActiveWindow(&win.w);
    QApplication::processEvents();
    EXPECT_EQ(win.w.focusWidget(), win.b);
}
