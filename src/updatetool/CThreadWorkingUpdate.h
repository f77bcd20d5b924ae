#pragma once

#include "CUpdateRun.h"

#include <QThread>
#include <atomic>

// The worker of Vestrel's window: runs the update on its own thread with its own connections and
// hands every change of the window to the main thread.
class CThreadWorkingUpdate : public QThread {
    Q_OBJECT
public:
    explicit CThreadWorkingUpdate(QString programFolder);
    CUpdateRun::Result result() const { return m_result; }
    // Stops waiting for an organisation that another program has open: it is left untouched and the
    // run goes on. Any thread may call it.
    void stopWaiting() { m_stopWaiting = true; }

signals:
    void caption(const QString &text);
    void listed(const QString &name);
    void updated(const QString &name);
    void uncheckAll();
    void connection(bool connected, const QString &path);

protected:
    void run() override;

private:
    QString m_programFolder;
    CUpdateRun::Result m_result;
    std::atomic<bool> m_stopWaiting{false};
};
