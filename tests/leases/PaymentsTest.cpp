#include "CRefusal.h"
#include "CButtonFocus.h"
#include "CContractSave.h"
#include "CErrorLog.h"
#include "CContractSession.h"
#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CPaymentFromList.h"
#include "CPaymentsOfPeriod.h"
#include "CQuestionDialog.h"
#include "EventWait.h"
#include "LeasesDbTest.h"
#include "ModalAnswer.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFMemo.h"
#include "TFPlatobneUdaje.h"
#include "TFPlatobneUdajeFromDBGridKolvary.h"
#include "TFZoznamNajomnikov.h"

#include <QStyleOptionButton>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The contract editor's tables: its payments (period 5 has 10 and 20 euros) and its periods.
class Payments : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        inZmluva = CControlFields::CreateAdsTablePlatUdaje(conn, u"tmp_TempPlatobneUdajeInZmluva"_s);
        obdobie = CControlFields::CreateAdsTableLehota(conn, u"tmp_TempObdobie"_s);
        obdobie.appendRow({{u"ID"_s, 5}, {u"ZmluvaID"_s, 1}});
        obdobie.appendRow({{u"ID"_s, 6}, {u"ZmluvaID"_s, 1}});
        inZmluva.appendRow({{u"ID"_s, 1}, {u"LehotaID"_s, 5}, {u"PlatbaEur"_s, 10.0}, {u"DatumPlatby"_s, QDate(2010, 1, 1)}});
        inZmluva.appendRow({{u"ID"_s, 2}, {u"LehotaID"_s, 5}, {u"PlatbaEur"_s, 20.0}, {u"DatumPlatby"_s, QDate(2010, 2, 1)}});
        exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (1, 5, 10), (2, 5, 20)"_s);
    }
    // The working tables let go of the data module's connection before the module closes it, as a
    // window's do.
    void TearDown() override
    {
        inZmluva = CWorkingTable();
        obdobie = CWorkingTable();
        LeasesDbTest::TearDown();
    }
    std::unique_ptr<CPaymentsOfPeriod> session(const QString &lehota)
    {
        return std::make_unique<CPaymentsOfPeriod>(*dm, lehota, u"1/2010"_s, u"01.01.2010"_s, QString(),
                                                   inZmluva.name(), obdobie.name());
    }
    QVariant periodValue(int id, const QString &column)
    {
        return scalarOnConn(u"SELECT %1 FROM tmp_TempObdobie WHERE ID = ?"_s.arg(column), {id});
    }
    CWorkingTable inZmluva, obdobie;
};

} // namespace

// A period without payments opens with one new payment whose ID is reserved and locked; closing
// without input removes only that reservation, not another user's.
TEST_P(Payments, NewPaymentIsReservedLockedAndDroppedWhenNotKept)
{
    auto other = newUser();
    const qint64 theirs = other->allocateId(u"PlatobneUdaje"_s, true);
    EXPECT_EQ(theirs, 3);
    auto s = session(u"6"_s);
    s->open();
    ASSERT_EQ(s->rowKeys().size(), 1);
    const qint64 mine = s->values(s->rowKeys().first()).value(u"ID"_s).toLongLong();
    EXPECT_EQ(mine, 4);
    EXPECT_EQ(s->reservedIds(), QList<qint64>{mine});
    EXPECT_TRUE(other->isLockedRecord(mine, u"PlatobneUdaje"_s));

    EXPECT_TRUE(s->close(false).isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {mine}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {theirs}).toInt(), 1);
    EXPECT_FALSE(other->isLockedRecord(mine, u"PlatobneUdaje"_s));
    EXPECT_TRUE(periodValue(6, u"UhradaEur"_s).isNull());
}

// The period's sums come from the payments the contract editor keeps: a change the user discarded
// never counts; a saved one does, and a payment deleted in the window leaves the editor's table.
TEST_P(Payments, ClosingWritesBackOnlyWhatWasSaved)
{
    {
        auto s = session(u"5"_s);
        s->open();
        ASSERT_EQ(s->rowKeys().size(), 2);
        QVariantMap first = s->values(s->rowKeys().first());
        first.insert(u"PlatbaEur"_s, 99.0);
        s->setValues(s->rowKeys().first(), first);
        s->close(false);
    }
    EXPECT_DOUBLE_EQ(periodValue(5, u"UhradaEur"_s).toDouble(), 30.0);
    EXPECT_TRUE(periodValue(5, u"UhradaSKK"_s).isNull());

    {
        auto s = session(u"5"_s);
        s->open();
        QVariantMap first = s->values(s->rowKeys().first());
        first.insert(u"PlatbaEur"_s, 15.0);
        s->setValues(s->rowKeys().first(), first);
        const qint64 added = s->addPayment();
        QVariantMap third = s->values(added);
        third.insert(u"PlatbaSkk"_s, 301.0);
        s->setValues(added, third);
        s->removePayment(s->rowKeys().at(1));
        const QString failure = s->close(true);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The kept new payment stays reserved for the contract's save.
        EXPECT_EQ(s->reservedIds().size(), 1);
    }
    EXPECT_DOUBLE_EQ(periodValue(5, u"UhradaEur"_s).toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(periodValue(5, u"UhradaSKK"_s).toDouble(), 301.0);
    EXPECT_EQ(scalarOnConn(u"SELECT COUNT(*) FROM tmp_TempPlatobneUdajeInZmluva WHERE ID = 2"_s).toInt(), 0);
    EXPECT_EQ(scalarOnConn(u"SELECT COUNT(*) FROM tmp_TempPlatobneUdajeInZmluva WHERE LehotaID = 5"_s).toInt(), 2);
}

// Three payments of 10 euros, one changed to 15 from the payment list: the period is paid 35.
TEST_P(Payments, PaymentFromTheListWritesThePeriodSumsThroughTheLock)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID, UhradaEur) VALUES (7, 1, 30)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (10, 7, 10, ?), (11, 7, 10, ?), (12, 7, 10, ?)"_s,
         {QDate(2010, 1, 1), QDate(2010, 2, 1), QDate(2010, 3, 1)});
    ASSERT_TRUE(dm->lockRecords(7, u"Lehota"_s));
    {
        CPaymentFromList p(*dm, u"7"_s, u"1/2010"_s, u"01.01.2010"_s, QString());
        p.load(u"11"_s);
        EXPECT_TRUE(p.isLatestPeriod());
        QVariantMap v = p.values();
        EXPECT_DOUBLE_EQ(v.value(u"PlatbaEur"_s).toDouble(), 10.0);
        v.insert(u"PlatbaEur"_s, 15.0);
        p.setValues(v);
        p.post();
    }
    CPaymentFromList::writePeriodSums(*dm, 7);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(), 35.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaSKK FROM Lehota WHERE ID = 7"_s).toDouble(), 0.0);

    // Without the lock nothing is written.
    dm->unlockRecords(7, u"Lehota"_s);
    exec(u"UPDATE PlatobneUdaje SET PlatbaEur = 50 WHERE ID = 12"_s);
    CPaymentFromList::writePeriodSums(*dm, 7);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(), 35.0);
}

// A payment that no longer exists opens as a new one with a reserved ID, which goes away unused.
TEST_P(Payments, MissingPaymentOpensAsANewReservedOne)
{
    qint64 id = 0;
    {
        CPaymentFromList p(*dm, u"5"_s, u"1/2010"_s, u"01.01.2010"_s, QString());
        p.load(u"999"_s);
        id = p.values().value(u"ID"_s).toLongLong();
        EXPECT_EQ(id, 3);
        EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {id}).toInt(), 1);
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE ID = ?"_s, {id}).toInt(), 0);
}

// The window: one payment, no paging; the currency follows the payment date; "12,5" is 12.50.
TEST_P(Payments, WindowReadsAmountsInTheCurrencyOfTheDate)
{
    TFPlatobneUdaje w(*dm);
    w.setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2008"_s, QString());
    w.setLehotaID(u"6"_s);
    w.openDB(u"Order by ID"_s);
    EXPECT_FALSE(w.scrollBar()->isVisibleTo(&w));
    EXPECT_EQ(w.pageLabel()->text(), u"1 z 1"_s);
    EXPECT_TRUE(w.hotovost()->isChecked() || w.cezUcet()->isChecked());

    QLineEdit *datum = w.field(u"DatumPlatby"_s);
    QLineEdit *eur = w.field(u"PlatbaEur"_s);
    QLineEdit *skk = w.field(u"PlatbaSkk"_s);
    datum->setText(u"31.12.2008"_s);
    ASSERT_TRUE(w.CheckFillComponents(u"DBEdit_DatumPlatby"_s));
    EXPECT_TRUE(skk->isEnabled());
    EXPECT_FALSE(eur->isEnabled());
    datum->setText(u"01.01.2009"_s);
    ASSERT_TRUE(w.CheckFillComponents(u"DBEdit_DatumPlatby"_s));
    EXPECT_TRUE(eur->isEnabled());
    EXPECT_FALSE(skk->isEnabled());
    eur->setText(u"12,5"_s);
    ASSERT_TRUE(w.CheckFillComponents(u"DBEdit_PlatbaEur"_s));
    EXPECT_EQ(eur->text(), u"12.50"_s);
    w.field(u"VariabilSymbol"_s)->setText(u"123"_s);
    w.cezUcet()->setChecked(true);
    ASSERT_TRUE(w.CheckFillComponents(u"DBEdit_VariabilSymbol"_s));
    EXPECT_EQ(w.field(u"VariabilSymbol"_s)->text(), u"0000000123"_s);

    // Enter in the note box opens the note editor; a one-line note is then shown in the box, a note
    // of several lines only as being there.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    {
        ModalAnswer<TFMemo> oneLine([](TFMemo *m) {
            m->Memo1->setPlainText(u"Platba za dvojhrob"_s);
            m->BitBtn_Ulozit->click();
        });
        QApplication::sendEvent(w.field(u"Poznamka"_s), &enter);
        EXPECT_TRUE(oneLine.answered());
    }
    EXPECT_EQ(w.note(), u"Platba za dvojhrob"_s);
    EXPECT_EQ(w.field(u"Poznamka"_s)->text(), u"Platba za dvojhrob"_s);
    ModalAnswer<TFMemo> severalLines([](TFMemo *m) {
        m->Memo1->setPlainText(u"Platba za dvojhrob\nprvá splátka"_s);
        m->BitBtn_Ulozit->click();
    });
    QApplication::sendEvent(w.field(u"Poznamka"_s), &enter);
    EXPECT_TRUE(severalLines.answered());
    EXPECT_EQ(w.note(), u"Platba za dvojhrob\nprvá splátka"_s);
    EXPECT_EQ(w.field(u"Poznamka"_s)->text(), u"***"_s);
    EXPECT_TRUE(w.field(u"Poznamka"_s)->isReadOnly());
    w.payments()->close(false);
}

namespace {

// Both payment windows, opened on a payment a clerk may change: the lease period's window on a period
// without payments (its new payment), the payment list's window on a payment of the latest period.
struct PaymentWindowCase {
    const char *name;
    bool periodWindow;
};

class PaymentWindows : public Payments {
protected:
    std::unique_ptr<TFPlatbaForm> open(bool periodWindow)
    {
        std::unique_ptr<TFPlatbaForm> out;
        if (periodWindow) {
            auto w = std::make_unique<TFPlatobneUdaje>(*dm);
            w->setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2008"_s, QString());
            w->setLehotaID(u"6"_s);
            w->openDB(u"Order by ID"_s);
            out = std::move(w);
        } else {
            exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2008, 1, 1)});
            exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (7, 1)"_s);
            exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (10, 7, 10, ?)"_s, {QDate(2010, 1, 1)});
            auto w = std::make_unique<TFPlatobneUdajeFromDBGridKolvary>(*dm);
            w->setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2008"_s, QString());
            w->setLehotaID(u"7"_s);
            w->setPlatUdajeID(u"10"_s);
            out = std::move(w);
        }
        out->show();
        QApplication::setActiveWindow(out.get());
        return out;
    }
    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Clicks w and waits until it has the keyboard focus; whether it took it.
    [[nodiscard]] static bool focus(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        return waitUntil([w] { return w->hasFocus(); });
    }
};

const PaymentWindowCase kWindows[] = {{"lease period's payments", true}, {"payment from the list", false}};

} // namespace

// The payer button opens the tenant picker at the payer's name; the tenant picked there becomes the
// payer: birth-number halves, title, surname and first name.
TEST_P(PaymentWindows, PayerButtonTakesThePayerFromTheTenantPicker)
{
    exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, Titul) VALUES "
         "(2, '650712', '1234', 'Ján Novák', 'Ing.'), (3, '455101', '111', 'Eva Adamová', NULL)"_s);
    for (const PaymentWindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        auto w = open(c.periodWindow);
        ASSERT_TRUE(w->payerButton()->isEnabled());
        bool picked = false;
        ModalDriver driver;
        driver.then("TFZoznamNajomnikov", [&](QWidget *p) {
            auto *picker = static_cast<TFZoznamNajomnikov *>(p);
            QTest::keyClicks(picker->searchEdit(), u"J"_s);
            QTest::keyClick(picker->grid(), Qt::Key_Return);
            picked = true;
        });
        click(w->payerButton());
        ASSERT_TRUE(waitUntil([&] { return driver.done() && picked; }));
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
        EXPECT_EQ(w->field(u"RodCislo1"_s)->text(), u"650712"_s);
        EXPECT_EQ(w->field(u"RodCislo2"_s)->text(), u"1234"_s);
        EXPECT_EQ(w->field(u"PlatitelTitul"_s)->text(), u"Ing."_s);
        EXPECT_EQ(w->field(u"PlatitelPriezvisko"_s)->text(), u"Novák"_s);
        EXPECT_EQ(w->field(u"PlatitelMeno"_s)->text(), u"Ján"_s);
        EXPECT_TRUE(waitUntil([&] { return w->ulozit()->isEnabled(); }));
        if (auto *period = dynamic_cast<TFPlatobneUdaje *>(w.get()))
            period->payments()->close(false);
    }
}

// A note typed (or pasted) into the note box is the payment's note, and it is kept when the payment
// is saved.
TEST_P(PaymentWindows, NoteBoxKeepsTypedText)
{
    auto w = open(true);
    auto *period = static_cast<TFPlatobneUdaje *>(w.get());
    QLineEdit *poznamka = w->field(u"Poznamka"_s);
    ASSERT_TRUE(focus(poznamka));
    QTest::keyClicks(poznamka, u"Platba v hotovosti"_s);
    EXPECT_EQ(poznamka->text(), u"Platba v hotovosti"_s);
    EXPECT_EQ(w->note(), u"Platba v hotovosti"_s);
    QApplication::clipboard()->setText(u", doplatok"_s);
    QTest::keyClick(poznamka, Qt::Key_End);
    QTest::keyClick(poznamka, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->note(), u"Platba v hotovosti, doplatok"_s);

    QLineEdit *datum = w->field(u"DatumPlatby"_s);
    ASSERT_TRUE(focus(datum));
    QTest::keyClicks(datum, u"2.2.2010"_s);
    QTest::keyClick(datum, Qt::Key_Return);
    QLineEdit *eur = w->field(u"PlatbaEur"_s);
    ASSERT_TRUE(waitUntil([&] { return eur->hasFocus(); }));
    QTest::keyClicks(eur, u"15"_s);
    ASSERT_TRUE(waitUntil([&] { return w->ulozit()->isEnabled(); }));
    const qint64 id = period->payments()->values(period->payments()->rowKeys().first()).value(u"ID"_s).toLongLong();
    click(w->ulozit());
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    EXPECT_TRUE(TFPlatobneUdaje::getUlozil());
    EXPECT_EQ(scalarOnConn(u"SELECT Poznamka FROM tmp_TempPlatobneUdajeInZmluva WHERE ID = ?"_s, {id}).toString(),
              u"Platba v hotovosti, doplatok"_s);
}

// Keys of the payment windows: a passing payment date moves on to the amount of its currency (crowns
// before the euro, euros from 2009); Esc in a birth-number half empties both halves and leaves them
// without a refusal. The clerk gives each amount before going back to the date, as an empty amount is
// refused when left.
TEST_P(PaymentWindows, DateLeadsToItsAmountAndEscGivesUpTheBirthNumber)
{
    for (const PaymentWindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        auto w = open(c.periodWindow);
        NoModalWindow messages;
        QLineEdit *datum = w->field(u"DatumPlatby"_s);
        for (const auto &[typed, amount] : {std::pair{u"31.12.2008"_s, u"PlatbaSkk"_s}, std::pair{u"1.1.2009"_s, u"PlatbaEur"_s}}) {
            SCOPED_TRACE(typed.toStdString());
            ASSERT_TRUE(focus(datum));
            QTest::keyClick(datum, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(datum, typed);
            QTest::keyClick(datum, Qt::Key_Tab);
            QLineEdit *field = w->field(amount);
            ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, u"300"_s);
        }

        QLineEdit *rc1 = w->field(u"RodCislo1"_s);
        QLineEdit *rc2 = w->field(u"RodCislo2"_s);
        ASSERT_TRUE(focus(rc1));
        QTest::keyClick(rc1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(rc1, u"650712"_s);
        QTest::keyClick(rc1, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([rc2] { return rc2->hasFocus(); }));
        QTest::keyClicks(rc2, u"12"_s);
        QTest::keyClick(rc2, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([rc2] { return !rc2->hasFocus(); }));
        EXPECT_TRUE(rc1->text().isEmpty());
        EXPECT_TRUE(rc2->text().isEmpty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.shown().join(u';').toStdString();
        if (auto *period = dynamic_cast<TFPlatobneUdaje *>(w.get()))
            period->payments()->close(false);
    }
}

// Esc in a field steps back to the control before "Koniec" and leaves the window open, without the
// check of the field it leaves, and that button shows that it holds the focus (a Space there would
// press it); a second Esc closes the window.
TEST_P(PaymentWindows, FirstEscStepsBackSecondCloses)
{
    CButtonFocus::install(*qApp);
    for (const PaymentWindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        auto w = open(c.periodWindow);
        NoModalWindow messages;
        QLineEdit *poznamka = w->field(u"Poznamka"_s);
        QTest::mouseClick(poznamka, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return poznamka->hasFocus(); }));
        QTest::keyClick(poznamka, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !poznamka->hasFocus(); }));
        EXPECT_TRUE(w->isVisible());
        // On a button of the window (the control before "Koniec").
        auto *stepped = qobject_cast<QPushButton *>(QApplication::focusWidget());
        ASSERT_NE(stepped, nullptr);
        EXPECT_EQ(stepped->window(), w.get());
        QStyleOptionButton look;
        look.initFrom(stepped);
        EXPECT_TRUE((look.state & QStyle::State_HasFocus) && (look.state & QStyle::State_KeyboardFocusChange))
            << stepped->text().toStdString() << " shows no focus frame";
        QTest::keyClick(stepped, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !w->isVisible(); }));
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.shown().join(u';').toStdString();
    }
}

// The lease period's payment window: Tab from the title reaches the payer button while the payer is
// empty, and passes it by once a payer is typed; the payment list's window never stops there.
TEST_P(PaymentWindows, PayerButtonIsATabStopAfterAnEmptyPayersTitle)
{
    for (const PaymentWindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        auto w = open(c.periodWindow);
        QLineEdit *titul = w->field(u"PlatitelTitul"_s);
        ASSERT_TRUE(focus(titul));
        QTest::keyClick(titul, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([titul] { return !titul->hasFocus(); }));
        EXPECT_EQ(w->payerButton()->hasFocus(), c.periodWindow);

        QLineEdit *priezvisko = w->field(u"PlatitelPriezvisko"_s);
        ASSERT_TRUE(focus(priezvisko));
        QTest::keyClicks(priezvisko, u"Novakova"_s);
        ASSERT_TRUE(focus(titul));
        QTest::keyClick(titul, Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([titul] { return !titul->hasFocus(); }));
        EXPECT_FALSE(w->payerButton()->hasFocus());
        if (auto *period = dynamic_cast<TFPlatobneUdaje *>(w.get()))
            period->payments()->close(false);
    }
}

KOLVARY_BOTH_ENGINES(PaymentWindows);

namespace {

// The payment from the list open with the locks its window takes (the period and its contract), period 7
// paid 10 + 20, and the clerk's new amount typed; the program's server session can then be ended.
class PaymentAcrossAnOutage : public PaymentWindows {
protected:
    void SetUp() override
    {
        PaymentWindows::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetParam() != DbEngine::PostgreSQL)
            GTEST_SKIP() << "a SQLite file has no server session to lose";
        window = open(false);
        exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (11, 7, 20, ?)"_s, {QDate(2010, 2, 1)});
        exec(u"UPDATE Lehota SET UhradaEur = 30 WHERE ID = 7"_s);
        ASSERT_TRUE(dm->lockRecords(7, u"Lehota"_s));
        ASSERT_TRUE(dm->lockRecords(1, u"Zmluva"_s));
        amount = window->field(u"PlatbaEur"_s);
        ASSERT_TRUE(focus(amount));
        QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amount, u"11"_s);
        ASSERT_TRUE(waitUntil([&] { return window->ulozit()->isEnabled(); }));
    }
    void TearDown() override
    {
        window.reset();
        PaymentWindows::TearDown();
    }
    void endOwnSession()
    {
        ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
        EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
    }
    // "Uložiť", "Áno" to the question, and the error window that follows read and closed: its text.
    QString saveShowingError()
    {
        QString shown;
        ModalDriver driver;
        driver.then("CQuestionDialog", [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click(); })
            .then("TFErrorMsg", [&](QWidget *e) {
                shown = static_cast<TFErrorMsg *>(e)->labelText();
                e->close();
            });
        click(window->ulozit());
        EXPECT_TRUE(waitUntil([&] { return driver.done(); })) << driver.pending().join(u';').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
        return shown;
    }
    double paidSum() { return scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(); }
    double paymentsSum() { return scalar(u"SELECT SUM(PlatbaEur) FROM PlatobneUdaje WHERE LehotaID = 7"_s).toDouble(); }
    qint64 loggedSize() { return QFileInfo(CErrorLog::fileName()).size(); }

    std::unique_ptr<TFPlatbaForm> window;
    QLineEdit *amount = nullptr;
};

} // namespace

// While the program's session is gone, another clerk opens the same payment, saves 12 and lets the
// period go. Back on a new session, the clerk's save is refused with message 53 naming the period:
// nothing logged, the other clerk's payment and the period's paid sum stay, and the window keeps 11.
TEST_P(PaymentAcrossAnOutage, PostgresSaveAfterAnotherClerkSavedThePaymentIsRefused)
{
    endOwnSession();
    {
        auto other = newUser();
        ASSERT_TRUE(other->lockRecords(7, u"Lehota"_s));
        CPaymentFromList theirs(*other, u"7"_s, u"1/2010"_s, u"01.01.2008"_s, QString());
        theirs.load(u"10"_s);
        QVariantMap v = theirs.values();
        v.insert(u"PlatbaEur"_s, 12.0);
        theirs.setValues(v);
        theirs.post();
        ASSERT_TRUE(other->unlockRecords(7, u"Lehota"_s));
    }
    EXPECT_DOUBLE_EQ(paidSum(), 32.0);
    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_TRUE(dm->isLockLost(7, u"Lehota"_s));

    const qint64 logged = loggedSize();
    const QString shown = saveShowingError();
    EXPECT_EQ(shown, CRefusal::lostLock(u"Lehota"_s, 7).message() + u"Kód riešenia:53"_s);
    EXPECT_EQ(loggedSize(), logged) << "a refusal was logged as an error";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(amount->text().trimmed().left(2), u"11"_s) << amount->text().toStdString();
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 10"_s).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(paidSum(), paymentsSum());
    EXPECT_DOUBLE_EQ(paidSum(), 32.0);
}

// The save runs on a session the server has ended: the clerk is told in words that nothing was saved
// because the connection was lost and that the values stay to be saved again (message 54, no trail, no
// driver's text, nothing logged); back on a new session the same window saves them, with the paid sum.
TEST_P(PaymentAcrossAnOutage, PostgresSaveCutByTheLostConnectionIsToldAndSavedAfterTheReconnect)
{
    endOwnSession();
    const qint64 logged = loggedSize();
    const QString shown = saveShowingError();
    EXPECT_EQ(shown, CRefusal::connectionLost().message() + u"Kód riešenia:54"_s);
    for (const char *developer : {"TDMDefault", "TFPlatobneUdaje", "???", "server closed", "SELECT", "INSERT", "BEGIN"})
        EXPECT_FALSE(shown.contains(QLatin1String(developer), Qt::CaseSensitive)) << developer << ": " << shown.toStdString();
    EXPECT_EQ(loggedSize(), logged) << "the lost connection was logged as an error";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(amount->text().trimmed().left(2), u"11"_s) << amount->text().toStdString();

    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
    ASSERT_FALSE(dm->isLockLost(7, u"Lehota"_s));
    ASSERT_TRUE(waitUntil([&] { return window->ulozit()->isEnabled(); }));
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click(); });
        click(window->ulozit());
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = 10"_s).toDouble(), 11.0);
    EXPECT_DOUBLE_EQ(paidSum(), 31.0);
    EXPECT_DOUBLE_EQ(paidSum(), paymentsSum());
}

KOLVARY_BOTH_ENGINES(PaymentAcrossAnOutage);

// A payment of an earlier period of its contract is shown, not edited: only its amount and country stay open.
TEST_P(Payments, PaymentOfAnEarlierPeriodOpensReadOnly)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 8, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (7, 1), (8, 1)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (10, 7, 10, ?)"_s, {QDate(2010, 1, 1)});
    TFPlatobneUdajeFromDBGridKolvary w(*dm);
    w.setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2010"_s, QString());
    w.setLehotaID(u"7"_s);
    w.setPlatUdajeID(u"10"_s);
    EXPECT_TRUE(w.isReadOnlyPeriod());
    w.show();
    EXPECT_FALSE(w.field(u"RodCislo1"_s)->isEnabled());
    EXPECT_FALSE(w.field(u"DatumPlatby"_s)->isEnabled());
    EXPECT_TRUE(w.field(u"PlatbaEur"_s)->isEnabled());
    EXPECT_EQ(w.field(u"PlatbaEur"_s)->text(), u"10.00"_s);
    EXPECT_TRUE(w.countryBox()->isEnabled());
    w.hide();
}

// Another user holds the period: the payment is not opened, message 53 names the period.
TEST_P(Payments, PaymentListEditWaitsForThePeriodLock)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID, UhradaEur) VALUES (7, 1, 99)"_s);
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(7, u"Lehota"_s));
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *e) {
        shown = e->labelText();
        e->close();
    });
    TFPlatobneUdajeFromDBGridKolvary::editFromList(*dm, 7, 1, nullptr);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(shown.startsWith(u"Lehota-7-"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"53"_s));
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ID = 7"_s).toDouble(), 99.0);
}

// A Hungarian payer's account number has 20 digits, more than a Slovak one: a stored payment shows it
// whole, and a Hungarian IBAN typed in fills it whole, so a save never writes a cut account number.
TEST_P(Payments, ForeignPayerAccountIsKeptWhole)
{
    const QString iban = u"HU42117730161111101800000000"_s;
    const QString account = u"30161111101800000000"_s;
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (7, 1)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby, CisloUctuPlatitela, KodBankyPlatitela, IbanPlatitela) "
         "VALUES (10, 7, 10, ?, ?, '1177', ?)"_s,
         {QDate(2010, 1, 1), account, iban});
    TFPlatobneUdajeFromDBGridKolvary w(*dm);
    w.setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2010"_s, QString());
    w.setLehotaID(u"7"_s);
    w.setPlatUdajeID(u"10"_s);
    EXPECT_EQ(w.countryBox()->currentText(), u"HU"_s);
    EXPECT_EQ(w.field(u"CisloUctuPlatitela"_s)->text(), account);

    w.field(u"CisloUctuPlatitela"_s)->clear();
    w.field(u"KodBankyPlatitela"_s)->clear();
    w.countryBox()->setCurrentText(u"SK"_s);
    ASSERT_TRUE(w.CheckFillComponents(u"DBEdit_IbanPlatitela"_s));
    EXPECT_EQ(w.countryBox()->currentText(), u"HU"_s);
    EXPECT_EQ(w.field(u"KodBankyPlatitela"_s)->text(), u"1177"_s);
    EXPECT_EQ(w.field(u"CisloUctuPlatitela"_s)->text(), account);
}

// A Hungarian account number whose check digit is wrong builds no IBAN: the clerk is told why in a
// message box, and the IBAN field is left empty.
TEST_P(Payments, AnIbanTheCountryRefusesIsToldWhenThePayerAccountIsLeft)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID) VALUES (7, 1)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby, CisloUctuPlatitela, KodBankyPlatitela, IbanPlatitela) "
         "VALUES (10, 7, 10, ?, '30161111101800000000', '1177', 'HU42117730161111101800000000')"_s,
         {QDate(2010, 1, 1)});
    TFPlatobneUdajeFromDBGridKolvary w(*dm);
    w.setZmlCisloZmlOd(u"1/2010"_s, u"01.01.2010"_s, QString());
    w.setLehotaID(u"7"_s);
    w.setPlatUdajeID(u"10"_s);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
    QLineEdit *account = w.field(u"CisloUctuPlatitela"_s);
    QLineEdit *iban = w.field(u"IbanPlatitela"_s);
    ASSERT_EQ(w.countryBox()->currentText(), u"HU"_s);
    QTest::mouseClick(account, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return account->hasFocus(); }));
    QTest::keyClick(account, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(account, u"30171111101800000000"_s); // the eighth digit of the national part is wrong
    QString told;
    ModalAnswer<QMessageBox> refusal([&](QMessageBox *box) {
        told = box->text();
        box->accept();
    });
    QTest::mouseClick(iban, Qt::LeftButton);
    ASSERT_TRUE(refusal.wait());
    EXPECT_EQ(told, u"Chyba CDV (8.poz.)!"_s);
    EXPECT_TRUE(iban->text().isEmpty());
    EXPECT_EQ(account->text(), u"30171111101800000000"_s);
}

// The contract editor writes every payment of its contract back when it saves, so a payment of a
// contract that another clerk has open is not opened from the payment list (message 53 names the
// contract), and while the payment is open the contract cannot be opened elsewhere.
TEST_P(Payments, PaymentListEditAndTheContractEditorExcludeEachOther)
{
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID, UhradaEur) VALUES (7, 1, 10)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (10, 7, 10, ?)"_s, {QDate(2010, 2, 1)});
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(1, u"Zmluva"_s));
    QString shown;
    {
        // A payment window opening instead would be closed as unexpected.
        ModalDriver driver;
        driver.then("TFErrorMsg", [&](QWidget *e) {
            shown = static_cast<TFErrorMsg *>(e)->labelText();
            e->close();
        });
        TFPlatobneUdajeFromDBGridKolvary::editFromList(*dm, 7, 10, nullptr);
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
    }
    EXPECT_TRUE(shown.startsWith(u"Zmluva-1-"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"53"_s));
    EXPECT_TRUE(CContractSave::heldLocks(*dm).isEmpty());
    EXPECT_TRUE(other->lockRecords(7, u"Lehota"_s));
    other->unlockRecords(7, u"Lehota"_s);

    other->unlockRecords(1, u"Zmluva"_s);
    bool contractHeld = false;
    {
        ModalDriver driver;
        driver.then("TFPlatobneUdajeFromDBGridKolvary", [&](QWidget *w) {
            contractHeld = !other->lockRecords(1, u"Zmluva"_s);
            w->close();
        });
        TFPlatobneUdajeFromDBGridKolvary::editFromList(*dm, 7, 10, nullptr);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(contractHeld);
    EXPECT_TRUE(CContractSave::heldLocks(*dm).isEmpty());
    EXPECT_TRUE(other->lockRecords(1, u"Zmluva"_s));
}

// The payment from the list is closed with "Koniec" while its closing write of the period's paid sums
// fails: the program's session has ended (the connection lost as the clerk presses it), or, back on a
// new session, the contract's lock was lost because another clerk changed its grave place meanwhile
// (the write is refused with message 53). Either way the period's and the contract's locks go with the
// window: none is listed, none is lost, none is taken again at the next connection, and another clerk
// can take both.
TEST_P(Payments, PostgresPaymentListEditorLeavesNoLockWhenItsClosingWriteFails)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session to lose";
    exec(u"INSERT INTO Zmluva (ID, Cislo, LehotaID, ZmlOd) VALUES (1, '1/2010', 7, ?)"_s, {QDate(2010, 1, 1)});
    exec(u"INSERT INTO Lehota (ID, ZmluvaID, UhradaEur) VALUES (7, 1, 10)"_s);
    exec(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (10, 7, 10, ?)"_s, {QDate(2010, 2, 1)});
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID) VALUES (1, 1, 'S', 'R', 7, 1)"_s);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused with 53" : "the connection lost");
        bool tried = false;
        QString told;
        {
            ModalDriver driver;
            driver.then("TFPlatobneUdajeFromDBGridKolvary", [&](QWidget *w) {
                ASSERT_NO_FATAL_FAILURE(endServerSession(*dm));
                if (refused) {
                    EXPECT_THROW(dm->getDataSet(SqlStatement(u"SELECT 1"_s)), std::exception);
                    exec(u"UPDATE HroboveMiesta SET HrobRad = 'R2' WHERE ID = 1"_s);
                    ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
                    ASSERT_TRUE(dm->isLockLost(1, u"Zmluva"_s));
                    ASSERT_FALSE(dm->isLockLost(7, u"Lehota"_s));
                }
                tried = true;
                QTest::mouseClick(static_cast<TFPlatbaForm *>(w)->koniec(), Qt::LeftButton);
            });
            // The failed write is told.
            driver.then("TFErrorMsg", [&](QWidget *e) {
                told = static_cast<TFErrorMsg *>(e)->labelText();
                e->close();
            });
            TFPlatobneUdajeFromDBGridKolvary::editFromList(*dm, 7, 10, nullptr);
            EXPECT_TRUE(driver.done()) << driver.pending().join(u';').toStdString();
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u';').toStdString();
        }
        ASSERT_TRUE(tried);
        if (refused)
            EXPECT_TRUE(told.endsWith(u"Kód riešenia:53"_s)) << told.toStdString();
        EXPECT_TRUE(CContractSave::heldLocks(*dm).isEmpty());
        EXPECT_TRUE(dm->lostLocks().isEmpty());
        if (!refused) {
            ASSERT_TRUE(dm->reconnect()) << dm->lastConnectError().toStdString();
            EXPECT_TRUE(CContractSave::heldLocks(*dm).isEmpty()) << "a lock was taken again at the reconnection";
        }
        auto other = newUser();
        EXPECT_FALSE(other->isLockedRecord(7, u"Lehota"_s));
        EXPECT_FALSE(other->isLockedRecord(1, u"Zmluva"_s));
    }
}

// A payment added to the period of a new contract in the contract editor: the contract then saves with
// it. Before, the period's new sums were stamped with the program clock bound as it stood (with its
// milliseconds), which the period's working row then no longer read as a time: on SQLite the save of the
// contract failed with an exception and nothing was written.
TEST_P(Payments, APaymentOfANewContractsPeriodIsSavedWithTheContract)
{
    freePlaceWithDeceased();
    CGlobalVar &clock = CGlobalVar::instance();
    const QDateTime before = clock.GerverTime();
    clock.SetServerTime(QDateTime(QDate(2026, 12, 14), QTime(7, 13, 22, 280)));
    qint64 contract = 0, payment = 0;
    {
        CContractSession s(*dm);
        ASSERT_EQ(s.open(-1), CContractSession::Opened::Ok);
        contract = s.contractId();
        s.takeFreePlace(1);
        const qint64 period = s.addNewPeriod();
        auto &t = s.tables();
        t.periods.updateRow(t.periods.rowKeyOfId(period), {{u"PrenajateOd"_s, QDate(2024, 1, 1)}, {u"PoplatokNaRok"_s, 10},
                                                           {u"Vystaveni"_s, QDate(2024, 1, 1)}, {u"Predpis"_s, 50}});
        t.zmluva.updateRow(t.zmluva.rowKeys().first(), {{u"Cislo"_s, u"9/2024"_s}, {u"LehotaID"_s, period}});
        t.najomnik.updateRow(t.najomnik.rowKeys().first(), {{u"MenoPriezvisko"_s, u"Nová Eva"_s}, {u"RodCislo1"_s, u"855615"_s},
                                                            {u"RodCislo2"_s, u"1234"_s}});
        {
            CPaymentsOfPeriod p(*dm, QString::number(period), u"9/2024"_s, u"01.01.2024"_s, QString(), t.payments.name(),
                                t.periods.name());
            p.open();
            ASSERT_EQ(p.rowKeys().size(), 1);
            const qint64 key = p.rowKeys().first();
            QVariantMap v = p.values(key);
            payment = v.value(u"ID"_s).toLongLong();
            v.insert(u"PlatbaEur"_s, 50.0);
            v.insert(u"DatumPlatby"_s, QDate(2024, 1, 2));
            p.setValues(key, v);
            const QString failure = p.close(true);
            ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        }
        CContractSave save(*dm, t, s.loaded());
        bool saved = false;
        EXPECT_NO_THROW(saved = save.save());
        EXPECT_TRUE(saved) << save.refusalText().toStdString();
        s.close();
    }
    clock.SetServerTime(before);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT UhradaEur FROM Lehota WHERE ZmluvaID = ?"_s, {contract}).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT PlatbaEur FROM PlatobneUdaje WHERE ID = ?"_s, {payment}).toDouble(), 50.0);
}

KOLVARY_BOTH_ENGINES(Payments);
