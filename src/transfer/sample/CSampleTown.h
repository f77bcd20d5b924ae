#pragma once

#include <QSqlDatabase>
#include <QString>

// A town of plausible Slovak data, for trying the program out and for load tests: five cemeteries, grave
// types with dated rates, grave places, tenants with contracts, two lease periods a contract with two or
// three payments each (some paid in part, crown periods before the euro), the termination notices of the
// ended contracts, the deceased, the organisation's record and its recipient account. The same seed and size give the same rows on every machine.
class CSampleTown {
public:
    struct Size {
        int places;
        int contracts;
        int deceased;
    };
    // The large town of the load tests: 100,000 places, 60,000 contracts, 150,000 deceased, 120,000 periods,
    // 300,000 payments.
    static constexpr Size largeTown() { return {100000, 60000, 150000}; }
    // A village to try the program on: 600 places, 360 contracts, 900 deceased.
    static constexpr Size village() { return {600, 360, 900}; }
    // The seed of the village the set-up gives the demo organisation.
    static constexpr quint64 villageSeed = 20261213;

    // The organisation the town belongs to: the town's name (addresses, the organisation's record), its ICO
    // and municipality code.
    struct Organisation {
        QString obec;
        QString ico;
        QString kodObce;
    };

    // Writes the rows into an organisation database with empty record tables, in one transaction that it
    // opens; returns the number of rows. A database that already holds records is refused (nothing is
    // written), as is any failing insert (everything is rolled back). Throws CKolvaryException.
    static qint64 fill(QSqlDatabase &db, quint64 seed, const Size &size, const Organisation &organisation);
    // The rows alone, inside a transaction the caller holds.
    static qint64 insertRows(const QSqlDatabase &db, quint64 seed, const Size &size, const Organisation &organisation);
    // True when none of the tables the town writes holds a row.
    static bool isEmpty(const QSqlDatabase &db);
};
