/*
 * Builds SQL text and bound values for the deceased and for payments; it runs nothing itself. A
 * row struct becomes a column list, which upsertById pairs with the row's ID, while the read
 * statements share the select lists at the top. A new row can start as a reservation: a nearly
 * empty row is inserted under an ID and the upsert fills it later, and the data column lists tell
 * the two states apart. Methods that take a table name work on a working table instead.
 */
#include "CSqlDeceasedPayments.h"

namespace {

QVariant real(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Ends before FROM so that the main table and a working table can share it. Dates come back as
// GetDateInCHAR's text under the column's own name, not as date values.
const QString kZosnulySelectList = QStringLiteral(
    "SELECT ID, RodCislo1, RodCislo2, Priezvisko, Meno, Roden, GetDateInCHAR(DatumNarod) AS DatumNarod, NarodRok, "
    "MiestoNarod, PSC, Obec, Ulica, SupisneCislo, OrientacCislo, GetDateInCHAR(DatumUmrtia) AS DatumUmrtia, UmrtRok, "
    "MiestoUmrtia, GetDateInCHAR(DatumUlozenia) AS DatumUlozenia, UlozenRok, NebezpChoroba, Hlbka, SpecHr, "
    "HroboveMiestoID");

// Names both IBAN columns, so a working table read through it must have them even though
// InsertIntoPlatobneUdajeByTbName does not write them.
const QString kPlatbySelectList = QStringLiteral(
    "SELECT ID, LehotaID, RodCislo1, RodCislo2, PlatitelTitul, PlatitelMeno, PlatitelPriezvisko, CisloUctuPlatitela, "
    "KodBankyPlatitela, CisloUctuPrijemcu, KodBankyPrijemcu, VariabilSymbol, PotrvCislo, VypisCislo, "
    "GetDateInCHAR(DatumPlatby) AS DatumPlatby, Poznamka, PlatbaEur, PlatbaSkk, "
    "GetDateTimeInCHAR(ModifyDate) AS ModifyDate, IbanPlatitela, IbanPrijemcu");

// The deceased with their place in the older one-place layout, where Zmluva.HroboveMiestoID names the place:
// those on places that no contract names, and those on places of an open contract.
const QString kZosnulyPlaceColumns = QStringLiteral(
    "SELECT zs.ID, zs.HroboveMiestoID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, zs.Meno, zs.Priezvisko");
// A place whose contracts have all ended fits neither this list nor the next: a contract names it,
// which fails NOT EXISTS here, and none has a NULL ZmlDo, which fails EXISTS there. The string is
// built from kZosnulyPlaceColumns at start-up in order of definition, so it must stay below it.
const QString kZosnulyBezZmluvy = kZosnulyPlaceColumns + QStringLiteral(
    " FROM Zosnuly zs, HroboveMiesta hm WHERE hm.ID = zs.HroboveMiestoID"
    " AND NOT EXISTS (SELECT 1 FROM Zmluva z WHERE z.HroboveMiestoID = hm.ID)");
const QString kZosnulySoZmluvou = kZosnulyPlaceColumns + QStringLiteral(
    " FROM Zosnuly zs, HroboveMiesta hm WHERE hm.ID = zs.HroboveMiestoID"
    " AND EXISTS (SELECT 1 FROM Zmluva zml WHERE zml.HroboveMiestoID = hm.ID AND zml.ZmlDo IS NULL)");

// The payments of open contracts in the older one-place layout.
const QString kPlatbyStaraFrom = QStringLiteral(
    " FROM PlatobneUdaje pu, Lehota lh, HroboveMiesta hm, Zmluva zml"
    " WHERE pu.LehotaID = lh.ID AND hm.ID = lh.HroboveMiestoID AND zml.HroboveMiestoID = hm.ID AND zml.ZmlDo IS NULL");
// Stops before FROM so that selectPlatUdajeByModifyDate can add a column in between. The join in
// kPlatbyStaraFrom gives one row per open contract, so a payment for a place with two open
// contracts appears twice.
const QString kPlatbyStaraColumns = QStringLiteral(
    "SELECT pu.ID, pu.LehotaID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, pu.PlatbaEur, pu.PlatbaSkk, "
    "GetDateInCHAR(lh.PrenajateOd) AS PrenajateOd, GetDateInCHAR(lh.PrenajateDo) AS PrenajateDo");

// None yields an empty string, so the result can be appended without a test. The prefix is for
// joins in which several tables have an ID: "pu." gives ORDER BY pu.ID.
QString orderClause(PlatbyOrder order, const QString &prefix = {})
{
    switch (order) {
    case PlatbyOrder::ById:
        return QStringLiteral(" ORDER BY ") + prefix + QStringLiteral("ID");
    case PlatbyOrder::None:
        break;
    }
    return {};
}

// Adds WHERE, not AND, so the statement must not have one yet, and an ORDER BY has to come
// afterwards. Without an ID the statement stays unfiltered. For LehotaID and 12 it adds WHERE
// LehotaID = ? and binds 12; the column name goes in as SQL text, so it has to be a fixed name.
void whereOptionalId(SqlStatement &st, const QString &column, const OptId &id)
{
    if (!id)
        return;
    st += SqlStatement(QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"), {CSqlCatalogueBase::id(id)});
}

} // namespace

// Holds the same columns as zosnulyColumns and has to grow with it: a row filled only in a column
// missing here would still pass for a reservation.
const QStringList &CSqlDeceasedPayments::zosnulyDataColumns()
{
    static const QStringList columns = {
        QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2"), QStringLiteral("Priezvisko"), QStringLiteral("Meno"),
        QStringLiteral("Roden"), QStringLiteral("DatumNarod"), QStringLiteral("NarodRok"), QStringLiteral("MiestoNarod"),
        QStringLiteral("PSC"), QStringLiteral("Obec"), QStringLiteral("Ulica"), QStringLiteral("SupisneCislo"),
        QStringLiteral("OrientacCislo"), QStringLiteral("DatumUmrtia"), QStringLiteral("UmrtRok"),
        QStringLiteral("MiestoUmrtia"), QStringLiteral("DatumUlozenia"), QStringLiteral("UlozenRok"),
        QStringLiteral("NebezpChoroba"), QStringLiteral("HroboveMiestoID"), QStringLiteral("Hlbka"),
        QStringLiteral("SpecHr")};
    return columns;
}

// The IBANs are not tested: a reservation that only gained an IBAN is still abandoned.
const QStringList &CSqlDeceasedPayments::platobneUdajeDataColumns()
{
    // Has to match what platobneUdajeColumns writes without its IBAN pair. The count and the
    // delete of reservations both use this list, so they agree on what a reservation is.
    static const QStringList columns = {
        QStringLiteral("LehotaID"), QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2"),
        QStringLiteral("PlatitelPriezvisko"), QStringLiteral("PlatitelMeno"), QStringLiteral("PlatitelTitul"),
        QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"), QStringLiteral("CisloUctuPrijemcu"),
        QStringLiteral("KodBankyPrijemcu"), QStringLiteral("VariabilSymbol"), QStringLiteral("PotrvCislo"),
        QStringLiteral("VypisCislo"), QStringLiteral("DatumPlatby"), QStringLiteral("Poznamka"),
        QStringLiteral("PlatbaEur"), QStringLiteral("PlatbaSkk")};
    return columns;
}

// ID is left out because upsertById takes it separately. The birth number halves are text here but
// numbers in platobneUdajeColumns, where 0123 becomes 123, so comparing a deceased with a payer
// needs a conversion.
CSqlCatalogueBase::Columns CSqlDeceasedPayments::zosnulyColumns(const ZosnulyRow &r)
{
    return {
        {QStringLiteral("RodCislo1"), text(r.rodCislo1)},
        {QStringLiteral("RodCislo2"), text(r.rodCislo2)},
        {QStringLiteral("Priezvisko"), text(r.priezvisko)},
        {QStringLiteral("Meno"), text(r.meno)},
        {QStringLiteral("Roden"), text(r.roden)},
        {QStringLiteral("DatumNarod"), date(r.datumNarod)},
        {QStringLiteral("NarodRok"), text(r.narodRok)},
        {QStringLiteral("MiestoNarod"), text(r.miestoNarod)},
        {QStringLiteral("PSC"), text(r.psc)},
        {QStringLiteral("Obec"), text(r.obec)},
        {QStringLiteral("Ulica"), text(r.ulica)},
        {QStringLiteral("SupisneCislo"), number(r.supisneCislo)},
        {QStringLiteral("OrientacCislo"), text(r.orientacCislo)},
        {QStringLiteral("DatumUmrtia"), date(r.datumUmrtia)},
        {QStringLiteral("UmrtRok"), text(r.umrtRok)},
        {QStringLiteral("MiestoUmrtia"), text(r.miestoUmrtia)},
        {QStringLiteral("DatumUlozenia"), date(r.datumUlozenia)},
        {QStringLiteral("UlozenRok"), text(r.ulozenRok)},
        {QStringLiteral("NebezpChoroba"), text(r.nebezpChoroba)},
        {QStringLiteral("HroboveMiestoID"), id(r.hroboveMiestoId)},
        {QStringLiteral("Hlbka"), real(r.hlbka)},
        {QStringLiteral("SpecHr"), text(r.specHr)},
    };
}

CSqlCatalogueBase::Columns CSqlDeceasedPayments::platobneUdajeColumns(const PlatobneUdajeRow &r, bool withIban)
{
    Columns columns = {
        {QStringLiteral("LehotaID"), id(r.lehotaId)},
        {QStringLiteral("RodCislo1"), number(r.rodCislo1)},
        {QStringLiteral("RodCislo2"), number(r.rodCislo2)},
        {QStringLiteral("PlatitelPriezvisko"), text(r.platitelPriezvisko)},
        {QStringLiteral("PlatitelMeno"), text(r.platitelMeno)},
        {QStringLiteral("PlatitelTitul"), text(r.platitelTitul)},
        {QStringLiteral("CisloUctuPlatitela"), text(r.cisloUctuPlatitela)},
        {QStringLiteral("KodBankyPlatitela"), text(r.kodBankyPlatitela)},
        {QStringLiteral("CisloUctuPrijemcu"), text(r.cisloUctuPrijemcu)},
        {QStringLiteral("KodBankyPrijemcu"), text(r.kodBankyPrijemcu)},
        {QStringLiteral("VariabilSymbol"), text(r.variabilSymbol)},
        {QStringLiteral("PotrvCislo"), text(r.potrvCislo)},
        {QStringLiteral("VypisCislo"), text(r.vypisCislo)},
        {QStringLiteral("DatumPlatby"), date(r.datumPlatby)},
        {QStringLiteral("Poznamka"), text(r.poznamka)},
        {QStringLiteral("PlatbaEur"), amount(r.platbaEur)},
        {QStringLiteral("PlatbaSkk"), amount(r.platbaSkk)},
    };
    // Without the flag the IBAN columns are absent from the statement. Passing empty IBANs is not
    // the same, as those would still be written.
    if (withIban) {
        columns << Column{QStringLiteral("IbanPlatitela"), text(r.ibanPlatitela)}
                << Column{QStringLiteral("IbanPrijemcu"), text(r.ibanPrijemcu)};
    }
    return columns;
}

// --- Deceased ---

SqlStatement CSqlDeceasedPayments::InsertIntoZosnulyByAll(const ZosnulyRow &row)
{
    return upsertById(QStringLiteral("Zosnuly"), requireId(row.id, "InsertIntoZosnulyByAll"), zosnulyColumns(row));
}

SqlStatement CSqlDeceasedPayments::InsertIntoZosnulyEmpthyRow(const OptId &id)
{
    return placeholderInsert(QStringLiteral("Zosnuly"), requireId(id, "InsertIntoZosnulyEmpthyRow"));
}

SqlStatement CSqlDeceasedPayments::selectZosnulyEmpthyRow(const OptId &id)
{
    return placeholderCount(QStringLiteral("Zosnuly"), requireId(id, "selectZosnulyEmpthyRow"),
                            QStringLiteral("countZosnuly"), zosnulyDataColumns());
}

SqlStatement CSqlDeceasedPayments::deleteFromZosnulyEmpthyRow()
{
    return placeholderDelete(QStringLiteral("Zosnuly"), zosnulyDataColumns());
}

SqlStatement CSqlDeceasedPayments::getZosnulyMaxID()
{
    return nextId(QStringLiteral("Zosnuly"));
}

// Gives the same statement as getZosnulyMaxID, the next ID and not a number of rows. For a row
// count, call SelectPocetZosnulyByHroboveMiestoID with an empty ID.
SqlStatement CSqlDeceasedPayments::SelectPocetZosnuly()
{
    return nextId(QStringLiteral("Zosnuly"));
}

// Reserved rows have no HroboveMiestoID, so they are counted only when the ID is empty and the
// filter is left out.
SqlStatement CSqlDeceasedPayments::SelectPocetZosnulyByHroboveMiestoID(const OptId &hroboveMiestoId)
{
    SqlStatement st(QStringLiteral("SELECT COUNT(*) AS countZosnuly FROM Zosnuly"));
    whereOptionalId(st, QStringLiteral("HroboveMiestoID"), hroboveMiestoId);
    return st;
}

SqlStatement CSqlDeceasedPayments::SelectZosnulyByHroboveMiestoID(const OptId &hroboveMiestoId)
{
    SqlStatement st(kZosnulySelectList + QStringLiteral(" FROM Zosnuly"));
    whereOptionalId(st, QStringLiteral("HroboveMiestoID"), hroboveMiestoId);
    // In the order they were entered, whichever index the database reads them by.
    return st + QStringLiteral(" ORDER BY ID");
}

// A table name cannot be a bound parameter, so it passes through workingTable before it joins the
// text. There is no ORDER BY here, so callers must not count on a row order.
SqlStatement CSqlDeceasedPayments::SelectZosnulyByHroboveMiestoID2(const OptId &hroboveMiestoId,
                                                                   const QString &tbName)
{
    SqlStatement st(kZosnulySelectList + QStringLiteral(" FROM ") + workingTable(tbName));
    whereOptionalId(st, QStringLiteral("HroboveMiestoID"), hroboveMiestoId);
    return st;
}

// Wraps the wanted branches in one derived table so that a single sort covers both. The branches
// cannot share a row, since one requires a place without contracts and the other a place with an
// open one.
SqlStatement CSqlDeceasedPayments::SelectZosnulyByIDToKolvary(bool sOtvorenouZmluvou, bool bezZmluvy,
                                                              ZosnulyOrder orderby)
{
    QStringList parts;
    if (bezZmluvy)
        parts << kZosnulyBezZmluvy;
    if (sOtvorenouZmluvou)
        parts << kZosnulySoZmluvou;
    // With both flags false an empty join would leave FROM (), which is not valid; WHERE 1 = 0
    // gives the same columns and no rows.
    if (parts.isEmpty())
        parts << kZosnulyPlaceColumns + QStringLiteral(" FROM Zosnuly zs, HroboveMiesta hm WHERE 1 = 0");
    QString sql = QStringLiteral("SELECT DISTINCT jjj.* FROM (") + parts.join(QStringLiteral(" UNION ALL "))
        + QStringLiteral(") jjj");
    // Both sorts end with the ID, so people with equal names or in the same place keep a fixed
    // order. A sort column must come from kZosnulyPlaceColumns, because SELECT DISTINCT can sort
    // only by what it selects.
    switch (orderby) {
    case ZosnulyOrder::ByName:
        sql += QStringLiteral(" ORDER BY jjj.Priezvisko, jjj.Meno, jjj.ID");
        break;
    case ZosnulyOrder::ByPlace:
        sql += QStringLiteral(" ORDER BY jjj.CintorinCislo, jjj.HrobSekcia, jjj.HrobRad, jjj.HrobCislo, jjj.ID");
        break;
    case ZosnulyOrder::None:
        break;
    }
    return SqlStatement(sql);
}

// Matches the list with both flags set. With 3 deceased on places without a contract, 4 on places
// with an open one and 2 where all contracts have ended, it gives 7.
SqlStatement CSqlDeceasedPayments::SelectPocetZosnulyByIDToKolvary()
{
    return SqlStatement(QStringLiteral("SELECT COUNT(DISTINCT jjj.ID) AS pocetZosnuly FROM (") + kZosnulyBezZmluvy
                        + QStringLiteral(" UNION ALL ") + kZosnulySoZmluvou + QStringLiteral(") jjj"));
}

SqlStatement CSqlDeceasedPayments::selectMaxDateUlozenByHrobMiestoID(const OptId &hroboveMiestoId)
{
    // Uses the year of the full date, or UlozenRok when there is no date. SUBSTR reads characters
    // 7 to 10, so GetDateInCHAR must put the year there: 24.05.1998 gives 1998, and a second
    // person with only UlozenRok 2003 makes the result 2003. The comparison is on text, which
    // follows numeric order only for years of equal length. A place without deceased gives one row
    // holding NULL.
    return SqlStatement(
        QStringLiteral("SELECT MAX(CASE WHEN zsn.DatumUlozenia IS NULL THEN zsn.UlozenRok"
                       " ELSE SUBSTR(GetDateInCHAR(zsn.DatumUlozenia), 7, 4) END) AS MaxDateUlozen"
                       " FROM Zosnuly zsn WHERE zsn.HroboveMiestoID = ?"),
        {requireId(hroboveMiestoId, "selectMaxDateUlozenByHrobMiestoID")});
}

// --- Payments ---

SqlStatement CSqlDeceasedPayments::InsertIntoPlatobneUdajeByAll(const PlatobneUdajeRow &row)
{
    return upsertById(QStringLiteral("PlatobneUdaje"), requireId(row.id, "InsertIntoPlatobneUdajeByAll"),
                      platobneUdajeColumns(row));
}

SqlStatement CSqlDeceasedPayments::InsertIntoPlatobneUdajeEmptyRow(const OptId &id)
{
    return placeholderInsert(QStringLiteral("PlatobneUdaje"), requireId(id, "InsertIntoPlatobneUdajeEmptyRow"));
}

SqlStatement CSqlDeceasedPayments::selectPlatUdajeEmpthyRow(const OptId &id)
{
    return placeholderCount(QStringLiteral("PlatobneUdaje"), requireId(id, "selectPlatUdajeEmpthyRow"),
                            QStringLiteral("countPlatobneUdaje"), platobneUdajeDataColumns());
}

SqlStatement CSqlDeceasedPayments::deleteFromPlatobneUdajeEmpthyRow()
{
    return placeholderDelete(QStringLiteral("PlatobneUdaje"), platobneUdajeDataColumns());
}

SqlStatement CSqlDeceasedPayments::getPlatobneUdajeMaxID()
{
    return nextId(QStringLiteral("PlatobneUdaje"));
}

SqlStatement CSqlDeceasedPayments::getPlatUdateIDIFExsistOnlyOneTable()
{
    return nextId(QStringLiteral("PlatobneUdaje"));
}

SqlStatement CSqlDeceasedPayments::SelectPlatobneUdajeByLehotaID(const OptId &lehotaId, PlatbyOrder orderby)
{
    SqlStatement st(kPlatbySelectList + QStringLiteral(" FROM PlatobneUdaje"));
    whereOptionalId(st, QStringLiteral("LehotaID"), lehotaId);
    // The order clause carries no values, so extending the text alone is enough; it has to follow
    // the filter.
    st.sql += orderClause(orderby);
    return st;
}

SqlStatement CSqlDeceasedPayments::SelectPlatobneUdajeByLehotaID2(const OptId &lehotaId, PlatbyOrder orderby,
                                                                  const QString &tbName)
{
    SqlStatement st(kPlatbySelectList + QStringLiteral(" FROM ") + workingTable(tbName));
    whereOptionalId(st, QStringLiteral("LehotaID"), lehotaId);
    st.sql += orderClause(orderby);
    return st;
}

SqlStatement CSqlDeceasedPayments::InsertIntoPlatobneUdajeByTbName(const PlatobneUdajeRow &row,
                                                                   const QString &tbName)
{
    return upsertById(workingTable(tbName), requireId(row.id, "InsertIntoPlatobneUdajeByTbName"),
                      platobneUdajeColumns(row, false));
}

SqlStatement CSqlDeceasedPayments::selectPlatUdajeByModifyDate(const QDateTime &modifyDate)
{
    SqlStatement st(kPlatbyStaraColumns + QStringLiteral(", pu.ModifyDate AS ModifyDate") + kPlatbyStaraFrom);
    // Joined with AND because kPlatbyStaraFrom has already opened the WHERE.
    appendChangedSince(st, QStringLiteral("AND"), QStringLiteral("pu.ModifyDate"), modifyDate);
    return st;
}

SqlStatement CSqlDeceasedPayments::selectPlatUdajeBy(PlatbyOrder orderby)
{
    return SqlStatement(kPlatbyStaraColumns + kPlatbyStaraFrom + orderClause(orderby, QStringLiteral("pu.")));
}

SqlStatement CSqlDeceasedPayments::SelectViewDataZosnulyBymodifyDateToKolvary(const QDateTime &modifyDate)
{
    return viewChangedSince(QStringLiteral("viewDataZosnuly"), modifyDate);
}

// Reads a database view by name, so its columns and joins are set in the database and not by the
// kPlatbyStara strings.
SqlStatement CSqlDeceasedPayments::selectViewDataPlatUdajeByModifyDate(const QDateTime &modifyDate)
{
    return viewChangedSince(QStringLiteral("viewDataPlatobneUdaje"), modifyDate);
}
