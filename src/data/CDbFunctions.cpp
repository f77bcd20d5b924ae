/*
 * The registration routine has an empty body and changes nothing on the connection.
 */
#include "CDbFunctions.h"

void CDbFunctions::registerOn(QSqlDatabase &) {}
