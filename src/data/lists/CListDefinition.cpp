/*
 * Holds the fixed description of the five lists and turns it into SQL. build() fills one entry per
 * ListKind, of() keeps the result for the life of the program, and the lookups and statement
 * methods read only that shared, constant data. A statement grows from text: sourceWhere() adds a
 * condition to a list's source, changedSinceStatement() joins such pieces for rows to fetch again,
 * and unlistedSinceStatement() uses the negated listing condition for rows to drop. The values
 * bound always follow from the number of "?" in the finished text.
 */
#include "CListDefinition.h"

#include "CControlFields.h"
#include "CService.h"

#include <array>

namespace {

// Field names go through QLatin1String, so they must stay plain ASCII; with slovak left false the
// column is ordered by its plain value.
ListSortKey k(const char *field, bool slovak = false) { return {QLatin1String(field), slovak}; }

// The four keys together order rows by grave position. Having more than one key is also what makes
// ListSort::isPosition() true, so a list must not get another sort with several keys unless it is
// meant as a position.
const QList<ListSortKey> &positionKeys()
{
    static const QList<ListSortKey> keys{k("CintorinCislo"), k("aHrobSekcia"), k("aHrobRad"), k("HrobCislo")};
    return keys;
}

// The title is read as UTF-8 because it carries accents. Without a test given, the search takes
// any text.
ListSearch s(int code, const char *field, const char *title, SearchTest test = SearchTest::Text)
{
    return {code, QLatin1String(field), QString::fromUtf8(title), test};
}

// Keeps the order of the braces, which becomes the order of the columns.
QList<QPair<QString, QString>> titles(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<QPair<QString, QString>> out;
    for (const auto &[f, t] : list)
        out.append({QLatin1String(f), QString::fromUtf8(t)});
    return out;
}

// Places and deceased are listed when the place is free or its contract has no end date.
// A place whose contract changed, found through the place's contract index.
const char *const kContractChanged = "hm.ZmluvaID IN (SELECT ID FROM Zmluva WHERE ModifyDate >= ?)";
// The outer brackets are needed: the text is put after "NOT" and before "AND", where a bare OR
// would bind differently. It reads the aliases hm and zm, so a statement that uses it must join
// both. A place with ZmluvaID 7 is listed while contract 7 exists with ZmlDo NULL; once ZmlDo is
// set, or if no contract 7 is found, it is not.
const char *const kListedPlace = "(hm.ZmluvaID IS NULL OR hm.ZmluvaID = 0 OR (zm.ID IS NOT NULL AND zm.ZmlDo IS NULL))";

// Each entry sits at the index of its ListKind, so the enum, kListCount and the blocks here must
// change together. Within a block the order matters where one field is made from another, as
// source is from unfiltered and listed.
std::array<ListDefinition, kListCount> build()
{
    using T = SearchTest;
    std::array<ListDefinition, kListCount> d{};

    ListDefinition &zml = d[int(ListKind::Zmluva)];
    zml.kind = ListKind::Zmluva;
    zml.copyName = QStringLiteral("tmp_TTempViewDataZmluva");
    zml.create = CControlFields::CreateAdsTableZmluvaEV;
    zml.fill = CControlFields::setAdsTableZmluvaEV;
    zml.fillStatement = CControlFields::fillAdsTableZmluvaEV;
    zml.source = QStringLiteral("SELECT zml.* FROM tbDataZmluva zml");
    // Every row of each contract that changed: one row per grave place replaces the old ones.
    zml.changedSince = zml.source + QStringLiteral(" WHERE zml.ID IN (SELECT ID FROM tbDataZmluva WHERE ModifyDate >= ?)");
    zml.stampTables = {QStringLiteral("tbDataZmluva")};
    zml.idExpr = QStringLiteral("zml.ID");
    // A contract's rows go with any of its rows: those left come back from the source.
    zml.goneRows = {{QStringLiteral("tbDataZmluva"), QStringLiteral("ID IN (%1)")}};
    zml.visible = titles({{"Cislo", "Čislo zmluvy"}, {"ZmlOd", "Zmluva od"}, {"ZmlDo", "Zmluva do"},
                          {"MenoPriezvisko", "Meno nájomníka"}});
    // Each entry reads sort code, keys, search column number. In this list the two numbers differ
    // by two: sort 3 goes with search 1, sort 10 with search 8.
    zml.sorts = {{3, {k("aCislo")}, 1},          {4, {k("ZmlOd")}, 2},           {5, {k("ZmlDo")}, 3},
                 {6, {k("CintorinCislo")}, 4},   {7, {k("HrobSekcia", true)}, 5}, {8, {k("HrobRad", true)}, 6},
                 {9, {k("HrobCislo")}, 7},       {10, {k("MenoPriezvisko", true)}, 8}};
    // A contract has a row per grave place, told apart by the place's position.
    zml.tieBreak = {k("ID"), k("CintorinCislo"), k("HrobSekcia"), k("HrobRad"), k("HrobCislo")};
    // A sort code, not an index into sorts; it must be one of the codes above.
    zml.defaultSort = 3;
    zml.searches = {s(1, "Cislo", "Čislo zmluvy"),          s(2, "ZmlOd", "Zmluva od", T::Date),
                    s(3, "ZmlDo", "Zmluva do", T::Date),    s(4, "CintorinCislo", "Cintorín čislo", T::Digits),
                    s(5, "HrobSekcia", "Hrob sekcia", T::Digits), s(6, "HrobRad", "Hrob rad", T::Digits),
                    s(7, "HrobCislo", "Hrob čislo", T::Digits),   s(8, "MenoPriezvisko", "Meno nájomníka")};
    zml.pollTrail = QStringLiteral(" - TDBServer.setZmluvaEVDatasToAdsTableZmluva2>> ");
    zml.buildTrail = QStringLiteral(" - TDBServer.createAdsTableZmluva2>> ");

    ListDefinition &hm = d[int(ListKind::HrobMiesta)];
    hm.kind = ListKind::HrobMiesta;
    hm.copyName = QStringLiteral("tmp_TempViewDataHroboveMiesta");
    hm.create = CControlFields::CreateAdsTableHrobMiestaEV;
    hm.fill = CControlFields::setAdsTableHrobMiestaEV;
    hm.fillStatement = CControlFields::fillAdsTableHrobMiestaEV;
    // The LEFT JOIN keeps places without a contract, which the listing condition then accepts as
    // free; an inner join would lose them. ZmluvaID is selected because goneRows looks for it in
    // the copy.
    hm.unfiltered = QStringLiteral("SELECT hm.ID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, zm.Cislo, "
                                   "hm.ZmluvaID, hm.ModifyDate FROM HroboveMiesta hm LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID");
    hm.listed = QLatin1String(kListedPlace);
    // Built from the two fields just set, so that the rows listed and the rows reported as
    // unlisted are split by the very same condition.
    hm.source = hm.unfiltered + QStringLiteral(" WHERE ") + hm.listed;
    // A place's row shows its contract's number, and the contract decides whether it is listed, so
    // a change to either one has to fetch the row again.
    hm.changedConditions = {QStringLiteral("hm.ModifyDate >= ?"), QLatin1String(kContractChanged)};
    hm.stampTables = {QStringLiteral("HroboveMiesta"), QStringLiteral("tbDataZmluva")};
    hm.idExpr = QStringLiteral("hm.ID");
    // "%1" takes one placeholder per deleted ID: for two IDs the first condition becomes "ID IN
    // (?,?)". A deleted place is matched by the row's own ID, a deleted contract by the row's
    // ZmluvaID.
    hm.goneRows = {{QStringLiteral("HroboveMiesta"), QStringLiteral("ID IN (%1)")},
                   {QStringLiteral("Zmluva"), QStringLiteral("ZmluvaID IN (%1)")},
                   {QStringLiteral("tbDataZmluva"), QStringLiteral("ZmluvaID IN (%1)")}};
    hm.visible = titles({{"CintorinCislo", "Cintorín čislo"}, {"HrobSekcia", "Hrob sekcia"}, {"HrobRad", "Hrob rad"},
                         {"HrobCislo", "Hrob čislo"}, {"Cislo", "Zmluva číslo"}});
    // The position order has search number -1, which no search below has, so search() gives
    // nullptr for it. The keys aHrobSekcia, aHrobRad and aCislo are not selected by the source:
    // sort keys name columns of the working copy.
    hm.sorts = {{-1, positionKeys(), -1},   {1, {k("CintorinCislo")}, 1}, {2, {k("aHrobSekcia")}, 2},
                {3, {k("aHrobRad")}, 3},    {4, {k("HrobCislo")}, 4},     {5, {k("aCislo")}, 5}};
    // Here -1 is a real code, the position order, and does not mean "no sort".
    hm.defaultSort = -1;
    hm.searches = {s(1, "CintorinCislo", "Cintorín čislo", T::Digits), s(2, "HrobSekcia", "Hrob sekcia"),
                   s(3, "HrobRad", "Hrob rad"), s(4, "HrobCislo", "Hrob čislo", T::Digits),
                   s(5, "Cislo", "Zmluva číslo", T::Digits)};
    hm.pollTrail = QStringLiteral(" - TDBServer.setHrobMiestaEVDatasToAdsTableZmluva>> ");
    hm.buildTrail = QStringLiteral(" - TDBServer.createAdsTableHrobMiesta2>> ");

    ListDefinition &zs = d[int(ListKind::Zosnuly)];
    zs.kind = ListKind::Zosnuly;
    zs.copyName = QStringLiteral("tmp_TempViewDataZosnuly");
    zs.create = CControlFields::CreateAdsTableZosnulyEV;
    zs.fill = CControlFields::setAdsTableZosnulyEV;
    zs.fillStatement = CControlFields::fillAdsTableZosnulyEV;
    // The inner join leaves out a deceased whose grave place does not exist, while the LEFT JOIN
    // keeps those in a place without a contract.
    zs.unfiltered = QStringLiteral("SELECT zs.ID, zs.HroboveMiestoID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, "
                                   "hm.HrobCislo, zs.Meno, zs.Priezvisko, zs.ModifyDate FROM Zosnuly zs "
                                   "JOIN HroboveMiesta hm ON hm.ID = zs.HroboveMiestoID "
                                   "LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID");
    zs.listed = QLatin1String(kListedPlace);
    zs.source = zs.unfiltered + QStringLiteral(" WHERE ") + zs.listed;
    zs.changedConditions = {QStringLiteral("zs.ModifyDate >= ?"), QStringLiteral("hm.ModifyDate >= ?"),
                            QLatin1String(kContractChanged)};
    zs.stampTables = {QStringLiteral("Zosnuly"), QStringLiteral("HroboveMiesta"), QStringLiteral("tbDataZmluva")};
    zs.idExpr = QStringLiteral("zs.ID");
    // These rows carry the place's ID but no ZmluvaID, so a deleted contract is followed through
    // HroboveMiesta to its places and from there to the rows.
    const QString placesOfContracts = QStringLiteral("HroboveMiestoID IN (SELECT ID FROM HroboveMiesta WHERE ZmluvaID IN (%1))");
    zs.goneRows = {{QStringLiteral("Zosnuly"), QStringLiteral("ID IN (%1)")},
                   {QStringLiteral("HroboveMiesta"), QStringLiteral("HroboveMiestoID IN (%1)")},
                   {QStringLiteral("Zmluva"), placesOfContracts},
                   {QStringLiteral("tbDataZmluva"), placesOfContracts}};
    zs.visible = titles({{"CintorinCislo", "Cintorín čislo"}, {"HrobSekcia", "Hrob sekcia"}, {"HrobRad", "Hrob rad"},
                         {"HrobCislo", "Hrob čislo"}, {"Meno", "Meno"}, {"Priezvisko", "Priezvisko"}});
    // Unlike in the grave place list, the position order goes with search 1, the same as sort 2,
    // so two sort codes share one search column.
    zs.sorts = {{-1, positionKeys(), 1},     {2, {k("CintorinCislo")}, 1},  {3, {k("aHrobSekcia")}, 2},
                {4, {k("aHrobRad")}, 3},     {5, {k("HrobCislo")}, 4},      {6, {k("Meno", true)}, 5},
                {7, {k("Priezvisko", true)}, 6}};
    zs.defaultSort = 2;
    zs.searches = {s(1, "CintorinCislo", "Cintorín čislo", T::Digits), s(2, "HrobSekcia", "Hrob sekcia"),
                   s(3, "HrobRad", "Hrob rad"), s(4, "HrobCislo", "Hrob čislo", T::Digits), s(5, "Meno", "Meno"),
                   s(6, "Priezvisko", "Priezvisko")};
    zs.pollTrail = QStringLiteral(" - TFKolvary.setZosnulyEVDatasToAdsTableZosnuly2>> ");
    zs.buildTrail = QStringLiteral(" - TDBServer.createAdsTableZosnuly2>> ");

    ListDefinition &pu = d[int(ListKind::PlatobneUdaje)];
    pu.kind = ListKind::PlatobneUdaje;
    pu.copyName = QStringLiteral("tmp_TempViewDataPlatobneUdaje");
    pu.create = CControlFields::CreateAdsTablePlatobneUdajeEV;
    pu.fill = CControlFields::setAdsTablePlatobneUdajeEV;
    pu.fillStatement = CControlFields::fillAdsTablePlatobneUdajeEV;
    // Inner joins throughout: a payment shows only with its period and that period's contract.
    // With no listing condition set, unlistedSinceStatement() returns an empty statement for this
    // list.
    pu.source = QStringLiteral("SELECT pu.ID, pu.LehotaID, zml.Cislo, zml.ZmlOd, zml.ZmlDo, pu.PlatbaEur, pu.PlatbaSkk, "
                               "lh.Predpis, lh.PrenajateOd, lh.PrenajateDo, pu.ModifyDate FROM PlatobneUdaje pu "
                               "JOIN Lehota lh ON lh.ID = pu.LehotaID JOIN Zmluva zml ON zml.ID = lh.ZmluvaID");
    // Every payment is listed, those of ended contracts too: a contract that ends or opens again
    // renews its payments' rows as a build would show them. A changed period is fetched too.
    pu.changedConditions = {QStringLiteral("pu.ModifyDate >= ?"),
                            QStringLiteral("lh.ZmluvaID IN (SELECT ID FROM Zmluva WHERE ModifyDate >= ?)"),
                            QStringLiteral("pu.LehotaID IN (SELECT ID FROM Lehota WHERE ModifyDate >= ?)")};
    pu.stampTables = {QStringLiteral("PlatobneUdaje"), QStringLiteral("tbDataZmluva"), QStringLiteral("Lehota")};
    pu.idExpr = QStringLiteral("pu.ID");
    // The rows hold LehotaID but no contract ID, so deleted contracts are reached through their
    // periods.
    const QString periodsOfContracts = QStringLiteral("LehotaID IN (SELECT ID FROM Lehota WHERE ZmluvaID IN (%1))");
    pu.goneRows = {{QStringLiteral("PlatobneUdaje"), QStringLiteral("ID IN (%1)")},
                   {QStringLiteral("Lehota"), QStringLiteral("LehotaID IN (%1)")},
                   {QStringLiteral("Zmluva"), periodsOfContracts},
                   {QStringLiteral("tbDataZmluva"), periodsOfContracts}};
    pu.visible = titles({{"Cislo", "Zmluva Cislo"}, {"ZmlOd", "Zmluva od"}, {"ZmlDo", "Zmluva do"},
                         {"PlatbaEur", "Plat[EUR]"}, {"PlatbaSkk", "Plat[SKK]"}, {"Predpis", "Predpis"},
                         {"PrenajateOd", "Prenajate Od"}, {"PrenajateDo", "Prenajate Do"}});
    pu.sorts = {{2, {k("aCislo")}, 2},     {3, {k("ZmlOd")}, 3},       {4, {k("ZmlDo")}, 4},
                {5, {k("PlatbaEur")}, 5},  {6, {k("PlatbaSkk")}, 6},   {7, {k("Predpis")}, 7},
                {8, {k("PrenajateOd")}, 8}, {9, {k("PrenajateDo")}, 9}};
    pu.defaultSort = 2;
    // LehotaID can be searched but has neither a sort nor a visible column: sort(1) gives nullptr
    // and titleOf("LehotaID") an empty text. From 2 on, sort and search numbers are equal.
    pu.searches = {s(1, "LehotaID", "LehotaID", T::Digits), s(2, "Cislo", "Zmluva Cislo", T::Digits),
                   s(3, "ZmlOd", "Zmluva od", T::Date),     s(4, "ZmlDo", "Zmluva do", T::Date),
                   s(5, "PlatbaEur", "Plat[EUR]", T::Number), s(6, "PlatbaSkk", "Plat[SKK]", T::Number),
                   s(7, "Predpis", "Predpis", T::Number),   s(8, "PrenajateOd", "Prenajate Od", T::Date),
                   s(9, "PrenajateDo", "Prenajate Do", T::Date)};
    pu.pollTrail = QStringLiteral(" - TDBServer.setPlatobneUdajeEVDatasToAdsTableadsTablePlatobneUdaje2>> ");
    pu.buildTrail = QStringLiteral(" - TDBServer.createAdsTableadsTablePlatobneUdaje2>> ");

    ListDefinition &nj = d[int(ListKind::Najomnik)];
    nj.kind = ListKind::Najomnik;
    nj.copyName = QStringLiteral("tmp_TempViewDataNajomnik");
    nj.create = CControlFields::CreateAdsTableNajomnikEV;
    nj.fill = CControlFields::setAdsTableNajomnikEV;
    nj.fillStatement = CControlFields::fillAdsTableNajomnikEV;
    // A person's name is kept first name first; the column "Priezvisko a meno" shows it surname first, so
    // that the list sorts, searches and filters by surname. A company (an ICO and no birth number) has a
    // trade name, shown as it is kept: its last word is no surname.
    nj.source = QStringLiteral("SELECT ID, CASE WHEN TRIM(COALESCE(ICO, '')) <> '' "
                               "AND TRIM(REPLACE(COALESCE(RodCislo, ''), '/', '')) = '' THEN MenoPriezvisko "
                               "ELSE TRIM(GetPriezvisko(MenoPriezvisko) || ' ' || GetMeno(MenoPriezvisko)) END AS MenoPriezvisko, "
                               "CisloOP, RodCislo, ICO, DIC_ICDPH, PSC, Obec, Ulica, "
                               "SupisneCislo, OrientacCislo, ModifyDate FROM ViewDataNajomnik");
    nj.changedConditions = {QStringLiteral("ModifyDate >= ?")};
    nj.stampTables = {QStringLiteral("Najomnik")};
    nj.idExpr = QStringLiteral("ID");
    nj.goneRows = {{QStringLiteral("Najomnik"), QStringLiteral("ID IN (%1)")}};
    nj.visible = titles({{"MenoPriezvisko", "Priezvisko a meno"}, {"CisloOP", "Číslo OP"}, {"RodCislo", "Rodné číslo"},
                         {"ICO", "IČO"}, {"DIC_ICDPH", "DIČ/IČ DPH"}, {"PSC", "PSČ"}, {"Obec", "Obec/Mesto"},
                         {"Ulica", "Ulica"}, {"SupisneCislo", "Číslo domu"}, {"OrientacCislo", "Orientačné číslo"}});
    // Codes are counted from the visible columns, so visible must be filled first, and a column
    // put in the middle renumbers those after it. MenoPriezvisko gets 1 and SupisneCislo 9, for
    // sort and search alike.
    int code = 0;
    for (const auto &[field, title] : nj.visible) {
        ++code;
        // Only this column is ordered by its plain value and searched by digits; OrientacCislo
        // stays text with the Slovak order.
        const bool number = field == QLatin1String("SupisneCislo");
        nj.sorts.append({code, {{field, !number}}, code});
        nj.searches.append({code, field, title, number ? SearchTest::Digits : SearchTest::Text});
    }
    nj.defaultSort = 1;
    nj.pollTrail = QStringLiteral(" - TFKolvary.setNajomnikEVDatasToAdsTableadsTableNajomnik>> ");
    nj.buildTrail = QStringLiteral(" - TDBServer.createAdsTableadsTableNajomnik>> ");
    // Runs after all blocks, so a list that set its own keys keeps them. The contract list needs
    // that, since its ID repeats for each grave place; elsewhere the ID settles ties.
    for (ListDefinition &l : d) {
        if (l.tieBreak.isEmpty())
            l.tieBreak = {k("ID")};
    }
    return d;
}

} // namespace

// The array is built at the first call and never changed, so references and the pointers from
// sort() and search() stay valid. The kind is used as an index unchecked.
const ListDefinition &ListDefinition::of(ListKind kind)
{
    static const std::array<ListDefinition, kListCount> all = build();
    return all[int(kind)];
}

// Names follow the enum's order. They can't be derived from the enumerators: HrobMiesta has the
// page name "HrobMiesto".
QString ListDefinition::pageName(ListKind kind)
{
    static const char *const names[] = {"Zmluva", "HrobMiesto", "Zosnuly", "PlatobneUdaje", "Najomnik"};
    return QLatin1String(names[int(kind)]);
}

// Looks up by code, not by position in the list; an unknown code gives nullptr, which the caller
// must test for.
const ListSort *ListDefinition::sort(int code) const
{
    for (const ListSort &s : sorts) {
        if (s.code == code)
            return &s;
    }
    return nullptr;
}

const ListSearch *ListDefinition::search(int searchColumnType) const
{
    for (const ListSearch &s : searches) {
        if (s.searchColumnType == searchColumnType)
            return &s;
    }
    return nullptr;
}

// Case is ignored, so "cislo" finds the title of "Cislo".
QString ListDefinition::titleOf(const QString &field) const
{
    for (const auto &[f, t] : visible) {
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// Whether to add WHERE or AND is decided by the text " WHERE ", so a source must write it in
// capitals with a space on both sides, and must not have it only inside a subquery. A condition
// with an OR at its top level needs its own brackets, or the AND before it would bind to its first
// part alone.
QString ListDefinition::sourceWhere(const QString &condition) const
{
    return source + (source.contains(QLatin1String(" WHERE ")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + condition;
}

SqlStatement ListDefinition::changedSinceStatement(const QDateTime &since) const
{
    // Milliseconds are cut: 12:00:05.700 becomes 12:00:05. With ">=" a row stamped within that
    // second is fetched again rather than missed.
    const QString stamp = since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString sql = changedSince;
    if (sql.isEmpty()) {
        // A UNION of branches rather than one OR: each branch can start from its table's stamp index.
        QStringList branches;
        for (const QString &condition : changedConditions)
            branches << sourceWhere(condition);
        // UNION also removes duplicates, so a row that meets several conditions comes once.
        sql = branches.join(QStringLiteral(" UNION "));
    }
    // One copy of the stamp per "?": the deceased list has three conditions and so binds it three
    // times. A "?" inside a quoted text would be counted too and upset the binding.
    return SqlStatement(sql, QVariantList(sql.count(QLatin1Char('?')), stamp));
}

// Finds, for example, place 12 after its contract got an end date: the contract's stamp is new and
// the listing condition is false, so ID 12 is returned. A changed place that is still listed is
// left to changedSinceStatement().
SqlStatement ListDefinition::unlistedSinceStatement(const QDateTime &since) const
{
    if (listed.isEmpty())
        return {};
    // The listing condition is never NULL (each of its parts tests for NULL first), so NOT is its exact
    // opposite.
    QStringList branches;
    // Starts from unfiltered, since source already demands the listing condition and its negation
    // would then match nothing.
    for (const QString &condition : changedConditions)
        branches << unfiltered + QStringLiteral(" WHERE NOT ") + listed + QStringLiteral(" AND ") + condition;
    const QString sql = QStringLiteral("SELECT ID FROM (") + branches.join(QStringLiteral(" UNION ")) + QStringLiteral(") unlisted");
    return SqlStatement(sql, QVariantList(sql.count(QLatin1Char('?')), since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

// Text accepts anything, even an empty string. The final false is reached only by a value outside
// the enumerators.
bool passesSearchTest(SearchTest test, const QString &text)
{
    switch (test) {
    case SearchTest::Text: return true;
    case SearchTest::Digits: return CService::IsDigit(text);
    case SearchTest::Number: return CService::IsFloat(text);
    case SearchTest::Date: return CService::IsDateFormatEqualsWithSysDateFormat(text);
    }
    return false;
}
