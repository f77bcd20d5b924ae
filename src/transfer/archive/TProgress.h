#pragma once

#include "CConversionRun.h"
#include "CWorkerDialog.h"
#include "TDMDefault.h"

class QProgressBar;

// The conversion window: the heading, the current step, a step bar and an activity bar that sweeps
// while a table is converted. Its worker converts on a connection of its own (CConversionRun); a
// failure is shown as message 8, and the step bar stands full when the window closes.
class TProgress : public CWorkerDialog {
    Q_OBJECT
public:
    // target: the organisation's database (the main data module's connectionTarget()).
    explicit TProgress(const TDMDefault::ConnectTarget &target, QWidget *parent = nullptr);

    void setFilePathArchivTableIndex(const QString &filepath1, const QString &folderName1, int archivTableIndex1,
                                      const QString &dbName1);
    // Hands the request to the worker and starts it (what Timer1 does).
    void startThread() { startWork(); }

    QProgressBar *ProgressBar1 = nullptr; // steps
    QProgressBar *ProgressBar2 = nullptr; // activity
    QTimer *Timer2 = nullptr;

protected:
    void startWork() override;

private:
    TDMDefault::ConnectTarget m_target;
    CConversionRequest m_request;
};
