#include "CControlFields.h"
#include "CObdobieEditing.h"
#include "CSqlCodeLists.h"
#include "LeasesDbTest.h"
#include "ModalAnswer.h"
#include "TFObdobie.h"
#include "TFVybratUcetPrijemca.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using F = CObdobieEditing::Field;

namespace {

// Contract 1 (start 01.01.2008) with one place of type A and an earlier period ending 31.12.2007;
// period 2 is new (only its ID and contract in the editor's table, an empty placeholder in Lehota).
class Period : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"A"_s, {2000, 1, 1}, Eur(u"16.597"_s), Skk(u"500"_s)}).sql,
             CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"A"_s, {2000, 1, 1}, Eur(u"16.597"_s), Skk(u"500"_s)}).values);
        exec(u"INSERT INTO Lehota (ID) VALUES (2)"_s);
        places = CControlFields::CreateAdsTableHroboveMiesta(conn, u"tmp_TempHroboveMistaInZmluva"_s);
        places.appendRow({{u"ZmluvaID"_s, 1}, {u"HrobTyp"_s, u"A"_s}});
        obdobie = CControlFields::CreateAdsTableLehota(conn, u"tmp_TempObdobie"_s);
        obdobie.appendRow({{u"ID"_s, 1}, {u"ZmluvaID"_s, 1}, {u"PrenajateOd"_s, QDate(1998, 1, 1)},
                           {u"PrenajateDo"_s, QDate(2007, 12, 31)}, {u"Predpis"_s, 100.0}});
        obdobie.appendRow({{u"ID"_s, 2}, {u"ZmluvaID"_s, 1}});
    }
    // The working tables let go of the data module's connection before the module closes it, as a
    // window's do.
    void TearDown() override
    {
        places = CWorkingTable();
        obdobie = CWorkingTable();
        LeasesDbTest::TearDown();
    }
    CObdobieEditing editing()
    {
        return CObdobieEditing(*dm, obdobie, places.name(), {u"10"_s, u"30"_s, false});
    }
    CWorkingTable places, obdobie;
    const QDate today{2008, 6, 15};
};

} // namespace

// A new period fills in as its fields are left: length from the setting, issue date today, due date
// after the setting's days, end, yearly rate from the place's type and the amount due.
TEST_P(Period, NewPeriodFillsInFromTheFeeRule)
{
    CObdobieEditing e = editing();
    ASSERT_TRUE(e.open(u"2"_s, u"1"_s, {2008, 1, 1}));
    EXPECT_TRUE(e.isNewPeriod());
    EXPECT_FALSE(e.hasPredpis());
    e.setEnableUpdateSadzba(true);
    e.setText(F::PrenajateOd, u"1.1.2008"_s);
    for (F f : {F::PrenajateOd, F::PoplatokNaRok, F::Vystaveni, F::Splatnost})
        ASSERT_TRUE(e.check(f, today).passed) << int(f);
    EXPECT_EQ(e.text(F::PoplatokNaRok), u"10"_s);
    EXPECT_EQ(e.text(F::PrenajateDo), u"31.12.2017"_s);
    EXPECT_EQ(e.text(F::Vystaveni), u"15.06.2008"_s);
    EXPECT_EQ(e.text(F::Splatnost), u"15.07.2008"_s);
    EXPECT_EQ(e.sadzbaText(), u"500"_s);
    EXPECT_EQ(e.predpisText(), u"5000"_s);
    EXPECT_EQ(e.sadzbaLabel(), u"Ročná sadzba[SKK]:"_s);
    e.post();
    EXPECT_DOUBLE_EQ(scalarOnConn(u"SELECT Predpis FROM tmp_TempObdobie WHERE ID = 2"_s).toDouble(), 5000.0);
}

TEST_P(Period, DatesOutOfOrderAreRefused)
{
    const struct {
        F field;
        const char *text;
        const char *code;
    } cases[] = {
        {F::PrenajateOd, "30.12.2007", "21"}, // before the end of the earlier period
        {F::PrenajateOd, "31.12.2007", nullptr},
        {F::PrenajateOd, "32.12.2007", "06"},
        {F::Vystaveni, "31.12.2007", "33"},   // before the contract's start
        {F::Splatnost, "14.06.2008", "24"},   // before the issue date
    };
    for (const auto &c : cases) {
        CObdobieEditing e = editing();
        ASSERT_TRUE(e.open(u"2"_s, u"1"_s, {2008, 1, 1}));
        e.setText(F::Vystaveni, u"15.06.2008"_s);
        e.setText(c.field, QString::fromLatin1(c.text));
        const CPlatbaCheck r = e.check(c.field, today);
        EXPECT_EQ(r.passed, c.code == nullptr) << c.text;
        if (c.code) {
            EXPECT_EQ(r.code, QString::fromLatin1(c.code)) << c.text;
        }
    }
}

// The length is checked on its own as it is left, before the start is typed (it is the first field of
// a new period): a whole number of years above 0, "10,0" read as 10, an empty one taking the setting.
// Before, any length left before the start was refused as not filled.
TEST_P(Period, LengthIsAWholeNumberOfYearsAboveZero)
{
    const struct {
        const char *typed;
        const char *code; // nullptr: passes
        const char *shown;
    } cases[] = {
        {"10", nullptr, "10"}, {"5", nullptr, "5"},   {"10,0", nullptr, "10"}, {" 1 ", nullptr, "1"},
        {"", nullptr, "10"},   {"-5", "17", "-5"},     {"0", "17", "0"},       {"2.5", "10", "2.5"},
        {"abc", "10", "abc"},
    };
    for (const auto &c : cases) {
        CObdobieEditing e = editing();
        ASSERT_TRUE(e.open(u"2"_s, u"1"_s, {2008, 1, 1}));
        e.setEnableUpdateSadzba(true);
        e.setText(F::PoplatokNaRok, QString::fromLatin1(c.typed));
        const CPlatbaCheck r = e.check(F::PoplatokNaRok, today);
        EXPECT_EQ(r.passed, c.code == nullptr) << c.typed << ": " << r.text.toStdString();
        if (c.code)
            EXPECT_EQ(r.code, QString::fromLatin1(c.code)) << c.typed;
        else
            EXPECT_EQ(e.text(F::PoplatokNaRok), QString::fromLatin1(c.shown)) << c.typed;
        if (QByteArray(c.typed) == "-5") {
            EXPECT_FALSE(r.text.contains(u"vyplnené"_s)) << r.text.toStdString();
        }
    }
    // Then the start: the end and the amount follow.
    CObdobieEditing e = editing();
    ASSERT_TRUE(e.open(u"2"_s, u"1"_s, {2008, 1, 1}));
    e.setEnableUpdateSadzba(true);
    e.setText(F::PoplatokNaRok, u"3"_s);
    ASSERT_TRUE(e.check(F::PoplatokNaRok, today).passed);
    e.setText(F::PrenajateOd, u"1.1.2008"_s);
    ASSERT_TRUE(e.check(F::PrenajateOd, today).passed);
    EXPECT_EQ(e.text(F::PrenajateOd), u"01.01.2008"_s);
    EXPECT_EQ(e.text(F::PrenajateDo), u"31.12.2010"_s);
}

// A stored period whose fields are only passed through, each check run as it is left and then all of
// them as the save runs them, is no change: nothing to save, no question on closing.
TEST_P(Period, PassingThroughAStoredPeriodChangesNothing)
{
    obdobie.appendRow({{u"ID"_s, 3}, {u"ZmluvaID"_s, 1}, {u"PrenajateOd"_s, QDate(2008, 1, 1)}, {u"PrenajateDo"_s, QDate(2017, 12, 31)},
                       {u"PoplatokNaRok"_s, u"10"_s}, {u"Vystaveni"_s, QDate(2008, 1, 1)}, {u"Splatnost"_s, QDate(2008, 1, 31)},
                       {u"PracovnaSadzb"_s, 500.0}, {u"Predpis"_s, 5000.0}});
    for (const bool updates : {false, true}) {
        CObdobieEditing e = editing();
        ASSERT_TRUE(e.open(u"3"_s, u"1"_s, {2008, 1, 1}));
        e.setEnableUpdateSadzba(updates);
        for (F f : {F::PoplatokNaRok, F::PrenajateOd, F::PrenajateDo, F::Vystaveni, F::Splatnost}) {
            e.setText(f, e.text(f));
            ASSERT_TRUE(e.check(f, today).passed) << int(f);
        }
        ASSERT_TRUE(e.checkAll(today).passed);
        EXPECT_FALSE(e.isDirty()) << "fee updates " << updates;
        EXPECT_EQ(e.predpisText(), u"5000"_s);
    }
}

// Cancelling a new period removes its empty placeholder; a period with data is never touched.
TEST_P(Period, CancelledNewPeriodLeavesNoPlaceholder)
{
    {
        TFObdobie w(*dm, obdobie, nullptr, places.name());
        w.setZmlID(u"1"_s);
        w.setZmlOd(u"01.01.2008"_s);
        w.setLehotaID(u"2"_s);
        w.setEnableUpdateSadzba(true);
        w.openDB2();
        EXPECT_FALSE(w.rateUpdateBox()->isVisibleTo(&w));
        w.close();
        EXPECT_FALSE(TFObdobie::getUlozil());
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Lehota WHERE ID = 2"_s).toInt(), 0);
}

// The period with an amount due: issue date closed until the rate-update box is ticked.
TEST_P(Period, ExistingPeriodOpensWithTheIssueDateClosed)
{
    TFObdobie w(*dm, obdobie, nullptr, places.name());
    w.setZmlID(u"1"_s);
    w.setLehotaID(u"1"_s);
    w.openDB2();
    EXPECT_TRUE(w.rateUpdateBox()->isVisibleTo(&w));
    EXPECT_FALSE(w.edit(F::Vystaveni)->isEnabled());
    w.rateUpdateBox()->setChecked(true);
    EXPECT_TRUE(w.edit(F::Vystaveni)->isEnabled());
    EXPECT_EQ(w.edit(F::PrenajateDo)->text(), u"31.12.2007"_s);
}

KOLVARY_BOTH_ENGINES(Period);

namespace {
class Accounts : public LeasesDbTest {};
} // namespace

// Accounts listed by bank code whatever their order; one of a bank not in the list is not offered.
TEST_P(Accounts, ChooserListsAccountsByBankCode)
{
    exec(u"DELETE FROM tbBanky"_s);
    exec(u"INSERT INTO tbBanky (Kod, Nazov, Bic) VALUES ('0900', 'Slovenská sporiteľňa', 'GIBASKBX'), "
         "('1100', 'Tatra banka', 'TATRSKBX')"_s);
    exec(u"INSERT INTO tbUcetPrijemca (ID, Account, CodeBank, Iban) VALUES (1, '0000000000001111', '1100', 'SK111'), "
         "(2, '0000000000002222', '0900', 'SK222'), (3, '0000000000003333', '7777', 'SK333')"_s);
    TFVybratUcetPrijemca w(*dm);
    ASSERT_EQ(w.rowCount(), 2);
    EXPECT_EQ(w.grid()->model()->index(0, 2).data().toString(), u"0900"_s);
    EXPECT_EQ(w.grid()->model()->index(1, 2).data().toString(), u"1100"_s);
    EXPECT_TRUE(w.vybrat()->isEnabled());
    w.grid()->selectRow(1);
    w.vybrat()->click();
    EXPECT_EQ(TFVybratUcetPrijemca::getGlobVarIban(), u"SK111"_s);
    EXPECT_EQ(TFVybratUcetPrijemca::getGlobVarBic(), u"TATRSKBX"_s);
}

TEST_P(Accounts, NoAccountsNothingToChoose)
{
    TFVybratUcetPrijemca w(*dm);
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_FALSE(w.vybrat()->isEnabled());
    EXPECT_TRUE(TFVybratUcetPrijemca::getGlobVarIban().isEmpty());
}

KOLVARY_BOTH_ENGINES(Accounts);

namespace {
class WindowLifetime : public Period {};
} // namespace

// Freeing a window whose field holds the focus with a wrong value runs no check on the dying window.
TEST_P(WindowLifetime, FreeingAWindowWithAFocusedFieldRunsNoCheck)
{
    auto w = std::make_unique<TFObdobie>(*dm, obdobie, nullptr, places.name());
    w->setZmlID(u"1"_s);
    w->setLehotaID(u"1"_s);
    w->openDB2();
    w->show();
    // The field takes the focus as the window becomes active, before any other field had it.
    QLineEdit *od = w->edit(F::PrenajateOd);
    od->setFocus();
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(od, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(od, u"32.13.2007"_s);
    ASSERT_TRUE(od->hasFocus());
    ASSERT_EQ(od->text(), u"32.13.2007"_s);
    // A check would show the date's message as the field loses the focus to the window's end.
    NoModalWindow none;
    w.reset();
    QApplication::processEvents();
    EXPECT_EQ(none.shown(), QStringList{});
}

KOLVARY_BOTH_ENGINES(WindowLifetime);
