#include "CCintorinEditor.h"
#include "CCodeListCopy.h"
#include "CCodeListDeletion.h"
#include "CDeletionRun.h"
#include "CTypHrobovEditor.h"
#include "CTypHrobovSadzbaEditor.h"
#include "CUsersConsolWindowText.h"
#include "CodeListFixture.h"

#include <QSet>
#include <QThread>

namespace {

class CodeListLogic : public CodeListTest {
protected:
    void addCintorin(qint64 id, qint64 cislo, const QString &nazov = QStringLiteral("Cintorín"))
    {
        exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (?, ?, ?, 'Hlavná 1')", {id, cislo, nazov});
    }
    void addTyp(qint64 id, const QString &typ)
    {
        exec("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (?, ?, 'popis')", {id, typ});
    }
    void addRate(const QString &typ, const QString &isoDate, const QString &eur)
    {
        exec("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR, SadzbaSKK) VALUES (?, ?, ?, '0')",
             {typ, isoDate, eur});
    }
    // Rates of a type as "dd.mm.yyyy=eur/skk", oldest first.
    QStringList storedRates(const QString &typ)
    {
        QSqlQuery q = SqlStatement("SELECT Datum, SadzbaEUR, SadzbaSKK FROM TypHrobovSadzby WHERE TypHrobFK = ?"
                                   " ORDER BY Datum",
                                   {typ})
                          .exec(db, false);
        QStringList out;
        while (q.next())
            out << QDate::fromString(q.value(0).toString(), "yyyy-MM-dd").toString("dd.MM.yyyy") + "=" +
                       q.value(1).toString() + "/" + q.value(2).toString();
        return out;
    }
    void addRateRow(CTypHrobovEditor &e, const QString &datum, const QString &eur)
    {
        CTypHrobovSadzbaEditor r(e.rates());
        r.add(QString());
        QString s = eur, d = datum;
        ASSERT_TRUE(r.checkAll(s, d).passed) << datum.toStdString();
        r.save(s, d);
    }
};

// Number check: digits only, fits the column, unique among the other rows.
TEST_P(CodeListLogic, CemeteryNumberCheck)
{
    addCintorin(1, 5);
    addCintorin(2, 7);
    CCintorinEditor e(*dm);
    e.add();
    struct Case {
        const char *cislo;
        bool passes;
        const char *text;
    };
    const QString wrong = "Číslo: " + message(3) + " a " + message(10) + "!!";
    for (const Case &c : {Case{"", false, nullptr}, Case{"  ", false, nullptr}, Case{"5a", false, nullptr},
                          Case{"-3", false, nullptr}, Case{"9999999999", false, nullptr},
                          Case{"5", false, "Číslo: Duplicita !!"}, Case{" 7 ", false, "Číslo: Duplicita !!"},
                          Case{"6", true, nullptr}}) {
        SCOPED_TRACE(c.cislo);
        const CEditCheck r = e.checkCislo(c.cislo);
        EXPECT_EQ(r.passed, c.passes);
        if (!c.passes) {
            EXPECT_EQ(r.text, c.text ? QString::fromUtf8(c.text) : wrong);
            EXPECT_EQ(r.code, "???");
        }
    }
    // Editing cemetery 1 compares its number with the other rows only.
    e.edit("1", "5", "Cintorín", "Hlavná 1");
    EXPECT_TRUE(e.checkCislo("5").passed);
    EXPECT_EQ(e.checkCislo("7").text, "Číslo: Duplicita !!");
}

TEST_P(CodeListLogic, CemeteryNameAndAddressMustHoldMoreThanBlanks)
{
    CCintorinEditor e(*dm);
    e.add();
    const CEditCheck r = e.checkAll({"3", "   ", "Adresa"});
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.text, "Názov: " + message(3) + "!!");
    EXPECT_EQ(r.field, CCintorinEditor::Nazov);
    EXPECT_EQ(e.checkAll({"3", "N", ""}).text, "Adresa: " + message(3) + "!!");
    EXPECT_TRUE(e.checkAll({"3", " N ", " A "}).passed);
}

// The first cemetery gets ID 1; blanks are stored as typed; an edit keeps the ID and the row.
TEST_P(CodeListLogic, CemeterySaveAddsThenUpdates)
{
    CCintorinEditor e(*dm);
    e.add();
    EXPECT_TRUE(e.isChanged({}));
    EXPECT_EQ(e.save({"12", " Nový ", "Cesta 2"}), 1);
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin WHERE ID = 1").toString(), " Nový ");
    CCintorinEditor again(*dm);
    again.edit("1", "12", " Nový ", "Cesta 2");
    EXPECT_FALSE(again.isChanged({"12", " Nový ", "Cesta 2"}));
    EXPECT_TRUE(again.isChanged({"12", "Starý", "Cesta 2"}));
    EXPECT_EQ(again.save({"12", "Starý", "Cesta 2"}), 1);
    EXPECT_EQ(rowCount("Cintorin"), 1);
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin WHERE ID = 1").toString(), "Starý");
}

// Another user's list: rows added and changed elsewhere reach it at its next refresh, also within
// the second of its last read; the list is kept in the natural order of the codes.
TEST_P(CodeListLogic, ListRefreshMergesOtherUsersSavesByID)
{
    addTyp(1, "10");
    addRate("10", "2009-01-02", "5");
    addRate("10", "2010-01-01", "6");
    CCodeListCopy list(*dm, CCodeListCopy::typyHrobov());
    list.rebuild();
    ASSERT_EQ(list.table().rowCount(), 1);
    EXPECT_EQ(list.table().rows().at(0).value("Datum").toString(), "01.01.2010");
    EXPECT_DOUBLE_EQ(list.table().rows().at(0).value("SadzbaEUR").toDouble(), 6.0);

    auto other = newUser();
    CTypHrobovEditor e(*other);
    e.edit("1", "10", "popis", "6", "01.01.2010");
    addRateRow(e, "01.01.2011", "7");
    e.save({"10", "nový popis", "7.000", "01.01.2011"});
    CTypHrobovEditor n(*other);
    n.add();
    addRateRow(n, "01.01.2011", "8");
    const qint64 newId = n.save({"9", "deväť", "8.000", "01.01.2011"});

    list.refresh();
    const QList<QSqlRecord> rows = list.table().rows();
    ASSERT_EQ(rows.size(), 2);
    const qint64 key = list.table().rowKeyOfId(1);
    const QSqlRecord changed = list.table().row(key);
    EXPECT_EQ(changed.value("Popis").toString(), "nový popis");
    EXPECT_EQ(changed.value("Datum").toString(), "01.01.2011");
    EXPECT_NE(list.table().rowKeyOfId(newId), -1);

    // Natural order of the codes: 9 before 10.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT Typ FROM %1 ORDER BY aTyp").arg(list.table().name()))
                      .exec(dm->getAdsConnection(), false);
    QStringList order;
    while (q.next())
        order << q.value(0).toString();
    EXPECT_EQ(order, (QStringList{"9", "10"}));
}

TEST_P(CodeListLogic, CemeteryListRefreshSeesAnEditOfTheSameDay)
{
    addCintorin(1, 3, "Starý");
    CCodeListCopy list(*dm, CCodeListCopy::cintoriny());
    list.rebuild();
    auto other = newUser();
    CCintorinEditor e(*other);
    e.edit("1", "3", "Starý", "Hlavná 1");
    e.save({"3", "Nový", "Hlavná 1"});
    list.refresh();
    ASSERT_EQ(list.table().rowCount(), 1);
    EXPECT_EQ(list.table().rows().at(0).value("Nazov").toString(), "Nový");
}

// Of the dates 02.01.2009 and 01.01.2010 the later one, by date and not by text.
TEST_P(CodeListLogic, CurrentRateIsTheLatestByDate)
{
    addTyp(1, "A");
    addRate("A", "2010-01-01", "6");
    addRate("A", "2009-01-02", "5");
    CTypHrobovEditor e(*dm);
    e.edit("1", "A", "popis", "6", "01.01.2010");
    EXPECT_EQ(e.currentRate(), (std::pair<QString, QString>{"6.000", "01.01.2010"}));
    CTypHrobovEditor empty(*dm);
    empty.add();
    EXPECT_EQ(empty.currentRate(), (std::pair<QString, QString>{}));
}

// Saved with three rates: the type's crown rate has two decimals, the rate rows three; all under
// the final code; reopening shows them.
TEST_P(CodeListLogic, TypeSavedWithThreeRatesReopensWithThem)
{
    CTypHrobovEditor e(*dm);
    e.add();
    addRateRow(e, "01.01.2009", "5");
    addRateRow(e, "1.1.2012", "10");
    addRateRow(e, "01.07.2010", "2.5");
    const auto [rate, datum] = e.currentRate();
    EXPECT_EQ(rate, "10.000");
    EXPECT_EQ(datum, "01.01.2012");
    ASSERT_TRUE(e.checkAll({"D1", "dvojhrob", rate, datum}).passed);
    const qint64 id = e.save({"D1", "dvojhrob", rate, datum});

    EXPECT_EQ(scalar("SELECT SadzbaEUR FROM TypHrobov WHERE ID = ?", {id}).toString(), "10.000");
    EXPECT_EQ(scalar("SELECT SadzbaSKK FROM TypHrobov WHERE ID = ?", {id}).toString(), "301.26");
    EXPECT_EQ(storedRates("D1"),
              (QStringList{"01.01.2009=5.000/150.630", "01.07.2010=2.500/75.315", "01.01.2012=10.000/301.260"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TypHrobovSadzby WHERE TypHrobFK IS NULL").toLongLong(), 0);

    CTypHrobovEditor reopened(*dm);
    reopened.edit(QString::number(id), "D1", "dvojhrob", "10", "01.01.2012");
    EXPECT_EQ(reopened.rates().rowCount(), 3);
    EXPECT_FALSE(reopened.ratesChanged());
    EXPECT_FALSE(reopened.isChanged({"D1", "dvojhrob", "10.000", "01.01.2012"}));
}

TEST_P(CodeListLogic, TypeChecksInOrder)
{
    addTyp(1, "A");
    CTypHrobovEditor e(*dm);
    e.add();
    EXPECT_EQ(e.checkAll({" ", "p", "1", "01.01.2010"}).text, "Typ: " + message(16) + "!!");
    EXPECT_EQ(e.checkAll({"A", "p", "1", "01.01.2010"}).text, "Typ: Duplicita !!");
    EXPECT_EQ(e.checkAll({"B", "", "1", "01.01.2010"}).text, "Popis: " + message(16) + "!!");
    EXPECT_EQ(e.checkAll({"B", "p", "", ""}).text, "Sadzba EUR: " + message(16) + "!!");
    const CEditCheck noRates = e.checkAll({"B", "p", "1.000", "01.01.2010"});
    EXPECT_EQ(noRates.text, message(69) + "!!");
    EXPECT_EQ(noRates.code, "069");
    CTypHrobovEditor own(*dm);
    own.edit("1", "A", "p", "", "");
    EXPECT_TRUE(own.checkTyp("A").passed);
}

// The rates' changed flag looks at the whole set: an edit of one row counts however the current row
// moves afterwards, and undoing it counts as no change.
TEST_P(CodeListLogic, RatesChangedComparesTheWholeSet)
{
    addTyp(1, "A");
    addRate("A", "2009-01-01", "5.000");
    addRate("A", "2010-01-01", "6.000");
    CTypHrobovEditor e(*dm);
    e.edit("1", "A", "p", "6", "01.01.2010");
    ASSERT_FALSE(e.ratesChanged());
    const QList<qint64> keys = e.rates().rowKeys();
    CTypHrobovSadzbaEditor r(e.rates());
    r.edit("A", keys.at(0), "5.000", "01.01.2009");
    r.save("5.500", "01.01.2009");
    EXPECT_TRUE(e.ratesChanged());
    r.save("5.000", "01.01.2009");
    EXPECT_FALSE(e.ratesChanged());
    e.deleteRate(keys.at(1));
    EXPECT_TRUE(e.ratesChanged());
    addRateRow(e, "01.01.2010", "6");
    EXPECT_FALSE(e.ratesChanged());
}

// A rate whose date changes replaces the old row; a removed rate is deleted; on failure nothing
// of the save is written and the stored rates stay as they were.
TEST_P(CodeListLogic, SaveReplacesMovedAndRemovedRatesInOneTransaction)
{
    addTyp(1, "A");
    addRate("A", "2009-01-01", "5.000");
    addRate("A", "2010-01-01", "6.000");
    CTypHrobovEditor e(*dm);
    e.edit("1", "A", "p", "6", "01.01.2010");
    const QList<qint64> keys = e.rates().rowKeys();
    CTypHrobovSadzbaEditor r(e.rates());
    r.edit("A", keys.at(1), "6.000", "01.01.2010");
    QString s = "6.000", d = "01.01.2011";
    ASSERT_TRUE(r.checkAll(s, d).passed);
    r.save(s, d);
    e.deleteRate(keys.at(0));
    addRateRow(e, "01.01.2013", "13");

    // The last rate row cannot be written.
    failRatesOf("13.000");
    EXPECT_ANY_THROW(e.save({"A", "zmenený", "13.000", "01.01.2013"}));
    EXPECT_EQ(storedRates("A"), (QStringList{"01.01.2009=5.000/0", "01.01.2010=6.000/0"}));
    EXPECT_EQ(scalar("SELECT Popis FROM TypHrobov WHERE ID = 1").toString(), "popis");

    allowRates();
    e.save({"A", "zmenený", "13.000", "01.01.2013"});
    EXPECT_EQ(storedRates("A"), (QStringList{"01.01.2011=6.000/180.756", "01.01.2013=13.000/391.638"}));
}

// Every stored rate carries its own ID: new rates take the next numbers, a kept rate keeps its ID
// through later saves, and a rate stored without an ID gets one when its type is saved again.
TEST_P(CodeListLogic, StoredRatesCarryDistinctIds)
{
    addTyp(1, "A");
    addRate("A", "2009-01-01", "5.000");
    CTypHrobovEditor e(*dm);
    e.edit("1", "A", "p", "5", "01.01.2009");
    addRateRow(e, "01.01.2010", "6");
    addRateRow(e, "01.01.2011", "7");
    e.save({"A", "p", "7.000", "01.01.2011"});
    const auto ids = [this] {
        QSqlQuery q = SqlStatement("SELECT ID FROM TypHrobovSadzby ORDER BY Datum").exec(db, false);
        QList<qint64> out;
        while (q.next())
            out << (q.value(0).isNull() ? -1 : q.value(0).toLongLong());
        return out;
    };
    const QList<qint64> first = ids();
    ASSERT_EQ(first.size(), 3);
    EXPECT_FALSE(first.contains(-1));
    EXPECT_EQ(QSet<qint64>(first.begin(), first.end()).size(), 3);

    addRateRow(e, "01.01.2012", "8");
    e.save({"A", "p", "8.000", "01.01.2012"});
    const QList<qint64> second = ids();
    ASSERT_EQ(second.size(), 4);
    EXPECT_EQ(second.mid(0, 3), first);
    EXPECT_FALSE(first.contains(second.at(3)));
    EXPECT_NE(second.at(3), -1);
}

// A rate must be a number above 0 (after rounding to three decimals); the refusal names the
// rate field.
TEST_P(CodeListLogic, RateMustBeAboveZero)
{
    CTypHrobovEditor e(*dm);
    e.add();
    CTypHrobovSadzbaEditor r(e.rates());
    r.add("A");
    struct Case {
        const char *typed;
        const char *result; // nullptr: refused as not above 0
    };
    for (const Case &c : {Case{"-12", nullptr}, Case{"0", nullptr}, Case{"0.000", nullptr}, Case{"-0", nullptr},
                          Case{"0.0004", nullptr}, Case{"0.0005", "0.001"}, Case{"12", "12.000"},
                          Case{"+3.5", "3.500"}}) {
        SCOPED_TRACE(c.typed);
        QString s = c.typed, d = "01.01.2010";
        const CEditCheck check = r.checkAll(s, d);
        EXPECT_EQ(check.passed, c.result != nullptr);
        if (c.result) {
            EXPECT_EQ(s, c.result);
        } else {
            EXPECT_EQ(check.code, "031");
            EXPECT_EQ(check.field, CTypHrobovSadzbaEditor::SadzbaEUR);
            EXPECT_EQ(check.text, "Sadzba EUR: " + message(31) + ", musí byť väčšia ako 0!!");
        }
    }
}

// A new type whose save fails leaves neither the type, its reserved ID nor any rate behind.
TEST_P(CodeListLogic, FailedSaveOfANewTypeLeavesNothing)
{
    CTypHrobovEditor e(*dm);
    e.add();
    addRateRow(e, "01.01.2010", "1");
    addRateRow(e, "01.01.2011", "13");
    failRatesOf("13.000");
    try {
        e.save({"N", "nový", "13.000", "01.01.2011"});
        ADD_FAILURE() << "the save should fail";
    } catch (const std::exception &ex) {
        EXPECT_NE(QString::fromUtf8(ex.what()).indexOf("TFAddEditTypHrobov.ulozitUdaje"), -1) << ex.what();
    }
    EXPECT_EQ(rowCount("TypHrobov"), 0);
    EXPECT_EQ(rowCount("TypHrobovSadzby"), 0);
    EXPECT_TRUE(e.isNew());
}

// A new type's editor starts empty even when rates without a code are stored; a rate added before
// the code was typed is saved under the code the type gets.
TEST_P(CodeListLogic, NewTypeRatesTakeTheFinalCode)
{
    exec("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR) VALUES (NULL, '2010-01-01', '9')");
    exec("INSERT INTO TypHrobovSadzby (TypHrobFK, Datum, SadzbaEUR) VALUES ('', '2010-01-01', '9')");
    CTypHrobovEditor e(*dm);
    e.add();
    EXPECT_EQ(e.rates().rowCount(), 0);
    addRateRow(e, "01.01.2015", "4");
    e.save({"K", "kód", "4.000", "01.01.2015"});
    EXPECT_EQ(storedRates("K"), QStringList{"01.01.2015=4.000/120.504"});
}

// Date completion: a day, a day and month (with "," or "."), today's date when the focus goes on to
// the rate; what is no date is refused with "003".
TEST_P(CodeListLogic, RateDateCompletion)
{
    const QDate today(2026, 12, 13);
    CTypHrobovEditor e(*dm);
    e.add();
    CTypHrobovSadzbaEditor r(e.rates());
    r.add("A");
    struct Case {
        const char *typed;
        bool focusToRate;
        const char *result; // nullptr: refused
    };
    for (const Case &c : {Case{"5", false, "05.12.2026"}, Case{"5,3", false, "05.03.2026"},
                          Case{"5.3", false, "05.03.2026"}, Case{"5,3,2019", false, "05.03.2019"},
                          Case{"1.1.2012", false, "01.01.2012"}, Case{"", true, "13.12.2026"},
                          Case{"", false, nullptr}, Case{"32", false, nullptr}, Case{"31.2", false, nullptr},
                          Case{"x", false, nullptr}}) {
        SCOPED_TRACE(c.typed);
        QString d = c.typed;
        const CEditCheck check = r.checkDatum(d, c.focusToRate, today);
        EXPECT_EQ(check.passed, c.result != nullptr);
        if (c.result) {
            EXPECT_EQ(d, c.result);
        } else {
            EXPECT_EQ(check.code, "003");
            EXPECT_TRUE(check.text.startsWith("Platnosť od: " + message(3)));
        }
    }
}

// No two rates of a type on one date: a new rate and an edited rate moved onto another's date are
// refused; an edited rate keeping its own date passes.
TEST_P(CodeListLogic, RateDateMayNotRepeat)
{
    CTypHrobovEditor e(*dm);
    e.add();
    addRateRow(e, "01.01.2010", "1");
    addRateRow(e, "01.01.2011", "2");
    const QList<qint64> keys = e.rates().rowKeys();
    CTypHrobovSadzbaEditor r(e.rates());
    r.add("");
    QString s = "3", d = "1.1.2010";
    CEditCheck c = r.checkAll(s, d);
    EXPECT_FALSE(c.passed);
    EXPECT_EQ(c.text, "Duplicita: Platnosť od:01.01.2010. Už existuje!");
    EXPECT_EQ(c.code, "xxx");
    r.edit("", keys.at(1), "2.000", "01.01.2011");
    s = "2", d = "01.01.2010";
    EXPECT_FALSE(r.checkAll(s, d).passed);
    s = "2.5", d = "01.01.2011";
    EXPECT_TRUE(r.checkAll(s, d).passed);
    EXPECT_EQ(s, "2.500");

    QString bad = "abc";
    const CEditCheck rate = r.checkSadzba(bad, "01.01.2011");
    EXPECT_EQ(rate.text, "Sadzba EUR: " + message(3) + " - " + message(10) + "!!");
    EXPECT_EQ(rate.code, "010");
}

// Refusals: a grave place refers to the entry (message 60); another user holds it (message 53).
TEST_P(CodeListLogic, DeletionRefusals)
{
    addCintorin(1, 4);
    addTyp(2, "D");
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobTyp) VALUES (1, 4, 'D')");
    CEditCheck c = CCodeListDeletion::checkCintorin(*dm, 1, 4);
    EXPECT_EQ(c.text, message(60));
    EXPECT_EQ(c.code, "60");
    EXPECT_EQ(CCodeListDeletion::checkTypHrobov(*dm, 2, "D").code, "60");

    exec("DELETE FROM HroboveMiesta");
    auto other = newUser();
    ASSERT_TRUE(other->lockRecords(1, "Cintorin"));
    c = CCodeListDeletion::checkCintorin(*dm, 1, 4);
    EXPECT_EQ(c.text, message(53) + " - " + CUsersConsolWindowText::getText(11));
    EXPECT_EQ(c.code, "53");
    other->unlockAllRecords();
    EXPECT_TRUE(CCodeListDeletion::checkCintorin(*dm, 1, 4).passed);
    EXPECT_TRUE(CCodeListDeletion::checkTypHrobov(*dm, 2, "D").passed);
}

// A deleted type's rates stay and come back with a type of the same code.
TEST_P(CodeListLogic, DeletingATypeKeepsItsRates)
{
    addTyp(1, "R");
    addRate("R", "2010-01-01", "3.000");
    CDeletionRun(*dm, {CCodeListDeletion::planTypHrobov(*dm, 1, "R")}).run();
    EXPECT_EQ(rowCount("TypHrobov"), 0);
    EXPECT_EQ(rowCount("TypHrobovSadzby"), 1);
    addTyp(5, "R");
    CCodeListCopy list(*dm, CCodeListCopy::typyHrobov());
    list.rebuild();
    ASSERT_EQ(list.table().rowCount(), 1);
    EXPECT_EQ(list.table().rows().at(0).value("Datum").toString(), "01.01.2010");
}

// Each deletion with its dependants is one transaction: a failing statement undoes its deletion
// only; the deletions before it stay done and the later ones do not run.
TEST_P(CodeListLogic, DeletionRunnerWritesEachDeletionWholeOrNotAtAll)
{
    for (int id = 1; id <= 3; ++id)
        addCintorin(id, id);
    const SqlStatement bad("DELETE FROM NoSuchTable WHERE ID = ?", {1});
    auto del = [](qint64 id) { return SqlStatement("DELETE FROM Cintorin WHERE ID = ?", {id}); };
    CDeletionRun run(*dm, {{del(1)}, {del(2), bad}, {del(3)}});
    EXPECT_EQ(run.total(), 4);
    QList<int> progress;
    EXPECT_ANY_THROW(run.run([&](int done) { progress << done; }));
    EXPECT_EQ(progress, QList<int>{1});
    EXPECT_EQ(run.done(), 1);
    QSqlQuery q = SqlStatement("SELECT ID FROM Cintorin ORDER BY ID").exec(db, false);
    QList<qint64> left;
    while (q.next())
        left << q.value(0).toLongLong();
    EXPECT_EQ(left, (QList<qint64>{2, 3}));

    CDeletionRun empty(*dm, {});
    empty.run();
    EXPECT_EQ(empty.total(), 0);
}

// A cemetery is deleted with everything that hangs on its grave places, in one go.
TEST_P(CodeListLogic, CemeteryDeletionTakesItsDependants)
{
    addCintorin(1, 4);
    addCintorin(2, 5);
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, ZmluvaID) VALUES (10, 4, 20)");
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, ZmluvaID) VALUES (11, 5, 21)");
    exec("INSERT INTO Zmluva (ID, Cislo) VALUES (20, 'Z20')");
    exec("INSERT INTO Zmluva (ID, Cislo) VALUES (21, 'Z21')");
    exec("INSERT INTO Lehota (ID, ZmluvaID) VALUES (30, 20)");
    exec("INSERT INTO PlatobneUdaje (ID, LehotaID) VALUES (40, 30)");
    exec("INSERT INTO Zosnuly (ID, HroboveMiestoID) VALUES (50, 10)");
    const SqlScript plan = CCodeListDeletion::planCintorin(*dm, 1, 4);
    CDeletionRun(*dm, {plan}).run();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cintorin WHERE ID = 1").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM HroboveMiesta WHERE ID = 10").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Zmluva WHERE ID = 20").toInt(), 0);
    EXPECT_EQ(rowCount("Lehota"), 0);
    EXPECT_EQ(rowCount("PlatobneUdaje"), 0);
    EXPECT_EQ(rowCount("Zosnuly"), 0);
    EXPECT_EQ(rowCount("Cintorin"), 1);
    EXPECT_EQ(rowCount("HroboveMiesta"), 1);
    EXPECT_EQ(rowCount("Zmluva"), 1);
}

KOLVARY_BOTH_ENGINES(CodeListLogic);

} // namespace
