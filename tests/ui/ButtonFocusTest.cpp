#include "CButtonFocus.h"
#include "EventWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// An editing window as the program builds them: a field, two push buttons that are not the dialog's
// default (Enter in a field moves on there), a tool button and a check box.
struct Window {
    QDialog w;
    QLineEdit *field = new QLineEdit(&w);
    QPushButton *save = new QPushButton("Uložiť", &w);
    QPushButton *close = new QPushButton("Koniec", &w);
    QToolButton *tool = new QToolButton(&w);
    QCheckBox *box = new QCheckBox("V hotovosti", &w);

    Window()
    {
        auto *l = new QHBoxLayout(&w);
        for (QWidget *c : {static_cast<QWidget *>(field), static_cast<QWidget *>(box), static_cast<QWidget *>(save),
                           static_cast<QWidget *>(close), static_cast<QWidget *>(tool)})
            l->addWidget(c);
        for (QPushButton *b : {save, close})
            b->setAutoDefault(false);
        tool->setText("...");
        tool->setFocusPolicy(Qt::StrongFocus);
        w.show();
        QApplication::setActiveWindow(&w);
        field->setFocus();
        EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }
};

// The button's own picture, painted as the window shows it.
QImage picture(QWidget *button)
{
    return button->grab().toImage();
}

} // namespace

// Enter on a focused button presses it, Return and the keypad's Enter alike, once for a held key; with
// Shift, on a check box or in a field Enter keeps its own meaning.
TEST(ButtonFocus, EnterPressesTheFocusedButton)
{
    CButtonFocus::install(*qApp);
    Window win;
    QSignalSpy saved(win.save, &QPushButton::clicked);
    QSignalSpy tool(win.tool, &QToolButton::clicked);
    QSignalSpy ticked(win.box, &QCheckBox::toggled);

    win.save->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.save->hasFocus(); }));
    QTest::keyClick(win.save, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 1);
    QTest::keyClick(win.save, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(saved.count(), 2);
    QTest::keyPress(win.save, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(win.save, &repeat);
    QTest::keyRelease(win.save, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(saved.count(), 3);
    QTest::keyClick(win.save, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(saved.count(), 3);

    win.tool->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.tool->hasFocus(); }));
    QTest::keyClick(win.tool, Qt::Key_Return);
    EXPECT_EQ(tool.count(), 1);

    win.box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.box->hasFocus(); }));
    QTest::keyClick(win.box, Qt::Key_Return);
    EXPECT_EQ(ticked.count(), 0);
    EXPECT_EQ(saved.count(), 3);
    EXPECT_TRUE(win.w.isVisible());

    // The window's other button as well.
    win.close->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.close->hasFocus(); }));
    QSignalSpy closed(win.close, &QPushButton::clicked);
    QTest::keyClick(win.close, Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
}

// A button shows its focus frame however the focus came to it: put there by the window itself (as a
// window's Escape does), by a click, or when its window is activated again after another one. Without
// the frame the picture of the focused button is that of the button without the focus.
TEST(ButtonFocus, FocusedButtonShowsItsFrame)
{
    CButtonFocus::install(*qApp);
    Window win;
    const QImage plain = picture(win.save);

    win.save->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.save->hasFocus(); }));
    EXPECT_NE(picture(win.save), plain) << "focus set by the window";

    // Another window takes the focus by a click, then this one comes back with the button focused.
    Window other;
    QTest::mouseClick(other.close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return other.close->hasFocus(); }));
    const QImage clicked = picture(other.close);
    // The same button under the pointer, the focus elsewhere.
    other.field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other.field->hasFocus(); }));
    EXPECT_NE(clicked, picture(other.close)) << "focus by a click";
    other.w.hide();
    QApplication::setActiveWindow(&win.w);
    ASSERT_TRUE(waitUntil([&] { return win.save->hasFocus(); }));
    EXPECT_NE(picture(win.save), plain) << "window activated again";

    win.field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return win.field->hasFocus(); }));
    EXPECT_EQ(picture(win.save), plain) << "the frame goes with the focus";
}
