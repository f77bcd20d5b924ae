#pragma once

#include "CSampleTown.h"
#include "LeasesDbTest.h"

// The sample village a new user tries the program on (a small one, always the same), filled into an
// empty organisation database, with the message texts shipped with the program.
class SampleVillageDbTest : public LeasesDbTest {
protected:
    void fillOrganisation() override
    {
        ASSERT_TRUE(home.installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        CSampleTown::fill(db, 7, {60, 30, 90}, {QStringLiteral("Lumenorovo"), QStringLiteral("99999999"), QStringLiteral("599999")});
    }
};
