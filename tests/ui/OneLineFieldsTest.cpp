#include "COneLineFields.h"
#include "EventWait.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Cells copied from a spreadsheet end with a tab, a row of them with a tab and a line break: pasted into
// a one-line field, the tab the field's text would end with leaves no blank behind, and the tabs between
// cells become blanks.
TEST(OneLineFields, PasteEndingInATabLeavesNoBlank)
{
    COneLineFields::install(*qApp); // as the program's application does
    QWidget w;
    auto *field = new QLineEdit(&w);
    (new QVBoxLayout(&w))->addWidget(field);
    w.show();
    QApplication::setActiveWindow(&w);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    const struct {
        const char *what;
        QString pasted, shown;
        int cursor;
    } cases[] = {
        {"a cell", u"Hlavná 5\t"_s, u"Hlavná 5"_s, 8},
        {"two cells", u"Hlavná 5\t940 01\t"_s, u"Hlavná 5 940 01"_s, 15},
        {"a row of cells", u"Hlavná\t5\t\r\n"_s, u"Hlavná 5"_s, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(field->cursorPosition(), c.cursor);
    }
}

} // namespace
