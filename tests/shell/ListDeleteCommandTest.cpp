/*
 * Runs the list's delete command against a temporary SQLite database and checks the cursor, the
 * row count and the stored table. SetUp fills the database before the data module connects to it
 * and the page is built on that connection. deleteRow then selects a row, runs the command and
 * answers its question.
 */
#include "CDbSchema.h"
#include "CListDeleteCommand.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"
#include "ModalAnswer.h"
#include "TDMDefault.h"
#include "TestDatabase.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

// The deceased list over the data module's connection, with five deceased on two free places.
class ListDeleteCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KOLVARY_HOME", home.path().toUtf8());
        testDb = std::make_unique<TestDatabase>(DbEngine::SQLite);
        QSqlDatabase setup = testDb->open();
        CDbSchema::createOrganisationDatabase(setup);
        SqlStatement("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobCislo) VALUES (1, 1, 1), (2, 1, 2)").exec(setup);
        SqlStatement("INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (1, 'A', 1), (2, 'B', 1), (3, 'C', 1), "
                     "(4, 'D', 2), (5, 'E', 2)")
            .exec(setup);
        dm.setConnectToDefDB(testDb->databaseName(), TDMDefault::ServerType::Local, QString(), QString());
        page = shownListPage(ListKind::Zosnuly, [this] { return dm.getAdsConnection(); }, sync);
    }
    void TearDown() override
    {
        // The page goes first because it gets its connection from dm; the database object goes
        // last, after dm has disconnected from it.
        page.reset();
        dm.setDisconnect();
        testDb.reset();
    }
    // Presses "Vymazať" on row and answers the question.
    void deleteRow(int row, CQuestionDialog::Answer answer)
    {
        page->setCurrentRow(row);
        // The answer is prepared before run, since the question is put while run is still
        // executing.
        ModalAnswer<CQuestionDialog> question([answer](CQuestionDialog *d) { d->button(answer)->click(); });
        CListDeleteCommand::run(*page, dm, page.get());
        EXPECT_TRUE(question.answered());
    }

    QTemporaryDir home;
    std::unique_ptr<TestDatabase> testDb;
    TDMDefault dm;
    CListSynchronizer sync;
    std::unique_ptr<CListPage> page;
};

} // namespace

// The cursor goes to the row before the deleted one, to the following one for the first row; No
// keeps everything; the only row leaves the list empty.
TEST_F(ListDeleteCommand, DeletesTheRowAndKeepsTheCursorNearIt)
{
    ASSERT_EQ(page->listRowCount(), 5);
    deleteRow(2, CQuestionDialog::Answer::No);
    EXPECT_EQ(page->listRowCount(), 5);
    EXPECT_EQ(page->currentRow(), 2);

    // Row 1 precedes the row to be deleted, so its ID must be current once row 2 is gone.
    const QVariant before = page->model()->idAt(1);
    deleteRow(2, CQuestionDialog::Answer::Yes);
    EXPECT_EQ(page->listRowCount(), 4);
    EXPECT_EQ(page->currentId(), before);

    // Row 0 has no predecessor: the second row moves up to index 0 and becomes current.
    const QVariant second = page->model()->idAt(1);
    deleteRow(0, CQuestionDialog::Answer::Yes);
    EXPECT_EQ(page->currentId(), second);
    EXPECT_EQ(page->currentRow(), 0);

    // Two of five rows are gone, so three deletions empty the list; the bound also ends the loop
    // if a deletion removes nothing.
    for (int i = 0; i < 3 && page->listRowCount() > 0; ++i)
        deleteRow(0, CQuestionDialog::Answer::Yes);
    EXPECT_EQ(page->listRowCount(), 0);
    QSqlQuery left = SqlStatement("SELECT COUNT(*) FROM Zosnuly").exec(dm.getAdsConnection());
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}
