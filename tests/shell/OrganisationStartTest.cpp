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

// The start on a PostgreSQL organisation rebuilds no index and waits for no other clerk: a clerk's
// write still open on a table does not hold the start up (a REINDEX there would wait for it, and give
// up after the database's lock timeout), and every index keeps its files.
TEST_F(PostgresFrame, PostgresStartRebuildsNoIndexAndWaitsForNoWriter)
{
    prepare(u"INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp) VALUES (1, 1, 'A', '1', 1, 'H1')"_s);
    prepare(u"ALTER DATABASE %1 SET lock_timeout = '5s'"_s.arg(pg->databaseName()));
    const QString indexFiles = u"SELECT string_agg(c.relname || '=' || c.relfilenode, ',' ORDER BY c.relname) FROM pg_class c "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'i' AND n.nspname = 'public'"_s;
    QSqlDatabase clerk = otherClerk(u"clerkB"_s);
    auto scalar = [&](const QString &sql) {
        QSqlQuery q = SqlStatement(sql).exec(clerk);
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString before = scalar(indexFiles);
    ASSERT_FALSE(before.isEmpty());

    // The other clerk's one-row update stays open across the whole start.
    SqlStatement(u"BEGIN"_s).exec(clerk);
    SqlStatement(u"UPDATE HroboveMiesta SET Poznamka = 'druhý referent' WHERE ID = 1"_s).exec(clerk);
    startOnOrganisation();
    SqlStatement(u"COMMIT"_s).exec(clerk);

    EXPECT_EQ(scalar(indexFiles), before);
    auto *places = dynamic_cast<CListPage *>(window->listPage(ListPageId::HrobMiesto));
    ASSERT_TRUE(places);
    EXPECT_EQ(places->listRowCount(), 1);
}
