/*
 * Checks the shared window helpers on real widgets: captions and column widths of a grid, padding
 * of text to a pixel width, finding open windows, and the button with the sort, search and filter
 * menu. Expected widths are measured with the same fonts the widgets use or given as bounds, so
 * the tests do not depend on the fonts of one machine.
 */
#include "CKolvaryException.h"
#include "CWindowService.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(CWindowService, ColumnsAndRows)
{
    // The model has two columns, so the two captions fit, while the list of three further down
    // must throw.
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(10 + r)));
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);

    CWindowService::SetDBGridColumn({QStringLiteral("Číslo"), QStringLiteral("Meno a priezvisko")}, &view);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Meno a priezvisko"));
    const int w = QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("Meno a priezvisko"));
    // The column is half as wide again as its caption, measured in the view's own font and not in
    // the bold one of the header. The half is rounded down: a caption of 101 pixels gives 101 + 50
    // = 151.
    EXPECT_EQ(view.columnWidth(1), w + w / 2);
    EXPECT_TRUE(view.horizontalHeader()->font().bold());
    EXPECT_THROW(CWindowService::SetDBGridColumn({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, &view),
                 CKolvaryException);

    // Both columns start far too narrow, 20 pixels together. The adjustment must widen them, but
    // not beyond the width of the view.
    view.setColumnWidth(0, 10);
    view.setColumnWidth(1, 10);
    CWindowService::AdjustColumnWidths(&view);
    const int grown = view.columnWidth(0) + view.columnWidth(1);
    EXPECT_GT(grown, 20);
    EXPECT_LE(grown, view.width());
    view.setColumnWidth(0, 1000);
    CWindowService::AdjustColumnWidths(&view);
    EXPECT_LT(view.columnWidth(0) + view.columnWidth(1), 1000 + grown);

    // The triangle points down. In a rectangle 90 wide the last pixel column is 89; the right
    // corner lies 10 pixels inside it at 79, the left one 20 further at 59, and the tip midway at
    // 69, y 30.
    const QPolygon t = CWindowService::sortTriangle(QRect(0, 0, 90, 30));
    EXPECT_EQ(t, QPolygon({QPoint(79, 10), QPoint(59, 10), QPoint(69, 30)}));
}

TEST(CWindowService, TextWidths)
{
    QFont font;
    const int width = CWindowService::GetWidthText(QStringLiteral("Hrobové miesto"), font);
    EXPECT_GT(width, 0);
    const QString padded = CWindowService::strFillWithSpaceByFont(QStringLiteral("A-1"), width, font);
    EXPECT_TRUE(padded.startsWith(QStringLiteral("A-1 ")));
    EXPECT_GE(CWindowService::GetWidthText(padded, font), width);
    // The padding uses the fewest spaces that reach the width: with the last one taken off, the
    // text is too narrow again.
    EXPECT_LT(CWindowService::GetWidthText(padded.chopped(1), font), width);
}

TEST(CWindowService, FindsTheProgramsOwnWindows)
{
    // The object name and the title are set apart because the lookups differ: FindWindowExtd
    // matches a part of the title, IsFormOpen the object name.
    QWidget window;
    window.setObjectName(QStringLiteral("TFZmluva"));
    window.setWindowTitle(QStringLiteral("Nájomná zmluva 12/2018"));
    window.show();
    EXPECT_EQ(CWindowService::FindWindowExtd(QStringLiteral("zmluva 12")), &window);
    EXPECT_EQ(CWindowService::FindWindowExtd(QStringLiteral("Hrobové miesto")), nullptr);
    EXPECT_TRUE(CWindowService::IsFormOpen(QStringLiteral("TFZmluva")));
    EXPECT_FALSE(CWindowService::IsFormOpen(QStringLiteral("TFHroboveMiesto")));
    // Starting from zero, a positive value proves that the call filled it in. An unknown title is
    // reported by the return value.
    qint64 memory = 0;
    EXPECT_TRUE(CWindowService::GetProcessMemorySize(window.windowTitle(), memory));
    EXPECT_GT(memory, 0);
    EXPECT_FALSE(CWindowService::GetProcessMemorySize(QStringLiteral("Iné okno"), memory));
}

// The choosing windows' "Prispôsobiť" menu: each sort item reports its own label's index, and Enter in
// a field of the window never presses the button.
TEST(CWindowService, AdjustButtonOffersSortSearchAndFilter)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    QList<int> sorted;
    int searches = 0, filters = 0;
    // The helper puts the button into the row and takes one callback for sorting, which gets the
    // index of the label, and one each for searching and filtering.
    QPushButton *b = CWindowService::addAdjustButton(row, &window, {QStringLiteral("Číslo"), QStringLiteral("Meno nájomnika")},
                                                     [&](int i) { sorted << i; }, [&] { ++searches; }, [&] { ++filters; });
    ASSERT_EQ(row->indexOf(b), 0);
    EXPECT_EQ(b->text(), QStringLiteral("Prispôsobiť"));
    EXPECT_FALSE(b->autoDefault());
    const QList<QAction *> items = b->menu()->actions();
    // The sizes are asserted before at() is used, since at() with an index out of range would
    // abort the whole test program.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Triediť"));
    const QList<QAction *> sorts = items.at(0)->menu()->actions();
    ASSERT_EQ(sorts.size(), 2);
    EXPECT_EQ(sorts.at(1)->text(), QStringLiteral("Meno nájomnika"));
    // The items are triggered in reverse, so the expected list is 1, 0. Items that all reported
    // one index, or merely counted the calls, would fail.
    sorts.at(1)->trigger();
    sorts.at(0)->trigger();
    EXPECT_EQ(sorted, (QList<int>{1, 0}));
    // The text is trimmed, so blanks around the word do not matter here.
    EXPECT_EQ(items.at(1)->text().trimmed(), QStringLiteral("Hľadať"));
    items.at(1)->trigger();
    // The filter is triggered twice and the search once, so that swapped callbacks would show as 2
    // and 1 instead of 1 and 2.
    items.at(2)->trigger();
    items.at(2)->trigger();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(filters, 2);
}
