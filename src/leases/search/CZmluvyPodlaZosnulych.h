#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The contracts under which a deceased of a given name is buried, without a window: one row per
// contract, tenant, grave place and grave type, so a contract with two matching places comes twice.
class CZmluvyPodlaZosnulych {
public:
    struct Row {
        QString id;
        QString cislo;
        QDate zmlOd;
        QDate zmlDo;
        QString menoPriezvisko; // the tenant
        QString hrobMiesto;     // cemetery | section | row | number
        QString popis;          // the grave type
    };
    // Deceased whose "first name surname" contains the text (letter case ignored, Slovak letters too; "%" and
    // "_" are plain characters). A text of blanks only finds nothing and runs no query.
    static QList<Row> search(QSqlDatabase db, const QString &text);
};
