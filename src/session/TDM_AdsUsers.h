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

    // What a users' database file is fit for, found without writing to it.
    enum class State { Usable, ReadOnly, Missing, Empty, Damaged };
    struct Inspection {
        State state = State::Missing;
        QString detail; // why a file counts as damaged
        bool canSignIn() const { return state == State::Usable || state == State::ReadOnly; }
    };
    static Inspection inspect(const QString &fileName);
    // Why the program cannot sign in with the file and what the administrator does about it (Slovak).
    static QString unusableText(const Inspection &inspection, const QString &fileName);

    QSqlDatabase getAdsConnection() const;
    // Connects to the database file and rebuilds its indexes. False, touching nothing, when the file
    // is missing; a file that cannot be opened throws CKolvaryException. A file that may not be written
    // is read as it is: nothing is rebuilt and nothing is made beside it, so signing in needs no write.
    bool setConnectToDefDBWithReindex(const QString &fileName);
    void setReindex();
    void adsDisconnect();
    bool isConnected() const;
    const QStringList &tableNames() const { return m_tables; }

private:
    QString m_connectionName;
    QStringList m_tables;
    bool m_readOnly = false;
};
