#include "FrameFixture.h"
#include "TFGraf_mapa.h"

#include <QAction>

namespace {

class MapMenu : public FrameFixture {};

// "Automaticka mapa" opens the map modally over the main window, drawn from the organisation's places.
TEST_F(MapMenu, MenuItemOpensTheMap)
{
    startOnDemo();
    QAction *item = nullptr;
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == QStringLiteral("Automaticka mapa"))
            item = a;
    ASSERT_NE(item, nullptr);
    QString opened;
    bool drawn = false;
    ModalDriver driver;
    driver.then("TFGraf_mapa", [&](QWidget *w) {
        auto *map = static_cast<TFGraf_mapa *>(w);
        drawn = waitFor([map] { return !map->isDrawing(); });
        opened = map->windowTitle() + (map->parentWidget() ? "/owned" : "");
        map->close();
    });
    item->trigger();
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
    EXPECT_TRUE(drawn);
    EXPECT_EQ(opened, QStringLiteral("Automatická grafická mapa/owned"));
}

} // namespace
