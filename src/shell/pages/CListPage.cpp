#include "CListPage.h"

#include "CBasedConfig.h"
#include "CGlobalVar.h"
#include "CPageOpeners.h"
#include "CWindowService.h"
#include "TFErrorMsg.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// A contract row's colour stays on the current row instead of the selection's silver.
class RowColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        const QVariant bg = index.data(Qt::BackgroundRole);
        if (bg.isValid() && (o.state & QStyle::State_Selected)) {
            painter->fillRect(o.rect, bg.value<QColor>());
            o.state &= ~QStyle::State_Selected;
        }
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// The sort items of each list's popup menu, in menu order: title and the number passed.
QList<QPair<QString, int>> sortItems(ListKind kind)
{
    auto u = [](const char *s) { return QString::fromUtf8(s); };
    switch (kind) {
    case ListKind::Zmluva: return {{u("Čislo zmluvy"), 3}, {u("Zmluva od"), 4}, {u("Zmluva do"), 5}, {u("Meno nájomníka"), 10}};
    case ListKind::HrobMiesta:
        return {{u("Hrobové miesto"), -1}, {u("Cintorín čislo"), 1}, {u("Hrob sekcia"), 2},
                {u("Hrob rad"), 3},        {u("Hrob čislo"), 4},     {u("Zmluva číslo"), 5}};
    case ListKind::Zosnuly:
        return {{u("Hrobové miesto"), -1}, {u("Cintorín čislo"), 2}, {u("Hrob sekcia"), 3}, {u("Hrob rad"), 4},
                {u("Hrob čislo"), 5},      {u("Meno"), 6},           {u("Priezvisko"), 7}};
    case ListKind::PlatobneUdaje:
        return {{u("Zmluva Cislo"), 2}, {u("Zmluva od"), 3},    {u("Zmluva do"), 4},    {u("Plat[EUR]"), 5},
                {u("Plat[SKK]"), 6},    {u("Predpis"), 7},      {u("Prenajate Od"), 8}, {u("Prenajate Do"), 9}};
    case ListKind::Najomnik: {
        QList<QPair<QString, int>> items;
        int code = 0;
        for (const auto &[field, title] : ListDefinition::of(kind).visible)
            items.append({title, ++code});
        return items;
    }
    }
    return {};
}

// The order each page opens with.
int openingSort(ListKind kind)
{
    switch (kind) {
    case ListKind::Zmluva: return 3;
    case ListKind::HrobMiesta:
    case ListKind::Zosnuly: return -1;
    case ListKind::PlatobneUdaje: return 2;
    case ListKind::Najomnik: return 1;
    }
    return 0;
}

QLabel *colorCaption(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, color);
    l->setPalette(p);
    l->setContentsMargins(6, 2, 6, 2);
    return l;
}

} // namespace

CListPage::CListPage(ListKind kind, std::function<QSqlDatabase()> connection, CListSynchronizer &sync, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_connection(std::move(connection)), m_sync(sync), m_syncAlive(&sync)
{
    setObjectName(ListDefinition::pageName(kind));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    titleLabel = new QLabel(CPageOpeners::row(static_cast<ListPageId>(kind)).title, this);
    QFont f = titleLabel->font();
    f.setBold(true);
    titleLabel->setFont(f);
    refreshButton = new QToolButton(this);
    refreshButton->setText(QStringLiteral("⟳"));
    refreshButton->setToolTip(QStringLiteral("Obnoviť údaje"));
    refreshButton->hide();
    closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("✕"));
    // The page's menu (sort, search) for a clerk who uses the mouse: it opens where the pointer is.
    adjustButton = new QPushButton(QStringLiteral("Prispôsobiť"), this);
    adjustButton->setObjectName(QStringLiteral("Button_Prisposobit") + ListDefinition::pageName(kind));
    adjustButton->setAutoDefault(false);
    waitLabel = new QLabel(waitingText(), this);
    waitLabel->setObjectName(QStringLiteral("Label_CakaNaServer"));
    waitLabel->hide();
    header->addWidget(titleLabel, 1);
    header->addWidget(waitLabel);
    header->addWidget(adjustButton);
    header->addWidget(refreshButton);
    header->addWidget(closeButton);
    layout->addLayout(header);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("DBGrid_") + ListDefinition::pageName(kind));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setItemDelegate(new RowColorDelegate(table));
    table->setStyleSheet(QStringLiteral("QTableView { selection-background-color: silver; selection-color: black; }"));
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->viewport()->installEventFilter(this);
    table->horizontalHeader()->viewport()->installEventFilter(this);
    layout->addWidget(table, 1);

    buildSearchPanel();
    layout->addWidget(searchPanel);
    if (kind == ListKind::Zmluva) {
        legend = new QWidget(this);
        legend->setObjectName(QStringLiteral("Panel_RowColors"));
        auto *l = new QHBoxLayout(legend);
        l->setContentsMargins(0, 0, 0, 0);
        legendDlznik = colorCaption(QStringLiteral("Dlžník"), QColor(0, 128, 0), legend);
        legendDlznik->setObjectName(QStringLiteral("Panel_Dlznik"));
        legendDlznik->setCursor(Qt::PointingHandCursor);
        // A double click opens the debtors list.
        legendDlznik->installEventFilter(this);
        l->addWidget(legendDlznik);
        l->addWidget(colorCaption(QStringLiteral("skončí-skončila lehota"), QColor(166, 202, 240), legend));
        l->addWidget(colorCaption(QStringLiteral("Aj dlžník aj skončí-skončila lehota"), QColor(255, 0, 0), legend));
        l->addStretch();
        layout->addWidget(legend);
    }
    buildButtons();
    auto *buttons = new QHBoxLayout;
    // The payment list shows its buttons the other way round.
    const QList<QPushButton *> order = kind == ListKind::PlatobneUdaje
        ? QList<QPushButton *>{btnTlac, btnVymazat, btnEditovat}
        : QList<QPushButton *>{btnPridat, btnEditovat, btnVymazat, btnVypovedat, btnTlac};
    for (QPushButton *b : order) {
        if (b)
            buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    buildMenu();

    connect(refreshButton, &QToolButton::clicked, this, [this] {
        const QDateTime clock = CGlobalVar::instance().GerverTime();
        m_sync.refreshManually(m_kind, clock.isValid() ? clock : QDateTime::currentDateTime());
    });
    connect(closeButton, &QToolButton::clicked, this, &CListPage::closeRequested);
    connect(adjustButton, &QPushButton::clicked, this, [this] { popup->popup(QCursor::pos()); });
    connect(&sync, &CListSynchronizer::listChanged, this, &CListPage::onListChanged);
    // A double click edits the row, while "Editovať" is enabled (never on an empty list).
    connect(table, &QAbstractItemView::doubleClicked, this, [this] { request(btnEditovat, Action::Editovat); });
    connect(table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popup->popup(table->viewport()->mapToGlobal(p)); });
    updateButtons();
}

CListPage::~CListPage()
{
    if (m_syncAlive)
        m_sync.setList(m_kind, nullptr);
    // The model reads the list copy, which goes before QWidget's destructor hides the grid (and its
    // header asks the model for titles).
    table->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

// --- the list ------------------------------------------------------------------------------------------

void CListPage::buildList()
{
    m_sync.setList(m_kind, nullptr);
    const int code = m_list ? m_list->order().code : openingSort(m_kind);
    const bool descending = m_list && m_list->descending();
    auto list = std::make_unique<CListCopy>(m_connection(), m_kind);
    list->sortBy(code, descending);
    list->build(readManualMode() ? CListCopy::Indexes::WithTheCopy : CListCopy::Indexes::LaterWhereLarge);
    adoptList(std::move(list));
}

bool CListPage::readManualMode()
{
    // Synchronised by hand, no idle tick would bring the indexes of a large copy later.
    setManualMode(CBasedConfig(CGlobalVar::instance().getBasegConfigIniFilePath()).rucnaSynchUdajov());
    return m_sync.manualMode();
}

std::optional<CListBuildQueue::Request> CListPage::rebuildRequest() const
{
    if (!m_list)
        return std::nullopt;
    const bool manual = CBasedConfig(CGlobalVar::instance().getBasegConfigIniFilePath()).rucnaSynchUdajov();
    return CListBuildQueue::Request{m_kind, m_list->order().code, m_list->descending(),
                                    manual ? CListCopy::Indexes::WithTheCopy : CListCopy::Indexes::LaterWhereLarge};
}

QString CListPage::waitingText(bool restoring)
{
    return restoring ? QStringLiteral("Zoznam sa po prerušení spojenia obnovuje; riadky sú z času pred prerušením.")
                     : QStringLiteral("Čaká sa na spojenie so serverom; riadky sú z času pred prerušením.");
}

void CListPage::setRestoring()
{
    m_restoring = true;
    m_sync.setList(m_kind, nullptr);
    updateButtons();
    waitLabel->setText(waitingText(true));
    waitLabel->setVisible(m_model != nullptr);
}

void CListPage::adoptList(std::unique_ptr<CListCopy> list)
{
    m_restoring = false;
    m_sync.setList(m_kind, nullptr);
    readManualMode();
    auto *model = new CListTableModel(*list, this);
    table->setModel(model);
    delete m_model;
    m_model = model;
    m_list = std::move(list);
    m_sync.setList(m_kind, m_list.get());
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
    readSettings();
    applyColumns();
    setSearchMode();
    // Built again after a lost connection: the row that was current stays current.
    const QVariant kept = std::exchange(m_keptId, QVariant());
    const int row = kept.isValid() ? m_list->positionOfId(kept) : -1;
    setCurrentRow(qMax(row, 0));
    waitLabel->hide();
    updateButtons();
}

void CListPage::setWaitingForServer(bool waiting)
{
    if (waiting && m_model) {
        // The copy lived in the lost session: only the rows read already are shown.
        m_keptId = currentId();
        m_model->setWaiting(true);
    } else if (m_model) {
        m_model->setWaiting(false);
    }
    waitLabel->setText(waitingText());
    waitLabel->setVisible(waiting && m_model);
}

void CListPage::releaseList()
{
    m_restoring = false;
    m_sync.setList(m_kind, nullptr);
    table->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_list.reset();
}

void CListPage::openList()
{
    if (m_model)
        onListChanged(m_kind);
}

void CListPage::readSettings()
{
    const CBasedConfig config(CGlobalVar::instance().getBasegConfigIniFilePath());
    setManualMode(config.rucnaSynchUdajov());
    setMarking({config.oznNeuhrZml(), config.oznPredUkonObd()}, config.jednoRazPopl());
}

void CListPage::setSyncRunning(bool running)
{
    m_sync.setTimerActive(m_kind, running);
}

int CListPage::listRowCount() const
{
    return m_list && m_list->isBuilt() ? m_list->rowCount() : -1;
}

bool CListPage::listExists() const
{
    // A copy of the lost session being made anew is no list to act on: its rows are only shown.
    return m_list && m_list->isBuilt() && !m_restoring;
}

void CListPage::pageOpened(const Opening &)
{
    // The opener's order and search column are the list's own first order (openingSort).
    readSettings();
    openPage();
}

void CListPage::focusGrid()
{
    table->setFocus();
}

QAbstractItemView *CListPage::grid() const
{
    return table;
}

bool CListPage::isActionEnabled(GridAction action) const
{
    switch (action) {
    case GridAction::Edit: return btnEditovat->isEnabled();
    case GridAction::Add: return btnPridat && btnPridat->isEnabled();
    case GridAction::Terminate: return btnVypovedat && btnVypovedat->isEnabled();
    case GridAction::Delete: return btnVymazat->isEnabled();
    case GridAction::ChooseSort: return sortMenu->isEnabled();
    case GridAction::ShowSearch: return actHladat->isEnabled();
    case GridAction::Print: return btnTlac && btnTlac->isEnabled();
    }
    return false;
}

void CListPage::runAction(GridAction action)
{
    switch (action) {
    case GridAction::Edit: request(btnEditovat, Action::Editovat); break;
    case GridAction::Add: request(btnPridat, Action::Pridat); break;
    case GridAction::Terminate: request(btnVypovedat, Action::Vypovedat); break;
    case GridAction::Delete: request(btnVymazat, Action::Vymazat); break;
    case GridAction::ChooseSort:
        // The sort choice is the popup's "Triediť" menu.
        sortMenu->popup(table->viewport()->mapToGlobal(QPoint(20, 20)));
        break;
    case GridAction::ShowSearch: showSearch(); break;
    case GridAction::Print: request(btnTlac, Action::Tlac); break;
    }
}

void CListPage::buildSearchPanel()
{
    searchPanel = new QWidget(this);
    searchPanel->setObjectName(QStringLiteral("Panel_Hladat") + ListDefinition::pageName(m_kind));
    auto *l = new QHBoxLayout(searchPanel);
    l->setContentsMargins(0, 0, 0, 0);
    searchLabel = new QLabel(QStringLiteral("Hľadať: "), searchPanel);
    searchEdit = new QLineEdit(searchPanel);
    l->addWidget(searchLabel);
    l->addWidget(searchEdit, 1);
    const char *titles[] = {"Cintorín", "Sekcia", "Rad", "Číslo"};
    QLineEdit **edits[] = {&cintorinEdit, &sekciaEdit, &radEdit, &cisloEdit};
    for (int i = 0; i < 4; ++i) {
        auto *lab = new QLabel(QString::fromUtf8(titles[i]), searchPanel);
        *edits[i] = new QLineEdit(searchPanel);
        (*edits[i])->setMaximumWidth(80);
        placeLabels << lab;
        l->addWidget(lab);
        l->addWidget(*edits[i]);
        (*edits[i])->installEventFilter(this);
    }
    // The cemetery and grave numbers take digits only (the contract list's grave number any text).
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), searchPanel);
    cintorinEdit->setValidator(digits);
    if (m_kind != ListKind::Zmluva)
        cisloEdit->setValidator(digits);
    placeSearchButton = new QPushButton(QStringLiteral("Hľadať"), searchPanel);
    searchCloseButton = new QToolButton(searchPanel);
    searchCloseButton->setText(QStringLiteral("✕"));
    l->addWidget(placeSearchButton);
    l->addStretch();
    l->addWidget(searchCloseButton);
    searchEdit->installEventFilter(this);
    connect(searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            locateText(text);
    });
    connect(placeSearchButton, &QPushButton::clicked, this, [this] { locateByPlace(); });
    connect(searchCloseButton, &QToolButton::clicked, this, [this] { hideSearch(); });
    searchPanel->hide();
}

void CListPage::buildButtons()
{
    auto make = [this](const char *text, Action a) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, [this, a] { emit actionRequested(a); });
        return b;
    };
    // Only contracts and grave places are added from their lists.
    if (m_kind == ListKind::Zmluva || m_kind == ListKind::HrobMiesta)
        btnPridat = make("Pridať", Action::Pridat);
    btnEditovat = make("Editovať", Action::Editovat);
    btnVymazat = make("Vymazať", Action::Vymazat);
    if (m_kind == ListKind::Zmluva)
        btnVypovedat = make("Vypovedať", Action::Vypovedat);
    if (m_kind != ListKind::Najomnik)
        btnTlac = make("Tlač", Action::Tlac);
}

void CListPage::buildMenu()
{
    popup = new QMenu(this);
    sortMenu = popup->addMenu(QStringLiteral("Triediť"));
    for (const auto &[title, code] : sortItems(m_kind)) {
        const int c = code;
        sortMenu->addAction(title, this, [this, c] { sortBy(c); });
    }
    actHladat = popup->addAction(QStringLiteral("Hľadať "), this, [this] { showSearch(); });
    if (m_kind == ListKind::Zmluva) {
        actHladatPodlaZosnulych = popup->addAction(QStringLiteral("Hľadať  podľa zosnulých"), this,
                                                   [this] { emit actionRequested(Action::HladatPodlaZosnulych); });
    }
}

namespace {
// A text field of at most this many characters has its whole value shown.
constexpr int kWholeValueChars = 10;
} // namespace

void CListPage::applyColumns()
{
    const QStringList fields = listExists() ? m_list->fieldNames() : QStringList();
    QList<int> natural(fields.size(), 0);
    // The least a column may have: its title, and the whole value of a short text (an IČO's eight
    // digits, a postcode), as many digits as the field holds characters.
    QList<int> least(fields.size(), 0);
    const QFontMetrics header(table->horizontalHeader()->font());
    for (int c = 0; c < fields.size(); ++c) {
        const QString title = m_list->definition().titleOf(fields.at(c));
        table->setColumnHidden(c, title.isEmpty());
        if (!title.isEmpty()) {
            least[c] = header.horizontalAdvance(title) + 16;
            const WorkField *f = m_list->table().field(fields.at(c));
            if (f && f->type == DbColumnType::Char && f->size > 0 && f->size <= kWholeValueChars)
                least[c] = qMax(least[c], table->fontMetrics().horizontalAdvance(QString(f->size, QLatin1Char('0'))) + 16);
            natural[c] = qMax(qMax(60, int(table->fontMetrics().horizontalAdvance(title) * 1.5) + 16), least[c]);
            table->setColumnWidth(c, natural[c]);
        }
    }
    // Every list but the contracts' spreads its columns over the grid's width, unless that would cut
    // a column's title or a short value: a list wider than its grid keeps its widths and scrolls instead.
    if (m_kind == ListKind::Zmluva || fields.isEmpty())
        return;
    CWindowService::AdjustColumnWidths(table);
    for (int c = 0; c < fields.size(); ++c) {
        if (natural[c] > 0 && table->columnWidth(c) < least[c]) {
            for (int k = 0; k < fields.size(); ++k) {
                if (natural[k] > 0)
                    table->setColumnWidth(k, natural[k]);
            }
            return;
        }
    }
}

void CListPage::relayout()
{
    applyColumns();
}

void CListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyColumns();
}

void CListPage::openPage()
{
    if (!listExists())
        return;
    if (m_list->order().code != openingSort(m_kind))
        sortBy(openingSort(m_kind));
    else
        setSearchMode();
    if (m_kind == ListKind::Zosnuly)
        hideSearch();
    if (currentRow() < 0)
        setCurrentRow(0);
    table->setFocus();
}

bool CListPage::sortBy(int code, bool descending)
{
    if (!listExists())
        return false;
    bool sorted = false;
    // A list that cannot be read (the connection is gone) says so instead of ending the program.
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.sortBy"), [&] {
        const QVariant id = currentId();
        if (!m_list->sortBy(code, descending))
            return;
        sorted = true;
        m_model->refresh();
        applyColumns();
        const int row = id.isValid() ? m_list->positionOfId(id) : -1;
        setCurrentRow(row >= 0 ? row : 0);
        setSearchMode();
        if (m_list->order().isPosition() && m_kind == ListKind::HrobMiesta)
            hideSearch();
        else
            table->setFocus();
    }, this);
    return sorted;
}

int CListPage::searchColumnType() const
{
    return m_list ? m_list->order().searchColumnType : 0;
}

QString CListPage::searchLabelText() const
{
    if (!m_list || m_list->order().isPosition())
        return QStringLiteral("Hľadať: ");
    const ListSearch *s = m_list->definition().search(searchColumnType());
    return s ? QStringLiteral("Hladat podľa '") + s->title + QStringLiteral("':") : QStringLiteral("Hľadať: ");
}

void CListPage::setSearchMode()
{
    const bool position = m_list && m_list->order().isPosition();
    for (QLineEdit *e : {searchEdit, cintorinEdit, sekciaEdit, radEdit, cisloEdit}) {
        QSignalBlocker block(e);
        e->clear();
    }
    searchEdit->setVisible(!position);
    for (QWidget *w : {static_cast<QWidget *>(cintorinEdit), static_cast<QWidget *>(sekciaEdit),
                       static_cast<QWidget *>(radEdit), static_cast<QWidget *>(cisloEdit),
                       static_cast<QWidget *>(placeSearchButton)})
        w->setVisible(position);
    for (QLabel *l : placeLabels)
        l->setVisible(position);
    searchLabel->setText(searchLabelText());
    if (searchPanel->isVisible())
        (position ? cintorinEdit : searchEdit)->setFocus();
}

void CListPage::showSearch()
{
    searchPanel->show();
    if (cintorinEdit->isVisibleTo(searchPanel))
        cintorinEdit->setFocus();
    else
        searchEdit->setFocus();
}

void CListPage::hideSearch()
{
    searchPanel->hide();
}

int CListPage::currentRow() const
{
    return m_model && table->currentIndex().isValid() ? table->currentIndex().row() : -1;
}

QVariant CListPage::currentId() const
{
    const int row = currentRow();
    return row >= 0 ? m_model->idAt(row) : QVariant();
}

void CListPage::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    int column = 0;
    while (column < m_model->columnCount() && table->isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, qMin(column, m_model->columnCount() - 1));
    // A row out of sight (one a search found, the clerk's row after a sort) is shown at the top with the
    // rows after it, which the copy reads on from it in one statement.
    const QRect line = table->visualRect(index);
    const bool inSight = line.top() >= 0 && line.bottom() < table->viewport()->height();
    m_model->alignTo(row);
    table->setCurrentIndex(index);
    table->scrollTo(index, inSight ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtTop);
}

bool CListPage::locateRow(const std::function<int()> &find)
{
    int row = -1;
    // A list that cannot be read (the connection is gone) says so instead of ending the program.
    TFErrorMsg::runGuarded(QStringLiteral("TFKolvary.locate"), [&] { row = find(); }, this);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

bool CListPage::locateText(const QString &text)
{
    return listExists() && locateRow([&] { return m_list->locate(searchColumnType(), text); });
}

bool CListPage::locateByPlace()
{
    if (!listExists() || !m_list->order().isPosition())
        return false;
    return locateRow([&] {
        return m_list->locateByPlace(cintorinEdit->text(), sekciaEdit->text(), radEdit->text(), cisloEdit->text());
    });
}

bool CListPage::locateId(const QVariant &id)
{
    return listExists() && locateRow([&] { return m_list->positionOfId(id); });
}

void CListPage::setManualMode(bool manual)
{
    m_sync.setManualMode(manual);
    refreshButton->setVisible(manual);
}

void CListPage::setMarking(const CListRowRules::Marking &marking, bool oneOffFee)
{
    m_marking = marking;
    m_oneOff = oneOffFee;
    if (m_model) {
        m_model->setMarking(marking);
        m_model->setOneOffFee(oneOffFee);
        onListChanged(m_kind);
    }
}

void CListPage::updateButtons()
{
    const bool rows = m_model && !m_restoring && m_model->rowCount() > 0;
    bool editable = rows;
    if (m_kind == ListKind::PlatobneUdaje && rows) {
        const int row = currentRow();
        const QVariant zmlDo = row >= 0 ? m_model->value(row, QStringLiteral("ZmlDo")) : QVariant();
        editable = row >= 0 && (zmlDo.isNull() || zmlDo.toString().isEmpty());
    }
    btnEditovat->setEnabled(editable);
    btnVymazat->setEnabled(editable);
    for (QPushButton *b : {btnVypovedat, btnTlac}) {
        if (b)
            b->setEnabled(rows);
    }
    sortMenu->setEnabled(rows);
    actHladat->setEnabled(rows);
}

void CListPage::onListChanged(ListKind changed)
{
    if (changed != m_kind || !m_model)
        return;
    // The current row and its line in the grid survive the refresh.
    const QVariant id = currentId();
    const int oldRow = currentRow();
    const int column = table->currentIndex().isValid() ? table->currentIndex().column() : 0;
    const int line = oldRow >= 0 ? oldRow - table->rowAt(0) : 0;
    m_model->refresh();
    applyColumns();
    // Usually the row is still where it was: looking there reads one screen, while finding an ID
    // anywhere in the order needs the order's index and the ID index (which opening a list need not build).
    int row = -1;
    if (id.isValid() && oldRow >= 0 && oldRow < m_model->rowCount() && m_model->idAt(oldRow) == id)
        row = oldRow;
    else if (id.isValid())
        row = m_list->positionOfId(id);
    if (row < 0)
        row = qMin(qMax(oldRow, 0), m_model->rowCount() - 1);
    if (row >= 0) {
        table->setCurrentIndex(m_model->index(row, column));
        table->verticalScrollBar()->setValue(qMax(0, row - line));
    }
    updateButtons();
}

void CListPage::request(QPushButton *button, Action action)
{
    if (button && button->isEnabled())
        emit actionRequested(action);
}

bool CListPage::keyInSearchPanel(QLineEdit *edit, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool esc = key == Qt::Key_Escape;
    if (!enter && !esc)
        return false;
    const bool hasText = !edit->text().isEmpty();
    if (edit == searchEdit) {
        if (!esc)
            return false;
        if (hasText)
            edit->clear();
        else
            hideSearch();
        return true;
    }
    // The position edits of the contract and payment panels have no rules but the search by Enter.
    const bool ruled = m_kind == ListKind::HrobMiesta || m_kind == ListKind::Zosnuly;
    if (edit == cisloEdit && enter) {
        if (hasText || !ruled)
            locateByPlace();
        return true;
    }
    if (!ruled)
        return false;
    if (enter) {
        if (hasText)
            edit->nextInFocusChain()->setFocus();
        return true;
    }
    if (hasText)
        edit->clear();
    else if (edit == cintorinEdit)
        hideSearch();
    else
        edit->previousInFocusChain()->setFocus();
    return true;
}

bool CListPage::swallowedAfterSortingPress(QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((!m_sortingPress.active && !m_sortingPress.held)
        || (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress
            && type != QEvent::MouseButtonDblClick))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseMove:
        // Dragging on from the press would select the rows now under the pointer.
        return m_sortingPress.held && mouse->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
        return std::exchange(m_sortingPress.held, false);
    case QEvent::MouseButtonPress:
        // The second press of a double click stays with the record pressed first.
        if (m_sortingPress.active && mouse->timestamp() - m_sortingPress.at <= quint64(QApplication::doubleClickInterval())
            && (mouse->position().toPoint() - m_sortingPress.where).manhattanLength() <= QApplication::startDragDistance()) {
            m_sortingPress.held = true;
            return true;
        }
        m_sortingPress = {};
        return false;
    case QEvent::MouseButtonDblClick:
        if (!m_sortingPress.active)
            return false;
        // A double click edits the record pressed, the current one; its release is swallowed still.
        m_sortingPress.active = false;
        request(btnEditovat, Action::Editovat);
        return true;
    default:
        return false;
    }
}

bool CListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == legendDlznik && event->type() == QEvent::MouseButtonDblClick) {
        emit debtorsRequested();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            return keyInSearchPanel(edit, static_cast<QKeyEvent *>(event)->key());
    }
    if (watched == table->viewport() && swallowedAfterSortingPress(event))
        return true;
    // A press anywhere in the grid, on a data row as well as on the titles, sorts by that column.
    if (event->type() == QEvent::MouseButtonPress && listExists()
        && (watched == table->viewport() || watched == table->horizontalHeader()->viewport())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int column = table->horizontalHeader()->logicalIndexAt(mouse->position().toPoint().x());
        // A press on the sorted column's title turns the order round; anywhere else it sorts ascending.
        if (column >= 0 && m_list->definition().sort(column)) {
            if (m_list->order().code != column) {
                // The pressed row is the clerk's record: it is made current before the sort, which keeps
                // it current and in sight, and the press is not handed on to pick whatever row lies under
                // the pointer in the new order.
                const bool onRow = watched == table->viewport();
                if (onRow) {
                    const int row = table->rowAt(mouse->position().toPoint().y());
                    if (row >= 0)
                        setCurrentRow(row);
                }
                sortBy(column);
                if (onRow) {
                    table->setFocus(Qt::MouseFocusReason);
                    m_sortingPress = {true, true, mouse->timestamp(), mouse->position().toPoint()};
                    return true;
                }
            } else if (watched == table->horizontalHeader()->viewport()) {
                sortBy(column, !m_list->descending());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
