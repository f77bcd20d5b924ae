#pragma once

#include "TypeKeys.h"

#include "CListPage.h"
#include "EventWait.h"
#include "HomeFixture.h"
#include "ModalDriver.h"
#include "TDMDefault.h"
#include "TDM_AdsUsers.h"
#include "TFKolvary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <functional>
#include <memory>

// Steps that answer the start-up's windows.
ModalDriver::Action signInAs(const QString &name, const QString &password, bool remember = false);
ModalDriver::Action chooseOrganisation(const QString &name);
ModalDriver::Action closeWindow();
// Types text key by key; a letter beyond ASCII goes as a key press carrying its text, as a Slovak
// keyboard gives it.
// Runs the event loop until condition holds or ms have passed; the condition's last value.
[[nodiscard]] inline bool waitFor(const std::function<bool()> &condition, int ms = kEventWaitMs) { return waitUntil(condition, ms); }

// A list page built, shown at the given size and opened, as the main window opens it.
std::unique_ptr<CListPage> shownListPage(ListKind kind, std::function<QSqlDatabase()> connection, CListSynchronizer &sync,
                                         QSize size = {900, 600});

// A list page that only reports how many rows its list copy has.
class ListWithRows : public IListPage {
public:
    explicit ListWithRows(int rows = 0) : rows(rows) {}
    int rows;
    int listRowCount() const override { return rows; }
};

// The main window on a fresh home, with the start-up's pauses shortened; ending the program is
// recorded in endCode instead of leaving the event loop.
class FrameFixture : public HomeFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the window and answers the start-up's windows with driver; returns when the start-up
    // (the loader included) is over.
    void start(ModalDriver &driver);
    // The steps of signing in as the administrator and choosing the demo municipality.
    static ModalDriver &signInToDemo(ModalDriver &driver);
    // Signs in as the administrator and opens the demo municipality.
    void startOnDemo();
    // A statement on the organisation's database (the main connection).
    void sql(const QString &statement, const QVariantList &values = {});
    qint64 count(const QString &table);
    // One row in each of the four code lists the list pages need.
    void fillCodeLists();
    // Held by a test that plugs a page of its own into the window: the window, which stops the page's
    // timers as it closes, goes before that page does.
    auto closesWindowFirst()
    {
        return qScopeGuard([this] { window.reset(); });
    }

    TDMDefault dm;
    TDM_AdsUsers users;
    std::unique_ptr<TFKolvary> window;
    int endCode = -1;
};
