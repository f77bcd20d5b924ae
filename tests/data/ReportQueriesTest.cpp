#include "CDbFunctions.h"
#include "CDbSchema.h"
#include "CKolvaryException.h"
#include "CSqlReports.h"
#include "OrganisationDbTest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using R = CSqlReports;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// A small organisation. Current periods of the open contracts (balance with the yearly fee):
//   Z1 "1/2010" euros, partly paid (-60), ended 30.04.2020, places H1, H2, an earlier crown period L10
//   Z2 "2/2005" crowns, paid partly in euros: 5699 + 10 EUR as 301 whole crowns (0), ends 30.09.2024, company tenant, place H3
//   Z3 "3/2015" euros, unpaid (-250), place H4
//   Z4 "4/2012" ended contract, unpaid, place H5, terminated
//   Z5 "5/2020" euros, due 100.004 and paid 100.00 (0 to the cent), place H6
//   Z6 "6/2023" euros, overpaid (+10), ends 31.12.2024, place H7
// Free places H8 (a deceased known by the year only) and H9 (empty).
class ReportQueries : public OrganisationDbTest {
protected:
    void fillOrganisation() override
    {

        insert("Cintorin", {{"ID", 1}, {"Cislo", 1}, {"Nazov", u"Cintorín Sever"_s}});
        insert("Cintorin", {{"ID", 2}, {"Cislo", 2}, {"Nazov", u"Cintorín Juh"_s}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "J"}, {"Popis", "Jednohrob"}});
        insert("TypHrobov", {{"ID", 2}, {"Typ", "D"}, {"Popis", "Dvojhrob"}});

        insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", u"Ján Novák"_s}, {"Titul", "Ing."}, {"RodCislo1", "500101"},
                            {"RodCislo2", "1234"}, {"CisloOP", "AB123456"}, {"Obec", "Trnava"}, {"Ulica", u"Hlavná"_s},
                            {"SupisneCislo", 12}, {"OrientacCislo", "3a"}, {"PSC", "91701"}, {"DatumNarod", d(1950, 1, 1)}});
        insert("Najomnik", {{"ID", 2}, {"MenoPriezvisko", "Firma s.r.o."}, {"ICO", "12345678"},
                            {"DIC_ICDPH", "2020123456"}, {"CisloOP", "XY999999"}, {"Obec", "Nitra"}});
        insert("Najomnik", {{"ID", 3}, {"MenoPriezvisko", u"Eva Malá"_s}, {"RodCislo1", "655101"}, {"RodCislo2", "0001"}});
        insert("Najomnik", {{"ID", 4}, {"MenoPriezvisko", u"Peter Šťastný"_s}});

        contract(1, "1/2010", 1, 11, d(2000, 5, 1));
        contract(2, "2/2005", 2, 12, d(2005, 1, 1));
        contract(3, "3/2015", 3, 13, d(2015, 1, 1));
        contract(4, "4/2012", 4, 14, d(2012, 1, 1), d(2020, 1, 1));
        contract(5, "5/2020", 1, 15, d(2020, 1, 1));
        contract(6, "6/2023", 3, 16, d(2023, 2, 1));

        period(10, 1, d(2000, 5, 1), d(2010, 4, 30), d(2000, 5, 1), 1000, 10000, 3000, {});
        period(11, 1, d(2010, 5, 1), d(2020, 4, 30), d(2010, 5, 1), 10, 100, {}, 40);
        period(12, 2, d(2005, 1, 1), d(2024, 9, 30), d(2004, 12, 15), 300, 6000, 5699, 10);
        period(13, 3, d(2015, 1, 1), d(2034, 12, 31), d(2015, 1, 10), 12.5, 250, {}, {});
        period(14, 4, d(2012, 1, 1), d(2021, 12, 31), d(2012, 1, 1), 10, 100, {}, {});
        period(15, 5, d(2020, 1, 1), d(2029, 12, 31), d(2020, 1, 2), 10.0004, 100.004, {}, 100);
        period(16, 6, d(2023, 2, 1), d(2024, 12, 31), d(2023, 2, 1), 20, 40, {}, 50);

        place(1, 1, "A", "1", 1, "J", 1);
        place(2, 1, "A", "1", 2, "D", 1);
        place(3, 2, "B", "2", 5, "J", 2);
        place(4, 1, "A", "2", 1, "D", 3);
        place(5, 2, "C", "1", 1, "J", 4);
        place(6, 2, "B", "10", 3, "J", 5);
        place(7, 1, "10", "1", 1, "D", 6);
        place(8, 1, "A", "1", 3, "J", {});
        place(9, 2, "C", "2", 1, "D", {});

        insert("Zosnuly", {{"ID", 1}, {"Meno", "Anna"}, {"Priezvisko", u"Malá"_s}, {"Roden", u"Veľká"_s},
                           {"DatumNarod", d(1930, 1, 1)}, {"DatumUmrtia", d(2016, 3, 5)}, {"HroboveMiestoID", 4}});
        insert("Zosnuly", {{"ID", 2}, {"Meno", "Karol"}, {"Priezvisko", u"Šťastný"_s}, {"DatumUmrtia", d(2015, 6, 10)},
                           {"HroboveMiestoID", 5}});
        insert("Zosnuly", {{"ID", 3}, {"Priezvisko", u"Neznámy"_s}, {"UmrtRok", "2015"}, {"NarodRok", "1920"},
                           {"HroboveMiestoID", 8}});
        insert("Zosnuly", {{"ID", 4}, {"Meno", "Jozef"}, {"Priezvisko", u"Novák"_s}, {"DatumUmrtia", d(2015, 1, 1)},
                           {"HroboveMiestoID", 1}});
        insert("Zosnuly", {{"ID", 5}}); // a reservation row without a place

        payment(1, 11, d(2010, 6, 1), 40, {});
        payment(2, 12, d(2005, 2, 1), {}, 5699);
        payment(3, 12, d(2009, 3, 1), 10, {});
        payment(4, 10, d(2001, 1, 15), {}, 3000);
        payment(5, 16, d(2023, 2, 1), 50, {});
        payment(6, 15, d(2020, 1, 15), 100, {});

        insert("Vypoved", {{"ID", 1}, {"ZmlID", 4}, {"Dovod", "Neplatenie"}, {"DovodInt", -1}});
        insert("tbEOObyvatelia", {{"RodCislo1", "505203"}, {"RodCislo2", "1111"}, {"Meno", u"Mária"_s},
                                  {"Priezvisko", u"Horváthová"_s}, {"DatumNarod", d(1950, 2, 3)}, {"Obec", "Trnava"}});
    }


    // All rows as lists of values, in result order.
    std::vector<QSqlRecord> rows(const SqlStatement &st)
    {
        QSqlQuery q = st.exec(db);
        std::vector<QSqlRecord> out;
        while (q.next())
            out.push_back(q.record());
        return out;
    }
    QStringList column(const SqlStatement &st, const QString &name)
    {
        QStringList out;
        for (const QSqlRecord &r : rows(st)) {
            EXPECT_GE(r.indexOf(name), 0) << name.toStdString();
            out << r.value(name).toString();
        }
        return out;
    }
    std::vector<qint64> ids(const SqlStatement &st, const QString &name)
    {
        std::vector<qint64> out;
        for (const QSqlRecord &r : rows(st))
            out.push_back(r.value(name).toLongLong());
        return out;
    }
    std::set<qint64> idSet(const SqlStatement &st, const QString &name)
    {
        const std::vector<qint64> v = ids(st, name);
        return {v.begin(), v.end()};
    }
};

using Ids = std::vector<qint64>;
using IdSet = std::set<qint64>;

const R::PrehladPoplatkovRange kPrehlad{d(2010, 4, 30), d(2016, 1, 1), d(2010, 1, 1), d(2020, 1, 1)};
const R::DateRange kPlatby{d(2009, 3, 1), d(2020, 1, 15)};

// Every report statement runs on both engines and returns exactly the column names the templates
// bind to, letter case and order included.
TEST_P(ReportQueries, EveryStatementHasItsExactColumnNames)
{
    const R c;
    const QStringList zmluva = {"Cislo", "ZmlOd", "CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu",
                                "PoplatokNaRok", "Predpis", "PrenajateOd", "PrenajateDo", "MenoPriezvisko",
                                "ico_cisloop", "dic_rodcislo", "Obec", "Ulica", "OrientacCislo", "SupisneCislo", "PSC"};
    const QStringList nezaplate = {"lhID", "PrenajateOd", "PrenajateDo", "Vystaveni", "Splatnost", "UhradaSKK",
                                   "UhradaEur", "Nazov", "hmID", "HrobSekcia", "HrobRad", "HrobCislo",
                                   "MenoPriezvisko", "Popis", "Predpis", "dlh"};
    const QStringList master = {"zmlID", "lhID", "PrenajateOd", "PrenajateDo", "Vystaveni", "Splatnost", "UhradaSKK",
                                "UhradaEur", "MenoPriezvisko", "Predpis", "dlh", "Cislo"};
    const QStringList detail = {"zmlID", "hmID", "HrobSekcia", "HrobRad", "HrobCislo", "Popis"};
    const QStringList prehlad = {"PlatbaEur", "PlatbaSkk", "DatumPlatby", "lhID", "PrenajateOd", "PrenajateDo",
                                 "Vystaveni", "Splatnost", "UhradaSKK", "UhradaEur", "Nazov", "hmID", "HrobSekcia",
                                 "HrobRad", "HrobCislo", "MenoPriezvisko", "Popis", "Predpis"};
    const QStringList prehladMaster = {"zmID", "Nazov", "MenoPriezvisko", "ZmlDo"};
    const QStringList prehladMiesta = {"zmID", "HrobSekcia", "HrobRad", "HrobCislo", "Popis"};
    const QStringList prehladLehota = {"lhID", "PrenajateOd", "PrenajateDo", "Vystaveni", "Splatnost", "UhradaSKK",
                                       "UhradaEur", "zmID", "Predpis", "lhPredpisVEUR"};
    const QStringList prehladPlatby = {"PlatbaEur", "PlatbaSkk", "DatumPlatby", "zmID", "lhID"};
    const QStringList lehoty = {"ID", "Nazov", "MenoPriezvisko", "ico_cisloop", "dic_rodcislo", "Ulica", "SupisneCislo",
                                "OrientacCislo", "OrientacCislo", "PSC", "Obec", "Cislo", "ZmlOd", "ZmlDo", "Popis",
                                "PrenajateOd", "PrenajateDo"};
    const QStringList obsadene = {"Cislo", "ZmlOd", "ZmlDo", "HrobSekcia", "HrobRad", "HrobCislo", "Nazov",
                                  "MenoPriezvisko", "ico_cisloop", "dic_rodcislo", "Obec", "Ulica", "SupisneCislo",
                                  "PSC", "Popis", "HrobMiesto"};
    const QStringList zosnulySoZmluvou = {"Cislo", "Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "Popis", "Meno",
                                          "Priezvisko", "Narod", "Umrt", "ID", "HrobMiesto", "MenoPriezvisko",
                                          "aHrobSekcia", "aHrobRad", "aCislo"};
    const QStringList zosnulyBezZmluvy = {"Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "Popis", "Meno", "Priezvisko",
                                          "Narod", "Umrt", "ID", "HrobMiesto", "aHrobSekcia", "aHrobRad"};
    QStringList zosnulySoABez = zosnulySoZmluvou;
    zosnulySoABez.removeAll(u"MenoPriezvisko"_s);
    const QDateTime clock(d(2024, 6, 15), QTime(10, 0));

    const std::vector<std::pair<const char *, std::pair<SqlStatement, QStringList>>> cases = {
        {"NajomnaZmluvaUdajeByZmlID", {c.NajomnaZmluvaUdajeByZmlID(1), zmluva + QStringList{"DatumNarod"}}},
        {"HromadnaNajomnaZmluvaUdaje", {c.HromadnaNajomnaZmluvaUdaje(), zmluva}},
        {"SelectNajomnikOrganizaciaZmluvaByZmluvaID",
         {c.SelectNajomnikOrganizaciaZmluvaByZmluvaID(2),
          {"Cislo", "ZmlOd", "PoplatokNaRok", "Predpis", "PrenajateOd", "PrenajateDo", "MenoPriezvisko", "ico_cisloop",
           "dic_rodcislo", "Obec", "Ulica", "OrientacCislo", "SupisneCislo", "PSC"}}},
        {"NajomnaZmluvaUdajeByZmlCislo2",
         {c.NajomnaZmluvaUdajeByZmlCislo2("1/2010"),
          {"Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu", "ID", "zosnName"}}},
        {"NajomnaZmluvaUdajeByZmlCisloZosnuly",
         {c.NajomnaZmluvaUdajeByZmlCisloZosnuly("1/2010"),
          {"Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu", "zosnName", "ID"}}},
        {"NajomnaZmluvaUdajeByZmlID2",
         {c.NajomnaZmluvaUdajeByZmlID2(1), {"Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu", "ID", "zosnName"}}},
        {"NajomnaZmluvaUdajeByZmlIDZosnuly",
         {c.NajomnaZmluvaUdajeByZmlIDZosnuly(1), {"Nazov", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu", "zosnName", "ID"}}},
        {"VypovedUdajeByZmlID",
         {c.VypovedUdajeByZmlID(4),
          {"Dovod", "Cislo", "ZmlOd", "ZmlDo", "CintorinCislo", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu",
           "MenoPriezvisko", "ico_cisloop", "dic_rodcislo", "Obec", "Ulica", "OrientacCislo", "SupisneCislo", "PSC"}}},
        {"getNajomnikPelmo",
         {c.getNajomnikPelmo(),
          {"ID", "oznac", "RodCislo1", "RodCislo2", "MenoPriezvisko", "Titul", "CisloOP", "Ulica", "SupisneCislo",
           "OrientacCislo", "PSC", "Obec", "ICO", "DIC_ICDPH", "Rodeny", "MiestoNarod", "DatumNarod", "Priezvisko",
           "Meno"}}},
        {"getDlznik",
         {c.getDlznik("False"),
          {"zmlID", "zmlOd", "Cislo", "UhradaSKK", "UhradaEur", "Predpis", "dlh", "MenoPriezvisko"}}},
        {"NezaplatPoplatky", {c.NezaplatPoplatky("False"), nezaplate}},
        {"NezaplatPoplatkyMaster", {c.NezaplatPoplatkyMaster(), master}},
        {"NezaplatPoplatkyDetail", {c.NezaplatPoplatkyDetail(), detail}},
        {"stav", {c.stav("False"), nezaplate}},
        {"StavMaster", {c.StavMaster(R::StavPodmienka::Vsetky), master + QStringList{"lhPredpisVEUR"}}},
        {"StavDetail", {c.StavDetail(R::StavPodmienka::Vsetky), detail}},
        {"PrehladPoplatkov", {c.PrehladPoplatkov(kPrehlad), prehlad}},
        {"PrehladPoplatkovMaster", {c.PrehladPoplatkovMaster(kPrehlad), prehladMaster}},
        {"PrehladPoplatkovDetailHrobMiest", {c.PrehladPoplatkovDetailHrobMiest(kPrehlad), prehladMiesta}},
        {"PrehladPoplatkovDetailLehota", {c.PrehladPoplatkovDetailLehota(kPrehlad), prehladLehota}},
        {"PrehladPoplatkovDetailPlatby", {c.PrehladPoplatkovDetailPlatby(kPrehlad), prehladPlatby}},
        {"PlatbyZadanomTerm", {c.PlatbyZadanomTerm(kPlatby), prehlad + QStringList{"zmID"}}},
        {"PlatbyZadanomTermMaster", {c.PlatbyZadanomTermMaster(kPlatby), prehladMaster}},
        {"PlatbyZadanomTermDetailHrobMiest", {c.PlatbyZadanomTermDetailHrobMiest(kPlatby), prehladMiesta}},
        {"PlatbyZadanomTermMasterDetailLehota", {c.PlatbyZadanomTermMasterDetailLehota(kPlatby), prehladLehota}},
        {"PlatbyZadanomTermMasterDetailPlatby",
         {c.PlatbyZadanomTermMasterDetailPlatby(kPlatby), prehladPlatby + QStringList{"ID"}}},
        {"getAllOznamenieSkoncPlat", {c.getAllOznamenieSkoncPlat(clock), lehoty}},
        {"getAllUpozornenieUplynutieLehoty", {c.getAllUpozornenieUplynutieLehoty(4, clock), lehoty}},
        {"KoniecPlatnostouPrenajmu",
         {c.KoniecPlatnostouPrenajmu({d(2024, 1, 1), d(2024, 12, 31)}),
          {"Nazov", "Cislo", "ZmlOd", "ZmlDo", "HrobSekcia", "HrobRad", "HrobCislo", "Popis", "MenoPriezvisko",
           "ico_cisloop", "dic_rodcislo", "Obec", "Ulica", "SupisneCislo", "PSC"}}},
        {"ObsadeneHroboveMiestaSoZmluvou", {c.ObsadeneHroboveMiestaSoZmluvou(), obsadene}},
        {"ObsadeneHroboveMiestaBezZmluvou", {c.ObsadeneHroboveMiestaBezZmluvou(), obsadene}},
        {"ObsadeneHroboveMiestaBezAZoZmluvou", {c.ObsadeneHroboveMiestaBezAZoZmluvou(), obsadene}},
        {"UkonceneZmluvy",
         {c.UkonceneZmluvy(),
          {"Cislo", "ZmlOd", "ZmlDo", "HrobSekcia", "HrobRad", "HrobCislo", "TypHrobu", "Nazov", "MenoPriezvisko",
           "ico_cisloop", "dic_rodcislo", "Obec", "Ulica", "OrientacCislo", "SupisneCislo", "PSC"}}},
        {"ZosnulyByDate",
         {c.ZosnulyByDate({d(2015, 1, 1), d(2015, 12, 31)}),
          {"meno", "Roden", "DatumUmrtia", "Nazov", "HrobMiesto", "Popis", "ID"}}},
        {"Tlac_Zosnuly_SoZmlvou", {c.Tlac_Zosnuly_SoZmlvou(R::ZosnulyOrderBy::Default), zosnulySoZmluvou}},
        {"Tlac_Zosnuly_BezZmlvou", {c.Tlac_Zosnuly_BezZmlvou(R::ZosnulyOrderBy::Default), zosnulyBezZmluvy}},
        {"Tlac_Zosnuly_SoABezZmlvou", {c.Tlac_Zosnuly_SoABezZmlvou(R::ZosnulyOrderBy::Default), zosnulySoABez}},
        {"tlac_VypocetUhradyZaUctovanie",
         {c.tlac_VypocetUhradyZaUctovanie(R::NamesiacRok::NaMesiacARok, d(2024, 1, 31), "False"),
          {"Cislo", "PrenajateOd", "PracovnaSadzb", "PoplatokNaRok", "Predpis", "UhradaSKK", "UhradaEur",
           "MenoPriezvisko", "gr", "PrenajateDo"}}},
    };
    for (const auto &[name, st] : cases) {
        SCOPED_TRACE(name);
        QSqlQuery q = st.first.exec(db);
        const QSqlRecord rec = q.record();
        QStringList got;
        for (int i = 0; i < rec.count(); ++i)
            got << rec.fieldName(i);
        EXPECT_EQ(got.join(u','), st.second.join(u',')) << st.first.sql.toStdString();
        EXPECT_TRUE(q.next()) << "the fixture gives every report at least one row";
    }
}

TEST_P(ReportQueries, DebtorsFollowTheFeeSettingAndTheBalanceToTheCent)
{
    const R c;
    EXPECT_EQ(idSet(c.getDlznik("False"), "zmlID"), (IdSet{1, 3}));
    EXPECT_EQ(idSet(c.getDlznik(""), "zmlID"), (IdSet{1, 3}));
    // One-off fee: the rate sum is due once, so only the unpaid contract stays in debt.
    EXPECT_EQ(idSet(c.getDlznik("True"), "zmlID"), (IdSet{3}));

    std::map<qint64, double> balance;
    for (const QSqlRecord &r : rows(c.getDlznik("False")))
        balance[r.value("zmlID").toLongLong()] = r.value("dlh").toDouble();
    EXPECT_DOUBLE_EQ(balance[1], -60.0);
    EXPECT_DOUBLE_EQ(balance[3], -250.0);

    // One row per place of a debtor's contract, in position order.
    EXPECT_EQ(ids(c.NezaplatPoplatky("False"), "hmID"), (Ids{1, 2, 4}));
    EXPECT_EQ(ids(c.NezaplatPoplatky("True"), "hmID"), (Ids{4}));
    // The master-detail form reckons with the stored amount due and agrees with the single form.
    EXPECT_EQ(idSet(c.NezaplatPoplatkyMaster(), "zmlID"), (IdSet{1, 3}));
    EXPECT_EQ(ids(c.NezaplatPoplatkyDetail(), "hmID"), (Ids{1, 2, 4}));
    EXPECT_EQ(ids(c.NezaplatPoplatkyDetail(), "zmlID"), (Ids{1, 1, 3}));
}

TEST_P(ReportQueries, BalanceStateByEachCondition)
{
    const R c;
    // In arrears or settled: Z1 and Z3 owe, Z2 (crowns with a euro payment) and Z5 (0.004 short) are
    // settled; Z6 is overpaid and Z4 has ended.
    EXPECT_EQ(idSet(c.stav("False"), "hmID"), (IdSet{1, 2, 3, 4, 6}));

    using P = R::StavPodmienka;
    const std::vector<std::tuple<P, IdSet, IdSet>> cases = {
        {P::Preplatok, {6}, {7}},
        {P::Dlh, {1, 3}, {1, 2, 4}},
        {P::Vyrovnane, {2, 5}, {3, 6}},
        {P::Vsetky, {1, 2, 3, 5, 6}, {1, 2, 3, 4, 6, 7}},
        {P::DlhAleboPreplatok, {1, 3, 6}, {1, 2, 4, 7}},
        {P::PreplatokAleboNula, {2, 5, 6}, {3, 6, 7}},
        {P::DlhAleboNula, {1, 2, 3, 5}, {1, 2, 3, 4, 6}},
    };
    for (const auto &[p, contracts, places] : cases) {
        SCOPED_TRACE(int(p));
        EXPECT_EQ(idSet(c.StavMaster(p), "zmlID"), contracts);
        EXPECT_EQ(idSet(c.StavDetail(p), "hmID"), places);
    }
    std::map<qint64, double> euro;
    for (const QSqlRecord &r : rows(c.StavMaster(P::Vsetky)))
        euro[r.value("zmlID").toLongLong()] = r.value("lhPredpisVEUR").toDouble();
    EXPECT_NEAR(euro[2], 199.16, 1e-9); // 6000 crowns issued in 2004
    EXPECT_NEAR(euro[3], 250.0, 1e-9);

}

TEST_P(ReportQueries, APeriodWithoutIssueDateHasNoBalanceInAnyReport)
{
    const R c;
    // An open contract whose current period was never issued: its balance is unknown, not zero.
    contract(7, "7/2024", 4, 17, d(2024, 1, 1));
    period(17, 7, d(2024, 1, 1), d(2033, 12, 31), d(2024, 1, 1), 10, 100, {}, {});
    SqlStatement(u"UPDATE Lehota SET Vystaveni = NULL WHERE ID = 17"_s).exec(db);
    place(10, 1, "A", "3", 1, "J", 7);

    for (int p = 1; p <= 7; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(idSet(c.StavMaster(R::StavPodmienka(p)), "zmlID").count(7), 0u);
        EXPECT_EQ(idSet(c.StavDetail(R::StavPodmienka(p)), "hmID").count(10), 0u);
    }
    EXPECT_EQ(idSet(c.getDlznik("False"), "zmlID"), (IdSet{1, 3}));
    EXPECT_EQ(idSet(c.stav("False"), "hmID").count(10), 0u);
}

TEST_P(ReportQueries, APeriodCurrentForTwoContractsIsListedOnce)
{
    const R c;
    // A second open contract names Z3's unpaid period as its own current period.
    contract(7, "7/2024", 4, 13, d(2024, 1, 1));
    const auto sorted = [this](const SqlStatement &st, const QString &name) {
        Ids v = ids(st, name);
        std::sort(v.begin(), v.end());
        return v;
    };
    using P = R::StavPodmienka;
    EXPECT_EQ(sorted(c.getDlznik("False"), "zmlID"), (Ids{1, 3}));
    EXPECT_EQ(sorted(c.NezaplatPoplatkyMaster(), "zmlID"), (Ids{1, 3}));
    EXPECT_EQ(sorted(c.StavMaster(P::Vsetky), "zmlID"), (Ids{1, 2, 3, 5, 6}));
    EXPECT_EQ(ids(c.NezaplatPoplatky("False"), "hmID"), (Ids{1, 2, 4}));
    EXPECT_EQ(sorted(c.stav("False"), "hmID"), (Ids{1, 2, 3, 4, 6}));
    // A place of Z3 at H2's position: equal positions follow the period, then the place.
    place(10, 1, "A", "1", 2, "J", 3);
    EXPECT_EQ(ids(c.NezaplatPoplatky("False"), "hmID"), (Ids{1, 2, 10, 4}));
    EXPECT_EQ(column(c.tlac_VypocetUhradyZaUctovanie(R::NamesiacRok::NaRok, d(2014, 12, 31), "False"), "Cislo"),
              (QStringList{"2/2005", "3/2015", "5/2020", "6/2023"}));
}

TEST_P(ReportQueries, FeeOverviewExcludesBothBoundsOfBothRanges)
{
    const R c;
    // Z1's period issued 01.05.2010 with one payment; Z3's (2015) and the ended Z4's (2012) without any.
    EXPECT_EQ(idSet(c.PrehladPoplatkov(kPrehlad), "hmID"), (IdSet{1, 2}));
    EXPECT_EQ(ids(c.PrehladPoplatkovMaster(kPrehlad), "zmID"), (Ids{1, 3, 4}));
    EXPECT_EQ(column(c.PrehladPoplatkovMaster(kPrehlad), "ZmlDo"), (QStringList{"", "", "*"}));
    EXPECT_EQ(ids(c.PrehladPoplatkovDetailHrobMiest(kPrehlad), "zmID"), (Ids{1, 1, 3, 4}));
    EXPECT_EQ(idSet(c.PrehladPoplatkovDetailLehota(kPrehlad), "lhID"), (IdSet{11, 13, 14}));
    EXPECT_EQ(column(c.PrehladPoplatkovDetailPlatby(kPrehlad), "DatumPlatby"), QStringList{"01.06.2010"});

    // A period issued on the first day of the range, or due on the last, is not listed.
    R::PrehladPoplatkovRange onIssueDay = kPrehlad;
    onIssueDay.VystaveniDatfrom = d(2010, 5, 1);
    EXPECT_TRUE(rows(c.PrehladPoplatkov(onIssueDay)).empty());
    EXPECT_EQ(ids(c.PrehladPoplatkovMaster(onIssueDay), "zmID"), (Ids{3, 4}));
    R::PrehladPoplatkovRange onDueDay = kPrehlad;
    onDueDay.SplatnostDateTo = d(2010, 6, 1);
    EXPECT_TRUE(rows(c.PrehladPoplatkovMaster(onDueDay)).empty());

}

TEST_P(ReportQueries, PaymentsInAPeriodIncludeBothBounds)
{
    const R c;
    // Payments of 01.03.2009 (the first day), 01.06.2010 and 15.01.2020 (the last day).
    EXPECT_EQ(ids(c.PlatbyZadanomTerm(kPlatby), "zmID"), (Ids{2, 5, 1, 1}));
    EXPECT_EQ(column(c.PlatbyZadanomTerm(kPlatby), "DatumPlatby"),
              (QStringList{"01.03.2009", "15.01.2020", "01.06.2010", "01.06.2010"}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermMaster(kPlatby), "zmID"), (Ids{1, 2, 5}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermDetailHrobMiest(kPlatby), "zmID"), (Ids{1, 1, 5, 2}));
    EXPECT_EQ(idSet(c.PlatbyZadanomTermMasterDetailLehota(kPlatby), "lhID"), (IdSet{11, 12, 15}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermMasterDetailPlatby(kPlatby), "ID"), (Ids{3, 1, 6}));
}

// What the overviews must not multiply or lose: a contract with places in two cemeteries, a period
// paid twice on one day with the same sum and once more outside the range, and a contract without a
// place whose period and payment fall in both ranges.
TEST_P(ReportQueries, PaymentOverviewsShowEachContractPlacePeriodAndPaymentOnce)
{
    contract(7, "7/2011", 2, 17, d(2011, 1, 1));
    period(17, 7, d(2011, 1, 1), d(2015, 12, 31), d(2011, 2, 1), 10, 50, {}, {});
    place(10, 1, "D", "1", 1, "J", 7);
    place(11, 2, "D", "1", 2, "J", 7);
    payment(7, 17, d(2011, 3, 1), 5, {});
    payment(8, 17, d(2011, 3, 1), 5, {});
    payment(9, 17, d(2011, 4, 1), 7, {});
    payment(10, 17, d(2021, 1, 1), 9, {});
    contract(8, "8/2011", 3, 18, d(2011, 1, 1));
    period(18, 8, d(2011, 1, 1), d(2015, 12, 31), d(2011, 2, 1), 10, 50, {}, {});
    payment(11, 18, d(2011, 3, 1), 5, {});

    const R c;
    // Z7 once per cemetery of its places, Juh before Sever.
    EXPECT_EQ(ids(c.PrehladPoplatkovMaster(kPrehlad), "zmID"), (Ids{1, 3, 4, 7, 7}));
    EXPECT_EQ(column(c.PrehladPoplatkovMaster(kPrehlad), "Nazov").mid(3),
              (QStringList{u"Cintorín Juh"_s, u"Cintorín Sever"_s}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermMaster(kPlatby), "zmID"), (Ids{1, 2, 5, 7, 7}));
    EXPECT_EQ(ids(c.PrehladPoplatkovDetailHrobMiest(kPrehlad), "zmID"), (Ids{1, 1, 3, 7, 4, 7}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermDetailHrobMiest(kPlatby), "zmID"), (Ids{1, 1, 7, 5, 2, 7}));
    EXPECT_EQ(ids(c.PrehladPoplatkovDetailLehota(kPrehlad), "lhID"), (Ids{11, 13, 14, 17}));
    EXPECT_EQ(ids(c.PlatbyZadanomTermMasterDetailLehota(kPlatby), "lhID"), (Ids{11, 12, 15, 17}));
    // The fee overview lists every payment of its periods, equal ones of one day as one row.
    EXPECT_EQ(column(c.PrehladPoplatkovDetailPlatby(kPrehlad), "DatumPlatby"),
              (QStringList{"01.06.2010", "01.03.2011", "01.04.2011", "01.01.2021"}));
    // The payments overview lists the payments of its range, each of them.
    EXPECT_EQ(ids(c.PlatbyZadanomTermMasterDetailPlatby(kPlatby), "ID"), (Ids{3, 1, 7, 8, 9, 6}));
    EXPECT_EQ(ids(c.PlatbyZadanomTerm(kPlatby), "zmID"), (Ids{2, 5, 7, 7, 7, 1, 1, 7, 7, 7}));
}

TEST_P(ReportQueries, PaymentsOverviewTakesCemeteriesOfOneNameTogether)
{
    // A third cemetery named like the second: their places follow by contract and place, not by cemetery.
    insert("Cintorin", {{"ID", 3}, {"Cislo", 3}, {"Nazov", u"Cintorín Juh"_s}});
    contract(7, "7/2011", 2, 17, d(2011, 1, 1));
    period(17, 7, d(2011, 1, 1), d(2015, 12, 31), d(2011, 2, 1), 10, 50, {}, {});
    place(10, 3, "D", "1", 1, "J", 7);
    place(11, 2, "D", "1", 2, "J", 7);
    place(12, 3, "D", "1", 3, "J", 7);
    payment(7, 17, d(2011, 3, 1), 5, {});
    payment(8, 17, d(2011, 3, 1), 5, {});

    const R c;
    const SqlStatement st = c.PlatbyZadanomTerm(kPlatby);
    QStringList seen;
    for (const QSqlRecord &r : rows(st))
        seen << r.value("Nazov").toString().mid(9) + u':' + r.value("zmID").toString() + u'/' + r.value("hmID").toString();
    EXPECT_EQ(seen, (QStringList{"Juh:2/3", "Juh:5/6", "Juh:7/10", "Juh:7/10", "Juh:7/11", "Juh:7/11", "Juh:7/12",
                                 "Juh:7/12", "Sever:1/1", "Sever:1/2"}));
}

TEST_P(ReportQueries, NoticesAndRemindersSplitTheCurrentPeriodsByTheClock)
{
    const R c;
    // Current periods of open contracts end 30.04.2020 (Z1), 30.09.2024 (Z2), 31.12.2024 (Z6) and later.
    const std::vector<std::tuple<QDateTime, IdSet, IdSet>> cases = {
        {QDateTime(d(2024, 6, 15), QTime(10, 0)), {1}, {2}},
        {QDateTime(d(2024, 9, 30), QTime(0, 0)), {1}, {2, 6}},
        {QDateTime(d(2024, 9, 30), QTime(0, 0, 1)), {1, 2}, {6}},
        {QDateTime(d(2024, 8, 31), QTime(0, 0)), {1}, {2}},
        {QDateTime(d(2024, 8, 31), QTime(12, 0)), {1}, {2, 6}},
    };
    for (const auto &[clock, notices, reminders] : cases) {
        SCOPED_TRACE(clock.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(idSet(c.getAllOznamenieSkoncPlat(clock), "ID"), notices);
        EXPECT_EQ(idSet(c.getAllUpozornenieUplynutieLehoty(4, clock), "ID"), reminders);
    }
    // One row per distinct notice line: Z1's two places differ by grave type.
    const auto notice = rows(c.getAllOznamenieSkoncPlat(QDateTime(d(2024, 6, 15), QTime(10, 0))));
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[0].value("MenoPriezvisko").toString(), u"Ing. Ján Novák"_s);
    EXPECT_EQ(notice[0].value("PrenajateDo").toString(), u"30.04.2020"_s);
    EXPECT_EQ(notice[0].value("dic_rodcislo").toString(), u"500101/1234"_s);

    // Periods ending within a range, both days included, in position order.
    EXPECT_EQ(column(c.KoniecPlatnostouPrenajmu({d(2024, 9, 30), d(2024, 12, 31)}), "Cislo"),
              (QStringList{"6/2023", "2/2005"}));
    EXPECT_EQ(column(c.KoniecPlatnostouPrenajmu({d(2024, 9, 30), d(2024, 12, 31)}), "ico_cisloop"),
              (QStringList{"", "12345678"}));
}

// A notice line gathers one contract's places of one cemetery name and one grave type, and is placed by
// the least cemetery, section, row and number among them, each on its own; lines placed alike follow
// their contracts.
TEST_P(ReportQueries, NoticeLinesGatherPlacesByCemeteryNameAndKind)
{
    const R c;
    insert("Cintorin", {{"ID", 3}, {"Cislo", 3}, {"Nazov", u"Cintorín Sever"_s}});
    for (int z : {7, 8, 9}) {
        contract(z, qPrintable(u"%1/2018"_s.arg(z)), 2, 10 + z + 10, d(2018, 1, 1));
        period(10 + z + 10, z, d(2018, 1, 1), d(2023, 12, 31), d(2018, 1, 1), 10, 50, {}, 50);
    }
    place(20, 1, "B", "1", 4, "D", 7);
    // Two cemeteries of one name: one line, placed at B/1/4 although neither place is there.
    place(21, 1, "C", "1", 9, "J", 9);
    place(22, 3, "B", "3", 4, "J", 9);
    place(23, 1, "B", "2", 1, "J", 8);
    const auto notice = rows(c.getAllOznamenieSkoncPlat(QDateTime(d(2024, 6, 15), QTime(10, 0))));
    std::vector<std::pair<qint64, std::string>> lines;
    for (const QSqlRecord &r : notice)
        lines.emplace_back(r.value("ID").toLongLong(), r.value("Popis").toString().toStdString());
    EXPECT_EQ(lines, (std::vector<std::pair<qint64, std::string>>{
                         {1, "Jednohrob"}, {1, "Dvojhrob"}, {7, "Dvojhrob"}, {9, "Jednohrob"}, {8, "Jednohrob"}}));
    EXPECT_EQ(notice[3].value("Nazov").toString(), u"Cintorín Sever"_s);
    EXPECT_EQ(notice[3].value("PrenajateDo").toString(), u"31.12.2023"_s);
}

// A contract's current period must name the contract back: one pointing at another contract's period,
// or at a period of no contract, has no notice, reminder or ending lease.
TEST_P(ReportQueries, APeriodOfAnotherContractIsNoCurrentPeriod)
{
    const R c;
    contract(7, "7/2018", 2, 11, d(2018, 1, 1)); // Z1's ended period
    contract(8, "8/2018", 2, 30, d(2018, 1, 1));
    insert("Lehota", {{"ID", 30}, {"PrenajateOd", d(2018, 1, 1)}, {"PrenajateDo", d(2024, 7, 31)}});
    place(20, 1, "B", "1", 1, "J", 7);
    place(21, 1, "B", "1", 2, "J", 8);
    const QDateTime clock(d(2024, 6, 15), QTime(10, 0));
    EXPECT_EQ(idSet(c.getAllOznamenieSkoncPlat(clock), "ID"), (IdSet{1}));
    EXPECT_EQ(idSet(c.getAllUpozornenieUplynutieLehoty(4, clock), "ID"), (IdSet{2}));
    EXPECT_EQ(column(c.KoniecPlatnostouPrenajmu({d(2020, 1, 1), d(2024, 7, 31)}), "Cislo"), (QStringList{"1/2010", "1/2010"}));
}

// Leases ending within a range at one position follow their periods, then their places.
TEST_P(ReportQueries, EndingLeasesOfOnePositionFollowTheirPeriodsAndPlaces)
{
    const R c;
    contract(7, "7/2018", 2, 29, d(2018, 1, 1));
    contract(8, "8/2018", 3, 28, d(2018, 1, 1));
    // The later period ends first.
    period(29, 7, d(2018, 1, 1), d(2024, 10, 31), d(2018, 1, 1), 10, 50, {}, 50);
    period(28, 8, d(2018, 1, 1), d(2024, 11, 30), d(2018, 1, 1), 10, 50, {}, 50);
    place(31, 1, "A", "1", 1, "J", 7);
    place(30, 1, "A", "1", 1, "D", 7);
    place(32, 1, "A", "1", 1, "J", 8);
    std::vector<std::pair<std::string, std::string>> got;
    for (const QSqlRecord &r : rows(c.KoniecPlatnostouPrenajmu({d(2024, 9, 30), d(2024, 12, 31)})))
        got.emplace_back(r.value("Cislo").toString().toStdString(), r.value("Popis").toString().toStdString());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"6/2023", "Dvojhrob"},
                                                            {"8/2018", "Jednohrob"},
                                                            {"7/2018", "Dvojhrob"},
                                                            {"7/2018", "Jednohrob"},
                                                            {"2/2005", "Jednohrob"}}));
}

TEST_P(ReportQueries, OccupiedAndFreePlacesAndEndedContracts)
{
    const R c;
    EXPECT_EQ(column(c.ObsadeneHroboveMiestaSoZmluvou(), "HrobMiesto"),
              (QStringList{"10/1/1", "A/1/1", "A/1/2", "A/2/1", "B/10/3", "B/2/5"}));
    EXPECT_EQ(column(c.ObsadeneHroboveMiestaSoZmluvou(), "MenoPriezvisko").at(1), u"Ing. Ján Novák"_s);
    const auto company = rows(c.ObsadeneHroboveMiestaSoZmluvou()).back();
    EXPECT_EQ(company.value("ico_cisloop").toString(), u"12345678"_s);
    EXPECT_EQ(company.value("dic_rodcislo").toString(), u"2020123456"_s);

    QStringList free = column(c.ObsadeneHroboveMiestaBezZmluvou(), "HrobMiesto");
    free.sort();
    EXPECT_EQ(free, (QStringList{"A/1/3", "C/2/1"}));
    EXPECT_EQ(column(c.ObsadeneHroboveMiestaBezZmluvou(), "Cislo"), (QStringList{"", ""}));

    // Both together, by section, row and number only.
    EXPECT_EQ(column(c.ObsadeneHroboveMiestaBezAZoZmluvou(), "HrobMiesto"),
              (QStringList{"10/1/1", "A/1/1", "A/1/2", "A/1/3", "A/2/1", "B/10/3", "B/2/5", "C/2/1"}));

    const auto ended = rows(c.UkonceneZmluvy());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].value("Cislo").toString(), u"4/2012"_s);
    EXPECT_EQ(ended[0].value("ZmlDo").toString(), u"01.01.2020"_s);
    EXPECT_EQ(ended[0].value("MenoPriezvisko").toString(), u"Peter Šťastný"_s);
}

// Places with and without a contract together: a row repeated within either part is listed once, a
// free place and an occupied one at the same section, row and number are both listed.
TEST_P(ReportQueries, OccupiedAndFreePlacesTogetherListEachRowOnce)
{
    const R c;
    place(40, 1, "A", "1", 3, "J", {}); // the same row as free H8
    place(41, 1, "A", "2", 1, "D", 3);  // the same row as Z3's H4
    place(42, 2, "A", "1", 1, "J", {}); // free, at Z1's H1 section, row and number in the other cemetery
    std::vector<std::string> got;
    for (const QSqlRecord &r : rows(c.ObsadeneHroboveMiestaBezAZoZmluvou()))
        got.push_back((r.value("HrobMiesto").toString() + u' ' + r.value("Cislo").toString()).toStdString());
    ASSERT_EQ(got.size(), 9u);
    // The order of places of one section, row and number is the engine's own; SQLite keeps the free one first.
    if (GetParam() == DbEngine::PostgreSQL)
        std::sort(got.begin() + 1, got.begin() + 3);
    EXPECT_EQ(got, (std::vector<std::string>{"10/1/1 6/2023", "A/1/1 ", "A/1/1 1/2010", "A/1/2 1/2010", "A/1/3 ",
                                             "A/2/1 3/2015", "B/10/3 5/2020", "B/2/5 2/2005", "C/2/1 "}));
}

TEST_P(ReportQueries, EndedContractsPlacesOfOnePositionFollowTheirIDs)
{
    const R c;
    // Two places at one position, the lower ID under the later contract.
    contract(8, "8/2019", 2, 18, d(2019, 1, 1), d(2021, 1, 1));
    place(10, 2, "D", "1", 1, "J", 8);
    place(11, 2, "D", "1", 1, "D", 4);
    EXPECT_EQ(column(c.UkonceneZmluvy(), "Cislo"), (QStringList{"4/2012", "8/2019", "4/2012"}));
}

TEST_P(ReportQueries, DeceasedByDateComparesYearOnlyDeathsByYear)
{
    const R c;
    // Died on the first day of the range in a current contract's place, and known only by the year in a
    // free place; the deceased of the ended contract's place is not listed.
    const auto year = rows(c.ZosnulyByDate({d(2015, 1, 1), d(2015, 12, 31)}));
    ASSERT_EQ(year.size(), 2u);
    EXPECT_EQ(year[0].value("meno").toString(), u"Jozef Novák"_s);
    EXPECT_EQ(year[0].value("DatumUmrtia").toString(), u"01.01.2015"_s);
    EXPECT_EQ(year[0].value("HrobMiesto").toString(), u"A/1/1"_s);
    EXPECT_EQ(year[1].value("meno").toString(), u"Neznámy"_s);
    EXPECT_EQ(year[1].value("DatumUmrtia").toString(), u"2015"_s);

    EXPECT_EQ(column(c.ZosnulyByDate({d(2015, 6, 1), d(2015, 6, 30)}), "meno"), QStringList{u"Neznámy"_s});
    EXPECT_TRUE(rows(c.ZosnulyByDate({d(2017, 1, 1), d(2017, 12, 31)})).empty());
}

TEST_P(ReportQueries, DeceasedOfOnePlaceFollowByNameAndRepeatOnlyOnce)
{
    const R c;
    // Two more in Jozef Novák's place, one of them entered twice.
    for (const int id : {6, 7})
        insert("Zosnuly", {{"ID", id}, {"Meno", "Adam"}, {"Priezvisko", u"Novák"_s}, {"DatumUmrtia", d(2015, 5, 1)},
                           {"HroboveMiestoID", 1}});
    EXPECT_EQ(column(c.ZosnulyByDate({d(2015, 1, 1), d(2015, 12, 31)}), "meno"),
              (QStringList{u"Adam Novák"_s, u"Jozef Novák"_s, u"Neznámy"_s}));
}

TEST_P(ReportQueries, DeceasedListsInEveryOrder)
{
    const R c;
    using O = R::ZosnulyOrderBy;
    const std::vector<std::tuple<QString, QStringList, QStringList>> cases = {
        // order text, with a contract, with and without
        {u""_s, {u"Novák"_s, u"Malá"_s}, {u"Novák"_s, u"Neznámy"_s, u"Malá"_s}},
        {u"Hrobové miesto"_s, {u"Novák"_s, u"Malá"_s}, {u"Novák"_s, u"Neznámy"_s, u"Malá"_s}},
        {u"Zmluva číslo"_s, {u"Novák"_s, u"Malá"_s}, {u"Neznámy"_s, u"Novák"_s, u"Malá"_s}},
        {u"Meno a priezvisko nájomníka"_s, {u"Malá"_s, u"Novák"_s}, {u"Novák"_s, u"Neznámy"_s, u"Malá"_s}},
    };
    for (const auto &[text, soZmluvou, soABez] : cases) {
        SCOPED_TRACE(text.toStdString());
        const O o = R::zosnulyOrderByFromText(text);
        EXPECT_EQ(column(c.Tlac_Zosnuly_SoZmlvou(o), "Priezvisko"), soZmluvou);
        EXPECT_EQ(column(c.Tlac_Zosnuly_SoABezZmlvou(o), "Priezvisko"), soABez);
        EXPECT_EQ(column(c.Tlac_Zosnuly_BezZmlvou(o), "Priezvisko"), QStringList{u"Neznámy"_s});
    }
    EXPECT_EQ(column(c.Tlac_Zosnuly_SoZmlvou(O::MenoZosnulych), "Meno"), (QStringList{"Anna", "Jozef"}));
    EXPECT_EQ(column(c.Tlac_Zosnuly_SoABezZmlvou(O::TypHrobu), "Popis").first(), u"Dvojhrob"_s);

    const auto first = rows(c.Tlac_Zosnuly_SoZmlvou(O::Default)).front();
    EXPECT_EQ(first.value("Cislo").toString(), u"1/2010"_s);
    EXPECT_EQ(first.value("MenoPriezvisko").toString(), u"Ján Novák"_s);
    EXPECT_EQ(first.value("Umrt").toString(), u"01.01.2015"_s);
    const auto unknown = rows(c.Tlac_Zosnuly_BezZmlvou(O::Default)).front();
    EXPECT_EQ(unknown.value("Narod").toString(), u"1920"_s);
    EXPECT_EQ(unknown.value("Umrt").toString(), u"2015"_s);
}

TEST_P(ReportQueries, DeceasedOfEqualOrderKeysInAFixedOrder)
{
    const R c;
    // Positions A/1/1 and A/1/3 in both cemeteries. Beside Jozef Novák (4) in place 1 and the unknown (3) in
    // free place 8 were entered in turn: Zora (6) and Eva (7) in place 10, Eva (8) in free place 11, Adam (9)
    // in place 1: neither the places' nor the names' order.
    place(10, 2, "A", "1", 1, "J", 3);
    place(11, 2, "A", "1", 3, "J", {});
    const std::vector<std::tuple<int, const char *, int>> dead = {{9, "Adam", 1}, {6, "Zora", 10}, {7, "Eva", 10}, {8, "Eva", 11}};
    for (const auto &[id, meno, miesto] : dead)
        insert("Zosnuly", {{"ID", id}, {"Meno", meno}, {"Priezvisko", "Biely"}, {"DatumUmrtia", d(2016, 1, 1)},
                           {"HroboveMiestoID", miesto}});
    // Each deceased of a contract's place as entered.
    EXPECT_EQ(column(c.Tlac_Zosnuly_SoZmlvou(R::ZosnulyOrderBy::Default), "Meno"),
              (QStringList{"Jozef", "Zora", "Eva", "Adam", "Anna"}));
    // The lists that show a deceased once: by place, then by name.
    EXPECT_EQ(column(c.Tlac_Zosnuly_SoABezZmlvou(R::ZosnulyOrderBy::Default), "Meno"),
              (QStringList{"Adam", "Jozef", "Eva", "Zora", "", "Eva", "Anna"}));
    EXPECT_EQ(column(c.Tlac_Zosnuly_BezZmlvou(R::ZosnulyOrderBy::Default), "Meno"), (QStringList{"", "Eva"}));
}

TEST_P(ReportQueries, AccountingComputationAsAtTheChosenDay)
{
    const R c;
    using M = R::NamesiacRok;
    // Paid up on 31.01.2024: Z2, Z5 (to the cent) and Z6; Z6's period starts in February.
    EXPECT_EQ(column(c.tlac_VypocetUhradyZaUctovanie(M::NaRok, d(2024, 1, 31), "False"), "Cislo"),
              (QStringList{"2/2005", "5/2020", "6/2023"}));
    EXPECT_EQ(column(c.tlac_VypocetUhradyZaUctovanie(M::NaMesiacARok, d(2024, 1, 31), "False"), "Cislo"),
              (QStringList{"2/2005", "5/2020"}));
    EXPECT_EQ(column(c.tlac_VypocetUhradyZaUctovanie(M::NaMesiacARok, d(2024, 2, 29), "False"), "Cislo"),
              QStringList{"6/2023"});
    // Before a period starts nothing of it is due.
    EXPECT_EQ(column(c.tlac_VypocetUhradyZaUctovanie(M::NaRok, d(2014, 12, 31), "False"), "Cislo"),
              (QStringList{"2/2005", "3/2015", "5/2020", "6/2023"}));
}

TEST_P(ReportQueries, ContractPrintsTakeEachContractsFirstPeriod)
{
    const R c;
    const auto zmluva = rows(c.NajomnaZmluvaUdajeByZmlID(1));
    ASSERT_EQ(zmluva.size(), 2u);
    for (const QSqlRecord &r : zmluva) {
        EXPECT_EQ(r.value("PrenajateOd").toString(), u"01.05.2000"_s);
        EXPECT_EQ(r.value("MenoPriezvisko").toString(), u"Ing. Ján Novák"_s);
        EXPECT_EQ(r.value("ico_cisloop").toString(), u"AB123456"_s);
    }
    // Every contract with its own first period, not only those starting on the earliest day of all.
    QStringList all;
    for (const QSqlRecord &r : rows(c.HromadnaNajomnaZmluvaUdaje()))
        all << r.value("Cislo").toString() + u' ' + r.value("PrenajateOd").toString();
    all.sort();
    EXPECT_EQ(all, (QStringList{"1/2010 01.05.2000", "1/2010 01.05.2000", "2/2005 01.01.2005", "3/2015 01.01.2015",
                                "4/2012 01.01.2012", "5/2020 01.01.2020", "6/2023 01.02.2023"}));

    const auto firma = rows(c.SelectNajomnikOrganizaciaZmluvaByZmluvaID(2));
    ASSERT_EQ(firma.size(), 1u);
    EXPECT_EQ(firma[0].value("MenoPriezvisko").toString(), u"Firma s.r.o."_s);
    EXPECT_EQ(firma[0].value("dic_rodcislo").toString(), u"2020123456"_s);

    const auto vypoved = rows(c.VypovedUdajeByZmlID(4));
    ASSERT_EQ(vypoved.size(), 1u);
    EXPECT_EQ(vypoved[0].value("Dovod").toString(), u"Neplatenie"_s);
    EXPECT_EQ(vypoved[0].value("ZmlDo").toString(), u"01.01.2020"_s);
}

TEST_P(ReportQueries, PlacesOfAContractByNumberWithAndWithoutDeceased)
{
    const R c;
    EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlCislo2("1/2010"), "ID"), (Ids{1, 2}));
    // The reservation row of a deceased without a place must not hide the place with nobody buried.
    const auto places = rows(c.NajomnaZmluvaUdajeByZmlCisloZosnuly("1/2010"));
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].value("zosnName").toString(), u"Novák Jozef"_s);
    EXPECT_EQ(places[1].value("ID").toLongLong(), 2);
    EXPECT_EQ(places[1].value("zosnName").toString(), u""_s);

    // The contract number is a bound value: any text is matched as it is.
    const QString awkward = u"1/2010'; DELETE FROM Zmluva; -- \\"_s;
    SqlStatement(u"UPDATE Zmluva SET Cislo = ? WHERE ID = 1"_s, {awkward}).exec(db);
    EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlCislo2(awkward), "ID"), (Ids{1, 2}));
    EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlCisloZosnuly(awkward), "ID"), (Ids{1, 2}));
    EXPECT_TRUE(rows(c.NajomnaZmluvaUdajeByZmlCislo2(u"1/2010"_s)).empty());
}

// Contract numbers need not be unique: by its ID a contract gets its own places, the same rows the number
// gives while it is unique.
TEST_P(ReportQueries, PlacesOfAContractByIdWhenAnotherSharesItsNumber)
{
    const R c;
    const auto text = [this](const SqlStatement &st) {
        QStringList out;
        for (const QSqlRecord &r : rows(st))
            for (int i = 0; i < r.count(); ++i)
                out << r.fieldName(i) + u'=' + r.value(i).toString();
        return out;
    };
    EXPECT_EQ(text(c.NajomnaZmluvaUdajeByZmlID2(1)), text(c.NajomnaZmluvaUdajeByZmlCislo2("1/2010")));
    EXPECT_EQ(text(c.NajomnaZmluvaUdajeByZmlIDZosnuly(1)), text(c.NajomnaZmluvaUdajeByZmlCisloZosnuly("1/2010")));

    SqlStatement(u"UPDATE Zmluva SET Cislo = ? WHERE ID IN (2, 3)"_s, {u"1/2010"_s}).exec(db);
    EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlCislo2("1/2010"), "ID"), (Ids{1, 2, 3, 4}));
    const struct {
        qint64 zmluva;
        Ids places;
    } cases[] = {{1, {1, 2}}, {2, {3}}, {3, {4}}, {99, {}}};
    for (const auto &k : cases) {
        EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlID2(k.zmluva), "ID"), k.places) << k.zmluva;
        EXPECT_EQ(ids(c.NajomnaZmluvaUdajeByZmlIDZosnuly(k.zmluva), "ID"), k.places) << k.zmluva;
    }
}

TEST_P(ReportQueries, TenantPickerListsTenantsThenResidents)
{
    const R c;
    const auto all = rows(c.getNajomnikPelmo());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].value("oznac").toString(), u"NJ"_s);
    const auto novak = std::find_if(all.begin(), all.end(), [](const QSqlRecord &r) { return r.value("ID").toInt() == 1; });
    ASSERT_NE(novak, all.end());
    EXPECT_EQ(novak->value("Meno").toString(), u"Ján"_s);
    EXPECT_EQ(novak->value("Priezvisko").toString(), u"Novák"_s);
    const QSqlRecord resident = all.back();
    EXPECT_EQ(resident.value("ID").toInt(), -2);
    EXPECT_EQ(resident.value("oznac").toString(), u"OB"_s);
    EXPECT_EQ(resident.value("MenoPriezvisko").toString(), u"Mária Horváthová"_s);
    EXPECT_EQ(resident.value("DatumNarod").toString(), u"03.02.1950"_s);
}

} // namespace

KOLVARY_BOTH_ENGINES(ReportQueries);
