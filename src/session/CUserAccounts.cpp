/*
 * Reads and changes the rows of tbUserAccount on behalf of an acting user given by ID. Account
 * reads share one SELECT whose row becomes a UserAccount, and the rights test takes the same path,
 * so changed rights count from the next call. save and remove first run separate checks to find
 * the precise refusal, then repeat the decisive condition inside the writing statement, because
 * another connection may change the table in between. The row count of that statement decides the
 * final answer.
 */
#include "CUserAccounts.h"

#include "CKolvaryException.h"
#include "CPasswordHash.h"
#include "SqlStatement.h"

#include <QSqlRecord>

bool UserAccount::isAdministrator() const
{
    // The whole text must match: "11" or "1110" gives no administrator rights.
    return authority == CUserAccounts::administratorRights();
}

namespace {
// Ends without a WHERE so that each caller can append its own condition and order.
const QString selectAccount = QStringLiteral("SELECT ID, Name, Passw, Authority FROM tbUserAccount");

UserAccount accountFrom(const QSqlQuery &q)
{
    // The query must already stand on a row. Fields are fetched by name, so the column order of
    // the SELECT does not matter here.
    const QSqlRecord r = q.record();
    UserAccount a;
    a.id = r.value(QStringLiteral("ID")).toInt();
    a.name = r.value(QStringLiteral("Name")).toString();
    a.passwordHash = r.value(QStringLiteral("Passw")).toString();
    a.authority = r.value(QStringLiteral("Authority")).toString();
    return a;
}
} // namespace

// Zero or a negative count selects the default number of iterations.
CUserAccounts::CUserAccounts(QSqlDatabase db, int hashIterations)
    : m_db(std::move(db)), m_iterations(hashIterations > 0 ? hashIterations : CPasswordHash::defaultIterations)
{
}

QString CUserAccounts::hashOf(const QString &password) const
{
    return CPasswordHash::hash(password, m_iterations);
}

CUserAccounts::SignIn CUserAccounts::signIn(const QString &name, const QString &password, UserAccount *account) const
{
    QSqlQuery q = SqlStatement(selectAccount + QStringLiteral(" WHERE Name = ? ORDER BY ID"), {name}).exec(m_db);
    if (!q.next())
        return SignIn::UnknownName;
    const UserAccount found = accountFrom(q);
    if (!CPasswordHash::verify(password, found.passwordHash))
        return SignIn::WrongPassword;
    // Written only after the password matched, so a caller's object is untouched by either
    // refusal.
    if (account)
        *account = found;
    return SignIn::SignedIn;
}

std::optional<UserAccount> CUserAccounts::account(int id) const
{
    QSqlQuery q = SqlStatement(selectAccount + QStringLiteral(" WHERE ID = ?"), {id}).exec(m_db);
    if (!q.next())
        return std::nullopt;
    return accountFrom(q);
}

bool CUserAccounts::isAdministrator(int actingId) const
{
    const auto a = account(actingId);
    // An ID without a row yields an empty optional and therefore no rights, not an error.
    return a && a->isAdministrator();
}

QList<UserAccount> CUserAccounts::visibleAccounts(int actingId) const
{
    QList<UserAccount> list;
    // An acting ID that has no row falls into the second branch and gets an empty list.
    QSqlQuery q = isAdministrator(actingId)
        ? SqlStatement(selectAccount + QStringLiteral(" ORDER BY ID")).exec(m_db)
        : SqlStatement(selectAccount + QStringLiteral(" WHERE ID = ? ORDER BY ID"), {actingId}).exec(m_db);
    while (q.next())
        list << accountFrom(q);
    return list;
}

bool CUserAccounts::checkPassword(int id, const QString &password) const
{
    const auto a = account(id);
    return a && CPasswordHash::verify(password, a->passwordHash);
}

// Deleted here means only that the deletion is allowed; nothing is removed yet. The acting user's
// rights are tested first, so someone without them does not learn whether the target exists.
CUserAccounts::Delete CUserAccounts::mayDelete(int actingId, int targetId) const
{
    if (!isAdministrator(actingId))
        return Delete::NotPermitted;
    if (actingId == targetId)
        return Delete::OwnAccount;
    const auto target = account(targetId);
    if (!target)
        return Delete::NotFound;
    if (target->isAdministrator()) {
        // The count includes the target itself, so 1 means that no administrator would remain.
        // With IDs 1 and 2 both holding "111", user 1 deleting 2 counts 2 and may go on.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM tbUserAccount WHERE Authority = ?"),
                                   {administratorRights()}).exec(m_db);
        if (!q.next() || q.value(0).toInt() <= 1)
            return Delete::LastAdministrator;
    }
    return Delete::Deleted;
}

CUserAccounts::Delete CUserAccounts::remove(int actingId, int targetId)
{
    const Delete check = mayDelete(actingId, targetId);
    if (check != Delete::Deleted)
        return check;
    // The condition is repeated in the statement so that two administrators deleting each other at
    // the same moment cannot leave the database without one.
    QSqlQuery q = SqlStatement(QStringLiteral("DELETE FROM tbUserAccount WHERE ID = ? AND NOT (Authority = ? AND "
                                              "(SELECT COUNT(*) FROM tbUserAccount WHERE Authority = ?) <= 1)"),
                               {targetId, administratorRights(), administratorRights()}).exec(m_db);
    // One affected row proves that this call did the deleting. With none, either the guard held or
    // the row had already gone, and looking the target up again tells the two apart.
    if (q.numRowsAffected() == 1)
        return Delete::Deleted;
    return account(targetId) ? Delete::LastAdministrator : Delete::NotFound;
}

bool CUserAccounts::nameTakenByOther(const QString &name, int id) const
{
    // For a new account id is negative; inserted IDs start at 1, so the ID condition then excludes
    // none of those rows and every holder of the name counts.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT COUNT(*) FROM tbUserAccount WHERE Name = ? AND ID <> ?"),
                               {name, id}).exec(m_db);
    return q.next() && q.value(0).toInt() > 0;
}

CUserAccounts::Save CUserAccounts::save(int actingId, int id, const QString &name,
                                        const std::optional<QString> &newPassword,
                                        const std::optional<QString> &repeated, int *savedId)
{
    const bool admin = isAdministrator(actingId);
    // A new account needs an administrator; an existing one may also be changed by its owner. For
    // an ordinary user with ID 5, id 5 passes while 6 and -1 are refused.
    if (id < 0 ? !admin : (!admin && id != actingId))
        return Save::NotPermitted;
    if (name.trimmed().isEmpty())
        return Save::EmptyName;
    if (nameTakenByOther(name, id))
        return Save::NameTaken;
    // Both texts must be set or both unset, and equal when set. The first comparison also keeps
    // the dereferences valid, since repeated is read only when both have a value.
    if (newPassword.has_value() != repeated.has_value() || (newPassword && *newPassword != *repeated))
        return Save::PasswordsDiffer;
    // A new account has no stored password to keep, so leaving both unset is refused here; this
    // also guarantees the value that insertAccount receives below.
    if (id < 0 && !newPassword)
        return Save::PasswordsDiffer;

    if (id < 0) {
        const int newId = insertAccount(name, *newPassword, ordinaryRights());
        // The name was free a moment ago, so no inserted row is reported as someone else having
        // taken it meanwhile.
        if (newId == 0)
            return Save::NameTaken;
        if (savedId)
            *savedId = newId;
        return Save::Saved;
    }

    // Repeats the name test inside the UPDATE, closing the gap after nameTakenByOther. Its two
    // placeholders come last, which is why name and id are bound a second time at the end of both
    // value lists.
    const QString sameNameGuard = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tbUserAccount o WHERE o.Name = ? AND o.ID <> ?)");
    SqlStatement st = newPassword
        ? SqlStatement(QStringLiteral("UPDATE tbUserAccount SET Name = ?, Passw = ? WHERE ID = ?") + sameNameGuard,
                       {name, hashOf(*newPassword), id, name, id})
        : SqlStatement(QStringLiteral("UPDATE tbUserAccount SET Name = ? WHERE ID = ?") + sameNameGuard,
                       {name, id, name, id});
    QSqlQuery q = st.exec(m_db);
    // No row changed means that the guard found the name elsewhere or that the account has
    // vanished; the lookup decides which.
    if (q.numRowsAffected() != 1)
        return account(id) ? Save::NameTaken : Save::NotFound;
    if (savedId)
        *savedId = id;
    return Save::Saved;
}

int CUserAccounts::insertAccount(const QString &name, const QString &password, const QString &rights)
{
    // ID and name test live in the one statement, so two clerks adding at once can neither share an ID
    // nor both take the same name.
    QSqlQuery q = SqlStatement(
        QStringLiteral("INSERT INTO tbUserAccount (ID, Name, Passw, Authority) "
                       "SELECT n.nextId, ?, ?, ? FROM (SELECT COALESCE(MAX(ID), 0) + 1 AS nextId FROM tbUserAccount) n "
                       "WHERE NOT EXISTS (SELECT 1 FROM tbUserAccount WHERE Name = ?)"),
        {name, hashOf(password), rights, name}).exec(m_db);
    if (q.numRowsAffected() != 1)
        return 0;
    // The statement does not hand back the ID it computed, so it is read by name, which the insert
    // has just ensured was not held by another row.
    QSqlQuery idq = SqlStatement(QStringLiteral("SELECT ID FROM tbUserAccount WHERE Name = ?"), {name}).exec(m_db);
    return idq.next() ? idq.value(0).toInt() : 0;
}

int CUserAccounts::addAdministrator(const QString &name, const QString &password)
{
    const int id = insertAccount(name, password, administratorRights());
    if (id == 0)
        throw CKolvaryException(QStringLiteral("Používateľ '%1' už existuje >>CUserAccounts.addAdministrator").arg(name));
    return id;
}
