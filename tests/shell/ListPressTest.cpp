#include "CListPage.h"
#include "OrganisationFrame.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Three of each record, numbered so that each list's first order and the order of another of its columns
// are each other's reverse: a press on the first row in that column moves the record pressed to the last
// row, and puts the third record under the pointer.
class ListPress : public EngineFrame {
protected:
    void SetUp() override
    {
        EngineFrame::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prepare(u"INSERT INTO Najomnik (ID, MenoPriezvisko, Obec) VALUES (1, 'Anna Adamcová', 'Zvolen'), "
                "(2, 'Boris Bielik', 'Nitra'), (3, 'Cyril Cibuľa', 'Levice')"_s);
        prepare(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis) VALUES "
                "(1, 1, '2004-01-01', '2033-12-31', '2004-01-01', 10, 300), (2, 2, '2004-01-01', '2033-12-31', '2004-01-01', 10, 300), "
                "(3, 3, '2004-01-01', '2033-12-31', '2004-01-01', 10, 300)"_s);
        prepare(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, '1/2004', 3, 1, '2004-01-01'), "
                "(2, '2/2004', 2, 2, '2004-01-01'), (3, '3/2004', 1, 3, '2004-01-01')"_s);
        prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) VALUES "
                "(1, 1, 'A', '1', 1, 'H1', 3), (2, 1, 'A', '1', 2, 'H1', 2), (3, 1, 'A', '1', 3, 'H1', 1)"_s);
        prepare(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (1, 'Zora', 'Zelená', 1), "
                "(2, 'Mária', 'Malá', 2), (3, 'Alena', 'Adamcová', 3)"_s);
        prepare(u"INSERT INTO PlatobneUdaje (ID, LehotaID, DatumPlatby, PlatbaEur) VALUES (1, 1, '2004-02-01', 30), "
                "(2, 2, '2004-02-01', 20), (3, 3, '2004-02-01', 10)"_s);
        startOnOrganisation();
    }
    CListPage *pageShowing(ListPageId id)
    {
        EXPECT_TRUE(window->openPage(id));
        window->resumeActivePage();
        auto *page = dynamic_cast<CListPage *>(window->listPage(id));
        EXPECT_TRUE(page && waitFor([page] { return page->listRowCount() == 3; }));
        return page;
    }
    bool holds(const QString &table, qint64 id) const
    {
        for (const RlockedtbNameID &e : dm.lockTableList()) {
            if (e.tb.compare(table, Qt::CaseInsensitive) == 0 && e.idList.contains(id))
                return true;
        }
        return false;
    }
};

struct PressCase {
    ListPageId page;
    const char *column; // the column pressed: another than the list's order
    const char *editor;
    const char *table;  // the record the editor locks
    qint64 pressed;     // the ID of the record on the first row, pressed
    qint64 underAfter;  // the ID of the record on the first row once sorted by the column
    qint64 locked;      // what the editor of the pressed record locks
    qint64 lockedWrong; // what the editor of the record under the pointer would lock
};

const PressCase kPressCases[] = {
    {ListPageId::Zmluva, "MenoPriezvisko", "TFZmluva", "Zmluva", 1, 3, 1, 3},
    {ListPageId::HrobMiesto, "Cislo", "TFAddHroboveMiesto", "HroboveMiesta", 1, 3, 1, 3},
    {ListPageId::Zosnuly, "Priezvisko", "TFZosnuly", "Zosnuly", 1, 3, 1, 3},
    {ListPageId::PlatobneUdaje, "PlatbaEur", "TFPlatobneUdajeFromDBGridKolvary", "Lehota", 1, 3, 1, 3},
    {ListPageId::Najomnik, "Obec", "TFNajomnikEdit", "Najomnik", 1, 3, 1, 3},
};

enum class Then { KeyE, Editovat, DoubleClick };

// A double click as the platform delivers it: press, release, a second press close in time and place,
// the double click, release.
void doubleClick(QWidget *w, const QPoint &at)
{
    const quint64 start = quint64(QTest::lastMouseTimestamp) + 1000;
    const struct {
        QEvent::Type type;
        Qt::MouseButtons buttons;
        quint64 at;
    } steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton, start},
                 {QEvent::MouseButtonRelease, Qt::NoButton, start + 40},
                 {QEvent::MouseButtonPress, Qt::LeftButton, start + 80},
                 {QEvent::MouseButtonDblClick, Qt::LeftButton, start + 80},
                 {QEvent::MouseButtonRelease, Qt::NoButton, start + 120}};
    for (const auto &step : steps) {
        QMouseEvent e(step.type, at, w->mapToGlobal(at), Qt::LeftButton, step.buttons, Qt::NoModifier);
        e.setTimestamp(step.at);
        QApplication::sendEvent(w, &e);
    }
    // QTest's own clicks come later than these.
    QTest::lastMouseTimestamp = int(start + 1000);
}

} // namespace

// A press on the first row of a list, while another row is current, in another column than the one it is
// sorted by sorts it by that column and makes the record pressed current and keeps it in sight, whatever comes under the pointer: "E",
// "Editovať" and a double click (whose first press is the sorting one) open the record pressed.
TEST_P(ListPress, APressThatSortsKeepsThePressedRecordForTheEditor)
{
    for (const PressCase &c : kPressCases) {
        for (const Then then : {Then::KeyE, Then::Editovat, Then::DoubleClick}) {
            SCOPED_TRACE(u"%1, then %2"_s.arg(QLatin1String(c.editor)).arg(int(then)).toStdString());
            CListPage *page = pageShowing(c.page);
            ASSERT_TRUE(page);
            // Back in the list's first order, on its middle row: the press on the first row then picks
            // another record than the current one, and sorting leaves that one in the middle.
            ASSERT_TRUE(page->sortBy(page->list()->definition().defaultSort));
            page->setCurrentRow(1);
            ASSERT_EQ(page->model()->idAt(0).toLongLong(), c.pressed);
            ASSERT_NE(page->currentId().toLongLong(), c.pressed);
            const int column = page->list()->columnOf(QLatin1String(c.column));
            ASSERT_GE(column, 0);
            ASSERT_NE(page->list()->order().code, column);
            const QPoint at = page->table->visualRect(page->model()->index(0, column)).center();

            bool opened = false, pressedHeld = false, wrongHeld = true;
            ModalDriver driver;
            driver.then(c.editor, [&](QWidget *w) {
                opened = true;
                pressedHeld = holds(QLatin1String(c.table), c.locked);
                wrongHeld = holds(QLatin1String(c.table), c.lockedWrong);
                w->close();
            });
            if (then == Then::DoubleClick) {
                doubleClick(page->table->viewport(), at);
            } else {
                QTest::mouseClick(page->table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                EXPECT_EQ(page->list()->order().code, column);
                EXPECT_EQ(page->model()->idAt(0).toLongLong(), c.underAfter) << "the order did not turn round";
                EXPECT_EQ(page->currentId().toLongLong(), c.pressed);
                const QRect line = page->table->visualRect(page->model()->index(page->currentRow(), column));
                EXPECT_TRUE(line.top() >= 0 && line.bottom() < page->table->viewport()->height()) << "the record pressed is out of sight";
                if (then == Then::KeyE)
                    QTest::keyClick(page->table, Qt::Key_E);
                else
                    QTest::mouseClick(page->btnEditovat, Qt::LeftButton);
            }
            EXPECT_TRUE(waitFor([&] { return driver.done() && !QApplication::activeModalWidget(); }))
                << driver.pending().join(u',').toStdString();
            EXPECT_TRUE(opened);
            EXPECT_TRUE(pressedHeld) << "the editor did not open the record pressed";
            EXPECT_FALSE(wrongHeld) << "the editor opened the record under the pointer";
            EXPECT_EQ(page->currentId().toLongLong(), c.pressed);
            EXPECT_TRUE(dm.lockTableList().isEmpty()) << "a lock outlived its editor";
        }
    }
}

KOLVARY_BOTH_ENGINES(ListPress);
