/*
 * Creates the accounts table with plain SQL; a failure reports the database's error and ends only
 * this function.
 */
#include "UsersFixture.h"

#include <QSqlError>

void UsersFixture::createUsersTable(QSqlDatabase &db)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tbUserAccount (ID integer PRIMARY KEY, Name varchar(25), "
                                      "Passw varchar(200), Authority varchar(50))")))
        << q.lastError().text().toStdString();
}
