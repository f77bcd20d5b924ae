/*
 * Shows the debtors in a grid where one contract can be sorted to, searched for, filtered and
 * chosen. The constructor builds the widgets and starts a worker thread that reads the rows; its
 * finished signal brings them to takeLoaded(), which hands them to the list on the window's own
 * thread. From then on each change of order or filter goes to the list first and then through
 * refresh(), which resets the model and sets the current row again. Choosing leaves the contract's
 * ID in a string shared by the whole file, where getSelectedID() finds it after the window is
 * gone.
 */
#include "TFDlznik.h"

#include "CBasedConfig.h"
#include "CDlznikModel.h"
#include "CKolvaryException.h"
#include "CReadStop.h"
#include "CWindowService.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TFTlacoveZostavy.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Outlives the window and is emptied by each new one, so an empty text after closing means nothing
// was chosen.
QString g_selectedId;
}

QString TFDlznik::getSelectedID()
{
    return g_selectedId;
}

TFDlznik::TFDlznik(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_list(dm.getAdsConnection())
{
    setObjectName(u"FDlznik"_s);
    setWindowTitle(u"Dlžník"_s);
    g_selectedId.clear();

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    QStringList sortLabels;
    for (const auto &c : CDlznikList::sortColumns())
        sortLabels << c.label;
    CWindowService::addAdjustButton(top, this, sortLabels, [this](int i) { sortBy(i); }, [this] { showSearch(); },
                                    [this] { showFilter(); });
    m_tlac = new QPushButton(u"Tlač"_s, this);
    // Keeps Enter pressed elsewhere in the dialog from setting off the printing.
    m_tlac->setAutoDefault(false);
    top->addWidget(m_tlac);
    top->addStretch();
    root->addLayout(top);

    auto *findRow = new QHBoxLayout;
    m_label = new QLabel(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"edtHladanie"_s);
    m_search->setStyleSheet(u"QLineEdit:focus { background: yellow; }"_s);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"edtFilter"_s);
    m_hideSearch = new QToolButton(this);
    m_hideFilter = new QToolButton(this);
    m_hideSearch->setObjectName(u"btnHladanie"_s);
    m_hideFilter->setObjectName(u"btnFilter"_s);
    for (QToolButton *b : {m_hideSearch, m_hideFilter}) {
        b->setText(u"×"_s);
        b->setAutoRaise(true);
        // Lets a click as well as Tab give these buttons the focus, which keyPressEvent() looks at
        // to decide what Escape does.
        b->setFocusPolicy(Qt::StrongFocus);
    }
    findRow->addWidget(m_label);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(m_hideSearch);
    findRow->addWidget(m_filter, 1);
    findRow->addWidget(m_hideFilter);
    m_filter->hide();
    m_hideFilter->hide();
    root->addLayout(findRow);

    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGridDlznik"_s);
    CWindowService::setChoosingGrid(m_grid);
    m_grid->setStyleSheet(u"QTableView { selection-background-color: green; selection-color: white; }"_s);
    // Key presses reach the grid itself but mouse events reach its viewport, so eventFilter() has
    // to watch both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_model = new CDlznikModel(m_list, this);
    m_grid->setModel(m_model);
    // Column 0 is the contract's ID, which the window reads from the list and does not show.
    m_grid->hideColumn(0);
    // Titles padded as the list has always had them; each column half as wide again as its title.
    const QStringList padded{u""_s, u"Číslo       "_s, u"Zmluva Od "_s, u"Uhrada SKK    "_s, u"Uhrada EUR    "_s,
                             u"Predpis       "_s, u"Dlh           "_s, u"Meno nájomnika"_s + QString(56, u' ')};
    CWindowService::SetDBGridColumn(padded, m_grid);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setCursor(Qt::PointingHandCursor);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The name column is wide: its title stays in sight at its left edge.
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    root->addWidget(m_grid, 1);

    m_vybrat = CWindowService::addChooseButtons(root, this);

    connect(m_vybrat, &QPushButton::clicked, this, &TFDlznik::choose);
    connect(m_tlac, &QPushButton::clicked, this, &TFDlznik::print);
    connect(m_grid, &QTableView::doubleClicked, this, &TFDlznik::choose);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sections and sort columns are numbered differently, so they are matched by field name:
        // section 7 is MenoPriezvisko, which is sort column 6.
        const QString field = CDlznikList::fieldNames().value(section);
        for (int i = 0; i < CDlznikList::sortColumns().size(); ++i) {
            if (CDlznikList::sortColumns().at(i).field == field)
                sortBy(i);
        }
    });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Starting from the top means that a text found nowhere, or an emptied one, leaves the
        // first row current.
        goToRow(0);
        const int row = m_list.locate(t);
        if (row >= 0)
            goToRow(row);
    });
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString typed = m_list.filterTyped(t);
        // Typing "12,5" in an amount's filter puts "12.5" in the edit. setText() does not emit
        // textEdited, so this handler is not entered again.
        if (typed != t)
            m_filter->setText(typed);
        m_list.setFilterText(typed);
        refresh(0);
    });
    connect(m_hideSearch, &QToolButton::clicked, this, [this] {
        m_search->hide();
        m_hideSearch->hide();
        m_grid->setFocus();
    });
    // Hiding the filter edit keeps its filter.
    connect(m_hideFilter, &QToolButton::clicked, this, [this] {
        m_filter->hide();
        m_hideFilter->hide();
        m_grid->setFocus();
    });

    resize(900, 520);
    // Comes last because loading already uses the grid, the label, the model and the choose
    // button.
    startLoading();
}

TFDlznik::~TFDlznik()
{
    stopLoading();
}

void TFDlznik::done(int result)
{
    // A window closed while its rows are read does not wait for them.
    stopLoading();
    QDialog::done(result);
}

void TFDlznik::stopLoading()
{
    // Null before loading starts and after it ends, so done() and the destructor can both call
    // this.
    if (!m_loader)
        return;
    m_stop->stop();
    // Cleared before the thread is let go, so that a finished handler still on its way no longer
    // finds its loader here and drops the rows.
    QThread *left = std::exchange(m_loader, nullptr);
    disconnect(left, nullptr, this, nullptr);
    // What is left of the interrupted statement (or of connecting) ends on the thread, at the latest
    // before the program does.
    CReadStop::leave(left);
}

void TFDlznik::startLoading()
{
    // Reckoning every open contract's balance takes a few hundred milliseconds on a large town: the rows
    // are read on a thread of the window's own, on a connection of its own, and the window answers
    // meanwhile (it can be closed), its list shown empty and closed to the clerk until they come.
    m_grid->setEnabled(false);
    m_label->setText(u"Načítavajú sa dlžníci…"_s);
    // No row is selected by -1; the call is made for its other effect, disabling the choose button
    // while the list is empty.
    goToRow(-1);
    // Shared by the thread and the finished handler, so the thread can still write its result
    // after the window is gone.
    auto result = std::make_shared<Loaded>();
    auto stop = std::make_shared<CReadStop>();
    m_stop = stop;
    // The setting and the connection's name are read here, on the window's thread, and the worker
    // gets only copies. It captures nothing of the window, which may be closed before it ends.
    const QString flag = CBasedConfig().text(CBasedConfig::JednoRazPopl);
    const QString connection = m_dm.getAdsConnection().connectionName();
    const QDate today = QDate::currentDate();
    m_loader = QThread::create([result, stop, flag, connection, today] {
        try {
            result->rows = CDlznikList::readApart(connection, flag, today, stop.get());
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is carried
            // over and thrown again in takeLoaded().
            result->failure = std::current_exception();
        }
    });
    m_loader->setParent(this);
    // A read stopped when the window closed is left alone, even when its end was already on its way.
    connect(m_loader, &QThread::finished, this, [this, result, loader = m_loader] {
        if (m_loader == loader)
            takeLoaded(*result);
    });
    m_loader->start();
}

void TFDlznik::takeLoaded(Loaded &result)
{
    m_loader->deleteLater();
    // Must be null before reject() below, which goes through done() and stopLoading(); otherwise
    // the finished thread would be stopped and left as if still reading.
    m_loader = nullptr;
    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception &e) {
            TFErrorMsg::showException(e, u"TFDlznik.FormCreate"_s, this);
        } catch (...) {
            TFErrorMsg::showException(CKolvaryException(u"Dlžníkov sa nepodarilo načítať (neznáma chyba)."_s),
                                      u"TFDlznik.FormCreate"_s, this);
        }
        reject();
        emit loaded();
        return;
    }
    // The order the clerk may have chosen meanwhile stays; the last row is current, as it always was.
    const int sort = m_list.sortIndex();
    m_list.take(std::move(result.rows));
    m_grid->setEnabled(true);
    sortBy(sort);
    goToRow(m_model->rowCount() - 1);
    emit loaded();
}

void TFDlznik::setLabel(bool filter)
{
    m_label->setText((filter ? u"Filter podľa "_s : u"Hľadanie podľa "_s) + u"\""_s
                     + CDlznikList::sortColumns().at(m_list.sortIndex()).label + u"\":"_s);
}

void TFDlznik::sortBy(int sortIndex)
{
    // Row numbers change with the order, so the current contract is remembered by its ID and
    // looked up again after sorting.
    const int current = m_grid->currentIndex().row();
    const qint64 keep = current >= 0 ? m_list.zmlID(current) : -1;
    m_list.sortBy(sortIndex);
    const auto &col = CDlznikList::sortColumns().at(m_list.sortIndex());
    setLabel(m_filter->isVisible());
    // The list has already dropped its filter, so both edits are emptied to match. clear() does
    // not emit textEdited, so neither handler runs.
    m_search->clear();
    m_filter->clear();
    m_search->setMaxLength(col.limit);
    m_filter->setMaxLength(col.limit);
    const int section = CDlznikList::fieldNames().indexOf(col.field);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(section, Qt::AscendingOrder);
    // A contract no longer listed gives -1, which becomes row 0.
    refresh(keep >= 0 ? std::max(0, m_list.positionOfId(keep)) : 0);
    m_grid->setFocus();
}

void TFDlznik::showSearch()
{
    m_filter->hide();
    m_hideFilter->hide();
    m_search->show();
    m_hideSearch->show();
    m_search->clear();
    setLabel(false);
    m_search->setFocus();
}

void TFDlznik::showFilter()
{
    m_search->hide();
    m_hideSearch->hide();
    m_filter->show();
    m_hideFilter->show();
    m_filter->clear();
    setLabel(true);
    // Emptying the edit in code does not run its handler, so the list's filter has to be switched
    // off separately.
    m_list.setFilterText(QString());
    refresh(0);
    m_filter->setFocus();
}

// The model must be reset before the row is set, since the reset loses the current cell.
void TFDlznik::refresh(int row)
{
    m_model->refresh();
    goToRow(row);
}

void TFDlznik::goToRow(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        // Uses column 1, the first visible one, because column 0 is hidden.
        m_grid->setCurrentIndex(m_model->index(row, 1));
        m_grid->scrollTo(m_grid->currentIndex());
    }
    // Runs for a row out of range too, so a filter that leaves nothing also disables choosing.
    m_vybrat->setEnabled(m_model->rowCount() > 0);
}

void TFDlznik::choose()
{
    const QModelIndex cur = m_grid->currentIndex();
    // Enter and a double click come here without passing the button, so its state is checked
    // again.
    if (!cur.isValid() || !m_vybrat->isEnabled())
        return;
    // Stored before accept(), so the ID is in place as soon as the caller learns the result.
    g_selectedId = QString::number(m_list.zmlID(cur.row()));
    accept();
}

void TFDlznik::print()
{
    TFErrorMsg::runGuarded(u"TFDlznik.Button_TlacClick"_s, [this] {
        // The report gets the connection but neither the order nor the filter set in this window.
        TFTlacoveZostavy::tlac(m_dm.getAdsConnection(), this, u"NezaplatPoplatky"_s, u"Nezaplatené poplatky"_s, {});
    }, this);
}

void TFDlznik::keyPressEvent(QKeyEvent *event)
{
    // Escape is kept from QDialog, which would close the window at once; here it is first offered
    // to the edits and their hide buttons.
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget *focus = focusWidget();
    if (CWindowService::escapeEmptiesEdit(focus, m_search, m_filter, m_grid))
        return;
    if (focus == m_hideSearch) {
        m_hideSearch->click();
        return;
    }
    if (focus == m_hideFilter) {
        // Unlike its click, Escape on the filter's button also switches the filtering off.
        m_list.setFilterText(QString());
        refresh(0);
        m_hideFilter->click();
        return;
    }
    CWindowService::escapeStepsBack(this, nullptr);
}

bool TFDlznik::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            choose();
            // Consumed here, so Enter does not travel on to the dialog's buttons.
            return true;
        }
    }
    // A click in the grid sorts by the column under the pointer; the row clicked stays current.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
        const int column = m_grid->columnAt(mouse->position().toPoint().x());
        const QString field = CDlznikList::fieldNames().value(column);
        // A click below the last row has no valid cell, so the loop does not start.
        for (int i = 0; at.isValid() && i < CDlznikList::sortColumns().size(); ++i) {
            // A click in the column already sorted by only selects, which keeps the filter that
            // sorting would drop.
            if (CDlznikList::sortColumns().at(i).field == field && i != m_list.sortIndex()) {
                // Has to precede sortBy(), which keeps whichever contract is current when it is
                // called.
                m_grid->setCurrentIndex(at);
                sortBy(i);
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
