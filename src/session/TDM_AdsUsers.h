#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

// The users' data module: its own connection to the users' database Database/DBUsers/DBUsers.add,
// apart from the organisation's connection of TDMDefault.
class TDM_AdsUsers : public QObject {
    Q_OBJECT
public:
    explicit TDM_AdsUsers(QObject *parent = nullptr);
    ~TDM_AdsUsers() override;

    // Home folder + "Database/DBUsers/DBUsers.add".
    static QString usersDatabasePath();

    QSqlDatabase getAdsConnection() const;
    // Connects to the database file and rebuilds its indexes. False, touching nothing, when the file
    // is missing; a file that cannot be opened throws CKolvaryException.
    bool setConnectToDefDBWithReindex(const QString &fileName);
    void setReindex();
    void adsDisconnect();
    bool isConnected() const;
    const QStringList &tableNames() const { return m_tables; }

private:
    QString m_connectionName;
    QStringList m_tables;
};
