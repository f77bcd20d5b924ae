#pragma once

#include "CSqlDialect.h"
#include "SqlStatement.h"

#include <QList>
#include <QString>

// The rows a new organisation's database ships with: the bank code list, the database version, a
// stamp row for every stamped table and the default letter templates.
class CDbShippedRows {
public:
    struct Bank {
        const char *kod;
        const char *bic;
        const char *nazov;
    };
    // The bank code list of Slovakia (tbBanky).
    static const QList<Bank> &banks();
    static SqlScript organisationRows(const CSqlDialect &dialect);
};
