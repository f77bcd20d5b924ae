#include "CErrorLog.h"
#include "CErrorText.h"
#include "CHomeFolder.h"
#include "CRefusal.h"
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "CQuestionDialog.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFNajomnikEdit.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using F = CTenantChecks::Field;

namespace {

ModalDriver::Action recordMessage(QStringList &shown)
{
    return [&shown](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    };
}

// Tenant 1, a person, locked by this connection as the main window locks it before opening the editor.
class TenantEditor : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, CisloOP, PSC, Obec, SupisneCislo) "
             "VALUES (1, '650712', '1234', 'Novák Ján', 'EA1', '94901', 'Nitra', 5)"_s);
        ASSERT_TRUE(dm->lockRecords(1, u"Najomnik"_s));
    }
    void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        for (const QChar c : text) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &k);
        }
    }
};

} // namespace

// A person given an ICO is refused with message 16 and nothing is written; with the ICO taken away
// the save goes through, the postcode padded to five digits.
TEST_P(TenantEditor, PersonWithIcoIsRefusedThenSavedPadded)
{
    TFNajomnikEdit w(*dm);
    w.setNajomnikID(1);
    w.openDB();
    EXPECT_EQ(w.edit(F::MenoPriezvisko)->text(), u"Novák Ján"_s);
    EXPECT_FALSE(w.isEditing());

    type(w.edit(F::ICO), u"1x2"_s); // the letter is not taken
    EXPECT_EQ(w.edit(F::ICO)->text(), u"12"_s);
    w.edit(F::PSC)->setText(u"1234"_s);
    w.edit(F::PSC)->textEdited(u"1234"_s);

    QStringList shown;
    {
        ModalDriver driver;
        driver.then("TFErrorMsg", recordMessage(shown));
        EXPECT_FALSE(w.save());
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).startsWith(u"'Nájomník' "_s + CErrorText::instance().getErrorMsg(16))) << shown.at(0).toStdString();
    EXPECT_EQ(scalar(u"SELECT PSC FROM Najomnik WHERE ID = 1"_s).toString(), u"94901"_s);

    w.edit(F::ICO)->clear();
    EXPECT_TRUE(w.save());
    EXPECT_TRUE(w.posted());
    EXPECT_EQ(w.edit(F::PSC)->text(), u"01234"_s);
    EXPECT_EQ(w.datumNarod()->text(), u"12.07.1965"_s);
    EXPECT_EQ(scalar(u"SELECT PSC FROM Najomnik WHERE ID = 1"_s).toString(), u"01234"_s);
}

// A stored date of birth stays as it is when the clerk changes something else, whatever the birth number
// would give (a number of the old series read as 20YY, a date the register corrected); a birth number
// typed anew gives its own date.
TEST_P(TenantEditor, StoredBirthDateStaysUnlessTheBirthNumberIsTyped)
{
    const struct {
        const char *rc1, *rc2;
        QDate stored;
    } cases[] = {{"445831", "5163", {1944, 8, 31}}, {"500101", "123", {1950, 1, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rc1);
        exec(u"UPDATE Najomnik SET RodCislo1 = ?, RodCislo2 = ?, DatumNarod = ? WHERE ID = 1"_s,
             {QString::fromLatin1(c.rc1), QString::fromLatin1(c.rc2), c.stored});
        {
            TFNajomnikEdit w(*dm);
            w.setNajomnikID(1);
            w.openDB();
            EXPECT_EQ(w.datumNarod()->text(), c.stored.toString(u"dd.MM.yyyy"_s));
            // Through the birth number's halves to the name, which is changed.
            w.show();
            QApplication::setActiveWindow(&w);
            for (const F f : {F::RodCislo1, F::RodCislo2}) {
                w.edit(f)->setFocus();
                EXPECT_TRUE(waitUntil([&] { return w.edit(f)->hasFocus(); }));
            }
            type(w.edit(F::MenoPriezvisko), u"Novák Jozef"_s);
            EXPECT_EQ(w.datumNarod()->text(), c.stored.toString(u"dd.MM.yyyy"_s));
            ASSERT_TRUE(w.save());
            EXPECT_TRUE(w.posted());
        }
        EXPECT_EQ(scalar(u"SELECT MenoPriezvisko FROM Najomnik WHERE ID = 1"_s).toString(), u"Novák Jozef"_s);
        EXPECT_EQ(scalar(u"SELECT DatumNarod FROM Najomnik WHERE ID = 1"_s).toDate(), c.stored);
    }
    TFNajomnikEdit w(*dm);
    w.setNajomnikID(1);
    w.openDB();
    type(w.edit(F::RodCislo2), u"124"_s);
    ASSERT_TRUE(w.save());
    EXPECT_EQ(scalar(u"SELECT DatumNarod FROM Najomnik WHERE RodCislo1 = '500101' AND RodCislo2 = '124'"_s).toDate(),
              QDate(1950, 1, 1));
}

// Saving with nothing changed closes without posting or asking.
TEST_P(TenantEditor, UnchangedSaveJustCloses)
{
    TFNajomnikEdit w(*dm);
    w.setNajomnikID(1);
    w.openDB();
    EXPECT_TRUE(w.save());
    EXPECT_FALSE(w.posted());
}

// A changed birth number moves the tenant to a new ID, or (confirmed) to the other tenant who has it;
// the rules lock that row for the write. Once the window has saved and the list action has given back
// its own lock, no tenant stays held: another clerk can open the row the tenant moved to.
TEST_P(TenantEditor, TenantMovedToAnotherIdIsNotLeftLocked)
{
    exec(u"INSERT INTO Najomnik (ID, RodCislo1, RodCislo2, MenoPriezvisko, CisloOP, PSC, Obec, SupisneCislo) "
         "VALUES (2, '700101', '5678', 'Nová Eva', 'EB2', '94901', 'Nitra', 6)"_s);
    const struct {
        const char *rodCislo2;
        qint64 moved; // 0: a new ID
    } cases[] = {{"1234", 0}, {"5678", 2}};
    dm->unlockRecords(1, u"Najomnik"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rodCislo2);
        exec(u"UPDATE Najomnik SET RodCislo1 = '650712', RodCislo2 = '1234' WHERE ID = 1"_s);
        ASSERT_TRUE(dm->lockRecords(1, u"Najomnik"_s)); // as the list action locks it
        {
            ModalDriver driver;
            driver.then("CQuestionDialog", [](QWidget *w) {
                static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::Yes)->click();
            });
            TFNajomnikEdit w(*dm);
            w.setNajomnikID(1);
            w.openDB();
            w.edit(F::RodCislo1)->setText(u"700101"_s);
            w.edit(F::RodCislo1)->textEdited(u"700101"_s);
            w.edit(F::RodCislo2)->setText(QString::fromLatin1(c.rodCislo2));
            ASSERT_TRUE(w.save());
            ASSERT_TRUE(w.posted());
            EXPECT_EQ(driver.done(), c.moved != 0);
        }
        dm->unlockRecords(1, u"Najomnik"_s); // the list action's own lock
        const qint64 moved = scalar(u"SELECT MAX(ID) FROM Najomnik WHERE RodCislo1 = '700101' AND RodCislo2 = ?"_s,
                                    {QString::fromLatin1(c.rodCislo2)}).toLongLong();
        if (c.moved)
            EXPECT_EQ(moved, c.moved);
        else
            EXPECT_GT(moved, 2);
        EXPECT_EQ(scalar(u"SELECT RodCislo1 FROM Najomnik WHERE ID = 1"_s).toString(), u"650712"_s);
        for (const RlockedtbNameID &e : dm->lockTableList())
            EXPECT_TRUE(e.idList.isEmpty()) << e.tb.toStdString();
        auto other = newUser();
        EXPECT_TRUE(other->lockRecords(moved, u"Najomnik"_s));
    }
}

// A save on a full disk tells the clerk in words that nothing was saved because the disk is full: no
// value typed or stored (name, birth number, street) is in the window or in the error log, the typed
// values stay, nothing is written, and once there is room the same save lands.
TEST_P(TenantEditor, SaveOnAFullDiskSaysSoWithoutTheValues)
{
    if (GetParam() != DbEngine::SQLite)
        GTEST_SKIP() << "the server's disk is not this process's";
    TFNajomnikEdit w(*dm);
    w.setNajomnikID(1);
    w.openDB();
    type(w.edit(F::Ulica), u"Tajná"_s);
    // The write-ahead log emptied, so the save's write starts at its beginning and runs past the limit.
    SqlStatement(u"PRAGMA wal_checkpoint(TRUNCATE)"_s).exec(conn);
    QFile::remove(CHomeFolder::filePath(u"transactionText.txt"_s));
    QStringList shown;
    {
        const FileSizeLimit full(2048);
        ModalDriver driver;
        driver.then("TFErrorMsg", recordMessage(shown));
        EXPECT_FALSE(w.save());
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0), CRefusal::diskFull().message() + u"Kód riešenia:56"_s);
    QFile log(CErrorLog::fileName());
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    for (const QString &value : {u"Tajná"_s, u"650712"_s, u"Novák"_s, u"Nitra"_s}) {
        EXPECT_FALSE(shown.at(0).contains(value)) << value.toStdString();
        EXPECT_FALSE(logged.contains(value)) << value.toStdString();
    }
    EXPECT_EQ(w.edit(F::Ulica)->text(), u"Tajná"_s);
    EXPECT_TRUE(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString().isEmpty());
    EXPECT_TRUE(w.save());
    EXPECT_EQ(scalar(u"SELECT Ulica FROM Najomnik WHERE ID = 1"_s).toString(), u"Tajná"_s);
}

KOLVARY_BOTH_ENGINES(TenantEditor);
