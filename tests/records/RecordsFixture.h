#pragma once

#include "OrganisationDbTest.h"

#include <QSqlRecord>

// An organisation database on either engine with the program's data module connected to it, a home
// folder holding the message texts, one cemetery and two grave types.
class RecordsFixture : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        ASSERT_TRUE(home.installShipped(QStringLiteral("CSV/ErroTextRiesenie.csv")));
        insert("Cintorin", {{"ID", 1}, {"Cislo", 7}, {"Nazov", "Mestský cintorín"}, {"Adresa", "Hlavná 1"}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "J"}, {"Popis", "Jednohrob"}, {"SadzbaEUR", "10.000"}});
        insert("TypHrobov", {{"ID", 2}, {"Typ", "D"}, {"Popis", "Dvojhrob"}, {"SadzbaEUR", "20.000"}});
    }

    void place(qint64 id, const QString &sekcia, const QString &rad, qint64 cislo, const QVariant &zmluvaId = {},
               const QString &typ = QStringLiteral("J"))
    {
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID)"
             " VALUES (?, 7, ?, ?, ?, ?, ?)",
             {id, sekcia, rad, cislo, typ.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(typ),
              zmluvaId.isValid() ? zmluvaId : QVariant(QMetaType::fromType<qint64>())});
    }
    void deceased(qint64 id, qint64 placeId, const QString &priezvisko, const QString &meno)
    {
        exec("INSERT INTO Zosnuly (ID, Priezvisko, Meno, NarodRok, PSC, Obec, UmrtRok, UlozenRok, HroboveMiestoID)"
             " VALUES (?, ?, ?, '1920', '90301', 'Senec', '1990', '1990', ?)",
             {id, priezvisko, meno, placeId});
    }

    // Grave place 10 (cemetery 7, A/1/5) with its two recorded deceased, 100 and 101.
    void placeWithTwoDeceased()
    {
        place(10, "A", "1", 5);
        deceased(100, 10, "Nováková", "Mária");
        deceased(101, 10, "Novák", "Ján");
    }

    TDMDefault *const dm = &addDataModule();
};

// The same with grave place 10 and its two deceased (placeWithTwoDeceased()).
class PlaceWithTwoDeceasedFixture : public RecordsFixture {
protected:
    void fillOrganisation() override
    {
        RecordsFixture::fillOrganisation();
        placeWithTwoDeceased();
    }
};
