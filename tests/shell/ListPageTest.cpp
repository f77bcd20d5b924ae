#include "CBasedConfig.h"
#include "CDbFunctions.h"
#include "CGlobalVar.h"
#include "CDbSchema.h"
#include "CListPage.h"
#include "FrameFixture.h"
#include "SqliteStatements.h"
#include "TestDatabase.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <memory>

namespace {

void key(QWidget *w, int k, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}
// Types text into an edit key by key, as a user does.
void type(QLineEdit *edit, const QString &text)
{
    for (const QChar c : text)
        key(edit, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
}
void press(QWidget *w, const QPoint &at)
{
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A list page over a small town on SQLite; a second connection writes as another clerk.
class ListPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        testDb = std::make_unique<TestDatabase>(DbEngine::SQLite);
        db = testDb->open();
        for (const QString &s : CSqlDialect::of(db).connectionSetup())
            SqlStatement(s).exec(db);
        CDbFunctions::registerOn(db);
        CDbSchema::createOrganisationDatabase(db);
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
             "SELECT i, 1, 'A', '1', i FROM n");
        exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
             "SELECT i, 'Meno' || i, 'Priezvisko' || substr('000' || i, -3), i FROM n");
        exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (301, 'Ján', 'Čierny', 5), "
             "(302, 'Eva', 'Chudá', 6), (303, 'Oto', 'Cibuľa', 7)");
        other = testDb->open(QStringLiteral("clerkB"));
        for (const QString &s : CSqlDialect::of(other).connectionSetup())
            SqlStatement(s).exec(other);
        page = shownListPage(ListKind::Zosnuly, [this] { return db; }, sync);
    }
    void TearDown() override
    {
        page.reset();
        other = QSqlDatabase();
        db = QSqlDatabase();
        testDb.reset();
    }
    void exec(const QString &sql) { SqlStatement(sql).exec(db); }
    QString surnameAt(int row) { return page->model()->value(row, "Priezvisko").toString(); }
    QString currentSurname() { return surnameAt(page->currentRow()); }
    // Where the sort marker of a column's title points: its widest row of colour at the top points down.
    Qt::ArrowType markerPointing(int column)
    {
        const QImage marker = page->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage();
        if (marker.isNull())
            return Qt::NoArrow;
        auto painted = [&marker](int y) {
            int n = 0;
            for (int x = 0; x < marker.width(); ++x)
                n += qAlpha(marker.pixel(x, y)) > 128;
            return n;
        };
        const int top = painted(0), bottom = painted(marker.height() - 1);
        return top > bottom ? Qt::DownArrow : bottom > top ? Qt::UpArrow : Qt::NoArrow;
    }
    QDateTime clock() { return CListCopy::readStamps(db, {}).clock; }
    void nextSecond()
    {
        const QDateTime c = clock();
        ASSERT_TRUE(waitUntil([&] { return clock() != c; })) << "the database's clock stood at " << c.toString().toStdString();
    }

    std::unique_ptr<TestDatabase> testDb;
    QSqlDatabase db, other;
    CListSynchronizer sync;
    std::unique_ptr<CListPage> page;
};

} // namespace

TEST_F(ListPage, OpensInPositionOrderAndSortsByTitleClick)
{
    EXPECT_EQ(page->model()->rowCount(), 303);
    EXPECT_EQ(page->model()->idAt(0).toLongLong(), 1);
    EXPECT_FALSE(page->searchPanel->isVisible());
    // A press on the surname title sorts by surname, in Slovak order.
    QHeaderView *header = page->table->horizontalHeader();
    const int column = page->list()->columnOf("Priezvisko");
    press(header->viewport(), QPoint(header->sectionViewportPosition(column) + 5, 5));
    EXPECT_EQ(page->list()->order().code, 7);
    EXPECT_EQ(surnameAt(0), "Cibuľa");
    EXPECT_EQ(surnameAt(1), "Čierny");
    EXPECT_EQ(surnameAt(2), "Chudá"); // ch after h: the numbered names start with P, so Chudá comes before them
    EXPECT_TRUE(page->model()->isSortColumn(column));
    EXPECT_EQ(page->searchLabelText(), "Hladat podľa 'Priezvisko':");
}

// "Prispôsobiť" opens the page's menu where the pointer is; its items work as from a right click.
TEST_F(ListPage, AdjustButtonPopsThePagesMenuUp)
{
    page->hideSearch();
    ASSERT_FALSE(page->searchPanel->isVisible());
    QTest::mouseClick(page->adjustButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->popup->isVisible(); }));
    EXPECT_LT((page->popup->geometry().topLeft() - QCursor::pos()).manhattanLength(), 40);
    QTest::mouseClick(page->popup, Qt::LeftButton, {}, page->popup->actionGeometry(page->actHladat).center());
    EXPECT_TRUE(waitUntil([&] { return !page->popup->isVisible(); }));
    EXPECT_TRUE(page->searchPanel->isVisible());
}

// A second press on the sorted column's title turns the order round, a third turns it back; the current
// row stays, and the search finds its row in the reversed order too.
TEST_F(ListPage, SecondPressOnTheSortedTitleReversesTheOrder)
{
    QHeaderView *header = page->table->horizontalHeader();
    const int column = page->list()->columnOf("Priezvisko");
    const QPoint title(header->sectionViewportPosition(column) + 5, 5);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    ASSERT_EQ(surnameAt(0), "Cibuľa");
    page->setCurrentRow(1);
    ASSERT_EQ(currentSurname(), "Čierny");
    EXPECT_EQ(markerPointing(column), Qt::DownArrow);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(page->list()->descending());
    EXPECT_EQ(markerPointing(column), Qt::UpArrow);
    EXPECT_EQ(surnameAt(0), "Priezvisko300");
    EXPECT_EQ(surnameAt(1), "Priezvisko299");
    EXPECT_EQ(surnameAt(302), "Cibuľa");
    EXPECT_EQ(surnameAt(301), "Čierny");
    EXPECT_EQ(currentSurname(), "Čierny");
    EXPECT_EQ(page->list()->locate(page->searchColumnType(), "Priezvisko29"), 1) << "the first in this order: 299";
    EXPECT_EQ(page->list()->locate(page->searchColumnType(), "chud"), 300);
    // A press on a row of the sorted column only picks the row.
    const QRect cell = page->table->visualRect(page->model()->index(0, column));
    QTest::mouseClick(page->table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(page->list()->descending());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_FALSE(page->list()->descending());
    EXPECT_EQ(markerPointing(column), Qt::DownArrow);
    EXPECT_EQ(surnameAt(0), "Cibuľa");
}

// The persons' names are kept first name first; the list's "Priezvisko a meno" shows, sorts and searches
// them surname first. A company's trade name (an ICO and no birth number) is shown as it is kept; a
// person with an ICO (a tradesman) is still a person.
TEST_F(ListPage, TenantsAreListedBySurname)
{
    exec("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Ján Novák'), (2, 'Eva Adamová'), (3, 'Peter Zelený'), "
         "(4, 'Zuzana Bieliková'), (5, 'Anna Mária Čierna')");
    exec("INSERT INTO Najomnik (ID, MenoPriezvisko, ICO, DIC_ICDPH, RodCislo1, RodCislo2) VALUES "
         "(6, 'Kamenárstvo Novák s.r.o.', '12345678', '2021234567', NULL, NULL), "
         "(7, 'Ivan Baláž', '87654321', NULL, '551212', '1234'), (8, 'Mestské služby', '00311111', NULL, '', '')");
    auto tenants = shownListPage(ListKind::Najomnik, [this] { return db; }, sync);
    ASSERT_EQ(tenants->model()->rowCount(), 8);
    QStringList names;
    for (int row = 0; row < 8; ++row)
        names << tenants->model()->value(row, "MenoPriezvisko").toString();
    EXPECT_EQ(names, (QStringList{"Adamová Eva", "Baláž Ivan", "Bieliková Zuzana", "Čierna Anna Mária", "Kamenárstvo Novák s.r.o.",
                                  "Mestské služby", "Novák Ján", "Zelený Peter"}));
    EXPECT_EQ(tenants->list()->locate(tenants->searchColumnType(), "nov"), 6);
    EXPECT_EQ(tenants->list()->locate(tenants->searchColumnType(), "kamen"), 4);
}

// An IČO shows whole in the tenant list, at the width the main window gives the list and at a narrow
// one (where the list scrolls instead); so do the postcode and every column's title.
TEST_F(ListPage, TenantListShowsAWholeIco)
{
    exec("INSERT INTO Najomnik (ID, MenoPriezvisko, ICO, PSC, Obec) VALUES "
         "(1, 'Kamenárstvo Novák s.r.o.', '36123456', '97101', 'Prievidza')");
    for (const QSize size : {QSize(1100, 600), QSize(900, 600), QSize(500, 600)}) {
        SCOPED_TRACE(size.width());
        auto tenants = shownListPage(ListKind::Najomnik, [this] { return db; }, sync, size);
        QApplication::processEvents();
        QTableView *grid = tenants->findChild<QTableView *>();
        ASSERT_NE(grid, nullptr);
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (const char *field : {"ICO", "PSC"}) {
            const int c = tenants->list()->columnOf(QString::fromLatin1(field));
            ASSERT_GE(c, 0);
            const QString shown = tenants->model()->data(tenants->model()->index(0, c)).toString();
            EXPECT_EQ(grid->fontMetrics().elidedText(shown, Qt::ElideRight, grid->columnWidth(c) - 2 * margin), shown) << field;
        }
    }
}

TEST_F(ListPage, IncrementalSearchAndEscape)
{
    page->sortBy(7);
    page->showSearch();
    type(page->searchEdit, "priezvisko15");
    EXPECT_EQ(currentSurname(), "Priezvisko150");
    type(page->searchEdit, "x"); // no such name: the current row stays
    EXPECT_EQ(currentSurname(), "Priezvisko150");
    key(page->searchEdit, Qt::Key_Escape);
    EXPECT_TRUE(page->searchEdit->text().isEmpty());
    EXPECT_TRUE(page->searchPanel->isVisible());
    key(page->searchEdit, Qt::Key_Escape);
    EXPECT_FALSE(page->searchPanel->isVisible());
}

// In a long list, a search that finds a row out of sight shows it at the top with the rows after it: the
// row is found with the rows after it in one statement, the rows before it counted in another, and the
// screen is painted from the rows read with it, never read again in parts around it. Rows read in blocks aligned to
// found rows are the list's own rows wherever the clerk then goes.
TEST_F(ListPage, ARowFoundOutOfSightIsShownAtTheTopReadWithTheRowsAfterIt)
{
    exec("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
         "SELECT 1000 + i, 'M' || i, 'P' || substr('0000' || i, -4), 1 + i % 300 FROM n");
    page.reset();
    page = shownListPage(ListKind::Zosnuly, [this] { return db; }, sync);
    page->sortBy(7);
    ASSERT_FALSE(page->list()->isOrderIndexed());
    page->showSearch();
    type(page->searchEdit, "p");
    page->table->grab(); // painted as the screen shows it
    ASSERT_EQ(currentSurname(), "P0001");
    // Far from every row read before (the first screen, the clerk's row kept through the sort at the
    // end of the list): nothing read earlier is near enough to read on from.
    const int statements = sqliteStatementsRun(db, [&] {
        type(page->searchEdit, "2");
        page->table->grab();
    });
    EXPECT_EQ(currentSurname(), "P2000");
    ASSERT_GT(page->currentRow(), CListCopy::kScanRows + CListTableModel::kBlockRows);
    ASSERT_LT(page->currentRow() + CListCopy::kScanRows + CListTableModel::kBlockRows, page->model()->rowCount() - 300);
    EXPECT_EQ(page->table->rowAt(0), page->currentRow());
    EXPECT_EQ(statements, 2);
    EXPECT_FALSE(page->list()->isOrderIndexed());

    // The list's rows as one read of the copy gives them, then the model's rows around found rows, up
    // and down from them, and across the blocks read before; in the order and in its reverse.
    for (const bool descending : {false, true}) {
        page->sortBy(7, descending);
        const QList<QVariantList> all = page->list()->rows(0, page->model()->rowCount());
        const int id = int(page->list()->fieldNames().indexOf("ID"));
        for (const int found : {2002, 1750, 37, 2060, 4302}) {
            page->setCurrentRow(found);
            for (const int row : {found, found + 1, found - 1, found + 200, found - 130, found + 127, found + 128,
                                  found - 128, found - 129, 0, page->model()->rowCount() - 1}) {
                if (row < 0 || row >= all.size())
                    continue;
                SCOPED_TRACE(testing::Message() << (descending ? "descending, " : "") << "aligned to " << found << ", row " << row);
                EXPECT_EQ(page->model()->idAt(row), all.at(row).at(id));
            }
        }
    }
}

TEST_F(ListPage, PositionEditsSearchAndKeepDigits)
{
    page->sortBy(-1);
    page->showSearch();
    EXPECT_TRUE(page->cintorinEdit->isVisible());
    EXPECT_FALSE(page->searchEdit->isVisible());
    type(page->cintorinEdit, "1x"); // a letter is dropped
    EXPECT_EQ(page->cintorinEdit->text(), "1");
    page->sekciaEdit->setText("a");
    type(page->cisloEdit, "250");
    key(page->cisloEdit, Qt::Key_Return);
    EXPECT_EQ(page->currentId().toLongLong(), 250);
    // Esc in an empty cemetery edit hides the panel.
    page->cintorinEdit->clear();
    key(page->cintorinEdit, Qt::Key_Escape);
    EXPECT_FALSE(page->searchPanel->isVisible());
}

// Another clerk's insert before the current row: the same deceased stays current on the same line.
TEST_F(ListPage, RefreshKeepsCurrentRowAndItsLine)
{
    page->sortBy(7);
    page->locateText("Priezvisko200");
    const QVariant id = page->currentId();
    const int line = page->currentRow() - page->table->rowAt(0);
    nextSecond();
    SqlStatement("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (400, 'Adam', 'Adamec', 8), "
                 "(401, 'Boris', 'Bartoš', 9)")
        .exec(other);
    ASSERT_TRUE(sync.pollNow(ListKind::Zosnuly));
    EXPECT_EQ(page->model()->rowCount(), 305);
    EXPECT_EQ(page->currentId(), id);
    EXPECT_EQ(page->currentRow() - page->table->rowAt(0), line);
    EXPECT_EQ(surnameAt(0), "Adamec");

    // The current row deleted: the cursor stays on its position.
    const int row = page->currentRow();
    nextSecond();
    SqlStatement("DELETE FROM Zosnuly WHERE ID = ?", {id}).exec(other);
    ASSERT_TRUE(sync.pollNow(ListKind::Zosnuly));
    EXPECT_EQ(page->currentRow(), row);
    EXPECT_NE(page->currentId(), id);
}

// A long list opens at once, without its indexes; the page's ticks bring a copy that has them, a piece
// at a time, and the clerk's row stays current through the change. A clerk who synchronises by hand has
// no ticks: the page opens with the indexes made.
TEST_F(ListPage, ALongListOpensAtOnceAndItsTicksIndexItKeepingTheRow)
{
    exec(QStringLiteral("INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) "
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "SELECT 1000 + i, 'M' || i, 'P' || (i % 97), 1 + i % 300 FROM n")
             .arg(CListCopy::kPieceRows + 1000));
    const int rows = 303 + CListCopy::kPieceRows + 1000;
    page.reset();
    page = shownListPage(ListKind::Zosnuly, [this] { return db; }, sync);
    ASSERT_TRUE(page->list()->isRebuilding());
    EXPECT_FALSE(page->list()->isOrderIndexed());
    EXPECT_EQ(page->model()->rowCount(), rows);
    for (int i = 0; i < 5; ++i)
        key(page->table, Qt::Key_Down);
    ASSERT_EQ(page->currentRow(), 5);
    const QVariant id = page->currentId();
    sync.setInterval(10);
    page->setSyncRunning(true);
    EXPECT_TRUE(waitUntil([&] { return !page->list()->isRebuilding(); })) << "the ticks left the rebuild half way";
    page->setSyncRunning(false);
    EXPECT_TRUE(page->list()->isOrderIndexed());
    EXPECT_EQ(page->model()->rowCount(), rows);
    EXPECT_EQ(page->currentRow(), 5);
    EXPECT_EQ(page->currentId(), id);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("BasedConfig.ini"));
    {
        CBasedConfig config(ini);
        config.setText(CBasedConfig::RucnaSynchUdajov, QStringLiteral("True"));
        config.save();
    }
    CGlobalVar::instance().setBasegConfigIniFilePath(ini);
    page.reset();
    page = shownListPage(ListKind::Zosnuly, [this] { return db; }, sync);
    CGlobalVar::instance().setBasegConfigIniFilePath(QString());
    EXPECT_TRUE(sync.manualMode());
    EXPECT_FALSE(page->list()->isRebuilding());
    EXPECT_TRUE(page->list()->isOrderIndexed());
    EXPECT_EQ(page->model()->rowCount(), rows);
    sync.setManualMode(false);
}

// In a list sorted by a column many rows share, two rows another clerk changed keep their places: the
// merged list reads as a fresh build, and the clerk's row stays where it was, on the same record.
TEST_F(ListPage, ChangedRowsKeepTheirPlaceInASortedList)
{
    QHeaderView *header = page->table->horizontalHeader();
    const int cemetery = page->list()->columnOf("CintorinCislo");
    press(header->viewport(), QPoint(header->sectionViewportPosition(cemetery) + 5, 5));
    ASSERT_EQ(page->list()->order().code, 2);
    const QModelIndex fifth = page->model()->index(4, cemetery);
    QTest::mouseClick(page->table->viewport(), Qt::LeftButton, {}, page->table->visualRect(fifth).center());
    ASSERT_EQ(page->currentRow(), 4);
    const QVariant id = page->currentId();
    QVariantList before;
    for (int r = 0; r < page->model()->rowCount(); ++r)
        before << page->model()->idAt(r);

    nextSecond();
    SqlStatement("UPDATE Zosnuly SET Meno = 'Zmenené' WHERE ID IN (?, ?)", {before.at(0), before.at(2)}).exec(other);
    ASSERT_TRUE(sync.pollNow(ListKind::Zosnuly));
    EXPECT_EQ(page->model()->value(0, "Meno").toString(), "Zmenené");
    QVariantList after;
    for (int r = 0; r < page->model()->rowCount(); ++r)
        after << page->model()->idAt(r);
    EXPECT_EQ(after, before);
    EXPECT_EQ(page->currentId(), id);
    EXPECT_EQ(page->currentRow(), 4);
}

TEST_F(ListPage, ButtonsFollowTheListsContents)
{
    EXPECT_TRUE(page->btnEditovat->isEnabled());
    EXPECT_TRUE(page->isActionEnabled(GridAction::ChooseSort));
    EXPECT_FALSE(page->isActionEnabled(GridAction::Add)); // the deceased list adds nowhere from its grid key
    nextSecond();
    SqlStatement("DELETE FROM Zosnuly").exec(other);
    sync.pollNow(ListKind::Zosnuly);
    EXPECT_EQ(page->model()->rowCount(), 0);
    EXPECT_FALSE(page->btnEditovat->isEnabled());
    EXPECT_FALSE(page->btnVymazat->isEnabled());
    EXPECT_FALSE(page->isActionEnabled(GridAction::ShowSearch));
    EXPECT_EQ(page->btnPridat, nullptr); // the deceased list has no add button
}

// Contracts: the amount due and the colours of the rows; a payment of an ended contract cannot be edited.
TEST_F(ListPage, ContractColoursAndEndedContractsPayments)
{
    exec("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, UhradaEur, ZmluvaID) VALUES "
         "(1, '2010-05-01', '2020-04-30', '2010-05-01', 10, 100, 1), (2, '2010-01-01', '2019-12-31', '2010-01-01', 10, 0, 2), "
         "(3, '2010-01-01', '2019-12-31', '2010-01-01', 10, 0, 3)");
    exec("INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd, ZmlDo) VALUES (1, '1', 1, '2010-05-01', NULL), "
         "(2, '2', 2, '2010-01-01', NULL), (3, '3', 3, '2010-01-01', '2021-01-01')");
    exec("UPDATE HroboveMiesta SET ZmluvaID = ID WHERE ID <= 3");
    exec("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (1, 1, 5), (2, 3, 5)");
    CListPage contracts(ListKind::Zmluva, [this] { return db; }, sync);
    contracts.buildList();
    contracts.setMarking({true, true}, false);
    CListTableModel *m = contracts.model();
    ASSERT_EQ(m->rowCount(), 3);
    struct Case {
        int row;
        double due;
        QColor color;
    } cases[] = {
        {0, 100.0, CListRowRules::endingOnly()},    // 10 years paid, the period has ended
        {1, 100.0, CListRowRules::debtAndEnding()}, // nothing paid of 10 years
        {2, 100.0, QColor()},                       // an ended contract is never coloured
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_DOUBLE_EQ(m->value(c.row, "ennyitKellettEddigKifizetni").toDouble(), c.due);
        EXPECT_EQ(m->rowColor(c.row), c.color);
    }
    contracts.resize(700, 300);
    contracts.show();
    QApplication::processEvents();
    contracts.grab().save(QStringLiteral(KOLVARY_BINARY_DIR "/list-contracts.png"));
    contracts.setMarking({false, false}, true);
    EXPECT_FALSE(m->rowColor(1).isValid());
    EXPECT_DOUBLE_EQ(m->value(1, "ennyitKellettEddigKifizetni").toDouble(), 10.0); // one-off: the rate once

    CListPage payments(ListKind::PlatobneUdaje, [this] { return db; }, sync);
    payments.buildList();
    payments.openPage();
    payments.locateId(2);
    EXPECT_FALSE(payments.btnEditovat->isEnabled());
    EXPECT_FALSE(payments.btnVymazat->isEnabled());
    payments.locateId(1);
    EXPECT_TRUE(payments.btnEditovat->isEnabled());

    page->grab().save(QStringLiteral(KOLVARY_BINARY_DIR "/list-deceased.png"));
}

// The deceased list fills its grid's width; a grid too narrow for the titles keeps them whole and scrolls.
TEST_F(ListPage, ColumnsFillTheGridWithoutCuttingTitles)
{
    auto visibleWidths = [this] {
        QList<int> widths;
        for (int c = 0; c < page->model()->columnCount(); ++c) {
            if (!page->table->isColumnHidden(c))
                widths << page->table->columnWidth(c);
        }
        return widths;
    };
    QApplication::processEvents();
    int sum = 0;
    for (int w : visibleWidths())
        sum += w;
    const int viewport = page->table->viewport()->width();
    EXPECT_GT(sum, viewport - 20 * int(visibleWidths().size()));
    EXPECT_LE(sum, viewport);

    page->resize(300, 600);
    QApplication::processEvents();
    const QFontMetrics header(page->table->horizontalHeader()->font());
    for (int c = 0; c < page->model()->columnCount(); ++c) {
        const QString title = page->model()->headerData(c, Qt::Horizontal).toString();
        if (!page->table->isColumnHidden(c)) {
            EXPECT_GE(page->table->columnWidth(c), header.horizontalAdvance(title)) << title.toStdString();
        }
    }
    EXPECT_TRUE(page->table->horizontalScrollBar()->isVisible());
}

// The connection is lost (the database server went away): reading a block not read before shows
// nothing, the next ticks report the failure once, and nothing escapes the timer or the painting.
TEST_F(ListPage, LostConnectionIsReportedAndNothingEscapes)
{
    QStringList errors;
    sync.setErrorHandler([&](ListKind, const QString &t, const QString &) { errors << t; });
    db.close();
    QVariant shown;
    EXPECT_NO_THROW(shown = page->model()->data(page->model()->index(290, 1)));
    EXPECT_TRUE(shown.toString().isEmpty());
    EXPECT_NO_THROW(sync.tick(ListKind::Zosnuly));
    EXPECT_NO_THROW(sync.tick(ListKind::Zosnuly));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NO_THROW(page->table->grab());

    // The clerk goes on: sorting and searching show the failure in the error window.
    QStringList messages;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&messages] {
        if (auto *w = qobject_cast<TFErrorMsg *>(QApplication::activeModalWidget())) {
            messages << w->labelText();
            w->close();
        }
    });
    closer.start();
    EXPECT_NO_THROW(page->sortBy(7));
    EXPECT_NO_THROW(page->locateText("Priezvisko1"));
    EXPECT_NO_THROW(page->locateId(5));
    page->sortBy(-1);
    page->cintorinEdit->setText("1");
    page->cisloEdit->setText("5");
    EXPECT_NO_THROW(page->locateByPlace());
    EXPECT_GE(messages.size(), 3);
}
