#include "CGravePlacePicker.h"
#include "CRegisterPick.h"
#include "RecordsFixture.h"

#include <tuple>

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
    CGravePlacePicker picker(*dm);
    ASSERT_EQ(picker.open({14}), 2);
    EXPECT_EQ(picker.place(0).id, 11);
    EXPECT_EQ(picker.place(1).id, 10);
    EXPECT_EQ(picker.place(2).id, -1);
    EXPECT_TRUE(CGravePlacePicker::anyFree(*dm, {}));
    EXPECT_EQ(picker.open({}), 3);
    // Every free place on the contract already: the editor opens a new place instead.
    EXPECT_FALSE(CGravePlacePicker::anyFree(*dm, {10, 11, 14}));
    EXPECT_TRUE(CGravePlacePicker::anyFree(*dm, {10, 11}));
    EXPECT_EQ(picker.place(1).id, 14); // A/2 before B/1
}

// Only the fields typed narrow the search; an empty one matches every place. The cemetery number is
// compared as the place shows it, the grave number as a number, section and row as beginnings with
// letter case ignored (Slovak letters too).
TEST_P(RegisterAndPicker, PickerSearchesByWhatIsFilled)
{
    for (const auto &[id, cintorin, sekcia, rad, cislo] :
         {std::tuple{1, 1, "B", "1", 12}, std::tuple{2, 1, "Ab", "2", 12}, std::tuple{3, 1, "a", "3", 14},
          std::tuple{4, 2, "a", "1", 12}, std::tuple{5, 3, "Čb", "Ľ1", 1}})
        exec("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (?, ?, ?, ?, ?, 'J')",
             {id, cintorin, QString::fromUtf8(sekcia), QString::fromUtf8(rad), cislo});
    CGravePlacePicker picker(*dm);
    ASSERT_EQ(picker.open({}), 5);
    struct Case {
        const char *cintorin, *sekcia, *rad, *cislo;
        qint64 id; // of the place found; -1 none
    } cases[] = {
        {"1", "a", "", "12", 2},  {"1", "", "", "", 2},    {"1", "", "", "12", 2}, {"1", "0", "", "12", -1},
        {"2", "A", "1", "12", 4}, {"", "", "3", "", 3},    {"", "", "", "14", 3},  {"", "b", "", "", 1},
        {"", "", "", "", -1},     {"3", "", "", "", 5},    {"4", "", "", "", -1},  {"", "", "", "x", -1},
        {" 2 ", "", "", "", 4},   {"01", "", "", "", -1},  {"", "", "", "012", 2}, {"", "čB", "ľ", "", 5},
        {"", "%", "", "", -1},    {"", "", "_", "", -1},
    };
    for (const Case &c : cases) {
        const int row = picker.search(QString::fromUtf8(c.cintorin), QString::fromUtf8(c.sekcia), QString::fromUtf8(c.rad),
                                      QString::fromUtf8(c.cislo));
        EXPECT_EQ(row < 0 ? -1 : picker.place(row).id, c.id) << c.cintorin << "/" << c.sekcia << "/" << c.rad << "/" << c.cislo;
    }
}

// A town's free places come in blocks as the grid paints them: every row, read from the last block back
// to the first, is the place the position order puts there, and a search finds a place deep in the list.
TEST_P(RegisterAndPicker, PickerReadsManyPlacesInBlocksInPositionOrder)
{
    constexpr int kPlaces = CNumberedRows::kBlockRows * 2 + 51;
    // Numbers that fall as the IDs rise, two sections: the order is neither the IDs' nor the rows' written.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) "
                        "SELECT 100 + i, 1, CASE WHEN i % 3 = 0 THEN 'B' ELSE 'A' END, '1', 1000 - i, 'J' FROM n")
             .arg(kPlaces));
    QList<qint64> expected;
    QSqlQuery q = dm->getDataSet(SqlStatement("SELECT ID FROM HroboveMiesta ORDER BY HrobSekcia, HrobCislo"));
    while (q.next())
        expected << q.value(0).toLongLong();
    ASSERT_EQ(expected.size(), kPlaces);
    CGravePlacePicker picker(*dm);
    ASSERT_EQ(picker.open({}), kPlaces);
    QList<qint64> read(kPlaces);
    for (int row = kPlaces - 1; row >= 0; --row)
        read[row] = picker.place(row).id;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(picker.place(kPlaces).id, -1);
    const int found = picker.search("1", "b", "1", QString::number(1000 - 3));
    ASSERT_GE(found, 0);
    EXPECT_EQ(picker.place(found).id, 103);
    EXPECT_EQ(found, expected.indexOf(103));
    EXPECT_GT(found, CNumberedRows::kBlockRows);
}

KOLVARY_BOTH_ENGINES(RegisterAndPicker);

} // namespace
