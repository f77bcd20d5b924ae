#pragma once

#include "CTlacovePoziadavky.h"

#include <QDateTime>
#include <QPoint>
#include <QSqlDatabase>
#include <memory>

class QMenu;
class QWidget;

// The print commands of the main window's lists: the pop-up menus of their "Tlač" buttons and what each
// item hands to the print window. A list page calls these with its current row.
class TFTlacoveMenu {
public:
    // The contract list's menu for one contract, with only the items that contract offers; throws what
    // reading the contract throws.
    static std::unique_ptr<QMenu> menuZmluvy(const QSqlDatabase &db, QWidget *parent, qint64 zmluvaId,
                                             bool oznPredUkonObd, const QDateTime &now);
    // "Tlač" of the contract list: the menu at pos; a failure is shown and the menu does not open.
    static void zmluvy(const QSqlDatabase &db, QWidget *parent, qint64 zmluvaId, bool oznPredUkonObd,
                       const QDateTime &now, const QPoint &pos);
    // One contract print (contract, notices, termination, arrears) for the contract.
    static void tlacZmluvy(const QSqlDatabase &db, QWidget *parent, const CTlacovaPoziadavka &request, qint64 zmluvaId);
    // The menus of the deceased and payment lists, and the grave-place list's print.
    static std::unique_ptr<QMenu> menuZoznamu(const QSqlDatabase &db, QWidget *parent,
                                              const QList<std::pair<QString, CTlacovaPoziadavka>> &items);
    static void zoznam(const QSqlDatabase &db, QWidget *parent, const QList<std::pair<QString, CTlacovaPoziadavka>> &items,
                       const QPoint &pos);
};
