/*
 * Shows the print window and keeps its controls in step with the choices held by the logic object
 * m_logic. toControls() writes the choices into the widgets and fromControls() reads the clerk's
 * input back; the logic is called between the two, so input must be read before a call that
 * depends on it. A press of "Prehľad" refines the indicator, plans the run, reads its pending
 * statements and then shows a message or opens the preview. Errors are caught at the window's own
 * actions and shown there. The hooks showReport and showLetter, when set, take the finished run in
 * place of the preview.
 */
#include "TFTlacoveZostavy.h"

#include "CBackgroundRelease.h"
#include "CExceptionTrail.h"
#include "CQuestionDialog.h"
#include "CReportFetch.h"
#include "CReportProgress.h"
#include "CReportTemplate.h"
#include "CUsersConsolWindowText.h"
#include "TFErrorMsg.h"
#include "TFReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Date edits turn yellow while they have the focus.
class YellowEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler must still run in both focus events, since it does the edit's own cursor
    // and selection work.
    void focusInEvent(QFocusEvent *e) override
    {
        setStyleSheet(u"background: yellow"_s);
        QLineEdit::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        setStyleSheet({});
        QLineEdit::focusOutEvent(e);
    }
};

QLineEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *e = new YellowEdit(parent);
    e->setObjectName(name);
    // Ten characters hold a full date with two-digit day and month, such as 01.12.2024.
    e->setMaxLength(10);
    return e;
}

// addRow() moves both edits into the box, so the box owns them from here on, and hiding it hides
// them together with their labels.
QGroupBox *rangeBox(QLineEdit *from, QLineEdit *to, QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    auto *form = new QFormLayout(box);
    form->addRow(u"Od:"_s, from);
    form->addRow(u"Do:"_s, to);
    return box;
}

// The page's index is its place in the order of these calls. fill runs once the layout is
// attached, so widgets added to it become children of the page whatever parent they were created
// with. The closing stretch keeps them at the top.
QWidget *pageWith(QStackedWidget *pages, const std::function<void(QVBoxLayout *)> &fill)
{
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    fill(v);
    v->addStretch(1);
    pages->addWidget(page);
    return page;
}

} // namespace

TFTlacoveZostavy::TFTlacoveZostavy(const QSqlDatabase &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(u"TFTlacoveZostavy"_s);
    m_baseCaption = u"Tlač"_s;
    setWindowTitle(m_baseCaption);

    auto *left = new QWidget(this);
    left->setFixedWidth(280);
    auto *lv = new QVBoxLayout(left);
    m_prehlad = new QPushButton(u"Prehľad"_s, left);
    m_edit = new QPushButton(u"Edit"_s, left);
    m_edit->setVisible(false); // the designer is not part of this program
    lv->addWidget(m_prehlad);
    lv->addWidget(m_edit);
    lv->addSpacing(10);
    m_pages = new QStackedWidget(left);
    lv->addWidget(m_pages, 1);
    // The order of these calls is fixed by Choices::page: buildPage3() must come fourth so that
    // page 3 is index 3. The blank page comes eighth and so has index 7, which toControls() uses
    // for "none"; a new page has to keep both rules.
    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();
    buildPage6();
    pageWith(m_pages, [](QVBoxLayout *) {}); // no page
    m_pages->setCurrentIndex(7);

    // "Obnoviť" from the left panel's own menu.
    left->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(left, &QWidget::customContextMenuRequested, this, [this, left](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(u"Obnoviť"_s, this, [this] { obnovit(); });
        menu.exec(left->mapToGlobal(pos));
    });

    auto *right = new QWidget(this);
    right->setBackgroundRole(QPalette::Mid);
    // A child widget paints its background role only with this set; otherwise the dialog's own
    // background would show through.
    right->setAutoFillBackground(true);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(left);
    h->addWidget(right, 1);
    resize(720, 420);

    connect(m_prehlad, &QPushButton::clicked, this, [this] { prehlad(); });
}

void TFTlacoveZostavy::buildPage0()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        Edit_PGIndex0GB1DateFrom = dateEdit(u"Edit_PGIndex0GB1DateFrom"_s, this);
        Edit_PGIndex0GB1DateTo = dateEdit(u"Edit_PGIndex0GB1DateTo"_s, this);
        m_p0Dates = rangeBox(Edit_PGIndex0GB1DateFrom, Edit_PGIndex0GB1DateTo, this);
        m_p0Checks = new QGroupBox(this);
        auto *cv = new QVBoxLayout(m_p0Checks);
        CheckBox_PGIndex0SoZmlu = new QCheckBox(u"Zmluvou"_s, m_p0Checks);
        CheckBox_PGIndex0BezZmlu = new QCheckBox(u"Bez zmluvy"_s, m_p0Checks);
        CheckBox_PGIndex0SoZmlu->setChecked(true);
        CheckBox_PGIndex0BezZmlu->setChecked(true);
        cv->addWidget(CheckBox_PGIndex0SoZmlu);
        cv->addWidget(CheckBox_PGIndex0BezZmlu);
        m_sortLabel = new QLabel(u"Triediť podľa:"_s, this);
        ComboBox_ZosnulyOrderBy = new QComboBox(this);
        ComboBox_ZosnulyOrderBy->setObjectName(u"ComboBox_ZosnulyOrderBy"_s);
        ComboBox_ZosnulyOrderBy->setEditable(true);
        m_sortLabel->hide();
        ComboBox_ZosnulyOrderBy->hide();
        v->addWidget(m_p0Dates);
        v->addWidget(m_p0Checks);
        v->addSpacing(10);
        v->addWidget(m_sortLabel);
        v->addSpacing(10);
        v->addWidget(ComboBox_ZosnulyOrderBy);
        // The new check states and the chosen sort text must reach the logic first, because
        // obnovTriedenie() rebuilds the list from them; toControls() then shows the result.
        const auto resort = [this] {
            fromControls();
            m_logic.obnovTriedenie();
            toControls();
        };
        // clicked() comes from the clerk only, not from setChecked(). With toggled(), the
        // setChecked() calls in toControls() could start another resort in the middle of the
        // refresh.
        connect(CheckBox_PGIndex0SoZmlu, &QCheckBox::clicked, this, resort);
        connect(CheckBox_PGIndex0BezZmlu, &QCheckBox::clicked, this, resort);
    });
}

void TFTlacoveZostavy::buildPage1()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        Edit_PGIndex1GB1DateFrom = dateEdit(u"Edit_PGIndex1GB1DateFrom"_s, this);
        Edit_PGIndex1GB1DateTo = dateEdit(u"Edit_PGIndex1GB1DateTo"_s, this);
        Edit_PGIndex1GB2DateFrom = dateEdit(u"Edit_PGIndex1GB2DateFrom"_s, this);
        Edit_PGIndex1GB2DateTo = dateEdit(u"Edit_PGIndex1GB2DateTo"_s, this);
        m_p1Group1 = rangeBox(Edit_PGIndex1GB1DateFrom, Edit_PGIndex1GB1DateTo, this);
        m_p1Group2 = rangeBox(Edit_PGIndex1GB2DateFrom, Edit_PGIndex1GB2DateTo, this);
        v->addWidget(m_p1Group1);
        v->addWidget(m_p1Group2);
    });
}

void TFTlacoveZostavy::buildPage2()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        auto *box = new QGroupBox(this);
        auto *bv = new QVBoxLayout(box);
        m_p2So = new QCheckBox(u"Zmluvou"_s, box);
        m_p2Bez = new QCheckBox(u"Bez zmluvy"_s, box);
        // The start state matches the defaults in Choices: with a contract on, without a contract
        // off.
        m_p2So->setChecked(true);
        bv->addWidget(m_p2So);
        bv->addWidget(m_p2Bez);
        v->addWidget(box);
    });
}

void TFTlacoveZostavy::buildPage3()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        Edit_PGIndex3GB1DateFrom = dateEdit(u"Edit_PGIndex3GB1DateFrom"_s, this);
        Edit_PGIndex3GB1DateTo = dateEdit(u"Edit_PGIndex3GB1DateTo"_s, this);
        m_p3Group = rangeBox(Edit_PGIndex3GB1DateFrom, Edit_PGIndex3GB1DateTo, this);
        v->addWidget(m_p3Group);
    });
}

void TFTlacoveZostavy::buildPage4()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        TV_Dodatky = new QTreeWidget(this);
        TV_Dodatky->setObjectName(u"TV_Dodatky"_s);
        TV_Dodatky->setHeaderHidden(true);
        v->addWidget(TV_Dodatky, 1);
        // The node's text is all the logic receives, so the texts in treeNodes must stay in the
        // form that chooseTreeNode() understands.
        connect(TV_Dodatky, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *item) { m_logic.chooseTreeNode(item->text(0)); });
    });
}

void TFTlacoveZostavy::buildPage5()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        auto *box = new QGroupBox(u"Výpočet na mesiac:"_s, this);
        auto *bv = new QVBoxLayout(box);
        DTP_VypZauc = new QDateEdit(box);
        DTP_VypZauc->setObjectName(u"DTP_VypZauc"_s);
        DTP_VypZauc->setDisplayFormat(u"MM.yyyy"_s);
        ComboBox_VypZaucNa = new QComboBox(box);
        ComboBox_VypZaucNa->setObjectName(u"ComboBox_VypZaucNa"_s);
        ComboBox_VypZaucNa->addItems({u"na mesiac a rok"_s, u"na rok"_s});
        bv->addWidget(DTP_VypZauc);
        bv->addWidget(ComboBox_VypZaucNa);
        v->addWidget(box);
        // Connected after addItems(), so the signal sent when the first item becomes current is
        // not handled. Later, index 1 leaves just the year in the picker and index 0 brings the
        // month back.
        connect(ComboBox_VypZaucNa, &QComboBox::currentIndexChanged, this, [this](int i) {
            DTP_VypZauc->setDisplayFormat(CTlacoveZostavy::accountingFormat(i));
        });
    });
}

void TFTlacoveZostavy::buildPage6()
{
    pageWith(m_pages, [this](QVBoxLayout *v) {
        m_p6Above = new QCheckBox(u"Dlh je väčšia ako nula"_s, this);
        m_p6Below = new QCheckBox(u"Dlh je menšia ako nula"_s, this);
        m_p6Zero = new QCheckBox(u"Dlh je nulový"_s, this);
        for (QCheckBox *c : {m_p6Above, m_p6Below, m_p6Zero}) {
            c->setChecked(true);
            v->addWidget(c);
        }
    });
}

void TFTlacoveZostavy::setParametre(const QString &indicator, const QString &caption, const QStringList &values,
                                    std::optional<CReportDataset> dataset, qint64 zmluvaId)
{
    // Built from m_baseCaption and not from the current title, so a repeated call does not pile up
    // captions: "Zmluva" gives "Tlač_Zmluva" each time.
    setWindowTitle(m_baseCaption + u'_' + caption);
    try {
        m_logic.setParametre(indicator, caption, values, std::move(dataset), zmluvaId);
        // Skipped when the logic throws, so the controls then keep their former state. The error
        // is shown here and not passed on, and tlac() still goes on to open the window.
        toControls();
    } catch (const std::exception &e) {
        TFErrorMsg::showMessage(u"TFTlacoveZostavy.setParametre"_s + CKolvaryException::classNameOf(e) + u" - "_s
                                    + CKolvaryException::messageOf(e),
                                TFErrorMsg::UnexpectedCode, this, CKolvaryException::causeOf(e));
    }
}

void TFTlacoveZostavy::tlac(const QSqlDatabase &db, QWidget *parent, const QString &indicator, const QString &caption,
                            const QStringList &values, std::optional<CReportDataset> dataset, qint64 zmluvaId)
{
    // The window lives on the stack and exec() blocks until it is closed, so the caller gets
    // control back only after the clerk has finished printing.
    TFTlacoveZostavy w(db, parent);
    w.setParametre(indicator, caption, values, std::move(dataset), zmluvaId);
    w.exec();
}

// Writes all pages, not just the one shown, because fromControls() also reads all of them; a value
// left out here would be overwritten by the old content of its control.
void TFTlacoveZostavy::toControls()
{
    const CTlacoveZostavy::Choices &c = m_logic.choices();
    m_pages->setCurrentIndex(c.page >= 0 ? c.page : 7);
    Edit_PGIndex0GB1DateFrom->setText(c.p0From);
    Edit_PGIndex0GB1DateTo->setText(c.p0To);
    m_p0Dates->setTitle(c.p0DateCaption);
    m_p0Dates->setVisible(c.p0DatesVisible);
    m_p0Checks->setVisible(c.p0ChecksVisible);
    CheckBox_PGIndex0SoZmlu->setChecked(c.p0SoZmluvou);
    CheckBox_PGIndex0BezZmlu->setChecked(c.p0BezZmluvy);
    m_sortLabel->setVisible(c.p0SortVisible);
    ComboBox_ZosnulyOrderBy->setVisible(c.p0SortVisible);
    {
        const QSignalBlocker b(ComboBox_ZosnulyOrderBy);
        ComboBox_ZosnulyOrderBy->clear();
        ComboBox_ZosnulyOrderBy->addItems(c.sortItems);
        // A sort text that is not among the items gives index -1, no selection. setEditText() has
        // to follow, as it puts the text back into the editable box in that case too.
        ComboBox_ZosnulyOrderBy->setCurrentIndex(int(c.sortItems.indexOf(c.sortText)));
        ComboBox_ZosnulyOrderBy->setEditText(c.sortText);
    }
    Edit_PGIndex1GB1DateFrom->setText(c.p1From);
    Edit_PGIndex1GB1DateTo->setText(c.p1To);
    Edit_PGIndex1GB2DateFrom->setText(c.p1From2);
    Edit_PGIndex1GB2DateTo->setText(c.p1To2);
    m_p1Group1->setTitle(c.p1Caption);
    m_p1Group2->setTitle(c.p1Caption2);
    m_p1Group2->setVisible(c.p1SecondVisible);
    m_p2So->setChecked(c.p2SoZmluvou);
    m_p2Bez->setChecked(c.p2BezZmluvy);
    Edit_PGIndex3GB1DateFrom->setText(c.p3From);
    Edit_PGIndex3GB1DateTo->setText(c.p3To);
    m_p3Group->setTitle(c.p3Caption);
    TV_Dodatky->clear();
    if (!c.treeNodes.isEmpty()) {
        // The first text becomes the root and the rest its children: "Zmluva", "Dodatok_1",
        // "Dodatok_2" give one root with two nodes. The tree owns the items, and clear() above
        // deletes those of the previous call.
        auto *root = new QTreeWidgetItem(TV_Dodatky, {c.treeNodes.first()});
        for (qsizetype i = 1; i < c.treeNodes.size(); ++i)
            new QTreeWidgetItem(root, {c.treeNodes[i]});
        TV_Dodatky->expandAll();
    }
    // With no valid date the picker keeps its own, which the next fromControls() takes into the
    // choices.
    if (c.p5Date.isValid())
        DTP_VypZauc->setDate(c.p5Date);
    ComboBox_VypZaucNa->setCurrentIndex(c.p5Choice);
    // Needed besides the combo box's handler, because currentIndexChanged is not sent when the
    // index stays the same.
    DTP_VypZauc->setDisplayFormat(CTlacoveZostavy::accountingFormat(c.p5Choice));
    m_p6Above->setChecked(c.p6Above);
    m_p6Below->setChecked(c.p6Below);
    m_p6Zero->setChecked(c.p6Zero);
}

// Takes back only what the clerk can change. The page, captions, visibility flags, sort items and
// tree nodes go one way, from the logic to the window. toControls() must have run before, or the
// start values of the widgets would replace the prepared choices.
void TFTlacoveZostavy::fromControls()
{
    CTlacoveZostavy::Choices &c = m_logic.choices();
    c.p0From = Edit_PGIndex0GB1DateFrom->text();
    c.p0To = Edit_PGIndex0GB1DateTo->text();
    c.p0SoZmluvou = CheckBox_PGIndex0SoZmlu->isChecked();
    c.p0BezZmluvy = CheckBox_PGIndex0BezZmlu->isChecked();
    c.sortText = ComboBox_ZosnulyOrderBy->currentText();
    c.p1From = Edit_PGIndex1GB1DateFrom->text();
    c.p1To = Edit_PGIndex1GB1DateTo->text();
    c.p1From2 = Edit_PGIndex1GB2DateFrom->text();
    c.p1To2 = Edit_PGIndex1GB2DateTo->text();
    c.p2SoZmluvou = m_p2So->isChecked();
    c.p2BezZmluvy = m_p2Bez->isChecked();
    c.p3From = Edit_PGIndex3GB1DateFrom->text();
    c.p3To = Edit_PGIndex3GB1DateTo->text();
    c.p5Date = DTP_VypZauc->date();
    c.p5Choice = ComboBox_VypZaucNa->currentIndex();
    c.p6Above = m_p6Above->isChecked();
    c.p6Below = m_p6Below->isChecked();
    c.p6Zero = m_p6Zero->isChecked();
}

void TFTlacoveZostavy::prehlad()
{
    fromControls();
    // Must follow fromControls(), as it works on the check boxes and date texts just read, and
    // precede plan(), which uses the refined indicator and the dates with "," already turned into
    // ".".
    m_logic.upresniIndikator();
    CTlacoveZostavy::Run run;
    // The rows of a large report are freed off the window's thread, once its preview is closed.
    const auto release = qScopeGuard([&run] { CBackgroundRelease::release(std::move(run.data)); });
    try {
        // The letters of every contract are many: they are made with their progress, and may be stopped.
        CReportProgress letters(u"Pripravené listy: %1"_s, 0, this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        run = m_logic.plan(m_db, QDate::currentDate(), letters.callback());
        // The wait cursor covers planning only; reading the rows below has its own progress
        // display.
        QApplication::restoreOverrideCursor();
        // A stopped run is not read any further. Either stop leaves before toControls(), so the
        // edits keep what the clerk typed, and the guard above still releases the rows read so
        // far.
        if (run.stopped || !readPending(run))
            return; // stopped by the clerk
    } catch (const std::exception &e) {
        // If plan() threw, the wait cursor is still set and is removed here. If readPending()
        // threw, it is already gone, and Qt ignores this call when no override cursor is left.
        QApplication::restoreOverrideCursor();
        TFErrorMsg::showException(e, u"TFTlacoveZostavy.showSestava"_s, this);
        return;
    }
    // Completed and rewritten dates go back into the edits.
    toControls();
    switch (run.kind) {
    case CTlacoveZostavy::Run::Kind::Nothing:
        return;
    case CTlacoveZostavy::Run::Kind::Message:
        TFErrorMsg::showMessage(run.message.text, run.message.code, this);
        return;
    case CTlacoveZostavy::Run::Kind::Letter:
        if (showLetter)
            showLetter(*this, run);
        else
            openPreview(run);
        return;
    case CTlacoveZostavy::Run::Kind::Report:
        openPreview(run);
        return;
    }
}

// Fills run.data from the pending statements. Returns false when the clerk stops the reading, and
// true at once when nothing is pending. A failure gets the run's own trail here, before prehlad()
// adds that of the window and shows it.
bool TFTlacoveZostavy::readPending(CTlacoveZostavy::Run &run)
{
    if (run.pending.isEmpty())
        return true;
    CReportProgress progress(u"Načítané riadky zostavy: %1"_s, 0, this);
    try {
        if (!CReportFetch::read(m_db, run.pending, run.data, progress.callback()))
            return false;
    } catch (const std::exception &e) {
        throw CExceptionTrail::wrap(e, run.trail);
    }
    // Cleared only after a complete read, so that the same statements cannot be read into the data
    // twice.
    run.pending.clear();
    return true;
}

// Called outside the try block of prehlad(), so loading the template, the layout and the preview
// need their own guard here.
void TFTlacoveZostavy::openPreview(const CTlacoveZostavy::Run &run)
{
    if (showReport) {
        showReport(run);
        return;
    }
    TFErrorMsg::runGuarded(u"TFTlacoveZostavy.showSestava"_s, [&] {
        // A missing template shows the empty page, never another report's layout.
        CReportTemplate t = run.templateFile.isEmpty() ? CReportTemplate::emptyPage() : CReportTemplate::load(run.templateFile);
        // The run's title wins, then the template's, then the request's caption. A list report
        // with an empty run title and an untitled template is therefore headed by the caption
        // given to setParametre().
        if (!run.title.isEmpty())
            t.title = run.title;
        else if (t.title.isEmpty())
            t.title = m_logic.caption();
        // run is const and still belongs to prehlad(), whose guard later releases its rows, so the
        // preview gets a shared copy of its own. layOut() has to use it before it is moved into
        // the preview.
        auto data = std::make_shared<const CReportData>(run.data);
        std::optional<CReportDocument> doc = TFReportPreview::layOut(t, *data, this);
        if (!doc)
            return; // stopped by the clerk
        TFReportPreview preview(t, std::move(data), std::move(*doc), this);
        preview.exec();
    }, this);
}

void TFTlacoveZostavy::obnovit()
{
    // Asked first because restoring replaces the working copy of the template, and changes made to
    // it are lost.
    if (!CQuestionDialog::askYes(CUsersConsolWindowText::getText(13), CQuestionDialog::Kind::Warning, this))
        return;
    TFErrorMsg::runGuarded(u"TFTlacoveZostavy.Owerride1Click"_s, [this] {
        fromControls();
        m_logic.restore();
    }, this);
}

// Lets the clerk walk through the fields from the keyboard. Return in an edit or a check box moves
// on and does not reach QDialog, which would press the default button. Escape is tested before the
// modifiers, so it closes the window with any of them held.
void TFTlacoveZostavy::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter on the numeric keypad arrives with KeypadModifier, so it has to be let through as
    // well. Combinations with Shift, Ctrl or Alt go on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        QWidget *w = focusWidget();
        // With no focused widget the cast gives null, edit is false, and the key falls through to
        // QDialog. The yellow date edits match because they derive from QLineEdit.
        const bool edit = qobject_cast<QLineEdit *>(w);
        if ((edit && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Down))
            || (qobject_cast<QCheckBox *>(w) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Right))) {
            focusNextChild();
            return;
        }
        if (edit && event->key() == Qt::Key_Up) {
            focusPreviousChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
