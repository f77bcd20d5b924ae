#include "CTextStart.h"
#include "EventWait.h"
#include "TypeKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kLong = u"Kamenárstvo a pohrebné služby Vintorín pri kostole, spoločnosť s ručením obmedzeným"_s;

// Narrow fields as an editor window holds them: a read-only one, an editable one, an editable combo box.
struct Window {
    QWidget w;
    QPushButton *button = new QPushButton(u"OK"_s, &w); // has the focus at first
    QLineEdit *shown = new QLineEdit(&w);
    QLineEdit *typed = new QLineEdit(&w);
    QComboBox *combo = new QComboBox(&w);

    Window()
    {
        CTextStart::install(*qApp);
        shown->setReadOnly(true);
        combo->setEditable(true);
        auto *l = new QVBoxLayout(&w);
        l->addWidget(button);
        for (QWidget *f : {static_cast<QWidget *>(shown), static_cast<QWidget *>(typed), static_cast<QWidget *>(combo)}) {
            f->setFixedWidth(120);
            l->addWidget(f);
        }
        shown->setObjectName(u"shown"_s);
        typed->setObjectName(u"typed"_s);
    }
    void show()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        button->setFocus();
        EXPECT_TRUE(waitUntil([&] { return button->hasFocus(); }));
    }
};

} // namespace

// A text given before the window shows and one given afterwards both show from their start, in a
// read-only field, an editable one that has not the focus and a combo box's field.
TEST(TextStart, TextsPutInFieldsShowTheirStart)
{
    Window win;
    win.shown->setText(kLong);
    win.typed->setText(kLong);
    win.combo->setEditText(kLong);
    win.show();
    for (QLineEdit *e : {win.shown, win.typed, win.combo->lineEdit()})
        EXPECT_EQ(e->cursorPosition(), 0) << e->text().toStdString();

    win.shown->setText(kLong + u" II"_s);
    win.typed->setText(kLong + u" II"_s);
    win.combo->setEditText(kLong + u" II"_s);
    for (QLineEdit *e : {win.shown, win.typed, win.combo->lineEdit()})
        EXPECT_EQ(e->cursorPosition(), 0) << e->objectName().toStdString() << e->text().toStdString();
}

// What the clerk types into a field with the focus keeps the cursor after it; a text the program puts
// into the focused field keeps the cursor where Qt leaves it, at the end, for typing on.
TEST(TextStart, TheFocusedFieldKeepsItsCursor)
{
    Window win;
    win.show();
    win.typed->setFocus();
    ASSERT_TRUE(waitUntil([&] { return win.typed->hasFocus(); }));
    typeKeys(win.typed, u"Kamenárstvo Vintorín pri kostole"_s);
    EXPECT_EQ(win.typed->cursorPosition(), win.typed->text().size());
    win.typed->setText(kLong);
    EXPECT_EQ(win.typed->cursorPosition(), kLong.size());
    // Once the clerk has left it, a text the program puts in shows from its start again.
    win.button->setFocus();
    ASSERT_TRUE(waitUntil([&] { return win.button->hasFocus(); }));
    win.typed->setText(kLong + u" II"_s);
    EXPECT_EQ(win.typed->cursorPosition(), 0);
}
