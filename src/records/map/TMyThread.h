#pragma once

#include "CMapLayout.h"

#include <QThread>
#include <atomic>
#include <exception>

// The map's drawing run on a thread of its own, reading through its own connection (a copy of the main
// connection's settings). What it draws reaches the window in blocks through queued signals; the
// window keeps the zone and paints. stop() ends the run at the next row; a failure is kept for the
// window, which reads it after finished().
class TMyThread : public QThread {
    Q_OBJECT
public:
    explicit TMyThread(const QString &mainConnectionName, QObject *parent = nullptr);
    ~TMyThread() override;

    void stop() { m_stop = true; }
    bool stopped() const { return m_stop; }
    std::exception_ptr failure() const { return m_failure; }

signals:
    void sized(const CMapImageCounts &counts, int places);
    void drawn(const CMapBlock &block);

protected:
    void run() override;

private:
    QString m_mainConnection;
    std::atomic_bool m_stop{false};
    std::exception_ptr m_failure;
};
