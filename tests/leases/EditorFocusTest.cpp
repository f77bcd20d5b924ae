#include "COrganizaciaRecord.h"
#include "CQuestionDialog.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "EventWait.h"
#include "TFNajomnikEdit.h"
#include "TFOrgatnizacia.h"
#include "TFZmluva.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Three editing windows over one organisation: the contract 3 of tenant 4 with its place and period,
// that tenant, and the organisation's record.
class EditorFocus : public LeasesDbTest {
protected:
    void fillOrganisation() override
    {
        typeA();
        exec(u"INSERT INTO Najomnik (ID, MenoPriezvisko, RodCislo1, RodCislo2, CisloOP, PSC, Obec, SupisneCislo) "
             "VALUES (4, 'Starý Peter', '500101', '123', 'EA1', '85101', 'Bratislava', 5)"_s);
        exec(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (3, '3/2020', 4, 6, '2020-01-01')"_s);
        exec(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, PocetPochov, ZmluvaID) "
             "VALUES (1, 1, 'S', 'R', 7, 'A', 2, 3)"_s);
        exec(u"INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, ZmluvaID) "
             "VALUES (6, '2020-01-01', '2029-12-31', 10, '2020-01-01', 3)"_s);
    }
};

// A window to test, with the field that is refused once it is emptied and the window's closing button.
struct Editor {
    std::unique_ptr<QDialog> window;
    QLineEdit *field = nullptr;
    QPushButton *koniec = nullptr;
};

bool activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, kEventWaitMs);
}

} // namespace

// In every editor a field refused as it is left by Tab keeps the focus once its message is answered,
// and so does a field refused by the save checks that "Koniec" + "Yes" runs: the clerk corrects it
// where it is instead of hunting for it. Before, the contract, tenant and organisation windows left the
// focus on the next field or where the save was started.
TEST_P(EditorFocus, RefusedFieldKeepsTheFocus)
{
    struct Case {
        const char *name;
        std::function<Editor()> open;
    };
    const Case cases[] = {
        {"contract",
         [&] {
             auto w = std::make_unique<TFZmluva>(*dm);
             w->openDB(u"3"_s, u"4"_s, QString(), 2);
             Editor e{nullptr, w->field(u"Obec"_s), w->button(u"close"_s)};
             e.window = std::move(w);
             return e;
         }},
        {"tenant",
         [&] {
             EXPECT_TRUE(dm->lockRecords(4, u"Najomnik"_s));
             auto w = std::make_unique<TFNajomnikEdit>(*dm);
             w->setNajomnikID(4);
             w->openDB();
             Editor e{nullptr, w->edit(CTenantChecks::Field::Obec), w->koniec()};
             e.window = std::move(w);
             return e;
         }},
        {"organisation",
         [&] {
             COrganizaciaRecord::Fields v;
             v.obec = u"Obec Lúčky"_s;
             v.menoPriezviskoStaros = u"Ján Starosta"_s;
             v.supisneCislo = u"12"_s;
             v.psc = u"03482"_s;
             v.ico = u"00312345"_s;
             v.dic = u"2020123456"_s;
             v.kodObce = u"510521"_s;
             COrganizaciaRecord::save(*dm, COrganizaciaRecord::load(conn).id, v);
             auto w = std::make_unique<TFOrgatnizacia>(*dm);
             w->openDB();
             Editor e{nullptr, w->edit(COrganizaciaRecord::Field::Obec), w->koniec()};
             e.window = std::move(w);
             return e;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e = c.open();
        ASSERT_TRUE(e.field && e.koniec);
        QWidget *w = e.window.get();
        if (!activate(w))
            GTEST_SKIP() << "the platform gives the window no focus";

        // Emptied and left by Tab: one message, and the focus stays in the field.
        QTest::mouseClick(e.field, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == e.field; }));
        QApplication::processEvents();
        QTest::keyClick(e.field, Qt::Key_Home);
        QTest::keyClick(e.field, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(e.field, Qt::Key_Backspace);
        ASSERT_TRUE(e.field->text().isEmpty());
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
            QTest::keyClick(e.field, Qt::Key_Tab);
            EXPECT_TRUE(waitUntil([&] { return driver.pending() == QStringList{u"-"_s}; }));
            EXPECT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
        }
        EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_EQ(w->focusWidget(), e.field);
        // Active again, the window gives the focus to that field.
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == e.field; }));

        // "Koniec" answered Yes: the save checks refuse the same field, which takes the focus again.
        shown.clear();
        {
            ModalDriver driver;
            driver
                .then("CQuestionDialog",
                      [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click(); })
                .then("TFErrorMsg",
                      [&shown](QWidget *m) {
                          shown << static_cast<TFErrorMsg *>(m)->labelText();
                          m->close();
                      })
                .then("-", {});
            QTest::mouseClick(e.koniec, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return driver.pending() == QStringList{u"-"_s}; }));
            EXPECT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
        }
        EXPECT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), e.field);
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == e.field; }));

        // Leaving it unchanged for "Koniec" and answering No closes the window.
        ModalDriver discard;
        discard.then("CQuestionDialog",
                     [](QWidget *q) { static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click(); });
        QTest::mouseClick(e.koniec, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !w->isVisible(); }));
        EXPECT_TRUE(discard.unexpected().isEmpty()) << discard.unexpected().join(u'\n').toStdString();
    }
}

KOLVARY_BOTH_ENGINES(EditorFocus);
