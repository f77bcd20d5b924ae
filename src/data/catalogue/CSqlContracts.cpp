/*
 * Builds the SQL for contracts (Zmluva) and their Vypoved rows, leaving execution to the caller.
 * Both tables can be filled in steps: read the next ID, insert a row holding only that ID, then
 * overwrite it through the upsert; rows left unfilled are removed together. The reads follow two
 * layouts: in one the grave place points to its contract (hm.ZmluvaID), in the other the contract
 * points to the grave place (zm.HroboveMiestoID).
 */
#include "CSqlContracts.h"

namespace {
const QString kZmluva = QStringLiteral("Zmluva");
const QString kVypoved = QStringLiteral("Vypoved");

// Shared by the count and the delete, so that both judge by the same columns whether a row is
// still a bare reservation.
const QStringList &zmluvaDataColumns()
{
    static const QStringList c = {QStringLiteral("Cislo"), QStringLiteral("NajomnikID"), QStringLiteral("LehotaID"),
                                  QStringLiteral("ZmlOd"), QStringLiteral("ZmlDo")};
    return c;
}

const QStringList &vypovedDataColumns()
{
    static const QStringList c = {QStringLiteral("ZmlID"), QStringLiteral("Dovod")};
    return c;
}

// Stops before FROM so that a caller can append further columns first; the FROM clause that
// follows must name Zmluva as zm.
const QString kContractColumns = QStringLiteral(
    "SELECT zm.ID, zm.Cislo, zm.NajomnikID, zm.LehotaID, GetDateInCHAR(zm.ZmlOd) AS ZmlOd,"
    " GetDateInCHAR(zm.ZmlDo) AS ZmlDo, GetDateTimeInCHAR(zm.ModifyDate) AS ModifyDate");

const QString kOlderLayoutList = QStringLiteral(
    "SELECT zm.ID, zm.NajomnikID, zm.HroboveMiestoID, zm.Cislo, GetDateInCHAR(zm.ZmlOd) AS ZmlOd,"
    " GetDateInCHAR(zm.ZmlDo) AS ZmlDo, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo,"
    " nm.MenoPriezvisko, GetDateInCHAR(lh.PrenajateOd) AS PrenajateOd, GetDateInCHAR(lh.PrenajateDo) AS PrenajateDo,"
    " lh.PracovnaSadzb, lh.UhradaSKK, lh.UhradaEur");
// Ends inside WHERE, so further conditions continue with AND. These are inner joins: a contract
// without a grave place or a tenant, or whose grave place has no lease period, drops out of the
// list.
const QString kOlderLayoutFrom = QStringLiteral(
    " FROM Zmluva zm, HroboveMiesta hm, Najomnik nm, Lehota lh"
    " WHERE zm.HroboveMiestoID = hm.ID AND nm.ID = zm.NajomnikID AND hm.LehotaID = lh.ID");
} // namespace

CSqlCatalogueBase::Columns CSqlContracts::zmluvaColumns(const ZmluvaRow &row)
{
    return {{QStringLiteral("Cislo"), text(row.cislo)},
            {QStringLiteral("NajomnikID"), id(row.najomnikID)},
            {QStringLiteral("LehotaID"), id(row.lehotaID)},
            {QStringLiteral("ZmlOd"), date(row.zmlOd)},
            {QStringLiteral("ZmlDo"), date(row.zmlDo)}};
}

// An empty field clears the stored value when the row exists, so the whole row is passed.
// Hotovosti, VarSymb, Iban and Bic are not among the columns written.
SqlStatement CSqlContracts::InsertIntoZmluva(const ZmluvaRow &row)
{
    return upsertById(kZmluva, requireId(row.id, "InsertIntoZmluva"), zmluvaColumns(row));
}

SqlStatement CSqlContracts::InsertIntoZmluvaEmthyRow(const OptId &id)
{
    return placeholderInsert(kZmluva, requireId(id, "InsertIntoZmluvaEmthyRow"));
}

SqlStatement CSqlContracts::selectCountZmluvaEmthyRow(const OptId &id)
{
    return placeholderCount(kZmluva, requireId(id, "selectCountZmluvaEmthyRow"), QStringLiteral("num"),
                            zmluvaDataColumns());
}

SqlStatement CSqlContracts::deleteFromZmluvaEmpthyRow()
{
    return placeholderDelete(kZmluva, zmluvaDataColumns());
}

// With 41 as the largest ID this gives 42. Reading it holds nothing; the ID is taken once
// InsertIntoZmluvaEmthyRow() has stored its row.
SqlStatement CSqlContracts::getZmluvaMaxID()
{
    return nextId(kZmluva);
}

SqlStatement CSqlContracts::selectZmluvaByHroboveMiestoID(const OptId &hroboveMiestoId)
{
    return SqlStatement(kContractColumns
                            + QStringLiteral(" FROM Zmluva zm, HroboveMiesta hm WHERE zm.ID = hm.ZmluvaID AND hm.ID = ?"),
                        {requireId(hroboveMiestoId, "selectZmluvaByHroboveMiestoID")});
}

// The join also filters: a contract that no grave place points to gives no row, and one shared by
// two grave places gives two.
SqlStatement CSqlContracts::selectZmluvaByZmluvaID(const OptId &zmluvaId)
{
    return SqlStatement(kContractColumns
                            + QStringLiteral(", zm.Hotovosti, zm.VarSymb, zm.Iban, zm.Bic"
                                             " FROM Zmluva zm, HroboveMiesta hm WHERE zm.ID = hm.ZmluvaID AND zm.ID = ?"),
                        {requireId(zmluvaId, "selectZmluvaByZmluvaID")});
}

// Counts the other contracts that use the number; the contract's own row is left out by its ID. An
// empty number is bound as NULL, which equals nothing, so the count is 0.
SqlStatement CSqlContracts::selectEqualsZmlCislo(const QString &cislo, const OptId &id)
{
    return SqlStatement(QStringLiteral("SELECT COUNT(Cislo) AS num FROM Zmluva WHERE Cislo = ? AND ID <> ?"),
                        {text(cislo), requireId(id, "selectEqualsZmlCislo")});
}

SqlStatement CSqlContracts::selectVypovedByZmlID(const OptId &zmluvaId)
{
    return SqlStatement(QStringLiteral("SELECT vp.ID, vp.ZmlID, vp.Dovod, vp.DovodInt,"
                                       " GetDateTimeInCHAR(vp.ModifyDate) AS ModifyDate"
                                       " FROM Vypoved vp, Zmluva zml WHERE vp.ZmlID = zml.ID AND zml.ID = ?"),
                        {requireId(zmluvaId, "selectVypovedByZmlID")});
}

SqlStatement CSqlContracts::getVypovedMaxID()
{
    return nextId(kVypoved);
}

SqlStatement CSqlContracts::InsertIntoVypoved(const VypovedRow &row)
{
    return upsertById(kVypoved, requireId(row.id, "InsertIntoVypoved"),
                      {{QStringLiteral("ZmlID"), id(row.zmlID)},
                       {QStringLiteral("Dovod"), text(row.dovod)},
                       {QStringLiteral("DovodInt"), number(row.dovodInt)}});
}

SqlStatement CSqlContracts::InsertIntoVypovedEmpthyRow(const OptId &id)
{
    return placeholderInsert(kVypoved, requireId(id, "InsertIntoVypovedEmpthyRow"));
}

SqlStatement CSqlContracts::selectVypovedEmpthyRow(const OptId &id)
{
    return placeholderCount(kVypoved, requireId(id, "selectVypovedEmpthyRow"), QStringLiteral("countVypoved"),
                            vypovedDataColumns());
}

SqlStatement CSqlContracts::deleteFromVypovedEmpthyRow()
{
    return placeholderDelete(kVypoved, vypovedDataColumns());
}

// The enums choose among fixed texts, so nothing needs binding; Open with Cislo ends in "AND
// zm.ZmlDo IS NULL ORDER BY zm.Cislo". A new order needs its own case, or the text stops after
// ORDER BY and is not valid SQL.
SqlStatement CSqlContracts::selectZmulva(ZmluvaStateFilter zmldo, ZmluvaListOrder orderby)
{
    QString sql = kOlderLayoutList + kOlderLayoutFrom;
    switch (zmldo) {
    case ZmluvaStateFilter::All: break;
    case ZmluvaStateFilter::Open: sql += QStringLiteral(" AND zm.ZmlDo IS NULL"); break;
    case ZmluvaStateFilter::Ended: sql += QStringLiteral(" AND zm.ZmlDo IS NOT NULL"); break;
    }
    sql += QStringLiteral(" ORDER BY ");
    switch (orderby) {
    case ZmluvaListOrder::ID: sql += QStringLiteral("zm.ID"); break;
    case ZmluvaListOrder::Cislo: sql += QStringLiteral("zm.Cislo"); break;
    case ZmluvaListOrder::MenoPriezvisko: sql += QStringLiteral("nm.MenoPriezvisko"); break;
    // The zm. prefix matters: a bare ZmlOd would mean the display text of the select list, which
    // sorts by day of the month first.
    case ZmluvaListOrder::ZmlOd: sql += QStringLiteral("zm.ZmlOd"); break;
    case ZmluvaListOrder::ZmlDo: sql += QStringLiteral("zm.ZmlDo"); break;
    case ZmluvaListOrder::Position:
        sql += QStringLiteral("hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo");
        break;
    }
    return SqlStatement(sql);
}

SqlStatement CSqlContracts::selectZmulvaByModifyDate(const QDateTime &modifyDate)
{
    SqlStatement st(kOlderLayoutList + QStringLiteral(", GetDateTimeInCHAR(zm.ModifyDate) AS ModifyDate")
                    + kOlderLayoutFrom);
    appendChangedSince(st, QStringLiteral("AND"), QStringLiteral("zm.ModifyDate"), modifyDate);
    return st;
}

SqlStatement CSqlContracts::selectViewDataZmluvaByModifyDate(const QDateTime &modifyDate)
{
    return viewChangedSince(QStringLiteral("ViewDataZmluva"), modifyDate);
}

// A grave place ID that does not exist gives one row with 0, not an empty result.
SqlStatement CSqlContracts::selectPocetZmluvaByHroboveMiestoID(const OptId &hroboveMiestoId)
{
    return SqlStatement(QStringLiteral("SELECT COUNT(ID) AS countZmluv FROM Zmluva zm WHERE zm.HroboveMiestoID IN"
                                       " (SELECT ID FROM HroboveMiesta WHERE ID = ?)"),
                        {requireId(hroboveMiestoId, "selectPocetZmluvaByHroboveMiestoID")});
}

SqlStatement CSqlContracts::selectZmluvaByID(const OptId &id)
{
    return SqlStatement(QStringLiteral("SELECT * FROM Zmluva WHERE ID = ?"), {requireId(id, "selectZmluvaByID")});
}

SqlStatement CSqlContracts::selectZmluvaByZmlID(const OptId &id)
{
    SqlStatement st(QStringLiteral("SELECT ID, Cislo, NajomnikID, HroboveMiestoID, GetDateInCHAR(ZmlOd) AS ZmlOd,"
                                   " GetDateInCHAR(ZmlDo) AS ZmlDo FROM Zmluva zm"));
    // An empty ID lists all contracts here, whereas selectZmluvaByID() throws on it.
    if (id) {
        st += SqlStatement(QStringLiteral(" WHERE ID = ?"), {*id});
    }
    return st;
}

// An empty number is bound as NULL and finds nothing; a contract with several Vypoved rows gives
// one Dovod for each.
SqlStatement CSqlContracts::selectDovodByZmluvaCislo(const QString &cislo)
{
    return SqlStatement(
        QStringLiteral("SELECT Dovod FROM Vypoved vp, Zmluva zml WHERE zml.Cislo = ? AND vp.ZmlID = zml.ID"),
        {text(cislo)});
}
