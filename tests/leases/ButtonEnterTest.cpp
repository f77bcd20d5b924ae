#include "CButtonFocus.h"
#include "EventWait.h"
#include "LeasesDbTest.h"
#include "ModalAnswer.h"
#include "TFAddEditCintoriny.h"
#include "TFAddEditTypHrobov.h"
#include "TFCintoriny.h"
#include "TFOrgatnizacia.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ButtonEnter : public LeasesDbTest {
protected:
    void fillOrganisation() override { ASSERT_TRUE(home.installShipped(u"CSV/ErroTextRiesenie.csv"_s)); }
};

// Whether the style draws the button as focused with its frame, as it paints it now.
bool showsFocusFrame(QPushButton *b)
{
    QStyleOptionButton o;
    o.initFrom(b);
    return (o.state & QStyle::State_HasFocus) && (o.state & QStyle::State_KeyboardFocusChange);
}

} // namespace

// In every window a clerk who moved to a button presses it with Enter, and the button shows its focus
// frame: the buttons the clerks named, each in its own window after the fields a clerk fills first, each
// press doing what a click does (saving the cemetery and closing its editor, opening the editor of a new
// row, or running the organisation record's save checks, which refuse it without the mayor's name).
TEST_P(ButtonEnter, EnterPressesTheFocusedButtonInEveryWindow)
{
    CButtonFocus::install(*qApp);
    // The window, its button and the fields filled before the button is reached, with their texts.
    struct Opened {
        std::unique_ptr<QWidget> window;
        QPushButton *button;
        QList<std::pair<QLineEdit *, QString>> typed;
    };
    struct Case {
        const char *name;
        std::function<Opened()> open;
        const char *opens; // the class of the window the press shows; null: the press closes the window
    };
    const Case cases[] = {
        {"cemetery editor's Uložiť",
         [&] {
             auto *w = new TFAddEditCintoriny(*dm);
             w->add();
             return Opened{std::unique_ptr<QWidget>(w), w->ulozitButton(),
                           {{w->editCislo(), u"7"_s}, {w->editNazov(), u"Horny"_s}, {w->editAdresa(), u"Cesta 2"_s}}};
         },
         nullptr},
        {"cemetery list's Pridať",
         [&] {
             auto *w = new TFCintoriny(*dm);
             return Opened{std::unique_ptr<QWidget>(w), w->pridatButton(), {}};
         },
         "TFAddEditCintoriny"},
        {"grave type's rate Pridať",
         [&] {
             auto *w = new TFAddEditTypHrobov(*dm);
             w->add();
             return Opened{std::unique_ptr<QWidget>(w), w->ratePridat(), {{w->editTyp(), u"U1"_s}, {w->editPopis(), u"urnove"_s}}};
         },
         "TFAddEditTypHrobovSadzby"},
        {"organisation record's Uložiť",
         [&] {
             auto *w = new TFOrgatnizacia(*dm);
             w->openDB();
             return Opened{std::unique_ptr<QWidget>(w), w->ulozit(), {{w->edit(TFOrgatnizacia::Field::Obec), u"Lucky"_s}}};
         },
         "TFErrorMsg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoModalWindow shown;
        Opened o = c.open();
        o.window->show();
        QApplication::setActiveWindow(o.window.get());
        ASSERT_TRUE(waitUntil([&] { return o.window->isActiveWindow(); }));
        for (const auto &typed : o.typed) {
            QLineEdit *field = typed.first;
            QTest::mouseClick(field, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
            QTest::keyClicks(field, typed.second);
        }
        ASSERT_TRUE(o.button->isEnabled());
        o.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return o.button->hasFocus(); }));
        EXPECT_TRUE(showsFocusFrame(o.button));
        ASSERT_EQ(shown.shown(), QStringList());
        QSignalSpy pressed(o.button, &QPushButton::clicked);
        QTest::keyClick(o.button, Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);
        if (c.opens) {
            ASSERT_EQ(shown.shown().size(), 1) << shown.shown().join(u'\n').toStdString();
            EXPECT_TRUE(shown.shown().first().startsWith(QLatin1String(c.opens))) << shown.shown().first().toStdString();
        } else {
            EXPECT_EQ(shown.shown(), QStringList());
            EXPECT_FALSE(o.window->isVisible());
        }
        o.window->hide();
    }
    EXPECT_EQ(scalar(u"SELECT Nazov FROM Cintorin"_s).toString(), u"Horny"_s);
}

KOLVARY_BOTH_ENGINES(ButtonEnter);
