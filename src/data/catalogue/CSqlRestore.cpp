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
    static const QString text = QStringLiteral(
        "SELECT DISTINCT zm.ID, zm.Cislo, zm.ZmlOd, zm.ZmlDo, nm.MenoPriezvisko, "
        "CAST(hm.CintorinCislo AS VARCHAR(20)) || ' | ' || COALESCE(hm.HrobSekcia, '') || ' | ' || "
        "COALESCE(hm.HrobRad, '') || ' | ' || CAST(hm.HrobCislo AS VARCHAR(20)) AS hrobMiesto, th.Popis "
        "FROM HroboveMiesta hm, Zmluva zm, Najomnik nm, TypHrobov th "
        "WHERE hm.ID IN (SELECT zs.HroboveMiestoID FROM Zosnuly zs WHERE %1 LIKE ? ESCAPE '\\') "
        "AND hm.ZmluvaID = zm.ID AND zm.NajomnikID = nm.ID AND th.Typ = hm.HrobTyp");
    // The places are found first: a common ending matches tens of thousands of deceased, several in one
    // place, and joining each of them to its contract before DISTINCT took five times as long.
    // The key the triggers keep beside the row, or where a database has not been brought up to it yet,
    // the same fold of every name.
    static const QString kept = text.arg(QStringLiteral("zs.") + CDbTriggers::deceasedSearchColumn());
    static const QString folded = text.arg(CDbTriggers::foldedSql(CDbTriggers::deceasedName(QStringLiteral("zs."))));
    return SqlStatement(keptKey ? kept : folded, {likeContains(foldForSearch(menoPriezvisko))});
}

SqlStatement CSqlRestore::getNumOfUcetPrijemcaInPlatobneUdaje(const UcetPrijemcu &ucet)
{
    return SqlStatement(QStringLiteral("SELECT COUNT(*) AS num FROM PlatobneUdaje WHERE CisloUctuPrijemcu = ? "
                                       "AND KodBankyPrijemcu = ?"),
                        {text(ucet.account), text(ucet.codeBank)});
}
