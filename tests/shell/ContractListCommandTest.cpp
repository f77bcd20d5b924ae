#include "CContractListCommand.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// The contract list of one clerk: contracts 3 and 5, each with a tenant, a grave place and a period, and
// a free grave place; a second clerk may hold records.
class ContractListCommand : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        insert("TypHrobov", {{"ID", 1}, {"Typ", "A"}, {"Popis", "Hrob A"}, {"SadzbaEUR", "10.000"}});
        insert("Najomnik", {{"ID", 4}, {"MenoPriezvisko", "Starý Peter"}, {"RodCislo1", "500101"}, {"RodCislo2", "123"},
                            {"CisloOP", "EA1"}, {"PSC", "85101"}, {"Obec", "Bratislava"}, {"SupisneCislo", 5}});
        insert("Najomnik", {{"ID", 6}, {"MenoPriezvisko", "Mladá Eva"}, {"RodCislo1", "555615"}, {"RodCislo2", "456"},
                            {"CisloOP", "EB2"}, {"PSC", "94901"}, {"Obec", "Nitra"}, {"SupisneCislo", 7}});
        contract(3, "3/2020", 4, 6, QDate(2020, 1, 1));
        contract(5, "5/2020", 6, 7, QDate(2020, 1, 1));
        place(1, 1, "S", "R", 7, "A", 3);
        place(2, 1, "S", "R", 8, "A", 5);
        place(9, 1, "S", "R", 9, "A", std::nullopt);
        for (const auto &[id, zmluva] : {std::pair{6, 3}, std::pair{7, 5}})
            period(id, zmluva, QDate(2020, 1, 1), QDate(2029, 12, 31), QDate(2020, 1, 1), 0, 0, std::nullopt, 0.0);
    }
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        page = shownListPage(ListKind::Zmluva, [this] { return dm.getAdsConnection(); }, sync);
    }
    void TearDown() override
    {
        page.reset();
        OrganisationDbTest::TearDown();
    }
    QString cisloOfCurrentRow() { return page->model()->value(page->currentRow(), "Cislo").toString(); }

    TDMDefault &dm = addDataModule();
    TDMDefault &other = addDataModule();
    CListSynchronizer sync;
    std::unique_ptr<CListPage> page;
};

} // namespace

// "Editovať" opens the editor on the current row's contract with the list paused; the list shows the
// saved number afterwards with the cursor on that contract, and the timer is as it was (off stays off).
TEST_P(ContractListCommand, EditSavesAndTheListFollows)
{
    ASSERT_EQ(page->listRowCount(), 2);
    ASSERT_TRUE(page->locateId(5));
    sync.setTimerActive(ListKind::Zmluva, false);
    bool busyWhileOpen = false;
    ModalDriver driver;
    driver.then("TFZmluva", [&](QWidget *w) {
        auto *z = static_cast<TFZmluva *>(w);
        busyWhileOpen = sync.isBusy(ListKind::Zmluva);
        EXPECT_EQ(z->field("Cislo")->text(), "5/2020");
        z->grab().save(QStringLiteral(KOLVARY_BINARY_DIR "/contract-editor.png"));
        z->field("Cislo")->setText("1/2021");
        emit z->field("Cislo")->textEdited("1/2021");
        z->saveButton()->click();
    });
    CContractListCommand::edit(*page, dm, page.get());
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_FALSE(sync.isBusy(ListKind::Zmluva));
    EXPECT_FALSE(sync.isTimerActive(ListKind::Zmluva));
    EXPECT_EQ(scalar("SELECT Cislo FROM Zmluva WHERE ID = 5").toString(), "1/2021");
    EXPECT_EQ(page->currentId().toLongLong(), 5);
    EXPECT_EQ(cisloOfCurrentRow(), "1/2021");
    EXPECT_TRUE(dm.lockTableList().isEmpty());
}

// A contract another user is editing: message 53 with the contract's prefix, no editor, the timer on
// again, and the list usable.
TEST_P(ContractListCommand, LockedContractShowsMessage53)
{
    ASSERT_TRUE(other.lockRecords(3, "Zmluva"));
    ASSERT_TRUE(page->locateId(3));
    sync.setTimerActive(ListKind::Zmluva, true);
    QString shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", [&shown](QWidget *m) {
        shown = static_cast<TFErrorMsg *>(m)->labelText();
        m->close();
    });
    CContractListCommand::edit(*page, dm, page.get());
    EXPECT_TRUE(shown.startsWith("Zmluva-3-")) << shown.toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_TRUE(sync.isTimerActive(ListKind::Zmluva));
    EXPECT_FALSE(sync.isBusy(ListKind::Zmluva));
    EXPECT_EQ(page->currentId().toLongLong(), 3);
    EXPECT_TRUE(dm.lockTableList().isEmpty());
}

// "Pridať" opens a new contract; closed with No it leaves no row, the free place stays free and the
// list is as it was. While the list is busy nothing opens.
TEST_P(ContractListCommand, NewContractDiscardedLeavesTheListAsItWas)
{
    ASSERT_TRUE(page->locateId(3));
    ModalDriver driver;
    driver.then("TFZmluva", [](QWidget *w) {
        auto *z = static_cast<TFZmluva *>(w);
        EXPECT_TRUE(z->session()->isNew());
        z->close();
    });
    driver.then("CQuestionDialog", [](QWidget *d) { static_cast<CQuestionDialog *>(d)->button(CQuestionDialog::Answer::No)->click(); });
    CContractListCommand::add(*page, dm, page.get());
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Zmluva").toInt(), 2);
    EXPECT_TRUE(scalar("SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 9").isNull());
    EXPECT_EQ(page->listRowCount(), 2);
    EXPECT_EQ(page->currentId().toLongLong(), 3);

    auto held = sync.beginEdit(ListKind::Zmluva, {}, false);
    ASSERT_TRUE(held);
    ModalDriver none;
    CContractListCommand::add(*page, dm, page.get());
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join('\n').toStdString();
    EXPECT_TRUE(sync.isBusy(ListKind::Zmluva));
}

KOLVARY_BOTH_ENGINES(ContractListCommand);
