/*
 * Runs a register import on a worker thread while its dialog stays responsive. The constructor
 * arms a one-second timer, startThread hands the stored job to the worker, and workerEnded turns
 * the outcome into the dialog's result. A derived class must therefore set its job before the
 * timer fires. m_error is written by the worker and read only after the thread has finished, so it
 * needs no lock.
 */
#include "TFImportBase.h"

#include "CKolvaryException.h"
#include "CWorkerConnection.h"
#include "TDMDefault.h"
#include "TFErrorMsg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

TFImportBase::TFImportBase(TDMDefault &dm, QString caption, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(360, 202);
    setStyleSheet(QStringLiteral("TFImportBase { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dbe8f7, "
                                 "stop:1 #a9c4e8); border: 1px solid #3a6ea5; }"));
    Label_Import = new QLabel(QStringLiteral("Import"), this);
    QFont bold = Label_Import->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    Label_Import->setFont(bold);
    lblFile = new QLabel(this);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setRange(0, 0); // busy: the imports give no count
    ProgressBar2->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(Label_Import, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(lblFile, 0, Qt::AlignHCenter);
    layout->addWidget(ProgressBar2);
    layout->addStretch();
    // The offsets place the top left corner: on a 1920 by 1080 screen it lands at 870, 510.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().width() / 2 - 90, s->geometry().height() / 2 - 30);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFImportBase::startThread);
    Timer1->start();
}

TFImportBase::~TFImportBase()
{
    // The worker's function uses this object's members, so they must stay alive until it returns.
    // The thread has no parent and is deleted here.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void TFImportBase::startThread()
{
    if (!m_job)
        return;
    Label_Import->setText(QStringLiteral("Prebieha sa import"));
    // Only the connection's name crosses to the worker, because a QSqlDatabase may be used only in
    // the thread that created it.
    const QString mainConnection = m_dm.getAdsConnection().connectionName();
    m_worker = QThread::create([this, mainConnection] {
        try {
            CWorkerConnection connection(mainConnection);
            m_job(connection.database(), [this](const QString &caption) {
                // Widgets belong to the GUI thread, so the caption is copied into a call queued
                // there.
                QMetaObject::invokeMethod(this, [this, caption] { lblFile->setText(caption); }, Qt::QueuedConnection);
            });
        } catch (...) {
            // An exception leaving the thread's function would end the program.
            m_error = std::current_exception();
        }
    });
    connect(m_worker, &QThread::finished, this, &TFImportBase::workerEnded);
    m_worker->start();
}

void TFImportBase::reject()
{
    if (m_worker && !m_worker->isFinished())
        return;
    QDialog::reject();
}

void TFImportBase::workerEnded()
{
    if (m_error) {
        try {
            std::rethrow_exception(m_error);
        } catch (const std::exception &e) {
            m_failure = CKolvaryException::messageOf(e);
            TFErrorMsg::showException(e, QStringLiteral("TFImportBase.Execute"), this);
        }
        m_error = nullptr;
    }
    // done() does not pass through reject(), so the guard there cannot hold this closing back.
    done(m_failure.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
}
