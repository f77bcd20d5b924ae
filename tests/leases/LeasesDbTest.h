#pragma once

#include "OrganisationDbTest.h"

// An organisation database on either engine with the data module connected to it, in a fresh home.
class LeasesDbTest : public OrganisationDbTest {
protected:
    void SetUp() override
    {
        OrganisationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn = dm->getAdsConnection();
    }
    void TearDown() override
    {
        conn = QSqlDatabase();
        OrganisationDbTest::TearDown();
    }
    // Grave type A, 10 € a year.
    void typeA() { insert("TypHrobov", {{"ID", 1}, {"Typ", "A"}, {"Popis", "Hrob A"}, {"SadzbaEUR", "10.000"}}); }
    // Type A and the free grave place 1 (S/R/7, two burials) holding the deceased 1, Anna Stará.
    void freePlaceWithDeceased()
    {
        typeA();
        insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 1}, {"HrobSekcia", "S"}, {"HrobRad", "R"}, {"HrobCislo", 7},
                                 {"HrobTyp", "A"}, {"PocetPochov", 2}});
        insert("Zosnuly", {{"ID", 1}, {"Priezvisko", "Stará"}, {"Meno", "Anna"}, {"HroboveMiestoID", 1}});
    }
    QVariant scalarOnConn(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = SqlStatement(sql, values).exec(conn);
        return q.next() ? q.value(0) : QVariant();
    }

    TDMDefault *const dm = &addDataModule();
    QSqlDatabase conn;
};
