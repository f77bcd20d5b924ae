#pragma once

#include "CEditCheck.h"
#include "CWorkingTable.h"

#include <QDate>
#include <QString>

// What the rate editor decides: one dated yearly rate of a grave type, written into the grave-type
// editor's rates working table (never into the database). No two rates of the table share a
// valid-from date: the database keeps one rate per type and date.
class CTypHrobovSadzbaEditor {
public:
    enum Field { Datum, SadzbaEUR };

    explicit CTypHrobovSadzbaEditor(CWorkingTable &rates) : m_rates(rates) {}

    void add(const QString &typHrobFK);
    // The row rowKey of the working table, with its rate and date as shown.
    void edit(const QString &typHrobFK, qint64 rowKey, const QString &sadzbaEur, const QString &datum);

    bool isInsert() const { return m_rowKey < 0; }
    const QString &typHrobFK() const { return m_typHrobFK; }

    // Rate: a number above 0, rewritten with three decimals; then no other rate on the date typed.
    CEditCheck checkSadzba(QString &sadzba, const QString &datum) const;
    // Date: an empty date becomes today's when the focus goes on to the rate; a day ("5") or a day
    // and month ("5,3" or "5.3") get the current month and year; then it must be a date, rewritten as
    // "dd.MM.yyyy", and no other rate may have it.
    CEditCheck checkDatum(QString &datum, bool focusToRate, const QDate &today = QDate::currentDate()) const;
    CEditCheck checkAll(QString &sadzba, QString &datum, const QDate &today = QDate::currentDate()) const;
    // Another row of the table (the edited one aside) has this date.
    bool isDuplicate(const QString &datum) const;

    bool isChanged(const QString &sadzba, const QString &datum) const
    {
        return sadzba != m_loadedSadzba || datum != m_loadedDatum;
    }

    // Appends the rate or overwrites the edited row (crown value with three decimals); its row key.
    qint64 save(const QString &sadzba, const QString &datum);

private:
    CEditCheck duplicate(const QString &datum, int field) const;

    CWorkingTable &m_rates;
    QString m_typHrobFK;
    qint64 m_rowKey = -1;
    QString m_loadedSadzba;
    QString m_loadedDatum;
};
