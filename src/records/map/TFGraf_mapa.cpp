/*
 * Shows the cemetery map in a modal window and fills it while a worker thread reads the places.
 * The first show starts the worker; its blocks then extend the regions in m_zone, the frames in
 * the map item and the image size, all on the window's thread. Hover, click and search look graves
 * up in m_zone, so they work on whatever has been drawn so far. Closing only asks the worker to
 * stop, and the destructor waits for it.
 */
#include "TFGraf_mapa.h"

#include "CFieldHighlighter.h"
#include "CMapItem.h"
#include "CMapView.h"
#include "CSQLCommand.h"
#include "CWorkerError.h"
#include "TDMDefault.h"
#include "TFAddHroboveMiesto.h"
#include "TFErrorMsg.h"
#include "TMyThread.h"

#include <QGraphicsScene>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Focus that left for another control of the window, not for another window or a menu.
bool movedWithin(QEvent *event)
{
    // The cast holds only for focus events, so the caller must check the event type first.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QLineEdit *infoField(QVBoxLayout *into, const QString &title)
{
    auto *box = new QGroupBox(title);
    auto *l = new QVBoxLayout(box);
    auto *edit = new QLineEdit;
    edit->setEnabled(false);
    edit->setAlignment(Qt::AlignCenter);
    l->addWidget(edit);
    into->addWidget(box);
    return edit;
}
} // namespace

TFGraf_mapa::TFGraf_mapa(TDMDefault &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FGraf_mapa"));
    setWindowTitle(QStringLiteral("Automatická grafická mapa"));
    buildWindow();
    CFieldHighlighter::install(this);
    // The fields and the button exist only after buildWindow, so the filters are installed after
    // it.
    for (QLineEdit *e : searchFields())
        e->installEventFilter(this);
    BitBtn_HladatZmluva->installEventFilter(this);
    setWindowState(Qt::WindowMaximized);
}

TFGraf_mapa::~TFGraf_mapa()
{
    // Destroying a QThread that is still running aborts the program, and the worker is a child of
    // this window. It must therefore have ended before QObject deletes the children.
    if (m_worker) {
        m_worker->stop();
        m_worker->wait();
    }
}

void TFGraf_mapa::Automatickamapa(TDMDefault &dm, QWidget *owner)
{
    TFGraf_mapa window(dm, owner);
    window.exec();
}

void TFGraf_mapa::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QMenuBar(this);
    QMenu *subor = menu->addMenu(QStringLiteral("Súbor"));
    connect(subor->addAction(QStringLiteral("Koniec")), &QAction::triggered, this, &QDialog::reject);
    actHladat = menu->addAction(QStringLiteral("Hľadať "));
    connect(actHladat, &QAction::triggered, this, &TFGraf_mapa::showSearch);
    root->setMenuBar(menu);

    auto *middle = new QHBoxLayout;
    m_scene = new QGraphicsScene(this);
    // The scene holds a single item that grows during the drawing, so an index would cost upkeep
    // and speed up no lookup.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_item = new CMapItem(m_zone);
    m_scene->addItem(m_item);
    m_view = new CMapView(m_scene);
    m_view->setFocusPolicy(Qt::NoFocus); // as the scroll box of the map: Escape on the bare window closes it
    connect(m_view, &CMapView::moved, this, &TFGraf_mapa::hover);
    // Unlike hover, which reads only m_zone, a click queries the database and opens an editor, so
    // it runs inside runGuarded.
    connect(m_view, &CMapView::clicked, this, [this](QPoint at) {
        TFErrorMsg::runGuarded(QStringLiteral("TFGraf_mapa.Image1Click"), [&] { click(at); }, this);
    });
    middle->addWidget(m_view, 1);

    auto *info = new QWidget;
    info->setFixedWidth(180);
    auto *infoLayout = new QVBoxLayout(info);
    auto *hrob = new QGroupBox(QStringLiteral("Hrob"));
    auto *hrobLayout = new QVBoxLayout(hrob);
    Edit_CintorinCislo = infoField(hrobLayout, QStringLiteral("Cintorín číslo"));
    Edit_Sekcia = infoField(hrobLayout, QStringLiteral("Sekcia"));
    Edit_Rad = infoField(hrobLayout, QStringLiteral("Rad"));
    Edit_Cislo = infoField(hrobLayout, QStringLiteral("Číslo"));
    hrobLayout->addWidget(new QLabel(QStringLiteral("Zosnuly:")));
    Label_Zosnuly = new QLabel;
    Label_Zosnuly->setWordWrap(true);
    Label_Zosnuly->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hrobLayout->addWidget(Label_Zosnuly, 1);
    infoLayout->addWidget(hrob);
    infoLayout->addStretch();
    middle->addWidget(info);
    root->addLayout(middle, 1);

    Panel_Hladat = new QWidget;
    auto *search = new QHBoxLayout(Panel_Hladat);
    search->addWidget(new QLabel(QStringLiteral("Hladať:")));
    const auto field = [&](const QString &title) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(title));
        auto *edit = new QLineEdit;
        column->addWidget(edit);
        search->addLayout(column);
        return edit;
    };
    Edit_ZmluvaCintorinCislo = field(QStringLiteral("Cintorín číslo"));
    Edit_ZmluvaHrobSekcia = field(QStringLiteral("Hrob sekcia"));
    Edit_ZmluvaHrobRad = field(QStringLiteral("Hrob rad"));
    Edit_ZmluvaHrobCislo = field(QStringLiteral("Hrob číslo"));
    Button_Hladat = new QPushButton(QStringLiteral("Hľadať"));
    BitBtn_HladatZmluva = new QPushButton(QStringLiteral("Zavrieť"));
    for (QPushButton *b : {Button_Hladat, BitBtn_HladatZmluva}) {
        // In a QDialog an auto-default button is pressed by Enter in a line edit, so Enter in a
        // search field would otherwise trigger one of these.
        b->setAutoDefault(false);
        search->addWidget(b, 0, Qt::AlignBottom);
    }
    search->addStretch();
    connect(Button_Hladat, &QPushButton::clicked, this, &TFGraf_mapa::hladat);
    connect(BitBtn_HladatZmluva, &QPushButton::clicked, this, &TFGraf_mapa::closeSearch);
    Panel_Hladat->hide();
    root->addWidget(Panel_Hladat);

    // The bottom strip shows how far the drawing has got.
    auto *strip = new QWidget;
    strip->setFixedHeight(38);
    auto *stripLayout = new QHBoxLayout(strip);
    ProgressBar = new QProgressBar;
    // A range of 0 to 0 shows a busy bar until sized brings the real number of places.
    ProgressBar->setRange(0, 0);
    ProgressBar->setFormat(QStringLiteral("%v / %m"));
    stripLayout->addWidget(ProgressBar);
    root->addWidget(strip);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(50);
    // The value is capped because blocks can arrive before sized, while the maximum is still 0.
    connect(m_progressTimer, &QTimer::timeout, this, [this] { ProgressBar->setValue(qMin(m_placesDone, ProgressBar->maximum())); });
}

QList<QLineEdit *> TFGraf_mapa::searchFields() const
{
    return {Edit_ZmluvaCintorinCislo, Edit_ZmluvaHrobSekcia, Edit_ZmluvaHrobRad, Edit_ZmluvaHrobCislo};
}

// ------------------------------------------------------------------------------------------ drawing

void TFGraf_mapa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; start lets only the first show begin a run.
    start();
}

void TFGraf_mapa::start()
{
    if (m_started)
        return;
    m_started = true;
    m_zone.reset();
    m_worker = new TMyThread(m_dm.getAdsConnection().connectionName(), this);
    // Connected before the thread starts, so no signal is missed. Signals emitted on the worker's
    // thread are queued to this window's thread, which is why the slots can touch widgets and
    // m_zone without a lock.
    connect(m_worker, &TMyThread::sized, this, &TFGraf_mapa::sized);
    connect(m_worker, &TMyThread::drawn, this, &TFGraf_mapa::drawn);
    connect(m_worker, &QThread::finished, this, &TFGraf_mapa::workerEnded);
    m_worker->start();
}

bool TFGraf_mapa::isDrawing() const
{
    // False both before the start and after the thread has ended.
    return m_worker && !m_worker->isFinished();
}

void TFGraf_mapa::sized(const CMapImageCounts &counts, int places)
{
    m_counts = counts;
    // The first section may be drawn already: the image keeps it.
    m_item->setImageSize(CMapLayout::imageSize(counts, m_drawn));
    m_scene->setSceneRect(m_item->boundingRect());
    // At least 1, because a map without places would otherwise get the 0 to 0 range and look busy
    // for ever. workerEnded then fills the bar to 1.
    ProgressBar->setRange(0, qMax(places, 1));
    ProgressBar->setValue(qMin(m_placesDone, ProgressBar->maximum()));
}

void TFGraf_mapa::drawn(const CMapBlock &block)
{
    QRect dirty;
    for (const CMapFrame &f : block.frames)
        dirty |= f.extent();
    for (const RRegion &r : block.graves)
        dirty |= CMapGeometry::slot(r.sirhely.kezdoPont);
    // m_drawn gathers the area of all blocks so far, while dirty covers this block alone. The
    // image size is worked out from the whole area, so the image also makes room for drawing that
    // the counts do not cover or that comes before them.
    m_drawn |= dirty;
    m_zone.append(block.graves);
    m_item->addFrames(block.frames);
    const QSize size = CMapLayout::imageSize(m_counts, m_drawn);
    if (size != m_item->imageSize()) {
        m_item->setImageSize(size);
        m_scene->setSceneRect(m_item->boundingRect());
    }
    m_item->update(dirty);
    // The bar repaints itself at once on every change: blocks arrive far more often than that is useful.
    m_placesDone = block.placesDone;
    // A running timer is left alone. Restarting it on each block would push the timeout back as
    // long as blocks came less than 50 ms apart, and the bar would stand still.
    if (!m_progressTimer->isActive())
        m_progressTimer->start();
}

void TFGraf_mapa::workerEnded()
{
    if (!m_worker)
        return;
    // Three endings are told apart: a failure is reported and closes the window through reject, a
    // normal end fills the bar, and a stopped run does neither, even if it also failed.
    // drawingFinished is emitted after each of them.
    const std::exception_ptr failure = m_worker->failure();
    const bool stopped = m_worker->stopped();
    if (failure && !stopped) {
        // What was drawn goes with the window.
        CWorkerError::report(failure, CWorkerError::Form::Message8, [this] { reject(); }, this);
    } else if (!stopped) {
        // A timeout still pending would set the bar back to m_placesDone after it has been filled.
        m_progressTimer->stop();
        ProgressBar->setValue(ProgressBar->maximum());
    }
    emit drawingFinished();
}

void TFGraf_mapa::done(int result)
{
    // A run still drawing ends at its next row; the window does not wait for it to paint.
    if (m_worker)
        m_worker->stop();
    QDialog::done(result);
}

// ------------------------------------------------------------------------------- hover and click

void TFGraf_mapa::hover(QPoint at)
{
    if (!m_view->mouseOver())
        return;
    const int i = m_zone.lastAt(at);
    // Between graves the fields keep the last grave shown instead of going blank.
    if (i < 0)
        return;
    const RRegion &r = m_zone.getRRegion(i);
    Edit_CintorinCislo->setText(QString::number(r.cintorinCislo));
    Edit_Sekcia->setText(r.HrobSekcia);
    Edit_Rad->setText(r.HrobRad);
    Edit_Cislo->setText(QString::number(r.sirhely.hrobCisloI));
    Label_Zosnuly->setText(r.sirhely.eltemtettszemelyNeve);
}

void TFGraf_mapa::click(QPoint at)
{
    const int i = m_zone.firstAt(at);
    if (i < 0)
        return;
    // r points into m_zone and must not be used once editor.exec runs: its event loop can deliver
    // further blocks, and appending them may move the list's elements.
    const RRegion &r = m_zone.getRRegion(i);
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo(
        HrobPosition{r.cintorinCislo, r.HrobSekcia, r.HrobRad, r.sirhely.hrobCisloI}));
    // The position may also hold older places under ended contracts: the place drawn wins when it is
    // still there, else the first place found.
    qint64 id = -1;
    // With rows 7, 9, 12 and place 9 drawn, id goes from 7 to 9 and the loop stops; without 9 it
    // stays 7. An unreadable or NULL id in the first row ends the click without an editor, while
    // in a later row it is merely passed over.
    for (bool first = true; q.next(); first = false) {
        bool ok = false;
        const qint64 found = q.value(0).toLongLong(&ok);
        const bool valid = ok && !q.value(0).isNull();
        if (first && !valid)
            return;
        if (first)
            id = found;
        if (valid && found == r.hroboveMiestoID) {
            id = found;
            break;
        }
    }
    // The window drops and builds its working table, which SQLite refuses while this read is open.
    q.finish();
    // Still -1 when the query gave no row, for instance when the place has gone since it was
    // drawn.
    if (id < 0)
        return;
    TFAddHroboveMiesto editor(m_dm, this);
    editor.setHroboveMiestoID(QString::number(id), true);
    editor.fromGrafMapa(QStringLiteral("Order by CintorinCislo"), false);
    editor.exec();
}

// ------------------------------------------------------------------------------------------ search

void TFGraf_mapa::showSearch()
{
    if (Panel_Hladat->isHidden())
        Panel_Hladat->show();
    Edit_ZmluvaCintorinCislo->setFocus();
}

void TFGraf_mapa::clearHighlight()
{
    if (m_hladanieRgn < 0)
        return;
    // -1 stands for no highlight in both the item and m_hladanieRgn, and the two are changed
    // together.
    m_item->setHighlight(-1);
    m_hladanieRgn = -1;
}

void TFGraf_mapa::hladat()
{
    // Cleared before the lookup, so a search that finds nothing leaves no old grave marked. The
    // search sees only regions drawn so far; repeating it later can find more.
    clearHighlight();
    const int i = m_zone.find(Edit_ZmluvaCintorinCislo->text(), Edit_ZmluvaHrobSekcia->text(), Edit_ZmluvaHrobRad->text(),
                              Edit_ZmluvaHrobCislo->text());
    if (i < 0)
        return;
    m_hladanieRgn = i;
    const QPoint at = m_zone.getRRegion(i).sirhely.kezdoPont;
    // Scroll bars count view pixels, not map units: at zoom 1.25 a grave at (400, 1000) scrolls to
    // 500 and 1250. setValue clamps to the bar's range, so a grave near the right or bottom edge
    // does not reach the top-left corner.
    const QPointF onView = m_view->transform().map(QPointF(at));
    m_view->verticalScrollBar()->setValue(qRound(onView.y()));
    m_view->horizontalScrollBar()->setValue(qRound(onView.x()));
    m_item->setHighlight(i);
}

void TFGraf_mapa::closeSearch()
{
    // Also removes the mark left by the search that runs when focus moves from a field to the
    // close button.
    clearHighlight();
    Panel_Hladat->hide();
}

// -------------------------------------------------------------------------------------------- keys

bool TFGraf_mapa::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Leaving a field for another control starts a search, with an empty field read as "0". A
    // switch to another window or a popup does not. The event is not consumed, so the line edit
    // still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut && edit && searchFields().contains(edit) && movedWithin(event)) {
        if (edit->text().isEmpty())
            edit->setText(QStringLiteral("0"));
        hladat();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape on the close button closes the panel only. Returning true keeps the key from the
        // dialog.
        if (watched == BitBtn_HladatZmluva) {
            BitBtn_HladatZmluva->click();
            return true;
        }
        if (edit) {
            // Escape first empties a filled field; the next one steps back to the previous
            // control. That step is itself a focus loss, so the branch above puts "0" in the field
            // and searches.
            if (!edit->text().isEmpty())
                edit->clear();
            else
                focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFGraf_mapa::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // QDialog would close on Escape at once. Here that happens only when no visible control has
    // the focus; otherwise each Escape moves one control back. The visibility test matters after
    // the search panel is hidden, since focusWidget can still name a control inside it.
    QWidget *focused = focusWidget();
    if (!focused || focused == this || !focused->isVisible())
        reject();
    else
        focusPreviousChild();
}
