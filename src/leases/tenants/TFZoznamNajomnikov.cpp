/*
 * Shows tenants and residents in one sortable, searchable and filterable grid and hands over the
 * row the clerk chooses. Sorting, filter and source are changed in m_list first; refresh() then
 * makes the model read the list again and puts the grid on its first row. The window opens on a
 * first screen while stepList() completes the list between events, and adoptComplete() brings the
 * model in line once that is done. The state of the choose button decides whether a row may be
 * taken, and the result stays in g_choice after the window is gone.
 */
#include "TFZoznamNajomnikov.h"

#include "CTenantPickerModel.h"
#include "CWindowService.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Lives outside the window, so choice() can be read after the dialog is destroyed. There is one
// for the whole program, and each new window resets its IDs.
TenantChoice g_choice;
}

const TenantChoice &TFZoznamNajomnikov::choice()
{
    return g_choice;
}

TFZoznamNajomnikov::TFZoznamNajomnikov(TDMDefault &dm, QWidget *parent)
    : QDialog(parent), m_list(dm.getAdsConnection())
{
    setObjectName(u"FZoznamNajomnikov"_s);
    setWindowTitle(u"Zoznam nájomníkov"_s);
    // A new opening forgets the previous choice's ID; its texts stay until a new choice is made.
    g_choice.id = -1;
    g_choice.fromResidents = false;
    g_choice.storedTenantId = -1;

    // Must come before the model is created, because the model's constructor already asks the list
    // for its row count.
    m_list.start();

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    QStringList sortLabels;
    for (const auto &c : CTenantPickerList::sortColumns())
        sortLabels << c.label;
    CWindowService::addAdjustButton(top, this, sortLabels, [this](int i) { sortBy(i); }, [this] { showSearch(); },
                                    [this] { showFilter(); });
    m_source = new QComboBox(this);
    m_source->addItems({u"Nájomníci"_s, u"Obyvaťelia"_s});
    m_source->setEnabled(m_list.residentCount() > 0);
    top->addWidget(m_source);
    top->addStretch();
    root->addLayout(top);

    auto *findRow = new QHBoxLayout;
    m_label = new QLabel(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"edtHladanie"_s);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"edtFilter"_s);
    m_search->setStyleSheet(u"QLineEdit:focus { background: yellow; }"_s);
    // The small buttons beside the edits put them away; Escape on the filter's one also drops the filter
    // with its source, so that tenants and residents are listed together.
    const auto smallButton = [this](const QString &name, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(u"×"_s);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    m_searchOff = smallButton(u"btnHladanie"_s, u"Skryť hľadanie"_s);
    m_filterOff = smallButton(u"btnFilter"_s, u"Skryť filter (Esc: zrušiť filter)"_s);
    m_filter->hide();
    m_filterOff->hide();
    findRow->addWidget(m_label);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(m_searchOff);
    findRow->addWidget(m_filter, 1);
    findRow->addWidget(m_filterOff);
    root->addLayout(findRow);
    setTabOrder(m_search, m_searchOff);
    setTabOrder(m_searchOff, m_filter);
    setTabOrder(m_filter, m_filterOff);
    connect(m_searchOff, &QToolButton::clicked, this, [this] { hideSearch(); });
    connect(m_filterOff, &QToolButton::clicked, this, [this] { hideFilter(false); });

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGridNajomnik"_s);
    CWindowService::setChoosingGrid(m_grid);
    m_grid->setStyleSheet(u"QTableView { selection-background-color: green; selection-color: white; }"_s);
    // Both filters are needed: key presses reach the grid itself, while mouse events arrive at its
    // viewport.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_model = new CTenantPickerModel(m_list, this);
    m_grid->setModel(m_model);
    const QStringList fields = CTenantPickerList::fieldNames();
    for (int c = 0; c < fields.size(); ++c) {
        // A field without a title is hidden but stays in the model, so rowValues() still carries
        // it, the ID in column 0 among them.
        if (CTenantPickerModel::title(fields.at(c)).isEmpty())
            m_grid->hideColumn(c);
    }
    // Titles padded as the list has always had them; each column half as wide again as its padded title.
    const QHash<QString, int> blanks{{u"MenoPriezvisko"_s, 46}, {u"CisloOP"_s, 7}, {u"RodCislo"_s, 1}, {u"ICO"_s, 5},
                                     {u"DIC_ICDPH"_s, 2},       {u"PSC"_s, 3},     {u"Obec"_s, 56},    {u"Ulica"_s, 19}};
    QStringList padded;
    // A field missing from blanks gets no padding, since value() then gives 0. PSC gets its title
    // and three blanks.
    for (const QString &f : fields)
        padded << CTenantPickerModel::title(f) + QString(blanks.value(f), u' ');
    CWindowService::SetDBGridColumn(padded, m_grid);
    // Its padded title would make the ICO column narrower than its eight digits.
    const int ico = fields.indexOf(u"ICO"_s);
    // Nine zeros are measured for eight digits, which leaves one digit's width for the cell's
    // margins.
    const int digits = m_grid->fontMetrics().horizontalAdvance(u"000000000"_s);
    m_grid->setColumnWidth(ico, std::max(m_grid->columnWidth(ico), digits));
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setCursor(Qt::PointingHandCursor);
    root->addWidget(m_grid, 1);

    m_vybrat = CWindowService::addChooseButtons(root, this);

    connect(m_vybrat, &QPushButton::clicked, this, &TFZoznamNajomnikov::choose);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_vybrat->isEnabled())
            choose();
    });
    // A click on the sorted column's title turns the order round, as in the main window's lists.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A second click on an ascending column sorts it descending and a third ascending again;
        // another column starts ascending. Columns that cannot be sorted by give -1 and are passed
        // over.
        if (const int i = sortIndexOf(section); i >= 0)
            sortBy(i, i == m_list.sortIndex() && !m_list.descending());
    });
    // Connected after the box has been filled, so adding the items does not set a source or
    // refresh.
    connect(m_source, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_list.setSource(i == 1 ? CTenantPickerList::Source::Residents : CTenantPickerList::Source::Tenants);
        refresh();
    });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &t) {
        // The row is looked up first, then a completed list is adopted, and only then is the row
        // selected, so that goToRow() measures it against the model's current row count.
        const int row = m_list.locate(t);
        adoptComplete();
        if (row >= 0)
            goToRow(row);
    });
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &t) {
        // A comma typed into the filter is a full stop.
        if (t.contains(u','))
            m_filter->setText(QString(t).replace(u',', u'.'));
        // setText() does not emit textEdited, so replacing the comma does not run this handler
        // again; the filter is taken from the edit, after the replacement.
        m_list.setFilterText(m_filter->text());
        refresh();
    });
    // setModel() gives the view a new selection model, so this connection has to follow it.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFZoznamNajomnikov::currentChanged);

    // The opening order is the list's own: its first screen is shown without reading anything else.
    showSortColumn();
    m_grid->setFocus();
    goToRow(m_model->rowCount() - 1);
    resize(1000, 560);
    // The first step waits for the event loop, so the constructor returns without completing the
    // list.
    QTimer::singleShot(0, this, &TFZoznamNajomnikov::stepList);
}

TFZoznamNajomnikov::~TFZoznamNajomnikov() = default;

// Does one step for each pass of the event loop and queues itself again, so the window keeps
// answering meanwhile. It ends when the list is complete or was already adopted on another path; a
// step that fails closes the window.
void TFZoznamNajomnikov::stepList()
{
    if (m_adopted)
        return;
    bool complete = false;
    if (!TFErrorMsg::runGuarded(u"TFZoznamNajomnikov.createAdsTableNajomnikPelmo"_s, [&] { complete = m_list.step(); }, this)) {
        reject();
        return;
    }
    if (complete)
        adoptComplete();
    else
        QTimer::singleShot(0, this, &TFZoznamNajomnikov::stepList);
}

// Takes effect once, whichever caller first finds the list complete, so listComplete() is emitted
// a single time.
void TFZoznamNajomnikov::adoptComplete()
{
    if (m_adopted || !m_list.isComplete())
        return;
    m_adopted = true;
    // The first screen came from the stored tenants a moment before the copy: a tenant added or deleted
    // meanwhile moves the rows, and the grid keeps the row it stood on.
    if (m_model->rowCount() != m_list.rowCount()) {
        const QModelIndex cur = m_grid->currentIndex();
        // The position and the ID are read before the refresh, because the model's reset drops the
        // current index. A grid on its last row goes to the new last row: with 200 rows grown to
        // 201, it moves from row 199 to row 200. Otherwise the ID is looked up again, and the last
        // row serves when it is not found.
        const bool last = cur.row() == m_model->rowCount() - 1;
        const QString id = cur.isValid() ? m_model->rowValues(cur.row()).value(0).toString() : QString();
        m_model->refresh();
        const int at = last || id.isEmpty() ? -1 : m_list.positionOfId(id);
        goToRow(at >= 0 ? at : m_model->rowCount() - 1);
    }
    emit listComplete();
}

// The list is sorted first, because showSortColumn() reads the new sort index from it.
void TFZoznamNajomnikov::sortBy(int sortIndex, bool descending)
{
    m_list.sortBy(sortIndex, descending);
    showSortColumn();
    refresh();
    m_grid->setFocus();
}

void TFZoznamNajomnikov::showSortColumn()
{
    const auto &col = CTenantPickerList::sortColumns().at(m_list.sortIndex());
    // While the constructor runs the filter is hidden, so the label starts with the wording for
    // searching.
    const bool filter = m_filter->isVisible();
    m_label->setText((filter ? u"Filter podľa "_s : u"Hľadanie podľa "_s) + u"\""_s + col.label + u"\":"_s);
    m_search->clear();
    m_filter->clear();
    m_search->setMaxLength(col.limit);
    m_filter->setMaxLength(col.limit);
    // The model marks the sorted column's title as every list does.
    emit m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
}

// Swaps the edits only: the list keeps the filter it has, and clearing the search does not move
// the grid, as clear() emits no textEdited.
void TFZoznamNajomnikov::showSearch()
{
    m_filter->hide();
    m_filterOff->hide();
    m_search->show();
    m_searchOff->show();
    m_search->clear();
    m_label->setText(u"Hľadanie podľa \""_s + CTenantPickerList::sortColumns().at(m_list.sortIndex()).label + u"\":"_s);
    m_search->setFocus();
}

void TFZoznamNajomnikov::showFilter()
{
    m_search->hide();
    m_searchOff->hide();
    m_filter->show();
    m_filterOff->show();
    m_filter->clear();
    m_label->setText(u"Filter podľa \""_s + CTenantPickerList::sortColumns().at(m_list.sortIndex()).label + u"\":"_s);
    // Clearing the edit does not reach the list, since clear() emits no textEdited, so the old
    // filter is dropped here by hand.
    m_list.setFilterText(QString());
    refresh();
    m_filter->setFocus();
}

void TFZoznamNajomnikov::hideSearch()
{
    m_search->hide();
    m_searchOff->hide();
    m_grid->setFocus();
}

// With false the edit merely disappears and the list stays narrowed by its text; with true the
// filter goes as well.
void TFZoznamNajomnikov::hideFilter(bool filterOff)
{
    m_filter->hide();
    m_filterOff->hide();
    if (filterOff) {
        // No filter at all: neither a prefix nor a source, both tenants and residents are listed.
        m_list.setFilterText(QString());
        m_list.setSource(CTenantPickerList::Source::All);
        refresh();
    }
    m_grid->setFocus();
}

void TFZoznamNajomnikov::refresh()
{
    // The model is reset before adoptComplete(), so the row counts already agree there and the
    // grid is not moved twice.
    m_model->refresh();
    adoptComplete();
    goToRow(0);
}

// A row outside the model, such as row 0 of an empty list, leaves the current index alone and only
// brings the choose button up to date.
void TFZoznamNajomnikov::goToRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        currentChanged();
        return;
    }
    m_grid->setCurrentIndex(m_model->index(row, CTenantPickerList::fieldNames().indexOf(u"MenoPriezvisko"_s)));
    m_grid->scrollTo(m_grid->currentIndex());
    // Called directly because selecting the row that is already current emits no
    // currentRowChanged, although its contents may be new after a refresh.
    currentChanged();
}

// Every way of choosing (button, double click, Enter) depends on the state set here, so it has to
// follow each change of row or contents.
void TFZoznamNajomnikov::currentChanged()
{
    const QModelIndex cur = m_grid->currentIndex();
    m_vybrat->setEnabled(cur.isValid() && CTenantPickerList::choosable(m_model->rowValues(cur.row())));
}

// An ID whose position lies outside the rows leaves the grid where it stood.
void TFZoznamNajomnikov::openNajomnikaByID(const QString &parNajID)
{
    const int row = m_list.positionOfId(parNajID);
    adoptComplete();
    goToRow(row);
}

void TFZoznamNajomnikov::openNajomnikaByPriezviskoMeno(const QString &parMenoPriezvisko)
{
    const int row = m_list.locateName(parMenoPriezvisko);
    adoptComplete();
    goToRow(row);
}

void TFZoznamNajomnikov::choose()
{
    const QModelIndex cur = m_grid->currentIndex();
    if (!cur.isValid() || !m_vybrat->isEnabled())
        return;
    const TenantChoice c = m_list.choose(m_model->rowValues(cur.row()));
    // An ID of -1 means that nothing was chosen: the window stays open and g_choice is not
    // overwritten.
    if (c.id == -1)
        return;
    g_choice = c;
    accept();
}

// Goes from the grid's column to its field name and from there to the place in sortColumns(), as
// the two lists are numbered separately. Gives -1 when the column has no sort order.
int TFZoznamNajomnikov::sortIndexOf(int section)
{
    const QString field = CTenantPickerList::fieldNames().value(section);
    const auto &cols = CTenantPickerList::sortColumns();
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).column == field)
            return i;
    }
    return -1;
}

bool TFZoznamNajomnikov::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a row sorts by the column under the pointer, as a click on its title does.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const int i = m_grid->indexAt(at).isValid() ? sortIndexOf(m_grid->columnAt(at.x())) : -1;
        // Unlike a click on the title, a click in the column already sorted by changes nothing, so
        // plain row selection there does not turn the order round. A new sort puts the grid on its
        // first row.
        if (i >= 0 && i != m_list.sortIndex())
            sortBy(i);
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter is consumed even when the row cannot be chosen, so it does not go on to the
        // dialog's own handling of the key.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_vybrat->isEnabled())
                choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFZoznamNajomnikov::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape works in stages, and the order of the tests matters: the edits come first, then the
    // small buttons, and the window last. From any other widget, such as the choose button, the
    // first Escape moves the focus to the window itself and the next one rejects it.
    QWidget *focus = focusWidget();
    if (CWindowService::escapeEmptiesEdit(focus, m_search, m_filter, m_grid))
        return;
    if (focus == m_searchOff) {
        hideSearch();
        return;
    }
    if (focus == m_filterOff) {
        hideFilter(true);
        return;
    }
    if (hasFocus() || focus == nullptr) {
        reject();
        return;
    }
    setFocus();
}
