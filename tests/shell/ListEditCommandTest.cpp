#include "CErrorText.h"
#include "CListActionLocks.h"
#include "CListDeleteCommand.h"
#include "CListEditCommand.h"
#include "CListPage.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFErrorMsg.h"
#include "TFNajomnikEdit.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFVypoved.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTableView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Two clerks on one organisation, each with the main window's lists on their own connection. Tenant 1
// rents contract 1 with grave place 10 (deceased 5) and lease period 10, paid 20 EUR by payment 100 but
// recorded as paid 0; grave place 20 is free; tenant 2 has no contract.
class ListEditCommand : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", "Horný"}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "H1"}});
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", "Ján Novák"}, {"RodCislo1", "650712"}, {"RodCislo2", "1234"},
                            {"CisloOP", "EA1"}, {"PSC", "94901"}, {"Obec", "Nitra"}, {"SupisneCislo", 5}});
        insert("Najomnik", {{"ID", 2}, {"MenoPriezvisko", "Bez zmluvy"}});
        contract(1, "1/2020", 1, 10, QDate(2020, 1, 1));
        period(10, 1, QDate(2020, 1, 1), QDate(2030, 1, 1), QDate(2020, 1, 1), 10, 100, std::nullopt, 0.0);
        place(10, 1, "A", "1", 1, "H1", 1);
        place(20, 1, "A", "1", 2, "H1", std::nullopt);
        insert("Zosnuly", {{"ID", 5}, {"Meno", "Anna"}, {"Priezvisko", "Nováková"}, {"HroboveMiestoID", 10}});
        payment(100, 10, QDate(2020, 2, 1), 20.0, std::nullopt);
    }
    void TearDown() override
    {
        pages.clear();
        OrganisationDbTest::TearDown();
    }
    // A list page of one clerk, built, shown and on the row of id.
    CListPage &page(CListSynchronizer &sync, TDMDefault &m, ListKind kind, qint64 id = 0)
    {
        auto p = shownListPage(kind, [&m] { return m.getAdsConnection(); }, sync, {900, 500});
        if (id) {
            EXPECT_TRUE(p->locateId(id));
        }
        pages.push_back(std::move(p));
        return *pages.back();
    }
    static QVariant shown(CListPage &p, qint64 id, const QString &field)
    {
        const int row = p.list()->positionOfId(id);
        return row >= 0 ? p.model()->value(row, field) : QVariant();
    }
    static ModalDriver::Action record(QStringList &texts)
    {
        return [&texts](QWidget *w) {
            texts << static_cast<TFErrorMsg *>(w)->labelText();
            w->close();
        };
    }
    static ModalDriver::Action answer(CQuestionDialog::Answer a)
    {
        return [a](QWidget *w) { static_cast<CQuestionDialog *>(w)->button(a)->click(); };
    }
    static QString locked(const QString &prefix) { return prefix + CErrorText::instance().getErrorMsg(53); }

    TDMDefault &dm = addDataModule();
    TDMDefault &other = addDataModule();
    CListSynchronizer mine, theirs;
    std::vector<std::unique_ptr<CListPage>> pages;
};

struct LockedCase {
    ListKind kind;
    qint64 rowId;      // the list row the clerk edits
    const char *table; // the record the other clerk holds
    qint64 lockedId;
    const char *prefix;
    const char *editor;
    bool deletable;    // the delete of that row is refused by the lock alone
    ListKind bystander; // another list of the same connection, which keeps polling while the editor is open
};

} // namespace

// While the other clerk holds the record, editing shows message 53 naming it and opens no editor, and
// deleting is refused as well; once the other clerk lets go, the editor opens, and afterwards this
// clerk holds nothing.
TEST_P(ListEditCommand, LockedRecordIsRefusedUntilReleased)
{
    const LockedCase cases[] = {
        {ListKind::Najomnik, 1, "Najomnik", 1, "Najomnik-1-", "TFNajomnikEdit", false, ListKind::HrobMiesta},
        {ListKind::PlatobneUdaje, 100, "Lehota", 10, "Lehota-10-", "TFPlatobneUdajeFromDBGridKolvary", true, ListKind::HrobMiesta},
        {ListKind::Zosnuly, 5, "Zosnuly", 5, "Zosnuly-5-", "TFZosnuly", true, ListKind::HrobMiesta},
        {ListKind::HrobMiesta, 10, "HroboveMiesta", 10, "HroboveMiesta-10-", "TFAddHroboveMiesto", false, ListKind::Zmluva},
        // The other clerk has the contract open: its editor writes back the payments, grave places and
        // deceased it loaded when it saves.
        {ListKind::PlatobneUdaje, 100, "Zmluva", 1, "Zmluva-1-", "TFPlatobneUdajeFromDBGridKolvary", true, ListKind::HrobMiesta},
        {ListKind::Zosnuly, 5, "Zmluva", 1, "Zmluva-1-", "TFZosnuly", true, ListKind::HrobMiesta},
        {ListKind::HrobMiesta, 10, "Zmluva", 1, "Zmluva-1-", "TFAddHroboveMiesto", false, ListKind::Zmluva},
    };
    for (const LockedCase &c : cases) {
        SCOPED_TRACE(c.editor);
        const QString table = QString::fromLatin1(c.table);
        CListPage &p = page(mine, dm, c.kind, c.rowId);
        page(mine, dm, c.bystander);
        ASSERT_TRUE(other.lockRecords(c.lockedId, table));

        QStringList texts;
        {
            ModalDriver driver;
            driver.then("TFErrorMsg", record(texts));
            EXPECT_TRUE(CListEditCommand::run(p, CListPage::Action::Editovat, dm, &p));
            EXPECT_TRUE(driver.done()) << driver.pending().join(u',').toStdString();
        }
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.at(0).startsWith(locked(QString::fromLatin1(c.prefix)))) << texts.at(0).toStdString();
        EXPECT_TRUE(texts.at(0).endsWith(u"53"_s)) << texts.at(0).toStdString();

        if (c.deletable) {
            QStringList refused;
            ModalDriver driver;
            driver.then("CQuestionDialog", answer(CQuestionDialog::Answer::Yes)).then("TFErrorMsg", record(refused));
            CListDeleteCommand::run(p, dm, &p);
            ASSERT_EQ(refused.size(), 1);
            EXPECT_TRUE(refused.at(0).contains(CErrorText::instance().getErrorMsg(53))) << refused.at(0).toStdString();
            EXPECT_EQ(p.listRowCount(), 1);
        }

        ASSERT_TRUE(other.unlockRecords(c.lockedId, table));
        bool opened = false;
        {
            ModalDriver driver;
            driver.then(c.editor, [&](QWidget *w) {
                opened = true;
                // While the editor is open the other clerk cannot take the record, and this clerk's other
                // lists still follow the database.
                EXPECT_FALSE(other.lockRecords(c.lockedId, table));
                EXPECT_TRUE(mine.pollNow(c.bystander));
                w->close();
            });
            CListEditCommand::run(p, CListPage::Action::Editovat, dm, &p);
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
        }
        EXPECT_TRUE(opened);
        EXPECT_TRUE(dm.lockTableList().isEmpty() || dm.lockTableList().constFirst().idList.isEmpty());
        EXPECT_TRUE(other.lockRecords(c.lockedId, table));
        other.unlockRecords(c.lockedId, table);
    }
}

// A tenant saved from one clerk's list shows in that list at once and in the other clerk's list after
// one tick; the list's timer, running before, pauses while the editor is open and runs again after.
TEST_P(ListEditCommand, SavedTenantShowsInBothListsWithinOneTick)
{
    CListPage &p = page(mine, dm, ListKind::Najomnik, 1);
    CListPage &q = page(theirs, other, ListKind::Najomnik, 1);
    mine.setTimerActive(ListKind::Najomnik, true);
    bool pausedMeanwhile = false;
    {
        ModalDriver driver;
        driver.then("TFNajomnikEdit", [&](QWidget *w) {
            pausedMeanwhile = mine.isBusy(ListKind::Najomnik) && !mine.isTimerActive(ListKind::Najomnik);
            auto *edit = static_cast<TFNajomnikEdit *>(w);
            // The name is typed first name first; the lists show it surname first.
            QLineEdit *name = edit->edit(TFNajomnikEdit::Field::MenoPriezvisko);
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Home);
            QTest::keyClick(name, Qt::Key_End, Qt::ShiftModifier);
            typeKeys(name, u"Jana Nováková"_s);
            EXPECT_EQ(name->text(), u"Jana Nováková"_s);
            EXPECT_TRUE(edit->save());
        });
        CListEditCommand::run(p, CListPage::Action::Editovat, dm, &p);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_TRUE(pausedMeanwhile);
    EXPECT_FALSE(mine.isBusy(ListKind::Najomnik));
    EXPECT_TRUE(mine.isTimerActive(ListKind::Najomnik));
    EXPECT_EQ(scalar(u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = 1"_s).toString(), u"Jana Nováková"_s);
    EXPECT_EQ(shown(p, 1, u"MenoPriezvisko"_s).toString(), u"Nováková Jana"_s);
    EXPECT_EQ(shown(q, 1, u"MenoPriezvisko"_s).toString(), u"Novák Ján"_s);
    theirs.tick(ListKind::Najomnik);
    EXPECT_EQ(shown(q, 1, u"MenoPriezvisko"_s).toString(), u"Nováková Jana"_s);
}

// A payment deleted in its window leaves its period paid 0, written under the period's lock before it
// is given back; the payment lists of both clerks lose the row and the other clerk's contract list shows
// the period's sum, each within one tick. A timer that was off stays off.
TEST_P(ListEditCommand, PaymentEditRecomputesThePeriodUnderItsLock)
{
    run(u"UPDATE Lehota SET UhradaEur = 20 WHERE ID = 10"_s);
    CListPage &p = page(mine, dm, ListKind::PlatobneUdaje, 100);
    CListPage &q = page(theirs, other, ListKind::PlatobneUdaje, 100);
    CListPage &contracts = page(theirs, other, ListKind::Zmluva, 1);
    ASSERT_DOUBLE_EQ(shown(contracts, 1, u"UhradaEur"_s).toDouble(), 20.0);
    ASSERT_FALSE(mine.isTimerActive(ListKind::PlatobneUdaje));
    {
        ModalDriver driver;
        driver.then("TFPlatobneUdajeFromDBGridKolvary", [](QWidget *w) {
                  static_cast<TFPlatobneUdajeFromDBGridKolvary *>(w)->vymazat()->click();
              })
            .then("CQuestionDialog", answer(CQuestionDialog::Answer::Yes));
        CListEditCommand::run(p, CListPage::Action::Editovat, dm, &p);
        EXPECT_TRUE(driver.done()) << driver.pending().join(u',').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_FALSE(mine.isTimerActive(ListKind::PlatobneUdaje));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje"_s).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 10"_s).toDouble(), 0.0);
    EXPECT_EQ(p.listRowCount(), 0);
    EXPECT_EQ(q.listRowCount(), 1);
    theirs.tick(ListKind::PlatobneUdaje);
    theirs.tick(ListKind::Zmluva);
    EXPECT_EQ(q.listRowCount(), 0);
    EXPECT_DOUBLE_EQ(shown(contracts, 1, u"UhradaEur"_s).toDouble(), 0.0);
    EXPECT_TRUE(other.lockRecords(10, u"Lehota"_s));
}

// The termination holds the contract and then its tenant while its window is open; a tenant held by
// the other clerk refuses it with message 53 and gives the contract's lock back.
TEST_P(ListEditCommand, TerminationHoldsContractAndTenant)
{
    CListPage &p = page(mine, dm, ListKind::Zmluva, 1);
    ASSERT_TRUE(other.lockRecords(1, u"Najomnik"_s));
    QStringList texts;
    bool opened = false;
    {
        ModalDriver driver;
        driver.then("TFErrorMsg", record(texts));
        CListEditCommand::terminate(p, dm, &p, [&](qint64) { opened = true; });
    }
    EXPECT_FALSE(opened);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.at(0).startsWith(locked(QString()))) << texts.at(0).toStdString();
    EXPECT_TRUE(other.lockRecords(1, u"Zmluva"_s));
    other.unlockRecords(1, u"Zmluva"_s);
    other.unlockRecords(1, u"Najomnik"_s);

    qint64 openedOn = 0;
    bool heldMeanwhile = false;
    CListEditCommand::terminate(p, dm, &p, [&](qint64 id) {
        openedOn = id;
        heldMeanwhile = !other.lockRecords(1, u"Zmluva"_s) && !other.lockRecords(1, u"Najomnik"_s);
    });
    EXPECT_EQ(openedOn, 1);
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_TRUE(other.lockRecords(1, u"Zmluva"_s));
    EXPECT_TRUE(other.lockRecords(1, u"Najomnik"_s));
}

// "Vypovedať" from one clerk's contract list opens the termination window on the contract; its save ends
// the contract, which this clerk's list shows at once and the other clerk's after one tick.
TEST_P(ListEditCommand, TerminationFromTheListEndsTheContractForBoth)
{
    CListPage &p = page(mine, dm, ListKind::Zmluva, 1);
    CListPage &q = page(theirs, other, ListKind::Zmluva, 1);
    page(mine, dm, ListKind::HrobMiesta);
    bool heldMeanwhile = false;
    {
        ModalDriver driver;
        driver.then("TFVypoved", [&](QWidget *w) {
            heldMeanwhile = !other.lockRecords(1, u"Zmluva"_s) && !other.lockRecords(1, u"Najomnik"_s);
            EXPECT_TRUE(mine.pollNow(ListKind::HrobMiesta)); // this clerk's other lists go on meanwhile
            auto *v = static_cast<TFVypoved *>(w);
            v->zmlDo()->setText(u"2.4.2024"_s);
            v->dovod()->setPlainText(u"Nezáujem"_s);
            EXPECT_TRUE(v->save());
        });
        EXPECT_TRUE(CListEditCommand::run(p, CListPage::Action::Vypovedat, dm, &p));
        EXPECT_TRUE(driver.done()) << driver.pending().join(u',').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Vypoved WHERE ZmlID = 1"_s).toInt(), 1);
    EXPECT_EQ(shown(p, 1, u"ZmlDo"_s).toDate(), QDate(2024, 4, 2));
    EXPECT_FALSE(shown(q, 1, u"ZmlDo"_s).toDate().isValid());
    theirs.tick(ListKind::Zmluva);
    EXPECT_EQ(shown(q, 1, u"ZmlDo"_s).toDate(), QDate(2024, 4, 2));
    EXPECT_TRUE(other.lockRecords(1, u"Zmluva"_s));
    EXPECT_TRUE(other.lockRecords(1, u"Najomnik"_s));
}

// While a list is busy (its synchronisation or another action runs) an edit opens nothing.
TEST_P(ListEditCommand, BusyListOpensNothing)
{
    CListPage &p = page(mine, dm, ListKind::Zosnuly, 5);
    auto busy = mine.beginEdit(ListKind::Zosnuly);
    ASSERT_TRUE(busy);
    bool opened = false;
    ModalDriver driver;
    driver.then("TFZosnuly", [&](QWidget *w) {
        opened = true;
        w->close();
    });
    CListEditCommand::run(p, CListPage::Action::Editovat, dm, &p);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(mine.isBusy(ListKind::Zosnuly));
    EXPECT_TRUE(other.lockRecords(5, u"Zosnuly"_s));
}

// The locks of an action are given back in every case, and a row that does not exist is refused.
TEST_P(ListEditCommand, ActionLocksReleaseWhatTheyTook)
{
    {
        CListActionLocks locks(dm);
        EXPECT_TRUE(locks.lock(1, u"Zmluva"_s).passed);
        EXPECT_TRUE(locks.lock(2, u"Najomnik"_s).passed);
        const CEditCheck missing = locks.lock(99, u"Najomnik"_s, u"Najomnik-99-"_s);
        EXPECT_FALSE(missing.passed);
        EXPECT_EQ(missing.code, u"53"_s);
        EXPECT_EQ(missing.text, locked(u"Najomnik-99-"_s));
        EXPECT_FALSE(other.lockRecords(2, u"Najomnik"_s));
    }
    EXPECT_TRUE(other.lockRecords(1, u"Zmluva"_s));
    EXPECT_TRUE(other.lockRecords(2, u"Najomnik"_s));
    // A lock this connection held before the action survives the action's release.
    ASSERT_TRUE(dm.lockRecords(20, u"HroboveMiesta"_s));
    {
        CListActionLocks locks(dm);
        EXPECT_TRUE(locks.lock(10, u"HroboveMiesta"_s).passed);
    }
    EXPECT_FALSE(other.lockRecords(20, u"HroboveMiesta"_s));
    EXPECT_TRUE(other.lockRecords(10, u"HroboveMiesta"_s));
}

// A double click on a row asks for its edit; on an empty list (no row to edit) it asks for nothing.
TEST_P(ListEditCommand, DoubleClickEditsOnlyAnExistingRow)
{
    CListPage &p = page(mine, dm, ListKind::Zosnuly, 5);
    QList<CListPage::Action> asked;
    QObject::connect(&p, &CListPage::actionRequested, [&asked](CListPage::Action a) { asked << a; });
    auto doubleClick = [&p] {
        const QPoint at(p.table->columnViewportPosition(p.list()->columnOf(u"Priezvisko"_s)) + 5, 5);
        // As the system delivers it: press, release, double click, release.
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, p.table->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(p.table->viewport(), &e);
        }
    };
    doubleClick();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0), CListPage::Action::Editovat);
    run(u"DELETE FROM Zosnuly"_s);
    mine.pollNow(ListKind::Zosnuly);
    ASSERT_EQ(p.listRowCount(), 0);
    doubleClick();
    EXPECT_EQ(asked.size(), 1);
}

KOLVARY_BOTH_ENGINES(ListEditCommand);
