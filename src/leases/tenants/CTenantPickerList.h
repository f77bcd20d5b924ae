#pragma once

#include "CWorkingTable.h"
#include "SqlStatement.h"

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
// built by one query (the deceased flag included), read in ordered blocks, sorted, searched and
// filtered by SQL on the copy. Searches and filters compare prefixes with case and Slovak letters folded.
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

    explicit CTenantPickerList(QSqlDatabase db);
    ~CTenantPickerList();
    CTenantPickerList(const CTenantPickerList &) = delete;
    CTenantPickerList &operator=(const CTenantPickerList &) = delete;

    // Builds the copy anew; failures raise CKolvaryException with the picker's trail.
    void build();
    // Residents in the register (the source chooser is offered only when there are some).
    int residentCount() const { return m_residents; }

    void setSource(Source s);
    Source source() const { return m_source; }
    // Sorts by one of sortColumns() (by index); the filter text is cleared.
    void sortBy(int sortIndex);
    int sortIndex() const { return m_sort; }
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
    SqlStatement where() const;
    int firstMatch(const SqlStatement &condition);
    QString orderBy() const;
    QString keyExpr() const;

    QSqlDatabase m_db;
    CWorkingTable m_table;
    Source m_source = Source::Tenants;
    int m_sort = 0;
    QString m_filter;
    int m_residents = 0;
    int m_rows = -1;
    quint64 m_revision = 0;
};
