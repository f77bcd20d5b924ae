#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// One row of tbUserAccount.
struct UserAccount {
    int id = 0;
    QString name;
    QString passwordHash;
    QString authority;

    bool isAdministrator() const;
};

// The rules of the user accounts in the users' database (tbUserAccount), free of any window.
// Administrator rights come from the rights text alone (Authority "111"), never from the name, and the
// rights of the acting user are read from the database each time they are needed.
class CUserAccounts {
public:
    enum class SignIn { SignedIn, UnknownName, WrongPassword };
    enum class Save { Saved, EmptyName, NameTaken, PasswordsDiffer, NotPermitted, NotFound };
    enum class Delete { Deleted, NotPermitted, OwnAccount, LastAdministrator, NotFound };

    static QString administratorRights() { return QStringLiteral("111"); }
    // Rights text given to a new account: full ordinary rights, no administration.
    static QString ordinaryRights() { return QStringLiteral("2"); }

    explicit CUserAccounts(QSqlDatabase db, int hashIterations = 0);

    // Checks the name and password. The account is set only when the result is SignedIn.
    SignIn signIn(const QString &name, const QString &password, UserAccount *account = nullptr) const;

    std::optional<UserAccount> account(int id) const;
    // What the acting user may see, in ID order: every account for an administrator, else their own.
    QList<UserAccount> visibleAccounts(int actingId) const;
    bool isAdministrator(int actingId) const;
    bool mayAdd(int actingId) const { return isAdministrator(actingId); }
    // Deleting is refused for the acting user's own account and for the last administrator.
    Delete mayDelete(int actingId, int targetId) const;
    Delete remove(int actingId, int targetId);

    // True when password is the stored password of the account.
    bool checkPassword(int id, const QString &password) const;

    // Adds (id < 0) or updates an account. newPassword unset keeps the stored password (the user did not
    // touch it); repeated must then be unset too. A name already held by another account is refused.
    // An update never changes the rights text, so an administrator stays one.
    Save save(int actingId, int id, const QString &name, const std::optional<QString> &newPassword,
              const std::optional<QString> &repeated, int *savedId = nullptr);

    // Adds the first administrator; used by the set-up of a new users' database.
    int addAdministrator(const QString &name, const QString &password);

private:
    QString hashOf(const QString &password) const;
    // Inserts an account with the next free ID; 0 when the name is taken.
    int insertAccount(const QString &name, const QString &password, const QString &rights);
    bool nameTakenByOther(const QString &name, int id) const;

    QSqlDatabase m_db;
    int m_iterations;
};
