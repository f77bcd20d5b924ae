/*
 * Reads a contract's grave places from the database and renders them as text in several layouts.
 * nacitaj() collects the places first and their deceased afterwards; the other methods work on
 * that list alone. The padded layouts measure every column over header and values before they
 * write a line. Line ends differ between the layouts, but CTagFiller::fill() turns each of them
 * into one paragraph break.
 */
#include "CZoznamHrobov.h"

#include "CReportWalker.h"
#include "CService.h"
#include "CSQLCommand.h"

#include <QSqlQuery>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Row = QStringList;

// The trailing blanks are part of the width: "hr. rad    " keeps its column at 11 characters or
// more, even when every row number is shorter.
const Row kHlavicka = {u"meno cintorína    "_s, u"hr. sekcia    "_s, u"hr. rad    "_s, u"hr. číslo    "_s,
                       u"typ hrobu    "_s};

// The cells must stand in the order of kHlavicka, since widths, headings and values are matched by
// index alone.
Row riadok(const CZoznamHrobov::Miesto &m)
{
    return {m.cintorin, m.sekcia, m.rad, m.cislo, m.typ};
}

// Each column's width in characters: the longest of its header and values.
QList<int> sirky(const Row &hlavicka, const QList<CZoznamHrobov::Miesto> &miesta)
{
    // The header lays down one width per column, so a row may not have more cells than the header:
    // w[i] would run past the end.
    QList<int> w;
    for (const QString &h : hlavicka)
        w << int(h.size());
    for (const auto &m : miesta) {
        const Row r = riadok(m);
        for (int i = 0; i < r.size(); ++i)
            w[i] = std::max(w[i], int(r[i].size()));
    }
    return w;
}

// The prefix goes once before the whole line, not before each cell; tabulkaOdsadena() passes a tab
// here to indent the line.
QString spoj(const Row &r, const QList<int> &w, const QString &before)
{
    QStringList cells;
    for (int i = 0; i < r.size(); ++i)
        cells << CZoznamHrobov::doplnMedzerami(r[i], w[i]);
    return before + cells.join(u'\t');
}

QString datum(const QVariant &date, const QVariant &year)
{
    // The fallback depends on the formatted text being empty, so with neither a date nor a year
    // the result is an empty string.
    const QString d = CReportWalker::formatValue(date, CReportCell::Format::Date);
    return d.isEmpty() ? year.toString().trimmed() : d;
}

} // namespace

QString CZoznamHrobov::doplnMedzerami(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return CService::strFillWithSpace(QString(text).replace(u'-', u' '), width);
}

const QList<double> &CZoznamHrobov::tabulatoryOdsadene()
{
    // These are steps, not positions: added up by CTagFiller::tabsInPoints() they give stops at
    // 15, 115, 215, 315 and 415. A line of tabulkaOdsadena() has five tabs, the leading one and
    // four between its cells.
    static const QList<double> t = {15, 100, 100, 100, 100};
    return t;
}

QList<CZoznamHrobov::Miesto> CZoznamHrobov::nacitaj(const QSqlDatabase &db, qint64 zmluvaId, bool soZosnulymi, CKeptStatement *places)
{
    QList<Miesto> out;
    {
        // Without a statement from the caller a local one is used, which ends with this block,
        // before the deceased are read.
        CKeptStatement own;
        CKeptStatement &kept = places ? *places : own;
        CSQLCommand::NajomnaZmluvaUdajeByZmlID2(zmluvaId).execIn(kept, db);
        QSqlQuery &q = kept.query();
        while (q.next()) {
            Miesto m;
            m.cintorin = q.value(u"Nazov"_s).toString();
            m.sekcia = q.value(u"HrobSekcia"_s).toString();
            m.rad = q.value(u"HrobRad"_s).toString();
            m.cislo = q.value(u"HrobCislo"_s).toString();
            m.typ = q.value(u"TypHrobu"_s).toString();
            m.id = q.value(u"ID"_s).toLongLong();
            out << m;
        }
    }
    if (soZosnulymi) {
        // By reference, so the deceased land in the returned list; one query runs for each place.
        for (Miesto &m : out) {
            QSqlQuery q = SqlStatement(u"SELECT Priezvisko, Meno, DatumNarod, NarodRok, DatumUmrtia, UmrtRok FROM Zosnuly "
                                       "WHERE HroboveMiestoID = ? ORDER BY ID"_s,
                                       {m.id})
                              .exec(db);
            // Read by position: 2 and 3 are the birth date and year, 4 and 5 those of death, so
            // the SELECT's column order matters.
            while (q.next())
                m.zosnuli << Zosnuly{q.value(0).toString(), q.value(1).toString(), datum(q.value(2), q.value(3)),
                                     datum(q.value(4), q.value(5))};
        }
    }
    return out;
}

QString CZoznamHrobov::tabulka(const QList<Miesto> &miesta, bool soZosnulymi)
{
    const QList<int> w = sirky(kHlavicka, miesta);
    QString out = spoj(kHlavicka, w, {}) + u'\r';
    for (const Miesto &m : miesta) {
        out += spoj(riadok(m), w, {}) + u'\r';
        if (!soZosnulymi)
            continue;
        // A deceased known only by years reads "Priezvisko Meno(narod.:1930,úmrt.:1999)". The
        // line's own layout adds no tab, so tabulkaRiadky() makes it a row of one cell, which
        // CTagFiller spreads over the whole table.
        QStringList mena;
        for (const Zosnuly &z : m.zosnuli)
            mena << z.priezvisko + u' ' + z.meno + u"(narod.:"_s + z.narodenie + u",úmrt.:"_s + z.umrtie + u')';
        // A place with nobody buried still shows the brackets.
        out += u"Zosnulý:"_s + (mena.isEmpty() ? u"(narod.:,úmrt.:)"_s : mena.join(u", "_s)) + u'\r';
    }
    return out;
}

QList<QStringList> CZoznamHrobov::tabulkaRiadky(const QList<Miesto> &miesta, bool soZosnulymi)
{
    // The lines of the tab table, each cut at its tabs; the blanks that filled a column take no room.
    QList<QStringList> rows;
    // The last line ends with a carriage return too; without SkipEmptyParts the table would get an
    // empty row at its end.
    for (const QString &line : tabulka(miesta, soZosnulymi).split(u'\r', Qt::SkipEmptyParts)) {
        QStringList cells = line.split(u'\t');
        for (QString &cell : cells) {
            while (cell.endsWith(u' '))
                cell.chop(1);
        }
        rows << cells;
    }
    return rows;
}

const QList<double> &CZoznamHrobov::tableColumns()
{
    // One width for each cell of riadok(), 480 points together. CTagFiller takes the number of
    // columns from this list and drops cells beyond it.
    static const QList<double> t = {150, 75, 70, 75, 110};
    return t;
}

QString CZoznamHrobov::tabulkaOdsadena(const QList<Miesto> &miesta)
{
    const QList<int> w = sirky(kHlavicka, miesta);
    QString out = spoj(kHlavicka, w, u"\t"_s) + u'\r';
    for (const Miesto &m : miesta)
        out += spoj(riadok(m), w, u"\t"_s) + u"\r\n"_s;
    return out;
}

QString CZoznamHrobov::tabulkaPodlaSirky(const QList<Miesto> &miesta)
{
    // Blanks cannot line up text set in a proportional font: the columns are tab stops the letter fits to
    // its own font when it is filled, with a gap after every column, the widest one's too.
    const Row hlavicka = {u"Cintorín číslo"_s, u"hr. sekcia"_s, u"hr. rad"_s, u"hr. číslo"_s, u"typ hrobu"_s};
    // The cells go in unpadded, because the filler measures their real texts to place the stops.
    QString out = hlavicka.join(u'\t') + u"\n\r"_s;
    for (const Miesto &m : miesta)
        out += riadok(m).join(u'\t') + u"\r\n"_s;
    return out;
}

QString CZoznamHrobov::zoznam(const QList<Miesto> &miesta)
{
    QString out;
    // The comma after the last place stays; no places give an empty string.
    for (const Miesto &m : miesta)
        out += m.cintorin + u'/' + m.sekcia + u'/' + m.rad + u'/' + m.cislo + u',';
    return out;
}

QString CZoznamHrobov::tabulkaHromadna(const QList<Miesto> &miesta, bool soZosnulymi)
{
    const QList<int> w = sirky(kHlavicka, miesta);
    QString out = spoj(kHlavicka, w, {}) + u"\n\r"_s;
    for (const Miesto &m : miesta) {
        out += spoj(riadok(m), w, {}) + u"\r\n"_s;
        if (!soZosnulymi)
            continue;
        QStringList mena;
        for (const Zosnuly &z : m.zosnuli)
            mena << z.priezvisko + u' ' + z.meno;
        // Unlike in tabulka(), a place with nobody buried gets a bare "Zosnulý:" here, without
        // brackets.
        out += u"Zosnulý:"_s + mena.join(u", "_s) + u"\n\r"_s;
    }
    return out;
}
