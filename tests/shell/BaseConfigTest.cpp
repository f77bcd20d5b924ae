#include "CBaseConfigEditor.h"
#include "CErrorText.h"
#include "CIniFile.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "ModalDriver.h"
#include "OrganisationDbTest.h"
#include "TFBaseConfig.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;
using Setting = CBasedConfig::Setting;

namespace {

class BaseConfig : public OrganisationDbTest {
protected:
    TDMDefault &dm = addDataModule();

    QString ini() const { return home.filePath(u"INI/BasedConfig.ini"_s); }
    QString eoImport() const { return home.filePath(u"INI/EOImport.ini"_s); }
    CBaseConfigEditor editor() { return CBaseConfigEditor(dm, ini(), eoImport()); }
    QString stored(const QString &section, const QString &key = u"value"_s) const
    {
        return CIniFile(ini()).readString(section, key);
    }
    QString printText(const QString &name)
    {
        return scalar(u"SELECT rtf FROM tbEditedFormular WHERE formularMeno = ?"_s, {name}).toString();
    }
    void click(QWidget *w)
    {
        const QPointF at(5, w->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    void space(QWidget *w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
};

ModalDriver::Action recordMessage(QStringList &shown)
{
    return [&shown](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    };
}

} // namespace

// Every value comes back as it was typed: commas, semicolons, quotes and Slovak letters in the file
// and in the wordings; the register login's sections and an unknown one stay, the password unread.
TEST_P(BaseConfig, RoundTripKeepsValuesAndForeignSections)
{
    ASSERT_TRUE(home.write(u"INI/BasedConfig.ini"_s,
                           "[PelmoUserName]\r\nvalue=adssys\r\n[PelmoPassw]\r\nvalue=tajné;heslo\r\n[Vlastne]\r\nx=1\r\n"));
    CBaseConfigEditor::Values v = editor().load();
    v.lehotaSplatnost = u"30"_s;
    v.tleciaDoba = u"10"_s;
    v.importZPelmo = u"/srv/register, obec; Žilina/ads.ini"_s;
    v.flags[CBasedConfig::OznNeuhrZml] = true;
    v.flags[CBasedConfig::ImportZEO] = true;
    v.printTexts = {u"V hotovosti, do pokladne; ďakujeme"_s, u"Na účet O'Brien; č. 1,2"_s, u"Ťažké ľúbostné úsilie: ô, ä"_s};
    editor().save(v);

    EXPECT_EQ(editor().load(), v);
    EXPECT_EQ(printText(u"SposPlatNaUct"_s), u"Na účet O'Brien; č. 1,2"_s);
    EXPECT_EQ(stored(u"ImportZPelmo"_s, u"adsini"_s), u"/srv/register, obec; Žilina/ads.ini"_s);
    EXPECT_EQ(stored(u"OznNeuhrZml"_s), u"True"_s);
    EXPECT_EQ(stored(u"OznPredUkonObd"_s), u"False"_s);
    EXPECT_EQ(stored(u"PelmoUserName"_s), u"adssys"_s);
    EXPECT_EQ(stored(u"PelmoPassw"_s), u"tajné;heslo"_s);
    EXPECT_EQ(stored(u"Vlastne"_s, u"x"_s), u"1"_s);
}

// A setting missing from the file is shown and written back with its default, never empty.
TEST_P(BaseConfig, MissingSettingsAreWrittenBackWithTheirDefaults)
{
    ASSERT_TRUE(home.write(u"INI/BasedConfig.ini"_s, "[TleciaDoba]\r\nvalue=15\r\n"));
    CBaseConfigEditor::Values v = editor().load();
    EXPECT_EQ(v.lehotaSplatnost, u"0"_s);
    EXPECT_EQ(v.tleciaDoba, u"15"_s);
    editor().save(v);
    const CIniFile file(ini());
    for (Setting s : CBasedConfig::windowSettings())
        EXPECT_TRUE(file.valueExists(CBasedConfig::section(s), CBasedConfig::key(s))) << CBasedConfig::section(s).toStdString();
    EXPECT_EQ(stored(u"LehotaSplatnost"_s), u"0"_s);
    for (Setting s : CBaseConfigEditor::logicalSettings())
        EXPECT_EQ(stored(CBasedConfig::section(s)), u"False"_s) << CBasedConfig::section(s).toStdString();
}

// Each box shows what the program's readers make of the text: the exact "True" only, except the
// register import (strict conversion) and the payment method (any letter case).
TEST_P(BaseConfig, BoxesFollowTheReadingRules)
{
    struct Case {
        Setting setting;
        const char *text;
        bool on;
    };
    const Case cases[] = {
        {CBasedConfig::ArchivaciaWithStart, "True", true}, {CBasedConfig::ArchivaciaWithStart, "true", false},
        {CBasedConfig::OznPredUkonObd, "1", false},        {CBasedConfig::ImportZEO, "true", true},
        {CBasedConfig::ImportZEO, "1", true},              {CBasedConfig::ImportZEO, "abc", false},
        {CBasedConfig::SposPlatNaZml, "TRUE", true},       {CBasedConfig::SposPlatNaZml, "Áno", false},
    };
    for (const Case &c : cases) {
        const QByteArray text = "[" + CBasedConfig::section(c.setting).toUtf8() + "]\r\nvalue=" + c.text + "\r\n";
        ASSERT_TRUE(home.write(u"INI/BasedConfig.ini"_s, text));
        EXPECT_EQ(editor().load().flag(c.setting), c.on) << text.constData();
    }
}

// Due days must be digits (message 3), lease years a whole number above 0 (message 17).
TEST(BaseConfigChecks, DueDaysAndLeaseYears)
{
    struct Case {
        const char *days;
        const char *years;
        CBaseConfigEditor::Field field;
        const char *code;
    };
    using F = CBaseConfigEditor::Field;
    const Case cases[] = {
        {"30", "10", F::None, ""},     {"0", "1", F::None, ""},
        {"", "10", F::LehotaSplatnost, "03"}, {"1a", "10", F::LehotaSplatnost, "03"},
        {"-5", "10", F::LehotaSplatnost, "03"}, {"30", "0", F::TleciaDoba, "17"},
        {"30", "abc", F::TleciaDoba, "17"},  {"30", "", F::TleciaDoba, "17"},
        {"30", "-3", F::TleciaDoba, "17"},   {"", "abc", F::LehotaSplatnost, "03"},
    };
    for (const Case &c : cases) {
        CBaseConfigEditor::Values v;
        v.lehotaSplatnost = QString::fromUtf8(c.days);
        v.tleciaDoba = QString::fromUtf8(c.years);
        const auto [field, check] = CBaseConfigEditor::checkBeforeSave(v);
        EXPECT_EQ(field, c.field) << c.days << " / " << c.years;
        EXPECT_EQ(check.code, QString::fromLatin1(c.code)) << c.days << " / " << c.years;
    }
    EXPECT_TRUE(CBaseConfigEditor::checkLehotaSplatnost(u"1a"_s).text().startsWith(u"Splatnosť od dátumu vystavenia[dní]: "_s));
}

// Turning the register import off forgets the DOS import's remembered paths; on keeps them.
TEST_P(BaseConfig, RegisterImportOffDeletesItsPaths)
{
    ASSERT_TRUE(home.write(u"INI/EOImport.ini"_s, "[Obyvatelia]\r\nvalue=/data/pelmo\r\n"));
    CBaseConfigEditor::Values v = editor().load();
    v.lehotaSplatnost = u"14"_s;
    v.tleciaDoba = u"10"_s;
    v.flags[CBasedConfig::ImportZEO] = true;
    editor().save(v);
    EXPECT_TRUE(QFile::exists(eoImport()));
    v.flags[CBasedConfig::ImportZEO] = false;
    editor().save(v);
    EXPECT_FALSE(QFile::exists(eoImport()));
    EXPECT_EQ(stored(u"ImportZEO"_s), u"False"_s);
}

// With a grave type stored the one-off fee box stays as it is, by mouse and by keyboard, and says
// why; without one it toggles.
TEST_P(BaseConfig, OneOffFeeBoxLockedWhileGraveTypesExist)
{
    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    QCheckBox *box = w.checkBoxes.value(CBasedConfig::JednoRazPopl);
    ASSERT_FALSE(box->isChecked());
    click(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), u"Zapnutý"_s);
    space(box);
    EXPECT_FALSE(box->isChecked());

    run(u"INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (1, 'H1', 'Jednohrob')"_s);
    QStringList shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", recordMessage(shown)).then("TFErrorMsg", recordMessage(shown));
    click(box);
    space(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(shown.size(), 2);
    for (const QString &s : shown)
        EXPECT_TRUE(s.startsWith(CBaseConfigEditor::oneOffFeeLockedText())) << s.toStdString();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
}

// "Uložiť" waits for a change. Saving while the print page is shown still runs the first page's
// checks: the refusal shows that page and writes nothing; once mended the save writes and closes.
TEST_P(BaseConfig, SaveFromAnyPageRunsTheChecks)
{
    ASSERT_TRUE(home.write(u"INI/BasedConfig.ini"_s, "[LehotaSplatnost]\r\nvalue=14\r\n[TleciaDoba]\r\nvalue=abc\r\n"));
    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    EXPECT_FALSE(w.btnUlozit->isEnabled());
    w.showPage(3);
    w.printEdits[CBaseConfigEditor::SposPlatHotov]->setText(u"Platba v hotovosti"_s);
    EXPECT_TRUE(w.btnUlozit->isEnabled());

    QStringList shown;
    ModalDriver driver;
    driver.then("TFErrorMsg", recordMessage(shown));
    w.btnUlozit->click();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.value(0).startsWith(CErrorText::instance().getErrorMsg(17)));
    EXPECT_EQ(w.currentPage(), 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(stored(u"TleciaDoba"_s), u"abc"_s);
    EXPECT_NE(printText(u"SposPlatHotov"_s), u"Platba v hotovosti"_s);

    w.DBEdit_TleciaDoba->setText(u"10"_s);
    w.showPage(2);
    w.btnUlozit->click();
    EXPECT_TRUE(w.wasSaved());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored(u"TleciaDoba"_s), u"10"_s);
    EXPECT_EQ(printText(u"SposPlatHotov"_s), u"Platba v hotovosti"_s);
}

// The register's ads.ini path is a file path of this platform, longer than the old 100-character field:
// saving another change writes it back whole, and a chosen long path is taken whole too.
TEST_P(BaseConfig, LongRegisterPathSurvivesASaveOfAnotherSetting)
{
    const QString longPath = u"/srv/obecny-urad/registre/register-obyvatelov-a-zosnulych/klientska-konfiguracia/"
                             u"advantage-pripojenie-pre-obec-Žilina/ads.ini"_s;
    ASSERT_GT(longPath.size(), 100);
    CIniFile file(ini());
    file.writeString(u"ImportZPelmo"_s, u"adsini"_s, longPath);
    file.writeString(u"TleciaDoba"_s, u"value"_s, u"10"_s);
    file.save();

    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    EXPECT_EQ(w.DBEdit_PathPelmo->text(), longPath);
    EXPECT_FALSE(w.btnUlozit->isEnabled());
    w.DBEdit_LehotaSplatnost->setText(u"21"_s);
    w.btnUlozit->click();
    EXPECT_TRUE(w.wasSaved());
    EXPECT_EQ(stored(u"ImportZPelmo"_s, u"adsini"_s), longPath);

    TFBaseConfig again(dm, nullptr, ini(), eoImport());
    again.DBEdit_PathPelmo->setText(longPath + u".bak"_s);
    EXPECT_EQ(again.DBEdit_PathPelmo->text(), longPath + u".bak"_s);
}

// The wordings are shared by every clerk of the organisation: a save writes the ones changed in this
// window and keeps what another clerk saved meanwhile in the others.
TEST_P(BaseConfig, WordingSavedMeanwhileByAnotherClerkIsKept)
{
    ASSERT_TRUE(home.write(u"INI/BasedConfig.ini"_s, "[TleciaDoba]\r\nvalue=10\r\n"));
    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    exec(u"UPDATE tbEditedFormular SET rtf = ? WHERE formularMeno = ?"_s, {u"V hotovosti do pokladne obce."_s, u"SposPlatHotov"_s});
    w.DBEdit_LehotaSplatnost->setText(u"21"_s);
    w.printEdits[CBaseConfigEditor::SposPlatNaUct]->setText(u"Prevodom na účet obce."_s);
    w.btnUlozit->click();
    EXPECT_TRUE(w.wasSaved());
    EXPECT_EQ(stored(u"LehotaSplatnost"_s), u"21"_s);
    EXPECT_EQ(printText(u"SposPlatNaUct"_s), u"Prevodom na účet obce."_s);
    EXPECT_EQ(printText(u"SposPlatHotov"_s), u"V hotovosti do pokladne obce."_s);
}

// Closing with changes asks: Abort keeps the window and what was typed, No closes without saving.
TEST_P(BaseConfig, ClosingWithChangesAsks)
{
    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    w.DBEdit_LehotaSplatnost->setText(u"21"_s);
    QStringList asked;
    auto answer = [&asked](CQuestionDialog::Answer a) {
        return [&asked, a](QWidget *q) {
            auto *d = static_cast<CQuestionDialog *>(q);
            asked << d->text();
            d->button(a)->click();
        };
    };
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", answer(CQuestionDialog::Answer::Abort));
        w.btnKoniec->click();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.DBEdit_LehotaSplatnost->text(), u"21"_s);
    {
        ModalDriver driver;
        driver.then("CQuestionDialog", answer(CQuestionDialog::Answer::No));
        w.btnKoniec->click();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.wasSaved());
    EXPECT_EQ(asked.value(0), CUsersConsolWindowText::getText(10) + u"?"_s);
    EXPECT_EQ(stored(u"LehotaSplatnost"_s), QString());
}

// Esc in a field steps back to the buttons without the field's check; Esc there closes the window.
TEST_P(BaseConfig, EscStepsBackToTheButtonsThenCloses)
{
    TFBaseConfig w(dm, nullptr, ini(), eoImport());
    w.show();
    QApplication::setActiveWindow(&w);
    ModalDriver driver;
    driver.then("NoWindowExpected", [](QWidget *) {});
    auto esc = [](QWidget *target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    w.DBEdit_TleciaDoba->setFocus(); // empty: leaving it normally refuses with message 17
    esc(w.DBEdit_TleciaDoba);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Panel_Button->isAncestorOf(w.focusWidget()));
    esc(w.focusWidget());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('|').toStdString();
}

KOLVARY_BOTH_ENGINES(BaseConfig);
