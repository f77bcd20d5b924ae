/*
 * Holds the fixed tables that tie each print command to a report indicator, a caption and the
 * source of its values. CTlacoveZostavy compares the indicators as text, so a changed letter here
 * leads to another branch or to none. Entries that name no source keep the default, Zoznam.
 */
#include "CTlacovePoziadavky.h"

using namespace Qt::StringLiterals;
using Z = CTlacovaPoziadavka::Zdroj;

std::optional<CTlacovaPoziadavka> CTlacovePoziadavky::zoStromu(int number)
{
    // The position is the command's number: 1 is the first entry and 11 is
    // "allUpozornenieUplinutieObdobie". An entry inserted in the middle shifts all numbers after
    // it.
    static const CTlacovaPoziadavka items[] = {
        {u"ZosnulyByDate"_s, u"Zoznam zosnulých"_s},
        {u"PrehladZosnulych"_s, u"Prehľad zosnulých"_s},
        {u"ObsadHrobovMiesta"_s, u"Obsadené hrobové miesta"_s},
        {u"PrehladPopl"_s, u"Prehľad poplatkov"_s},
        {u"PlatZadanomTerm"_s, u"Platby v zadanom termíne"_s},
        {u"NezaplatPoplatky"_s, u"Nezaplatené poplatky"_s},
        {u"Stav"_s, u"Stav"_s},
        {u"KoniecPlatnostPrenajmu"_s, u"Koniec platnosti prenájmu k..."_s},
        {u"UkonceneZmluvy"_s, u"Ukončené zmluvy"_s},
        {u"TypHrobov"_s, u"Typ hrobov"_s},
        {u"allUpozornenieUplinutieObdobie"_s, u"Upozornenie"_s, Z::ZmluvaBlok},
        {u"allOznamenieUplynutieObdobie"_s, u"Oznámenie"_s, Z::ZmluvaBlok},
        {u"NajomnaZmluva"_s, u"Zmluva"_s, Z::Hromadna},
        {u"VypocetZauctovanie"_s, u"Výpočet zaúčtovanie"_s},
    };
    // The upper limit follows the table's size; with these 14 entries, 0 and 15 both give no
    // request.
    if (number < 1 || number > int(std::size(items)))
        return std::nullopt;
    return items[number - 1];
}

QList<std::pair<QString, CTlacovaPoziadavka>> CTlacovePoziadavky::menuZmluvy()
{
    // The first text of each pair is the menu label, the second one inside the braces the caption.
    // The first two entries share a caption and differ by indicator alone.
    return {{u"Nájomná zmluva"_s, {u"NajomnaZmluva"_s, u"Nájomná zmluva"_s, Z::ZmluvaBlok}},
            {u"Nájomná zmluva so zosnulým"_s, {u"NajomnaZmluvaSoZosnulych"_s, u"Nájomná zmluva"_s, Z::ZmluvaBlok}},
            {u"Výpoveď"_s, {u"Vypoved"_s, u"Výpoveď"_s, Z::VypovedBlok}},
            {u"Oznámenie o skončení plat.  "_s, {u"OznamenieUplynutieObdobie"_s, u"Oznámenie"_s, Z::ZmluvaBlok}},
            {u"Upozornenie na upl. lehoty"_s, {u"upozornenieUplinutieObdobie"_s, u"Upozornenie"_s, Z::ZmluvaBlok}},
            {u"Oznámenie o nedoplatku"_s, {u"OznamenieONedoplatku"_s, u"Oznámenie"_s, Z::NedoplatokBlok}}};
}

QList<std::pair<QString, CTlacovaPoziadavka>> CTlacovePoziadavky::menuZosnulych()
{
    // The same indicators and captions as the tree's numbers 1 and 2, so both ways lead to the
    // same report.
    return {{u"Zoznam zosnulých"_s, {u"ZosnulyByDate"_s, u"Zoznam zosnulých"_s}},
            {u"Prehľad zosnulých"_s, {u"PrehladZosnulych"_s, u"Prehľad zosnulých"_s}}};
}

QList<std::pair<QString, CTlacovaPoziadavka>> CTlacovePoziadavky::menuPlatieb()
{
    return {{u"Prehľad poplatkov"_s, {u"PrehladPopl"_s, u"Prehľad poplatkov"_s}},
            {u"Nezaplatené poplatky"_s, {u"NezaplatPoplatky"_s, u"Nezaplatené poplatky"_s}},
            {u"Platby v zadanom termíne"_s, {u"PlatZadanomTerm"_s, u"Platby v zadanom termíne"_s}}};
}

CTlacovaPoziadavka CTlacovePoziadavky::hroboveMiesta()
{
    return {u"ObsadHrobovMiesta"_s, u"Obsadené hrobové miesta"_s};
}

CTlacovaPoziadavka CTlacovePoziadavky::dlznici()
{
    // The same request as the tree's number 6 and the second item of the payment menu.
    return {u"NezaplatPoplatky"_s, u"Nezaplatené poplatky"_s};
}
