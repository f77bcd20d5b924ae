/*
 * Builds the statements for grave places, for the tables tied to them and for ID lookups by
 * cemetery or grave type; nothing is executed here. The lookups nest: a selector holds one
 * condition with its value, placeIds or contractIds wraps it, and the period, payment, notice and
 * deceased lookups wrap those, the value travelling along. Contracts are found through
 * HroboveMiesta.ZmluvaID, except in the older-layout counts, which use HroboveMiestoID. Place rows
 * can be reserved under an ID first and filled by the upsert later.
 */
#include "CSqlGravePlaces.h"

namespace {
const QString kHroboveMiesta = QStringLiteral("HroboveMiesta");

// hrobPicture is tested although hroboveMiestoColumns does not write it: a place that has only a
// picture, or only a contract link, is no longer an unfilled reservation.
const QStringList &placeDataColumns()
{
    static const QStringList c = {
        QStringLiteral("CintorinCislo"), QStringLiteral("HrobCislo"), QStringLiteral("HrobRad"),
        QStringLiteral("HrobSekcia"), QStringLiteral("HrobTyp"), QStringLiteral("Poznamka"),
        QStringLiteral("VojnovyHrob"), QStringLiteral("Pamiatka"), QStringLiteral("PocetPochov"),
        QStringLiteral("hrobPicture"), QStringLiteral("ZmluvaID")};
    return c;
}

// Places of one cemetery or of one grave type, as the inner select of the lookups: a condition that
// carries its value.
using PlaceSelector = SqlStatement;

PlaceSelector byCemetery(qint64 cintorinCislo)
{
    return {QStringLiteral("CintorinCislo = ?"), {cintorinCislo}};
}

PlaceSelector byType(const QString &hrobTyp)
{
    return {QStringLiteral("HrobTyp = ?"), {CSqlCatalogueBase::text(hrobTyp)}};
}

SqlStatement placeIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM HroboveMiesta WHERE ") + s;
}

// Selecting from Zmluva with IN gives each contract once and ignores places without one. If
// contract 8 holds places 21 and 22 in the cemetery, the inner select yields 8 twice and the
// result has it once. One matching place is enough, so a contract that also holds places elsewhere
// is included.
SqlStatement contractIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM Zmluva WHERE ID IN (SELECT ZmluvaID FROM HroboveMiesta WHERE ") + s
           + QStringLiteral(")");
}

SqlStatement periodIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM Lehota WHERE ZmluvaID IN (") + contractIds(s) + QStringLiteral(")");
}

// Nests four selects. For cemetery 3 it takes the places with CintorinCislo 3, their contracts,
// the periods of those contracts and the payments of those periods, with 3 as the only bound
// value.
SqlStatement paymentIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM PlatobneUdaje WHERE LehotaID IN (") + periodIds(s) + QStringLiteral(")");
}

// Goes from the place straight to the deceased, so people on places without a contract are found
// too.
SqlStatement deceasedIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM Zosnuly WHERE HroboveMiestoID IN (") + placeIds(s) + QStringLiteral(")");
}

// A notice whose ZmlID is still NULL matches no contract and is left out.
SqlStatement noticeIds(const PlaceSelector &s)
{
    return QStringLiteral("SELECT ID FROM Vypoved WHERE ZmlID IN (") + contractIds(s) + QStringLiteral(")");
}

// Follows Zmluva.HroboveMiestoID, while contractIds follows HroboveMiesta.ZmluvaID. The two read
// different links, so this count need not equal the number of IDs contractIds finds.
SqlStatement olderLayoutContractCount(const PlaceSelector &s)
{
    return QStringLiteral("SELECT COUNT(*) AS countZmluva FROM Zmluva WHERE HroboveMiestoID IN (") + placeIds(s)
           + QStringLiteral(")");
}

SqlStatement deceasedCount(const PlaceSelector &s)
{
    return QStringLiteral("SELECT COUNT(*) AS countZosnuly FROM Zosnuly WHERE HroboveMiestoID IN (") + placeIds(s)
           + QStringLiteral(")");
}

// Two IN lists are open when placeIds is added, hence the two closing brackets. The period is tied
// to the place directly, not through its contract.
SqlStatement olderLayoutPaymentCount(const PlaceSelector &s)
{
    return QStringLiteral("SELECT COUNT(*) AS countPlatUdaje FROM PlatobneUdaje WHERE LehotaID IN"
                          " (SELECT ID FROM Lehota WHERE HroboveMiestoID IN (")
           + placeIds(s) + QStringLiteral("))");
}

} // namespace

// Only the first condition uses the keyword: pass WHERE for a statement that has none yet, AND to
// extend one. The alias must bring its own dot, as in "hm.", or be empty.
void CSqlGravePlaces::appendPosition(SqlStatement &st, const QString &keyword, const QString &alias,
                                     const HrobPosition &p)
{
    appendEquals(st, keyword, alias + QStringLiteral("CintorinCislo"), number(p.cintorinCislo));
    appendEquals(st, QStringLiteral("AND"), alias + QStringLiteral("HrobSekcia"), text(p.hrobSekcia));
    appendEquals(st, QStringLiteral("AND"), alias + QStringLiteral("HrobRad"), text(p.hrobRad));
    appendEquals(st, QStringLiteral("AND"), alias + QStringLiteral("HrobCislo"), number(p.hrobCislo));
}

SqlStatement CSqlGravePlaces::contractPlaceInsert(const QString &table, const ContractPlaceRow &row,
                                                  const char *operation)
{
    // Called for its check alone; the ID is written through contractPlaceColumns, which lists it
    // as a column.
    requireId(row.id, operation);
    return insertRow(table, contractPlaceColumns(row));
}

// Serves both DodatokHrobMiesta and HrobMiestaTlacZmluva, so a column added here must exist in
// each. An empty Sadzba is sent as a null of type double, which keeps it apart from a rate of 0.
CSqlCatalogueBase::Columns CSqlGravePlaces::contractPlaceColumns(const ContractPlaceRow &row)
{
    return {{QStringLiteral("ID"), id(row.id)},
            {QStringLiteral("ZmluvaID"), id(row.zmluvaID)},
            {QStringLiteral("CintorinCislo"), number(row.position.cintorinCislo)},
            {QStringLiteral("HrobSekcia"), text(row.position.hrobSekcia)},
            {QStringLiteral("HrobRad"), text(row.position.hrobRad)},
            {QStringLiteral("HrobCislo"), number(row.position.hrobCislo)},
            {QStringLiteral("HrobTyp"), text(row.hrobTyp)},
            {QStringLiteral("Sadzba"), row.sadzba ? QVariant(*row.sadzba) : QVariant(QMetaType::fromType<double>())}};
}

// hrobPicture is left out, so saving a place does not touch its picture. ZmluvaID is written each
// time: a caller that changes only other fields must still fill in the current contract, or the
// link is overwritten.
CSqlCatalogueBase::Columns CSqlGravePlaces::hroboveMiestoColumns(const HroboveMiestoRow &row)
{
    return {{QStringLiteral("CintorinCislo"), number(row.position.cintorinCislo)},
            {QStringLiteral("HrobCislo"), number(row.position.hrobCislo)},
            {QStringLiteral("HrobRad"), text(row.position.hrobRad)},
            {QStringLiteral("HrobSekcia"), text(row.position.hrobSekcia)},
            {QStringLiteral("HrobTyp"), text(row.hrobTyp)},
            {QStringLiteral("Poznamka"), text(row.poznamka)},
            {QStringLiteral("VojnovyHrob"), logical(row.vojnovyHrob)},
            {QStringLiteral("Pamiatka"), logical(row.pamiatka)},
            {QStringLiteral("PocetPochov"), number(row.pocetPochov)},
            {QStringLiteral("ZmluvaID"), id(row.zmluvaID)}};
}

SqlStatement CSqlGravePlaces::InsertIntoHroboveMiesta(const HroboveMiestoRow &row)
{
    return upsertById(kHroboveMiesta, requireId(row.id, "InsertIntoHroboveMiesta"), hroboveMiestoColumns(row));
}

SqlStatement CSqlGravePlaces::InsertIntoHroboveMiestaEmthyRow(const OptId &id)
{
    return placeholderInsert(kHroboveMiesta, requireId(id, "InsertIntoHroboveMiestaEmthyRow"));
}

SqlStatement CSqlGravePlaces::selecCountHrobEmthyRow(const OptId &id)
{
    return placeholderCount(kHroboveMiesta, requireId(id, "selecCountHrobEmthyRow"), QStringLiteral("countHrob"),
                            placeDataColumns());
}

SqlStatement CSqlGravePlaces::selecCountHrobEmthyRowInDB(const OptId &id, const OptId &zmlID, HrobWorkingTable table)
{
    const QString name = workingTable(table == HrobWorkingTable::TempHroboveMiesta
                                          ? QStringLiteral("#TempHroboveMiesta")
                                          : QStringLiteral("#TempHroboveMistaInZmluva"));
    // Works on a copy, since placeDataColumns hands out its shared list. ZmluvaID leaves the
    // columns that must be NULL because it is compared with zmlID below; ModifyDate joins them, so
    // a stamped row does not count as empty.
    QStringList columns = placeDataColumns();
    columns.removeAll(QStringLiteral("ZmluvaID"));
    columns << QStringLiteral("ModifyDate");
    // The working copy holds IDs as text; a bound text compares with either column type on both engines.
    SqlStatement st(QStringLiteral("SELECT COUNT(*) AS countHrob FROM ") + name + QStringLiteral(" WHERE ID = ? AND ")
                        + allNull(columns),
                    {QString::number(requireId(id, "selecCountHrobEmthyRowInDB"))});
    appendEquals(st, QStringLiteral("AND"), QStringLiteral("ZmluvaID"),
                 zmlID ? QVariant(QString::number(*zmlID)) : QVariant());
    return st;
}

SqlStatement CSqlGravePlaces::deleteFromHroboveMiestaEmpthyRow()
{
    return placeholderDelete(kHroboveMiesta, placeDataColumns());
}

SqlStatement CSqlGravePlaces::getHroboveMiestaMaxID()
{
    return nextId(kHroboveMiesta);
}

SqlStatement CSqlGravePlaces::selectHrobMiestoByID(const OptId &id)
{
    return SqlStatement(QStringLiteral("SELECT * FROM HroboveMiesta WHERE ID = ?"), {requireId(id, "selectHrobMiestoByID")});
}

// Counts the other places that occupy this position, so 0 is the answer for a free one. The given
// ID is excluded, which lets an existing place be checked without colliding with itself. A place
// there without a contract or with an open one counts; one whose contract has a ZmlDo does not.
SqlStatement CSqlGravePlaces::miestoIsEmpty(const HrobPosition &position, const OptId &id)
{
    SqlStatement st(QStringLiteral("SELECT COUNT(*) AS equalsItemsCount FROM HroboveMiesta hm"));
    appendPosition(st, QStringLiteral("WHERE"), QStringLiteral("hm."), position);
    // The brackets keep the three alternatives under the position and ID tests, as AND binds
    // tighter than OR. The last one applies only while Zmluva has no rows, when the other place
    // counts whatever its ZmluvaID.
    st += SqlStatement(QStringLiteral(" AND hm.ID <> ? AND (hm.ZmluvaID IS NULL"
                                      " OR EXISTS (SELECT 1 FROM Zmluva zm WHERE zm.ID = hm.ZmluvaID AND zm.ZmlDo IS NULL)"
                                      " OR NOT EXISTS (SELECT 1 FROM Zmluva))"),
                       {requireId(id, "miestoIsEmpty")});
    return st;
}

// The NOT NULL tests keep out reserved and half-filled places, which have no contract either.
SqlStatement CSqlGravePlaces::selectHroboveMiestaByWithOutZmluva(const QList<qint64> &excludedIds, bool ordered)
{
    SqlStatement st(QStringLiteral(
        "SELECT hm.ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID FROM HroboveMiesta hm"
        " WHERE ZmluvaID IS NULL AND CintorinCislo IS NOT NULL AND HrobCislo IS NOT NULL AND HrobRad IS NOT NULL"
        " AND HrobSekcia IS NOT NULL AND HrobTyp IS NOT NULL"));
    // An empty list adds nothing, because NOT IN () is not valid SQL. Marks and values grow in the
    // same pass and so stay equal in number: 4 and 9 give NOT IN (?, ?) with 4 and 9 bound.
    if (!excludedIds.isEmpty()) {
        QStringList marks;
        for (qint64 id : excludedIds) {
            marks << QStringLiteral("?");
            st.values << id;
        }
        st.sql += QStringLiteral(" AND hm.ID NOT IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (ordered)
        st.sql += QStringLiteral(" ORDER BY ") + freePlacesOrder();
    return st;
}

// Without a contract ID it looks for ZmluvaID -1. It does not return the places without a
// contract, whose ZmluvaID is NULL.
SqlStatement CSqlGravePlaces::selectHroboveMiestaByZmluvaID2(const OptId &zmlID)
{
    return SqlStatement(QStringLiteral("SELECT * FROM HroboveMiesta hm WHERE ZmluvaID = ?"), {zmlID.value_or(-1)});
}

// The join with TypHrobov drops a place whose HrobTyp is NULL or has no entry there, so this can
// return fewer rows than selectHroboveMiestaByZmluvaID2 for the same contract.
SqlStatement CSqlGravePlaces::selectHroboveMiestaByZmluvaID(const OptId &zmlID)
{
    return SqlStatement(QStringLiteral("SELECT hm.ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, Popis,"
                                       " hm.ModifyDate FROM HroboveMiesta hm, TypHrobov th"
                                       " WHERE ZmluvaID = ? AND hm.HrobTyp = th.Typ"),
                        {zmlID.value_or(-1)});
}

SqlStatement CSqlGravePlaces::selectHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo(const HrobPosition &position)
{
    SqlStatement st(QStringLiteral("SELECT ID FROM HroboveMiesta"));
    appendPosition(st, QStringLiteral("WHERE"), QString(), position);
    return st;
}

SqlStatement CSqlGravePlaces::selectHroboveMiestoByCintorinCisloHrobSekciaHrobRadHrobCislo(const HrobPosition &position)
{
    SqlStatement st(QStringLiteral("SELECT ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, HrobTyp, Poznamka,"
                                   " VojnovyHrob, Pamiatka, PocetPochov, hrobPicture, ZmluvaID FROM HroboveMiesta"));
    appendPosition(st, QStringLiteral("WHERE"), QString(), position);
    return st;
}

SqlStatement CSqlGravePlaces::selectPocetHroboveMiestoIDByCintorinCisloHrobSekciaHrobRadHrobCislo(
    const HrobPosition &position)
{
    SqlStatement st(QStringLiteral("SELECT COUNT(ID) AS countHrobMiesta FROM HroboveMiesta"));
    appendPosition(st, QStringLiteral("WHERE"), QString(), position);
    return st;
}

// Returns IDs, not a count. A row means that the place has no contract or that its contract has no
// notice; no row means that the position is unknown or its contract has one.
SqlStatement CSqlGravePlaces::selectCountHrobForVypoved(const HrobPosition &position)
{
    // NOT EXISTS rather than NOT IN: a notice still being reserved has no contract (ZmlID NULL), and
    // NOT IN over a NULL would hide every place.
    SqlStatement st(QStringLiteral("SELECT hm.ID FROM HroboveMiesta hm"));
    appendPosition(st, QStringLiteral("WHERE"), QStringLiteral("hm."), position);
    st.sql += QStringLiteral(" AND (hm.ZmluvaID IS NULL"
                             " OR NOT EXISTS (SELECT 1 FROM Vypoved vp WHERE vp.ZmlID = hm.ZmluvaID))");
    return st;
}

SqlStatement CSqlGravePlaces::selectFromVypoved(const HrobPosition &position, const OptId &zmluvaID)
{
    const qint64 contract = requireId(zmluvaID, "selectFromVypoved");
    SqlStatement st(QStringLiteral("SELECT hm.ID FROM HroboveMiesta hm, Zmluva zml"));
    appendPosition(st, QStringLiteral("WHERE"), QStringLiteral("hm."), position);
    // COALESCE turns the NULL of a place without a contract into -1: NULL <> 7 would be unknown
    // and lose the place, while -1 <> 7 holds. zml is not joined to hm; zml.ID = ? pins it to the
    // given contract, which acts as a switch, so nothing is returned when that contract is missing
    // or has a ZmlDo. The same ID therefore fills both marks.
    st += SqlStatement(QStringLiteral(" AND COALESCE(hm.ZmluvaID, -1) <> ? AND zml.ID = ? AND zml.ZmlDo IS NULL"),
                       {contract, contract});
    return st;
}

// Tests ZmluvaID alone and so counts reserved and half-filled places too; the list from
// selectHroboveMiestaByWithOutZmluva can be shorter.
SqlStatement CSqlGravePlaces::pocetHroboveMiestaByWithOutZmluva()
{
    return SqlStatement(QStringLiteral("SELECT COUNT(*) AS countHrobMiesto FROM HroboveMiesta hm WHERE ZmluvaID IS NULL"));
}

SqlStatement CSqlGravePlaces::getZmluvaUdajeByPlatobneLehotaID(const OptId &lehotaId)
{
    return SqlStatement(QStringLiteral("SELECT zm.ID, zm.Cislo, zm.ZmlOd, zm.ZmlDo FROM Zmluva zm, Lehota lh"
                                       " WHERE lh.ID = ? AND lh.ZmluvaID = zm.ID"),
                        {requireId(lehotaId, "getZmluvaUdajeByPlatobneLehotaID")});
}

// A place without a contract gives a row with NULL, while an unknown place gives no row.
SqlStatement CSqlGravePlaces::getZmluvaIDByHroboveMiestoID(const OptId &hroboveMiestoId)
{
    return SqlStatement(QStringLiteral("SELECT ZmluvaID FROM HroboveMiesta WHERE ID = ?"),
                        {requireId(hroboveMiestoId, "getZmluvaIDByHroboveMiestoID")});
}

SqlStatement CSqlGravePlaces::getDodatokHrobMiestaMaxID()
{
    return nextId(QStringLiteral("DodatokHrobMiesta"));
}

SqlStatement CSqlGravePlaces::InsertIntoDodatokHrobMiesta(const ContractPlaceRow &row)
{
    return contractPlaceInsert(QStringLiteral("DodatokHrobMiesta"), row, "InsertIntoDodatokHrobMiesta");
}

SqlStatement CSqlGravePlaces::getHrobMiestaTlacZmluvaMaxID()
{
    return nextId(QStringLiteral("HrobMiestaTlacZmluva"));
}

SqlStatement CSqlGravePlaces::InsertIntoHrobMiestaTlacZmluva(const ContractPlaceRow &row)
{
    return contractPlaceInsert(QStringLiteral("HrobMiestaTlacZmluva"), row, "InsertIntoHrobMiestaTlacZmluva");
}

SqlStatement CSqlGravePlaces::getTbUcetPrijemcaMaxID()
{
    return nextId(QStringLiteral("tbUcetPrijemca"));
}

SqlStatement CSqlGravePlaces::InsertIntoUcetPrijemca(const UcetPrijemcaRow &row)
{
    // An upsert, unlike the contract place inserts above, so sending the same ID again changes the
    // stored account.
    return upsertById(QStringLiteral("tbUcetPrijemca"), requireId(row.id, "InsertIntoUcetPrijemca"),
                      {{QStringLiteral("Account"), text(row.account)},
                       {QStringLiteral("CodeBank"), text(row.codeBank)},
                       {QStringLiteral("Iban"), text(row.iban)}});
}

SqlStatement CSqlGravePlaces::selectViewDataHrobMiestaByModifyDate(const QDateTime &modifyDate)
{
    return viewChangedSince(QStringLiteral("viewDataHroboveMiesta"), modifyDate);
}

// Each pair from here on differs only in its selector, so a change to a chain function such as
// paymentIds reaches both the cemetery and the grave type lookup.
SqlStatement CSqlGravePlaces::selectPlatobneudajeIDByCintorinCislo(qint64 c) { return paymentIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectPlatobneudajeIDByHrobTyp(const QString &t) { return paymentIds(byType(t)); }
SqlStatement CSqlGravePlaces::selectLehotaIDByCintorinCislo(qint64 c) { return periodIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectLehotaIDByHrobTyp(const QString &t) { return periodIds(byType(t)); }
SqlStatement CSqlGravePlaces::selectZosnulyIDByCintorinCislo(qint64 c) { return deceasedIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectZosnulyIDByHrobTyp(const QString &t) { return deceasedIds(byType(t)); }
SqlStatement CSqlGravePlaces::selectVypovedIDByCintorinCislo(qint64 c) { return noticeIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectVypovedIDByHrobTyp(const QString &t) { return noticeIds(byType(t)); }
SqlStatement CSqlGravePlaces::selectZmluvaIDByCintorinCislo(qint64 c) { return contractIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectZmluvaIDByHrobTyp(const QString &t) { return contractIds(byType(t)); }
SqlStatement CSqlGravePlaces::selectHroboveMiestoIDByCintorinCislo(qint64 c) { return placeIds(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectHroboveMiestoIDByHrobTyp(const QString &t) { return placeIds(byType(t)); }
// The contract and payment counts read the older links, unlike the ID lists above. The deceased
// counts use Zosnuly.HroboveMiestoID, the same link as their ID lists.
SqlStatement CSqlGravePlaces::selectPocetZmluvaIDByCintorinCislo(qint64 c) { return olderLayoutContractCount(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectPocetZmluvaIDByHrobTyp(const QString &t) { return olderLayoutContractCount(byType(t)); }
SqlStatement CSqlGravePlaces::selectPocetZosnulyIDByCintorinCislo(qint64 c) { return deceasedCount(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectPocetZosnulyIDByHrobTyp(const QString &t) { return deceasedCount(byType(t)); }
SqlStatement CSqlGravePlaces::selectPocetPlatobneudajeIDByCintorinCislo(qint64 c) { return olderLayoutPaymentCount(byCemetery(c)); }
SqlStatement CSqlGravePlaces::selectPocetPlatobneudajeIDByHrobTyp(const QString &t) { return olderLayoutPaymentCount(byType(t)); }

SqlStatement CSqlGravePlaces::selectPlatobneudajeIDByZmluvaID(const OptId &zmluvaId)
{
    // The innermost select requires the contract to exist: periods whose ZmluvaID has no row in
    // Zmluva yield no payments.
    return SqlStatement(QStringLiteral("SELECT ID FROM PlatobneUdaje WHERE LehotaID IN"
                                       " (SELECT ID FROM Lehota WHERE ZmluvaID IN (SELECT ID FROM Zmluva WHERE ID = ?))"),
                        {requireId(zmluvaId, "selectPlatobneudajeIDByZmluvaID")});
}
