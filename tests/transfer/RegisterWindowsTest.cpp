#include "CIniFile.h"
#include "DbfFixture.h"
#include "ModalDriver.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFImportZEO.h"
#include "TFImportzEOProperties.h"
#include "TFUdajeDOS.h"
#include "OrganisationDbTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QLabel>
#include <QSqlQuery>

namespace {

class RegisterWindows : public OrganisationDbTest {
protected:
    void fillOrganisation() override { ASSERT_TRUE(home.installShipped("CSV/ErroTextRiesenie.csv")); }
    void writeRegisterFiles()
    {
        const QList<DbfField> common{{"RC1", 'C', 6},      {"RC2", 'C', 4},      {"MENO", 'C', 15},  {"PRIEZV", 'C', 20},
                                     {"TITUL", 'C', 10},   {"RODENY", 'C', 20},  {"MIESTONAR", 'C', 20},
                                     {"DATNAR", 'D', 8},   {"NAZULICA", 'C', 25}, {"CISDOMU", 'C', 5},
                                     {"CISORIEN", 'C', 8}, {"OBEC", 'C', 20},    {"PSC", 'C', 6}};
        QList<DbfField> pelmo = common, rzomr = common;
        pelmo << DbfField{"COP", 'C', 10};
        rzomr << DbfField{"DATUMR", 'D', 8} << DbfField{"MIESTOUMR", 'C', 30};
        writeDbf(data.path(), "PELMO",
                 makeDbf(pelmo, {{{"451212", "1234", "Ján", "Novák", "Ing.", "", "Senica", "19451212", "Hlavná", "12", "3",
                                   "Senica", "90501", "EA123456"}},
                                 {{"500101", "0001", "Eva", "Adamová", "", "Kmeťová", "Skalica", "19500101", "Dolná", "7", "",
                                   "Skalica", "90901", "EB1"}}}));
        writeDbf(data.path(), "RZOMR",
                 makeDbf(rzomr, {{{"300101", "0001", "Peter", "Kováč", "", "", "Nitra", "19300101", "Dolná", "7", "", "Nitra",
                                   "94901", "20000202", "Nemocnica"}}}));
        CIniFile ini(TFImportzEOProperties::iniFileName());
        ini.writeValue("Obyvatelia", data.filePath("PELMO.DBF"));
        ini.writeValue("Zomrely", data.filePath("RZOMR.DBF"));
        ini.save();
    }
    static bool waitFor(const std::function<bool()> &done, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QTemporaryDir data;
    TDMDefault &dm = addDataModule();
};

TEST_P(RegisterWindows, EmptyTablesAreImportedFromTheDosFilesWhenTheWindowOpens)
{
    writeRegisterFiles();
    TFUdajeDOS window(dm);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.adsqObyvatelia->rowCount() == 2 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(window.adsqZomrely->rowCount(), 1);
    EXPECT_EQ(window.adsqObyvatelia->data(window.adsqObyvatelia->index(0, 0)).toString(), "Adamová Eva");
    EXPECT_EQ(window.adsqObyvatelia->headerData(3, Qt::Horizontal).toString(), "Rodné číslo");
    EXPECT_EQ(window.adsqZomrely->data(window.adsqZomrely->index(0, 6)).toString(), "02.02.2000");
    // A title click orders by that column: by birth number Novák (451212) comes before Adamová (500101).
    window.sortObyvatelia(3);
    EXPECT_EQ(window.adsqObyvatelia->data(window.adsqObyvatelia->index(0, 0)).toString(), "Novák Ján");
    window.PageControl->setCurrentIndex(1);
    window.grab().save(QDir::temp().filePath("i24b-udajedos.png"));
}

TEST_P(RegisterWindows, MissingDosFilesShowMessage61AndKeepTheTables)
{
    SqlStatement("INSERT INTO tbEOZomr (RodCislo1, Priezvisko) VALUES ('111111', 'Starý')").exec(db);
    TFUdajeDOS window(dm);
    QStringList shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", [&](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    });
    window.aktualizacia1Click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains("61")) << shown.first().toStdString();
    EXPECT_EQ(window.adsqZomrely->rowCount(), 1);
}

TEST_P(RegisterWindows, TheImportWindowShowsItsStepAndClosesWhenDone)
{
    writeRegisterFiles();
    TFImportZEO window(dm);
    window.setPathToObyvateliaPathToZomr(data.path(), data.path());
    window.lblFile->setText("Obyvatelia");
    window.grab().save(QDir::temp().filePath("i24b-importzeo.png"));
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_TRUE(window.failure().isEmpty()) << window.failure().toStdString();
    EXPECT_EQ(window.lblFile->text(), "Zomrely");
    QSqlQuery q = SqlStatement("SELECT COUNT(*) FROM tbEOObyvatelia").exec(db);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

KOLVARY_BOTH_ENGINES(RegisterWindows);

} // namespace
