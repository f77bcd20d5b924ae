#pragma once

#include "OrganisationDbTest.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>

// A small organisation for the printed reports, with a home folder holding the shipped templates.
//   Z1 "1/2010" Ján Novák, places A/1/1 and A/1/2, period 2010-2020 due 100, paid 40 EUR (debt 60)
//   Z2 "2/2015" Eva Malá, place B/2/5, period 2015-2034 due 250, paid 250 EUR
//   Z3 "3/2012" Eva Malá, ended 01.01.2020, place C/1/1
//   Free place A/1/3 with a deceased known by the year only.
class ReportOrganisation : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {
        copyShippedReports();
        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", QStringLiteral("Cintorín Sever")}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "J"}, {"Popis", "Jednohrob"}, {"SadzbaSKK", "301.26"}, {"SadzbaEUR", "10"}});
        insert("TypHrobov", {{"ID", 2}, {"Typ", "D"}, {"Popis", "Dvojhrob"}, {"SadzbaSKK", "602.52"}, {"SadzbaEUR", "20"}});
        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", QStringLiteral("Ján Novák")}, {"Obec", "Trnava"},
                            {"Ulica", QStringLiteral("Hlavná")}, {"SupisneCislo", 12}, {"PSC", "91701"}});
        insert("Najomnik", {{"ID", 2}, {"MenoPriezvisko", QStringLiteral("Eva Malá")}, {"Obec", "Nitra"}});
        contract(1, "1/2010", 1, 11, QDate(2010, 5, 1));
        contract(2, "2/2015", 2, 12, QDate(2015, 1, 1));
        contract(3, "3/2012", 2, 13, QDate(2012, 1, 1), QDate(2020, 1, 1));
        period(11, 1, QDate(2010, 5, 1), QDate(2020, 4, 30), QDate(2010, 5, 1), 10, 100, 40);
        period(12, 2, QDate(2015, 1, 1), QDate(2034, 12, 31), QDate(2015, 1, 10), 12.5, 250, 250);
        period(13, 3, QDate(2012, 1, 1), QDate(2021, 12, 31), QDate(2012, 1, 1), 10, 100, 0);
        place(1, "A", "1", 1, "J", 1);
        place(2, "A", "1", 2, "D", 1);
        place(3, "B", "2", 5, "J", 2);
        place(4, "C", "1", 1, "J", 3);
        place(5, "A", "1", 3, "J", 0);
        insert("Zosnuly", {{"ID", 1}, {"Meno", "Anna"}, {"Priezvisko", QStringLiteral("Malá")}, {"DatumUmrtia", QDate(2016, 3, 5)},
                           {"DatumNarod", QDate(1930, 1, 1)}, {"HroboveMiestoID", 3}});
        insert("Zosnuly", {{"ID", 2}, {"Meno", "Karol"}, {"Priezvisko", QStringLiteral("Novák")}, {"DatumUmrtia", QDate(2015, 6, 10)},
                           {"HroboveMiestoID", 1}});
        insert("Zosnuly", {{"ID", 3}, {"Priezvisko", QStringLiteral("Neznámy")}, {"UmrtRok", "2015"}, {"HroboveMiestoID", 5}});
        insert("PlatobneUdaje", {{"ID", 1}, {"LehotaID", 11}, {"DatumPlatby", QDate(2010, 6, 1)}, {"PlatbaEur", 40}});
        insert("PlatobneUdaje", {{"ID", 2}, {"LehotaID", 12}, {"DatumPlatby", QDate(2015, 2, 1)}, {"PlatbaEur", 250}});
    }

    // A period paid in euros; a place of cemetery 1 (no contract for 0).
    void period(int id, int zmluva, QDate od, QDate po, QDate vystaveni, double sadzba, double predpis, double eur)
    {
        OrganisationDbTest::period(id, zmluva, od, po, vystaveni, sadzba, predpis, std::nullopt, eur);
    }
    void place(int id, const char *sekcia, const char *rad, int cislo, const char *typ, int zmluva)
    {
        OrganisationDbTest::place(id, 1, sekcia, rad, cislo, typ, zmluva ? std::optional<int>(zmluva) : std::nullopt);
    }

    // DefReporty of the source tree, as the home layout copies it.
    void copyShippedReports()
    {
        const QString from = QStringLiteral(KOLVARY_SOURCE_DIR "/data/DefReporty");
        QDir().mkpath(home.filePath(QStringLiteral("DefReporty")));
        for (QDirIterator it(from, QDir::Files); it.hasNext();) {
            it.next();
            ASSERT_TRUE(QFile::copy(it.filePath(), home.filePath(QStringLiteral("DefReporty/") + it.fileName())));
        }
    }
};
