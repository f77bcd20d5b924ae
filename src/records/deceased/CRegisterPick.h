#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

class TDMDefault;

// The persons of the residents' register (living residents and registered deceased) to fill a deceased
// page from: the list, its order, the position shown and the incremental search.
class CRegisterPick {
public:
    enum class Order { None, BySurname, ByBirthNumber };

    explicit CRegisterPick(TDMDefault &dm);

    // Reads the list in the order given; the position returns to the first person.
    void load(Order order);
    int count() const { return static_cast<int>(m_rows.size()); }
    // The position shown, from 1 (1 also for an empty list).
    int position() const { return m_position; }
    void first() { m_position = 1; }
    void last() { m_position = std::max(1, count()); }
    void next() { m_position = std::min(std::max(1, count()), m_position + 1); }
    void previous() { m_position = std::max(1, m_position - 1); }
    // "<position> z <count>".
    QString positionLabel() const;

    // The person shown; an empty record for an empty list.
    QSqlRecord current() const;
    // The value of a column of the person shown, as text.
    QString value(const QString &column) const;

    // Positions on the first person whose surname-and-name (BySurname) or birth number (ByBirthNumber)
    // begins with text, letter case ignored; false (position kept) when none does or there is no mode.
    bool search(Order mode, const QString &text);
    // The birth-number search takes six digits, "/" and up to four digits.
    static bool acceptsBirthNumberKey(const QString &text, QChar typed);

private:
    TDMDefault &m_dm;
    QList<QSqlRecord> m_rows;
    int m_position = 1;
};
