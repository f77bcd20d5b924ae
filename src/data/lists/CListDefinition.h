#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The five lists of the main window, in page order.
enum class ListKind { Zmluva, HrobMiesta, Zosnuly, PlatobneUdaje, Najomnik };
constexpr int kListCount = 5;

// The test a search text must pass before a list is searched by it.
enum class SearchTest { Text, Digits, Number, Date };

struct ListSortKey {
    QString field;
    bool slovak = false; // ordered by the Slovak sort key (case and plain accents ignored)
};

// One order a list can be sorted by: the number its sort routine takes, the columns, and the
// search column number that goes with it.
struct ListSort {
    int code = 0;
    QList<ListSortKey> keys;
    int searchColumnType = 0;
    bool isPosition() const { return keys.size() > 1; }
};

// A search column number of a list: the field searched and the test of the typed text.
struct ListSearch {
    int searchColumnType = 0;
    QString field;
    QString title;
    SearchTest test = SearchTest::Text;
};

// What a list shows and where its rows come from: the working copy, its source statement, the
// stamp tables polled in their order, the visible columns with their titles, the sort orders and
// the search codes. Pure data; CListCopy does the work.
struct ListDefinition {
    ListKind kind;
    QString copyName;
    CWorkingTable (*create)(QSqlDatabase, const QString &);
    void (*fill)(const SqlStatement &, CWorkingTable &);
    // The statement fill runs, not run (a copy made in pieces keeps it for them all).
    SqlStatement (*fillStatement)(const SqlStatement &, const CWorkingTable &);
    // Every row of the list.
    QString source;
    // The rows changed at or after a stamp ("?"): one branch per condition, each written so that it
    // starts from one table's stamp index; or, where it is set, changedSince itself, whose "?" all take
    // the stamp.
    QStringList changedConditions;
    QString changedSince;
    // Where not every row of the source's tables is listed: the source without its condition, and the
    // condition (source = unfiltered + " WHERE " + listed). A changed row that no longer meets it (a
    // place whose contract ended) leaves the copy, as a build would leave it out.
    QString unfiltered;
    QString listed;
    QStringList stampTables;
    // The source's ID of a list row ("zs.ID"): rows are read again by it.
    QString idExpr;
    // Per table whose deletions the list follows, the copy rows that hang on its deleted IDs: a
    // condition on the copy whose "%1" takes the IDs' placeholders.
    QList<QPair<QString, QString>> goneRows;
    QList<QPair<QString, QString>> visible; // field, title, in column order
    QList<ListSort> sorts;
    // Keys after a sort's own that make every order total and given by the rows' values alone: rows
    // equal in the sorted column keep one place whether built at once or merged later.
    QList<ListSortKey> tieBreak;
    int defaultSort = 0;
    QList<ListSearch> searches;
    QString pollTrail;
    QString buildTrail;

    static const ListDefinition &of(ListKind kind);
    static QString pageName(ListKind kind);
    const ListSort *sort(int code) const;
    const ListSearch *search(int searchColumnType) const;
    QString titleOf(const QString &field) const; // empty for a hidden column
    // The source's rows that also meet condition (over the source's tables).
    QString sourceWhere(const QString &condition) const;
    SqlStatement changedSinceStatement(const QDateTime &since) const;
    // The IDs of the rows changed at or after the stamp that the list no longer shows (column ID);
    // an empty statement for a list that shows every row.
    SqlStatement unlistedSinceStatement(const QDateTime &since) const;
};

// Whether a typed text passes a search test (the program's date format, "." as decimal point).
bool passesSearchTest(SearchTest test, const QString &text);
