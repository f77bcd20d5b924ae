#include "CListCopy.h"
#include "OrganisationDbTest.h"

#include <memory>

namespace {

// Sections, rows and contract numbers as long as the editors take them, made of many short digit
// runs: their natural-order keys are the longest a value of that width can give.
class ListSortKeys : public OrganisationDbTest {
protected:
    QStringList column(CListCopy &l, const char *field)
    {
        const int c = l.columnOf(QLatin1String(field));
        QStringList out;
        for (const QVariantList &r : l.rows(0, l.rowCount()))
            out << r.at(c).toString();
        return out;
    }
};

const char *const kLongSection = "Urnová stena 1 - 12";
// Twenty characters, every second one a digit: a key of thirty, the longest twenty characters give.
const char *const kDigitsRow = "1 2 3 4 5 6 7 8 9 0 ";
const char *const kTenDigitRow = "1234567890";
// Fifty characters of single digits between blanks: a contract-number key of seventy-five.
const char *const kLongContract = "1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 ";

} // namespace

// Every list builds over such values, and the grave-place and deceased lists put the sections in
// natural order: 2, 10, then the long one.
TEST_P(ListSortKeys, LongestKeysFitAndSortNaturally)
{
    ASSERT_EQ(QString::fromUtf8(kDigitsRow).size(), 20);
    ASSERT_EQ(QString::fromUtf8(kLongContract).size(), 50);
    ASSERT_EQ(CDbFunctions::orderByAscii(QString::fromUtf8(kDigitsRow)).size(), 30);

    insert("Najomnik", {{"ID", 1}, {"MenoPriezvisko", "Nováková Jana"}});
    contract(1, kLongContract, 1, 1, QDate(2020, 1, 1));
    period(1, 1, QDate(2020, 1, 1), QDate(2029, 12, 31), QDate(2020, 1, 1), 10, 100, std::nullopt, 10.0);
    place(1, 1, kLongSection, kTenDigitRow, 1, "H1", 1);
    place(2, 1, "10", kDigitsRow, 2, "H1", std::nullopt);
    place(3, 1, "2", "1", 3, "H1", std::nullopt);
    insert("Zosnuly", {{"ID", 1}, {"Meno", "Ján"}, {"Priezvisko", "Dlhý"}, {"HroboveMiestoID", 1}});
    insert("Zosnuly", {{"ID", 2}, {"Meno", "Eva"}, {"Priezvisko", "Krátka"}, {"HroboveMiestoID", 2}});
    insert("Zosnuly", {{"ID", 3}, {"Meno", "Oto"}, {"Priezvisko", "Stredný"}, {"HroboveMiestoID", 3}});
    payment(1, 1, QDate(2020, 2, 1), 10.0, std::nullopt);
    std::unique_ptr<CListCopy> lists[kListCount];
    for (int i = 0; i < kListCount; ++i) {
        lists[i] = std::make_unique<CListCopy>(db, ListKind(i));
        ASSERT_NO_THROW(lists[i]->build()) << ListDefinition::pageName(ListKind(i)).toStdString();
    }
    const QStringList sections{"2", "10", QString::fromUtf8(kLongSection)};
    for (ListKind k : {ListKind::HrobMiesta, ListKind::Zosnuly}) {
        CListCopy &l = *lists[int(k)];
        // By grave position (cemetery, section, row, number), then by the section alone.
        ASSERT_TRUE(l.sortBy(-1));
        EXPECT_EQ(column(l, "HrobSekcia"), sections) << ListDefinition::pageName(k).toStdString();
        // The keys are whole, not cut: the ten-digit row and the row of ten runs keep every digit.
        const int row = l.columnOf(QStringLiteral("aHrobRad"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(l.rows(2, 1).value(0).value(row).toString(), CDbFunctions::orderByAscii(QString::fromUtf8(kTenDigitRow)));
        EXPECT_EQ(l.rows(1, 1).value(0).value(row).toString(), CDbFunctions::orderByAscii(QString::fromUtf8(kDigitsRow)));
        ASSERT_TRUE(l.sortBy(k == ListKind::HrobMiesta ? 2 : 3));
        EXPECT_EQ(column(l, "HrobSekcia"), sections) << ListDefinition::pageName(k).toStdString();
    }
    const QString contractKey = CDbFunctions::orderByAscii(QString::fromUtf8(kLongContract));
    ASSERT_EQ(contractKey.size(), 75);
    const QStringList contractKeys = column(*lists[int(ListKind::Zmluva)], "aCislo");
    ASSERT_FALSE(contractKeys.isEmpty());
    EXPECT_EQ(contractKeys, QStringList(contractKeys.size(), contractKey));
    EXPECT_EQ(column(*lists[int(ListKind::HrobMiesta)], "aCislo"), (QStringList{"", "", contractKey}));
    EXPECT_EQ(column(*lists[int(ListKind::PlatobneUdaje)], "aCislo"), QStringList{contractKey});

    // A place changed later to the longest values is merged as well.
    exec("UPDATE HroboveMiesta SET HrobRad = ? WHERE ID = 3", {kDigitsRow});
    ASSERT_NO_THROW(lists[int(ListKind::HrobMiesta)]->setLastChange(QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
    EXPECT_NO_THROW(lists[int(ListKind::HrobMiesta)]->poll());
    EXPECT_EQ(column(*lists[int(ListKind::HrobMiesta)], "HrobRad").value(0), QString::fromUtf8(kDigitsRow));
}

KOLVARY_BOTH_ENGINES(ListSortKeys);
