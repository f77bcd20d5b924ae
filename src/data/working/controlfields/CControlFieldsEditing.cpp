// The editing copies of the windows: contract, places, tenant, periods, deceased, payments, notice.
#include "CControlFields.h"
#include "CControlFieldsParts.h"

using namespace CControlFieldsParts;

// --- Editing copies -------------------------------------------------------------------------------------

CWorkingTable CControlFields::CreateAdsTableZmluva(QSqlDatabase db, const QString &tbName, Existing existing)
{
    // The name handed to plain is the operation that the trail of a failure shows, so each method
    // passes its own name. A copied method needs this string changed too, or its failures point to
    // the wrong place.
    return plain("CreateAdsTableZmluva", [&] {
        // Refuse matters for an editing copy: a text too long for the real column is turned down
        // here instead of being shortened unseen. With existing left at Fails, a window that opens
        // again under the same table name has to pass Emptied or drop the table first.
        return build(db, tbName,
                     Layout("Zmluva").m({"ID", "Cislo", "NajomnikID", "LehotaID", "ZmlOd", "ZmlDo", "Hotovosti",
                                         "VarSymb", "Iban", "Bic", "ModifyDate"}),
                     LongText::Refuse, existing);
    });
}

void CControlFields::setAdsTableZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableZmluva", [&] {
        // The copy list is read from the table itself, so it follows the layout: a field added to
        // the builder must then also be in the source query, or the fill fails. The last map is
        // the row for an empty ds; id plays no part when ds has rows.
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

CWorkingTable CControlFields::CreateAdsTableHroboveMiesta(QSqlDatabase db, const QString &tbName, Existing existing)
{
    return plain("CreateAdsTableHroboveMiesta", [&] {
        // Cislo, ZmlOd, ZmlDo: the contract that holds the place (the whole 50-character number).
        Layout l("HroboveMiesta");
        // m takes fields from the table named in the Layout, while c and d declare a field here.
        // The contract's three fields are therefore not tied to the contract table: a wider
        // contract number there needs the 50 changed here as well.
        l.m({"ID", "CintorinCislo", "HrobCislo", "HrobRad", "HrobSekcia", "HrobTyp", "Poznamka", "VojnovyHrob",
             "Pamiatka", "PocetPochov", "hrobPicture", "ZmluvaID"})
            .c("Cislo", 50)
            .d("ZmlOd")
            .d("ZmlDo")
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse, existing);
    });
}

namespace {
// These are the place's own columns. Cislo, ZmlOd and ZmlDo of the layout are left out because a
// source of places need not carry them and a missing column fails the copy;
// setAdsTableHroboveMiestaZmluvUdaje fills them afterwards, row by row. This is why the place
// fillers can't use allFields.
const QStringList &placeCopyList()
{
    // Built on the first call and shared from then on; callers that need fewer names take a
    // reduced list from without.
    static const QStringList names{QStringLiteral("ID"),          QStringLiteral("CintorinCislo"),
                                   QStringLiteral("HrobCislo"),   QStringLiteral("HrobRad"),
                                   QStringLiteral("HrobSekcia"),  QStringLiteral("HrobTyp"),
                                   QStringLiteral("Poznamka"),    QStringLiteral("VojnovyHrob"),
                                   QStringLiteral("Pamiatka"),    QStringLiteral("PocetPochov"),
                                   QStringLiteral("hrobPicture"), QStringLiteral("ZmluvaID"),
                                   QStringLiteral("ModifyDate")};
    return names;
}
} // namespace

void CControlFields::setAdsTableHroboveMiesta(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiesta", [&] {
        copyRows(ds, tb1, placeCopyList(), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

void CControlFields::setAdsTableHroboveMiestaAZmluvaID(QSqlQuery &ds, qint64 zmlid, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiestaAZmluvaID", [&] {
        // ZmluvaID leaves the copy list and is set for each copied row from the argument, so a
        // different or empty contract in the source has no effect and the source need not have the
        // column. No fallback row is given, in contrast to setAdsTableHroboveMiesta.
        copyRows(ds, tb1, without(placeCopyList(), {QStringLiteral("ZmluvaID")}),
                 [&](const QSqlRecord &, QVariantMap &row) { row.insert(QStringLiteral("ZmluvaID"), zmlid); });
    });
}

void CControlFields::setAdsTableHroboveMiestaZmluvUdaje(QSqlQuery &ds, CWorkingTable &tb1, qint64 rowKey)
{
    plain("setAdsTableHroboveMiestaZmluvUdaje", [&] {
        // The three fields start as empty values so that updateRow writes them in either case:
        // when ds has no row, the data of an earlier contract is cleared from the place rather
        // than left standing. The keys also serve as the copy list, which keeps the two in step.
        QVariantMap row{{QStringLiteral("Cislo"), QVariant()}, {QStringLiteral("ZmlOd"), QVariant()},
                        {QStringLiteral("ZmlDo"), QVariant()}};
        if (toFirst(ds))
            copyFields(ds.record(), row.keys(), row);
        tb1.updateRow(rowKey, row);
    });
}

qint64 CControlFields::setAdsTableHroboveMiestaEmthyRow(const QString &id, const QString &zmlID, CWorkingTable &tb1)
{
    return plain("setAdsTableHroboveMiestaEmthyRow", [&] {
        // The result is what appendRow returns, not the ID passed in. Fields not named here, such
        // as the contract's number and dates, get no value.
        return tb1.appendRow({{QStringLiteral("ID"), id}, {QStringLiteral("ZmluvaID"), zmlID}});
    });
}

CWorkingTable CControlFields::CreateAdsTableHroboveMiestaOnZmluva(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableHroboveMiestaOnZmluva", [&] {
        // No Existing value is passed, so an earlier table of this name has to be dropped before
        // the call.
        return build(db, tbName,
                     Layout("HroboveMiesta").m({"ID", "CintorinCislo", "HrobCislo", "HrobRad", "HrobSekcia", "HrobTyp"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableHroboveMiestaOnZmluva(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableHroboveMiestaOnZmluva", [&] {
        // allFields works here, unlike for the full place copy, because this layout holds no
        // contract fields.
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

CWorkingTable CControlFields::CreateAdsTableNajomnik(QSqlDatabase db, const QString &tbName, Existing existing)
{
    return plain("CreateAdsTableNajomnik", [&] {
        return build(db, tbName,
                     Layout("Najomnik").m({"ID", "RodCislo1", "RodCislo2", "MenoPriezvisko", "Titul", "CisloOP", "Ulica",
                                           "SupisneCislo", "PSC", "Obec", "OrientacCislo", "ICO", "DIC_ICDPH",
                                           "DatumNarod", "ModifyDate"}),
                     LongText::Refuse, existing);
    });
}

void CControlFields::setAdsTableNajomnik(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableNajomnik", [&] {
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

void CControlFields::editAdsTableNajomnik(QSqlQuery &ds, CWorkingTableModel &tb1, int row)
{
    plain("editAdsTableNajomnik", [&] {
        // An empty ds is an error here, where the fillers would add a row or do nothing. The check
        // comes before the first setValue, so the tenant shown stays complete when the chosen one
        // is not found.
        if (!toFirst(ds))
            throw CKolvaryException(QStringLiteral("Nájomník sa nenašiel."));
        const QSqlRecord src = ds.record();
        // ID is among the copied names, so the row becomes the other tenant and not just a changed
        // version of the old one.
        for (const QString &name : without(allFields(tb1.workingTable()), {QStringLiteral("ModifyDate")})) {
            // The model refuses a value by returning false, which would go unnoticed without this
            // test. The fields set earlier in the loop already hold the new tenant, so after this
            // exception the row is a mixture until the caller reverts it.
            if (!tb1.setValue(row, name, sourceValue(src, name)))
                throw CKolvaryException(tb1.lastRefusal().text());
        }
    });
}

CWorkingTable CControlFields::CreateAdsTableLehota(QSqlDatabase db, const QString &tbName, Existing existing)
{
    return plain("CreateAdsTableLehota", [&] {
        return build(db, tbName,
                     Layout("Lehota").m({"ID", "PrenajateOd", "PrenajateDo", "PoplatokNaRok", "Vystaveni", "Splatnost",
                                         "PracovnaSadzb", "Predpis", "UhradaSKK", "UhradaEur", "ZmluvaID", "ModifyDate"}),
                     LongText::Refuse, existing);
    });
}

void CControlFields::setAdsTableLehota(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableLehota", [&] {
        copyRows(ds, tb1, allFields(tb1), {}, QVariantMap{{QStringLiteral("ID"), id}});
    });
}

void CControlFields::setAdsTableLehota2(QSqlQuery &ds, CWorkingTable &tb1)
{
    // No fallback row is passed, the one difference from setAdsTableLehota: a contract without
    // periods gives an empty table.
    plain("setAdsTableLehota2", [&] { copyRows(ds, tb1, allFields(tb1)); });
}

qint64 CControlFields::setAdsTableLehotaEmthyRow(const QString &lhID, const QString &zmlID, CWorkingTable &tb1)
{
    return plain("setAdsTableLehotaEmthyRow", [&] {
        return tb1.appendRow({{QStringLiteral("ID"), lhID}, {QStringLiteral("ZmluvaID"), zmlID}});
    });
}

CWorkingTable CControlFields::CreateAdsTableZosnuly(QSqlDatabase db, const QString &tbName, Existing existing)
{
    return plain("CreateAdsTableZosnuly", [&] {
        Layout l("Zosnuly");
        // The fields after m describe the grave's position. They are not copied from the
        // deceased's source row but come from the arguments of the fillers, through position.
        l.m({"ID", "RodCislo1", "RodCislo2", "Priezvisko", "Meno", "Roden", "DatumNarod", "NarodRok", "MiestoNarod",
             "PSC", "Obec", "Ulica", "SupisneCislo", "OrientacCislo", "DatumUmrtia", "UmrtRok", "MiestoUmrtia",
             "DatumUlozenia", "UlozenRok", "NebezpChoroba", "Hlbka", "SpecHr", "HroboveMiestoID"})
            .i("CintorinCislo")
            .i("HrobCislo")
            .c("HrobRad", 20)
            .c("HrobSekcia", 20)
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse, existing);
    });
}

void CControlFields::setAdsTableZosnuly(QSqlQuery &ds, qint64 countZosnuly, int pocetPoch, const QString &cintorinCislo,
                                        const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                        const QString &hroboveMiestoID, CWorkingTable &tb1)
{
    plain("setAdsTableZosnuly", [&] {
        // The source must have these columns. The position fields and ModifyDate are not among the
        // names added here, as the loop sets them for every row.
        QStringList copied = deceasedFields();
        copied.prepend(QStringLiteral("ID"));
        copied << QStringLiteral("HroboveMiestoID");
        const QVariantMap where = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        // Taken once before the loop, so all slots of one fill carry the same time.
        const QDateTime stamp = programClock();
        bool hasRow = toFirst(ds);
        // The loop counts slots, not source rows. With pocetPoch = 3, countZosnuly = 10 and one
        // row in ds, slot 0 is the copied row and slots 1 and 2 are blank with IDs 11 and 12; 10
        // is not used, since k is the slot's position and not the number of blanks. Rows of ds
        // beyond pocetPoch are left out, and pocetPoch = 0 adds nothing.
        for (int k = 0; k < pocetPoch; ++k) {
            QVariantMap row;
            if (hasRow) {
                copyFields(ds.record(), copied, row);
                // Moves on only after the current record is copied. Once next gives false, every
                // later slot takes the blank branch and ds is not touched again.
                hasRow = ds.next();
            } else {
                row.insert(QStringLiteral("ID"), countZosnuly + k);
                // A blank slot takes the place from the argument, a copied one from its source
                // row.
                row.insert(QStringLiteral("HroboveMiestoID"), hroboveMiestoID);
            }
            merge(row, where);
            row.insert(QStringLiteral("ModifyDate"), stamp);
            tb1.appendRow(row);
        }
    });
}

void CControlFields::setAdsTableZosnuly2(QSqlQuery &ds, int pocetPoch, const QString &cintorinCislo,
                                         const QString &hrobSekcia, const QString &hrobRad, const QString &hrobCislo,
                                         const QString &, CWorkingTable &tb1)
{
    plain("setAdsTableZosnuly2", [&] {
        QStringList copied = deceasedFields();
        copied.prepend(QStringLiteral("ID"));
        copied << QStringLiteral("HroboveMiestoID");
        const QVariantMap where = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        bool hasRow = toFirst(ds);
        // Ends at whichever runs out first: pocetPoch = 4 with two rows in ds gives two rows, with
        // no blanks added. ModifyDate is not set here, unlike in setAdsTableZosnuly.
        for (int k = 0; k < pocetPoch && hasRow; ++k) {
            QVariantMap row;
            copyFields(ds.record(), copied, row);
            merge(row, where);
            tb1.appendRow(row);
            hasRow = ds.next();
        }
    });
}

qint64 CControlFields::setAdsTableZosnulyEmthyRow(const QString &id, const QString &cintorinCislo,
                                                  const QString &hrobSekcia, const QString &hrobRad,
                                                  const QString &hrobCislo, const QString &hroboveMiestoID,
                                                  CWorkingTable &tb1)
{
    return plain("setAdsTableZosnulyEmthyRow", [&] {
        // The position map is the start of the row itself, to which the two keys are added.
        // ModifyDate and the personal fields stay without a value.
        QVariantMap row = position(cintorinCislo, hrobSekcia, hrobRad, hrobCislo);
        row.insert(QStringLiteral("ID"), id);
        row.insert(QStringLiteral("HroboveMiestoID"), hroboveMiestoID);
        return tb1.appendRow(row);
    });
}

CWorkingTable CControlFields::CreateAdsTablePlatUdaje(QSqlDatabase db, const QString &tbName, Existing existing)
{
    return plain("CreateAdsTablePlatUdaje", [&] {
        // The payer's birth number is kept as padded text here; the real table keeps it as a number.
        Layout l("PlatobneUdaje");
        // The widths 6 and 4 are the ones setAdsTablePlatUdaje pads to. They must change together,
        // because this table refuses a text longer than its field.
        l.m({"ID", "LehotaID"})
            .c("RodCislo1", 6)
            .c("RodCislo2", 4)
            .m({"PlatitelTitul", "PlatitelMeno", "PlatitelPriezvisko", "CisloUctuPlatitela", "KodBankyPlatitela",
                "IbanPlatitela", "CisloUctuPrijemcu", "KodBankyPrijemcu", "IbanPrijemcu", "VariabilSymbol",
                "PotrvCislo", "VypisCislo", "DatumPlatby", "Poznamka", "PlatbaEur", "PlatbaSkk"})
            .c("ZmlCislo", 50)
            .t("ZmlOd")
            .t("ZmlDo")
            .m({"ModifyDate"});
        return build(db, tbName, l, LongText::Refuse, existing);
    });
}

void CControlFields::setAdsTablePlatUdaje(QSqlQuery &ds, CWorkingTable &tb1, const QString &lehotaID,
                                          const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                          const QString &num)
{
    plain("setAdsTablePlatUdaje", [&] {
        // One map serves three uses: it is merged into each copied row, it is the base of the row
        // for an empty ds, and its keys are taken out of the copy list. The source therefore needs
        // none of these four columns.
        const QVariantMap contract{{QStringLiteral("LehotaID"), lehotaID},
                                   {QStringLiteral("ZmlCislo"), zmlCislo},
                                   {QStringLiteral("ZmlOd"), zmlOd},
                                   {QStringLiteral("ZmlDo"), zmlDo}};
        QVariantMap empty = contract;
        empty.insert(QStringLiteral("ID"), num);
        const QStringList copied = without(allFields(tb1), contract.keys());
        copyRows(
            ds, tb1, copied,
            [&](const QSqlRecord &, QVariantMap &row) {
                merge(row, contract);
                // Leading zeros come back; a payer without a birth number keeps none.
                for (const auto &[name, width] : {std::pair{QStringLiteral("RodCislo1"), 6},
                                                  std::pair{QStringLiteral("RodCislo2"), 4}}) {
                    // The stored number has lost its leading zeros: 10203 becomes "010203" in
                    // RodCislo1 and 45 becomes "0045" in RodCislo2. The empty test comes first
                    // because padding an empty text would turn a missing birth number into
                    // "000000". Each part is tested on its own.
                    const QString digits = amountText(row.value(name));
                    row.insert(name, digits.isEmpty() ? QString()
                                                      : CService::nullavalKitoltesAtextElejen(QStringLiteral("0"),
                                                                                              digits, width));
                }
            },
            empty);
    });
}

qint64 CControlFields::setAdsTablePlatUdajeEmthyRow(CWorkingTable &tb1, const QString &lehotaID,
                                                    const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                                    const QString &num)
{
    return plain("setAdsTablePlatUdajeEmthyRow", [&] {
        // num, the last argument, becomes the ID. The birth number fields are not set, which
        // matches a payer without one.
        return tb1.appendRow({{QStringLiteral("ID"), num},
                              {QStringLiteral("LehotaID"), lehotaID},
                              {QStringLiteral("ZmlCislo"), zmlCislo},
                              {QStringLiteral("ZmlOd"), zmlOd},
                              {QStringLiteral("ZmlDo"), zmlDo}});
    });
}

void CControlFields::editAdsTablePlatUdaje(const QString &zmlCislo, const QString &zmlOd, const QString &zmlDo,
                                           CWorkingTable &tb1, qint64 rowKey)
{
    plain("editAdsTablePlatUdaje", [&] {
        // Only the contract's fields are written; LehotaID and the payment's own data keep their
        // values.
        tb1.updateRow(rowKey, {{QStringLiteral("ZmlCislo"), zmlCislo},
                               {QStringLiteral("ZmlOd"), zmlOd},
                               {QStringLiteral("ZmlDo"), zmlDo}});
    });
}

CWorkingTable CControlFields::CreateAdsTableVypoved(QSqlDatabase db, const QString &tbName)
{
    return plain("CreateAdsTableVypoved", [&] {
        return build(db, tbName, Layout("Vypoved").m({"ID", "ZmlID", "Dovod", "DovodInt", "ModifyDate"}),
                     LongText::Refuse);
    });
}

void CControlFields::setAdsTableVypoved(QSqlQuery &ds, qint64 id, CWorkingTable &tb1)
{
    plain("setAdsTableVypoved", [&] {
        // The fallback row sets DovodInt explicitly, since an empty value read as an integer would
        // come out as 0 and could not be told from a stored 0.
        copyRows(ds, tb1, allFields(tb1), {},
                 QVariantMap{{QStringLiteral("ID"), id}, {QStringLiteral("DovodInt"), -1}});
    });
}
