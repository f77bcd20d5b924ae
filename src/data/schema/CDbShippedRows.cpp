#include "CDbShippedRows.h"

#include "CDbSchema.h"

namespace {

struct Template {
    int group;
    const char *name;
    bool selected;
    const char *body; // plain text with tags; wrapped as RTF below
};

// Plain RTF: the letters replace the tags and pass the text to the report engine.
QString rtfOf(const QString &text)
{
    QString body;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            body += QStringLiteral("\\par\n");
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}'))
            body += QLatin1Char('\\') + ch;
        else if (ch.unicode() > 127)
            body += QStringLiteral("\\u%1?").arg(static_cast<qint16>(ch.unicode()));
        else
            body += ch;
    }
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n") + body + QStringLiteral("\\par\n}");
}

} // namespace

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
        s << SqlStatement(QStringLiteral("INSERT INTO tbBanky (Kod, Bic, Nazov) VALUES (?, ?, ?)"),
                          {QString::fromUtf8(b.kod), QString::fromUtf8(b.bic), QString::fromUtf8(b.nazov)});
    }
    s << SqlStatement(QStringLiteral("INSERT INTO tbVerzia (version) VALUES (?)"), {CDbSchema::databaseVersion()});

    // Every stamp starts at the creation time: an empty stamp would break the lists' polling.
    for (const QString &name : CDbSchema::stampedTables()) {
        for (const char *table : {"SynchTables", "DeleteSynchTables"}) {
            s << SqlStatement(QStringLiteral("INSERT INTO %1 (tbName, lstModNum) VALUES (?, %2)")
                                  .arg(QLatin1String(table), dialect.nowTimestampSql()),
                              {name});
        }
    }

    static const Template templates[] = {
        {1, "Zmluva", true,
         "NÁJOMNÁ ZMLUVA č. #zmluvaCislo#\n"
         "o nájme hrobového miesta\n\n"
         "Prenajímateľ: #organizaciaPrenaj#, #adresaPrenaj#, IČO: #icoPrenaj#, DIČ: #dicPrenaj#,\n"
         "zastúpený: #starostaMenoPrenaj#\n\n"
         "Nájomca: #organizaciaNajom#, #adresaNajom#, #icoNajom# #dicNajom#\n\n"
         "Predmet nájmu: hrobové miesta na cintoríne #nazovCintorina# v obci #menoObce#:\n#hroboveMiesta#\n\n"
         "Nájomné za obdobie #prenajObd# rokov (#prenajod# - #prenajdo#): #suma# EUR.\n"
         "#sposPlatText#\n\n"
         "V #menoObce# dňa #dna#"},
        {1, "Zmluva-2", false, "Nájomná zmluva č. #zmluvaCislo# (tlač cez premenné zostavy)"},
        {2, "Oznamenie", true,
         "OZNÁMENIE\n\n#menoNajomca#\n\nOznamujeme Vám, že nájomné obdobie hrobového miesta podľa zmluvy "
         "č. #cisloZmluvy# uplynulo dňa #prenajateDo#. Prosíme Vás o úhradu nájomného na ďalšie obdobie."},
        {2, "OznamONedopl", false,
         "OZNÁMENIE O NEDOPLATKU\n\n#adresaOrganizacia#\n\nK nájomnej zmluve č. #zmluvaCislo# evidujeme nedoplatok "
         "#suma# EUR za hrobové miesta:\n#hroboveMiesta#\n\nProsíme Vás o jeho úhradu."},
        {3, "Upozornenie", true,
         "UPOZORNENIE\n\n#menoNajomca#\n\nUpozorňujeme Vás, že nájomné obdobie hrobového miesta podľa zmluvy "
         "č. #cisloZmluvy# uplynie dňa #prenajateDo#."},
        {4, "Vypoved", true,
         "VÝPOVEĎ NÁJOMNEJ ZMLUVY č. #zmluvaCislo#\n\n"
         "Prenajímateľ: #organizaciaPrenaj#, #adresaPrenaj#, IČO: #icoPrenaj#\n"
         "Nájomca: #organizaciaNajom#, #adresaNajom#\n\n"
         "Zmluva uzavretá dňa #zmluvaOd# sa vypovedá ku dňu #zmluvaDo#.\nDôvod: #dovod#\n\n"
         "Hrobové miesta:\n#hroboveMiesta#\n\n#starostaMenoPrenaj#"},
        {5, "Dodatok", true,
         "DODATOK K NÁJOMNEJ ZMLUVE č. #zmluvaCislo#\n\n"
         "Prenajímateľ: #organizaciaPrenaj#, #adresaPrenaj#\nNájomca: #organizaciaNajom#, #adresaNajom#\n\n"
         "Predmet nájmu sa mení takto:\n#hroboveMiesta#\n\n#starostaMenoPrenaj#"},
        {6, "SposPlatHotov", true, "Nájomné zaplatí nájomca v hotovosti do pokladne prenajímateľa."},
        {6, "SposPlatNaUct", true, "Nájomné zaplatí nájomca na účet prenajímateľa."},
        {6, "SposPlatHotovNaUct", true,
         "Nájomné zaplatí nájomca v hotovosti do pokladne prenajímateľa alebo na účet prenajímateľa."},
    };
    int id = 0;
    for (const Template &t : templates) {
        // The payment-way texts are plain text: the settings window edits them as such.
        const QString text = QString::fromUtf8(t.body);
        s << SqlStatement(
            QStringLiteral("INSERT INTO tbEditedFormular (ID, formularMeno, groupf, selected, rtf) VALUES (?, ?, ?, ?, ?)"),
            {++id, QString::fromUtf8(t.name), t.group, t.selected, t.group == 6 ? text : rtfOf(text)});
    }
    return s;
}
