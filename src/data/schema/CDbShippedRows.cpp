/*
 * Builds the INSERT statements that fill a new organisation's database; nothing is run here. The
 * script draws on the bank table below, on the version and the stamped table names of CDbSchema,
 * and on the templates of CDbShippedLetters. Values travel as bound parameters, while the names of
 * the two stamp tables and the dialect's timestamp expression are written into the SQL text
 * itself.
 */
#include "CDbShippedRows.h"

#include "CDbSchema.h"
#include "CDbShippedLetters.h"

// The list is built on the first call and shared afterwards, so a caller may keep the reference.
const QList<CDbShippedRows::Bank> &CDbShippedRows::banks()
{
    static const QList<Bank> list{
        {"0200", "SUBASKBX", "Všeobecná úverová banka, a.s."},
        {"0720", "NBSBSKBX", "Národná banka Slovenska"},
        {"0900", "GIBASKBX", "Slovenská sporiteľňa, a.s."},
        {"1100", "TATRSKBX", "Tatra banka, a.s."},
        {"1111", "UNCRSKBX", "UniCredit Bank Czech Republic and Slovakia, a.s., pobočka zahraničnej banky"},
        {"3000", "SLZBSKBA", "Slovenská záručná a rozvojová banka, a.s."},
        {"3100", "LUBASKBX", "Prima banka Slovensko, a.s. (predtým Sberbank Slovensko, a.s.)"},
        {"5200", "OTPVSKBX", "OTP Banka Slovensko, a.s."},
        {"5600", "KOMASK2X", "Prima banka Slovensko, a.s."},
        {"5900", "PRVASKBA", "Prvá stavebná sporiteľňa, a.s."},
        {"6500", "POBNSKBA", "365.bank, a.s. (predtým Poštová banka, a.s.)"},
        {"7300", "INGBSKBX", "ING Bank N.V., pobočka zahraničnej banky"},
        {"7500", "CEKOSKBX", "Československá obchodná banka, a.s."},
        {"7930", "WUSTSKBA", "Wüstenrot stavebná sporiteľňa, a.s."},
        {"8050", "COBASKBX", "Commerzbank Aktiengesellschaft, pobočka zahraničnej banky"},
        {"8100", "KOMBSKBA", "Komerční banka, a.s., pobočka zahraničnej banky"},
        {"8120", "BSLOSK22", "Privatbanka, a.s."},
        {"8130", "CITISKBA", "Citibank Europe plc, pobočka zahraničnej banky"},
        {"8160", "EXSKSKBX", "Exportno-importná banka Slovenskej republiky"},
        {"8170", "KBSPSKBX", "ČSOB stavebná sporiteľňa, a.s."},
        {"8180", "SPSRSKBA", "Štátna pokladnica"},
        {"8320", "JTBPSKBA", "J&T BANKA, a.s., pobočka zahraničnej banky"},
        {"8330", "FIOZSKBA", "Fio banka, a.s., pobočka zahraničnej banky"},
        {"8360", "BREXSKBX", "mBank S.A., pobočka zahraničnej banky"},
        {"8370", "OBKLSKBA", "Oberbank AG, pobočka zahraničnej banky v Slovenskej republike"},
        {"8420", "BFKKSKBB", "BKS Bank AG, pobočka zahraničnej banky v SR"},
        {"8430", "KODBSKBX", "KDB Bank Europe Ltd., pobočka zahraničnej banky"},
        {"8440", "BNPASKBX", "BNP Paribas S.A., pobočka zahraničnej banky"},
        {"9952", "TPAYSKBX", "Trust Pay, a.s."},
    };
    return list;
}

SqlScript CDbShippedRows::organisationRows(const CSqlDialect &dialect)
{
    SqlScript s;
    for (const Bank &b : banks()) {
        // The literals are read as UTF-8, which keeps letters such as the "š" in "Všeobecná"; a
        // Latin-1 conversion would turn each of them into two characters.
        s << SqlStatement(QStringLiteral("INSERT INTO tbBanky (Kod, Bic, Nazov) VALUES (?, ?, ?)"),
                          {QString::fromUtf8(b.kod), QString::fromUtf8(b.bic), QString::fromUtf8(b.nazov)});
    }
    s << SqlStatement(QStringLiteral("INSERT INTO tbVerzia (version) VALUES (?)"), {CDbSchema::databaseVersion()});

    // Every stamp starts at the creation time: an empty stamp would break the lists' polling.
    for (const QString &name : CDbSchema::stampedTables()) {
        // Each stamped table needs a row in both: writes move the one in SynchTables, deletions
        // the one in DeleteSynchTables. The triggers move stamps with UPDATE alone, so they would
        // never create a row that is absent.
        for (const char *table : {"SynchTables", "DeleteSynchTables"}) {
            s << SqlStatement(QStringLiteral("INSERT INTO %1 (tbName, lstModNum) VALUES (?, %2)")
                                  .arg(QLatin1String(table), dialect.nowTimestampSql()),
                              {name});
        }
    }

    // The IDs count from 1 in list order, so moving a template within the list changes the ID it
    // ships with.
    int id = 0;
    for (const CDbShippedLetters::Template &t : CDbShippedLetters::templates())
        s << SqlStatement(
            QStringLiteral("INSERT INTO tbEditedFormular (ID, formularMeno, groupf, selected, rtf) VALUES (?, ?, ?, ?, ?)"),
            {++id, t.name, t.group, t.selected, t.text});
    return s;
}
