/*
 * Runs a database conversion on a worker thread and shows its steps. The request is stored first
 * and copied when startWork begins; the listener's calls come from the worker, and each one passes
 * through onWindow before it touches a widget.
 */
#include "TProgress.h"

#include "CWorkerConnection.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

TProgress::TProgress(const TDMDefault::ConnectTarget &target, QWidget *parent) : CWorkerDialog(parent), m_target(target)
{
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setRange(0, 50000);
    ProgressBar2->setFixedHeight(8);
    addBars(ProgressBar1, ProgressBar2);
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] {
        // From 50000 the next value would be 55000, beyond the range, so the bar falls back to 0.
        const int next = ProgressBar2->value() + 5000;
        ProgressBar2->setValue(next > ProgressBar2->maximum() ? 0 : next);
    });
}

void TProgress::setFilePathArchivTableIndex(const QString &filepath1, const QString &folderName1, int archivTableIndex1,
                                            const QString &dbName1)
{
    m_request = {filepath1, folderName1, dbName1, archivTableIndex1};
}

void TProgress::startWork()
{
    const CConversionRequest request = m_request;
    const TDMDefault::ConnectTarget target = m_target;
    CConversionRun::Listener listener;
    listener.started = [this](const QString &heading, int count) {
        onWindow([this, heading, count] {
            Label2->setText(heading);
            ProgressBar1->setRange(0, count);
            ProgressBar1->setValue(0);
        });
    };
    listener.stepText = [this](const QString &text) { onWindow([this, text] { Label1->setText(text); }); };
    listener.step = [this](int index, const QString &text) {
        onWindow([this, index, text] {
            // QProgressBar ignores a value outside its range; the cap shows a full bar instead.
            ProgressBar1->setValue(std::min(index, ProgressBar1->maximum()));
            Label1->setText(text);
            // Starting a running timer begins its 100 ms anew, so steps that follow faster than
            // that leave the activity bar still.
            Timer2->start();
        });
    };
    runWorker(
        [request, target, listener] {
            CWorkerConnection connection(target);
            CConversionRun::run(connection.database(), request, listener);
        },
        CWorkerError::Form::Message8,
        [this] {
            // This runs on the main thread, where the timer lives and must be stopped.
            Timer2->stop();
            ProgressBar1->setValue(ProgressBar1->maximum());
        });
}
