#pragma once

#include "OrganisationDbTest.h"

// An organisation database on either engine with the data module connected to it, as the code-list
// windows use it, in a home holding the message texts.
class CodeListTest : public OrganisationDbTest {
protected:
    void fillOrganisation() override { ASSERT_TRUE(home.installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv"))); }
    // Inserting a rate of this euro text fails (a fault in the middle of a save); allowed again by
    // allowRates().
    void failRatesOf(const QString &eur);
    void allowRates();

    TDMDefault *const dm = &addDataModule();
};

// The message text of the catalogue shipped with the program.
QString message(int n);
