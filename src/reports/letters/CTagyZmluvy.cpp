/*
 * Keeps the fixed catalogue of contract tags and turns a set of chosen entries into text. An entry
 * is known only by its place in the list, so reordering the list changes both the order shown and
 * the order inserted, as well as what an index means.
 */
#include "CTagyZmluvy.h"

#include <algorithm>

using namespace Qt::StringLiterals;

const QList<CTagyZmluvy::Tag> &CTagyZmluvy::tagy()
{
    // Built on the first call and shared afterwards, so references to it stay valid. CTagFiller
    // looks names up exactly, letter case included: a tag spelled differently from its value's key
    // stays in the letter.
    static const QList<Tag> list = {
        {u"Prenajímateľ:"_s, u"Organizácia"_s, u"#organizaciaPrenaj#"_s},
        {u"Prenajímateľ:"_s, u"IČO"_s, u"#icoPrenaj#"_s},
        {u"Prenajímateľ:"_s, u"DIČ"_s, u"#dicPrenaj#"_s},
        {u"Prenajímateľ:"_s, u"Adresa"_s, u"#adresaPrenaj#"_s},
        {u"Prenajímateľ:"_s, u"Meno starostu"_s, u"#starostaMenoPrenaj#"_s},
        {u"Nájomca:"_s, u"Organizácia"_s, u"#organizaciaNajom#"_s},
        {u"Nájomca:"_s, u"IČO"_s, u"#icoNajom#"_s},
        {u"Nájomca:"_s, u"DIČ"_s, u"#dicNajom#"_s},
        {u"Nájomca:"_s, u"Adresa"_s, u"#adresaNajom#"_s},
        {u"Nájomca:"_s, u"Dátum narodenia"_s, u"#DatumNarodNajom#"_s},
        {QString(), u"Číslo zmluvy"_s, u"#zmluvaCislo#"_s},
        {QString(), u"Meno obce"_s, u"#menoObce#"_s},
        {QString(), u"Názov cintorína"_s, u"#nazovCintorina#"_s},
        {QString(), u"Predpis obdobia [Suma]"_s, u"#suma#"_s},
        {QString(), u"Poplatok na dobu [rok]"_s, u"#prenajObd#"_s},
        {QString(), u"Prenajaté od"_s, u"#prenajod#"_s},
        {QString(), u"Prenajaté do"_s, u"#prenajdo#"_s},
        {QString(), u"Zmluva Od [dátum]"_s, u"#zmlod#"_s},
        {QString(), u"Hrobové miesto a zosnulý"_s, u"#hroboveMiesta#"_s},
        {u"Spôsob platenia:"_s, u"Text"_s, u"#sposPlatText#"_s},
        {u"Spôsob platenia:"_s, u"Variabilný symbol"_s, u"#sposPlatVarSymb#"_s},
        {u"Spôsob platenia:"_s, u"IBAN"_s, u"#sposPlatIban#"_s},
        {u"Spôsob platenia:"_s, u"BIC"_s, u"#sposPlatBic#"_s},
    };
    return list;
}

QString CTagyZmluvy::vysledok(const QList<int> &zvolene)
{
    // Sorting comes first because unique() drops only neighbouring duplicates: {5, 2, 5} becomes
    // {2, 5} and gives "#dicPrenaj# #organizaciaNajom# ".
    QList<int> sorted = zvolene;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString out;
    // An index outside the list is skipped.
    for (int i : sorted)
        if (i >= 0 && i < tagy().size())
            out += tagy()[i].tag + u' ';
    return out;
}
