/*
 * Runs a modal list window over a private working copy of a code list, leaving the editor, the
 * deletion rules and the column titles to virtual methods. Buttons, double-click and keys all end
 * in pridat, editCurrent or vymazatCurrent, which finish with reload so the grid, the selection
 * and the button states match the data again. The row's ID ties these steps together, because row
 * numbers change whenever the copy is read anew. The constructor builds only widgets and an
 * unfilled model; a derived class must call init() to load the rows.
 */
#include "TFCodeList.h"

#include "CHelpPage.h"
#include "CQuestionDialog.h"
#include "CWindowService.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"
#include "TZmazanie.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCodeList::TFCodeList(TDMDefault &dm, CCodeListCopy::Layout layout, int helpContext, QWidget *parent)
    : QDialog(parent), m_dm(dm)
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    CWindowService::setChoosingGrid(m_grid);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->verticalHeader()->hide();
    m_grid->setStyleSheet(QStringLiteral("QTableView::item:selected { background: #b9d1ea; color: black; }"));
    // The grid normally has the focus and would use letters for its own keyboard search, so the
    // window looks at its key presses first.
    m_grid->installEventFilter(this);

    m_pridat = new QPushButton(QStringLiteral("Pridať"), this);
    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_vymazat = new QPushButton(QStringLiteral("Vymazať"), this);
    m_koniec = new QPushButton(QStringLiteral("Koniec"), this);
    m_pomocnik = new QPushButton(QStringLiteral("Pomocnik"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_pridat, m_edit, m_vymazat}) {
        // Without this, QDialog would make the buttons auto-default and Enter could press one of
        // them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    for (QPushButton *b : {m_pomocnik, m_koniec}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_grid);
    main->addLayout(buttons);
    resize(640, 420);

    connect(m_pridat, &QPushButton::clicked, this, &TFCodeList::pridat);
    connect(m_edit, &QPushButton::clicked, this, &TFCodeList::editCurrent);
    connect(m_vymazat, &QPushButton::clicked, this, &TFCodeList::vymazatCurrent);
    connect(m_koniec, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pomocnik, &QPushButton::clicked, this, [this, helpContext] { CHelpPage::open(helpContext, this); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_edit->isEnabled())
            editCurrent();
    });

    // The copy must exist before the model, which reads the copy's table.
    m_copy = std::make_unique<CCodeListCopy>(m_dm, std::move(layout));
    m_model = std::make_unique<CWorkingTableModel>(m_copy->table());
    m_model->setSort(m_model->column(m_copy->layout().sortField), Qt::AscendingOrder);
    m_grid->setModel(m_model.get());
    m_grid->hideColumn(0);
}

void TFCodeList::init()
{
    // Cannot move into the base constructor: reload calls the pure virtual setGridColumns, and
    // metaObject() names the derived class only once that class's own constructor is running.
    TFErrorMsg::runGuarded(QStringLiteral("%1.FormCreate").arg(QLatin1String(metaObject()->className())),
                           [this] { reload(true); }, this);
    updateButtons();
}

TFCodeList::~TFCodeList()
{
    // The grid is a child widget and is deleted only by the QWidget destructor, after the members
    // of this class are gone. It is detached first so that it never refers to a destroyed model.
    m_grid->setModel(nullptr);
    m_model.reset();
}

void TFCodeList::setFromWidthHeight(int h, int w)
{
    // With h = 600 and w = 1000 the window becomes 780 wide and 600 high.
    resize(w - 220, h);
}

void TFCodeList::hideField(const QString &field)
{
    m_grid->hideColumn(m_model->column(field));
}

void TFCodeList::reload(bool rebuild)
{
    // Taken before the rows are read again, since the current index does not survive that; it is
    // invalid on the first load.
    const QVariant id = current(QStringLiteral("ID"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (rebuild)
            m_copy->rebuild();
        else
            m_copy->refresh();
        m_model->select();
        // A Qt SQL model may hold only the first portion of a long result. The row count and the
        // search in selectId need all the rows.
        while (m_model->canFetchMore())
            m_model->fetchMore();
    } catch (...) {
        // Override cursors are stacked, so the failure path has to take off its own before passing
        // the exception on to the caller's guard.
        QApplication::restoreOverrideCursor();
        updateButtons();
        throw;
    }
    QApplication::restoreOverrideCursor();
    setGridColumns();
    // If the earlier row is gone, or there was none, the last row is selected, so Edit and Vymazať
    // have a row to work on.
    if (!(id.isValid() && selectId(id.toLongLong())) && m_model->rowCount() > 0)
        m_grid->selectRow(m_model->rowCount() - 1);
    updateButtons();
}

void TFCodeList::updateButtons()
{
    const bool rows = m_model && m_model->rowCount() > 0;
    // An empty list turns off Edit and Vymazať but leaves Pridať in whatever state it had.
    m_edit->setEnabled(rows);
    m_vymazat->setEnabled(rows);
    if (rows)
        m_pridat->setEnabled(true);
}

QVariant TFCodeList::current(const QString &field) const
{
    if (!m_model)
        return {};
    const QModelIndex idx = m_grid->currentIndex();
    if (!idx.isValid())
        return {};
    return m_model->value(idx.row(), field);
}

bool TFCodeList::selectId(qint64 id)
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->value(r, QStringLiteral("ID")).toLongLong() == id) {
            m_grid->selectRow(r);
            m_grid->scrollTo(m_model->index(r, 1));
            return true;
        }
    }
    return false;
}

void TFCodeList::pridat()
{
    // The P key arrives here without passing through the button, so the button's state is tested
    // again.
    if (!m_pridat->isEnabled())
        return;
    const auto saved = openEditor(true);
    TFErrorMsg::runGuarded(QStringLiteral("%1.setAdsTable").arg(QLatin1String(metaObject()->className())),
                           [this] { reload(false); }, this);
    // Must follow the reload: a new row is not in the model before it, and reload itself goes back
    // to the row that was current earlier.
    if (saved)
        selectId(*saved);
}

void TFCodeList::editCurrent()
{
    if (!m_edit->isEnabled() || !m_grid->currentIndex().isValid())
        return;
    const auto saved = openEditor(false);
    TFErrorMsg::runGuarded(QStringLiteral("%1.setAdsTable").arg(QLatin1String(metaObject()->className())),
                           [this] { reload(false); }, this);
    if (saved)
        selectId(*saved);
}

void TFCodeList::vymazatCurrent()
{
    if (!m_vymazat->isEnabled() || !m_grid->currentIndex().isValid())
        return;
    TFErrorMsg::runGuardedSave(QStringLiteral("%1.Vymazat").arg(QLatin1String(metaObject()->className())), [this] {
        // A refusal and a "No" also run on to the rebuild below, so the grid shows what the
        // database holds now.
        const CEditCheck refusal = deletionCheck();
        if (!refusal.passed) {
            TFErrorMsg::showMessage(refusal.text, refusal.code, this);
        } else if (CQuestionDialog::askYes(deletionQuestion(), CQuestionDialog::Kind::Warning, this)) {
            // Checked again after the answer: a grave place another user added meanwhile would take that
            // user's contract, periods and payments with it.
            const CEditCheck now = deletionCheck();
            if (!now.passed) {
                TFErrorMsg::showMessage(now.text, now.code, this);
            } else {
                TZmazanie runner(m_dm, this);
                runner.setSqlTextList({deletionPlan()});
                // Blocks until the run is over; the plan is built just before, while the checked
                // row is still current.
                runner.exec();
            }
        }
        reload(true);
    }, this);
}

bool TFCodeList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_edit->isEnabled())
                editCurrent();
            // Enter is consumed even when Edit is disabled, so it never travels on to the dialog.
            return true;
        }
        if (key->key() == Qt::Key_P || key->key() == Qt::Key_E || key->key() == Qt::Key_Delete) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFCodeList::keyPressEvent(QKeyEvent *event)
{
    // Reached from the event filter for the grid, and directly when the focus is on another
    // control. Other keys, such as Escape, keep their QDialog meaning.
    switch (event->key()) {
    case Qt::Key_P: pridat(); return;
    case Qt::Key_E: editCurrent(); return;
    case Qt::Key_Delete: vymazatCurrent(); return;
    default: QDialog::keyPressEvent(event);
    }
}
