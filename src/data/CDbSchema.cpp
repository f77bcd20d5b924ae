/*
 * Both creation routines have empty bodies and send no SQL.
 */
#include "CDbSchema.h"

void CDbSchema::createOrganisationDatabase(QSqlDatabase &) {}
void CDbSchema::createUsersDatabase(QSqlDatabase &) {}
