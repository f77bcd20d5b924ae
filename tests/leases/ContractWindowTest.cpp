#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// An existing contract 3 with one grave place and one period, and another contract numbered 2/2020.
class ContractWindow : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO TypHrobov (ID, Typ, Popis, SadzbaEUR) VALUES (1, 'A', 'Hrob A', '10.000')"_s);
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) "
             "VALUES (4, 'Starý Peter', '500101', '123', 'EA1', '85101', 'Bratislava', 5)"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (3, '3/2020', 4, 6, '2020-01-01'), "
             "(2, '2/2020', NULL, NULL, '2020-01-01')"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
             "VALUES (1, 1, 'S', 'R', 7, 'A', 2, 3)"_s);
        exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, ZmluvaID) "
             "VALUES (6, '2020-01-01', '2029-12-31', 10, '2020-01-01', 3)"_s);
    }
    // Saves with the given edits and returns the messages shown.
    QStringList saveWith(TFZmluva &w, const QList<QPair<QString, QString>> &edits)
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
    w.resize(700, 900);
    w.grab().save(QDir::temp().filePath(u"kolvary-zmluva.png"_s));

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

KOLVARY_BOTH_ENGINES(ContractWindow);
