#pragma once

#include "CSqlReports.h"
#include "SqlStatement.h"

#include <QList>
#include <QString>
#include <QStringList>

// The pieces the report statements are built from: select lists with fixed aliases, table lists, the
// column blocks several reports share and the balance fragments. Fragments that need a value carry it
// (SqlStatement), so composing them can never move a value to another placeholder.
class CSqlReportParts {
public:
    struct Col {
        QString expr;
        QString alias;
    };
    using Cols = QList<Col>;

    // "SELECT [DISTINCT] <cols> <rest>", every column under its quoted alias.
    static SqlStatement select(const Cols &cols, const SqlStatement &rest);
    static SqlStatement selectDistinct(const Cols &cols, const SqlStatement &rest);
    // A distinct select ordered by columns that are not selected. PostgreSQL refuses ORDER BY outside
    // the list of a SELECT DISTINCT, so the rows are grouped instead and each group is placed by the
    // least value of each order column. The groups are formed by keys that determine every selected
    // column (the keys of the tables whose columns are selected, and the selected columns no key
    // determines): the same rows as grouping by every column, for a fraction of the sort. Groups of
    // equal places follow in the order of their keys.
    static SqlStatement selectDistinctOrderedBy(const Cols &cols, const SqlStatement &rest, const QStringList &keys,
                                                const QStringList &order);
    // The same rows as selectDistinctOrderedBy when every order column is determined by the selected
    // ones (a place's position by its ID): one sort serves both the grouping and the order, and rows of
    // equal order keys follow in the order of their selected columns.
    static SqlStatement selectGroupedInOrder(const Cols &cols, const SqlStatement &rest, const QStringList &order);
    // The same rows in the same order, made distinct first and sorted after: the order keys ride along
    // as hidden columns of the distinct rows. SQLite reckons every selected expression once this way,
    // where a grouping reckons it again for each row it gives back: it pays where the select list holds
    // reckoned values (dates as texts, balances); over plain columns the grouping is as cheap.
    static SqlStatement selectDistinctThenOrdered(const Cols &cols, const SqlStatement &rest, const QStringList &order);
    static QString orderByAliases(const QStringList &aliases);
    // The tables in the order SQLite should visit them. CROSS JOIN keeps SQLite to that order
    // (PostgreSQL plans it freely): a report filtered by a range of an unindexed date starts from the
    // table of that date instead of walking every grave place first.
    static QString from(const QStringList &tables);
    static QString dateText(const QString &column);

    // Columns of one table under their own names ("lh.Predpis" AS "Predpis", ...).
    static Cols sameNames(const QString &tableAlias, const QStringList &columns);
    // Contract number and dates (as texts); the number as text when asked, for a union with text columns.
    static Cols contractCols(bool cisloAsText = false);
    // The place's position: cemetery number (when asked), section, row, number.
    static Cols placeCols(bool withCintorinCislo = false);
    // The lease period: lhID, its dates as texts and the paid sums.
    static Cols periodCols();
    // The tenant as the prints name it: name with title, identity card or ICO, birth number or DIČ.
    static Cols tenantIdentityCols();
    // The tenant's address: Obec, Ulica, OrientacCislo (when asked), SupisneCislo (as text when asked,
    // for a union with text columns), PSC.
    static Cols tenantAddressCols(bool withOrientacCislo, bool supisneCisloAsText = false);
    static QString hrobMiesto();
    static const QStringList &position();
    static QString positionOrder();

    // A date bound to a placeholder; a missing date is refused before any SQL is built.
    static QVariant checkedDate(const QDate &d, const char *what);

    // The balance of a period (column dlh of currentPeriods). The debt functions round it to the cent,
    // so a remainder below half a cent is neither a debt nor an overpayment: the reports then agree with
    // the debtor colour of the contract list.
    static QString balance();
    // The lease periods that are some contract's current period, as table lh with their balance as
    // column dlh; debt is an expression on lh's columns. A period that is current for two contracts
    // comes twice, so the statements that use it must keep distinct rows (they all do: DISTINCT or
    // GROUP BY over their columns). On SQLite, put it first in a CROSS JOIN: the contracts' index of
    // periods is walked and each period read by its key, half of what scanning every period costs.
    static SqlStatement currentPeriods(const SqlStatement &debt);
    // Balance against the fee rule; carries its value, the raw one-off-fee setting.
    static SqlStatement feeRuleDebt(const QString &isJednorazovyPop);
    // Balance against the stored amount due.
    static QString storedDebt();
};
