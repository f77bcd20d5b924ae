#include "CQuestionDialog.h"
#include "COneLineFields.h"
#include "CWorkingTableModel.h"
#include "CodeListFixture.h"
#include "ModalAnswer.h"
#include "ModalDriver.h"
#include "TFAddEditCintoriny.h"
#include "TFAddEditTypHrobov.h"
#include "TFAddEditTypHrobovSadzby.h"
#include "TFCintoriny.h"
#include "TFErrorMsg.h"
#include "TFTypyHrobov.h"
#include "TZmazanie.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableView>

namespace {

// Records the texts of the error windows shown while it lives and closes them.
class ErrorWindows {
public:
    ErrorWindows()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *w = qobject_cast<TFErrorMsg *>(QApplication::activeModalWidget());
            if (w && w->isVisible() && w != m_last) {
                m_last = w;
                texts << w->labelText();
                w->accept();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
    QPointer<TFErrorMsg> m_last;
};

void focus(QWidget *w)
{
    w->setFocus();
    QApplication::processEvents();
}

class CodeListWindows : public CodeListTest {
protected:
    void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
};

// A number another cemetery has is refused and the editor stays open; the cemetery's own number is
// no duplicate when it is edited.
TEST_P(CodeListWindows, CemeteryEditorRefusesADuplicateNumber)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 5, 'Starý', 'Hlavná 1')");
    ErrorWindows errors;
    {
        TFAddEditCintoriny w(*dm);
        w.add();
        showActive(w);
        w.editCislo()->setText("5");
        w.editNazov()->setText("Nový");
        w.editAdresa()->setText("Cesta 2");
        w.ulozitButton()->click();
        ASSERT_EQ(errors.texts.size(), 1);
        EXPECT_TRUE(errors.texts.at(0).startsWith("Číslo: Duplicita !!")) << errors.texts.at(0).toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(rowCount("Cintorin"), 1);
        w.editCislo()->setText("6");
        w.ulozitButton()->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin WHERE Cislo = 6").toString(), "Nový");
    }
    TFAddEditCintoriny w(*dm);
    w.edit("1", "5", "Starý", "Hlavná 1");
    showActive(w);
    EXPECT_TRUE(w.editCislo()->isReadOnly());
    w.editNazov()->setText("Premenovaný");
    w.ulozitButton()->click();
    EXPECT_EQ(errors.texts.size(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin WHERE ID = 1").toString(), "Premenovaný");
}

// An address pasted from a letter or a spreadsheet into a one-line field gets a blank for each line
// break and tab, wherever in the field it is pasted, and none for those the field's text ends with, and
// is stored so: the lists, letters and CSV rows made from it do not break there, nor end in a blank.
TEST_P(CodeListWindows, PastedLineBreaksAndTabsBecomeBlanks)
{
    COneLineFields::install(*qApp); // as the program's application does
    struct Case {
        const char *what;
        QString pasted;
        QString shown;
    };
    const Case cases[] = {
        {"a line break", QStringLiteral("Hlavná 5\n940 01"), QStringLiteral("Hlavná 5 940 01")},
        {"a Windows line break", QStringLiteral("Hlavná 5\r\n940 01\r\n"), QStringLiteral("Hlavná 5 940 01")},
        {"lines of a letter, the last one ended", QStringLiteral("Partizánska 21\n949 01 Nitra\nSlovensko\n"),
         QStringLiteral("Partizánska 21 949 01 Nitra Slovensko")},
        {"an old Mac line break and tabs", QStringLiteral("Hlavná\t5\r940\t01"), QStringLiteral("Hlavná 5 940 01")},
        {"one line", QStringLiteral("Hlavná 5, 940 01"), QStringLiteral("Hlavná 5, 940 01")},
    };
    ModalDriver none;
    none.then("-", {});
    TFAddEditCintoriny w(*dm);
    w.add();
    showActive(w);
    QTest::mouseClick(w.editCislo(), Qt::LeftButton);
    QTest::keyClicks(w.editCislo(), "8");
    QTest::mouseClick(w.editNazov(), Qt::LeftButton);
    QTest::keyClicks(w.editNazov(), "Novy");
    QLineEdit *adresa = w.editAdresa();
    QTest::mouseClick(adresa, Qt::LeftButton);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(adresa, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(adresa, Qt::Key_Delete);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(adresa, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(adresa->text(), c.shown);
        EXPECT_EQ(adresa->cursorPosition(), c.shown.size());
    }
    // Pasted into the middle, before what follows.
    QTest::keyClick(adresa, Qt::Key_Home);
    QGuiApplication::clipboard()->setText(QStringLiteral("Cintorín\r\n"));
    QTest::keyClick(adresa, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(adresa->text(), QStringLiteral("Cintorín Hlavná 5, 940 01"));
    EXPECT_EQ(adresa->cursorPosition(), 9);
    QGuiApplication::clipboard()->setText(QStringLiteral("\tnad\n"));
    QTest::keyClick(adresa, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(adresa->text(), QStringLiteral("Cintorín  nad Hlavná 5, 940 01"));
    QTest::mouseClick(w.ulozitButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT Adresa FROM Cintorin WHERE Cislo = 8").toString(), QStringLiteral("Cintorín  nad Hlavná 5, 940 01"));
}

// Closing: unchanged closes without a question; changed asks, Abort stays, No leaves the row as it was.
TEST_P(CodeListWindows, CemeteryEditorAsksOnlyWhenChanged)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 5, 'Starý', 'Hlavná 1')");
    TFAddEditCintoriny w(*dm);
    w.edit("1", "5", "Starý", "Hlavná 1");
    showActive(w);
    w.koniecButton()->click();
    EXPECT_FALSE(w.isVisible());

    showActive(w);
    w.editNazov()->setText("Iný");
    QString asked;
    {
        ModalAnswer<CQuestionDialog> stay([&](CQuestionDialog *q) {
            asked = q->text();
            q->button(CQuestionDialog::Answer::Abort)->click();
        });
        w.koniecButton()->click();
        EXPECT_TRUE(stay.answered());
    }
    EXPECT_EQ(asked, "Skutočne zmeniť údaje?");
    EXPECT_TRUE(w.isVisible());
    ModalAnswer<CQuestionDialog> leave([](CQuestionDialog *q) { q->button(CQuestionDialog::Answer::No)->click(); });
    w.koniecButton()->click();
    EXPECT_TRUE(leave.answered());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar("SELECT Nazov FROM Cintorin WHERE ID = 1").toString(), "Starý");
}

// Passing through every field of a stored cemetery by Tab and leaving by "Koniec" asks nothing and
// writes nothing, nor does a new cemetery left without a key typed.
TEST_P(CodeListWindows, CemeteryPassedThroughByTabAsksNothing)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 5, 'Starý', 'Hlavná 1')");
    const QVariant stamp = scalar("SELECT ModifyDate FROM Cintorin WHERE ID = 1");
    ModalDriver none;
    none.then("-", {});
    {
        TFAddEditCintoriny w(*dm);
        w.edit("1", "5", "Starý", "Hlavná 1");
        showActive(w);
        QTest::mouseClick(w.editNazov(), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::mouseClick(w.koniecButton(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    {
        TFAddEditCintoriny w(*dm);
        w.add();
        showActive(w);
        QTest::mouseClick(w.koniecButton(), Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(none.unexpected().isEmpty()) << none.unexpected().join('\n').toStdString();
    EXPECT_EQ(rowCount("Cintorin"), 1);
    EXPECT_EQ(scalar("SELECT ModifyDate FROM Cintorin WHERE ID = 1"), stamp);
}

// "5" and "5,3" left towards the rate field complete to dates of this month and year; an empty date
// left towards the rate gets today's date.
TEST_P(CodeListWindows, RateEditorCompletesTypedDates)
{
    CTypHrobovEditor type(*dm);
    type.add();
    const QDate today = QDate::currentDate();
    for (const auto &[typed, expected] :
         {std::pair<QString, QString>{"5", "05." + today.toString("MM.yyyy")},
          std::pair<QString, QString>{"5,3", "05.03." + today.toString("yyyy")},
          std::pair<QString, QString>{"", today.toString("dd.MM.yyyy")}}) {
        TFAddEditTypHrobovSadzby w(type.rates());
        w.add("A");
        showActive(w);
        focus(w.editDatum());
        w.editDatum()->setText(typed);
        focus(w.editSadzbaEUR());
        EXPECT_EQ(w.editDatum()->text(), expected) << typed.toStdString();
    }
}

// A rate typed as -12 or 0 is refused with a message when saved, and the editor stays open with
// nothing added; 12 then passes and is added.
TEST_P(CodeListWindows, RateEditorRefusesARateNotAboveZero)
{
    CTypHrobovEditor type(*dm);
    type.add();
    for (const char *typed : {"-12", "0"}) {
        SCOPED_TRACE(typed);
        ErrorWindows errors;
        TFAddEditTypHrobovSadzby w(type.rates());
        w.add("A");
        showActive(w);
        ASSERT_TRUE(waitUntil([&] { return w.editDatum()->hasFocus(); }));
        QTest::keyClicks(w.editDatum(), "1.1.2020");
        QTest::keyClick(w.editDatum(), Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return w.editSadzbaEUR()->hasFocus(); }));
        QTest::keyClicks(w.editSadzbaEUR(), typed);
        QTest::mouseClick(w.ulozitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !errors.texts.isEmpty(); }));
        EXPECT_TRUE(errors.texts.at(0).contains(", musí byť väčšia ako 0!!")) << errors.texts.at(0).toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(type.rates().rowCount(), 0);
        // The refused rate has the focus back, so the clerk types the right one over it.
        EXPECT_TRUE(waitUntil([&] { return isFocusOfItsWindow(w.editSadzbaEUR()); }));
        // Saved from the closing question ("Koniec", then Yes), where leaving the field checks nothing,
        // the refusal puts the focus back into the rate too.
        const qsizetype beforeClosing = errors.texts.size();
        {
            ModalAnswer<CQuestionDialog> save([](CQuestionDialog *q) { q->button(CQuestionDialog::Answer::Yes)->click(); });
            QTest::mouseClick(w.koniecButton(), Qt::LeftButton);
            EXPECT_TRUE(save.wait());
        }
        EXPECT_TRUE(waitUntil([&] { return errors.texts.size() > beforeClosing; }));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(waitUntil([&] { return isFocusOfItsWindow(w.editSadzbaEUR()); }))
            << (w.focusWidget() ? w.focusWidget()->metaObject()->className() : "none");
        if (QLatin1String(typed) == QLatin1String("0")) {
            const qsizetype refusals = errors.texts.size();
            QTest::keyClick(w.editSadzbaEUR(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w.editSadzbaEUR(), "12");
            QTest::mouseClick(w.ulozitButton(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return type.rates().rowCount() == 1; }));
            EXPECT_EQ(errors.texts.size(), refusals);
        }
    }
}

// Each code-list editor opens with the keyboard in its first field, and Tab goes through the fields in
// their order, so what a clerk types at once lands in the record and not on a button.
TEST_P(CodeListWindows, EditorsOpenInTheirFirstFieldAndTabFollowsTheFields)
{
    CTypHrobovEditor type(*dm);
    type.add();
    TFAddEditCintoriny cemetery(*dm);
    cemetery.add();
    TFAddEditTypHrobov graveType(*dm);
    graveType.add();
    TFAddEditTypHrobovSadzby rate(type.rates());
    rate.add("A");
    struct Case {
        const char *name;
        QDialog *window;
        QList<QLineEdit *> fields;
        QStringList typed;
        QWidget *afterFields;
    };
    const Case cases[] = {
        {"cemetery", &cemetery, {cemetery.editCislo(), cemetery.editNazov(), cemetery.editAdresa()},
         {"7", "Horny", "Cesta 2"}, cemetery.ulozitButton()},
        {"grave type", &graveType, {graveType.editTyp(), graveType.editPopis()}, {"U1", "urnove miesto"},
         graveType.ratePridat()},
        {"rate", &rate, {rate.editDatum(), rate.editSadzbaEUR()}, {"01.01.2020", "12"}, rate.ulozitButton()},
    };
    const auto focused = [] {
        QWidget *f = QApplication::focusWidget();
        return f ? QString::fromLatin1(f->metaObject()->className()) + ' ' + f->objectName() : QString("none");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoModalWindow messages;
        showActive(*c.window);
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            QLineEdit *field = c.fields.at(i);
            ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }))
                << field->objectName().toStdString() << " has no focus; it is in " << focused().toStdString();
            QTest::keyClicks(QApplication::focusWidget(), c.typed.at(i));
            EXPECT_EQ(field->text(), c.typed.at(i));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_TRUE(waitUntil([&c] { return c.afterFields->hasFocus(); })) << focused().toStdString();
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.shown().join('\n').toStdString();
        c.window->hide();
    }
}

// An existing cemetery keeps its number (grave places refer to it by number): its editor opens in the
// name, the first field that can be typed into, not in the read-only number.
TEST_P(CodeListWindows, EditedCemeteryOpensInItsName)
{
    TFAddEditCintoriny w(*dm);
    w.edit("1", "5", "Starý", "Hlavná 1");
    NoModalWindow messages;
    showActive(w);
    EXPECT_TRUE(w.editCislo()->isReadOnly());
    EXPECT_TRUE(waitUntil([&w] { return w.editNazov()->hasFocus(); }));
    QTest::keyClicks(w.editNazov(), "Novy");
    EXPECT_EQ(w.editNazov()->text(), "Novy");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.shown().join('\n').toStdString();
    w.hide();
}

// A type added through its editor with three rates (each through the rate editor), saved, and
// opened again from the list shows the three rates and the latest as its current rate.
TEST_P(CodeListWindows, TypeWithThreeRatesSavedAndReopened)
{
    ErrorWindows errors;
    TFTypyHrobov list(*dm);
    EXPECT_FALSE(list.editButton()->isEnabled());
    EXPECT_FALSE(list.vymazatButton()->isEnabled());

    ModalAnswer<TFAddEditTypHrobov> added([](TFAddEditTypHrobov *w) {
        w->editTyp()->setText("U1");
        w->editPopis()->setText("urnové miesto");
        for (const auto &[datum, eur] : {std::pair{"1.1.2009", "5"}, std::pair{"1.1.2012", "10"},
                                         std::pair{"1.7.2010", "2.5"}}) {
            ModalAnswer<TFAddEditTypHrobovSadzby> rate([datum = QString(datum), eur = QString(eur)](auto *r) {
                r->editDatum()->setText(datum);
                r->editSadzbaEUR()->setText(eur);
                r->ulozitButton()->click();
            });
            w->ratePridat()->click();
            EXPECT_TRUE(rate.answered());
        }
        EXPECT_EQ(w->editSadzbaEUR()->text(), "10.000");
        EXPECT_EQ(w->editDatum()->text(), "01.01.2012");
        EXPECT_TRUE(w->ulozitButton()->isEnabled());
        w->ulozitButton()->click();
    });
    list.pridat();
    EXPECT_TRUE(added.answered());
    EXPECT_TRUE(errors.texts.isEmpty()) << errors.texts.join("|").toStdString();
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.current("Typ").toString(), "U1");
    EXPECT_EQ(list.current("Datum").toString(), "01.01.2012");
    EXPECT_EQ(scalar("SELECT SadzbaSKK FROM TypHrobov").toString(), "301.26");
    EXPECT_EQ(scalar("SELECT SadzbaSKK FROM TypHrobovSadzby WHERE SadzbaEUR = '10.000'").toString(), "301.260");

    int rates = -1;
    QString current;
    ModalAnswer<TFAddEditTypHrobov> reopened([&](TFAddEditTypHrobov *w) {
        rates = w->ratesGrid()->model()->rowCount();
        current = w->editSadzbaEUR()->text() + " " + w->editDatum()->text();
        EXPECT_FALSE(w->ulozitButton()->isEnabled());
        w->koniecButton()->click();
    });
    list.editCurrent();
    EXPECT_TRUE(reopened.answered());
    EXPECT_EQ(rates, 3);
    EXPECT_EQ(current, "10.000 01.01.2012");
}

// A failure in the middle of the save is shown, keeps the editor open and writes nothing.
TEST_P(CodeListWindows, FailedTypeSaveKeepsTheEditorOpenAndWritesNothing)
{
    failRatesOf("13.000");
    ErrorWindows errors;
    TFAddEditTypHrobov w(*dm);
    w.add();
    showActive(w);
    w.editTyp()->setText("F");
    w.editPopis()->setText("padá");
    for (const char *eur : {"1", "13"}) {
        ModalAnswer<TFAddEditTypHrobovSadzby> rate([eur](TFAddEditTypHrobovSadzby *r) {
            r->editDatum()->setText(eur == QLatin1String("1") ? "1.1.2010" : "1.1.2011");
            r->editSadzbaEUR()->setText(eur);
            r->ulozitButton()->click();
        });
        w.ratePridat()->click();
    }
    ASSERT_EQ(w.ratesGrid()->model()->rowCount(), 2);
    w.ulozitButton()->click();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts.at(0).contains("TFAddEditTypHrobov.ulozitUdaje")) << errors.texts.at(0).toStdString();
    EXPECT_TRUE(errors.texts.at(0).contains("???"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(rowCount("TypHrobov"), 0);
    EXPECT_EQ(rowCount("TypHrobovSadzby"), 0);
}

// Deleting a cemetery a grave place refers to shows message 60 and deletes nothing; without places
// the confirmed deletion runs and the list is rebuilt.
TEST_P(CodeListWindows, CemeteryDeletionFromTheList)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 4, 'Horný', 'A')");
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (2, 10, 'Dolný', 'B')");
    exec("INSERT INTO HroboveMiesta (ID, CintorinCislo) VALUES (1, 4)");
    ErrorWindows errors;
    TFCintoriny list(*dm);
    ASSERT_EQ(list.model()->rowCount(), 2);
    ASSERT_TRUE(list.selectId(1));
    list.vymazatCurrent();
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts.at(0).startsWith(message(60))) << errors.texts.at(0).toStdString();
    EXPECT_TRUE(errors.texts.at(0).endsWith("60"));
    EXPECT_EQ(rowCount("Cintorin"), 2);
    EXPECT_EQ(rowCount("HroboveMiesta"), 1);

    ASSERT_TRUE(list.selectId(2));
    QString asked;
    ModalAnswer<CQuestionDialog> confirm([&](CQuestionDialog *q) {
        asked = q->text();
        q->button(CQuestionDialog::Answer::Yes)->click();
    });
    list.vymazatCurrent();
    EXPECT_TRUE(confirm.answered());
    EXPECT_TRUE(asked.startsWith("Pozor ! Vymazaním cintorína"));
    EXPECT_EQ(errors.texts.size(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cintorin WHERE ID = 2").toInt(), 0);
    EXPECT_EQ(list.model()->rowCount(), 1);
}

// While the deletion question waits for its answer, another user puts a grave place of a new contract
// into the cemetery: the confirmed deletion is refused with message 60 and takes none of that user's
// rows with it.
TEST_P(CodeListWindows, CemeteryTakenWhileTheQuestionWaitsIsNotDeleted)
{
    exec("INSERT INTO Cintorin (ID, Cislo, Nazov, Adresa) VALUES (1, 4, 'Horný', 'A')");
    ErrorWindows errors;
    TFCintoriny list(*dm);
    ASSERT_TRUE(list.selectId(1));
    ModalAnswer<CQuestionDialog> confirm([this](CQuestionDialog *q) {
        exec("INSERT INTO Zmluva (ID, Cislo) VALUES (7, '7/2026')");
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, ZmluvaID) VALUES (1, 4, 7)");
        q->button(CQuestionDialog::Answer::Yes)->click();
    });
    list.vymazatCurrent();
    EXPECT_TRUE(confirm.answered());
    ASSERT_EQ(errors.texts.size(), 1);
    EXPECT_TRUE(errors.texts.at(0).startsWith(message(60))) << errors.texts.at(0).toStdString();
    EXPECT_EQ(rowCount("Cintorin"), 1);
    EXPECT_EQ(rowCount("HroboveMiesta"), 1);
    EXPECT_EQ(rowCount("Zmluva"), 1);
}

// An empty list offers only "Pridať"; a cemetery added through the editor (key P in the grid) shows
// at once, in the order of the numbers, and E edits the current row.
TEST_P(CodeListWindows, CemeteryListAddsAndEditsInNumberOrder)
{
    TFCintoriny list(*dm);
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_TRUE(list.pridatButton()->isEnabled());
    EXPECT_FALSE(list.editButton()->isEnabled());
    EXPECT_FALSE(list.vymazatButton()->isEnabled());
    auto press = [&list](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list.grid(), &e);
    };
    auto addCemetery = [&press](const QString &cislo, const QString &nazov) {
        ModalAnswer<TFAddEditCintoriny> editor([cislo, nazov](TFAddEditCintoriny *w) {
            w->editCislo()->setText(cislo);
            w->editNazov()->setText(nazov);
            w->editAdresa()->setText("Adresa");
            w->ulozitButton()->click();
        });
        press(Qt::Key_P);
        EXPECT_TRUE(editor.answered());
    };
    addCemetery("10", "Desiaty");
    addCemetery("9", "Deviaty");
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(list.current("Nazov").toString(), "Deviaty");
    EXPECT_EQ(list.model()->value(0, "Cislo").toInt(), 9);
    EXPECT_EQ(list.model()->value(1, "Cislo").toInt(), 10);
    EXPECT_EQ(scalar("SELECT ID FROM Cintorin WHERE Cislo = 10").toInt(), 1);
    EXPECT_TRUE(list.editButton()->isEnabled());

    QString editedNumber;
    ModalAnswer<TFAddEditCintoriny> edited([&editedNumber](TFAddEditCintoriny *w) {
        editedNumber = w->editCislo()->text();
        w->editNazov()->setText("Deviaty opravený");
        w->ulozitButton()->click();
    });
    press(Qt::Key_E);
    EXPECT_TRUE(edited.answered());
    EXPECT_EQ(editedNumber, "9");
    EXPECT_EQ(list.current("Nazov").toString(), "Deviaty opravený");
    EXPECT_EQ(list.model()->rowCount(), 2);
}

// The runner's window counts the statements, shows a failure and closes itself either way.
TEST_P(CodeListWindows, DeletionWindowCountsAndCloses)
{
    exec("INSERT INTO Cintorin (ID, Cislo) VALUES (1, 1)");
    ErrorWindows errors;
    TZmazanie one(*dm);
    one.setSqlTextList({{SqlStatement("DELETE FROM Cintorin WHERE ID = ?", {1})}});
    one.exec();
    EXPECT_EQ(one.celkomLabel()->text(), "1");
    EXPECT_EQ(one.pocetLabel()->text(), "1");
    EXPECT_TRUE(one.failure().isEmpty());
    EXPECT_EQ(rowCount("Cintorin"), 0);

    TZmazanie failing(*dm);
    failing.setSqlTextList({{SqlStatement("DELETE FROM NoSuchTable")}});
    failing.exec();
    EXPECT_FALSE(failing.failure().isEmpty());
    EXPECT_EQ(failing.pocetLabel()->text(), "0");
    EXPECT_EQ(errors.texts.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, CodeListWindows, ::testing::Values(DbEngine::SQLite), engineParamName);

} // namespace
