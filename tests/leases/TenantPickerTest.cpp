#include "CListTableModel.h"
#include "CTenantPickerList.h"
#include "EventWait.h"
#include "LeasesDbTest.h"
#include "TFZoznamNajomnikov.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using Source = CTenantPickerList::Source;

namespace {

// Tenants: Čížek (a registered deceased), Novák, a company without a birth number; a deceased
// recorded without a birth number; one resident of the register who is also stored as tenant 2.
class TenantPicker : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, CisloOP, ICO, DIC_ICDPH, PSC, Obec, SupisneCislo) VALUES "
             "(1, '400101', '123', 'Čížek Karol', 'AB1', NULL, NULL, '94901', 'Šaľa', 1234), "
             "(2, '650712', '1234', 'Novák Ján', 'EA1', NULL, NULL, '01234', 'Nitra', 5), "
             "(3, NULL, NULL, 'Kameň s.r.o.', NULL, '00000900', '0000000900', '81101', 'Bratislava', 7), "
             "(4, NULL, NULL, 'Ábel s.r.o.', NULL, '00012000', '0000012000', '81101', 'Žilina', 7)"_s);
        exec(u"INSERT INTO Zosnuly (ID, RodCislo1, RodCislo2, Priezvisko) VALUES (1, '400101', '123', 'Čížek'), "
             "(2, NULL, NULL, 'Neznámy'), (3, '', '', 'Prázdny')"_s);
        exec(u"INSERT INTO tbEOObyvatelia (RodCislo1, RodCislo2, Meno, Priezvisko, CisloOP, Obec) VALUES "
             "('650712', '1234', 'Novák', 'Ján', 'EA1', 'Nitra')"_s);
    }
    QVariant at(CTenantPickerList &l, int row, const QString &field)
    {
        return l.rows(row, 1).value(0).value(CTenantPickerList::fieldNames().indexOf(field));
    }
};

} // namespace

// A name longer than the copy's column is cut to it by characters (a letter with an accent is two bytes)
// before its key is taken: before the copy is made the order and the positions are the copy's. Three
// names alike in the 200 characters the column keeps order by ID; one that differs within them stays apart.
TEST_P(TenantPicker, LongNamesOrderAsTheCopyCutsThem)
{
    const QString common = u"Ľ"_s.repeated(150) + u"a"_s.repeated(49);
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (900, '%1bz'), (901, '%1ba'), (902, '%1b'), (903, '%1Ab')"_s.arg(common));
    const QStringList ids{u"900"_s, u"901"_s, u"902"_s, u"903"_s};
    CTenantPickerList l(conn);
    l.start();
    ASSERT_FALSE(l.isComplete());
    QList<int> early;
    for (const QString &id : ids)
        early << l.positionOfId(id);
    const int found = l.locate(common.left(3));
    EXPECT_FALSE(l.isComplete());
    l.finish();
    ASSERT_TRUE(l.isComplete());
    QList<int> whole;
    for (const QString &id : ids)
        whole << l.positionOfId(id);
    EXPECT_EQ(early, whole);
    EXPECT_EQ(found, l.locate(common.left(3)));
    ASSERT_GE(whole.value(0), 0);
    EXPECT_EQ(whole.value(1), whole.value(0) + 1);
    EXPECT_EQ(whole.value(2), whole.value(0) + 2);
    EXPECT_EQ(whole.value(3), whole.value(0) - 1); // "a" before "b" in the 200th character
}

// Only a full birth number of a stored deceased flags a row; companies are never deceased.
TEST_P(TenantPicker, DeceasedRowsCannotBeChosen)
{
    CTenantPickerList l(conn);
    l.build();
    EXPECT_EQ(l.residentCount(), 1);
    ASSERT_EQ(l.rowCount(), 4);
    int chosen = 0;
    for (const QVariantList &row : l.rows(0, 4)) {
        const QString name = row.value(2).toString();
        const bool deceased = name.startsWith(u"Čížek"_s);
        EXPECT_EQ(CTenantPickerList::choosable(row), !deceased) << name.toStdString();
        const TenantChoice c = l.choose(row);
        if (deceased) {
            EXPECT_EQ(c.id, -1);
        } else {
            ++chosen;
            EXPECT_GT(c.id, 0);
        }
    }
    EXPECT_EQ(chosen, 3);
}

// A resident is chosen as -2, from the residents, with the stored tenant of the same person found.
TEST_P(TenantPicker, ResidentChoiceAndStoredTenant)
{
    CTenantPickerList l(conn);
    l.build();
    l.setSource(Source::Residents);
    ASSERT_EQ(l.rowCount(), 1);
    const TenantChoice c = l.choose(l.rows(0, 1).value(0));
    EXPECT_EQ(c.id, -2);
    EXPECT_TRUE(c.fromResidents);
    EXPECT_EQ(c.storedTenantId, 2);
    EXPECT_EQ(c.rodCislo1, u"650712"_s);
    EXPECT_EQ(c.menoPriezvisko, u"Novák Ján"_s); // the register's first name, a blank, its surname
    l.setSource(Source::All);
    EXPECT_EQ(l.rowCount(), 5);
}

// Names sort and filter with Slovak letters folded; ICO sorts by number; the company's birth number is "/".
TEST_P(TenantPicker, SortSearchAndFilter)
{
    CTenantPickerList l(conn);
    l.build();
    EXPECT_EQ(at(l, 0, u"MenoPriezvisko"_s).toString(), u"Ábel s.r.o."_s);
    EXPECT_EQ(l.locate(u"čížek"_s), 1);
    EXPECT_EQ(l.locate(u"cizek"_s), -1); // č is a letter of its own
    EXPECT_EQ(l.locate(u"NOV"_s), 3);
    EXPECT_EQ(l.locate(u"x"_s), -1);
    EXPECT_EQ(l.positionOfId(u"3"_s), 2);
    EXPECT_EQ(l.locateName(u"kameň"_s), 2);

    l.sortBy(3); // ICO, by its number
    EXPECT_EQ(at(l, l.rowCount() - 2, u"ICO"_s).toString(), u"00000900"_s);
    EXPECT_EQ(at(l, l.rowCount() - 1, u"ICO"_s).toString(), u"00012000"_s);
    EXPECT_EQ(at(l, l.rowCount() - 1, u"RodCislo"_s).toString(), u"/"_s);

    l.sortBy(6); // municipality
    l.setFilterText(u"ž"_s);
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(at(l, 0, u"Obec"_s).toString(), u"Žilina"_s);
    l.setFilterText(u"ŠAĽ"_s);
    EXPECT_EQ(l.rowCount(), 1);

    l.sortBy(8); // house number: searched as the text of the whole number
    l.setFilterText(u"1234"_s);
    EXPECT_EQ(l.rowCount(), 1);

    l.sortBy(5);
    l.setFilterText(u"8110,"_s);
    EXPECT_EQ(l.filterText(), u"8110."_s);
    EXPECT_EQ(l.rowCount(), 0);
    l.setFilterText(u"8110"_s);
    EXPECT_EQ(l.rowCount(), 2);
}

KOLVARY_BOTH_ENGINES(TenantPicker);

namespace {

// Beside the four tenants: 300 more (IDs with gaps, names repeated, every seventh a registered deceased)
// and 30 residents, a third of them without a birth number and several sharing one.
class TenantPickerLarge : public TenantPicker {
protected:
    static constexpr int kMore = 300;
    void SetUp() override
    {
        TenantPicker::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QStringList surnames{u"Šimko"_s, u"Čierny"_s, u"Adamec"_s, u"Chovan"_s, u"Hudák"_s,
                                   u"Žitný"_s, u"Ďurica"_s, u"Ľalík"_s,  u"Cibula"_s, u"Baláž"_s};
        const QStringList names{u"Ján"_s, u"Eva"_s, u"Peter"_s};
        QStringList tenants;
        for (int i = 0; i < kMore; ++i) {
            const bool dead = i % 7 == 0;
            tenants << u"(%1, '%2', '%3', '%4 %5', 'Obec %6')"_s.arg(10 + 3 * i)
                           .arg(dead ? u"400101"_s : u"7%1"_s.arg(i, 5, 10, QChar(u'0')))
                           .arg(dead ? u"123"_s : u"1111"_s)
                           .arg(surnames.at(i % surnames.size()), names.at(i % names.size()))
                           .arg(i % 13);
        }
        exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, Obec) VALUES "_s + tenants.join(u", "_s));
        QStringList residents;
        for (int i = 0; i < 30; ++i)
            residents << (i % 3 == 0 ? u"(NULL, NULL, 'Meno%1', 'Obyvateľ')"_s.arg(i)
                                     : u"('%1', '0001', 'Meno%2', 'Obyvateľ')"_s.arg(500000 + i / 4).arg(i));
        exec(u"INSERT INTO tbEOObyvatelia (RodCislo1, RodCislo2, Meno, Priezvisko) VALUES "_s + residents.join(u", "_s));
    }
};

} // namespace

// Before the copy is made the list answers in its opening order from the stored tenants' keys: every
// row, a person's position by ID and by name and a search, each what the complete copy answers, without
// waiting for the copy; another order completes the copy first.
TEST_P(TenantPickerLarge, OpeningOrderBeforeTheCopy)
{
    const int total = 4 + kMore;
    struct Answers {
        QList<QVariantList> opening;
        QList<QVariantList> rows;
        QList<int> positions;
    };
    const QStringList ids{u"10"_s, u"13"_s, u"307"_s, u"4"_s, u"1"_s, u"99999"_s, u""_s};
    const QStringList typed{u"ŽITNÝ"_s, u"žitný"_s, u"ch"_s, u"Č"_s, u"ľa"_s, u"x"_s, u"ábel"_s};
    auto answers = [&](CTenantPickerList &l) {
        Answers a;
        // The last screen first, as the window opens there, then what lies beyond it.
        a.opening = l.rows(total - CTenantPickerList::kBlockRows, CTenantPickerList::kBlockRows);
        for (const QString &id : ids)
            a.positions << l.positionOfId(id);
        for (const QString &t : typed)
            a.positions << l.locate(t) << l.locateName(t);
        // Rows read in blocks from the middle outwards, as a grid scrolled there reads them.
        QList<QVariantList> lower, upper;
        for (int first = total / 2; first < total; first += CTenantPickerList::kBlockRows)
            upper += l.rows(first, CTenantPickerList::kBlockRows);
        for (int end = total / 2; end > 0; end -= CTenantPickerList::kBlockRows) {
            const int first = std::max(0, end - CTenantPickerList::kBlockRows);
            lower = l.rows(first, end - first) + lower;
        }
        a.rows = lower + upper;
        return a;
    };
    CTenantPickerList l(conn);
    l.start();
    ASSERT_FALSE(l.isComplete());
    ASSERT_EQ(l.rowCount(), total);
    const Answers early = answers(l);
    EXPECT_FALSE(l.isComplete());
    l.finish();
    ASSERT_TRUE(l.isComplete());
    EXPECT_EQ(l.rowCount(), total);
    const Answers whole = answers(l);
    EXPECT_EQ(early.opening, whole.opening);
    EXPECT_EQ(early.positions, whole.positions);
    ASSERT_EQ(early.rows.size(), total);
    ASSERT_EQ(whole.rows.size(), total);
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(early.rows.at(i), whole.rows.at(i)) << "row " << i;
    EXPECT_EQ(early.positions.value(5), -1); // no stored tenant
    EXPECT_EQ(early.rows.first().value(2).toString(), u"Ábel s.r.o."_s);
    const int zitny = early.positions.value(ids.size());
    ASSERT_GE(zitny, 1);
    EXPECT_TRUE(early.rows.at(zitny).value(2).toString().startsWith(u"Žitný"_s));
    EXPECT_FALSE(early.rows.at(zitny - 1).value(2).toString().startsWith(u"Žitný"_s));
    // The deceased are among them and stay unchoosable.
    EXPECT_TRUE(std::any_of(early.rows.cbegin(), early.rows.cend(), [](const QVariantList &r) { return !CTenantPickerList::choosable(r); }));

    CTenantPickerList other(conn);
    other.start();
    other.sortBy(6);
    other.rows(0, 1);
    EXPECT_TRUE(other.isComplete());
}

// The copy made in many small steps holds every person once: tenants cut by ranges of their IDs, the
// register's residents by their birth numbers, those without one included.
TEST_P(TenantPickerLarge, CopyInSmallStepsHoldsEveryoneOnce)
{
    CTenantPickerList l(conn, 7);
    l.start();
    int steps = 0;
    while (!l.step())
        ++steps;
    EXPECT_GT(steps, 40);
    l.setSource(Source::All);
    ASSERT_EQ(l.rowCount(), 4 + kMore + 31);
    QSet<qint64> ids;
    int residents = 0;
    for (const QVariantList &row : l.rows(0, l.rowCount())) {
        if (row.value(1).toString() == u"OB"_s) {
            ++residents;
            continue;
        }
        EXPECT_FALSE(ids.contains(row.value(0).toLongLong())) << row.value(0).toLongLong();
        ids.insert(row.value(0).toLongLong());
    }
    EXPECT_EQ(ids.size(), 4 + kMore);
    EXPECT_EQ(residents, 31);
}

// Rows read near a row found in the complete copy (a search, a person's position), across it and in
// blocks down and up from it as a grid scrolled there reads them, are the order's rows there: in the
// name order and in orders by a text and by a number with many equal values (told apart by the ID and
// the copy's own row key), the register's residents (all of one ID) included.
TEST_P(TenantPickerLarge, ReadsNearAFoundRowAreTheOrdersRows)
{
    struct Case {
        int sort;
        Source source;
        const char *search; // else the position of the ID
        const char *id;
        bool descending = false;
    } cases[] = {{0, Source::Tenants, "hud", nullptr},
                 {0, Source::All, "meno1", nullptr},
                 {6, Source::Tenants, "obec 5", nullptr},
                 {3, Source::All, nullptr, "307"},
                 {0, Source::Tenants, "hud", nullptr, true},
                 {3, Source::All, nullptr, "307", true}};
    CTenantPickerList l(conn);
    l.build();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sort " << c.sort << (c.descending ? " reversed " : " ")
                                        << (c.search ? c.search : c.id));
        l.sortBy(c.sort, c.descending);
        l.setSource(c.source);
        const int total = l.rowCount();
        const QList<QVariantList> all = l.rows(0, total);
        ASSERT_EQ(all.size(), total);
        if (c.descending) {
            // The exact reverse of the usual order.
            l.sortBy(c.sort);
            QList<QVariantList> usual = l.rows(0, total);
            std::reverse(usual.begin(), usual.end());
            EXPECT_TRUE(usual == all);
            l.sortBy(c.sort, true);
        }
        l.setSource(c.source); // the rows read so far are forgotten
        const int at = c.search ? l.locate(QString::fromUtf8(c.search)) : l.positionOfId(QString::fromLatin1(c.id));
        ASSERT_GT(at, 60);
        EXPECT_EQ(l.rows(at - 20, 40), all.mid(at - 20, 40));
        constexpr int kBlock = 50;
        for (int first = at; first < total; first += kBlock)
            EXPECT_EQ(l.rows(first, kBlock), all.mid(first, kBlock)) << "rows from " << first;
        for (int end = at; end > 0; end -= kBlock) {
            const int first = std::max(0, end - kBlock);
            EXPECT_EQ(l.rows(first, end - first), all.mid(first, end - first)) << "rows from " << first;
        }
    }
}

KOLVARY_BOTH_ENGINES(TenantPickerLarge);

namespace {
class TenantPickerWindow : public TenantPicker {
protected:
    // Shows the picker wide enough for every column; true once its four tenants are listed.
    static bool shown(TFZoznamNajomnikov &w)
    {
        w.resize(1200, 600);
        w.show();
        QApplication::setActiveWindow(&w);
        return waitUntil([&] { return w.grid()->model()->rowCount() == 4; });
    }
};
} // namespace

// The window: Vybrať is off on the deceased row and Enter does nothing there; a live row is chosen
// and read back after the window is gone.
TEST_P(TenantPickerWindow, DeceasedRowIsRefusedAndChoiceOutlivesTheWindow)
{
    {
        TFZoznamNajomnikov w(*dm);
        EXPECT_TRUE(w.sourceChooser()->isEnabled());
        w.openNajomnikaByPriezviskoMeno(u"Čížek"_s);
        EXPECT_FALSE(w.vybrat()->isEnabled());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w.grid(), &enter);
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(TFZoznamNajomnikov::getNajID(), -1);
        w.openNajomnikaByID(u"2"_s);
        ASSERT_TRUE(w.vybrat()->isEnabled());
        w.vybrat()->click();
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(TFZoznamNajomnikov::getNajID(), 2);
    EXPECT_FALSE(TFZoznamNajomnikov::isFromOby());
    EXPECT_EQ(TFZoznamNajomnikov::getGpriezviskomeno(), u"Novák Ján"_s);
    {
        TFZoznamNajomnikov w(*dm); // a new opening forgets the ID, keeps the texts
        EXPECT_EQ(TFZoznamNajomnikov::getNajID(), -1);
        EXPECT_EQ(TFZoznamNajomnikov::getGrod1(), u"650712"_s);
        w.reject();
    }
    EXPECT_EQ(TFZoznamNajomnikov::getNajID(), -1);
}

// A click on a row sorts by the column under the pointer, as a click on the column's title does; a
// click in the sorted column only picks the row.
TEST_P(TenantPickerWindow, ClickOnARowSortsByItsColumn)
{
    TFZoznamNajomnikov w(*dm);
    ASSERT_TRUE(shown(w));
    QTableView *grid = w.grid();
    const auto click = [&](const char *field, int row) {
        const int column = CTenantPickerList::fieldNames().indexOf(QString::fromLatin1(field));
        grid->scrollTo(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(row, column)).center());
    };
    const auto sortOf = [](const char *field) {
        const auto &cols = CTenantPickerList::sortColumns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).column == QLatin1String(field))
                return i;
        return -1;
    };
    ASSERT_NE(w.list().sortIndex(), sortOf("Obec"));
    click("Obec", 2);
    EXPECT_EQ(w.list().sortIndex(), sortOf("Obec"));
    EXPECT_EQ(at(w.list(), 0, u"Obec"_s).toString(), u"Bratislava"_s);
    click("MenoPriezvisko", 3);
    EXPECT_EQ(w.list().sortIndex(), sortOf("MenoPriezvisko"));
    click("MenoPriezvisko", 1);
    EXPECT_EQ(w.list().sortIndex(), sortOf("MenoPriezvisko"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// A click on the sorted column's title turns the order round and back, as in the main window's lists,
// and the title shows the lists' red marker pointing the order's way (not the style's small arrow).
TEST_P(TenantPickerWindow, TitleClickTurnsTheOrderRound)
{
    TFZoznamNajomnikov w(*dm);
    ASSERT_TRUE(shown(w));
    QHeaderView *header = w.grid()->horizontalHeader();
    const int name = CTenantPickerList::fieldNames().indexOf(u"MenoPriezvisko"_s);
    const auto marker = [&](int section) {
        const QVariant v = w.grid()->model()->headerData(section, Qt::Horizontal, Qt::DecorationRole);
        return v.isValid() ? v.value<QPixmap>().toImage() : QImage();
    };
    const auto clickTitle = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2, header->height() / 2));
    };
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(marker(name), CListTableModel::sortMarker(false).toImage());
    EXPECT_TRUE(marker(CTenantPickerList::fieldNames().indexOf(u"Obec"_s)).isNull());
    EXPECT_EQ(at(w.list(), 0, u"MenoPriezvisko"_s).toString(), u"Ábel s.r.o."_s);
    clickTitle();
    EXPECT_TRUE(w.list().descending());
    EXPECT_EQ(at(w.list(), 0, u"MenoPriezvisko"_s).toString(), u"Novák Ján"_s);
    EXPECT_EQ(w.grid()->model()->index(0, name).data().toString(), u"Novák Ján"_s);
    EXPECT_EQ(marker(name), CListTableModel::sortMarker(true).toImage());
    clickTitle();
    EXPECT_FALSE(w.list().descending());
    EXPECT_EQ(w.grid()->model()->index(0, name).data().toString(), u"Ábel s.r.o."_s);
}

// Escape steps back before it closes: the search text goes first, then the focus leaves the edit for
// the grid, then the grid for the window, and only then does the window close.
TEST_P(TenantPickerWindow, EscapeStepsBackBeforeClosing)
{
    TFZoznamNajomnikov w(*dm);
    w.show();
    QApplication::setActiveWindow(&w);
    w.showSearch();
    const auto escape = [&] {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &key);
    };
    w.searchEdit()->setText(u"No"_s);
    ASSERT_TRUE(w.searchEdit()->hasFocus());
    escape();
    EXPECT_TRUE(w.searchEdit()->text().isEmpty());
    EXPECT_TRUE(w.searchEdit()->hasFocus());
    escape();
    EXPECT_TRUE(w.grid()->hasFocus());
    escape();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.hasFocus());
    escape();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(TFZoznamNajomnikov::getNajID(), -1);
}

// The small button of the filter edit puts the edit away and keeps the filter; Escape on it drops the
// filter altogether, so that the stored tenants and the register's residents are listed together.
TEST_P(TenantPickerWindow, SmallButtonsOfTheSearchAndFilterEdits)
{
    TFZoznamNajomnikov w(*dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
    const auto rows = [&] { return w.grid()->model()->rowCount(); };
    ASSERT_EQ(rows(), 4); // the tenants

    w.showFilter();
    QTest::keyClicks(w.filterEdit(), u"nov"_s);
    ASSERT_EQ(rows(), 1);
    QTest::mouseClick(w.filterOffButton(), Qt::LeftButton);
    EXPECT_FALSE(w.filterEdit()->isVisible());
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(w.grid()->hasFocus());

    w.showFilter();
    QTest::keyClicks(w.filterEdit(), u"nov"_s);
    ASSERT_EQ(rows(), 1);
    QTest::keyClick(w.filterEdit(), Qt::Key_Tab);
    ASSERT_TRUE(w.filterOffButton()->hasFocus());
    QTest::keyClick(w.filterOffButton(), Qt::Key_Escape);
    EXPECT_FALSE(w.filterEdit()->isVisible());
    EXPECT_EQ(rows(), 5); // tenants and the resident
    EXPECT_TRUE(w.grid()->hasFocus());
    EXPECT_TRUE(w.isVisible());

    // The search edit's button puts it away, by a click or by Escape.
    w.showSearch();
    QTest::mouseClick(w.searchOffButton(), Qt::LeftButton);
    EXPECT_FALSE(w.searchEdit()->isVisible());
    EXPECT_TRUE(w.grid()->hasFocus());
    w.showSearch();
    QTest::keyClick(w.searchEdit(), Qt::Key_Tab);
    ASSERT_TRUE(w.searchOffButton()->hasFocus());
    QTest::keyClick(w.searchOffButton(), Qt::Key_Escape);
    EXPECT_FALSE(w.searchEdit()->isVisible());
    EXPECT_TRUE(w.grid()->hasFocus());
    EXPECT_TRUE(w.isVisible());
}

KOLVARY_BOTH_ENGINES(TenantPickerWindow);

namespace {
class TenantPickerLargeWindow : public TenantPickerLarge {};
} // namespace

// The window shows its first screen, on the last row, before the list's copy is complete; the copy is
// completed between the window's events, and the grid stays on the same row.
TEST_P(TenantPickerLargeWindow, FirstScreenComesBeforeTheRest)
{
    TFZoznamNajomnikov w(*dm);
    QSignalSpy complete(&w, &TFZoznamNajomnikov::listComplete);
    ASSERT_FALSE(w.list().isComplete());
    const int total = 4 + kMore;
    ASSERT_EQ(w.grid()->model()->rowCount(), total);
    const QModelIndex cur = w.grid()->currentIndex();
    ASSERT_EQ(cur.row(), total - 1);
    const QString lastName = cur.data().toString();
    EXPECT_TRUE(lastName.startsWith(u"Žitný"_s)) << lastName.toStdString();
    EXPECT_TRUE(w.vybrat()->isEnabled());
    // Painting the window at its size reads only rows of the first screen.
    w.grab();
    EXPECT_FALSE(w.list().isComplete());

    w.show();
    ASSERT_TRUE(complete.wait(kEventWaitMs));
    EXPECT_TRUE(w.list().isComplete());
    EXPECT_EQ(w.grid()->currentIndex().row(), total - 1);
    EXPECT_EQ(w.grid()->currentIndex().data().toString(), lastName);
    EXPECT_EQ(complete.count(), 1);
}

// A search typed at once finds its row without waiting for the copy; the choice is that row's person.
TEST_P(TenantPickerLargeWindow, SearchTypedAtOnce)
{
    {
        TFZoznamNajomnikov w(*dm);
        w.show();
        w.showSearch();
        QTest::keyClicks(w.searchEdit(), u"chovan"_s);
        const QModelIndex cur = w.grid()->currentIndex();
        ASSERT_TRUE(cur.isValid());
        EXPECT_TRUE(cur.data().toString().startsWith(u"Chovan"_s));
        EXPECT_FALSE(w.grid()->model()->index(cur.row() - 1, cur.column()).data().toString().startsWith(u"Chovan"_s));
        QTest::keyClick(w.grid(), Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    }
    EXPECT_TRUE(TFZoznamNajomnikov::getGpriezviskomeno().startsWith(u"Chovan"_s));
    EXPECT_GT(TFZoznamNajomnikov::getNajID(), 0);
}

KOLVARY_BOTH_ENGINES(TenantPickerLargeWindow);
