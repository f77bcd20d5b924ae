#pragma once

#include "TDMDefault.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

// A clerk's data module on the server's test database through a TCP proxy of the test's own, whose
// session the test loses as a network that went silent loses it, and connects again as the program's
// connection watch does once the server answers.
class ClerkBehindProxy {
public:
    explicit ClerkBehindProxy(TestDatabase &db) : m_host(TestDatabase::pgHost().toLatin1()), m_proxy(m_host.constData(), TestDatabase::pgPort())
    {
        EXPECT_GT(m_proxy.port(), 0);
        m_connected = dm.setConnectToDefDB2(
            QStringLiteral("%1:%2/%3").arg(TestDatabase::pgHost()).arg(m_proxy.port()).arg(db.databaseName()),
            TDMDefault::ServerType::Remote, TestDatabase::pgUser(), QString());
        EXPECT_TRUE(m_connected) << dm.lastConnectError().toStdString();
    }
    ~ClerkBehindProxy() { m_proxy.release(); }
    ClerkBehindProxy(const ClerkBehindProxy &) = delete;
    ClerkBehindProxy &operator=(const ClerkBehindProxy &) = delete;

    bool connected() const { return m_connected; }

    // The path goes silent and the watch, finding the server silent, cuts the session: the module knows
    // its connection lost. Nothing else runs meanwhile (no event is handled).
    bool lose()
    {
        if (!m_proxy.cutWithoutClose() || !dm.sessionCut()->cut())
            return false;
        try {
            dm.getDataSet(SqlStatement(QStringLiteral("SELECT 1")));
            return false;
        } catch (const std::exception &) {
        }
        const bool lost = dm.isConnectionLost();
        m_proxy.release();
        return lost;
    }
    // Connects again on a new session, as the watch does once the server answers.
    bool reconnect() { return dm.reconnect(true) && dm.isConnected() && !dm.isConnectionLost(); }

private:
    QByteArray m_host;
    TcpProxy m_proxy;
    bool m_connected = false;

public:
    // Made after the proxy and gone before it.
    TDMDefault dm;
};
