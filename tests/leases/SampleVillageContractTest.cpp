#include "CGravePlaceForm.h"
#include "CGravePlaceWindow.h"
#include "CMoneyRules.h"
#include "SampleVillageDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"
#include "EventWait.h"
#include "TypeKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The sample village a new user tries the program on, driven by key presses and clicks only.
class SampleVillageContract : public SampleVillageDbTest {
protected:
    static QPushButton *button(QWidget *w, const QString &text)
    {
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        ADD_FAILURE() << "no button " << text.toStdString() << " in " << w->metaObject()->className();
        return nullptr;
    }
    static QLineEdit *edit(QWidget *w, const QString &name)
    {
        auto *e = w->findChild<QLineEdit *>(name);
        if (!e)
            ADD_FAILURE() << "no field " << name.toStdString() << " in " << w->metaObject()->className();
        return e;
    }
    static void activate(QWidget *w)
    {
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, kEventWaitMs)) << w->metaObject()->className();
    }
    // A click into the field, its text selected by Home and Shift+End, the new text typed key by key.
    static void type(QLineEdit *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << field->objectName().toStdString();
        QApplication::processEvents();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
        typeKeys(field, text);
        if (!text.contains(u',')) {
            EXPECT_EQ(field->text(), text) << field->objectName().toStdString(); // no key lost
        }
    }
    static void click(QPushButton *b)
    {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(waitUntil([&] { return b->isEnabled(); })) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The messages and windows shown meanwhile that no step expected.
    static std::string unexpected(const ModalDriver &d) { return d.unexpected().join(u'\n').toStdString(); }
    // Runs the action with the driver's steps; every window after them is unexpected.
    static void drive(ModalDriver &driver, const std::function<void()> &action)
    {
        driver.then("-", {});
        action();
        EXPECT_TRUE(waitUntil([&] { return driver.pending() == QStringList{u"-"_s} && !QApplication::activeModalWidget(); }))
            << driver.pending().join(u' ').toStdString();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << unexpected(driver);
    }
    // The period editor: years and start typed, each left by Tab, the issue and due dates passed
    // through (they take today and the due days), then "Uložiť".
    static ModalDriver::Action period(const QString &years, const QString &start, QStringList *seen)
    {
        return [years, start, seen](QWidget *w) {
            activate(w);
            QLineEdit *roky = edit(w, u"DBEdit_PoplatokNadobu"_s);
            type(roky, years);
            QTest::keyClick(roky, Qt::Key_Tab);
            QLineEdit *od = edit(w, u"DBEdit_PredpisOd"_s);
            EXPECT_EQ(QApplication::focusWidget(), od);
            typeKeys(od, start);
            QTest::keyClick(od, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            *seen << roky->text() << od->text() << edit(w, u"DBEdit_PredpisDo"_s)->text();
            click(button(w, u"Uložiť"_s));
        };
    }
};

} // namespace

// A whole new contract on the sample village, as a clerk makes it: the contract's number and start, the
// tenant, a free grave place found by its position, a deceased buried in it, a lease period of 10 years
// and its payment in cash; saved, the database holds all of it. Then a further period is added to an
// existing contract whose current period is paid. Before, every length typed into a new period was
// refused on leaving the field ("Poplatok na dobu musí byť vyplnené"), so no contract could be made.
TEST_P(SampleVillageContract, NewContractAndAFurtherPeriodByKeys)
{
    QSqlQuery freePlace = run(u"SELECT hm.ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo FROM HroboveMiesta hm "
                         "WHERE ZmluvaID IS NULL AND HrobTyp IS NOT NULL AND HrobSekcia IS NOT NULL AND HrobRad IS NOT NULL "
                         "AND NOT EXISTS (SELECT 1 FROM Zosnuly z WHERE z.HroboveMiestoID = hm.ID) "
                         "ORDER BY CintorinCislo DESC, HrobSekcia DESC, HrobRad DESC, HrobCislo DESC"_s);
    ASSERT_TRUE(freePlace.next()) << "the village has no free place without deceased";
    const qint64 placeId = freePlace.value(0).toLongLong();
    const QStringList position = {freePlace.value(1).toString(), freePlace.value(2).toString(), freePlace.value(3).toString(),
                                  freePlace.value(4).toString()};
    // Done with: an unfinished statement would keep this connection reading SQLite as it stood here.
    freePlace.finish();
    const int contractsBefore = scalar(u"SELECT COUNT(*) FROM Zmluva"_s).toInt();

    TFZmluva w(*dm);
    w.openDB(u"-1"_s, u"-1"_s, QString(), 1);
    ASSERT_NE(w.session(), nullptr);
    const qint64 zmlId = w.session()->contractId();
    w.show();
    activate(&w);
    {
        ModalDriver guard;
        drive(guard, [&] {
            type(w.field(u"Cislo"_s), u"N/2024"_s);
            type(w.field(u"ZmlOd"_s), u"1,1,2024"_s);
            type(w.field(u"RodCislo1"_s), u"655712"_s);
            EXPECT_EQ(w.field(u"ZmlOd"_s)->text(), u"01.01.2024"_s); // completed and shown in full
            type(w.field(u"RodCislo2"_s), u"1234"_s);
            type(w.field(u"MenoPriezvisko"_s), u"Nováková Eva"_s);
            type(w.field(u"CisloOP"_s), u"EA123456"_s);
            type(w.field(u"PSC"_s), u"94901"_s);
            type(w.field(u"Obec"_s), u"Lumenorovo"_s);
            type(w.field(u"SupisneCislo"_s), u"12"_s);
            QTest::keyClick(w.field(u"SupisneCislo"_s), Qt::Key_Tab);
        });
    }
    EXPECT_EQ(w.field(u"DatumNarod"_s)->text(), u"12.07.1965"_s);

    // The free place, found by its position in the picker, with one deceased buried in it.
    {
        ModalDriver driver;
        driver
            .then("TFHroboveMiestaAll",
                  [&](QWidget *picker) {
                      activate(picker);
                      QList<QLineEdit *> search;
                      for (QLineEdit *e : picker->findChildren<QLineEdit *>())
                          search << e;
                      ASSERT_EQ(search.size(), 4);
                      for (int i = 0; i < 4; ++i)
                          type(search.at(i), position.at(i));
                      click(button(picker, u"Hladať"_s));
                      click(button(picker, u"Vybrať"_s));
                  })
            .then("TFHroboveMiesta",
                  [&](QWidget *place) {
                      activate(place);
                      QLineEdit *pocet = static_cast<CGravePlaceWindow *>(place)->form()->pocetPochov();
                      type(pocet, u"1"_s);
                      QTest::keyClick(pocet, Qt::Key_Return); // opens the deceased window
                      click(button(place, u"Uložiť"_s));
                  })
            .then("TFZosnulyTemp", [&](QWidget *dead) {
                activate(dead);
                for (const auto &[name, text] : {std::pair{"Priezvisko", u"Kováč"_s}, std::pair{"Meno", u"Ondrej"_s},
                                                 std::pair{"NarodRok", u"1940"_s}, std::pair{"PSC", u"94901"_s},
                                                 std::pair{"Obec", u"Lumenorovo"_s}, std::pair{"UmrtRok", u"2023"_s},
                                                 std::pair{"UlozenRok", u"2023"_s}})
                    type(edit(dead, QString::fromLatin1(name)), text);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                click(button(dead, u"Uložiť"_s));
            });
        drive(driver, [&] { click(w.button(u"placeAdd"_s)); });
    }
    ASSERT_EQ(w.session()->tables().places.rows().size(), 1);

    // A period of 10 years, then its payment in cash.
    QStringList seen;
    {
        ModalDriver driver;
        driver.then("TFObdobie", period(u"10"_s, u"1.1.2024"_s, &seen));
        drive(driver, [&] { click(w.button(u"periodAdd"_s)); });
    }
    EXPECT_EQ(seen, (QStringList{u"10"_s, u"01.01.2024"_s, u"31.12.2033"_s}));
    ASSERT_EQ(w.session()->tables().periods.rows().size(), 1);
    {
        ModalDriver driver;
        driver.then("TFPlatobneUdaje", [&](QWidget *pay) {
            activate(pay);
            QRadioButton *cash = nullptr;
            for (QRadioButton *r : pay->findChildren<QRadioButton *>())
                if (r->text() == u"V hotovosti"_s)
                    cash = r;
            ASSERT_NE(cash, nullptr);
            QTest::mouseClick(cash, Qt::LeftButton);
            // The amount's currency follows the date: a good date left by Tab leads on to its amount.
            QLineEdit *datum = edit(pay, u"DBEdit_DatumPlatby"_s);
            type(datum, u"15.1.2024"_s);
            QTest::keyClick(datum, Qt::Key_Tab);
            QLineEdit *eur = edit(pay, u"DBEdit_PlatbaEur"_s);
            EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == eur; }));
            EXPECT_EQ(datum->text(), u"15.01.2024"_s);
            type(eur, u"120"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            click(button(pay, u"Uložiť"_s));
        });
        drive(driver, [&] { click(w.button(u"payments"_s)); });
    }
    {
        ModalDriver guard;
        drive(guard, [&] { click(w.saveButton()); });
    }
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    EXPECT_EQ(TFZmluva::getZmlID(), zmlId);

    // The database holds the whole contract.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Zmluva"_s).toInt(), contractsBefore + 1);
    const QSqlRecord z = row(u"Zmluva"_s, zmlId);
    EXPECT_EQ(z.value(u"Cislo"_s).toString(), u"N/2024"_s);
    EXPECT_EQ(z.value(u"ZmlOd"_s).toDate(), QDate(2024, 1, 1));
    const qint64 tenant = z.value(u"NajomnikID"_s).toLongLong();
    EXPECT_EQ(row(u"Najomnik"_s, tenant).value(u"MenoPriezvisko"_s).toString(), u"Nováková Eva"_s);
    EXPECT_EQ(row(u"Najomnik"_s, tenant).value(u"RodCislo1"_s).toString(), u"655712"_s);
    EXPECT_EQ(row(u"HroboveMiesta"_s, placeId).value(u"ZmluvaID"_s).toLongLong(), zmlId);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Zosnuly WHERE HroboveMiestoID = ? AND Priezvisko = 'Kováč' AND Meno = 'Ondrej'"_s,
                     {placeId})
                  .toInt(),
              1);
    const qint64 lehota = z.value(u"LehotaID"_s).toLongLong();
    const QSqlRecord l = row(u"Lehota"_s, lehota);
    EXPECT_EQ(l.value(u"ZmluvaID"_s).toLongLong(), zmlId);
    EXPECT_EQ(l.value(u"PoplatokNaRok"_s).toString(), u"10"_s);
    EXPECT_EQ(l.value(u"PrenajateOd"_s).toDate(), QDate(2024, 1, 1));
    EXPECT_EQ(l.value(u"PrenajateDo"_s).toDate(), QDate(2033, 12, 31));
    EXPECT_GT(l.value(u"PracovnaSadzb"_s).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(l.value(u"Predpis"_s).toDouble(), 10 * l.value(u"PracovnaSadzb"_s).toDouble());
    EXPECT_DOUBLE_EQ(l.value(u"UhradaEur"_s).toDouble(), 120.0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PlatobneUdaje WHERE LehotaID = ? AND PlatbaEur = 120"_s, {lehota}).toInt(), 1);

    // A further period of an existing contract whose current period is paid in full.
    qint64 existing = -1;
    QDate nextStart;
    for (QSqlQuery q = run(u"SELECT z.ID, l.PrenajateDo FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID "
                           "WHERE z.ID <> ? AND z.ZmlDo IS NULL AND l.UhradaEur >= l.Predpis AND l.Predpis > 0 ORDER BY z.ID"_s,
                           {zmlId});
         q.next();) {
        existing = q.value(0).toLongLong();
        nextStart = q.value(1).toDate().addDays(1);
        break;
    }
    ASSERT_GT(existing, 0) << "the village has no contract whose current period is paid";
    const int periodsBefore = scalar(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?"_s, {existing}).toInt();
    TFZmluva again(*dm);
    again.openDB(QString::number(existing), QString(), QString(), 2);
    ASSERT_NE(again.session(), nullptr);
    again.show();
    activate(&again);
    seen.clear();
    {
        ModalDriver driver;
        driver.then("TFObdobie", period(u"5"_s, nextStart.toString(u"d.M.yyyy"_s), &seen));
        drive(driver, [&] { click(again.button(u"periodAdd"_s)); });
    }
    EXPECT_EQ(seen, (QStringList{u"5"_s, nextStart.toString(u"dd.MM.yyyy"_s),
                                 nextStart.addYears(5).addDays(-1).toString(u"dd.MM.yyyy"_s)}));
    {
        ModalDriver guard;
        drive(guard, [&] { click(again.saveButton()); });
    }
    EXPECT_TRUE(waitUntil([&] { return !again.isVisible(); }));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Lehota WHERE ZmluvaID = ?"_s, {existing}).toInt(), periodsBefore + 1);
    const qint64 added = scalar(u"SELECT LehotaID FROM Zmluva WHERE ID = ?"_s, {existing}).toLongLong();
    const QSqlRecord a = row(u"Lehota"_s, added);
    EXPECT_EQ(a.value(u"PoplatokNaRok"_s).toString(), u"5"_s);
    EXPECT_EQ(a.value(u"PrenajateOd"_s).toDate(), nextStart);
    EXPECT_EQ(a.value(u"PrenajateDo"_s).toDate(), nextStart.addYears(5).addDays(-1));
}

// A clerk who only passes through a stored contract by Tab, and through its current period's editor,
// changes nothing: no question when the windows close, and nothing of the contract is written again.
TEST_P(SampleVillageContract, PassingThroughAContractByTabChangesNothing)
{
    const qint64 id = scalar(u"SELECT MIN(z.ID) FROM Zmluva z JOIN Lehota l ON l.ID = z.LehotaID WHERE z.ZmlDo IS NULL"_s).toLongLong();
    ASSERT_GT(id, 0);
    const QStringList before = dump();
    TFZmluva w(*dm);
    w.openDB(QString::number(id), QString(), QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    activate(&w);
    {
        // The driver ends with this block: alive, it would close the period editor opened below.
        ModalDriver none;
        drive(none, [&] {
            QTest::mouseClick(w.field(u"Cislo"_s), Qt::LeftButton);
            for (int i = 0; i < 100 && QApplication::focusWidget() != w.button(u"close"_s); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        });
    }
    EXPECT_EQ(QApplication::focusWidget(), w.button(u"close"_s));
    // The current period's editor, passed through and closed by "Koniec".
    {
        ModalDriver driver;
        driver.then("TFObdobie", [](QWidget *p) {
            activate(p);
            QTest::mouseClick(edit(p, u"DBEdit_PoplatokNadobu"_s), Qt::LeftButton);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            click(button(p, u"Koniec"_s));
        });
        drive(driver, [&] { click(w.button(u"periodEdit"_s)); });
    }
    ModalDriver closing;
    drive(closing, [&] { click(w.button(u"close"_s)); });
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
    const QStringList after = dump();
    EXPECT_TRUE(after == before) << difference(before, after);
}

KOLVARY_BOTH_ENGINES(SampleVillageContract);
