#include "CContractListCommand.h"
#include "CDbSchema.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "ModalDriver.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"
#include "TestDatabase.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

// The contract list over the data module's connection: contracts 3 and 5, each with a tenant, a grave
// place and a period, and a free grave place.
class ContractListCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KOLVARY_HOME", home.path().toUtf8());
        testDb = std::make_unique<TestDatabase>(DbEngine::SQLite);
        QSqlDatabase setup = testDb->open();
        CDbSchema::createOrganisationDatabase(setup);
        for (const char *sql : {
                 "INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaEUR) VALUES (1, 'A', 'Hrob A', '10.000')",
                 "INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) VALUES "
                 "(4, 'Starý Peter', '500101', '123', 'EA1', '85101', 'Bratislava', 5), "
                 "(6, 'Mladá Eva', '555615', '456', 'EB2', '94901', 'Nitra', 7)",
                 "INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (3, '3/2020', 4, 6, '2020-01-01'), "
                 "(5, '5/2020', 6, 7, '2020-01-01')",
                 "INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
                 "VALUES (1, 1, 'S', 'R', 7, 'A', 2, 3), (2, 1, 'S', 'R', 8, 'A', 2, 5), (9, 1, 'S', 'R', 9, 'A', 2, NULL)",
                 "INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, ZmluvaID) VALUES "
                 "(6, '2020-01-01', '2029-12-31', 10, '2020-01-01', 3), (7, '2020-01-01', '2029-12-31', 10, '2020-01-01', 5)"})
            SqlStatement(QString::fromUtf8(sql)).exec(setup);
        dm.setConnectToDefDB(testDb->databaseName(), TDMDefault::ServerType::Local, QString(), QString());
        page = std::make_unique<CListPage>(ListKind::Zmluva, [this] { return dm.getAdsConnection(); }, sync);
        page->resize(900, 600);
        page->buildList();
        page->show();
        page->openPage();
    }
    void TearDown() override
    {
        page.reset();
        dm.setDisconnect();
        testDb.reset();
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = SqlStatement(sql).exec(dm.getAdsConnection());
        return q.next() ? q.value(0) : QVariant();
    }
    QString cisloOfCurrentRow() { return page->model()->value(page->currentRow(), "Cislo").toString(); }

    QTemporaryDir home;
    std::unique_ptr<TestDatabase> testDb;
    TDMDefault dm;
    CListSynchronizer sync;
    std::unique_ptr<CListPage> page;
};

} // namespace

// "Editovať" opens the editor on the current row's contract with the list paused; the list shows the
// saved number afterwards with the cursor on that contract, and the timer is as it was (off stays off).
TEST_F(ContractListCommand, EditSavesAndTheListFollows)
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
TEST_F(ContractListCommand, LockedContractShowsMessage53)
{
    TDMDefault other;
    other.setConnectToDefDB(testDb->databaseName(), TDMDefault::ServerType::Local, QString(), QString());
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
    other.setDisconnect();
}

// "Pridať" opens a new contract; closed with No it leaves no row, the free place stays free and the
// list is as it was. While the list is busy nothing opens.
TEST_F(ContractListCommand, NewContractDiscardedLeavesTheListAsItWas)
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
