#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class CReadStop;

// The debtors list without a window: the open contracts whose current lease period is not paid in full,
// read once straight from the database and kept in memory, where it is sorted by one column, searched by
// prefix and filtered by prefix. Texts compare with case and Slovak accents folded; each column's keys
// and search texts are made once, when the list is first sorted by it.
class CDlznikList {
public:
    struct SortColumn {
        QString field;  // the grid column
        QString label;  // the name in the menu and the labels
        int limit;      // length limit of the search and filter texts
    };
    // "Číslo", "Zmluva Od", "Úhrada SKK", "Úhrada EUR", "Predpis", "Dlh", "Meno nájomníka".
    static const QList<SortColumn> &sortColumns();
    // The grid's columns in order (zmlID first, hidden).
    static QStringList fieldNames();
    static QString title(const QString &field);

    explicit CDlznikList(QSqlDatabase db);
    ~CDlznikList();
    CDlznikList(const CDlznikList &) = delete;
    CDlznikList &operator=(const CDlznikList &) = delete;

    // Reads the debtors anew; isJednorazovyPop is the text of the one-off fee setting. Sorted by the
    // number, no filter. Failures raise CKolvaryException with the list's trail.
    void build(const QString &isJednorazovyPop, const QDate &today = QDate::currentDate());
    // The same in two steps: the rows read on any connection (a worker's among them, on its thread),
    // then taken by the list on its own thread. With a stop, asked after each row: once stopped, the
    // rows read so far are returned.
    static QList<QVariantList> read(QSqlDatabase db, const QString &isJednorazovyPop,
                                    const QDate &today = QDate::currentDate(), const CReadStop *stop = nullptr);
    // read() on a connection of the calling worker thread's own, a copy of the main connection (its
    // name read on the main thread), opened and closed here. A stop given meanwhile ends
    // the statement the engine is running (which then fails) and the reading.
    static QList<QVariantList> readApart(const QString &mainConnection, const QString &isJednorazovyPop,
                                         const QDate &today = QDate::currentDate(), CReadStop *stop = nullptr);
    void take(QList<QVariantList> rows);

    int rowCount() const { return m_view.size(); }
    QVariant value(int row, const QString &field) const;
    qint64 zmlID(int row) const;

    // Sorts by one of sortColumns(); the filter goes off.
    void sortBy(int sortIndex);
    int sortIndex() const { return m_sort; }
    // First row (in the current order) whose searched text of the sort column begins with text; -1 none.
    int locate(const QString &text) const;
    // Prefix filter on the sort column; an empty text switches it off. The text is taken as given.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }
    // The text a filter edit shows after a key: a comma becomes a full stop, except for the name.
    QString filterTyped(const QString &text) const;
    // Position of the contract with that ID; -1 when it is not listed.
    int positionOfId(qint64 zmlId) const;

private:
    // One sort column's keys and folded search texts, by row.
    struct Column {
        bool ready = false;
        QList<double> numbers; // the ordering keys of an amount
        QStringList texts;     // the ordering keys of a text
        QStringList searched;
    };
    const Column &column(int sortIndex);
    void applyView();

    QSqlDatabase m_db;
    QList<QVariantList> m_rows; // fieldNames() order, then the start date's ordering key
    QList<Column> m_columns;
    QList<int> m_view;
    int m_sort = 0;
    QString m_filter;
};
