#include "TFHroboveMiestaAll.h"

#include "CRowsModel.h"
#include "CWindowService.h"
#include "TFErrorMsg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

TFHroboveMiestaAll::TFHroboveMiestaAll(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_places(dm)
{
    setWindowTitle(QStringLiteral("Hrobové miestá"));
    m_model = new CRowsModel(5, this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setStyleSheet(QStringLiteral("QTableView::item:selected { background: silver; color: black; }"));
    m_grid->installEventFilter(this);

    // Captions above their fields, so the row fits a window of half the screen.
    auto *searchRow = new QGridLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Hladať:"), this), 1, 0);
    const char *captions[] = {"Cintorín číslo", "Hrob sekcia", "Hrob rad", "Hrob číslo"};
    for (int i = 0; i < 4; ++i) {
        searchRow->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), 0, i + 1);
        m_search[i] = new QLineEdit(this);
        m_search[i]->installEventFilter(this);
        searchRow->addWidget(m_search[i], 1, i + 1);
    }
    auto *hladat = new QPushButton(QStringLiteral("Hladať"), this);
    searchRow->addWidget(hladat, 1, 5);
    m_notFound = new QLabel(QStringLiteral("Také voľné hrobové miesto sa nenašlo."), this);
    m_notFound->setObjectName(QStringLiteral("notFound"));
    // The note's row keeps its room while the note is hidden: a note that came and went would move the
    // fields and "Hladať" under the clerk's mouse.
    QSizePolicy notePolicy = m_notFound->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    m_notFound->setSizePolicy(notePolicy);
    m_notFound->hide();
    searchRow->addWidget(m_notFound, 2, 1, 1, 5);
    m_vybrat = new QPushButton(QStringLiteral("Vybrať"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    for (QPushButton *b : {hladat, m_vybrat, m_koniec})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_vybrat);
    buttons->addWidget(m_koniec);
    // The list takes all the height the search row, its note's row and the buttons leave: the window
    // opens at half the screen, where every row of free places counts.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(searchRow);
    layout->addLayout(buttons);
    layout->setContentsMargins(11, 11, 11, 11);

    connect(hladat, &QPushButton::clicked, this, &TFHroboveMiestaAll::search);
    connect(m_vybrat, &QPushButton::clicked, this, &TFHroboveMiestaAll::pick);
    connect(m_koniec, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &TFHroboveMiestaAll::pick);
    // Ctrl+F goes to the search row while this window is open.
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(find, &QShortcut::activated, this, [this] { m_search[0]->setFocus(); });
    if (const QScreen *screen = QApplication::primaryScreen())
        setMinimumSize(screen->availableSize() / 2);
}

void TFHroboveMiestaAll::openDB(const QList<qint64> &placesOfContract)
{
    s_hrobId = -1;
    const bool ok = TFErrorMsg::runGuarded(QStringLiteral("TFHroboveMiestaAll.openDB"), [&] {
        const int count = m_places.open(placesOfContract);
        // The columns stand also when no place is free: the list is then only empty. A cell is read from
        // its block of places as it is painted.
        m_model->reset(count, [this](int row, int column) -> QVariant {
            const CGravePlacePicker::Place p = m_places.place(row);
            if (p.id < 0)
                return {};
            switch (column) {
            case 0: return QString::number(p.id);
            case 1: return p.cintorinCislo;
            case 2: return p.hrobSekcia;
            case 3: return p.hrobRad;
            default: return p.hrobCislo;
            }
        });
        CWindowService::SetDBGridColumn({QStringLiteral("ID"), QStringLiteral("Cintorín čislo"), QStringLiteral("Hrob sekcia"),
                                         QStringLiteral("Hrob rad"), QStringLiteral("Hrob čislo")},
                                        m_grid);
        m_grid->hideColumn(0);
        CWindowService::AdjustColumnWidths(m_grid);
        if (count > 0)
            m_grid->selectRow(0);
    }, this);
    if (!ok)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFHroboveMiestaAll::search()
{
    int row = -1;
    if (!TFErrorMsg::runGuarded(QStringLiteral("TFHroboveMiestaAll.search"), [&] {
            row = m_places.search(m_search[0]->text(), m_search[1]->text(), m_search[2]->text(), m_search[3]->text());
        }, this))
        return;
    bool typed = false;
    for (const QLineEdit *e : m_search)
        typed = typed || !e->text().trimmed().isEmpty();
    if (row >= 0)
        m_grid->selectRow(row);
    // A search that finds nothing says so beside the fields instead of leaving the list as it was.
    m_notFound->setVisible(typed && row < 0);
}

void TFHroboveMiestaAll::pick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() >= m_places.rowCount())
        return;
    const qint64 id = m_places.place(current.row()).id;
    if (id < 0)
        return;
    s_hrobId = id;
    accept();
}

void TFHroboveMiestaAll::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    CWindowService::AdjustColumnWidths(m_grid);
}

bool TFHroboveMiestaAll::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        search();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return QDialog::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_grid && enter) {
        pick();
        return true;
    }
    if (field) {
        if (enter || key->key() == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (!field->text().isEmpty())
                field->clear();
            else
                focusPreviousChild();
            return true;
        }
    }
    if (key->key() == Qt::Key_Escape && watched == m_grid) {
        // The grid is first in the tab order: Esc there goes back to "Koniec".
        m_koniec->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QWidget *TFHroboveMiestaAll::notFoundNote() const
{
    return m_notFound;
}
