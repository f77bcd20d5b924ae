/*
 * Takes a deceased person's name, lists the matching contracts and keeps the ID of the one picked
 * for the caller. search() fills m_found and gives the model a reader that fetches cells from it.
 * showFound() then sets what is enabled and starts the timer while pieces remain, and each tick
 * runs findMore() for one more piece. The cell reader, the timer and choose() all depend on
 * m_found, so the model is emptied before that object is replaced.
 */
#include "TFHladatZmluvyPodlaZosnly.h"

#include "CRowsModel.h"
#include "CService.h"
#include "CWindowService.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Lives outside the dialog so that it can be read once the window is freed. All instances share
// it: constructing another window clears the previous choice.
QString g_selectedId;

// The order must match the column switch in search(), and the number of titles sets the model's
// column count.
const QStringList &titles()
{
    static const QStringList t{u"ID"_s,
                               u"Číslo"_s + QString(25, u' '),
                               u"Zmluva od"_s,
                               u"Zmluva do"_s,
                               u"Meno a priezvisko nájomníka"_s,
                               u"Hrobové miesto"_s,
                               u"Typ hrobu"_s + QString(5, u' ')};
    return t;
}
} // namespace

QString TFHladatZmluvyPodlaZosnly::getSelectedID()
{
    return g_selectedId;
}

TFHladatZmluvyPodlaZosnly::TFHladatZmluvyPodlaZosnly(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"FHladatZmluvyPodlaZosnly"_s);
    setWindowTitle(u"Hľadať  zmluvy podľa zosnulí"_s);
    // Without this, a cancelled dialog would hand back the ID chosen in an earlier one.
    g_selectedId.clear();
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(u"Hľadať  podľa \"meno a priezvisko zosnulých\":"_s, this));
    auto *row = new QHBoxLayout;
    m_text = new QLineEdit(this);
    m_text->installEventFilter(this);
    auto *hladat = new QPushButton(u"Hladať"_s, this);
    // Keeps Enter elsewhere in the dialog from pressing this button as the automatic default.
    hladat->setAutoDefault(false);
    row->addWidget(m_text, 1);
    row->addWidget(hladat);
    root->addLayout(row);

    m_grid = new QTableView(this);
    CWindowService::setChoosingGrid(m_grid);
    m_grid->installEventFilter(this);
    m_model = new CRowsModel(int(titles().size()), this);
    m_grid->setModel(m_model);
    CWindowService::SetDBGridColumn(titles(), m_grid);
    // The ID column is hidden rather than left out, so column numbers still line up with titles()
    // and the reader's switch.
    m_grid->hideColumn(0);
    m_grid->setEnabled(false);
    root->addWidget(m_grid, 1);
    m_searching = new QLabel(u"Hľadám…"_s, this);
    m_searching->hide();
    root->addWidget(m_searching);
    // The rest of a long search, a piece at a time, after the window has answered what waits.
    m_more = new QTimer(this);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, &TFHladatZmluvyPodlaZosnly::findMore);

    m_vybrat = CWindowService::addChooseButtons(root, this);
    m_vybrat->setEnabled(false);

    connect(hladat, &QPushButton::clicked, this, &TFHladatZmluvyPodlaZosnly::search);
    connect(m_vybrat, &QPushButton::clicked, this, &TFHladatZmluvyPodlaZosnly::choose);
    connect(m_grid, &QTableView::doubleClicked, this, &TFHladatZmluvyPodlaZosnly::choose);
    // Wide enough for every column, so that the last one is not cut off at the window's edge.
    int columns = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth()
                  + m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    // Starts at 1 because column 0 is hidden and takes no width.
    for (int c = 1; c < m_model->columnCount(); ++c)
        columns += m_grid->columnWidth(c);
    const QMargins margins = root->contentsMargins();
    resize(std::max(900, columns + margins.left() + margins.right()), 420);
}

void TFHladatZmluvyPodlaZosnly::search()
{
    // A blank text leaves the previous rows, and any search still under way, as they are.
    if (m_text->text().trimmed().isEmpty())
        return;
    // The timer belongs to the search being replaced; showFound() starts it again if the new one
    // has pieces left.
    m_more->stop();
    TFErrorMsg::runGuarded(u"TFHladatZmluvyPodlaZosnly.Button_HladatClick"_s, [this] {
        // The old cell reader dereferences m_found, so the model has to drop its rows before
        // m_found is released.
        m_model->reset(0, {});
        m_found.reset();
        // The search runs on a local object that m_found takes over only after find() returns. If
        // find() throws, m_found stays null and the window has no half-made result to show.
        auto found = std::make_unique<CZmluvyPodlaZosnulych>(m_dm.getAdsConnection());
        found->find(m_text->text());
        m_found = std::move(found);
        // Each cell is read as it is painted, its rows a block at a time: a search matching thousands
        // shows at once.
        m_model->reset(m_found->rowCount(), [this](int row, int column) -> QVariant {
            const CZmluvyPodlaZosnulych::Row r = m_found->row(row);
            switch (column) {
            case 0: return r.id;
            case 1: return r.cislo;
            case 2: return CService::dateToStr(r.zmlOd);
            case 3: return CService::dateToStr(r.zmlDo);
            case 4: return r.menoPriezvisko;
            case 5: return r.hrobMiesto;
            default: return r.popis;
            }
        });
    }, this);
    showFound(true);
}

bool TFHladatZmluvyPodlaZosnly::isSearching() const
{
    // Null before the first search and after a failed one; both count as not searching.
    return m_found && !m_found->isComplete();
}

void TFHladatZmluvyPodlaZosnly::findMore()
{
    if (!isSearching()) {
        m_more->stop();
        return;
    }
    // A step that throws drops its remaining piece first, so isSearching() turns false and
    // showFound() stops the timer. The rows found until then stay listed.
    TFErrorMsg::runGuarded(u"TFHladatZmluvyPodlaZosnly.Button_HladatClick"_s, [this] { m_found->step(); }, this);
    m_model->grow(m_found->rowCount());
    showFound(false);
}

void TFHladatZmluvyPodlaZosnly::showFound(bool fresh)
{
    const bool any = m_found && m_found->rowCount() > 0;
    // The first row is chosen when rows first come, not again as more follow.
    const bool first = any && (fresh || !m_grid->isEnabled());
    // The grid's enabled state doubles as the mark that rows have already come, so it may change
    // only after "first" has been worked out from it.
    m_grid->setEnabled(any);
    m_vybrat->setEnabled(any);
    if (first)
        m_grid->selectRow(0);
    m_searching->setVisible(isSearching());
    if (isSearching())
        m_more->start();
    else
        m_more->stop();
}

void TFHladatZmluvyPodlaZosnly::choose()
{
    const QModelIndex i = m_grid->currentIndex();
    // A double click or Enter in the grid gets here without the button, so its enabled state is
    // tested as well. The row is checked against the current search before it is read.
    if (!m_vybrat->isEnabled() || !i.isValid() || !m_found || i.row() >= m_found->rowCount())
        return;
    g_selectedId = m_found->row(i.row()).id;
    accept();
}

bool TFHladatZmluvyPodlaZosnly::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_text) {
            // Enter, Tab and the vertical arrows all start the search from the text field.
            if (enter || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                search();
                if (key->key() == Qt::Key_Tab && m_grid->isEnabled())
                    m_grid->setFocus();
                // Tab is swallowed only when the focus has just been moved to the grid. With no
                // rows it goes on to the normal focus change, while Enter and the arrows always
                // end here.
                return enter || key->key() != Qt::Key_Tab || m_grid->isEnabled();
            }
            // The first Escape empties the text; with the field already empty, the key passes on
            // to the dialog's own handling.
            if (key->key() == Qt::Key_Escape && !m_text->text().isEmpty()) {
                m_text->clear();
                return true;
            }
        } else if (watched == m_grid && enter) {
            choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFHladatZmluvyPodlaZosnly::keyPressEvent(QKeyEvent *event)
{
    // Handled here because QDialog would reject the window at the first Escape.
    if (event->key() == Qt::Key_Escape) {
        CWindowService::escapeStepsBack(this, m_vybrat);
        return;
    }
    QDialog::keyPressEvent(event);
}
