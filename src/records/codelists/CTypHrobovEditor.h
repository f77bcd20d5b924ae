#pragma once

#include "CEditCheck.h"
#include "CWorkingTable.h"

#include <QDate>
#include <QList>
#include <QString>

class TDMDefault;

// What the grave-type editor decides. The type's dated rates are edited in a working table (the
// rate editor writes it too) and reach the database only when the type is saved: the type row and
// all its rates in one transaction, the rates under the type's final code, rates removed from the
// table deleted. A snapshot of the rates as loaded tells whether they changed.
class CTypHrobovEditor {
public:
    enum Field { Typ, Popis, SadzbaEUR, Rates };
    struct Values {
        QString typ;
        QString popis;
        QString sadzbaEur; // the current rate as shown ("#0.000")
        QString datum;     // its valid-from date
    };
    struct Rate {
        QString datum; // "dd.mm.yyyy"
        QString sadzbaEur;
        QString sadzbaSkk;
        bool operator==(const Rate &o) const = default;
    };

    explicit CTypHrobovEditor(TDMDefault &dm);
    ~CTypHrobovEditor();
    CTypHrobovEditor(const CTypHrobovEditor &) = delete;
    CTypHrobovEditor &operator=(const CTypHrobovEditor &) = delete;

    // A new type starts with no rates.
    void add();
    // An existing type; its rates are loaded. The rate text is shown with three decimals.
    void edit(const QString &parID, const QString &typ, const QString &popis, const QString &sadzbaEur,
              const QString &datum);

    bool isNew() const { return m_globID == -1; }
    qint64 globID() const { return m_globID; }
    const Values &loaded() const { return m_loaded; }
    CWorkingTable &rates() { return m_rates; }

    // The rates of the working table, and those it was loaded with.
    QList<Rate> rateRows() const;
    const QList<Rate> &snapshot() const { return m_snapshot; }
    // The rate with the latest valid-from date (of equal dates the first; a date that is no date
    // counts as a year from today): {rate "#0.000", date}, both empty without rates.
    std::pair<QString, QString> currentRate(const QDate &today = QDate::currentDate()) const;
    // The rate set differs from the one loaded (order aside).
    bool ratesChanged() const;
    bool isChanged(const Values &v) const;

    CEditCheck checkTyp(const QString &typ);
    CEditCheck checkPopis(const QString &popis) const;
    // Code, description, current rate, at least one rate; the first failure.
    CEditCheck checkAll(const Values &v);

    // Removes one rate from the working table.
    void deleteRate(qint64 rowKey);
    // Writes the type and its rates in one transaction; returns the type's ID. Throws with the
    // editor's trail, the database untouched.
    qint64 save(const Values &v);

private:
    void openRates(const QString &typ);

    TDMDefault &m_dm;
    qint64 m_globID = -1;
    Values m_loaded;
    CWorkingTable m_rates;
    QList<Rate> m_snapshot;
};
