/*
 * Shows the settings in a dialog and moves values between its controls and m_editor, which reads,
 * checks and writes them. The constructor builds the pages, fills the controls from load() and
 * keeps what they then hold in m_snapshot. Later edits are compared with that snapshot to switch
 * btnUlozit, and a save hands the snapshot to the editor as the starting values. The ways of
 * closing meet in mayClose and share m_closing, which is set once closing is decided so that the
 * question about unsaved changes is not asked twice. The pages must be built before setValues or
 * currentValues runs, because both go through all the fields and boxes.
 */
#include "TFBaseConfig.h"

#include "CFieldHighlighter.h"
#include "CGlobalVar.h"
#include "CHelpFile.h"
#include "CQuestionDialog.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"
#include "TFImportzEOProperties.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Each tree item carries its page number here, counted from 1 as showPage expects.
constexpr int stateRole = Qt::UserRole;

// An explicit path wins, then the one held by CGlobalVar, and the default name is used only when
// both are empty.
QString settingsFile(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString configured = CGlobalVar::instance().getBasegConfigIniFilePath();
    return configured.isEmpty() ? CBasedConfig::defaultFileName() : configured;
}

QString onOffCaption(bool on)
{
    return on ? QStringLiteral("Zapnutý") : QStringLiteral("Vypnutý");
}

// The box has no parent yet; the page stack takes ownership when the constructor adds it. Child
// widgets inherit the bold font, which is why the page builders pass each control through
// plainFont.
QGroupBox *pageFrame(const QString &caption)
{
    auto *box = new QGroupBox(caption);
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
    return box;
}

// The controls inside a bold page frame keep the normal font.
void plainFont(QWidget *w)
{
    // Starting from the widget's own font changes the weight alone. Setting the weight explicitly
    // also stops it from being inherited from the frame.
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
}
} // namespace

// The order matters: pages first, then loading and the snapshot, then the change signals, and
// updateState last. An empty path argument falls back to the installation's file before m_editor
// is built.
TFBaseConfig::TFBaseConfig(TDMDefault &dm, QWidget *parent, const QString &iniFile, const QString &eoImportIniFile)
    : QDialog(parent, Qt::Tool),
      m_editor(dm, settingsFile(iniFile), eoImportIniFile.isEmpty() ? TFImportzEOProperties::iniFileName() : eoImportIniFile)
{
    setObjectName(QStringLiteral("FBaseConfig"));
    setWindowTitle(QStringLiteral("Konfigurácia"));

    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    TV->setRootIsDecorated(false);
    TV->setFixedWidth(210);
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    const char *entries[] = {"Základne parametre", "Parametre pre organizáciu", "Parametre pre tlač"};
    // The entries stand in the order in which the pages are added below, so item i belongs to page
    // i + 1, which is stack index i.
    for (int i = 0; i < 3; ++i) {
        auto *item = new QTreeWidgetItem(TV);
        item->setText(0, QString::fromUtf8(entries[i]));
        item->setData(0, stateRole, i + 1);
        item->setIcon(0, leaf);
    }
    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showPage(item->data(0, stateRole).toInt()); });
    // Covers moving through the tree with the keyboard, which gives no click. The item is null
    // when the tree loses its current entry.
    connect(TV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            showPage(item->data(0, stateRole).toInt());
    });

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addWidget(buildPage1());
    PageControl1->addWidget(buildPage2());
    PageControl1->addWidget(buildPage3());

    Panel_Button = new QWidget(this);
    Panel_Button->setObjectName(QStringLiteral("Panel_Button"));
    auto *buttons = new QHBoxLayout(Panel_Button);
    buttons->addStretch(1);
    btnPomocnik = new QPushButton(QStringLiteral("Pomocník"), Panel_Button);
    btnUlozit = new QPushButton(QStringLiteral("Uložiť"), Panel_Button);
    btnKoniec = new QPushButton(QStringLiteral("Koniec"), Panel_Button);
    for (QPushButton *b : {btnPomocnik, btnUlozit, btnKoniec}) {
        // Enter in a field moves to the next field; it never presses a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(btnPomocnik, &QPushButton::clicked, this, [this] { CHelpFile::open(2113, this); });
    connect(btnUlozit, &QPushButton::clicked, this, [this] { saveAndClose(); });
    // close() goes through closeEvent, so this button asks about unsaved changes just as the
    // window frame does.
    connect(btnKoniec, &QPushButton::clicked, this, &QWidget::close);

    auto *top = new QHBoxLayout;
    top->addWidget(TV);
    top->addWidget(PageControl1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(Panel_Button);

    auto *highlighter = CFieldHighlighter::install(this);
    // The text is read when the check runs, not when it is installed. The rules are the same
    // static ones that saveAndClose applies through checkBeforeSave.
    highlighter->setCheck(DBEdit_LehotaSplatnost, [this] {
        return TFErrorMsg::showCheck(CBaseConfigEditor::checkLehotaSplatnost(DBEdit_LehotaSplatnost->text()), nullptr, this);
    });
    highlighter->setCheck(DBEdit_TleciaDoba, [this] {
        return TFErrorMsg::showCheck(CBaseConfigEditor::checkTleciaDoba(DBEdit_TleciaDoba->text()), nullptr, this);
    });

    try {
        setValues(m_editor.load());
        // The snapshot comes from the controls, not from load(), because a control may alter what
        // it is given. A stored wording of 250 characters is cut to 200 by its field; compared
        // with the loaded text it would count as a change before the user touched anything.
        m_snapshot = currentValues();
        m_loaded = true;
    } catch (const std::exception &e) {
        // m_loaded stays false here, so isChanged and saveAndClose return false and btnUlozit
        // stays disabled.
        TFErrorMsg::showException(e, QStringLiteral("TFBaseConfig.FormCreate"), this);
        // Nothing was read completely, so nothing may be written over the stored values.
        PageControl1->setEnabled(false);
    }
    // Connected only after the values are in, so filling the controls does not run the comparison
    // for each field. The updateState call below sets the first state of the button.
    for (QLineEdit *edit : {DBEdit_LehotaSplatnost, DBEdit_TleciaDoba, DBEdit_PathPelmo})
        connect(edit, &QLineEdit::textChanged, this, &TFBaseConfig::updateState);
    for (QLineEdit *edit : printEdits)
        connect(edit, &QLineEdit::textChanged, this, &TFBaseConfig::updateState);
    for (QCheckBox *box : std::as_const(checkBoxes))
        connect(box, &QCheckBox::toggled, this, &TFBaseConfig::updateState);
    TV->setCurrentItem(TV->topLevelItem(0));
    showPage(1);
    updateState();
    resize(620, 420);
}

// Fills checkBoxes as well as the page. Each setting in logicalSettings() needs a box here, even
// one that stays hidden, because currentValues uses the looked-up pointer without testing it.
QWidget *TFBaseConfig::buildPage1()
{
    auto *page = pageFrame(QStringLiteral("Zakladne parametre"));
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(page);
    int row = 0;
    // Takes the next grid row and returns the label, so that a caller can hide it together with
    // its control.
    auto addRow = [&](const QString &label, QWidget *control) {
        auto *l = new QLabel(label, page);
        plainFont(l);
        plainFont(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
        return l;
    };
    auto edit = [page](const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(80);
        return e;
    };
    auto box = [this, page](CBasedConfig::Setting s, const char *name) {
        auto *b = new QCheckBox(onOffCaption(false), page);
        b->setObjectName(QString::fromLatin1(name));
        checkBoxes.insert(s, b);
        // toggled comes only when the state changes, so the caption of an untouched box is the one
        // given at construction.
        connect(b, &QCheckBox::toggled, b, [b](bool on) { b->setText(onOffCaption(on)); });
        return b;
    };
    DBEdit_LehotaSplatnost = edit("DBEdit_LehotaSplatnost");
    addRow(QStringLiteral("Splatnosť od dátumu vystavenia[dní]: "), DBEdit_LehotaSplatnost);
    addRow(QStringLiteral("Archivovať pri ukončení programu:"), box(CBasedConfig::ArchivaciaWithStart, "DBCheckBox_AktualizStartApp"));
    DBEdit_TleciaDoba = edit("DBEdit_TleciaDoba");
    addRow(QStringLiteral("Tlecia doba[rok]"), DBEdit_TleciaDoba);
    addRow(QStringLiteral("Označiť neuhradené zmluvy:"), box(CBasedConfig::OznNeuhrZml, "DBCheckBox_OznNeuhrZml"));
    addRow(QStringLiteral("Označiť zmluvy pred skončeným platnosti :"), box(CBasedConfig::OznPredUkonObd, "DBCheckBox_OznPredUkonObd"));
    QCheckBox *manual = box(CBasedConfig::RucnaSynchUdajov, "DBCheckBox_RucnaSynchUdaj");
    QLabel *manualLabel = addRow(QStringLiteral("Ručná synchronizácia údajov:"), manual);
    QCheckBox *oneOff = box(CBasedConfig::JednoRazPopl, "DBCheckBox_JednorazPopl");
    addRow(QStringLiteral("Jednorázové poplatky"), oneOff);
    // The filter sees mouse and key events before the box does, which lets eventFilter refuse a
    // toggle.
    oneOff->installEventFilter(this);
    addRow(QStringLiteral("Import z Registra Obyvateľov  (Zosnulí, Obyvatelia)"), box(CBasedConfig::ImportZEO, "DBCheckBox_ImportZEO"));
    QCheckBox *update = box(CBasedConfig::UpdateViaInternet, "DBCheckBox_UpdateViaInternet");
    QLabel *updateLabel = addRow(QStringLiteral("Update cez internet"), update);
    addRow(QStringLiteral("Spôsob platby: "), box(CBasedConfig::SposPlatNaZml, "DBCheckBox_SposPlat"));
    // Two settings are kept but not offered.
    for (QWidget *w : {static_cast<QWidget *>(manual), static_cast<QWidget *>(manualLabel), static_cast<QWidget *>(update),
                       static_cast<QWidget *>(updateLabel)})
        w->hide();
    grid->setColumnStretch(1, 1);
    // After ten addRow calls row is 10, the empty row below the last control. It takes the spare
    // height and keeps the others together at the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TFBaseConfig::buildPage2()
{
    auto *page = pageFrame(QStringLiteral("Parametre pre organizáciu"));
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("Adresár pre register obyvateľov (Zosnulí, Obyvatelia)"), page);
    plainFont(label);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    DBEdit_PathPelmo = new QLineEdit(page);
    DBEdit_PathPelmo->setObjectName(QStringLiteral("DBEdit_PathPelmo"));
    // No length limit: a stored or chosen path longer than the field would be cut short and saved so.
    plainFont(DBEdit_PathPelmo);
    BitBtn1 = new QPushButton(QStringLiteral("..."), page);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setFixedWidth(32);
    BitBtn1->setToolTip(QStringLiteral("Vybrať súbor ads.ini"));
    // An exception must not escape into Qt's signal delivery, so the file choice runs inside
    // runGuarded.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        TFErrorMsg::runGuarded(QStringLiteral("TFBaseConfig.BitBtn1Click"), [this] { browseRegisterFile(); }, this);
    });
    row->addWidget(DBEdit_PathPelmo, 1);
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

// The position in both arrays is the PrintText value: index 0 is SposPlatHotov, 1 SposPlatNaUct
// and 2 SposPlatHotovNaUct. setValues and currentValues use the same index, so reordering one
// array alone would store a wording under another name.
QWidget *TFBaseConfig::buildPage3()
{
    auto *page = pageFrame(QStringLiteral("Parametre pre tlač"));
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto *grid = new QGridLayout(page);
    const char *labels[] = {"Text hotovosti: ", "Text na účet: ", "Text hotovosti a na účet: "};
    const char *names[] = {"DBEdit_SposPlatHotov", "DBEdit_SposPlatNaUct", "DBEdit_SposPlatHotovNaUct"};
    for (int i = 0; i < CBaseConfigEditor::printTextCount; ++i) {
        auto *l = new QLabel(QString::fromUtf8(labels[i]), page);
        plainFont(l);
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(names[i]));
        // The field cuts a longer text to this length, also when it is set by setValues.
        e->setMaxLength(CBaseConfigEditor::printTextLength);
        e->setMinimumWidth(280);
        plainFont(e);
        printEdits[i] = e;
        grid->addWidget(l, i, 0);
        grid->addWidget(e, i, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(CBaseConfigEditor::printTextCount, 1);
    return page;
}

void TFBaseConfig::setValues(const CBaseConfigEditor::Values &values)
{
    DBEdit_LehotaSplatnost->setText(values.lehotaSplatnost);
    DBEdit_TleciaDoba->setText(values.tleciaDoba);
    DBEdit_PathPelmo->setText(values.importZPelmo);
    for (auto it = checkBoxes.cbegin(); it != checkBoxes.cend(); ++it) {
        it.value()->setChecked(values.flag(it.key()));
        // Set directly because setChecked gives no signal when the box already has that state, for
        // example a false value on a new box.
        it.value()->setText(onOffCaption(it.value()->isChecked()));
    }
    for (int i = 0; i < CBaseConfigEditor::printTextCount; ++i) {
        printEdits[i]->setText(values.printTexts[i]);
        // A long wording shows its beginning.
        printEdits[i]->setCursorPosition(0);
    }
}

// Text is taken exactly as typed, without trimming. The flags always receive a key for each
// logical setting; a map lacking a key differs from one holding false for it, so values to be
// compared should both come from this method.
CBaseConfigEditor::Values TFBaseConfig::currentValues() const
{
    CBaseConfigEditor::Values v;
    v.lehotaSplatnost = DBEdit_LehotaSplatnost->text();
    v.tleciaDoba = DBEdit_TleciaDoba->text();
    v.importZPelmo = DBEdit_PathPelmo->text();
    for (CBasedConfig::Setting s : CBaseConfigEditor::logicalSettings())
        v.flags.insert(s, checkBoxes.value(s)->isChecked());
    for (int i = 0; i < CBaseConfigEditor::printTextCount; ++i)
        v.printTexts[i] = printEdits[i]->text();
    return v;
}

void TFBaseConfig::showPage(int state)
{
    // Also stops 0, which toInt() gives for an item without a page number.
    if (state < 1 || state > PageControl1->count())
        return;
    PageControl1->setCurrentIndex(state - 1);
    QTreeWidgetItem *item = TV->topLevelItem(state - 1);
    // Selecting the item calls showPage again through currentItemChanged. In that nested call the
    // item is already current, so this test ends the recursion.
    if (TV->currentItem() != item)
        TV->setCurrentItem(item);
}

int TFBaseConfig::currentPage() const
{
    return PageControl1->currentIndex() + 1;
}

// Compares values instead of remembering that something was edited, so typing 14 over 10 and then
// 10 again counts as unchanged.
bool TFBaseConfig::isChanged() const
{
    return m_loaded && currentValues() != m_snapshot;
}

void TFBaseConfig::updateState()
{
    btnUlozit->setEnabled(isChanged());
}

// A refused check or a failed write leaves the dialog open with the user's input and the old
// snapshot, so saving can be tried again.
bool TFBaseConfig::saveAndClose()
{
    if (!m_loaded)
        return false;
    const CBaseConfigEditor::Values values = currentValues();
    // The first page's checks hold whichever page is shown.
    const auto [field, check] = CBaseConfigEditor::checkBeforeSave(values);
    if (!check.passed) {
        // checkBeforeSave knows only two failing fields, so anything but LehotaSplatnost means
        // DBEdit_TleciaDoba.
        QLineEdit *edit = field == CBaseConfigEditor::Field::LehotaSplatnost ? DBEdit_LehotaSplatnost : DBEdit_TleciaDoba;
        // The page has to be shown first, since a field on a hidden page cannot take the focus.
        showPage(1);
        TFErrorMsg::showCheck(check, edit, this);
        edit->setFocus();
        return false;
    }
    // m_snapshot goes along as the starting values, which limits the written wordings to those
    // changed in this window.
    const bool ok = TFErrorMsg::runGuarded(QStringLiteral("TFBaseConfig.Button_UlozitClick"), [&] { m_editor.save(values, m_snapshot); }, this);
    if (!ok)
        return false;
    m_saved = true;
    // The snapshot and m_closing are updated before accept(), so a close event raised while the
    // dialog goes away passes mayClose without a question.
    m_snapshot = values;
    m_closing = true;
    accept();
    return true;
}

// True means the caller may go on closing. Yes returns false whether or not the save succeeds:
// after a success the dialog is already accepted, and after a refusal it must stay open.
bool TFBaseConfig::mayClose()
{
    if (m_closing || !isChanged())
        return true;
    switch (CQuestionDialog::ask(CUsersConsolWindowText::getText(10) + QLatin1Char('?'), CQuestionDialog::Buttons::YesNoAbort,
                                 CQuestionDialog::Kind::Confirmation, this)) {
    case CQuestionDialog::Answer::Yes:
        saveAndClose();
        return false; // a successful save has closed the window already
    case CQuestionDialog::Answer::No:
        return true;
    // Abort, or any other answer, keeps the window open and its input untouched.
    default:
        return false;
    }
}

void TFBaseConfig::closeEvent(QCloseEvent *event)
{
    if (mayClose()) {
        // Must be set before QDialog::closeEvent, which calls reject() on a visible dialog.
        // reject() then goes straight through instead of asking again.
        m_closing = true;
        event->accept();
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

// Reached by Esc and from QDialog::closeEvent. Anything outside Panel_Button counts as a field,
// including the tree and BitBtn1. From there the first Esc moves the focus to btnUlozit, or to
// btnPomocnik when nothing has changed, as a disabled button cannot take it; the next Esc asks
// mayClose.
void TFBaseConfig::reject()
{
    if (m_closing) {
        QDialog::reject();
        return;
    }
    // Esc closes from the buttons; in a field it first steps back to the buttons.
    if (Panel_Button->isAncestorOf(focusWidget()) || !focusWidget()) {
        if (mayClose()) {
            m_closing = true;
            QDialog::reject();
        }
        return;
    }
    (btnUlozit->isEnabled() ? btnUlozit : btnPomocnik)->setFocus();
}

// True means the toggle is refused. A failed query refuses too, since it is then unknown whether
// grave types exist; the locked message appears only when the query succeeded and found some.
bool TFBaseConfig::oneOffFeeGuard()
{
    bool locked = false;
    const bool ok = TFErrorMsg::runGuarded(QStringLiteral("TFBaseConfig.DBCheckBox_JednorazPoplMouseDown"),
                                           [&] { locked = m_editor.graveTypesExist(); }, this);
    if (ok && locked)
        TFErrorMsg::showMessage(CBaseConfigEditor::oneOffFeeLockedText(), TFErrorMsg::UnexpectedCode, this);
    return !ok || locked;
}

bool TFBaseConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == checkBoxes.value(CBasedConfig::JednoRazPopl)) {
        bool toggles = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a quick double click arrives as this event instead of a normal
        // press, and a button treats it as a press, so it needs the same guard.
        case QEvent::MouseButtonDblClick:
            toggles = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // These keys work a focused check box; others, such as Tab, pass without a database
            // query.
            toggles = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
        }
        // A refused toggle never reaches the box, so it keeps its state.
        if (toggles && oneOffFeeGuard())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFBaseConfig::browseRegisterFile()
{
    const QFileInfo current(DBEdit_PathPelmo->text());
    // An empty path or one that no longer exists opens the dialog in the working directory.
    const QString folder = current.exists() ? current.absolutePath() : QDir::currentPath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Súbor ads.ini registra obyvateľov"), folder,
                                                        QStringLiteral("ads.ini (*ads.ini)"));
    // An empty result means the choice was cancelled and the old path stays. Setting a new one
    // fires textChanged, which updates btnUlozit.
    if (!chosen.isEmpty())
        DBEdit_PathPelmo->setText(chosen);
}
