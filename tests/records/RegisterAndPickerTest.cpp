#include "CGravePlacePicker.h"
#include "CRegisterPick.h"
#include "RecordsFixture.h"

namespace {

class RegisterAndPicker : public RecordsFixture {};

// A registered deceased shows the date and place of death; a living resident shows them empty.
TEST_P(RegisterAndPicker, ResidentsAndDeceasedOfTheRegister)
{
    exec("INSERT INTO tbEOObyvatelia (RodCislo1, RodCislo2, Meno, Priezvisko, DatumNarod, Obec, PSC, CisloOP)"
         " VALUES ('500101', '1234', 'Anna', 'Zelená', '1950-01-01', 'Senec', '90301', 'AB123')");
    exec("INSERT INTO tbEOZomr (RodCislo1, RodCislo2, Meno, Priezvisko, DatumNarod, DatumUmrtia, MiestoUmrtia)"
         " VALUES ('400202', '567', 'Boris', 'Adamec', '1940-02-02', '2020-03-04', 'Trnava')");
    CRegisterPick list(*dm);
    list.load(CRegisterPick::Order::BySurname);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.positionLabel(), QStringLiteral("1 z 2"));
    EXPECT_EQ(list.value("Priezvisko"), QStringLiteral("Adamec"));
    EXPECT_EQ(list.value("DatumUmrtia"), QStringLiteral("04.03.2020"));
    EXPECT_EQ(list.value("MiestoUmrtia"), QStringLiteral("Trnava"));
    EXPECT_EQ(list.value("rodnecislo"), QStringLiteral("400202/567"));
    list.next();
    EXPECT_EQ(list.value("Meno"), QStringLiteral("Anna"));
    EXPECT_TRUE(list.value("DatumUmrtia").isEmpty());
    EXPECT_TRUE(list.value("MiestoUmrtia").isEmpty());
    EXPECT_EQ(list.value("DatumNarod"), QStringLiteral("01.01.1950"));
    list.next();
    EXPECT_EQ(list.position(), 2); // never past the last

    list.load(CRegisterPick::Order::ByBirthNumber);
    EXPECT_TRUE(list.search(CRegisterPick::Order::ByBirthNumber, "5001"));
    EXPECT_EQ(list.value("Priezvisko"), QStringLiteral("Zelená"));
    EXPECT_TRUE(list.search(CRegisterPick::Order::BySurname, "adam"));
    EXPECT_EQ(list.position(), 1);
    EXPECT_FALSE(list.search(CRegisterPick::Order::None, "Zel"));
}

// "Priezvisko" orders the register as a Slovak reader expects: Č after C, Ch after H, Š after S, and
// letter case does not split the list.
TEST_P(RegisterAndPicker, SurnameOrderIsSlovak)
{
    for (const char *name : {"Zúbek", "Čierny", "Chudý", "Cibuľa", "Hruška", "šimko", "Sasko"})
        exec("INSERT INTO tbEOObyvatelia (Meno, Priezvisko) VALUES ('Ján', ?)", {QString::fromUtf8(name)});
    CRegisterPick list(*dm);
    list.load(CRegisterPick::Order::BySurname);
    QStringList order;
    for (int i = 0; i < list.count(); ++i, list.next())
        order << list.value("Priezvisko");
    EXPECT_EQ(order, (QStringList{"Cibuľa", "Čierny", "Hruška", "Chudý", "Sasko", "šimko", "Zúbek"}));
}

// Places with an incomplete position or type, with a contract, or already on the contract are not offered.
TEST_P(RegisterAndPicker, FreePlacesOffered)
{
    exec("INSERT INTO Zmluva (ID, Cislo) VALUES (1, 'Z-1')");
    place(10, "B", "1", 1);
    place(11, "A", "1", 1);
    place(12, "A", "1", 2, {}, QString()); // no grave type
    place(13, "A", "1", 3, 1);
    place(14, "A", "2", 1);
    QList<qint64> ids;
    for (const auto &p : CGravePlacePicker::freePlaces(*dm, {14}))
        ids << p.id;
    EXPECT_EQ(ids, (QList<qint64>{11, 10}));
    EXPECT_EQ(CGravePlacePicker::freeCount(*dm, {}), 3);
}

KOLVARY_BOTH_ENGINES(RegisterAndPicker);

} // namespace
