#include "CMapItem.h"
#include "CMapView.h"
#include "EventWait.h"
#include "MapFixture.h"
#include "ModalDriver.h"
#include "TFAddHroboveMiesto.h"
#include "TFErrorMsg.h"
#include "TFGraf_mapa.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The map as painted, for one area of it.
QImage render(TFGraf_mapa &w, const QRect &area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    w.mapItem()->scene()->render(&p, QRectF(image.rect()), QRectF(area));
    return image;
}

} // namespace

class MapWindow : public MapFixture {
protected:
    // Two cemeteries with three sections; place 5 (cemetery 7, A, row 2, grave 3) holds two deceased.
    void demoData()
    {
        cemetery(8);
        int id = 0;
        for (const char *rad : {"1", "2", "3"})
            for (int n : {1, 2, 3, 5, 6, 7, 8})
                grave(++id, 7, "A", rad, n, n == 6 ? Open : Free);
        for (int n = 1; n <= 12; ++n)
            grave(++id, 7, "B", "1", n, n % 4 == 0 ? Ended : Free);
        for (const char *rad : {"1", "2"})
            for (int n = 1; n <= 9; ++n)
                grave(++id, 8, "Kaplnka", rad, n);
        deceased(1, 10, "Horváth", "Jozef");
        deceased(2, 10, "Horváthová", "Anna");
    }

    std::unique_ptr<TFGraf_mapa> open()
    {
        auto w = std::make_unique<TFGraf_mapa>(*dm);
        w->setWindowState(Qt::WindowNoState);
        w->resize(900, 600);
        w->show();
        EXPECT_TRUE(waitUntil([&] { return w->mapItem()->imageSize().isValid() && !w->isDrawing(); }));
        QApplication::processEvents();
        return w;
    }

    // Where a map point lies on the view's viewport.
    static QPoint onViewport(TFGraf_mapa &w, QPoint mapPoint) { return w.view()->mapFromScene(QPointF(mapPoint)); }

    static void mouse(TFGraf_mapa &w, QEvent::Type type, QPoint mapPoint)
    {
        const QPoint at = onViewport(w, mapPoint);
        QMouseEvent e(type, at, w.view()->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.view()->viewport(), &e);
    }
};

TEST_P(MapWindow, DrawsEveryListedPlaceAndShowsTheGraveUnderTheMouse)
{
    demoData();
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Automatická grafická mapa"));
    EXPECT_EQ(w->zone().getRegionCount(), 21 + 9 + 18); // ended leases are left out
    EXPECT_EQ(w->mapItem()->frames().size(), 3);
    EXPECT_EQ(w->ProgressBar->value(), w->ProgressBar->maximum());
    const QRect image(QPoint(0, 0), w->mapItem()->imageSize());
    for (const CMapFrame &f : w->mapItem()->frames())
        EXPECT_TRUE(image.contains(f.extent()));

    const int i = w->zone().find("7", "A", "2", "3");
    ASSERT_GE(i, 0);
    mouse(*w, QEvent::MouseMove, w->zone().getRgn(i).center());
    EXPECT_EQ(w->Edit_CintorinCislo->text(), QStringLiteral("7"));
    EXPECT_EQ(w->Edit_Sekcia->text(), QStringLiteral("A"));
    EXPECT_EQ(w->Edit_Rad->text(), QStringLiteral("2"));
    EXPECT_EQ(w->Edit_Cislo->text(), QStringLiteral("3"));
    EXPECT_EQ(w->Label_Zosnuly->text(), QStringLiteral("Horváth Jozef;Horváthová Anna"));
    // Off every grave the fields keep what they show.
    mouse(*w, QEvent::MouseMove, QPoint(2, 1));
    EXPECT_EQ(w->Edit_Cislo->text(), QStringLiteral("3"));
}

// The found grave is filled red and scrolled to; clearing the highlight gives back exactly the
// drawing it had before.
TEST_P(MapWindow, HighlightIsClearedToTheGravesOwnDrawing)
{
    demoData();
    auto w = open();
    const int i = w->zone().find("8", "Kaplnka", "2", "4");
    ASSERT_GE(i, 0);
    const RRegion grave = w->zone().getRRegion(i);
    const QRect slot = CMapGeometry::slot(grave.sirhely.kezdoPont).adjusted(-3, -3, 3, 3);
    const QImage before = render(*w, slot);

    w->actHladat->trigger();
    EXPECT_TRUE(w->Panel_Hladat->isVisible());
    w->Edit_ZmluvaCintorinCislo->setText("8");
    w->Edit_ZmluvaHrobSekcia->setText("Kaplnka");
    w->Edit_ZmluvaHrobRad->setText("2");
    w->Edit_ZmluvaHrobCislo->setText("4");
    w->Button_Hladat->click();
    EXPECT_EQ(w->hladanieRgn(), i);
    const QImage lit = render(*w, slot);
    const QPoint inBody = grave.Rgn.center() - slot.topLeft();
    EXPECT_EQ(lit.pixelColor(inBody + QPoint(3, 0)), QColor(255, 0, 0));
    EXPECT_EQ(before.pixelColor(inBody + QPoint(3, 0)), QColor(0, 0, 0));
    // The search scrolls the grave to the top of the view as far as the map allows.
    EXPECT_EQ(w->view()->verticalScrollBar()->value(), qMin(grave.sirhely.kezdoPont.y(), w->view()->verticalScrollBar()->maximum()));

    const QString dir = qEnvironmentVariable("KOLVARY_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        w->view()->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/kolvary-map.png"));
        w->view()->setZoom(3);
        QApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/kolvary-map-zoomed.png"));
        w->view()->setZoom(1);
    }

    w->BitBtn_HladatZmluva->click();
    EXPECT_FALSE(w->Panel_Hladat->isVisible());
    EXPECT_EQ(w->hladanieRgn(), -1);
    EXPECT_EQ(render(*w, slot), before);

    // A search that finds nothing leaves no highlight behind.
    w->Button_Hladat->click();
    ASSERT_EQ(w->hladanieRgn(), i);
    w->Edit_ZmluvaHrobCislo->setText("04");
    w->Button_Hladat->click();
    EXPECT_EQ(w->hladanieRgn(), -1);
    EXPECT_EQ(render(*w, slot), before);
}

// Leaving an empty search field writes "0" there and searches at once: grave 0 is found.
TEST_P(MapWindow, LeavingAnEmptySearchFieldSearchesZero)
{
    grave(1, 7, "A", "1", 0);
    grave(2, 7, "A", "1", 1);
    auto w = open();
    w->activateWindow();
    w->actHladat->trigger();
    ASSERT_TRUE(waitUntil([&] { return w->Edit_ZmluvaCintorinCislo->hasFocus(); }));
    w->Edit_ZmluvaCintorinCislo->setText("7");
    w->Edit_ZmluvaHrobSekcia->setText("A");
    w->Edit_ZmluvaHrobRad->setText("1");
    w->Edit_ZmluvaHrobCislo->setFocus(Qt::TabFocusReason);
    w->Button_Hladat->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w->Edit_ZmluvaHrobCislo->text(), QStringLiteral("0"));
    EXPECT_EQ(w->hladanieRgn(), w->zone().find("7", "A", "1", "0"));
    EXPECT_GE(w->hladanieRgn(), 0);
}

// Only whole notches of the wheel scroll (100 pixels each); Ctrl with a notch zooms. A touchpad's or a
// high-resolution mouse's small deltas do nothing.
TEST_P(MapWindow, WheelScrollsByWholeNotchesOnly)
{
    db.transaction();
    for (int i = 1; i <= 400; ++i)
        grave(i, 7, "A", QString::number((i - 1) / 4 + 1), (i - 1) % 4 + 1);
    db.commit();
    auto w = open();
    QScrollBar *bar = w->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    struct Turn {
        const char *name;
        QPoint pixel, angle;
        Qt::KeyboardModifiers modifiers;
        int scrolled;
        qreal zoom;
    };
    const Turn turns[] = {
        {"notch down", {}, {0, -120}, Qt::NoModifier, 100, 1},
        {"notch up", {}, {0, 120}, Qt::NoModifier, -100, 1},
        {"fine wheel", {}, {0, -15}, Qt::NoModifier, 0, 1},
        {"two notches at once", {}, {0, -240}, Qt::NoModifier, 0, 1},
        {"touchpad", {0, -24}, {0, -24}, Qt::NoModifier, 0, 1},
        {"sideways notch", {}, {-120, 0}, Qt::NoModifier, 0, 1},
        {"zoom in", {}, {0, 120}, Qt::ControlModifier, 0, 1.25},
    };
    for (const Turn &t : turns) {
        SCOPED_TRACE(t.name);
        w->view()->setZoom(1);
        bar->setValue(500);
        const QPoint at = w->view()->viewport()->rect().center();
        QWheelEvent e(at, w->view()->viewport()->mapToGlobal(at), t.pixel, t.angle, Qt::NoButton, t.modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->view()->viewport(), &e);
        EXPECT_DOUBLE_EQ(w->view()->zoom(), t.zoom);
        if (t.zoom == 1) {
            EXPECT_EQ(bar->value(), 500 + t.scrolled);
        }
    }
}

// A click opens the clicked grave's place read-only; a place deleted meanwhile opens nothing.
TEST_P(MapWindow, ClickOpensTheGravePlaceReadOnly)
{
    grave(41, 7, "A", "1", 1);
    grave(42, 7, "A", "1", 2);
    auto w = open();
    qint64 shown = -1;
    bool editing = true;
    ModalDriver driver;
    driver.then("TFAddHroboveMiesto", [&](QWidget *window) {
        auto *editor = static_cast<TFAddHroboveMiesto *>(window);
        shown = editor->editor().id();
        editing = editor->editor().isEditing();
        window->close();
    });
    mouse(*w, QEvent::MouseMove, w->zone().getRgn(1).center());
    mouse(*w, QEvent::MouseButtonPress, w->zone().getRgn(1).center());
    mouse(*w, QEvent::MouseButtonRelease, w->zone().getRgn(1).center());
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shown, 42);
    EXPECT_FALSE(editing);

    exec("DELETE FROM HroboveMiesta WHERE ID = 41");
    ModalDriver none;
    mouse(*w, QEvent::MouseButtonPress, w->zone().getRgn(0).center());
    mouse(*w, QEvent::MouseButtonRelease, w->zone().getRgn(0).center());
    QApplication::processEvents();
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join('|').toStdString();
}

// A grave reused after an ended lease has a second place at the same position; the map shows the
// new one, and a click opens that one, not the old place of the ended contract.
TEST_P(MapWindow, ClickOnAReusedGraveOpensThePlaceShown)
{
    grave(41, 7, "A", "1", 1, Ended);
    grave(42, 7, "A", "1", 2);
    grave(43, 7, "A", "1", 1);
    auto w = open();
    ASSERT_EQ(w->zone().getRegionCount(), 2);
    const int i = w->zone().find("7", "A", "1", "1");
    ASSERT_GE(i, 0);
    qint64 shown = -1;
    ModalDriver driver;
    driver.then("TFAddHroboveMiesto", [&](QWidget *window) {
        shown = static_cast<TFAddHroboveMiesto *>(window)->editor().id();
        window->close();
    });
    mouse(*w, QEvent::MouseMove, w->zone().getRgn(i).center());
    mouse(*w, QEvent::MouseButtonPress, w->zone().getRgn(i).center());
    mouse(*w, QEvent::MouseButtonRelease, w->zone().getRgn(i).center());
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(shown, 43);
}

// A failing drawing run shows message 8 with the code "008", logs it and closes the window.
TEST_P(MapWindow, FailureShowsMessage8AndClosesTheWindow)
{
    grave(1, 7, "A", "1", 1);
    exec("DROP TABLE Zosnuly");
    QString shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", [&](QWidget *window) {
        shown = static_cast<TFErrorMsg *>(window)->labelText();
        window->close();
    });
    TFGraf_mapa w(*dm);
    w.show();
    ASSERT_TRUE(waitUntil([&] { return driver.done() && !w.isVisible(); }));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Pri spracovaní nastala chyba: "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" Kód riešenia:008"))) << shown.toStdString();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    QFile log(home.filePath(QStringLiteral("ErrorLogFile.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Pri spracovaní nastala chyba: ")));
}

// Closing the window while a large map is still being drawn ends the run at its next row, and freeing
// the window while it draws leaves no connection behind.
TEST_P(MapWindow, ClosingWhileDrawingIsSafe)
{
    constexpr int kGraves = 30000;
    db.transaction();
    for (int i = 1; i <= kGraves; ++i)
        grave(i, 7, QStringLiteral("S%1").arg((i - 1) / 1000), QString::number((i - 1) / 40 % 25 + 1), (i - 1) % 40 + 1);
    db.commit();
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    {
        TFGraf_mapa w(*dm);
        w.show();
        ASSERT_TRUE(waitUntil([&] { return w.zone().getRegionCount() > 0; }));
        w.reject();
        ASSERT_TRUE(waitUntil([&] { return !w.isDrawing(); }));
        QApplication::processEvents();
        EXPECT_LT(w.zone().getRegionCount(), kGraves);
    }
    {
        TFGraf_mapa w(*dm);
        w.show();
        ASSERT_TRUE(waitUntil([&] { return w.zone().getRegionCount() > 0; }));
        w.reject();
    }
    QApplication::processEvents();
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
}

INSTANTIATE_TEST_SUITE_P(Engines, MapWindow, ::testing::Values(DbEngine::SQLite), engineParamName);

// The grave clicks on both engines.
class MapGraveClicks : public MapWindow {};

// Graves clicked one after another each open their own place, and so does the first click of the map
// opened again: the read that found the clicked place is over before its window builds its working
// table, which SQLite refuses to drop while a statement of the connection still reads.
TEST_P(MapGraveClicks, EachGraveClickedInTurnOpensItsPlace)
{
    grave(41, 7, "A", "1", 1);
    grave(42, 7, "A", "1", 2);
    grave(43, 7, "A", "1", 3);
    QList<qint64> shown;
    auto clickEach = [&](const QList<int> &regions) {
        auto w = open();
        ASSERT_EQ(w->zone().getRegionCount(), 3);
        for (int i : regions) {
            ModalDriver driver;
            driver.then("TFAddHroboveMiesto", [&](QWidget *window) {
                shown << static_cast<TFAddHroboveMiesto *>(window)->editor().id();
                window->close();
            });
            mouse(*w, QEvent::MouseMove, w->zone().getRgn(i).center());
            mouse(*w, QEvent::MouseButtonPress, w->zone().getRgn(i).center());
            mouse(*w, QEvent::MouseButtonRelease, w->zone().getRgn(i).center());
            EXPECT_TRUE(driver.done()) << "region " << i;
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
        }
    };
    clickEach({0, 1, 2, 0});
    clickEach({1});
    EXPECT_EQ(shown, QList<qint64>({41, 42, 43, 41, 42}));
}

KOLVARY_BOTH_ENGINES(MapGraveClicks);
