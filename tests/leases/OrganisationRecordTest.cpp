#include "CErrorText.h"
#include "COrganizaciaRecord.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "LeasesDbTest.h"
#include "ModalAnswer.h"
#include "ModalDriver.h"
#include "TFErrorMsg.h"
#include "TFOrgatnizacia.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using F = COrganizaciaRecord::Field;

namespace {
QString msg(int n) { return CErrorText::instance().getErrorMsg(n); }
}

// Field checks as the focus leaves: required numbers padded with zeros when they pass; an empty required
// number stays empty and keeps failing instead of turning into zeros.
TEST(OrganisationChecks, FieldsArePaddedOnlyWhenTheyPass)
{
    struct Case {
        F field;
        QString typed;
        QString shown; // the field afterwards
        QString text;  // empty: passes
    } cases[] = {
        {F::ICO, u"1234"_s, u"00001234"_s, {}},
        {F::ICO, QString(), QString(), u"ICO: "_s + msg(3) + u" a "_s + msg(10) + u"a 8 miestné!!"_s},
        {F::PSC, u"1234"_s, u"01234"_s, {}},
        {F::PSC, QString(), QString(), u"PSC: "_s + msg(3) + u" a "_s + msg(10) + u"a 5 miestné!!"_s},
        {F::DIC, u"123"_s, u"0000000123"_s, {}},
        {F::DIC, QString(), QString(), u"DIC: "_s + msg(3) + u" a "_s + msg(10) + u" a 10 miestné!!"_s},
        {F::KodObce, u"12345"_s, u"012345"_s, {}},
        {F::KodObce, QString(), QString(), u"Kód obce: "_s + msg(3) + u"a 6 miestné!!"_s},
        {F::KodObce, u"12a"_s, u"12a"_s, u"Kód obce: "_s + msg(3) + u"a 6 miestné!!"_s},
        {F::Obec, u"  "_s, u"  "_s, u"Meno organizátora: "_s + msg(3) + u" "_s},
        {F::MenoPriezviskoStaros, QString(), QString(), u"Meno starostu: "_s + msg(3) + u" "_s},
        {F::SupisneCislo, QString(), QString(), u"Súpisne číslo: "_s + msg(3) + u" a "_s + msg(10) + u"!!"_s},
        {F::SupisneCislo, u"7"_s, u"7"_s, {}},
        {F::OrientacCislo, QString(), QString(), {}},
    };
    for (const Case &c : cases) {
        COrganizaciaRecord::Fields v;
        v[c.field] = c.typed;
        const CFieldCheck r = COrganizaciaRecord::controlField(c.field, v);
        SCOPED_TRACE(c.typed.toStdString() + " in field " + std::to_string(int(c.field)));
        EXPECT_EQ(v[c.field], c.shown);
        EXPECT_EQ(r.passed, c.text.isEmpty());
        if (!r.passed) {
            EXPECT_EQ(r.text(), c.text);
            EXPECT_EQ(r.code, u"03"_s);
        }
    }
}

TEST(OrganisationChecks, SaveChecksRunInOrderAndPad)
{
    COrganizaciaRecord::Fields v;
    v.obec = u"Obec Lúčky"_s;
    v.supisneCislo = u"1"_s;
    EXPECT_EQ(COrganizaciaRecord::controllBeforePost(v).field, F::MenoPriezviskoStaros);
    v.menoPriezviskoStaros = u"Ján Starosta"_s;
    v.psc = u"1234"_s;
    const COrganizaciaRecord::Outcome o = COrganizaciaRecord::controllBeforePost(v);
    EXPECT_EQ(o.field, F::ICO);
    EXPECT_EQ(v.psc, u"01234"_s);
    v.ico = u"1234"_s;
    v.dic = u"99"_s;
    v.kodObce = u"5"_s;
    EXPECT_TRUE(COrganizaciaRecord::controllBeforePost(v).check.passed);
    EXPECT_EQ(v.ico, u"00001234"_s);
    EXPECT_EQ(v.kodObce, u"000005"_s);
}

class OrganisationRecord : public LeasesDbTest {};

// The first record of an empty table is stored with ID 1, an empty orientation number as NULL; a later
// save rewrites that row.
TEST_P(OrganisationRecord, FirstRecordGetsIdOneAndIsRewritten)
{
    COrganizaciaRecord::Loaded l = COrganizaciaRecord::load(conn);
    EXPECT_FALSE(l.id.has_value());
    COrganizaciaRecord::Fields v;
    v.obec = u"Obec Lúčky"_s;
    v.menoPriezviskoStaros = u"Ján Starosta"_s;
    v.supisneCislo = u"12"_s;
    v.psc = u"03482"_s;
    v.ico = u"00312345"_s;
    v.dic = u"2020123456"_s;
    v.kodObce = u"510521"_s;
    EXPECT_EQ(COrganizaciaRecord::save(*dm, l.id, v), 1);
    EXPECT_TRUE(scalar(u"SELECT OrientacCislo FROM tbOrganizacia WHERE ID = 1"_s).isNull());

    l = COrganizaciaRecord::load(conn);
    ASSERT_EQ(l.id, std::optional<qint64>(1));
    EXPECT_EQ(l.fields, v);
    v.orientacCislo = u"3"_s;
    v.ulica = u"Hlavná"_s;
    COrganizaciaRecord::save(*dm, l.id, v);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM tbOrganizacia"_s).toInt(), 1);
    EXPECT_EQ(COrganizaciaRecord::load(conn).fields, v);
}

// "Koniec" after a change, answered Yes with the mayor's name empty: the message names the mayor and
// the window stays open with nothing written.
TEST_P(OrganisationRecord, WindowKeepsOpenWhenTheCloseQuestionFindsAnEmptyMayor)
{
    TFOrgatnizacia w(*dm);
    w.openDB();
    w.show();
    EXPECT_FALSE(w.ulozit()->isEnabled());
    w.edit(F::Obec)->setText(u"Obec Lúčky"_s);
    w.edit(F::SupisneCislo)->setText(u"12"_s);
    EXPECT_TRUE(w.ulozit()->isEnabled());
    QStringList shown;
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", [](QWidget *q) {
            static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::Yes)->click();
        });
        driver.then("TFErrorMsg", [&](QWidget *m) {
            shown << static_cast<TFErrorMsg *>(m)->labelText();
            m->close();
        });
        w.close();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).startsWith(u"Meno starostu: "_s + msg(3) + u" "_s)) << shown.at(0).toStdString();
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM tbOrganizacia"_s).toInt(), 0);

    w.edit(F::MenoPriezviskoStaros)->setText(u"Ján Starosta"_s);
    w.edit(F::PSC)->setText(u"3482"_s);
    w.edit(F::ICO)->setText(u"312345"_s);
    w.edit(F::DIC)->setText(u"2020123456"_s);
    w.edit(F::KodObce)->setText(u"510521"_s);
    EXPECT_TRUE(w.save());
    EXPECT_EQ(scalar(u"SELECT ICO FROM tbOrganizacia WHERE ID = 1"_s).toString(), u"00312345"_s);
    EXPECT_EQ(scalar(u"SELECT PSC FROM tbOrganizacia WHERE ID = 1"_s).toString(), u"03482"_s);
}

// Escape leaves a field without its check for the control before "Koniec", then for the window, and
// only from there closes it (asking about the change first).
TEST_P(OrganisationRecord, EscapeStepsBackBeforeClosing)
{
    TFOrgatnizacia w(*dm);
    w.openDB();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kEventWaitMs));
    const auto escape = [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape); };
    // The window opens in the organisation's name, which must be filled before it is left.
    ASSERT_EQ(QApplication::focusWidget(), w.edit(F::Obec));
    {
        NoModalWindow none;
        QTest::keyClicks(w.edit(F::Obec), u"Obec Lucky"_s);
        QTest::mouseClick(w.edit(F::PSC), Qt::LeftButton);
        EXPECT_TRUE(none.shown().isEmpty()) << none.shown().join(u'\n').toStdString();
    }
    ASSERT_TRUE(w.edit(F::PSC)->hasFocus());
    QTest::keyClicks(w.edit(F::PSC), u"12"_s); // too short: its check would refuse it
    {
        // Neither step back runs the postcode's check.
        NoModalWindow none;
        escape();
        EXPECT_TRUE(w.ulozit()->hasFocus());
        escape();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.hasFocus());
        EXPECT_TRUE(none.shown().isEmpty()) << none.shown().join(u'\n').toStdString();
    }
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", [](QWidget *q) {
            static_cast<CQuestionDialog *>(q)->button(CQuestionDialog::Answer::No)->click();
        });
        escape();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM tbOrganizacia"_s).toInt(), 0);
}

KOLVARY_BOTH_ENGINES(OrganisationRecord);
