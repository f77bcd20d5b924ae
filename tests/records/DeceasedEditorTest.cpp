#include "CContractDeceasedEditor.h"
#include "CControlFields.h"
#include "CDeceasedEditor.h"
#include "CGlobalVar.h"
#include "RecordsFixture.h"

namespace {

class DeceasedEditor : public PlaceWithTwoDeceasedFixture {
protected:
    bool lockedByAnother(qint64 id) { return !otherUser().lockRecords(id, "Zosnuly"); }
};

DeceasedPage filled(const QString &surname)
{
    return {{"Priezvisko", surname}, {"Meno", "Peter"}, {"NarodRok", "1941"}, {"PSC", "81101"},
            {"Obec", "Senec"},      {"UmrtRok", "2020"}, {"UlozenRok", "2020"}, {"Hlbka", "1.8"}};
}

// Two recorded and four buried give four pages; closing removes the two reservations only.
TEST_P(DeceasedEditor, TwoRecordedFourBuriedGiveFourPagesAndClosingRemovesTheReservations)
{
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openPlace(10, 4).passed);
    ASSERT_EQ(ed.pageCount(), 4);
    EXPECT_EQ(ed.pageValues(0).value("Priezvisko"), QStringLiteral("Nováková"));
    EXPECT_EQ(ed.pageValues(1).value("Priezvisko"), QStringLiteral("Novák"));
    EXPECT_TRUE(ed.pageValues(2).value("Priezvisko").isEmpty());
    EXPECT_EQ(ed.place().hrobSekcia, QStringLiteral("A"));
    const QList<qint64> ids = ed.pageIds();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 4);
    for (qint64 id : ids)
        EXPECT_TRUE(lockedByAnother(id)) << id;

    ed.close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID IN (?, ?)", {ids.at(2), ids.at(3)}), 0);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

// A filled page is written into its locked row and survives the close; an empty one does not.
TEST_P(DeceasedEditor, AConfirmedPageIsSavedIntoItsReservedRow)
{
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openPlace(10, 3).passed);
    ed.showPage(2);
    DeceasedPage p = filled("Horváth");
    ed.setEditing(true);
    ASSERT_TRUE(ed.confirmPage(p).passed);
    const qint64 id = ed.pageId(2);
    ed.close();
    const QSqlRecord r = row("Zosnuly", id);
    EXPECT_EQ(r.value("Priezvisko").toString(), QStringLiteral("Horváth"));
    EXPECT_EQ(r.value("HroboveMiestoID").toLongLong(), 10);
    EXPECT_EQ(r.value("PSC").toString(), QStringLiteral("81101"));
    EXPECT_DOUBLE_EQ(r.value("Hlbka").toDouble(), 1.8);
}

// "Ďalej" on an empty page is refused with the surname message and writes nothing.
TEST_P(DeceasedEditor, AnEmptyPageCannotBePassed)
{
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openPlace(10, 3).passed);
    ed.showPage(2);
    DeceasedPage blank = ed.pageValues(2);
    ed.setEditing(true);
    QString failed;
    const CFieldCheck r = ed.confirmPage(blank, &failed);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(failed, QStringLiteral("Priezvisko"));
    EXPECT_TRUE(ed.isEditing());
}

// A birth after the death or after today is refused with the page and writes nothing; mended, it saves.
TEST_P(DeceasedEditor, ABirthAfterTheDeathOrTodayIsRefusedAndNotSaved)
{
    struct Case {
        const char *date, *year;
        const char *code, *failed;
    };
    const Case refused[] = {{"01.01.2099", "", "72", "DatumNarod"}, {"", "2021", "71", "NarodRok"},
                            {"1,5,2021", "", "71", "DatumNarod"}};
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openOne(10, 101).passed);
    for (const Case &c : refused) {
        DeceasedPage p = filled("Novák");
        p.insert("DatumNarod", c.date);
        p.insert("NarodRok", c.year);
        ed.setEditing(true);
        QString failed;
        const CFieldCheck r = ed.confirmPage(p, &failed);
        EXPECT_FALSE(r.passed) << c.date << c.year;
        EXPECT_EQ(r.code, QLatin1String(c.code)) << c.date << c.year;
        EXPECT_EQ(failed, QLatin1String(c.failed)) << c.date << c.year;
        EXPECT_TRUE(ed.isEditing());
        EXPECT_EQ(row("Zosnuly", 101).value("NarodRok").toString(), QStringLiteral("1920"));
        EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Ján"));
    }
    DeceasedPage p = filled("Novák");
    p.insert("DatumNarod", "31.12.2020"); // the day the year of death may end
    ASSERT_TRUE(ed.confirmPage(p).passed);
    ed.close();
    EXPECT_EQ(row("Zosnuly", 101).value("DatumNarod").toDate(), QDate(2020, 12, 31));
    EXPECT_EQ(row("Zosnuly", 101).value("Meno").toString(), QStringLiteral("Peter"));
}

// Another user holds one of the place's deceased: message 53 naming it, and nothing is left behind.
TEST_P(DeceasedEditor, ALockHeldByAnotherConnectionStopsAndReleasesEverything)
{
    TDMDefault &other = otherUser();
    ASSERT_TRUE(other.lockRecords(101, "Zosnuly"));
    CDeceasedEditor ed(*dm);
    const CFieldCheck r = ed.openPlace(10, 4);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.code, QStringLiteral("53"));
    EXPECT_EQ(r.message, 53);
    EXPECT_EQ(r.caption, QStringLiteral("Zosnuly-101-"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_TRUE(other.unlockRecords(101, "Zosnuly"));
    EXPECT_TRUE(otherUser().lockRecords(100, "Zosnuly")); // the first row was released again
}

// The server session ends while the place's deceased are open: the reservation cannot be removed on
// closing, which says so, and every lock of the window goes all the same, so the reconnection takes
// none of them again.
TEST_P(DeceasedEditor, PostgresClosingOnALostConnectionLeavesNoLock)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openPlace(10, 3).passed);
    const QList<qint64> ids = ed.pageIds();
    ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
    EXPECT_THROW(ed.close(), std::exception);
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    for (qint64 id : ids)
        EXPECT_FALSE(dm->isLockedRecord(id, "Zosnuly")) << id;
}

TEST_P(DeceasedEditor, OneDeceasedIsEditedAndDeleted)
{
    CDeceasedEditor ed(*dm);
    ASSERT_TRUE(ed.openOne(10, 101).passed);
    ASSERT_EQ(ed.pageCount(), 1);
    EXPECT_EQ(ed.pageValues(0).value("Meno"), QStringLiteral("Ján"));
    EXPECT_TRUE(lockedByAnother(101));
    EXPECT_TRUE(ed.deleteCurrent());
    EXPECT_EQ(row("Zosnuly", 101).isEmpty(), true);
    ed.close();
    EXPECT_TRUE(dm->lockTableList().isEmpty());
}

class ContractDeceased : public DeceasedEditor {
protected:
    void SetUp() override
    {
        DeceasedEditor::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        contract = CControlFields::CreateAdsTableZosnuly(dm->getAdsConnection(),
                                                         CGlobalVar::getTemporaryTableNameZosnulyInZmluva());
        contract.appendRow({{"ID", 100}, {"Priezvisko", "Nováková"}, {"Meno", "Mária"}, {"UmrtRok", "1990"},
                            {"HroboveMiestoID", 10}});
    }
    void TearDown() override
    {
        contract = CWorkingTable();
        DeceasedEditor::TearDown();
    }
    int contractRowsOf(qint64 placeId)
    {
        int n = 0;
        for (const QSqlRecord &r : contract.rows())
            n += r.value("HroboveMiestoID").toLongLong() == placeId;
        return n;
    }
    CWorkingTable contract;
};

// One deceased and three buried: two IDs reserved (locked); a real close without visiting them removes both.
TEST_P(ContractDeceased, UnvisitedReservationsAreRemovedOnClose)
{
    CContractDeceasedEditor ed(*dm, contract);
    ed.open(10, 3);
    ASSERT_EQ(ed.pageCount(), 3);
    const QList<qint64> ids = ed.pageIds();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID IN (?, ?)", {ids.at(1), ids.at(2)}), 2);
    EXPECT_TRUE(lockedByAnother(ids.at(1)));
    ed.close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID IN (?, ?)", {ids.at(1), ids.at(2)}), 0);
    EXPECT_TRUE(dm->lockTableList().isEmpty());
    EXPECT_EQ(contractRowsOf(10), 1);
}

// A nameless page reached by paging is neither written back nor kept; a filled one stays reserved and
// locked for the contract's save.
TEST_P(ContractDeceased, OnlyPagesHoldingSomebodyReachTheContract)
{
    CContractDeceasedEditor ed(*dm, contract);
    ed.open(10, 3);
    ed.showPage(1);
    EXPECT_EQ(ed.pageValues(1).value("NarodRok"), QStringLiteral("0000")); // the years are filled in
    EXPECT_EQ(contractRowsOf(10), 1);
    EXPECT_FALSE(ed.ulozil());
    ed.showPage(2);
    DeceasedPage p = filled("Kováč");
    ed.setEditing(true);
    ASSERT_TRUE(ed.confirmPage(p).passed);
    EXPECT_TRUE(ed.ulozil());
    const qint64 kept = ed.pageId(2);
    const qint64 dropped = ed.pageId(1);
    ed.close();
    EXPECT_EQ(contractRowsOf(10), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID = ?", {dropped}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly WHERE ID = ?", {kept}), 1);
    EXPECT_TRUE(lockedByAnother(kept));
}

// The contract's deceased window refuses a birth after the death as the deceased editor does: the
// contract's table keeps what it held. The years a reached empty page gets ("0000") are no birth or
// death, so they refuse nothing.
TEST_P(ContractDeceased, ABirthAfterTheDeathDoesNotReachTheContract)
{
    CContractDeceasedEditor ed(*dm, contract);
    ed.open(10, 2);
    ed.showPage(1);
    DeceasedPage late = filled("Kováč");
    late.insert("NarodRok", "2021");
    ed.setEditing(true);
    QString failed;
    const CFieldCheck r = ed.confirmPage(late, &failed);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.code, QStringLiteral("71"));
    EXPECT_EQ(failed, QStringLiteral("NarodRok"));
    EXPECT_FALSE(ed.ulozil());
    EXPECT_EQ(contractRowsOf(10), 1);

    DeceasedPage unknownDeath = filled("Kováč");
    unknownDeath.insert("UmrtRok", "0000");
    ASSERT_TRUE(ed.confirmPage(unknownDeath).passed);
    EXPECT_EQ(contractRowsOf(10), 2);
    ed.close();
}

// A place without deceased opened with one buried writes nothing into the contract for the empty page.
TEST_P(ContractDeceased, AnEmptyFirstPageIsNotWrittenBack)
{
    CContractDeceasedEditor ed(*dm, contract);
    ed.open(11, 1);
    EXPECT_FALSE(ed.ulozil());
    EXPECT_EQ(contractRowsOf(11), 0);
    ed.close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Zosnuly"), 2);
}

// A deleted page leaves the contract's table when the window closes.
TEST_P(ContractDeceased, ADeletedPageLeavesTheContract)
{
    CContractDeceasedEditor ed(*dm, contract);
    ed.open(10, 1);
    ed.deleteCurrent();
    EXPECT_TRUE(ed.ulozil());
    EXPECT_EQ(contractRowsOf(10), 1);
    ed.close();
    EXPECT_EQ(contractRowsOf(10), 0);
}

KOLVARY_BOTH_ENGINES(DeceasedEditor);
KOLVARY_BOTH_ENGINES(ContractDeceased);

} // namespace
