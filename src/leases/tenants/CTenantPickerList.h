#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The person chosen in the tenant picker.
struct TenantChoice {
    qint64 id = -1;            // -1 nothing chosen, -2 a resident of the register, else the tenant's ID
    bool fromResidents = false;
    qint64 storedTenantId = -1; // for a resident: the stored tenant with the same name and identity, or -1
    QString titul, menoPriezvisko, priezvisko, meno, cisloOP, rodCislo1, rodCislo2, psc, obec, ulica, supisneCislo,
        orientacCislo;
};

// The picker's list of stored tenants and the register's residents, without a window: a private copy
// (the deceased flag included), read in ordered blocks, sorted, searched and filtered by SQL on the copy.
// Searches and filters compare prefixes with case and Slovak letters folded.
//
// The copy of a large town takes a while, so it is made in two stages: start() reads the name keys and
// IDs of the stored tenants (the opening order, by name) and only the rows of its last screens, where the
// window opens, straight from the database, and step() then copies the people in slices, each slice
// short, so that a window can run them between its events. Until the copy is complete the opening order
// answers from the stored tenants' keys (rows further up, the position of a person by ID or by name, a
// search typed into it), each row read by its ID as it is shown; anything else (another order, source or
// filter) completes the copy first, at once.
class CTenantPickerList {
public:
    enum class Source { Tenants, Residents, All };
    struct SortColumn {
        QString column;   // grid column
        QString key;      // ordering field
        QString searched; // searched and filtered field
        int limit;        // length limit of the search and filter texts
        QString label;    // name in the labels
    };
    static const QList<SortColumn> &sortColumns();
    // The copy's fields in order, as the grid shows them.
    static QStringList fieldNames();

    // Rows read and cached together by a reader; the first screens are whole blocks.
    static constexpr int kBlockRows = 128;
    // Rows at least in the first screens.
    static constexpr int kFirstScreenRows = 160;
    static constexpr int kSliceRows = 4000;

    // sliceRows: people copied at most by one step; 0: the engine's own (kSliceRows, whose longest step
    // held the window for 134-158 ms on the large town beside a busy CI, where 8,000 held it for 168-186;
    // a quarter as many on the server, where a row costs several times as much to copy with its name's key
    // and index entry).
    explicit CTenantPickerList(QSqlDatabase db, int sliceRows = 0);
    ~CTenantPickerList();
    CTenantPickerList(const CTenantPickerList &) = delete;
    CTenantPickerList &operator=(const CTenantPickerList &) = delete;

    // Builds the copy anew, whole (start() and every step()); failures raise CKolvaryException with the
    // picker's trail, as do those of start() and step().
    void build();
    // Reads the first screens and prepares the copy: the opening order (stored tenants by name, no
    // filter) can be shown at once.
    void start();
    // Does the next part of the copy; true once the copy is complete.
    bool step();
    bool isComplete() const { return m_complete; }
    // Completes the copy at once.
    void finish();
    // Residents in the register (the source chooser is offered only when there are some).
    int residentCount() const { return m_residents; }

    void setSource(Source s);
    Source source() const { return m_source; }
    // Sorts by one of sortColumns() (by index), in its usual order or the reverse; the filter text is
    // cleared.
    void sortBy(int sortIndex, bool descending = false);
    int sortIndex() const { return m_sort; }
    bool descending() const { return m_descending; }
    // Prefix filter on the sort column's field; a comma counts as a full stop. Empty: no filter.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }

    int rowCount();
    // Rows first .. first + count - 1 of the current order and filter, with the values of fieldNames().
    QList<QVariantList> rows(int first, int count);
    // Position of the first row whose searched field of the sort column begins with text; -1 for none.
    int locate(const QString &text);
    int locateName(const QString &menoPriezvisko);
    // Position of the first row with this ID (an empty text counts as 0); -1 for none.
    int positionOfId(const QString &id);
    // Moves with every change of order, filter or rows: readers drop what they hold.
    quint64 revision() const { return m_revision; }

    // Whether the row may be chosen (a registered deceased may not).
    static bool choosable(const QVariantList &row);
    // The choice a row gives; nothing (id -1) for a deceased row. A resident is looked up among the
    // stored tenants by name and identity (empty values never match).
    TenantChoice choose(const QVariantList &row) const;

private:
    struct Slice {
        bool residents = false;
        SqlStatement where;
    };
    // Whether the list is still in its opening order and answers from the stored tenants' keys.
    bool fromFirstScreens() const;
    // Reads the stored tenants' name keys and IDs in the opening order (at the start).
    void readOrder();
    // Reads the rows first .. first + count - 1 of the opening order into m_first, those not there yet.
    void readTenants(int first, int count);
    // Position in the opening order of the first tenant whose name key begins with the text's; -1 none.
    int firstWithPrefix(const QString &text) const;
    // The copy must be complete for anything beyond the first screens.
    void complete();
    void planSlices();
    SqlStatement sliceSource(const Slice &slice) const;
    QString nameKeyIndex() const;
    // The prefix condition on the sort column's searched field; the sort key's range where that field is
    // the key itself, so that an index of the key serves it.
    SqlStatement prefixCondition(const QString &searchedField, const QString &text) const;
    SqlStatement where() const;
    int firstMatch(const SqlStatement &condition);
    // The current order, or its exact reverse.
    QString orderBy(bool reversed = false) const;
    // The comparison that puts a row before another in the current order ("<" or ">").
    QString before() const { return m_descending ? QStringLiteral(">") : QStringLiteral("<"); }
    QString keyExpr() const;
    // A row of the complete copy whose position in the current order (source, sort and filter) is known,
    // with its sort values: the rows near it are read as a range of the order from it, where an offset
    // would walk every row before them.
    struct Anchor {
        int position = 0;
        QVariant key, id, rowKey;
    };
    void addAnchor(Anchor a);
    // Rows first .. first + count - 1 read from the anchor nearer to them than the order's start; false
    // when none is. keys: the sort values of each row read.
    bool rowsNearAnchor(int first, int count, QList<QVariantList> &out, QList<Anchor> &keys);
    // count rows of the order from offset on, within range (the rows after or before an anchor; empty:
    // all), read against the order when backward and turned round.
    void readBlock(const SqlStatement &range, bool backward, int offset, int count, QList<QVariantList> &out,
                   QList<Anchor> &keys);

    QSqlDatabase m_db;
    CWorkingTable m_table;
    CWorkingTable m_first;     // the rows of the opening order shown so far, until the copy is complete
    // The opening order until the copy is complete: each stored tenant's ID and name key (a slice of
    // m_keys, UTF-8, compared byte by byte as the copy's key is), ordered by key and ID.
    struct Ordered {
        qint64 id;
        quint32 at, size;
        quint64 head; // the key's first eight bytes, big-endian, zero-padded: most comparisons end on it
    };
    QList<Ordered> m_order;
    QByteArray m_keys;
    QSet<qint64> m_firstIds;   // the tenants m_first holds
    int m_firstStart = 0;      // position of the last screens' first row
    int m_tenants = 0;         // stored tenants when the copy was started
    QList<Slice> m_slices;     // parts of the copy still to make
    int m_indexesLeft = 0;     // index steps still to make after the slices
    bool m_complete = false;
    int m_sliceRows = kSliceRows;
    Source m_source = Source::Tenants;
    int m_sort = 0;
    bool m_descending = false;
    QString m_filter;
    int m_residents = 0;
    int m_rows = -1;
    quint64 m_revision = 0;
    QList<Anchor> m_anchors;        // of m_anchorsRevision, the latest last
    quint64 m_anchorsRevision = 0;
};
