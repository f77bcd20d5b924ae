#include "CErrorText.h"
#include "CFormulare.h"
#include "CRtfReader.h"
#include "CTagyZmluvy.h"
#include "OrganisationDbTest.h"
#include "TFEditFormular.h"
#include "TFTlacoveZostavyTags.h"
#include "TFErrorMsg.h"
#include "TForm_OpenDialogTbFormular.h"
#include "ModalDriver.h"
#include "QtPrinters.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class TemplateEditor : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        // A second notice template beside the shipped one; the arrears row also lives in group 2.
        insert("tbEditedFormular", {{"ID", 50}, {"formularMeno", u"Oznam2"_s}, {"groupf", 2}, {"selected", false},
                                    {"rtf", uR"({\rtf1\ansi\ansicpg1250 {\b Druh\'fd} ozn\'e1m #cisloZmluvy# a #cisloZmluvy#\par})"_s}});
    }
    static bool selected(const std::optional<CFormulare::Formular> &f) { return f && f->predvoleny; }
};

TEST(TagPicker, ChosenTagsInTheTablesOrder)
{
    // The lessor's "Organizácia" and "Číslo zmluvy", whatever order they were ticked in.
    EXPECT_EQ(CTagyZmluvy::vysledok({10, 0}), u"#organizaciaPrenaj# #zmluvaCislo# "_s);
    EXPECT_EQ(CTagyZmluvy::vysledok({}), QString());
    TFTlacoveZostavyTags picker;
    QTimer::singleShot(0, &picker, [&] {
        picker.boxes()[22]->setChecked(true);
        picker.boxes()[18]->setChecked(true);
        picker.vybrat();
    });
    picker.exec();
    EXPECT_EQ(picker.getsaveTags(), u"#hroboveMiesta# #sposPlatBic# "_s);
    // Closed without "Vybrať" after a pick: nothing.
    QTimer::singleShot(0, &picker, [&] {
        picker.boxes()[0]->setChecked(true);
        picker.reject();
    });
    picker.exec();
    EXPECT_EQ(picker.getsaveTags(), QString());
}

TEST_P(TemplateEditor, ChooserListsTheGroupAndForgetsTheLastChoice)
{
    TForm_OpenDialogTbFormular chooser(db);
    chooser.setGroup(2);
    QTimer::singleShot(0, &chooser, [&] {
        ASSERT_EQ(chooser.list()->count(), 3); // Oznamenie, OznamONedopl, Oznam2
        chooser.list()->setCurrentRow(2);
        EXPECT_TRUE(chooser.view()->toPlainText().startsWith(u"Druhý oznám"_s));
        chooser.vybrat();
    });
    chooser.exec();
    EXPECT_EQ(chooser.getselectedFormular(), u"Oznam2"_s);
    QTimer::singleShot(0, &chooser, [&] { chooser.reject(); });
    chooser.exec();
    EXPECT_EQ(chooser.getselectedFormular(), QString());
}

TEST_P(TemplateEditor, OpenEditSaveAsRichTextAndAsRtfFile)
{
    TFEditFormular w(db);
    w.chooseTemplate = [](int group) { return group == 2 ? u"oznam2"_s : QString(); }; // found regardless of case
    w.chooseTags = [] { return u"#menoObce# "_s; };
    EXPECT_FALSE(w.otvoritZostavu(4));
    EXPECT_TRUE(w.editor()->isReadOnly());
    ASSERT_TRUE(w.otvoritZostavu(2));
    EXPECT_EQ(w.windowTitle(), u"Editácia - Oznam2"_s);
    EXPECT_FALSE(w.predvolenyBox()->isChecked());
    EXPECT_TRUE(w.predvolenyBox()->isEnabled());
    EXPECT_TRUE(w.editor()->toPlainText().startsWith(u"Druhý oznám #cisloZmluvy#"_s));

    // A tag at the caret, saved as RTF that keeps the bold word.
    QTextCursor c = w.editor()->textCursor();
    c.movePosition(QTextCursor::End);
    w.editor()->setTextCursor(c);
    w.vybratTag();
    w.ulozFormular();
    const QString stored = CFormulare::podlaMena(db, u"Oznam2"_s)->text;
    EXPECT_TRUE(CRtfReader::isRtf(stored));
    QTextDocument back;
    CRtfReader::loadText(stored, back);
    EXPECT_TRUE(back.toPlainText().endsWith(u"#cisloZmluvy##menoObce# "_s)) << back.toPlainText().toStdString();
    QTextCursor b(&back);
    b.setPosition(1);
    EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);

    // "Uložiť ako..." writes RTF, whatever the extension says.
    QTemporaryDir dir;
    w.ulozitAko(dir.filePath(u"kopia.doc"_s));
    QFile f(dir.filePath(u"kopia.doc"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("{\\rtf1"));

    // Search walks the occurrences, case-sensitive; past the last nothing happens.
    EXPECT_TRUE(w.hladajText(u"#cisloZmluvy#"_s, 0));
    const int first = w.editor()->textCursor().selectionStart();
    EXPECT_TRUE(w.hladajText(u"#cisloZmluvy#"_s, first + 1));
    const int second = w.editor()->textCursor().selectionStart();
    EXPECT_GT(second, first);
    EXPECT_FALSE(w.hladajText(u"#cisloZmluvy#"_s, second + 1));
    EXPECT_EQ(w.editor()->textCursor().selectionStart(), second);
    EXPECT_FALSE(w.hladajText(u"#CISLOZMLUVY#"_s, 0));
}

TEST_P(TemplateEditor, DefaultFlagStaysInItsGroup)
{
    TFEditFormular w(db);
    w.chooseTemplate = [](int) { return u"Oznam2"_s; };
    ASSERT_TRUE(w.otvoritZostavu(2));
    w.setPredvoleny(true);
    EXPECT_TRUE(selected(CFormulare::podlaMena(db, u"Oznam2"_s)));
    EXPECT_FALSE(selected(CFormulare::podlaMena(db, u"Oznamenie"_s)));
    EXPECT_FALSE(selected(CFormulare::podlaMena(db, u"OznamONedopl"_s)));
    EXPECT_TRUE(selected(CFormulare::podlaMena(db, u"Upozornenie"_s))); // another group
    EXPECT_TRUE(selected(CFormulare::podlaMena(db, u"Zmluva"_s)));
    EXPECT_EQ(CFormulare::predvoleny(db, 2)->meno, u"Oznam2"_s);
    w.setPredvoleny(false);
    EXPECT_FALSE(CFormulare::predvoleny(db, 2).has_value());
    // A group with one template cannot change its flag here.
    w.chooseTemplate = [](int) { return u"Vypoved"_s; };
    ASSERT_TRUE(w.otvoritZostavu(4));
    EXPECT_FALSE(w.predvolenyBox()->isEnabled());
    EXPECT_TRUE(w.predvolenyBox()->isChecked());
}

// A template made in a word processor with an amount column aligned right, a centred and a decimal
// column: the editor shows those kinds, and both saves keep them.
TEST_P(TemplateEditor, RightCentreAndDecimalTabStopsAreKeptByTheEditor)
{
    insert("tbEditedFormular", {{"ID", 51}, {"formularMeno", u"Tabulka"_s}, {"groupf", 2}, {"selected", false},
                                {"rtf", uR"({\rtf1\ansi\ansicpg1250 \pard\tqr\tx2880\tqc\tx5040\tqdec\tx7200\tx8640 Polo\'9eka\tab 120\tab stred\tab 10,50\tab koniec\par})"_s}});
    using Kinds = QList<std::pair<int, QTextOption::TabType>>;
    const Kinds expected{{2880, QTextOption::RightTab}, {5040, QTextOption::CenterTab}, {7200, QTextOption::DelimiterTab},
                         {8640, QTextOption::LeftTab}};
    const auto kinds = [](const QTextDocument &doc) {
        Kinds out;
        for (const QTextOption::Tab &t : doc.firstBlock().blockFormat().tabPositions())
            out.push_back({CRtfReader::tabPositionToTwips(t.position), t.type});
        return out;
    };
    TFEditFormular w(db);
    w.chooseTemplate = [](int) { return u"Tabulka"_s; };
    ASSERT_TRUE(w.otvoritZostavu(2));
    EXPECT_EQ(kinds(*w.editor()->document()), expected);

    QTemporaryDir dir;
    w.ulozitAko(dir.filePath(u"tabulka.rtf"_s));
    QFile f(dir.filePath(u"tabulka.rtf"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.contains("\\tqr\\tx2880\\tqc\\tx5040\\tqdec\\tx7200\\tx8640")) << rtf.constData();
    QTextDocument file;
    CRtfReader::read(QString::fromLatin1(rtf), file);
    EXPECT_EQ(kinds(file), expected);

    QTextCursor(w.editor()->document()).insertText(u"Zmena "_s);
    w.ulozFormular();
    QTextDocument stored;
    CRtfReader::loadText(CFormulare::podlaMena(db, u"Tabulka"_s)->text, stored);
    EXPECT_TRUE(stored.toPlainText().startsWith(u"Zmena Položka\t120"_s)) << stored.toPlainText().toStdString();
    EXPECT_EQ(kinds(stored), expected);
}

// A template the editor saves as a file opens in a word processor as its letters print: on their paper,
// with their margins (the letter report's cell stands 5 mm in from its margins of 10 mm, the page footer's
// 6 mm above the bottom one), in their font, every run and paragraph with its size (a word processor gives
// a run without one 12 points); the editor shows it in that font too.
TEST_P(TemplateEditor, TemplateSavedAsAFileHasItsLettersPageFontAndSizes)
{
    for (const char *file : {"DefReporty/DezurReport.ini", "DefReporty/NovaNajomnaZmluva.json"})
        ASSERT_TRUE(home.installShipped(QString::fromLatin1(file))) << file;
    TFEditFormular w(db);
    w.chooseTemplate = [](int) { return u"Oznam2"_s; };
    ASSERT_TRUE(w.otvoritZostavu(2));
    EXPECT_EQ(w.editor()->document()->defaultFont().family(), u"DejaVu Sans"_s);
    EXPECT_EQ(w.editor()->document()->defaultFont().pointSizeF(), 10);
    QTemporaryDir dir;
    w.ulozitAko(dir.filePath(u"oznam.doc"_s));
    QFile f(dir.filePath(u"oznam.doc"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    // A4, 15 mm from either side, 10 mm from the top, 16 mm from the bottom, in twips.
    EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838\\margl850\\margr850\\margt567\\margb907")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset238 DejaVu Sans;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\ql\\fs20 {\\b\\fs20 Druh\\u253\\'fd}{\\fs20  ozn\\u225\\'e1m")) << rtf.constData();
}

// A template is saved with the page of its own letters' report, not another group's: the clerk's
// amendment prints on landscape paper with margins of its own, the contract on the shipped A4, and the
// amendment's template, saved to the table and as a file, carries the amendment's page.
TEST_P(TemplateEditor, AmendmentIsSavedWithItsOwnReportsPage)
{
    for (const char *file : {"DefReporty/FastReport.ini", "DefReporty/Zmluva.json", "DefReporty/Dodatok.json"})
        ASSERT_TRUE(home.installShipped(QString::fromLatin1(file))) << file;
    ASSERT_TRUE(home.write(u"Reporty/Dodatok.json"_s, R"({"title": "Dodatok", "page": {"orientation": "landscape", "margins": 20},
        "font": {"family": "DejaVu Serif", "size": 11},
        "bands": [{"type": "data", "height": 0, "cells": [{"type": "richtext", "x": 0, "w": 200, "field": "letter", "font": {"size": 11}}]}]})"));
    TFEditFormular w(db);
    w.chooseTemplate = [](int) { return u"Dodatok"_s; };
    ASSERT_TRUE(w.otvoritZostavu(5));
    EXPECT_EQ(w.editor()->document()->defaultFont().family(), u"DejaVu Serif"_s);
    QTemporaryDir dir;
    w.ulozitAko(dir.filePath(u"dodatok.doc"_s));
    QFile f(dir.filePath(u"dodatok.doc"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A4 turned, 20 mm from the left, 297 - 20 - 200 = 77 mm from the right, 20 mm from top and bottom.
    const QByteArray page = "\\paperw16838\\paperh11906\\margl1134\\margr4365\\margt1134\\margb1134";
    const QByteArray file = f.readAll();
    EXPECT_TRUE(file.contains(page)) << file.constData();
    EXPECT_TRUE(file.contains("{\\f0\\fnil\\fcharset238 DejaVu Serif;}")) << file.constData();
    QTextCursor(w.editor()->document()).insertText(u"Zmena "_s);
    w.ulozFormular();
    const QByteArray stored = CFormulare::podlaMena(db, u"Dodatok"_s)->text.toLatin1();
    EXPECT_TRUE(stored.contains(page)) << stored.constData();
}

// Unsaved changes are asked about before another template is opened and before closing; Abort keeps them.
TEST_P(TemplateEditor, UnsavedChangesAreNeverDroppedSilently)
{
    TFEditFormular w(db);
    int asked = 0, answer = 2; // Abort
    w.askSave = [&] {
        ++asked;
        return answer;
    };
    w.chooseTemplate = [](int g) { return g == 2 ? u"Oznam2"_s : u"Vypoved"_s; };
    ASSERT_TRUE(w.otvoritZostavu(2));
    QTextCursor(w.editor()->document()).insertText(u"zmena "_s);
    EXPECT_FALSE(w.otvoritZostavu(4));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.current()->meno, u"Oznam2"_s);
    EXPECT_TRUE(w.editor()->toPlainText().startsWith(u"zmena "_s));
    EXPECT_FALSE(w.close());
    EXPECT_EQ(asked, 2);
    answer = 0; // Yes: saved, then the other one opens
    ASSERT_TRUE(w.otvoritZostavu(4));
    EXPECT_EQ(w.current()->meno, u"Vypoved"_s);
    QTextDocument saved;
    CRtfReader::loadText(CFormulare::podlaMena(db, u"Oznam2"_s)->text, saved);
    EXPECT_TRUE(saved.toPlainText().startsWith(u"zmena Druhý"_s));
    // No changes: nothing asked.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(asked, 3);
}

// Two clerks edit one template: the later save is refused instead of replacing the earlier one unseen;
// after opening the template again the clerk edits the saved text and can save.
TEST_P(TemplateEditor, SaveOverAnotherClerksSaveIsRefused)
{
    ASSERT_TRUE(home.installShipped(u"CSV/ErroTextRiesenie.csv"_s));
    const auto open = [](TFEditFormular &w) {
        w.chooseTemplate = [](int) { return u"Oznam2"_s; };
        w.askSave = [] { return 1; }; // No: drop the edits
        return w.otvoritZostavu(2);
    };
    const auto stored = [this] {
        QTextDocument doc;
        CRtfReader::loadText(CFormulare::podlaMena(db, u"Oznam2"_s)->text, doc);
        return doc.toPlainText();
    };
    TFEditFormular first(db), second(otherUser().getAdsConnection());
    ASSERT_TRUE(open(first));
    ASSERT_TRUE(open(second));
    QTextCursor(first.editor()->document()).insertText(u"prvý "_s);
    first.ulozFormular();
    EXPECT_TRUE(stored().startsWith(u"prvý Druhý oznám"_s));

    QTextCursor(second.editor()->document()).insertText(u"druhý "_s);
    QStringList shown;
    const auto record = [&shown](QWidget *w) {
        shown << static_cast<TFErrorMsg *>(w)->labelText();
        w->close();
    };
    ModalDriver driver;
    driver.then("TFErrorMsg", record);
    second.ulozFormular();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(CErrorText::instance().getErrorMsg(32))) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[0].endsWith(u"32"_s)) << qPrintable(shown[0]);
    EXPECT_TRUE(stored().startsWith(u"prvý Druhý oznám"_s)) << qPrintable(stored());
    // The refused edits stay in the window, still unsaved.
    EXPECT_TRUE(second.editor()->document()->isModified());
    EXPECT_TRUE(second.editor()->toPlainText().startsWith(u"druhý Druhý"_s));

    ASSERT_TRUE(open(second));
    EXPECT_TRUE(second.editor()->toPlainText().startsWith(u"prvý Druhý"_s));
    QTextCursor(second.editor()->document()).insertText(u"druhý "_s);
    second.ulozFormular();
    EXPECT_TRUE(stored().startsWith(u"druhý prvý Druhý"_s)) << qPrintable(stored());
    // And the first clerk, whose text is now out of date, is refused in turn.
    QTextCursor(first.editor()->document()).insertText(u"znova "_s);
    driver.then("TFErrorMsg", record);
    first.ulozFormular();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(stored().startsWith(u"druhý prvý Druhý"_s)) << qPrintable(stored());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << qPrintable(driver.unexpected().join(u'\n'));
}

KOLVARY_BOTH_ENGINES(TemplateEditor);

} // namespace
