#include "CBirthNumber.h"
#include "CQuestionDialog.h"
#include "CSqlCodeLists.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"
#include "CFieldHighlighter.h"
#include "EventWait.h"

#include <QApplication>
#include <QTableView>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An existing contract 3 with one grave place and one period, and another contract numbered 2/2020.
class ContractWindow : public LeasesDbTest {
protected:
    void fillOrganisation() override
    {
        typeA();
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) "
             "VALUES (4, 'Starý Peter', '500101', '123', 'EA1', '85101', 'Bratislava', 5)"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (3, '3/2020', 4, 6, '2020-01-01'), "
             "(2, '2/2020', NULL, NULL, '2020-01-01')"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
             "VALUES (1, 1, 'S', 'R', 7, 'A', 2, 3)"_s);
        exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, ZmluvaID) "
             "VALUES (6, '2020-01-01', '2029-12-31', 10, '2020-01-01', 3)"_s);
    }
    // Saves with the given edits (through "Uložiť" when byButton) and returns the messages shown.
    QStringList saveWith(TFZmluva &w, const QList<QPair<QString, QString>> &edits, bool byButton = false)
    {
        for (const auto &[name, text] : edits) {
            w.field(name)->setText(text);
            emit w.field(name)->textEdited(text);
        }
        QStringList shown;
        ModalDriver driver;
        driver.then("TFErrorMsg", [&shown](QWidget *m) {
            shown << static_cast<TFErrorMsg *>(m)->labelText();
            m->close();
        });
        if (byButton)
            w.saveButton()->click();
        else
            w.save();
        return shown;
    }
};

} // namespace

TEST_P(ContractWindow, ChecksRunBeforeAnythingIsWritten)
{
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    EXPECT_EQ(w.field(u"Cislo"_s)->text(), u"3/2020"_s);

    // The number of another contract: message 15, nothing written.
    QStringList shown = saveWith(w, {{u"Cislo"_s, u"2/2020"_s}});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Zmluva WHERE Cislo = '2/2020'"_s).toInt(), 1);
    // A second birth-number half of 2 digits fails; a birth number with an ICO is message 16.
    shown = saveWith(w, {{u"Cislo"_s, u"3/2020"_s}, {u"RodCislo2"_s, u"12"_s}});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"Rodné číslo "_s)) << shown.first().toStdString();
    shown = saveWith(w, {{u"RodCislo2"_s, u"123"_s}, {u"ICO"_s, u"1234"_s}});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"'Nájomník' "_s)) << shown.first().toStdString();
    EXPECT_EQ(scalar(u"SELECT ICO FROM Najomnik WHERE ID = 4"_s).toString(), QString());

    // Its own number and a whole tenant: saved, with the postcode padded.
    shown = saveWith(w, {{u"ICO"_s, QString()}, {u"PSC"_s, u"851"_s}, {u"Obec"_s, u"Nitra"_s}});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(TFZmluva::getZmlID(), 3);
    EXPECT_EQ(scalar(u"SELECT Obec FROM Najomnik WHERE ID = 4"_s).toString(), u"Nitra"_s);
    EXPECT_EQ(scalar(u"SELECT PSC FROM Najomnik WHERE ID = 4"_s).toString(), u"00851"_s);
}

// Leaving a field runs its check at once: another contract's number left by Tab is message 15, the
// field turns red and keeps the focus; corrected, it lets the clerk on. The postcode is padded as it is
// left, and a faulty field left for "Koniec" says nothing: only the question about the change comes.
TEST_P(ContractWindow, LeavingAFieldRunsItsCheck)
{
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w, kEventWaitMs))
        GTEST_SKIP() << "the platform gives the window no focus";
    // A click into the field, its text selected and replaced key by key.
    const auto type = [](QLineEdit *field, const QString &text) {
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; })) << field->objectName().toStdString();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        EXPECT_EQ(field->text(), text);
    };
    QLineEdit *cislo = w.field(u"Cislo"_s);
    type(cislo, u"2/2020"_s);
    QStringList shown;
    {
        ModalDriver driver;
        driver
            .then("TFErrorMsg",
                  [&shown](QWidget *m) {
                      shown << static_cast<TFErrorMsg *>(m)->labelText();
                      m->close();
                  })
            .then("-", {});
        QTest::keyClick(cislo, Qt::Key_Tab);
        EXPECT_TRUE(waitUntil([&] { return driver.pending() == QStringList{u"-"_s} && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(CFieldHighlighter::of(cislo)->hasError(cislo));
    EXPECT_EQ(w.focusWidget(), cislo);

    QLineEdit *psc = w.field(u"PSC"_s);
    {
        // No window meanwhile (the driver ends before the closing's question).
        ModalDriver quiet;
        quiet.then("-", {});
        // Corrected, the number lets the clerk on.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
        type(cislo, u"3/2020"_s);
        QTest::keyClick(cislo, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.field(u"ZmlOd"_s));
        EXPECT_FALSE(CFieldHighlighter::of(cislo)->hasError(cislo));

        // The postcode is padded as it is left.
        type(psc, u"851"_s);
        QTest::keyClick(psc, Qt::Key_Tab);
        EXPECT_EQ(psc->text(), u"00851"_s);
        EXPECT_TRUE(quiet.unexpected().isEmpty()) << quiet.unexpected().join(u'\n').toStdString();
    }
    // An emptied postcode left for "Koniec": no message, only the question about the change, answered
    // No.
    type(psc, QString());
    QStringList asked;
    {
        ModalDriver closing;
        closing
            .then("CQuestionDialog",
                  [&asked](QWidget *q) {
                      asked << q->windowTitle();
                      static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click();
                  })
            .then("-", {});
        QTest::mouseClick(w.button(u"close"_s), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return closing.pending() == QStringList{u"-"_s} && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(closing.unexpected().isEmpty()) << closing.unexpected().join(u'\n').toStdString();
    }
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(scalar(u"SELECT PSC FROM Najomnik WHERE ID = 4"_s).toString(), u"85101"_s);
}

// The periods grid shows dates as dd.MM.yyyy, and a new period waits until the current one is paid.
TEST_P(ContractWindow, PeriodsShowDatesAndWaitForPayment)
{
    exec(u"UPDATE Lehota SET PracovnaSadzb = 10, UhradaEur = 20 WHERE ID = 6"_s);
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    const QList<QTableView *> grids = w.findChildren<QTableView *>();
    ASSERT_EQ(grids.size(), 2);
    const QAbstractItemModel *periods = grids.at(1)->model();
    EXPECT_EQ(periods->index(0, 1).data().toString(), u"01.01.2020"_s);
    EXPECT_EQ(periods->index(0, 2).data().toString(), u"31.12.2029"_s);
    EXPECT_FALSE(w.button(u"periodAdd"_s)->isEnabled());
    w.close();

    exec(u"UPDATE Lehota SET UhradaEur = 100 WHERE ID = 6"_s);
    TFZmluva paid(*dm);
    paid.openDB(u"3"_s, u"4"_s, QString(), 2);
    EXPECT_TRUE(paid.button(u"periodAdd"_s)->isEnabled());
}

// "Vyhľadať najomnika" with a stored tenant chosen: the window shows that tenant and the save ties the
// contract to it.
TEST_P(ContractWindow, PickedTenantIsSavedWithTheContract)
{
    exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) "
         "VALUES (5, 'Nová Jana', '555615', '456', 'EB2', '94901', 'Nitra', 7)"_s);
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    QString askedFor;
    w.setTenantPicker([&askedFor](const QString &current) {
        askedFor = current;
        TenantChoice c;
        c.id = 5;
        return c;
    });
    w.button(u"pickTenant"_s)->click();
    EXPECT_EQ(askedFor, u"4"_s);
    EXPECT_EQ(w.field(u"MenoPriezvisko"_s)->text(), u"Nová Jana"_s);
    EXPECT_EQ(w.field(u"DatumNarod"_s)->text(), u"15.06.1955"_s);
    const QStringList shown = saveWith(w, {});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"SELECT NajomnikID FROM Zmluva WHERE ID = 3"_s).toLongLong(), 5);
}

// A stored tenant picked into a contract keeps the date of birth stored with it when the contract is
// saved, also where its birth number would give another (an old-series number read as 20YY, a date the
// register corrected).
TEST_P(ContractWindow, PickedTenantKeepsItsStoredBirthDate)
{
    const struct {
        qint64 id;
        const char *rc1, *rc2;
        QDate stored;
    } cases[] = {{5, "445831", "5163", {1944, 8, 31}}, {6, "500101", "124", {1950, 1, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rc1);
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo, DatumNarod) "
             "VALUES (?, 'Nová Jana', ?, ?, 'EB2', '94901', 'Nitra', 7, ?)"_s,
             {c.id, QString::fromLatin1(c.rc1), QString::fromLatin1(c.rc2), c.stored});
        TFZmluva w(*dm);
        w.openDB(u"3"_s, u"4"_s, QString(), 2);
        ASSERT_NE(w.session(), nullptr);
        w.setTenantPicker([&c](const QString &) {
            TenantChoice choice;
            choice.id = c.id;
            return choice;
        });
        w.button(u"pickTenant"_s)->click();
        EXPECT_EQ(w.field(u"DatumNarod"_s)->text(), c.stored.toString(u"dd.MM.yyyy"_s));
        const QStringList shown = saveWith(w, {});
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(scalar(u"SELECT NajomnikID FROM Zmluva WHERE ID = 3"_s).toLongLong(), c.id);
        EXPECT_EQ(scalar(u"SELECT DatumNarod FROM Najomnik WHERE ID = ?"_s, {c.id}).toDate(), c.stored);
    }
}

// A statement failing late in the save (the contract's own update, written after its tenant, refused by
// the database): the message is shown, nothing of the contract is written (the tenant's change written
// before it is rolled back), the window stays open with what was typed and still holds its locks, and a
// second save after the fault is gone writes everything.
TEST_P(ContractWindow, FailedSaveKeepsTheWindowAndTheDatabase)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "the fault is a SQLite trigger";
    exec(u"CREATE TRIGGER refuse_contract BEFORE UPDATE ON Zmluva BEGIN SELECT RAISE(ABORT, 'zmluva odmietnutá'); END"_s);
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    const QStringList shown = saveWith(w, {{u"Cislo"_s, u"3/2021"_s}, {u"Obec"_s, u"Nitra"_s}}, true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(u"zmluva odmietnutá"_s)) << shown.first().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.field(u"Cislo"_s)->text(), u"3/2021"_s);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2020"_s);
    EXPECT_EQ(scalar(u"SELECT Obec FROM Najomnik WHERE ID = 4"_s).toString(), u"Bratislava"_s);
    auto other = newUser();
    EXPECT_FALSE(other->lockRecords(3, u"Zmluva"_s));
    EXPECT_FALSE(other->lockRecords(4, u"Najomnik"_s));

    exec(u"DROP TRIGGER refuse_contract"_s);
    EXPECT_TRUE(saveWith(w, {}).isEmpty());
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2021"_s);
    EXPECT_EQ(scalar(u"SELECT Obec FROM Najomnik WHERE ID = 4"_s).toString(), u"Nitra"_s);
}

// A period added to an existing contract (the lease renewed once the current period is paid) takes its
// yearly rate from the contract's grave places on its start date, as a new contract's period does.
TEST_P(ContractWindow, PeriodAddedToAnExistingContractGetsItsFee)
{
    exec(u"UPDATE Lehota SET PracovnaSadzb = 10, Predpis = 100, UhradaEur = 100 WHERE ID = 6"_s);
    dm->adsConnExecute(CSqlCodeLists::getInsertIntoTypHrobovSadzby({u"A"_s, {2000, 1, 1}, Eur(u"12.00"_s), Skk()}));
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    ASSERT_TRUE(w.button(u"periodAdd"_s)->isEnabled());
    ModalDriver driver;
    driver
        .then("TFObdobie",
              [](QWidget *period) {
                  for (const auto &[name, text] : {std::pair{"DBEdit_PoplatokNadobu", "10"}, std::pair{"DBEdit_PredpisOd", "01.01.2030"},
                                                   std::pair{"DBEdit_Vystaveni", "02.01.2030"}}) {
                      QLineEdit *e = period->findChild<QLineEdit *>(QString::fromLatin1(name));
                      e->setText(QString::fromLatin1(text));
                      emit e->textEdited(e->text());
                  }
                  period->close();
              })
        .then("CQuestionDialog", [](QWidget *q) {
            static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click();
        });
    w.button(u"periodAdd"_s)->click();
    EXPECT_TRUE(driver.done()) << driver.pending().join(u' ').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
    const QList<QSqlRecord> periods = w.session()->tables().periods.rows();
    ASSERT_EQ(periods.size(), 2);
    const QSqlRecord added = periods.last();
    EXPECT_NE(added.value(u"ID"_s).toLongLong(), 6);
    EXPECT_DOUBLE_EQ(added.value(u"PracovnaSadzb"_s).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(added.value(u"Predpis"_s).toDouble(), 120.0);
}

// A free place picked into the contract that another contract got meanwhile (written here by another
// connection, outside any contract editor): the save is refused with a message naming the place and
// that contract, the window stays open with what was typed, and once the place is removed the
// contract saves.
TEST_P(ContractWindow, PlaceAnotherContractGotMeanwhileRefusesTheSave)
{
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (2, 1, 'S', 'R', 8, 'A')"_s);
    TFZmluva w(*dm);
    w.openDB(u"3"_s, u"4"_s, QString(), 2);
    ASSERT_NE(w.session(), nullptr);
    w.session()->takeFreePlace(2);
    w.show();
    exec(u"UPDATE HroboveMiesta SET ZmluvaID = 2 WHERE ID = 2"_s);

    QStringList shown = saveWith(w, {{u"Cislo"_s, u"3/2021"_s}}, true);
    ASSERT_EQ(shown.size(), 1);
    for (const QString &part : {u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 8"_s, u"2/2020"_s})
        EXPECT_TRUE(shown.first().contains(part)) << shown.first().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.field(u"Cislo"_s)->text(), u"3/2021"_s);
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2020"_s);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 2"_s).toLongLong(), 2);

    w.session()->removePlace(2);
    shown = saveWith(w, {}, true);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2021"_s);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 2"_s).toLongLong(), 2);
    EXPECT_EQ(scalar(u"SELECT ZmluvaID FROM HroboveMiesta WHERE ID = 1"_s).toLongLong(), 3);
}

// A free place picked into the contract, or its deceased, is changed from outside while the window is
// open: "Uložiť" shows one message naming the place, writes nothing and keeps the window with what the
// clerk typed; once the place is removed from the contract, the contract saves.
TEST_P(ContractWindow, PlaceChangedFromOutsideMeanwhileRefusesTheSave)
{
    struct Case {
        const char *name;
        QString meanwhile;
        QString says;
    };
    const Case cases[] = {
        {"deleted", u"DELETE FROM HroboveMiesta WHERE ID = 2"_s, u"medzitým vymazali"_s},
        {"note changed", u"UPDATE HroboveMiesta SET Poznamka = 'pri bráne' WHERE ID = 2"_s, u"medzitým zmenil"_s},
        {"deceased added", u"INSERT INTO Zosnuly (ID, Priezvisko, HroboveMiestoID) VALUES (9, 'Nový', 2)"_s,
         u"zosnulých v ňom medzitým zmenil"_s},
    };
    exec(u"INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (1, 1, 'Mestský cintorín')"_s);
    for (const Case &c : cases) {
        exec(u"DELETE FROM HroboveMiesta WHERE ID = 2"_s);
        exec(u"DELETE FROM Zosnuly"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (2, 1, 'S', 'R', 8, 'A')"_s);
        TFZmluva w(*dm);
        w.openDB(u"3"_s, u"4"_s, QString(), 2);
        ASSERT_NE(w.session(), nullptr) << c.name;
        w.session()->takeFreePlace(2);
        w.show();
        exec(c.meanwhile);
        const QStringList changed = dump();

        QStringList shown = saveWith(w, {{u"Cislo"_s, u"3/2021"_s}}, true);
        ASSERT_EQ(shown.size(), 1) << c.name;
        for (const QString &part : {u"cintorín 1 (Mestský cintorín), sekcia S, rad R, číslo 8"_s, c.says})
            EXPECT_TRUE(shown.first().contains(part)) << c.name << ": " << shown.first().toStdString();
        EXPECT_TRUE(w.isVisible()) << c.name;
        EXPECT_EQ(w.field(u"Cislo"_s)->text(), u"3/2021"_s) << c.name;
        EXPECT_TRUE(dump() == changed) << c.name << ": " << difference(changed, dump());

        w.session()->removePlace(2);
        shown = saveWith(w, {}, true);
        EXPECT_TRUE(shown.isEmpty()) << c.name << ": " << shown.join(u'\n').toStdString();
        EXPECT_EQ(scalar(u"SELECT Cislo FROM Zmluva WHERE ID = 3"_s).toString(), u"3/2021"_s) << c.name;
        exec(u"UPDATE Zmluva SET Cislo = '3/2020' WHERE ID = 3"_s);
    }
}

// A new contract's tenant turns from a person into a company and back by keys: a typed birth number
// closes IČO and DIČ and gives the date of birth; Escape in the birth number empties it, opens IČO and
// DIČ again and takes the date with it; a typed IČO closes the birth number and the identity card, and
// IČO and DIČ emptied open them again. Fields emptied on the way are left without a message.
TEST_P(ContractWindow, NewContractTurnsFromAPersonsIntoACompanysByKeys)
{
    TFZmluva w(*dm);
    w.openDB(u"-1"_s, u"-1"_s, QString(), 1);
    ASSERT_NE(w.session(), nullptr);
    w.show();
    QApplication::setActiveWindow(&w);
    if (!QTest::qWaitForWindowActive(&w, kEventWaitMs))
        GTEST_SKIP() << "the platform gives the window no focus";
    QLineEdit *rc1 = w.field(u"RodCislo1"_s), *rc2 = w.field(u"RodCislo2"_s), *op = w.field(u"CisloOP"_s);
    QLineEdit *ico = w.field(u"ICO"_s), *dic = w.field(u"DIC_ICDPH"_s), *born = w.field(u"DatumNarod"_s);
    // The names of the fields given whose enabled state is not the one wanted.
    const auto notEnabled = [](bool wanted, std::initializer_list<QLineEdit *> fields) {
        QStringList wrong;
        for (QLineEdit *f : fields)
            if (f->isEnabled() != wanted)
                wrong << f->objectName();
        return wrong.join(u' ').toStdString();
    };
    const auto focusBy = [](QWidget *from, QWidget *to, bool click) {
        if (click)
            QTest::mouseClick(to, Qt::LeftButton);
        else
            QTest::keyClick(from, Qt::Key_Tab, Qt::ShiftModifier);
        return waitUntil([to] { return to->hasFocus(); });
    };
    const auto erase = [](QLineEdit *f) {
        QTest::keyClick(f, Qt::Key_End);
        while (!f->text().isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
    };
    auto quiet = std::make_unique<ModalDriver>();
    quiet->then("-", {});

    QLineEdit *cislo = w.field(u"Cislo"_s), *meno = w.field(u"MenoPriezvisko"_s);
    ASSERT_TRUE(focusBy(nullptr, cislo, true));
    QTest::keyClicks(cislo, u"N/2024"_s);
    ASSERT_TRUE(focusBy(nullptr, meno, true));
    QTest::keyClicks(meno, u"Jan Novak"_s);
    ASSERT_TRUE(focusBy(nullptr, rc1, true));
    QTest::keyClicks(rc1, u"551212"_s);
    QTest::keyClick(rc1, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return rc2->hasFocus(); }));
    QTest::keyClicks(rc2, u"1234"_s);
    QTest::keyClick(rc2, Qt::Key_Tab);
    EXPECT_EQ(born->text(), u"12.12.1955"_s);
    EXPECT_EQ(notEnabled(false, {ico, dic}), "");

    // Back into the birth number and Escape: both halves, the date and the closing of IČO and DIČ go.
    ASSERT_TRUE(focusBy(QApplication::focusWidget(), rc2, false));
    QTest::keyClick(rc2, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(rc1->text().isEmpty() && rc2->text().isEmpty());
    EXPECT_TRUE(born->text().isEmpty()) << born->text().toStdString();
    EXPECT_EQ(notEnabled(true, {ico, dic, rc1, rc2, op}), "");

    // A company: its IČO closes the person's fields and is padded as it is left.
    ASSERT_TRUE(focusBy(nullptr, ico, true));
    QTest::keyClicks(ico, u"1234"_s);
    QTest::keyClick(ico, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return dic->hasFocus(); }));
    EXPECT_EQ(ico->text(), u"00001234"_s);
    EXPECT_EQ(notEnabled(false, {rc1, rc2, op}), "");
    QTest::keyClicks(dic, u"2021234567"_s);

    // IČO and DIČ emptied one after the other let the clerk back to a person.
    ASSERT_TRUE(focusBy(dic, ico, false));
    erase(ico);
    EXPECT_EQ(notEnabled(false, {rc1, rc2, op}), "") << "DIČ still makes a company";
    QTest::keyClick(ico, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return dic->hasFocus(); }));
    erase(dic);
    EXPECT_EQ(notEnabled(true, {rc1, rc2, op, ico, dic}), "");
    ASSERT_TRUE(focusBy(nullptr, rc1, true));
    QTest::keyClicks(rc1, u"855615"_s);
    QTest::keyClick(rc1, Qt::Key_Tab);
    EXPECT_EQ(born->text(), CBirthNumber::birthDateText(u"855615"_s, QString()));
    EXPECT_FALSE(born->text().isEmpty());
    EXPECT_EQ(notEnabled(false, {ico, dic}), "");
    // The first half emptied by keys takes its date with it.
    ASSERT_TRUE(focusBy(rc2, rc1, false));
    erase(rc1);
    EXPECT_TRUE(born->text().isEmpty()) << born->text().toStdString();
    EXPECT_TRUE(quiet->unexpected().isEmpty()) << quiet->unexpected().join(u'\n').toStdString();
    quiet.reset();
    // Closed without saving, as a clerk leaves it.
    ModalDriver closing;
    closing.then("CQuestionDialog", [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click(); });
    QTest::mouseClick(w.button(u"close"_s), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !w.isVisible(); }));
}

KOLVARY_BOTH_ENGINES(ContractWindow);
