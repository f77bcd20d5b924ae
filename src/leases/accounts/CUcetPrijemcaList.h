#pragma once

#include "CEditCheck.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class TDMDefault;

// The organisation's recipient accounts without a window: the list with the banks' names, the write of
// one account and the delete, which an account whose IBAN a payment names never passes.
class CUcetPrijemcaList {
public:
    struct Row {
        qint64 id = 0;
        QString account;
        QString codeBank;
        QString iban;
        QString nazovBank; // empty for a bank code the bank table does not know
    };

    // Every account sorted by bank code, also those whose bank code the bank table lacks, so they can
    // still be edited or deleted.
    static QList<Row> rows(QSqlDatabase db);
    // Writes the account (a new one, id < 1, takes the next free ID) with blanks and "-" removed from
    // the IBAN; returns the ID. Throws on failure.
    static qint64 save(TDMDefault &dm, qint64 id, const QString &account, const QString &codeBank, const QString &iban);
    // Refused with code "013" while a payment names the account's IBAN; tested again in the delete's
    // transaction.
    static CEditCheck prepareDelete(QSqlDatabase db, const QString &iban);
    static CEditCheck remove(TDMDefault &dm, qint64 id, const QString &iban);
    // The row to stand on after deleting row `row` of `count`: the next one, or the previous for the last.
    static int rowAfterDelete(int row, int count);
};
