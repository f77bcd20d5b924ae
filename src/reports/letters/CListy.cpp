/*
 * Turns the values of one contract, or the rows of a query over many, into filled letters for the
 * report templates to print. priprav() chooses the branch by the indicator string; a branch
 * fetches its template, gathers tag values from the handed list and from the database, and passes
 * both to vypln(), whose RTF becomes a row of the result. The handed list is read by position
 * only, and the contract, the termination and the arrears notice each have their own layout of it.
 * A missing template or an empty run comes back as a refusal in the result, while failures travel
 * as exceptions. One contract template bypasses the tags and leaves the filling to report
 * variables.
 */
#include "CListy.h"

#include "CFormulare.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CReportFetch.h"
#include "CReportWalker.h"
#include "CRtfReader.h"
#include "CRtfWriter.h"
#include "CSQLCommand.h"
#include "CTlacoveParametre.h"
#include "CTlacoveZostavy.h"
#include "CUsersConsolWindowText.h"
#include "CZoznamHrobov.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using V = CTagFiller::Values;

namespace {

// Used by both the contract branch and the arrears branch of priprav(), so a change here alters
// the trail of two letters.
const QString kZmluvaTrail = u"TFTlacoveZostavy.zmluva2FastReport"_s;

// A heading: a paragraph of bold text alone, with text after it. It keeps with the paragraph after it,
// so that no page ends with a heading whose text is on the next page.
void keepHeadingsWithTheirText(QTextDocument &doc)
{
    // The last paragraph is left out because it has nothing after it to keep with. A blank
    // paragraph on either side also rules the pair out: a bold line followed by an empty one isn't
    // marked, even when text comes after the gap.
    for (QTextBlock b = doc.begin(); b.isValid() && b.next().isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty() || b.next().text().trimmed().isEmpty())
            continue;
        // Starts as true and is overturned by the first visible fragment lighter than bold.
        // Fragments of spaces alone are passed over, so a bold title with an unformatted trailing
        // space still counts as a heading.
        bool bold = true;
        for (auto it = b.begin(); bold && !it.atEnd(); ++it)
            if (it.fragment().isValid() && !it.fragment().text().trimmed().isEmpty())
                bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
        if (!bold)
            continue;
        // The format holds this one property and is merged, so the paragraph keeps its own
        // alignment, indents and spacing. Setting it instead of merging would reset them.
        QTextBlockFormat f;
        f.setProperty(CRtfReader::KeepWithNext, true);
        QTextCursor(b).mergeBlockFormat(f);
    }
}

// A template read into doc, filled with the values: each heading kept on the page of its text.
void filled(QTextDocument &doc, const CTagFiller::Values &values)
{
    // Filling has to come first, because headings are judged by their final text: a paragraph
    // holding only a tag may turn out empty once the value is in, and an empty paragraph is no
    // heading and no text for one.
    CTagFiller::fill(doc, values);
    keepHeadingsWithTheirText(doc);
}

QString at(const QStringList &p, int i)
{
    // A position past the end of the list gives an empty string, so a list shorter than the
    // letter's layout leaves the later tags empty instead of failing.
    return p.value(i);
}

QString datum(const QVariant &v)
{
    // hodnotyDodatku() parses this text back as dd.MM.yyyy to choose the currency, so the two must
    // agree on the format.
    return CReportWalker::formatValue(v, CReportCell::Format::Date);
}

CTagFiller::Value plain(const QString &s)
{
    return CTagFiller::plain(s);
}

CTagFiller::Value zoznam(const QString &text, const QList<double> &tabs)
{
    return CTagFiller::Value{text, true, CTagFiller::tabsInPoints(tabs), {}};
}

// The places as a table under the tab table's headings: every value stands in its heading's column
// whatever its length.
CTagFiller::Value tabulkaMiest(const QList<CZoznamHrobov::Miesto> &miesta, bool soZosnulymi)
{
    // The flag must be the one the places were read with, as both callers do, so that the rows are
    // laid out for the data they hold.
    CTagFiller::Value v;
    v.firstOnly = true;
    v.table = {CZoznamHrobov::tableColumns(), CZoznamHrobov::tabulkaRiadky(miesta, soZosnulymi)};
    return v;
}

// Tags filled from positions of the handed values.
V poPoziciach(const QStringList &p, std::initializer_list<std::pair<const char *, int>> tags)
{
    // The index is a position in the handed list, so {"suma", 12} puts its thirteenth entry under
    // the tag suma.
    V v;
    for (const auto &[tag, index] : tags)
        v.insert(QString::fromLatin1(tag), plain(at(p, index)));
    return v;
}

// The lessor and the tenant as the contract's values hold them.
V strany(const QStringList &p)
{
    // Shared by the contract and the amendment. The termination can't use it, since its list is
    // laid out differently: the tenant is at 16 there, not at 8.
    return poPoziciach(p, {{"zmluvaCislo", 0}, {"organizaciaPrenaj", 3}, {"icoPrenaj", 4}, {"dicPrenaj", 5},
                           {"adresaPrenaj", 6}, {"starostaMenoPrenaj", 7}, {"organizaciaNajom", 8}, {"icoNajom", 9},
                           {"dicNajom", 10}, {"adresaNajom", 11}});
}

CReportDataset listDataset()
{
    // Rows appended to this dataset carry exactly one value, the RTF of a whole letter.
    return CReportDataset({u"letter"_s});
}

// The default template of a group, or a refusal.
std::optional<QString> sablonaSkupiny(const QSqlDatabase &db, int skupina)
{
    // Nothing is returned only when the group has no default template; a default whose text is
    // empty still comes back as text, so callers test the optional and not the string.
    const auto f = CFormulare::predvoleny(db, skupina);
    if (!f)
        return std::nullopt;
    return f->text;
}

void odmietni(CListy::Vysledok &r, int text)
{
    // The text is what makes the result a refusal, because odmietnuty() looks at nothing else; the
    // code only goes along with it.
    r.odmietnutie = CUsersConsolWindowText::getText(text);
    r.kod = u"???"_s;
}

// Notices and reminders: the values common to one contract and to a row of the run for all.
struct Oznamenie {
    QString adresaOrganizacia, najomca, cintorin, ico, dic, adresa, cislo, zmluvaOd, miesta, obec, od, po;
};

V hodnotyOznamenia(const Oznamenie &o)
{
    // The tenant's name is stored under two tags, organizaciaNajom and menoNajomca, so templates
    // may use either one.
    return {{u"adresaOrganizacia"_s, plain(o.adresaOrganizacia)},
            {u"organizaciaNajom"_s, plain(o.najomca)},
            {u"menoNajomca"_s, plain(o.najomca)},
            {u"nazovCintorina"_s, plain(o.cintorin)},
            {u"icoNajom"_s, plain(o.ico)},
            {u"dicNajom"_s, plain(o.dic)},
            {u"adresaNajom"_s, plain(o.adresa)},
            {u"cisloZmluvy"_s, plain(o.cislo)},
            {u"zmluvaOd"_s, plain(o.zmluvaOd)},
            {u"hroboveMiesta"_s, plain(o.miesta)},
            {u"menoObce"_s, plain(o.obec)},
            {u"prenajateOd"_s, plain(o.od)},
            {u"prenajateDo"_s, plain(o.po)}};
}

QSqlRecord firstRow(const QSqlDatabase &db, const SqlStatement &st)
{
    // Without a row an empty record is returned, and reading a field of it gives an invalid
    // QVariant. Callers can therefore ask for value(0) without checking whether anything was
    // found.
    QSqlQuery q = st.exec(db);
    return q.next() ? q.record() : QSqlRecord();
}

CListy::Vysledok jednoOznamenie(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, int skupina)
{
    // Reads the list in the contract's layout, the one strany() uses, and takes from the database
    // what must belong to this very contract ID: the start date, the places and the period.
    CListy::Vysledok r;
    r.menaSubor = u"DezurReport.ini"_s;
    const auto sablona = sablonaSkupiny(db, skupina);
    if (!sablona) {
        odmietni(r, 22);
        return r;
    }
    Oznamenie o;
    // Joined as organisation, comma, municipality, space, address: "Sprava", "Mesto" and "Hlavna
    // 1" give "Sprava, Mesto Hlavna 1".
    o.adresaOrganizacia = at(p, 3) + u", "_s + at(p, 2) + u' ' + at(p, 6);
    o.najomca = at(p, 8);
    o.cintorin = CListy::nazovCintorina(db, at(p, 1));
    o.ico = at(p, 9);
    o.dic = at(p, 10);
    o.adresa = at(p, 11);
    o.cislo = at(p, 0);
    o.zmluvaOd = datum(firstRow(db, SqlStatement(u"SELECT ZmlOd FROM Zmluva WHERE ID = ?"_s, {zmluvaId})).value(0));
    o.miesta = CZoznamHrobov::zoznam(CZoznamHrobov::nacitaj(db, zmluvaId, false));
    o.obec = at(p, 2);
    // The period is the one the contract points to through LehotaID, unlike the amendment, which
    // takes the last row of the periods handed to it. A contract pointing to no period finds no
    // row, and both dates are then read from an empty record.
    const QSqlRecord lh = firstRow(db, SqlStatement(u"SELECT lh.PrenajateOd, lh.PrenajateDo FROM Zmluva zml, Lehota lh "
                                                    "WHERE zml.ID = ? AND zml.LehotaID = lh.ID"_s,
                                                    {zmluvaId}));
    o.od = datum(lh.value(0));
    o.po = datum(lh.value(1));
    CReportDataset ds = listDataset();
    ds.appendRow({CListy::vypln(*sablona, hodnotyOznamenia(o))});
    r.data.dataset(1) = std::move(ds);
    return r;
}

CListy::Vysledok vsetkyOznamenia(const QSqlDatabase &db, bool upozornenia, const QDateTime &now,
                                 const CReportDocument::Progress &progress)
{
    CListy::Vysledok r;
    r.menaSubor = u"DezurReport.ini"_s;
    // The try spans the whole run, so a failure in the query, the template or a single letter
    // leaves with the same trail, for reminders as well as notices.
    try {
        // The lead time matters to reminders only; the notices' statement is given just the
        // current time.
        const int lead = CGlobalVar::instance().getLehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia();
        const SqlStatement st = upozornenia ? CSQLCommand::getAllUpozornenieUplynutieLehoty(lead, now)
                                            : CSQLCommand::getAllOznamenieSkoncPlat(now);
        // While the statement runs no letter is made yet.
        CReportData read;
        // The wrapper replaces the reader's own count with 0 but hands back the caller's answer,
        // so a stop works during reading too. An empty progress must stay empty: a wrapper around
        // it would look set and then call nothing.
        const auto reading = progress ? CReportDocument::Progress([&progress](int) { return progress(0); })
                                      : CReportDocument::Progress();
        if (!CReportFetch::read(db, {{1, st}}, read, reading)) {
            r.zastavene = true;
            return r;
        }
        const CReportDataset &rows = read.dataset(1);
        // Checked before the template, so a run that finds no contracts says so even when the
        // template is missing as well. Reminders have their own text for it, 21; notices use 22,
        // the text also given for a missing template.
        if (rows.isEmpty()) {
            r.odmietnutie = CUsersConsolWindowText::getText(upozornenia ? 21 : 22);
            r.kod = u"???"_s;
            return r;
        }
        const auto sablona = sablonaSkupiny(db, upozornenia ? CFormulare::Upozornenie : CFormulare::Oznamenie);
        if (!sablona) {
            odmietni(r, 22);
            return r;
        }
        // The lessor from the organisation's row, as the one-contract letters get it.
        const QSqlRecord org = firstRow(db, CSQLCommand::selectOrganizacia());
        const QString obec = org.value(u"Obec"_s).toString();
        const QString adresaOrg = CTlacoveParametre::adresa(org);
        // Columns are found by name, so the statements may order them freely but must keep the
        // names used below.
        const auto col = [&rows](qsizetype row, const char *name) {
            return rows.value(row, rows.columnIndex(QString::fromLatin1(name)));
        };
        // A missing value is empty text (PostgreSQL hands a NULL number over as a null 0).
        const auto text = [&col](qsizetype row, const char *name) {
            const QVariant v = col(row, name);
            return v.isNull() ? QString() : v.toString();
        };
        // The places by contract ID, filled on first need. A contract that comes up in several
        // rows has its places read once.
        QHash<qint64, QList<CZoznamHrobov::Miesto>> miestaZmluv;
        CKeptStatement miestaDotaz; // prepared once for the places of every contract, on the session it ran on
        // The template is read once; each letter is filled in a copy of it.
        QTextDocument form;
        // Parsing happens here, before the loop; the loop then only clones the document, which is
        // why form itself must stay unfilled.
        CRtfReader::loadText(*sablona, form);
        CReportDataset ds = listDataset();
        for (qsizetype i = 0; i < rows.rowCount(); ++i) {
            // The number told is that of letters already finished: three rows give 0, 1 and 2, and
            // 3 is never told. Stopping here drops the letters made so far, since they are still
            // in the local dataset and reach the result only after the loop.
            if (progress && !progress(int(i))) {
                r.zastavene = true;
                return r;
            }
            Oznamenie o;
            o.adresaOrganizacia = obec + u", "_s + obec + u' ' + adresaOrg;
            o.najomca = text(i, "MenoPriezvisko");
            o.cintorin = text(i, "Nazov");
            o.ico = text(i, "ico_cisloop");
            o.dic = text(i, "dic_rodcislo");
            o.adresa = CTlacoveParametre::adresa(text(i, "Ulica"), text(i, "SupisneCislo"),
                                                 text(i, "OrientacCislo"), text(i, "PSC"),
                                                 text(i, "Obec"));
            o.cislo = text(i, "Cislo");
            o.zmluvaOd = datum(col(i, "ZmlOd"));
            const qint64 zmluvaId = col(i, "ID").toLongLong();
            if (!miestaZmluv.contains(zmluvaId))
                miestaZmluv.insert(zmluvaId, CZoznamHrobov::nacitaj(db, zmluvaId, false, &miestaDotaz));
            // Each place is named with the row's cemetery.
            QList<CZoznamHrobov::Miesto> miesta = miestaZmluv.value(zmluvaId);
            // The names are changed in a copy of the cached list. The cache keeps the places as
            // they were read, so another row of the same contract with a different cemetery
            // doesn't inherit this row's name.
            for (auto &m : miesta)
                m.cintorin = o.cintorin;
            o.miesta = CZoznamHrobov::zoznam(miesta);
            o.obec = obec;
            o.od = datum(col(i, "PrenajateOd"));
            o.po = datum(col(i, "PrenajateDo"));
            ds.appendRow({CListy::vypln(form, hodnotyOznamenia(o))});
        }
        r.data.dataset(1) = std::move(ds);
        return r;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, u"TFTlacoveZostavy.allOznamenieUplinutieObdobie"_s);
    }
}

// The contract printed through the report variables: the places in dataset 1, the template "Zmluva-2"
// in dataset 2.
CListy::Vysledok zmluvaPremenne(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, bool soZosnulymi)
{
    // Here no tag is filled and no RTF written: the report receives raw rows and variables. The
    // flag for the deceased chooses both the report section and the statement that reads the
    // places.
    CListy::Vysledok r;
    r.menaSubor = u"FastReport.ini"_s;
    r.sekcia = soZosnulymi ? u"zmluva2SoZosnulych"_s : u"zmluva2"_s;
    r.kluc = u"value"_s;
    QSqlQuery miesta = (soZosnulymi ? CSQLCommand::NajomnaZmluvaUdajeByZmlIDZosnuly(zmluvaId)
                                    : CSQLCommand::NajomnaZmluvaUdajeByZmlID2(zmluvaId))
                           .exec(db);
    r.data.dataset(1) = CReportDataset::fromQuery(miesta);
    // If no template is named "Zmluva-2", dataset 2 stays without rows and the result is still not
    // a refusal.
    CReportDataset sablona({u"rtf"_s});
    if (const auto f = CFormulare::podlaMena(db, u"Zmluva-2"_s))
        sablona.appendRow({f->text});
    r.data.dataset(2) = std::move(sablona);
    // The same positions as in strany() and hodnotyZmluvyBezMiest(), under the names the report's
    // variables have: position 8 is organizaciaNajom as a tag and norganizacia here. A change to
    // the contract's layout has to be made in both places.
    const std::pair<const char *, int> vars[] = {{"zmlCislo", 0},      {"mesto", 2},   {"porganizacia", 3}, {"pico", 4},
                                                 {"pdic", 5},          {"padresa", 6}, {"pstarostaMeno", 7}, {"norganizacia", 8},
                                                 {"nico", 9},          {"ndicrodnecislo", 10}, {"nadresa", 11}, {"suma", 12},
                                                 {"prenajOb", 13},     {"prenajod", 14}, {"prenajdo", 15},  {"zmlod", 16},
                                                 {"DatumNarodNajom", 17}};
    for (const auto &[name, index] : vars)
        r.data.variables.insert(QString::fromLatin1(name), at(p, index));
    r.data.variables.insert(u"nazovCintorina"_s, CListy::nazovCintorina(db, at(p, 1)));
    return r;
}

} // namespace

bool CListy::jeList(const QString &i)
{
    // These strings must match the comparisons in priprav() letter for letter, including the mixed
    // "Uplynutie" and "Uplinutie". An indicator added to one and not the other is either not
    // recognised as a letter or refused when it is made.
    static const QStringList letters = {u"NajomnaZmluva"_s,          u"NajomnaZmluvaSoZosnulych"_s,
                                        u"DodatokNajomZmluva"_s,     u"Vypoved"_s,
                                        u"OznamenieONedoplatku"_s,   u"OznamenieUplynutieObdobie"_s,
                                        u"upozornenieUplinutieObdobie"_s, u"allOznamenieUplynutieObdobie"_s,
                                        u"allUpozornenieUplinutieObdobie"_s};
    return letters.contains(i);
}

QString CListy::nazovCintorina(const QSqlDatabase &db, const QString &cislo)
{
    // Spaces around the number are accepted, so " 3 " looks up cemetery 3. Empty text or "3a"
    // isn't a number and gives an empty name without asking the database.
    bool ok = false;
    const int n = cislo.trimmed().toInt(&ok);
    if (!ok)
        return {};
    return firstRow(db, SqlStatement(u"SELECT Nazov FROM Cintorin WHERE Cislo = ?"_s, {n})).value(0).toString();
}

void CListy::sposobPlatenia(const QSqlDatabase &db, qint64 zmluvaId, bool zapnute, V &v)
{
    // All four start empty and are inserted at the end on every path, so a template with payment
    // tags gets a value for each even when the setting is off.
    QString text, vs, iban, bic;
    if (zapnute) {
        QSqlQuery q = SqlStatement(u"SELECT Hotovosti, VarSymb, Iban, Bic FROM Zmluva WHERE ID = ?"_s, {zmluvaId}).exec(db);
        QList<QSqlRecord> found;
        while (q.next())
            found << q.record();
        // Any other number of rows leaves the payment text and the three details empty.
        if (found.size() == 1) {
            const QSqlRecord &z = found.first();
            const bool hotovost = z.value(0).toBool();
            vs = z.value(1).toString();
            iban = z.value(2).toString();
            bic = z.value(3).toString();
            // The text depends on which details are filled. With neither symbol nor IBAN it is the
            // cash text, whatever the cash flag says; with both, the flag decides between cash or
            // account and account alone. With just one of them no text is chosen, yet the detail
            // that exists is still put under its tag. The BIC plays no part in the choice.
            const bool vsPlny = !vs.trimmed().isEmpty(), ibanPlny = !iban.trimmed().isEmpty();
            QString meno;
            if (!vsPlny && !ibanPlny)
                meno = u"SposPlatHotov"_s;
            else if (vsPlny && ibanPlny)
                meno = hotovost ? u"SposPlatHotovNaUct"_s : u"SposPlatNaUct"_s;
            if (!meno.isEmpty()) {
                // Ordering by ID makes the pick stable: if several rows of the name are selected,
                // the one with the lowest ID is used. If none is, the text stays empty.
                QSqlQuery t = SqlStatement(u"SELECT rtf FROM tbEditedFormular WHERE formularMeno = ? AND selected = ? ORDER BY ID"_s,
                                           {meno, true})
                                  .exec(db);
                if (t.next()) {
                    // Payment texts are plain text; one still kept as RTF gives its text.
                    text = t.value(0).toString();
                    if (CRtfReader::isRtf(text)) {
                        QTextDocument doc;
                        CRtfReader::read(text, doc);
                        text = doc.toPlainText();
                    }
                }
            }
        }
    }
    v.insert(u"sposPlatText"_s, plain(text));
    v.insert(u"sposPlatVarSymb"_s, plain(vs));
    v.insert(u"sposPlatIban"_s, plain(iban));
    v.insert(u"sposPlatBic"_s, plain(bic));
}

V CListy::hodnotyZmluvy(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, bool soZosnulymi)
{
    // The bulk print starts from the same base values and adds its own list, so a tag that both
    // prints need belongs in hodnotyZmluvyBezMiest().
    V v = hodnotyZmluvyBezMiest(db, zmluvaId, p);
    v.insert(u"hroboveMiesta"_s, tabulkaMiest(CZoznamHrobov::nacitaj(db, zmluvaId, soZosnulymi), soZosnulymi));
    return v;
}

V CListy::hodnotyZmluvyBezMiest(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p)
{
    V v = strany(p);
    // Adds to the tags from strany(); the two sets share no tag name, so neither overwrites the
    // other.
    v.insert(poPoziciach(p, {{"menoObce", 2}, {"suma", 12}, {"prenajObd", 13}, {"prenajod", 14}, {"prenajdo", 15},
                             {"zmlod", 16}, {"DatumNarodNajom", 17}}));
    v.insert(u"nazovCintorina"_s, plain(nazovCintorina(db, at(p, 1))));
    sposobPlatenia(db, zmluvaId, CGlobalVar::instance().getSposPlatNaZml(), v);
    return v;
}

QString CListy::sumaDodatku(const QVariant &predpis, const QDate &vystaveni)
{
    // A period issued on 1.1.2009 gives " Sk" and one issued on 2.1.2009 gives " EUR". The
    // validity test is needed because a null QDate compares as earlier than any real date and
    // would turn a missing date into crowns; with the test it gives " EUR".
    return CTlacoveParametre::cisloText(predpis) + (vystaveni.isValid() && vystaveni <= QDate(2009, 1, 1) ? u" Sk"_s : u" EUR"_s);
}

V CListy::hodnotyDodatku(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, const CReportDataset &periods,
                         const QDate &today)
{
    // The contract's latest period, whichever amendment was chosen.
    const qsizetype last = periods.rowCount() - 1;
    // With no periods each column reads as an invalid value, so no row is looked up at index -1.
    const auto col = [&](const char *name) {
        return last >= 0 ? periods.value(last, periods.columnIndex(QString::fromLatin1(name))) : QVariant();
    };
    const QString vystaveniText = datum(col("Vystaveni"));
    // Read back from the formatted text, so the currency follows the date exactly as the letter
    // prints it. Text that doesn't parse gives an invalid date, which sumaDodatku() treats as
    // euros.
    const QDate vystaveni = QDate::fromString(vystaveniText, u"dd.MM.yyyy"_s);
    V v = strany(p);
    // These values come from the period and not from the handed list. Without a period the amount
    // is left wholly empty, because sumaDodatku() would still add its currency to a missing
    // number.
    v.insert(V{{u"prenajOd"_s, plain(datum(col("PrenajateOd")))},
               {u"prenajDo"_s, plain(datum(col("PrenajateDo")))},
               {u"prenajObd"_s, plain(col("PoplatokNaRok").toString())},
               {u"vysatobd"_s, plain(vystaveniText)},
               {u"suma"_s, plain(last >= 0 ? sumaDodatku(col("Predpis"), vystaveni) : QString())},
               {u"dna"_s, plain(today.toString(u"dd.MM.yyyy"_s))}});
    // The amendment sets its places as text with tab stops, so the text and the stops must come
    // from the matching pair of CZoznamHrobov functions.
    v.insert(u"hroboveMiesta"_s, zoznam(CZoznamHrobov::tabulkaOdsadena(CZoznamHrobov::nacitaj(db, zmluvaId, false)),
                                       CZoznamHrobov::tabulatoryOdsadene()));
    return v;
}

V CListy::hodnotyVypovede(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, double sirkaRiadku)
{
    // The termination's own layout: the lessor is at 1 to 4 with the mayor apart at 15, the tenant
    // at 16 to 19, and the dates and the reason at 12 to 14.
    V v = poPoziciach(p, {{"zmluvaCislo", 0}, {"organizaciaPrenaj", 1}, {"icoPrenaj", 2}, {"dicPrenaj", 3}, {"adresaPrenaj", 4},
                          {"starostaMenoPrenaj", 15}, {"organizaciaNajom", 16}, {"icoNajom", 17}, {"dicNajom", 18},
                          {"adresaNajom", 19}, {"zmluvaOd", 12}, {"zmluvaDo", 13}, {"dovod", 14}});
    // The places go in as text whose columns are fitted to the line, so the value carries the gap
    // between columns and the line width in place of tab stops.
    CTagFiller::Value miesta{CZoznamHrobov::tabulkaPodlaSirky(CZoznamHrobov::nacitaj(db, zmluvaId, false)), true, {}, {}};
    miesta.columnGap = CZoznamHrobov::tabulkaPodlaSirkyMedzera();
    miesta.lineWidth = sirkaRiadku;
    v.insert(u"hroboveMiesta"_s, miesta);
    return v;
}

V CListy::hodnotyNedoplatku(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p)
{
    // The amount carries the currency of its period.
    const QString mena = at(p, 6);
    // In this layout the organisation is at 2 and the municipality at 1, the reverse of the order
    // in which they are printed. The currency is joined with a space only when there is one:
    // "12,50" and "EUR" give "12,50 EUR", and an empty currency leaves "12,50" with no trailing
    // space.
    V v = {{u"adresaOrganizacia"_s, plain(at(p, 2) + u", "_s + at(p, 1) + u' ' + at(p, 3))},
           {u"zmluvaCislo"_s, plain(at(p, 0))},
           {u"suma"_s, plain(mena.isEmpty() ? at(p, 4) : at(p, 4) + u' ' + mena)}};
    v.insert(u"hroboveMiesta"_s, tabulkaMiest(CZoznamHrobov::nacitaj(db, zmluvaId, false), false));
    return v;
}

void CListy::vypln(QTextDocument &doc, const QString &sablona, const V &values)
{
    CRtfReader::loadText(sablona, doc);
    filled(doc, values);
}

QString CListy::vypln(const QTextDocument &form, const V &values)
{
    // clone() hands over ownership of the copy, so it is held here and freed on return or on an
    // exception. The caller's form isn't touched and can serve the next letter.
    const std::unique_ptr<QTextDocument> doc(form.clone());
    filled(*doc, values);
    // Latin-1 maps every byte to one character, so the RTF passes into the string unchanged.
    return QString::fromLatin1(CRtfWriter::toRtf(*doc));
}

QString CListy::vypln(const QString &sablona, const V &values)
{
    QTextDocument doc;
    vypln(doc, sablona, values);
    return QString::fromLatin1(CRtfWriter::toRtf(doc));
}

CListy::Vysledok CListy::priprav(const QSqlDatabase &db, const QString &i, qint64 zmluvaId, const QStringList &p,
                                 const std::optional<CReportDataset> &periods, const QDateTime &now,
                                 const CReportDocument::Progress &progress, const QString &home)
{
    if (i == u"allOznamenieUplynutieObdobie"_s || i == u"allUpozornenieUplinutieObdobie"_s) {
        Vysledok r = vsetkyOznamenia(db, i == u"allUpozornenieUplinutieObdobie"_s, now, progress);
        // The run sets only the name file; the section and key are both the indicator itself. They
        // are set on a refused or stopped result too.
        r.sekcia = r.kluc = i;
        return r;
    }
    if (i == u"OznamenieUplynutieObdobie"_s || i == u"upozornenieUplinutieObdobie"_s) {
        Vysledok r = jednoOznamenie(db, zmluvaId, p, i == u"OznamenieUplynutieObdobie"_s ? CFormulare::Oznamenie : CFormulare::Upozornenie);
        r.sekcia = r.kluc = i;
        return r;
    }
    Vysledok r;
    // Defaults for the remaining branches. The arrears notice replaces the key with its own name,
    // and each branch has to set the section.
    r.menaSubor = u"FastReport.ini"_s;
    r.kluc = u"value"_s;
    // Dereferences the template without a test, so a branch must have refused a missing one before
    // calling this.
    const auto letter = [&](const std::optional<QString> &sablona, const V &values) {
        CReportDataset ds = listDataset();
        ds.appendRow({vypln(*sablona, values)});
        r.data.dataset(1) = std::move(ds);
    };
    if (i == u"NajomnaZmluva"_s || i == u"NajomnaZmluvaSoZosnulych"_s) {
        try {
            const auto f = CFormulare::predvoleny(db, CFormulare::Zmluvy);
            if (!f) {
                odmietni(r, 19);
                return r;
            }
            const bool soZosnulymi = i == u"NajomnaZmluvaSoZosnulych"_s;
            // This template row is printed through report variables, so its text isn't filled here
            // and the result's section and datasets come from zmluvaPremenne().
            if (f->id == 2)
                return zmluvaPremenne(db, zmluvaId, p, soZosnulymi);
            r.sekcia = u"zmluva1"_s;
            letter(f->text, hodnotyZmluvy(db, zmluvaId, p, soZosnulymi));
            return r;
        } catch (const std::exception &e) {
            throw CKolvaryException::wrap(e, kZmluvaTrail);
        }
    }
    if (i == u"DodatokNajomZmluva"_s) {
        r.sekcia = i;
        const auto sablona = sablonaSkupiny(db, CFormulare::Dodatok);
        if (!sablona) {
            odmietni(r, 22);
            return r;
        }
        // Periods that weren't handed over count as an empty set, and the letter is then made with
        // its period values empty.
        letter(sablona, hodnotyDodatku(db, zmluvaId, p, periods.value_or(CReportDataset()), now.date()));
        return r;
    }
    if (i == u"Vypoved"_s) {
        r.sekcia = i;
        const auto sablona = sablonaSkupiny(db, CFormulare::Vypoved);
        if (!sablona) {
            odmietni(r, 22);
            return r;
        }
        // Needs the section set above, as the report is looked up by it. Without a readable page
        // the width is 0, which lets the table follow its texts.
        const auto page = strana(r.menaSubor, r.sekcia, r.kluc, home);
        letter(sablona, hodnotyVypovede(db, zmluvaId, p, page ? sirkaRiadku(*page) : 0));
        return r;
    }
    if (i == u"OznamenieONedoplatku"_s) {
        r.sekcia = r.kluc = i;
        try {
            // Looked up by its name, not as the default of a group like the other letters.
            const auto f = CFormulare::podlaMena(db, u"OznamONedopl"_s);
            if (!f) {
                odmietni(r, 22);
                return r;
            }
            letter(f->text, hodnotyNedoplatku(db, zmluvaId, p));
            return r;
        } catch (const std::exception &e) {
            throw CKolvaryException::wrap(e, kZmluvaTrail);
        }
    }
    // An unknown indicator ends here as a refusal, with no section named.
    odmietni(r, 22);
    return r;
}

std::optional<CReportTemplate::RichPage> CListy::strana(const QString &menaSubor, const QString &sekcia, const QString &kluc,
                                                        const QString &home)
{
    // An empty path means no report is named for this section and key, so nothing is loaded.
    const QString file = CTlacoveZostavy(home).templateFile(sekcia, kluc, menaSubor);
    if (file.isEmpty())
        return std::nullopt;
    try {
        return CReportTemplate::load(file).richPage();
    } catch (const std::exception &) {
        return std::nullopt; // a report that cannot be read prints nothing either
    }
}

double CListy::sirkaRiadku(const CReportTemplate::RichPage &strana)
{
    // Millimetres to points, at 25.4 mm and 72 points to the inch: a page 210 wide with margins of
    // 20 on both sides leaves 170 mm, about 481.9 points.
    return (strana.width - strana.left - strana.right) * 72.0 / 25.4;
}

std::optional<CReportTemplate::RichPage> CListy::stranaSkupiny(int skupina, const QString &home)
{
    // The reports of priprav(): the contract, the termination and the amendment through FastReport.ini,
    // the notices and reminders through DezurReport.ini.
    switch (skupina) {
    // The names must stay those priprav() puts into its results, or a saved template gets a
    // different page from its printed letter. The contract group takes the page of "zmluva1", the
    // report of letters filled by tags; the "zmluva2" sections aren't considered.
    case CFormulare::Zmluvy: return strana(u"FastReport.ini"_s, u"zmluva1"_s, u"value"_s, home);
    case CFormulare::Vypoved: return strana(u"FastReport.ini"_s, u"Vypoved"_s, u"value"_s, home);
    case CFormulare::Dodatok: return strana(u"FastReport.ini"_s, u"DodatokNajomZmluva"_s, u"value"_s, home);
    case CFormulare::Oznamenie:
        return strana(u"DezurReport.ini"_s, u"OznamenieUplynutieObdobie"_s, u"OznamenieUplynutieObdobie"_s, home);
    case CFormulare::Upozornenie:
        return strana(u"DezurReport.ini"_s, u"upozornenieUplinutieObdobie"_s, u"upozornenieUplinutieObdobie"_s, home);
    default: return std::nullopt;
    }
}
