#include "CSqlRestore.h"

#include "CDbTriggers.h"
#include "CSqlDialect.h"

namespace {

QString likeContains(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// A grave place as the search by a deceased shows it.
const QString kFoundPlace = QStringLiteral("CAST(hm.CintorinCislo AS VARCHAR(20)) || ' | ' || COALESCE(hm.HrobSekcia, '') || ' | ' || "
                                           "COALESCE(hm.HrobRad, '') || ' | ' || CAST(hm.HrobCislo AS VARCHAR(20))");

// The deceased's key compared with the search text: the one the triggers keep, or the fold of the name.
QString searchKey(bool keptKey)
{
    return keptKey ? QStringLiteral("zs.") + CDbTriggers::deceasedSearchColumn()
                   : CDbTriggers::foldedSql(CDbTriggers::deceasedName(QStringLiteral("zs.")));
}

// The contracts after a contract in the search's order: by number, then ID; those without a number by ID.
QPair<QString, QVariantList> contractsAfter(bool unnumbered, const QVariant &afterCislo, qint64 afterId)
{
    if (unnumbered)
        return {QStringLiteral("Cislo IS NULL AND ID > ?"), {afterId}};
    if (afterCislo.isNull())
        return {QStringLiteral("Cislo IS NOT NULL"), {}};
    // The first condition alone is a range of the number's index.
    return {QStringLiteral("Cislo >= ? AND (Cislo > ? OR ID > ?)"), {afterCislo, afterCislo, afterId}};
}

QString contractOrder(bool unnumbered)
{
    return unnumbered ? QStringLiteral("ID") : QStringLiteral("Cislo, ID");
}

// The rows of the search by a deceased on the places the subquery gives.
QString foundRows(const QString &places)
{
    return QStringLiteral("SELECT DISTINCT zm.ID, zm.Cislo, %1 AS hrobMiesto, th.Popis "
                          "FROM HroboveMiesta hm JOIN Zmluva zm ON zm.ID = hm.ZmluvaID JOIN Najomnik nm ON nm.ID = zm.NajomnikID "
                          "JOIN TypHrobov th ON th.Typ = hm.HrobTyp WHERE hm.ID IN (%2)")
        .arg(kFoundPlace, places);
}

} // namespace

QString CSqlRestore::foldForSearch(const QString &text)
{
    return text.toLower();
}

SqlStatement CSqlRestore::restoreInsert(const QString &table, const OptId &rowId, const Columns &columns)
{
    const QByteArray operation = "restore insert into " + table.toLatin1();
    return insertRow(table, Columns{{QStringLiteral("ID"), requireId(rowId, operation.constData())}} + columns);
}

SqlStatement CSqlRestore::InsertIntoZmluvaAktualization(const ZmluvaRestoreRow &r)
{
    return restoreInsert(QStringLiteral("Zmluva"), r.id,
                         {{QStringLiteral("Cislo"), text(r.cislo)},
                          {QStringLiteral("NajomnikID"), id(r.najomnikId)},
                          {QStringLiteral("HroboveMiestoID"), id(r.hroboveMiestoId)},
                          {QStringLiteral("ZmlOd"), date(r.zmlOd)},
                          {QStringLiteral("ZmlDo"), date(r.zmlDo)}});
}

SqlStatement CSqlRestore::InsertIntoVypovedAktualization(const VypovedRestoreRow &r)
{
    return restoreInsert(QStringLiteral("Vypoved"), r.id,
                         {{QStringLiteral("ZmlID"), id(r.zmlId)}, {QStringLiteral("Dovod"), text(r.dovod)}});
}

SqlStatement CSqlRestore::InsertIntoZosnulyAktualization(const ZosnulyRow &r)
{
    return restoreInsert(QStringLiteral("Zosnuly"), r.id, CSqlDeceasedPayments::zosnulyColumns(r));
}

SqlStatement CSqlRestore::InsertIntoPlatobneUdajeAktualization(const PlatobneUdajeRow &r)
{
    return restoreInsert(QStringLiteral("PlatobneUdaje"), r.id, CSqlDeceasedPayments::platobneUdajeColumns(r));
}

SqlStatement CSqlRestore::InsertIntoHroboveMiestaAktualization(const HroboveMiestaRestoreRow &r)
{
    // The picture travels as a blob; an empty one is NULL.
    const QVariant picture = r.hrobPicture.isEmpty() ? QVariant() : QVariant(r.hrobPicture);
    return restoreInsert(QStringLiteral("HroboveMiesta"), r.id,
                         {{QStringLiteral("CintorinCislo"), number(r.cintorinCislo)},
                          {QStringLiteral("HrobSekcia"), text(r.hrobSekcia)},
                          {QStringLiteral("HrobRad"), text(r.hrobRad)},
                          {QStringLiteral("HrobCislo"), number(r.hrobCislo)},
                          {QStringLiteral("HrobTyp"), text(r.hrobTyp)},
                          {QStringLiteral("Poznamka"), text(r.poznamka)},
                          {QStringLiteral("VojnovyHrob"), logical(r.vojnovyHrob)},
                          {QStringLiteral("Pamiatka"), logical(r.pamiatka)},
                          {QStringLiteral("PocetPochov"), number(r.pocetPochov)},
                          {QStringLiteral("hrobPicture"), picture},
                          {QStringLiteral("ZmluvaID"), id(r.zmluvaId)},
                          {QStringLiteral("LehotaID"), id(r.lehotaId)}});
}

SqlStatement CSqlRestore::InsertIntoNajomnikAktualization(const NajomnikRow &r)
{
    return restoreInsert(QStringLiteral("Najomnik"), r.id, CSqlTenantsPeriods::najomnikColumns(r));
}

SqlStatement CSqlRestore::InsertIntoLehotaAktualization(const LehotaRow &r, const OptId &hroboveMiestoId)
{
    Columns columns = CSqlTenantsPeriods::lehotaColumns(r);
    columns << Column{QStringLiteral("HroboveMiestoID"), id(hroboveMiestoId)};
    return restoreInsert(QStringLiteral("Lehota"), r.id, columns);
}

SqlStatement CSqlRestore::InsertintoTypHrobovAktualization(const TypHrobovRestoreRow &r)
{
    return restoreInsert(QStringLiteral("TypHrobov"), r.id,
                         {{QStringLiteral("Typ"), text(r.typ)},
                          {QStringLiteral("Popis"), text(r.popis)},
                          {QStringLiteral("SadzbaSKK"), amount(r.sadzbaSkk)},
                          {QStringLiteral("SadzbaEUR"), amount(r.sadzbaEur)}});
}

SqlStatement CSqlRestore::InsertIntoBasedConfigAktualization(const BasedConfigRestoreRow &r)
{
    return restoreInsert(QStringLiteral("BasedConfig"), r.id,
                         {{QStringLiteral("LehotaSplatnost"), number(r.lehotaSplatnost)},
                          {QStringLiteral("ArchivaciaWithStart"), logical(r.archivaciaWithStart)},
                          {QStringLiteral("TleciaDoba"), number(r.tleciaDoba)}});
}

SqlStatement CSqlRestore::InsertIntoPSC_Obec_OkresAktualization(const PscObecRow &r)
{
    return SqlStatement(QStringLiteral("INSERT INTO ") + checkedTable(QStringLiteral("PSC_Obec_Okres"))
                            + QStringLiteral(" (PSC, Obec) VALUES (?, ?)"),
                        {text(r.psc), text(r.obec)});
}

SqlStatement CSqlRestore::DrobTable(const CSqlDialect &dialect, const QString &workingTableName)
{
    return SqlStatement(QStringLiteral("DROP TABLE IF EXISTS ") + dialect.tempTable(workingTable(workingTableName)));
}

SqlStatement CSqlRestore::InsertIntoOrganizacia(const OrganizaciaRow &r)
{
    return upsertById(QStringLiteral("tbOrganizacia"), requireId(r.id, "InsertIntoOrganizacia"),
                      {{QStringLiteral("MenoPriezviskoStaros"), text(r.menoPriezviskoStaros)},
                       {QStringLiteral("Obec"), text(r.obec)},
                       {QStringLiteral("Ulica"), text(r.ulica)},
                       {QStringLiteral("SupisneCislo"), number(r.supisneCislo)},
                       {QStringLiteral("OrientacCislo"), number(r.orientacCislo)},
                       {QStringLiteral("PSC"), text(r.psc)},
                       {QStringLiteral("ICO"), text(r.ico)},
                       {QStringLiteral("DIC"), text(r.dic)},
                       {QStringLiteral("KodObce"), text(r.kodObce)}});
}

SqlStatement CSqlRestore::selectOrganizacia()
{
    return SqlStatement(QStringLiteral("SELECT * FROM tbOrganizacia"));
}

SqlStatement CSqlRestore::getZmluvaFromZoznamZmluvaByZosnulych(const QString &menoPriezvisko, bool keptKey)
{
    // The places are found first: a common ending matches tens of thousands of deceased, several in one
    // place, and joining each of them to its contract first took five times as long. The tenant and the
    // dates, given by the contract, are read for the rows shown (zmluvaRowsOfFoundKeys), not for every
    // row found.
    // The key the triggers keep beside the row, or where a database has not been brought up to it yet,
    // the same fold of every name.
    return SqlStatement(foundRows(QStringLiteral("SELECT zs.HroboveMiestoID FROM Zosnuly zs WHERE %1 LIKE ? ESCAPE '\\'")
                                      .arg(searchKey(keptKey))),
                        {likeContains(foldForSearch(menoPriezvisko))});
}

SqlStatement CSqlRestore::getZmluvaByZosnulychOfPlaces(const QString &placesTable)
{
    return SqlStatement(foundRows(QStringLiteral("SELECT HroboveMiestoID FROM %1").arg(placesTable)));
}

SqlStatement CSqlRestore::getMiestaZosnulychByMeno(const QString &menoPriezvisko, bool keptKey, int atMost, bool trigrams)
{
    const QString folded = foldForSearch(menoPriezvisko);
    // The trigram table answers a LIKE without ESCAPE only, and reads every row for fewer than three
    // letters; the engine checks the LIKE again on each row it gives.
    if (trigrams && keptKey && folded.toUcs4().size() >= 3 && !folded.contains(QLatin1Char('%')) && !folded.contains(QLatin1Char('_')))
        // A join, not IN: the rows come as the trigrams give them and the reading ends at the limit.
        return SqlStatement(QStringLiteral("SELECT zs.HroboveMiestoID FROM %1 t CROSS JOIN Zosnuly zs ON zs.rowid = t.rowid "
                                           "WHERE t.%2 LIKE ? LIMIT ?")
                                .arg(CDbTriggers::deceasedTrigramTable(), CDbTriggers::deceasedSearchColumn()),
                            {QLatin1Char('%') + folded + QLatin1Char('%'), atMost});
    return SqlStatement(QStringLiteral("SELECT zs.HroboveMiestoID FROM Zosnuly zs WHERE %1 LIKE ? ESCAPE '\\' LIMIT ?").arg(searchKey(keptKey)),
                        {likeContains(folded), atMost});
}

QString CSqlRestore::zmluvaRowsOfFoundKeys()
{
    static const QString sql = QStringLiteral(
        "SELECT k.ID, zm.Cislo, zm.ZmlOd, zm.ZmlDo, nm.MenoPriezvisko, k.hrobMiesto, k.Popis FROM %1 k "
        "LEFT JOIN Zmluva zm ON zm.ID = k.ID LEFT JOIN Najomnik nm ON nm.ID = zm.NajomnikID "
        "WHERE k.%2 > ? AND k.%2 <= ? ORDER BY k.%2");
    return sql;
}

SqlStatement CSqlRestore::getZmluvaByZosnulychAmong(const QString &menoPriezvisko, bool keptKey, bool unnumbered,
                                                    const QVariant &afterCislo, qint64 afterId, int count)
{
    // The contracts first, by the number's index, then their places and, for each, whether a deceased
    // of it matches: a piece costs what its contracts hold, however large the town.
    const auto [after, values] = contractsAfter(unnumbered, afterCislo, afterId);
    return SqlStatement(QStringLiteral("SELECT DISTINCT zm.ID, zm.Cislo, %1 AS hrobMiesto, th.Popis "
                                       "FROM (SELECT ID, Cislo, NajomnikID FROM Zmluva WHERE %2 ORDER BY %3 LIMIT ?) zm "
                                       "JOIN HroboveMiesta hm ON hm.ZmluvaID = zm.ID JOIN Najomnik nm ON nm.ID = zm.NajomnikID "
                                       "JOIN TypHrobov th ON th.Typ = hm.HrobTyp WHERE EXISTS (SELECT 1 FROM Zosnuly zs "
                                       "WHERE zs.HroboveMiestoID = hm.ID AND %4 LIKE ? ESCAPE '\\')")
                            .arg(kFoundPlace, after, contractOrder(unnumbered), searchKey(keptKey)),
                        QVariantList(values) << count << likeContains(foldForSearch(menoPriezvisko)));
}

SqlStatement CSqlRestore::lastContractAmong(bool unnumbered, const QVariant &afterCislo, qint64 afterId, int count)
{
    const auto [after, values] = contractsAfter(unnumbered, afterCislo, afterId);
    return SqlStatement(QStringLiteral("SELECT Cislo, ID FROM Zmluva WHERE %1 ORDER BY %2 LIMIT 1 OFFSET ?").arg(after, contractOrder(unnumbered)),
                        QVariantList(values) << count - 1);
}

SqlStatement CSqlRestore::getNumOfUcetPrijemcaInPlatobneUdaje(const UcetPrijemcu &ucet)
{
    return SqlStatement(QStringLiteral("SELECT COUNT(*) AS num FROM PlatobneUdaje WHERE CisloUctuPrijemcu = ? "
                                       "AND KodBankyPrijemcu = ?"),
                        {text(ucet.account), text(ucet.codeBank)});
}
