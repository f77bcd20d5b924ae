#pragma once

#include "COrganizaciaConnection.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// What the clerk sees while a remote organisation's server is asked at sign-in: a "connecting" window
// for the one bounded wait (the main window stays painted meanwhile), and for a server that cannot be
// reached the message with "Skúsiť znova" and "Ukončiť".
class CServerWait {
public:
    explicit CServerWait(QWidget *parent);
    ~CServerWait();
    CServerWait(const CServerWait &) = delete;
    CServerWait &operator=(const CServerWait &) = delete;

    // Sets the connection's connecting and serverUnreachable hooks to this object's windows.
    void install(COrganizaciaConnection::Hooks &hooks);

    static QString connectingText(const QString &server);
    // The unreachable message asked as a question: true for "Skúsiť znova".
    static bool askRetry(const QString &message, QWidget *parent);

private:
    void setWaiting(const QString &server, bool waiting);

    QWidget *m_parent;
    QPointer<QProgressDialog> m_waiting;
};
