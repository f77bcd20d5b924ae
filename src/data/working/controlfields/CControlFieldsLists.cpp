// The main window's list copies.
#include "CControlFields.h"
#include "CControlFieldsParts.h"

using namespace CControlFieldsParts;

namespace {
// A natural-order key (OrderByAscii) puts a length digit before every run of digits (three characters
// before a run of nine or more). Runs are at least one character apart, so a text of n characters
// has at most (n + 1) / 2 of them and its key at most n + (n + 1) / 2 characters: the key columns are
// that wide, so every value an editor accepts has its whole key.
constexpr int sortKeyWidth(int sourceWidth) { return sourceWidth + (sourceWidth + 1) / 2; }
// Gives a key width of 20 + 21 / 2 = 30, with whole-number division. The layouts below write the
// source width as a plain 20, so a change has to be made in both places or the keys no longer fit.
constexpr int kPlaceText = 20;   // HrobSekcia, HrobRad
// Gives a key width of 50 + 51 / 2 = 75; the layouts write the 50 of Cislo themselves.
constexpr int kContractNo = 50;  // Cislo
} // namespace

// --- List copies -------------------------------------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableZosnulyEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZosnulyEV", [&] {
        // These columns are declared by hand and not taken from a real table, and Cut shortens a
        // long name instead of failing the whole fill. The two sort keys stand beside their source
        // fields so that the list can be ordered naturally, with 2 before 10.
        return build(db, tbName,
                     Layout().i("ID").i("HroboveMiestoID").i("CintorinCislo").c("HrobSekcia", 20).c("HrobRad", 20)
                         .i("HrobCislo").c("Meno", 252).c("Priezvisko", 252).t("ModifyDate")
                         .c("aHrobSekcia", sortKeyWidth(kPlaceText)).c("aHrobRad", sortKeyWidth(kPlaceText)),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    // deceasedList describes the fields for the full fill, the prepared statement and both one-row
    // operations. Keeping them on the same list makes a row that is added or refreshed later agree
    // with the rows of the first fill.
    plain("setAdsTableZosnulyEV", [&] { fillList(ds, tb1, deceasedList()); });
}

SqlStatement CControlFields::fillAdsTableZosnulyEV(const SqlStatement &ds, const CWorkingTable &tb1)
{
    // Only builds the statement; tb1 is const and no rows are copied here. plain therefore covers
    // a failure to build it, while a failure at execution reaches the caller without this
    // operation's name.
    return plain("fillAdsTableZosnulyEV", [&] { return listFillStatement(ds, tb1, deceasedList()); });
}

CWorkingTable &CControlFields::getAdsTableZosnulyEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    // Does the same as setAdsTableZosnulyEV; the reference returned is the caller's own table, not
    // a copy.
    plain("getAdsTableZosnulyEV", [&] { fillList(ds, tb1, deceasedList()); });
    return tb1;
}

qint64 CControlFields::setAdsTableZosnulyEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTableZosnulyEV2", [&] { return appendListRow(ds, tb1, deceasedList()); });
}

void CControlFields::updateAdsTableZosnulyEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    // No field is named as excluded, so ID and ModifyDate are not held back here, in contrast to
    // updateAdsTableHrobMiestaEV.
    plain("updateAdsTableZosnulyEV", [&] { updateListRow(ds, tb1, rowKey, deceasedList()); });
}

CWorkingTable CControlFields::CreateAdsTableZmluvaEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableZmluvaEV", [&] {
        // The only sort key here is the one for Cislo. HrobSekcia and HrobRad have none in this
        // table, so an order or index by aHrobSekcia can't be used on it.
        return build(db, tbName,
                     Layout().i("ID").i("NajomnikID").i("LehotaID").c("Cislo", 50).d("ZmlOd").d("ZmlDo").i("CintorinCislo")
                         .c("HrobSekcia", 20).c("HrobRad", 20).i("HrobCislo").c("MenoPriezvisko", 252).d("PrenajateOd")
                         .d("PrenajateDo").d("Vystaveni").f("PracovnaSadzb").f("UhradaSKK").f("UhradaEur")
                         .f("ennyitKellettEddigKifizetni").t("ModifyDate").c("aCislo", sortKeyWidth(kContractNo)),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableZmluvaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableZmluvaEV", [&] { fillList(ds, tb1, contractList()); });
}

SqlStatement CControlFields::fillAdsTableZmluvaEV(const SqlStatement &ds, const CWorkingTable &tb1)
{
    return plain("fillAdsTableZmluvaEV", [&] { return listFillStatement(ds, tb1, contractList()); });
}

qint64 CControlFields::setAdsTableZmluvaEV2(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni)
{
    return plain("setAdsTableZmluvaEV2", [&] {
        // The amount is handed over as an extra value because the caller supplies it, instead of
        // it being read from ds.
        return appendListRow(ds, tb1, contractList(), {{QStringLiteral("ennyitKellettEddigKifizetni"), ennyitKellettEddigKifizetni}});
    });
}

void CControlFields::updateAdsTableZmluvaEV(const QSqlRecord &ds, CWorkingTable &tb1, double ennyitKellettEddigKifizetni,
                                            qint64 rowKey)
{
    plain("updateAdsTableZmluvaEV", [&] {
        // The empty braces are the list of fields to leave alone, which comes before the extra
        // values. Without them the amount would stand in the wrong argument.
        updateListRow(ds, tb1, rowKey, contractList(), {},
                      {{QStringLiteral("ennyitKellettEddigKifizetni"), ennyitKellettEddigKifizetni}});
    });
}

CWorkingTable CControlFields::CreateAdsTableHrobMiestaEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableHrobMiestaEV", [&] {
        // ZmluvaID is an integer field in which an empty source value becomes 0, so a free place
        // is recognised through isFreePlace. This list has all three sort keys, 30, 30 and 75
        // characters wide.
        return build(db, tbName,
                     Layout().i("ID").i("CintorinCislo").c("HrobSekcia", 20).c("HrobRad", 20).i("HrobCislo").c("Cislo", 50)
                         .i("ZmluvaID").t("ModifyDate").c("aHrobSekcia", sortKeyWidth(kPlaceText))
                         .c("aHrobRad", sortKeyWidth(kPlaceText)).c("aCislo", sortKeyWidth(kContractNo)),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableHrobMiestaEV", [&] { fillList(ds, tb1, placeList()); });
}

SqlStatement CControlFields::fillAdsTableHrobMiestaEV(const SqlStatement &ds, const CWorkingTable &tb1)
{
    return plain("fillAdsTableHrobMiestaEV", [&] { return listFillStatement(ds, tb1, placeList()); });
}

CWorkingTable &CControlFields::getAdsTableHrobMiestaEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("getAdsTableHrobMiestaEV", [&] { fillList(ds, tb1, placeList()); });
    return tb1;
}

qint64 CControlFields::setAdsTableHrobMiestaEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTableHrobMiestaEV2", [&] { return appendListRow(ds, tb1, placeList()); });
}

void CControlFields::updateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    // The two names are excluded from the update. getUpdateAdsTableHrobMiestaEV repeats the same
    // pair, so a change to one belongs in the other.
    plain("updateAdsTableHrobMiestaEV", [&] { updateListRow(ds, tb1, rowKey, placeList(), {QStringLiteral("ID"), QStringLiteral("ModifyDate")}); });
}

CWorkingTable &CControlFields::getUpdateAdsTableHrobMiestaEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    plain("getUpdateAdsTableHrobMiestaEV", [&] { updateListRow(ds, tb1, rowKey, placeList(), {QStringLiteral("ID"), QStringLiteral("ModifyDate")}); });
    // Hands back the caller's table after the update, so the call can be used inside an
    // expression.
    return tb1;
}

CWorkingTable CControlFields::CreateAdsTablePlatobneUdajeEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTablePlatobneUdajeEV", [&] {
        // Cislo and the dates of the contract and period are stored in each payment row, so a
        // later change to a contract shows here only after the row is updated or the list filled
        // again.
        return build(db, tbName,
                     Layout().i("ID").i("LehotaID").c("Cislo", 50).t("ZmlOd").t("ZmlDo").f("PlatbaEur").f("PlatbaSkk")
                         .f("Predpis").d("PrenajateOd").d("PrenajateDo").t("ModifyDate")
                         .c("aCislo", sortKeyWidth(kContractNo)),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTablePlatobneUdajeEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTablePlatobneUdajeEV", [&] { fillList(ds, tb1, paymentList()); });
}

SqlStatement CControlFields::fillAdsTablePlatobneUdajeEV(const SqlStatement &ds, const CWorkingTable &tb1)
{
    return plain("fillAdsTablePlatobneUdajeEV", [&] { return listFillStatement(ds, tb1, paymentList()); });
}

qint64 CControlFields::setAdsTablePlatobneUdajeEV2(const QSqlRecord &ds, CWorkingTable &tb1)
{
    return plain("setAdsTablePlatobneUdajeEV2", [&] { return appendListRow(ds, tb1, paymentList()); });
}

void CControlFields::updateAdsTablePlatobneUdajeEV(const QSqlRecord &ds, CWorkingTable &tb1, qint64 rowKey)
{
    kept("updateAdsTablePlatobneUdajeEV", [&] { updateListRow(ds, tb1, rowKey, paymentList()); });
}

CWorkingTable CControlFields::CreateAdsTableNajomnikEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableNajomnikEV", [&] {
        // The widths are set here and long texts are cut to them, so this copy is for showing and
        // finding tenants; a value for saving has to come from an editing copy. There are no sort
        // keys in this layout.
        return build(db, tbName,
                     Layout().i("ID").c("MenoPriezvisko", 200).c("CisloOP", 15).c("RodCislo", 12).c("ICO", 10)
                         .c("DIC_ICDPH", 15).c("PSC", 6).c("Obec", 250).c("Ulica", 250).i("SupisneCislo")
                         .c("OrientacCislo", 10).t("ModifyDate"),
                     LongText::Cut);
    });
}

void CControlFields::setAdsTableNajomnikEV(const SqlStatement &ds, CWorkingTable &tb1)
{
    plain("setAdsTableNajomnikEV", [&] { fillList(ds, tb1, tenantList()); });
}

SqlStatement CControlFields::fillAdsTableNajomnikEV(const SqlStatement &ds, const CWorkingTable &tb1)
{
    return plain("fillAdsTableNajomnikEV", [&] { return listFillStatement(ds, tb1, tenantList()); });
}

CWorkingTable CControlFields::CreateAdsTableUsersEV(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableUsersEV",
                 [&] { return build(db, tbName, Layout().i("ID").c("UserName", 200), LongText::Cut); });
}

void CControlFields::setAdsTableUsersEV(QSqlQuery &ds, CWorkingTable &tb1)
{
    plain("setAdsTableUsersEV", [&] {
        // Starts with the names already in the table, so a second fill does not add a user again.
        // The comparison is exact, so names that differ only in case count as two.
        QSet<QString> seen;
        for (const QSqlRecord &r : tb1.rows())
            seen.insert(r.value(QStringLiteral("UserName")).toString());
        // Needed because the loop below reads a record before it asks for the next one.
        if (!toFirst(ds))
            return;
        int position = 0;
        do {
            // Counts every source row, repeated ones too, before the duplicate test. Names A, B,
            // A, C give A = 1, B = 2 and C = 4.
            ++position;
            const QString name = sourceValue(ds.record(), QStringLiteral("UserName")).toString();
            // In a do-while loop, continue goes to the condition, so ds.next() still runs and a
            // duplicate can't hold the loop in place.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            tb1.appendRow({{QStringLiteral("ID"), position}, {QStringLiteral("UserName"), name}});
        } while (ds.next());
    });
}

void CControlFields::createIndexes(CWorkingTable &tb1, const QList<QStringList> &columnLists)
{
    plain("createIndexes", [&] {
        for (const QStringList &cols : columnLists) {
            for (const QString &c : cols) {
                // Column names go into the statement as text and can't be bound as values, so each
                // is first checked against the table's fields. The check runs list by list: an
                // unknown column in the second list leaves the index of the first in place.
                if (!tb1.field(c))
                    throw CKolvaryException(QStringLiteral("Pracovná tabuľka %1 nemá pole %2.").arg(tb1.name(), c));
            }
            // For a table tmp_x and the columns aHrobSekcia and aHrobRad this gives CREATE INDEX
            // ix_tmp_x_aHrobSekcia_aHrobRad ON tmp_x (aHrobSekcia, aHrobRad). The same column list
            // given twice gives the same index name, and the second CREATE fails.
            SqlStatement(QStringLiteral("CREATE INDEX ix_%1_%2 ON %1 (%3)")
                             .arg(tb1.name(), cols.join(QLatin1Char('_')), cols.join(QStringLiteral(", "))))
                .exec(tb1.database());
        }
    });
}
