/*
 * A frameless window that runs one piece of work on a thread of its own and closes itself
 * afterwards. Showing it starts a one-second timer, which calls startWork(); runWorker() puts the
 * work on the thread and passes its outcome through CWorkerError::report to a callback that sets
 * m_succeeded and m_done and accepts the dialog. Until m_done is set, attempts to close it are
 * ignored.
 */
#include "CWorkerDialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFrame *panel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFixedHeight(6);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    panel->setPalette(pal);
    return panel;
}

// A small tombstone drawn here, so the window needs no picture file.
QLabel *decoration(QWidget *parent)
{
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 60), 2));
    g.setBrush(QColor(200, 200, 205));
    QPainterPath stone;
    stone.moveTo(10, 44);
    stone.lineTo(10, 18);
    // Starts at 180 degrees, the left edge (10, 18), and sweeps clockwise over the top to (38,
    // 18), forming the rounded head.
    stone.arcTo(10, 4, 28, 28, 180, -180);
    stone.lineTo(38, 44);
    stone.closeSubpath();
    g.drawPath(stone);
    g.drawLine(24, 14, 24, 34);
    g.drawLine(17, 21, 31, 21);
    g.end();
    auto *label = new QLabel(parent);
    label->setPixmap(p);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *boldLabel(QWidget *parent, bool heading)
{
    auto *label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    if (heading)
        f.setPointSize(f.pointSize() + 2);
    label->setFont(f);
    return label;
}

} // namespace

CWorkerDialog::CWorkerDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(377, 192);
    setAutoFillBackground(true);
    QPalette pal = palette();
    QLinearGradient caption(0, 0, 377, 0);
    caption.setColorAt(0, QColor(0, 84, 166));
    caption.setColorAt(1, QColor(166, 202, 240));
    pal.setBrush(QPalette::Window, caption);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    Label2 = boldLabel(this, true);
    Label1 = boldLabel(this, false);
    Panel1 = panel(this);
    Panel2 = panel(this);
    Image1 = decoration(this);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(Label2);
    m_layout->addWidget(Label1);
    m_layout->addWidget(Panel1);
    m_layout->addWidget(Image1);
    m_layout->addWidget(Panel2);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { startWork(); });
}

CWorkerDialog::~CWorkerDialog()
{
    // The thread's function uses this window, and destroying a running QThread aborts the program,
    // so the destructor blocks until the thread ends.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void CWorkerDialog::addBars(QWidget *bar1, QWidget *bar2)
{
    // Positions 0 and 1 hold the two labels, so the bars land below them and above Panel1, bar1
    // first.
    m_layout->insertWidget(2, bar1);
    m_layout->insertWidget(3, bar2);
}

void CWorkerDialog::onWindow(std::function<void()> change)
{
    // Queued, so the change runs later on the window's own thread and a worker can call this
    // without touching widgets itself.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void CWorkerDialog::runWorker(std::function<void()> work, CWorkerError::Form failureForm, std::function<void()> done)
{
    // m_worker is not reset when the work ends, so a window runs one job in its life and later
    // calls do nothing.
    if (m_worker)
        return;
    m_worker = QThread::create([this, work = std::move(work), failureForm, done = std::move(done)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            // An exception must not leave the thread's function, so it is kept and handed to the
            // report.
            error = std::current_exception();
        }
        // m_succeeded is set before done runs, so done can read it, and m_done before accept().
        CWorkerError::report(error, failureForm, [this, ok = !error, done] {
            m_succeeded = ok;
            if (done)
                done();
            m_done = true;
            accept();
        }, this);
    });
    m_worker->start();
}

void CWorkerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; the work is started only the first time.
    if (!m_worker && !Timer1->isActive() && !m_done)
        Timer1->start();
}

// The base class would turn Escape into reject() and hide the window while the work still runs.
void CWorkerDialog::keyPressEvent(QKeyEvent *event)
{
    // The window closes itself when its work has ended.
    event->ignore();
}

void CWorkerDialog::closeEvent(QCloseEvent *event)
{
    if (m_done)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
