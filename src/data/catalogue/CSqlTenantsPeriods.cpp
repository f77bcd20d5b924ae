/*
 * Builds the SQL for tenants and their lease periods and runs none of it: a method returns
 * statement text with its values listed in the order of the question marks, ready for the caller
 * to execute. Saving goes through the two column builders into an upsert by ID, while the matching
 * name lists tell the placeholder statements which columns count as data. Amounts on a period are
 * derived from other tables by separate updates, so those belong after the period, its payments
 * and its grave places have been written. Where an ID is optional, leaving it empty widens a
 * select to the whole table; elsewhere it goes through requireId.
 */
#include "CSqlTenantsPeriods.h"

namespace {

// The names carry no table prefix, so this list fits only queries that read Lehota alone; joined
// queries below spell the columns out with lh. because ID would be ambiguous. The aliases repeat
// the column names, so a reader finds text, not a date, under PrenajateOd.
const QString kLehotaColumns = QStringLiteral(
    "ID, GetDateInCHAR(PrenajateOd) AS PrenajateOd, GetDateInCHAR(PrenajateDo) AS PrenajateDo, PoplatokNaRok, "
    "GetDateInCHAR(Vystaveni) AS Vystaveni, GetDateInCHAR(Splatnost) AS Splatnost, PracovnaSadzb, Predpis, UhradaSKK, "
    "UhradaEur, ZmluvaID, GetDateTimeInCHAR(ModifyDate) AS ModifyDate");

// The rate sum of a contract's places: the current euro rate (kept as text) of each place's grave type.
// A place whose type has no rate adds nothing; a contract without places gives 0.
const QString kSadzbaZmluvy = QStringLiteral(
    "(SELECT COALESCE(SUM((SELECT CAST(th.SadzbaEUR AS DOUBLE PRECISION) FROM TypHrobov th WHERE th.Typ = hm.HrobTyp)), 0)"
    " FROM HroboveMiesta hm WHERE hm.ZmluvaID = ?)");

} // namespace

// Names the same columns as najomnikColumns, without ID and ModifyDate. A column added there
// belongs here too, since the placeholder count and delete are built from this list.
const QStringList &CSqlTenantsPeriods::najomnikDataColumns()
{
    static const QStringList columns = {
        QStringLiteral("RodCislo1"), QStringLiteral("RodCislo2"), QStringLiteral("MenoPriezvisko"),
        QStringLiteral("Titul"), QStringLiteral("CisloOP"), QStringLiteral("Ulica"), QStringLiteral("SupisneCislo"),
        QStringLiteral("PSC"), QStringLiteral("Obec"), QStringLiteral("OrientacCislo"), QStringLiteral("ICO"),
        QStringLiteral("DIC_ICDPH")};
    return columns;
}

// Kept in step with lehotaColumns. It includes the contract link, which selectLehotaEmthyRowInDB
// has to take out again for its own test.
const QStringList &CSqlTenantsPeriods::lehotaDataColumns()
{
    static const QStringList columns = {
        QStringLiteral("PrenajateOd"), QStringLiteral("PrenajateDo"), QStringLiteral("PoplatokNaRok"),
        QStringLiteral("Vystaveni"), QStringLiteral("Splatnost"), QStringLiteral("PracovnaSadzb"),
        QStringLiteral("Predpis"), QStringLiteral("UhradaSKK"), QStringLiteral("UhradaEur"),
        QStringLiteral("ZmluvaID")};
    return columns;
}

// The ID is left out because upsertById takes it separately. The two house numbers differ in kind:
// SupisneCislo is bound as a number, OrientacCislo as text.
CSqlCatalogueBase::Columns CSqlTenantsPeriods::najomnikColumns(const NajomnikRow &r)
{
    return {
        {QStringLiteral("RodCislo1"), text(r.rodCislo1)},
        {QStringLiteral("RodCislo2"), text(r.rodCislo2)},
        {QStringLiteral("MenoPriezvisko"), text(r.menoPriezvisko)},
        {QStringLiteral("Titul"), text(r.titul)},
        {QStringLiteral("CisloOP"), text(r.cisloOP)},
        {QStringLiteral("Ulica"), text(r.ulica)},
        {QStringLiteral("SupisneCislo"), number(r.supisneCislo)},
        {QStringLiteral("PSC"), text(r.psc)},
        {QStringLiteral("Obec"), text(r.obec)},
        {QStringLiteral("OrientacCislo"), text(r.orientacCislo)},
        {QStringLiteral("ICO"), text(r.ico)},
        {QStringLiteral("DIC_ICDPH"), text(r.dicIcdph)},
    };
}

// PoplatokNaRok is bound as text, but UpdatePracovnaSadzbPredpis multiplies by the stored value,
// so it has to read as a number.
CSqlCatalogueBase::Columns CSqlTenantsPeriods::lehotaColumns(const LehotaRow &r)
{
    return {
        {QStringLiteral("PrenajateOd"), date(r.prenajateOd)},
        {QStringLiteral("PrenajateDo"), date(r.prenajateDo)},
        {QStringLiteral("PoplatokNaRok"), text(r.poplatokNaRok)},
        {QStringLiteral("Vystaveni"), date(r.vystaveni)},
        {QStringLiteral("Splatnost"), date(r.splatnost)},
        {QStringLiteral("PracovnaSadzb"), amount(r.pracovnaSadzb)},
        {QStringLiteral("Predpis"), amount(r.predpis)},
        {QStringLiteral("UhradaSKK"), amount(r.uhradaSkk)},
        {QStringLiteral("UhradaEur"), amount(r.uhradaEur)},
        {QStringLiteral("ZmluvaID"), id(r.zmluvaId)},
    };
}

// --- Tenants ---

SqlScript CSqlTenantsPeriods::InsertIntoNajomnik(const NajomnikRow &row)
{
    // Taken once because both statements need it. The stamp finds contracts through NajomnikID and
    // simply touches no row for a tenant who has none yet.
    const qint64 najomnikId = requireId(row.id, "InsertIntoNajomnik");
    return {
        upsertById(QStringLiteral("Najomnik"), najomnikId, najomnikColumns(row)),
        SqlStatement(QStringLiteral("UPDATE Zmluva SET ModifyDate = CURRENT_TIMESTAMP WHERE NajomnikID = ?"),
                     {najomnikId}),
    };
}

SqlStatement CSqlTenantsPeriods::InsertIntoNajomnikEmptyRow(const OptId &id)
{
    return placeholderInsert(QStringLiteral("Najomnik"), requireId(id, "InsertIntoNajomnikEmptyRow"));
}

SqlStatement CSqlTenantsPeriods::selectNajomnikEmthyRow(const OptId &id)
{
    return placeholderCount(QStringLiteral("Najomnik"), requireId(id, "selectNajomnikEmthyRow"),
                            QStringLiteral("countNajomnik"), najomnikDataColumns());
}

// No ID is passed, so this covers the whole table and not one reserved row; a placeholder still
// waiting for its data is in reach as well.
SqlStatement CSqlTenantsPeriods::deleteFromNajomnikEmpthyRow()
{
    return placeholderDelete(QStringLiteral("Najomnik"), najomnikDataColumns());
}

SqlStatement CSqlTenantsPeriods::getNajomnikMaxID()
{
    return nextId(QStringLiteral("Najomnik"));
}

SqlStatement CSqlTenantsPeriods::SelectNajomnikByID(const OptId &najomnikId)
{
    SqlStatement st(QStringLiteral("SELECT * FROM Najomnik"));
    if (najomnikId) {
        st += SqlStatement(QStringLiteral(" WHERE ID = ?"), {id(najomnikId)});
    }
    return st;
}

// Both halves of the birth number must match exactly. Nothing limits the result to one row, so the
// caller has to expect several IDs, above all when no name is given.
SqlStatement CSqlTenantsPeriods::getNajomnikIDByRodneCisloMenoPriezvisko(const RodneCislo &rodneCislo,
                                                                         const QString &menoPriezvisko)
{
    SqlStatement st(QStringLiteral("SELECT ID FROM Najomnik WHERE RodCislo1 = ? AND RodCislo2 = ?"),
                    {text(rodneCislo.prvaCast), text(rodneCislo.druhaCast)});
    if (!menoPriezvisko.isEmpty()) {
        // Adding a whole statement appends the text and its value together, which keeps the values
        // in the order of the question marks.
        st += SqlStatement(QStringLiteral(" AND MenoPriezvisko = ?"), {menoPriezvisko});
    }
    return st;
}

SqlStatement CSqlTenantsPeriods::SelectViewDataNajomnikByModiFyDate(const QDateTime &modifyDate)
{
    SqlStatement st(QStringLiteral("SELECT * FROM ViewDataNajomnik"));
    // The select has no condition yet, so the keyword handed over is WHERE and not AND.
    appendChangedSince(st, QStringLiteral("WHERE"), QStringLiteral("ModifyDate"), modifyDate);
    return st;
}

// Both numbers must match; a tenant with NULL in either column is not found, because an SQL
// comparison with NULL is never true.
SqlStatement CSqlTenantsPeriods::getNajomnikIDICODIC(const IcoDic &icoDic)
{
    return SqlStatement(QStringLiteral("SELECT ID FROM Najomnik WHERE ICO = ? AND DIC_ICDPH = ?"),
                        {text(icoDic.ico), text(icoDic.dic)});
}

// Gives one row per contract bearing that number, so the same tenant can appear twice if the
// number repeats. A contract without a tenant gives none.
SqlStatement CSqlTenantsPeriods::getNajomnikByZmluvaCislo(const QString &cisloZmluvy)
{
    return SqlStatement(
        QStringLiteral("SELECT nm.* FROM Najomnik nm, Zmluva zml WHERE zml.Cislo = ? AND zml.NajomnikID = nm.ID"),
        {text(cisloZmluvy)});
}

// --- Lease periods ---

SqlStatement CSqlTenantsPeriods::InsertIntoLehota(const LehotaRow &row)
{
    // The row's own rate, amount due and paid sums are written too, so the recalculating updates
    // further down must run after this one or their results are replaced.
    return upsertById(QStringLiteral("Lehota"), requireId(row.id, "InsertIntoLehota"), lehotaColumns(row));
}

SqlStatement CSqlTenantsPeriods::InsertIntoLehotaEmthyRow(const OptId &id)
{
    return placeholderInsert(QStringLiteral("Lehota"), requireId(id, "InsertIntoLehotaEmthyRow"));
}

SqlStatement CSqlTenantsPeriods::selectLehotaEmthyRow(const OptId &id)
{
    return placeholderCount(QStringLiteral("Lehota"), requireId(id, "selectLehotaEmthyRow"),
                            QStringLiteral("countLehota"), lehotaDataColumns());
}

SqlStatement CSqlTenantsPeriods::selectLehotaEmthyRowInDB(const OptId &id, const OptId &zmluvaId,
                                                          const QString &tbName)
{
    // A copy, so the shared static list stays as it is. ZmluvaID is removed because the query
    // compares it with the given contract, and a column cannot equal a value and be NULL at once.
    // ModifyDate is added, so a row that has been stamped no longer counts as empty.
    QStringList empty = lehotaDataColumns();
    empty.removeAll(QStringLiteral("ZmluvaID"));
    empty << QStringLiteral("ModifyDate");
    return SqlStatement(QStringLiteral("SELECT COUNT(*) AS countLehota FROM ") + workingTable(tbName)
                            + QStringLiteral(" WHERE ID = ? AND ZmluvaID = ? AND ") + allNull(empty),
                        {requireId(id, "selectLehotaEmthyRowInDB"), requireId(zmluvaId, "selectLehotaEmthyRowInDB")});
}

SqlStatement CSqlTenantsPeriods::deleteFromLehotaEmpthyRow()
{
    return placeholderDelete(QStringLiteral("Lehota"), lehotaDataColumns());
}

SqlStatement CSqlTenantsPeriods::getLehotaMaxID()
{
    return nextId(QStringLiteral("Lehota"));
}

SqlStatement CSqlTenantsPeriods::SelectLehotaByZmluvaIDAll(const OptId &zmluvaId)
{
    // The raw start date is selected again as dd for sorting: ORDER BY PrenajateOd would pick the
    // text alias. With day-first text, 02.01.2021 would come before 15.03.2019.
    SqlStatement st(QStringLiteral("SELECT ") + kLehotaColumns + QStringLiteral(", PrenajateOd AS dd FROM Lehota lh"));
    if (zmluvaId) {
        st += SqlStatement(QStringLiteral(" WHERE ZmluvaID = ?"), {id(zmluvaId)});
    }
    // The ID settles the order of periods that start on the same day.
    st.sql += QStringLiteral(" ORDER BY dd, ID");
    return st;
}

SqlStatement CSqlTenantsPeriods::SelectLehotaByZmluvaID(const OptId &zmluvaId)
{
    // The start comes back as a date, the other dates as text.
    return SqlStatement(
        QStringLiteral("SELECT lh.ID, lh.PrenajateOd AS PrenajateOd, GetDateInCHAR(lh.PrenajateDo) AS PrenajateDo, "
                       "lh.PoplatokNaRok, GetDateInCHAR(lh.Vystaveni) AS Vystaveni, "
                       "GetDateInCHAR(lh.Splatnost) AS Splatnost, lh.PracovnaSadzb, lh.Predpis, lh.UhradaSKK, "
                       "lh.UhradaEur, lh.ZmluvaID, GetDateTimeInCHAR(lh.ModifyDate) AS ModifyDate "
                       "FROM Lehota lh, Zmluva zml WHERE zml.ID = ? AND lh.ZmluvaID = zml.ID "
                       "ORDER BY lh.PrenajateOd, lh.ID"),
        {requireId(zmluvaId, "SelectLehotaByZmluvaID")});
}

// The inner query gets from the period to its contract only through a payment. If contract 3 has
// periods 5, 7 and 9 and period 7 has a payment, asking for 7 gives 9. Several payments change
// nothing, as IN ignores repeats.
SqlStatement CSqlTenantsPeriods::getMaxIDFromLehotaByPlatUdajeLehotaID(const OptId &lehotaId)
{
    return SqlStatement(
        QStringLiteral("SELECT MAX(ID) AS maxID FROM Lehota WHERE ZmluvaID IN (SELECT lh.ZmluvaID FROM Lehota lh, "
                       "PlatobneUdaje pu WHERE pu.LehotaID = lh.ID AND pu.LehotaID = ?)"),
        {requireId(lehotaId, "getMaxIDFromLehotaByPlatUdajeLehotaID")});
}

SqlStatement CSqlTenantsPeriods::SelectLehotaByID(const OptId &lehotaId)
{
    SqlStatement st(QStringLiteral("SELECT ") + kLehotaColumns + QStringLiteral(" FROM Lehota lh"));
    if (lehotaId) {
        st += SqlStatement(QStringLiteral(" WHERE ID = ?"), {id(lehotaId)});
    }
    return st;
}

// Takes a contract ID. It follows the contract's own LehotaID link, not the period's ZmluvaID, so
// other periods of the contract are left out and a contract with that link empty gives no row.
SqlStatement CSqlTenantsPeriods::SelectLehotaByHroboveMiestoID(const OptId &zmluvaId)
{
    return SqlStatement(
        QStringLiteral("SELECT lh.ID, GetDateInCHAR(lh.PrenajateOd) AS PrenajateOd, "
                       "GetDateInCHAR(lh.PrenajateDo) AS PrenajateDo, lh.PoplatokNaRok, "
                       "GetDateInCHAR(lh.Vystaveni) AS Vystaveni, GetDateInCHAR(lh.Splatnost) AS Splatnost, "
                       "lh.PracovnaSadzb, lh.Predpis, lh.UhradaSKK, lh.UhradaEur, lh.ZmluvaID "
                       "FROM Lehota lh, Zmluva zml WHERE zml.ID = ? AND zml.LehotaID = lh.ID"),
        {requireId(zmluvaId, "SelectLehotaByHroboveMiestoID")});
}

// The sum is computed afresh from the payments, not added to the old value, so repeating it does
// no harm; run it after payments are added, changed or deleted. Payments of 10 and 15.5 give 25.5.
// Without payments SUM yields NULL, not 0.
SqlStatement CSqlTenantsPeriods::UpdateLehotaUhradaEur(const OptId &lehotaId)
{
    const qint64 lid = requireId(lehotaId, "UpdateLehotaUhradaEur");
    return SqlStatement(QStringLiteral("UPDATE Lehota SET UhradaEur = (SELECT SUM(PlatbaEur) FROM PlatobneUdaje "
                                       "WHERE LehotaID = ?) WHERE ID = ?"),
                        {lid, lid});
}

// Works like UpdateLehotaUhradaEur on the other currency column. Neither update touches the
// other's sum.
SqlStatement CSqlTenantsPeriods::UpdateLehotaUhradaSkk(const OptId &lehotaId)
{
    const qint64 lid = requireId(lehotaId, "UpdateLehotaUhradaSkk");
    return SqlStatement(QStringLiteral("UPDATE Lehota SET UhradaSKK = (SELECT SUM(PlatbaSkk) FROM PlatobneUdaje "
                                       "WHERE LehotaID = ?) WHERE ID = ?"),
                        {lid, lid});
}

SqlStatement CSqlTenantsPeriods::UpdatePracovnaSadzbPredpis(const OptId &zmluvaId, const OptId &lehotaId)
{
    const qint64 zid = requireId(zmluvaId, "UpdatePracovnaSadzbPredpis");
    const qint64 lid = requireId(lehotaId, "UpdatePracovnaSadzbPredpis");
    return SqlStatement(QStringLiteral("UPDATE Lehota SET PracovnaSadzb = ") + kSadzbaZmluvy
                            + QStringLiteral(", Predpis = PoplatokNaRok * ") + kSadzbaZmluvy
                            + QStringLiteral(" WHERE ID = ?"),
                        {zid, zid, lid});
}

// The latest end among the contract's other periods. MAX runs on the stored dates and only its
// result becomes text, so the comparison follows the calendar. With period 4 ending in 2020 and
// period 5 in 2030, leaving out 5 gives the 2020 date. One row comes back even when there is no
// other period; MAX is then NULL.
SqlStatement CSqlTenantsPeriods::selectMaxPrenajateDoByZmluvaIDLehotaID(const OptId &zmluvaId,
                                                                        const OptId &lehotaId)
{
    return SqlStatement(
        QStringLiteral("SELECT GetDateInCHAR(MAX(lh.PrenajateDo)) AS MaxPrenajateDo FROM Zmluva zml, Lehota lh "
                       "WHERE zml.ID = ? AND lh.ZmluvaID = zml.ID AND lh.ID <> ?"),
        {requireId(zmluvaId, "selectMaxPrenajateDoByZmluvaIDLehotaID"),
         requireId(lehotaId, "selectMaxPrenajateDoByZmluvaIDLehotaID")});
}
