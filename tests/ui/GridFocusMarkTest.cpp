#include "CGridFocusMark.h"
#include "EventWait.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A field, an empty grid and a grid with rows, as an editor window holds them.
struct Window {
    QWidget w;
    QLineEdit *field = new QLineEdit(&w);
    QTableView *empty = new QTableView(&w);
    QTableView *rows = new QTableView(&w);
    QStandardItemModel emptyModel{0, 3};
    QStandardItemModel rowsModel{4, 3};

    Window()
    {
        empty->setModel(&emptyModel);
        rows->setModel(&rowsModel);
        empty->setTabKeyNavigation(false);
        auto *l = new QVBoxLayout(&w);
        l->setSpacing(12);
        l->addWidget(field);
        l->addWidget(empty);
        l->addWidget(rows);
        w.resize(400, 500);
        w.show();
        QApplication::setActiveWindow(&w);
        field->setFocus();
        EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }
    // Whether the window shows the highlight colour on the grid's edge and just outside it, halfway down.
    bool marked(const QTableView *grid)
    {
        const QImage shot = w.grab().toImage();
        const QColor highlight = w.palette().color(QPalette::Active, QPalette::Highlight);
        const QPoint left = grid->mapTo(&w, QPoint(0, grid->height() / 2));
        int painted = 0;
        for (int x = left.x() - 2; x <= left.x() + 1; ++x)
            painted += shot.pixelColor(x, left.y()) == highlight;
        return painted >= CGridFocusMark::kWidth;
    }
};

} // namespace

// A grid holding the focus shows a ring around itself, an empty grid as well as one with rows; the
// ring goes with the focus and is gone when a field has it.
TEST(GridFocusMark, GridWithTheFocusShowsIt)
{
    CGridFocusMark::install(*qApp);
    Window win;
    EXPECT_EQ(CGridFocusMark::markedGrid(), nullptr);
    EXPECT_FALSE(win.marked(win.empty));

    QTest::keyClick(win.field, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return win.empty->hasFocus(); }));
    EXPECT_EQ(CGridFocusMark::markedGrid(), win.empty);
    EXPECT_TRUE(win.marked(win.empty));
    EXPECT_FALSE(win.marked(win.rows));

    QTest::mouseClick(win.rows->viewport(), Qt::LeftButton, Qt::NoModifier, win.rows->visualRect(win.rowsModel.index(1, 1)).center());
    ASSERT_TRUE(waitUntil([&] { return win.rows->hasFocus(); }));
    EXPECT_EQ(CGridFocusMark::markedGrid(), win.rows);
    EXPECT_TRUE(win.marked(win.rows));
    EXPECT_FALSE(win.marked(win.empty));

    QTest::mouseClick(win.field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return win.field->hasFocus(); }));
    EXPECT_EQ(CGridFocusMark::markedGrid(), nullptr);
    EXPECT_FALSE(win.marked(win.rows));
}
