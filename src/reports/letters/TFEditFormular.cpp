/*
 * Shows a letter template in a rich text editor and writes it back to the database as RTF, or out
 * to a file. otvor() loads a template and sets the current template, its group and its page, which
 * saving and the default mark then use; until then the editor is read-only and the actions are
 * disabled. The document's modified flag ties the steps together: loading and a successful save
 * clear it, and confirmLeave() reads it before another template is opened or the window closes.
 * The askSave, chooseTemplate and chooseTags hooks, when set, take the place of the dialogs.
 */
#include "TFEditFormular.h"

#include "CErrorText.h"
#include "CHelpFile.h"
#include "CKolvaryException.h"
#include "CListy.h"
#include "CQuestionDialog.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"
#include "TFTlacoveZostavyTags.h"
#include "TForm_OpenDialogTbFormular.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The button's own font shows the style it switches, so bold, italic and underline need no icons.
QToolButton *toolButton(QWidget *parent, const QString &text, bool checkable, QFont::Weight w = QFont::Normal,
                        bool italic = false, bool underline = false)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    QFont f = b->font();
    f.setWeight(w);
    f.setItalic(italic);
    f.setUnderline(underline);
    b->setFont(f);
    b->setMinimumWidth(26);
    return b;
}

// confirmLeave() compares the askSave hook's result with these numbers: 0 saves, 1 discards, and
// any other value keeps the template open.
enum Answer { Yes, No, Abort };

} // namespace

TFEditFormular::TFEditFormular(const QSqlDatabase &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(u"Editácia"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    QMenu *subor = menu->addMenu(u"Súbor"_s);
    QMenu *otvorit = subor->addMenu(u"Otvoriť"_s);
    const std::pair<const char *, int> groups[] = {{"Zmluvy", 1}, {"Oznámenie", 2}, {"Upozornenie", 3}, {"Výpoveď", 4}, {"Dodatok", 5}};
    // Each action keeps its own copy of the group number, since the loop's variable is gone by the
    // time it is triggered.
    for (const auto &[name, group] : groups)
        connect(otvorit->addAction(QString::fromUtf8(name)), &QAction::triggered, this, [this, g = group] { otvoritZostavu(g); });
    m_save = subor->addAction(u"Uložiť"_s, this, &TFEditFormular::ulozFormular);
    m_save->setShortcut(QKeySequence::Save);
    m_saveAs = subor->addAction(u"Uložiť ako..."_s, this, [this] { ulozitAko(); });
    subor->addSeparator();
    subor->addAction(u"Koniec"_s, this, &QDialog::close);
    QMenu *akcie = menu->addMenu(u"Akcie"_s);
    // The search widgets are created further down; the lambda reads the members only when
    // triggered, after the constructor has set them.
    m_find = akcie->addAction(u"Hľadať "_s, this, [this] {
        m_findPanel->show();
        m_findEdit->clear();
        m_findButton->setText(u"Hľadať"_s);
        m_findEdit->setFocus();
    });
    m_find->setShortcut(QKeySequence::Find);
    menu->addAction(u"Pomocník"_s, this, [this] { CHelpFile::open(3211, this); });

    // Tool bar.
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(6, 4, 6, 0);
    m_size = new QComboBox(this);
    // Editable, so a size missing from the list can be typed; applySize() checks what was entered.
    m_size->setEditable(true);
    for (int s : {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 45, 50, 55, 60})
        m_size->addItem(QString::number(s));
    m_size->setCurrentText(u"12"_s);
    m_size->setFixedWidth(60);
    auto *font = new QPushButton(u"font"_s, this);
    m_bold = toolButton(this, u"F"_s, true, QFont::Bold);
    m_italic = toolButton(this, u"D"_s, true, QFont::Normal, true);
    m_underline = toolButton(this, u"A"_s, true, QFont::Normal, false, true);
    tools->addWidget(m_size);
    tools->addWidget(font);
    tools->addWidget(m_bold);
    tools->addWidget(m_italic);
    tools->addWidget(m_underline);
    tools->addSpacing(8);
    // The order here becomes the order of m_align, and refreshTools() addresses the buttons by the
    // same indexes.
    const std::pair<const char *, Qt::Alignment> aligns[] = {
        {"≡←", Qt::AlignLeft}, {"≡", Qt::AlignHCenter}, {"→≡", Qt::AlignRight}, {"☰", Qt::AlignJustify}};
    const char *tips[] = {"Vľavo", "Na stred", "Vpravo", "Do bloku"};
    for (int i = 0; i < 4; ++i) {
        auto *b = toolButton(this, QString::fromUtf8(aligns[i].first), true);
        b->setToolTip(QString::fromUtf8(tips[i]));
        // Exclusive among the auto-exclusive buttons of the same parent, so the bold, italic and
        // underline buttons stay independent of them.
        b->setAutoExclusive(true);
        connect(b, &QToolButton::clicked, this, [this, a = aligns[i].second] { setAlignment(a); });
        tools->addWidget(b);
        m_align << b;
    }
    tools->addSpacing(8);
    m_undo = toolButton(this, u"undo"_s, false);
    m_redo = toolButton(this, u"redo"_s, false);
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
    tools->addWidget(m_undo);
    tools->addWidget(m_redo);
    tools->addStretch(1);
    CheckBox_Predvoleny = new QCheckBox(u"Predvolený"_s, this);
    CheckBox_Predvoleny->setEnabled(false);
    tools->addWidget(CheckBox_Predvoleny);
    layout->addLayout(tools);

    // Search panel.
    m_findPanel = new QWidget(this);
    auto *fl = new QHBoxLayout(m_findPanel);
    fl->setContentsMargins(6, 0, 6, 0);
    fl->addWidget(new QLabel(u"Hľadať:"_s, m_findPanel));
    m_findEdit = new QLineEdit(m_findPanel);
    m_findButton = new QPushButton(u"Hľadať"_s, m_findPanel);
    auto *hide = new QPushButton(u"×"_s, m_findPanel);
    hide->setFixedWidth(28);
    fl->addWidget(m_findEdit, 1);
    fl->addWidget(m_findButton);
    fl->addWidget(hide);
    m_findPanel->hide();
    layout->addWidget(m_findPanel);

    m_edit = new QTextEdit(this);
    // Nothing can be typed until otvor() has loaded a template.
    m_edit->setReadOnly(true);
    m_edit->setAcceptRichText(true);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_edit, 1);

    connect(m_edit, &QTextEdit::customContextMenuRequested, this, [this](const QPoint &at) {
        // The caller owns the standard menu. exec() blocks until it closes, so the pointer frees
        // it only after the choice has been handled.
        std::unique_ptr<QMenu> m(m_edit->createStandardContextMenu());
        m->addSeparator();
        QAction *tag = m->addAction(u"Vybrať-Tag"_s, this, &TFEditFormular::vybratTag);
        // Read-only mode stops the user's typing but not an insertion through a cursor, so the
        // entry itself must be disabled while no template is open.
        tag->setEnabled(m_current.has_value());
        m->exec(m_edit->mapToGlobal(at));
    });
    connect(m_size, &QComboBox::textActivated, this, &TFEditFormular::applySize);
    connect(m_size->lineEdit(), &QLineEdit::returnPressed, this, [this] { applySize(m_size->currentText()); });
    connect(font, &QPushButton::clicked, this, &TFEditFormular::chooseFont);
    // The signal is clicked, not toggled: refreshTools() sets the checked state in code, and that
    // must not write a format back into the text. The merged format holds one property, so the
    // font, size and other styles of a mixed selection survive.
    connect(m_bold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        m_edit->mergeCurrentCharFormat(f);
    });
    connect(m_italic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        m_edit->mergeCurrentCharFormat(f);
    });
    connect(m_underline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        m_edit->mergeCurrentCharFormat(f);
    });
    connect(m_undo, &QToolButton::clicked, m_edit, &QTextEdit::undo);
    connect(m_redo, &QToolButton::clicked, m_edit, &QTextEdit::redo);
    connect(m_edit, &QTextEdit::undoAvailable, m_undo, &QToolButton::setEnabled);
    connect(m_edit, &QTextEdit::redoAvailable, m_redo, &QToolButton::setEnabled);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &TFEditFormular::refreshTools);
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &TFEditFormular::refreshTools);
    // clicked comes from the user alone, so the setChecked() in otvor() does not write to the
    // database.
    connect(CheckBox_Predvoleny, &QCheckBox::clicked, this, &TFEditFormular::setPredvoleny);
    // Return searches from the start of the selection, so a hit that is already selected is found
    // again; moving on is the button's job.
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] {
        if (!m_findEdit->text().isEmpty())
            hladajText(m_findEdit->text(), m_edit->textCursor().selectionStart());
    });
    connect(m_findEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty())
            m_findButton->setText(u"Hľadať"_s);
    });
    // The button's caption is the search state: "Ďalej" asks for the next hit, and emptying the
    // search field sets it back to "Hľadať".
    connect(m_findButton, &QPushButton::clicked, this, [this] { hladat(m_findButton->text() == u"Ďalej"_s); });
    connect(hide, &QPushButton::clicked, m_findPanel, &QWidget::hide);

    // otvor() enables these once there is a template to work on.
    m_save->setEnabled(false);
    m_saveAs->setEnabled(false);
    m_find->setEnabled(false);
    resize(900, 700);
}

void TFEditFormular::edit(const QSqlDatabase &db, QWidget *parent)
{
    TFEditFormular w(db, parent);
    w.openFormular(QString());
    w.exec();
}

bool TFEditFormular::confirmLeave()
{
    // With no template open or nothing changed there is nothing to lose, so no question is asked.
    if (!m_current || !m_edit->document()->isModified())
        return true;
    // Any outcome of the dialog other than Yes or No counts as Abort.
    const int answer = askSave ? askSave() : [this] {
        switch (CQuestionDialog::ask(CUsersConsolWindowText::getText(2), CQuestionDialog::Buttons::YesNoAbort,
                                     CQuestionDialog::Kind::Confirmation, this)) {
        case CQuestionDialog::Answer::Yes: return int(Yes);
        case CQuestionDialog::Answer::No: return int(No);
        default: return int(Abort);
        }
    }();
    if (answer == Yes) {
        ulozFormular();
        // ulozFormular() returns nothing, so the flag tells how it went: after a refused or failed
        // save it is still set, and the user stays with the edits.
        return !m_edit->document()->isModified();
    }
    return answer == No;
}

bool TFEditFormular::otvoritZostavu(int group)
{
    QString meno;
    if (chooseTemplate) {
        meno = chooseTemplate(group);
    } else {
        TForm_OpenDialogTbFormular chooser(m_db, this);
        chooser.setGroup(group);
        chooser.exec();
        meno = chooser.getselectedFormular();
    }
    // An empty name means nothing was chosen; the open template stays as it is.
    if (meno.isEmpty())
        return false;
    return otvor(group, meno);
}

bool TFEditFormular::otvor(int group, const QString &meno)
{
    // Asked before anything is replaced, so a refusal leaves the current template and its edits
    // untouched.
    if (!confirmLeave())
        return false;
    try {
        // A name that finds no template ends here, with the previous one still open.
        const auto f = CFormulare::podlaMenaBezVelkosti(m_db, meno);
        if (!f)
            return false;
        m_group = group;
        m_current = f;
        m_strana = CListy::stranaSkupiny(group);
        // The editor's document takes its widget's font: the letters' where their report is found.
        QFont font;
        if (m_strana) {
            font.setFamily(m_strana->family);
            font.setPointSizeF(m_strana->size);
        }
        m_edit->setFont(font);
        setWindowTitle(u"Editácia - "_s + f->meno);
        m_edit->setReadOnly(false);
        CRtfReader::loadText(f->text, *m_edit->document());
        // Otherwise undo could step back behind the loaded text.
        m_edit->document()->clearUndoRedoStacks();
        CheckBox_Predvoleny->setChecked(f->predvoleny);
        // The mark cannot be changed on the only template of a group.
        CheckBox_Predvoleny->setEnabled(CFormulare::pocet(m_db, group) != 1);
        m_save->setEnabled(true);
        m_saveAs->setEnabled(true);
        m_find->setEnabled(true);
        // Loading is itself an edit of the document; without this, confirmLeave() would ask about
        // a template nobody has touched.
        m_edit->document()->setModified(false);
        m_hladatFrom = 0;
        return true;
    } catch (const std::exception &e) {
        TFErrorMsg::showException(e, u"TFEditFormular.otvoritZostavu"_s, this);
        return false;
    }
}

void TFEditFormular::ulozFormular()
{
    if (!m_current)
        return;
    TFErrorMsg::runGuarded(u"TFEditFormular.ulozFormular"_s, [this] {
        // Saved as RTF: Qt's rich text (HTML) keeps no tab stops, and a template's columns are tab stops.
        const QString rtf = QString::fromLatin1(CRtfWriter::toRtf(*m_edit->document(), m_strana));
        // The text as it was opened goes along with the new one, so the store can tell whether the
        // template has changed in between.
        if (!CFormulare::uloz(m_db, m_current->id, m_current->text, rtf)) {
            // Another clerk saved the template since it was opened: writing over it would lose that save.
            // The edits stay in the window (for "Uložiť ako...") until the template is opened again.
            TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(32), u"32"_s, this);
            return;
        }
        // The saved text becomes the basis of the next comparison; with the old one kept, a second
        // save from this window would be taken for a conflict. Both lines are reached only when
        // the save succeeded.
        m_current->text = rtf;
        m_edit->document()->setModified(false);
    }, this);
}

void TFEditFormular::ulozitAko(QString fileName)
{
    // A name passed in skips the dialog.
    if (fileName.isEmpty()) {
        QFileDialog dialog(this, u"Uložiť ako..."_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(u"Word file (*.doc)"_s);
        dialog.setDefaultSuffix(u"doc"_s);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        fileName = dialog.selectedFiles().first();
    }
    // This writes a copy only: the database and the modified flag stay as they were, so leaving
    // still asks about unsaved edits.
    TFErrorMsg::runGuarded(u"TFEditFormular.Uloiako1Click"_s, [&] { CRtfWriter::writeFile(*m_edit->document(), fileName, m_strana); }, this);
}

void TFEditFormular::setPredvoleny(bool on)
{
    if (!m_current)
        return;
    TFErrorMsg::runGuarded(u"TFEditFormular.CheckBox_PredvolenyClick"_s, [&] {
        // The mark is written at once, apart from the text and without "Uložiť". The copy in
        // memory follows only when the call did not throw.
        CFormulare::nastavPredvoleny(m_db, m_current->id, m_group, on);
        m_current->predvoleny = on;
    }, this);
}

bool TFEditFormular::hladajText(const QString &text, int from)
{
    // The search is case-sensitive and runs from the given position to the end without wrapping;
    // on a miss the cursor and selection stay where they are.
    const QTextCursor hit = m_edit->document()->find(text, from, QTextDocument::FindCaseSensitively);
    if (hit.isNull())
        return false;
    m_edit->setTextCursor(hit);
    m_edit->setFocus();
    m_hladatFrom = hit.selectionStart() + 1;
    return true;
}

void TFEditFormular::hladat(bool next)
{
    if (m_findEdit->text().isEmpty())
        return;
    // With a hit selected at position 40, the next search starts at 41; from 40 it would find the
    // same hit again.
    const int from = m_edit->textCursor().selectionStart() + (next ? 1 : 0);
    hladajText(m_findEdit->text(), from);
    m_findButton->setText(u"Ďalej"_s);
}

void TFEditFormular::vybratTag()
{
    QString tags;
    if (chooseTags) {
        tags = chooseTags();
    } else {
        TFTlacoveZostavyTags picker(this);
        picker.exec();
        tags = picker.getsaveTags();
    }
    // Blanks alone count as no choice, but otherwise the text goes in untrimmed, keeping the blank
    // after the last tag. It replaces the selection, if there is one.
    if (!tags.trimmed().isEmpty())
        m_edit->textCursor().insertText(tags);
}

void TFEditFormular::refreshTools()
{
    // Runs on every cursor move and format change, and only mirrors the text's state in the tools.
    const QTextCharFormat f = m_edit->currentCharFormat();
    m_bold->setChecked(f.fontWeight() >= QFont::Bold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    // A point size of 0 means the text sets none itself; it then shows in the document's default
    // font, whose size is displayed instead.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : m_edit->document()->defaultFont().pointSizeF();
    // While the user is typing a size, the box must not be overwritten.
    if (!m_size->lineEdit()->hasFocus())
        m_size->setEditText(QString::number(size));
    // The mask removes the vertical flags, which would make the comparisons below fail.
    const Qt::Alignment a = m_edit->alignment() & Qt::AlignHorizontal_Mask;
    const Qt::Alignment order[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    for (int i = 0; i < 4; ++i)
        m_align[i]->setChecked(a == order[i] || (i == 0 && a == Qt::AlignLeading));
}

void TFEditFormular::setAlignment(Qt::Alignment a)
{
    m_edit->setAlignment(a);
}

void TFEditFormular::applySize(const QString &text)
{
    bool ok = false;
    // Whole numbers above zero only: " 12 " gives 12, while "10.5", "0" and an empty text bring
    // the message and leave the text unformatted.
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size <= 0) {
        TFErrorMsg::showMessage(u"'%1' nie je platné celé číslo"_s.arg(text), TFErrorMsg::UnexpectedCode, this);
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    m_edit->mergeCurrentCharFormat(f);
    // Typing goes on in the text, and with the focus gone from the size box refreshTools() may
    // update it again.
    m_edit->setFocus();
}

void TFEditFormular::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_edit->currentFont(), this);
    // After a cancel nothing is merged. Unlike the style buttons, this sets the font's properties
    // together: family, size, weight and the rest.
    if (ok) {
        QTextCharFormat f;
        f.setFont(chosen);
        m_edit->mergeCurrentCharFormat(f);
    }
    m_edit->setFocus();
}

void TFEditFormular::closeEvent(QCloseEvent *event)
{
    // Closing through "Koniec" comes here as well; ignoring the event keeps the window open with
    // its edits.
    if (!confirmLeave()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
