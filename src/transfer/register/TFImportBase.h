#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QSqlDatabase;
class QThread;
class QTimer;
class TDMDefault;

// The small borderless window of a register import: a heading, the step being imported and a busy
// bar. One second after it is shown it starts its worker, which runs the import on a connection of
// its own; the window closes when the worker has ended, after showing a failure.
class TFImportBase : public QDialog {
    Q_OBJECT
public:
    ~TFImportBase() override;

    QLabel *Label_Import = nullptr;
    QLabel *lblFile = nullptr;
    QProgressBar *ProgressBar2 = nullptr;
    QTimer *Timer1 = nullptr;
    // The failure of the last run, empty after success.
    QString failure() const { return m_failure; }

protected:
    // The import, run on the worker with its own connection; step shows the current table.
    using Job = std::function<void(QSqlDatabase db, const std::function<void(const QString &)> &step)>;
    TFImportBase(TDMDefault &dm, QString caption, QWidget *parent);
    void setJob(Job job) { m_job = std::move(job); }
    // Neither Escape nor the window manager closes the window while its worker runs: the import
    // would go on behind it and its failure would never be shown.
    void reject() override;

private:
    void startThread();
    void workerEnded();

    TDMDefault &m_dm;
    Job m_job;
    QThread *m_worker = nullptr;
    std::exception_ptr m_error;
    QString m_failure;
};
