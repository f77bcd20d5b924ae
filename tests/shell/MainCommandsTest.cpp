#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CListPage.h"
#include "CListSynchronizer.h"
#include "CMainCommands.h"
#include "CQuestionDialog.h"
#include "FrameFixture.h"
#include "ModalAnswer.h"
#include "TFBaseConfig.h"
#include "TFDlznik.h"
#include "TFErrorMsg.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

class MainCommands : public FrameFixture {
protected:
    bool allListTimersRunning()
    {
        for (int i = 0; i < kListCount; ++i)
            if (!window->listSynchronizer().isTimerActive(ListKind(i)))
                return false;
        return true;
    }
};

ModalDriver::Action answer(CQuestionDialog::Answer a, QStringList *asked = nullptr)
{
    return [a, asked](QWidget *w) {
        auto *d = static_cast<CQuestionDialog *>(w);
        if (asked)
            *asked << d->text();
        d->button(a)->click();
    };
}

ModalDriver::Action recordText(QStringList &shown)
{
    return [&shown](QWidget *w) {
        if (auto *m = qobject_cast<QMessageBox *>(w))
            shown << m->text();
        else if (auto *e = qobject_cast<TFErrorMsg *>(w))
            shown << e->labelText();
        w->close();
    };
}

} // namespace

// "Konfigurácia": while the window is open every list is busy and the page's buttons rest; a setting
// saved there is in force afterwards, every list timer runs again and the page that was left resumes.
TEST_F(MainCommands, SettingsWindowPausesListsAndResumesThePage)
{
    startOnDemo();
    fillCodeLists();
    ASSERT_TRUE(window->Zmluva());
    window->resumeActivePage();
    bool busyMeanwhile = false;
    bool buttonsRestedMeanwhile = false;
    ModalDriver driver;
    driver.then("TFBaseConfig", [&](QWidget *w) {
        busyMeanwhile = window->listSynchronizer().isBusy(ListKind::Zmluva) && window->listSynchronizer().isBusy(ListKind::Najomnik);
        buttonsRestedMeanwhile = !window->buttonTimer(ListPageId::Zmluva)->isActive();
        auto *config = static_cast<TFBaseConfig *>(w);
        config->DBEdit_TleciaDoba->setText(u"10"_s);
        config->checkBoxes.value(CBasedConfig::OznNeuhrZml)->setChecked(true);
        config->btnUlozit->click();
    });
    window->actKonfiguracia->trigger();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(buttonsRestedMeanwhile);
    EXPECT_TRUE(window->listSettings().oznNeuhrZml);
    EXPECT_FALSE(window->listSynchronizer().isBusy(ListKind::Zmluva));
    EXPECT_TRUE(allListTimersRunning());
    EXPECT_EQ(window->activePage(), int(ListPageId::Zmluva));
    EXPECT_TRUE(window->buttonTimer(ListPageId::Zmluva)->isActive());
}

// The README's step that switches the register import on, on a home as the set-up lays it out (its rest
// period empty): in "Konfigurácia" the box beside "Import z Registra Obyvateľov (Zosnulí, Obyvatelia)" is
// ticked, the rest period typed into "Tlecia doba[rok]", and "Uložiť" saves it with no message.
TEST_F(MainCommands, RegisterImportSwitchedOnAsTheReadmeSaysOnAFreshHome)
{
    startOnDemo();
    QStringList shown;
    bool saved = false;
    ModalDriver driver;
    driver.then("TFBaseConfig", [&](QWidget *w) {
        auto *config = static_cast<TFBaseConfig *>(w);
        // A refusal is answered and kept, so the test ends with it.
        EveryModalAnswer<TFErrorMsg> messages([](TFErrorMsg *m) { return m->labelText(); }, [](TFErrorMsg *m) { m->accept(); });
        QCheckBox *box = nullptr;
        for (QLabel *caption : config->findChildren<QLabel *>()) {
            if (caption->text().simplified() != u"Import z Registra Obyvateľov (Zosnulí, Obyvatelia)"_s)
                continue;
            // The box stands beside its caption.
            auto *grid = qobject_cast<QGridLayout *>(caption->parentWidget()->layout());
            int row = -1, column = -1, rows = 0, columns = 0;
            if (grid)
                grid->getItemPosition(grid->indexOf(caption), &row, &column, &rows, &columns);
            if (QLayoutItem *beside = grid ? grid->itemAtPosition(row, column + 1) : nullptr)
                box = qobject_cast<QCheckBox *>(beside->widget());
        }
        if (box && box->isVisible()) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(config->DBEdit_TleciaDoba, Qt::LeftButton);
            QTest::keyClicks(config->DBEdit_TleciaDoba, u"10"_s);
            QTest::mouseClick(config->btnUlozit, Qt::LeftButton);
        } else {
            ADD_FAILURE() << "no box beside the register import's caption";
        }
        shown = messages.shown();
        saved = config->wasSaved();
        if (config->isVisible())
            config->done(QDialog::Rejected);
    });
    window->actKonfiguracia->trigger();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
    EXPECT_EQ(shown, QStringList{});
    EXPECT_TRUE(saved);
    const CBasedConfig config(path(u"INI/BasedConfig.ini"_s));
    EXPECT_TRUE(config.importZEO());
    EXPECT_EQ(config.text(CBasedConfig::TleciaDoba), u"10"_s);
    EXPECT_EQ(config.text(CBasedConfig::LehotaSplatnost), u"0"_s);
}

// "Reindex" asks first; No only says it was refused, Yes rebuilds and says it is done.
TEST_F(MainCommands, ReindexAsksAndReports)
{
    startOnDemo();
    QStringList asked, shown;
    ModalDriver driver;
    driver.then("CQuestionDialog", answer(CQuestionDialog::Answer::No, &asked))
        .then("QMessageBox", recordText(shown))
        .then("CQuestionDialog", answer(CQuestionDialog::Answer::Yes, &asked))
        .then("QMessageBox", recordText(shown));
    window->actReindex->trigger();
    window->actReindex->trigger();
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_EQ(asked, (QStringList{u"Previesť reindexáciu?"_s, u"Previesť reindexáciu?"_s}));
    EXPECT_EQ(shown, (QStringList{u"Reindexácia odmietnutá!!"_s, u"Reindexácia dokončená!!"_s}));
}

// The register program's configuration names a database in another municipality's folder: the
// organisation's own code is looked for; a configuration without a path, or a missing file, finds none.
TEST(MainCommandsRegister, DatabaseOfTheOwnMunicipalityIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"pelmo/512345"_s));
    QFile db(dir.filePath(u"pelmo/512345/pelmo.add"_s));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.close();
    auto adsIni = [&](const QByteArray &entry) {
        QFile f(dir.filePath(u"ads.ini"_s));
        f.open(QIODevice::WriteOnly);
        f.write("[Databases]\r\nPelmo=" + entry + "\r\n");
        return f.fileName();
    };
    const QByteArray other = dir.filePath(u"pelmo/599999/pelmo.add"_s).toUtf8();
    EXPECT_TRUE(CMainCommands::registerDatabaseFound(adsIni(other + ";D;"), u"512345"_s));
    EXPECT_FALSE(CMainCommands::registerDatabaseFound(adsIni(other + ";D;"), u"512346"_s));
    EXPECT_FALSE(CMainCommands::registerDatabaseFound(adsIni(other), u"512345"_s));
    EXPECT_FALSE(CMainCommands::registerDatabaseFound(QString(), u"512345"_s));
}

// Only a web address goes to the browser; a setting never opens a local file or another scheme.
TEST(MainCommandsBrowser, OnlyWebAddressesAreOpened)
{
    for (const char *address : {"", "file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "https://"})
        EXPECT_FALSE(CMainCommands::openInDefaultBrowser(QString::fromLatin1(address))) << address;
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"BasedConfig.ini"_s);
    EXPECT_EQ(CMainCommands::updatePageAddress(ini), CMainCommands::defaultUpdatePageAddress());
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[KontrolaAktualizacii]\r\nadresa=https://example.org/nove\r\n");
    f.close();
    EXPECT_EQ(CMainCommands::updatePageAddress(ini), u"https://example.org/nove"_s);
}

// The Windows register's tree item looks for the register's database of the organisation's own
// municipality: without it message 64 (code "064") and no window; with it the residents' data window.
TEST_F(MainCommands, RegisterItemNeedsTheRegistersDatabase)
{
    writeFile(u"INI/BasedConfig.ini"_s,
              "[ImportZEO]\r\nvalue=True\r\n[ImportZPelmo]\r\nadsini=" + path(u"register/ads.ini"_s).toUtf8() + "\r\n");
    startOnDemo();
    const auto found = window->TV->findItems(u"Údaje (Obyv)"_s, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    window->TV->setCurrentItem(found.first());
    const QString kod = CGlobalVar::instance().getkodObce();
    ASSERT_EQ(kod.size(), 6);
    // The configuration names the database in another municipality's folder.
    writeFile(u"register/ads.ini"_s, "[Databases]\r\nPelmo=" + path(u"register/000000/pelmo.add"_s).toUtf8() + ";D;\r\n");

    QStringList shown;
    {
        ModalDriver driver;
        driver.then("TFErrorMsg", recordText(shown));
        window->controlTVList();
        EXPECT_TRUE(driver.done());
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(CErrorText::instance().getErrorMsg(64))) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith(u"064"_s)) << shown.first().toStdString();

    writeFile(u"register/"_s + kod + u"/pelmo.add"_s, QByteArray());
    ModalDriver driver;
    driver.then("TFUdajeDOS", closeWindow());
    window->controlTVList();
    EXPECT_TRUE(driver.done());
}

// The code-list items of the tenants' side open their windows modally over the main window.
TEST_F(MainCommands, RecipientAccountsAndOrganisationItemsOpenTheirWindows)
{
    startOnDemo();
    QStringList opened;
    auto record = [&opened](QWidget *w) {
        opened << QString::fromLatin1(w->metaObject()->className()) + (w->parentWidget() ? u"/owned"_s : QString());
        w->close();
    };
    ModalDriver driver;
    driver.then("TForm_Prijemca", record).then("TFOrgatnizacia", record);
    for (int position : {30, 31}) {
        window->TV->setCurrentItem(window->treeItemAt(position));
        window->controlTVList();
    }
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
    EXPECT_EQ(opened, (QStringList{u"TForm_Prijemca/owned"_s, u"TFOrgatnizacia/owned"_s}));
}

// A double click on the "Dlžník" legend opens the debtors list; the contract chosen there becomes the
// contract list's current row. Closing it without a choice leaves the row where it was.
TEST_F(MainCommands, DebtorChosenInTheLegendsListIsLocated)
{
    startOnDemo();
    fillCodeLists();
    sql(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Novák Ján'), (2, 'Malá Eva')"_s);
    for (int id : {1, 2}) {
        sql(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, Splatnost, PoplatokNaRok, "
            "PracovnaSadzb, Predpis) VALUES (?, ?, '2015-01-01', '2034-12-31', '2015-01-01', '2015-02-01', 20, 10, 200)"_s,
            {id, id});
        sql(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (?, ?, ?, ?, '2015-01-01')"_s,
            {id, QString::number(id) + u"/2015"_s, id, id});
        sql(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) "
            "VALUES (?, 1, 'A', '1', ?, 'H1', ?)"_s,
            {id, id, id});
    }
    auto *contracts = static_cast<CListPage *>(window->listPage(ListPageId::Zmluva));
    ASSERT_TRUE(waitFor([&] { return contracts->listRowCount() == 2; }));
    ASSERT_TRUE(window->Zmluva());
    contracts->setCurrentRow(0);
    const QVariant first = contracts->currentId();

    auto doubleClick = [&] {
        QWidget *legend = contracts->legendDlznik;
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(3, 3), legend->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(legend, &e);
    };
    ModalDriver driver;
    driver
        .then("TFDlznik",
              [](QWidget *w) {
                  auto *d = static_cast<TFDlznik *>(w);
                  ASSERT_TRUE(waitUntil([d] { return !d->isLoading(); }));
                  QAbstractItemModel *m = d->grid()->model();
                  for (int r = 0; r < m->rowCount(); ++r)
                      if (d->list().value(r, u"Cislo"_s).toString() == u"2/2015"_s)
                          d->grid()->setCurrentIndex(m->index(r, 1));
                  d->choose();
              })
        .then("TFDlznik", closeWindow())
        .then("TFHladatZmluvyPodlaZosnly", closeWindow());
    doubleClick();
    EXPECT_EQ(contracts->currentId().toLongLong(), 2);
    contracts->setCurrentRow(0);
    doubleClick();
    EXPECT_EQ(contracts->currentId(), first);
    // The popup's search by a buried person opens its window the same way.
    contracts->actHladatPodlaZosnulych->setEnabled(true);
    contracts->actHladatPodlaZosnulych->trigger();
    EXPECT_EQ(contracts->currentId(), first);
    EXPECT_TRUE(driver.done()) << driver.pending().join(',').toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
}
