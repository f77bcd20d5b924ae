/*
 * Sends synthetic key presses straight to form fields and checks which characters end up in their
 * text. Because the events go through QApplication::sendEvent to a given widget, no window has to
 * be shown or hold the focus. The text left in a field tells what the form dropped, replaced or
 * emptied.
 */
#include "CDeceasedPageForm.h"
#include "CGravePlaceForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The character travels in the event's text and the key code stays 0. One event per
        // character lets the form judge each by itself.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void key(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(PageFormKeys, DigitsDatesAndDepth)
{
    CDeceasedPageForm form;
    QLineEdit *psc = form.field("PSC");
    type(psc, "9a0 3");
    EXPECT_EQ(psc->text(), QStringLiteral("903"));
    QLineEdit *date = form.field("DatumUmrtia");
    type(date, "1,2,2001");
    EXPECT_EQ(date->text(), QStringLiteral("1.2.2001"));
    QLineEdit *depth = form.field("Hlbka");
    type(depth, "1,5m");
    EXPECT_EQ(depth->text(), QStringLiteral("1.5"));

    form.setRestrictedKeys(false); // the contract's window restricts nothing
    type(psc, "x");
    EXPECT_EQ(psc->text(), QStringLiteral("903x"));
}

TEST(PageFormKeys, EscEmptiesTheBirthNumberOrADatePair)
{
    CDeceasedPageForm form;
    form.setValues({{"RodCislo1", "500101"}, {"RodCislo2", "1234"}, {"DatumNarod", "01.01.1950"}, {"NarodRok", "1950"},
                    {"Meno", "Anna"}});
    int emptied = 0;
    QObject::connect(&form, &CDeceasedPageForm::emptiedByEscape, [&] { ++emptied; });
    // Escape in the second half clears the first half too. One press gives one signal however many
    // fields it empties, so two presses count 2.
    key(form.field("RodCislo2"), Qt::Key_Escape);
    EXPECT_TRUE(form.field("RodCislo1")->text().isEmpty());
    EXPECT_TRUE(form.field("RodCislo2")->text().isEmpty());
    key(form.field("NarodRok"), Qt::Key_Escape);
    EXPECT_TRUE(form.field("DatumNarod")->text().isEmpty());
    EXPECT_EQ(form.field("Meno")->text(), QStringLiteral("Anna"));
    EXPECT_EQ(emptied, 2);
}

TEST(PageFormKeys, GraveNumberTakesDigitsOnly)
{
    CGravePlaceForm form;
    type(form.cislo(), "1x2");
    EXPECT_EQ(form.cislo()->text(), QStringLiteral("12"));
    // The section takes letters and a hyphen, unlike the number beside it.
    type(form.sekcia(), "A-1");
    EXPECT_EQ(form.sekcia()->text(), QStringLiteral("A-1"));
}

} // namespace
