#include "CListPage.h"
#include "OrganisationFrame.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// The column of a list's copy, in the list's current order.
QStringList columnOf(CListPage *page, const char *field)
{
    CListCopy *l = page->list();
    const int c = l->columnOf(QLatin1String(field));
    QStringList out;
    for (const QVariantList &r : l->rows(0, l->rowCount()))
        out << r.at(c).toString();
    return out;
}

const QString kLongSection = u"Urnová stena 1 - 12"_s;

} // namespace

// An organisation whose sections, rows and contract numbers have the longest natural-order keys the
// editors allow starts, and its lists put the sections 2, 10, then the long one.
TEST_P(EngineFrame, LongSectionsRowsAndContractNumbersStartAndSortNaturally)
{
    prepare(u"INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (1, 'Nováková Jana')"_s);
    prepare(u"INSERT INTO Zmluva (ID, Cislo, NajomnikID, LehotaID, ZmlOd) VALUES (1, ?, 1, 1, '2020-01-01')"_s,
            {u"1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 "_s});
    prepare(u"INSERT INTO Lehota (ID, ZmluvaID, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, Predpis) "
            "VALUES (1, 1, '2020-01-01', '2029-12-31', '2020-01-01', 10, 100)"_s);
    prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, ZmluvaID) VALUES "
            "(1, 1, ?, '1234567890', 1, 'H1', 1), (2, 1, '10', '1 2 3 4 5 6 7 8 9 0 ', 2, 'H1', NULL), "
            "(3, 1, '2', '1', 3, 'H1', NULL)"_s,
            {kLongSection});
    prepare(u"INSERT INTO Zosnuly (ID, Meno, Priezvisko, HroboveMiestoID) VALUES (1, 'Ján', 'Dlhý', 1), "
            "(2, 'Eva', 'Krátka', 2), (3, 'Oto', 'Stredný', 3)"_s);
    prepare(u"INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur) VALUES (1, 1, 10)"_s);

    startOnOrganisation();
    const QStringList sections{u"2"_s, u"10"_s, kLongSection};
    for (const auto &[id, sort] : {std::pair{ListPageId::HrobMiesto, -1}, std::pair{ListPageId::Zosnuly, 3}}) {
        ASSERT_TRUE(window->openPage(id));
        auto *page = dynamic_cast<CListPage *>(window->listPage(id));
        ASSERT_TRUE(page && page->list());
        ASSERT_EQ(page->listRowCount(), 3);
        ASSERT_TRUE(page->sortBy(sort));
        EXPECT_EQ(columnOf(page, "HrobSekcia"), sections);
    }
    for (ListPageId id : {ListPageId::Zmluva, ListPageId::PlatobneUdaje}) {
        auto *page = dynamic_cast<CListPage *>(window->listPage(id));
        ASSERT_TRUE(page && page->list());
        EXPECT_GE(page->listRowCount(), 1);
    }
}

KOLVARY_BOTH_ENGINES(EngineFrame);
