#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the main window asks the print window for: the report indicator, the caption and the values of each
// print command of the navigation tree and of the lists' print buttons and menus.
struct CTlacovaPoziadavka {
    enum class Zdroj {
        Zoznam,       // a list report: one empty value (the accounting report: none), no dataset
        ZmluvaBlok,   // the contract block of the contract list's current row, with its lease periods
        VypovedBlok,  // the termination block of the current row
        NedoplatokBlok, // the arrears block of the current row
        Hromadna      // the bulk printing window
    };
    QString indicator;
    QString caption;
    Zdroj zdroj = Zdroj::Zoznam;
    // The values a list report passes.
    QStringList zoznamValues() const { return indicator == QStringLiteral("VypocetZauctovanie") ? QStringList{} : QStringList{QString()}; }
};

class CTlacovePoziadavky {
public:
    // The tree's items "Predefinované zostavy" 1 to 14.
    static std::optional<CTlacovaPoziadavka> zoStromu(int number);
    // The contract list's print menu, in its order: "Nájomná zmluva", "Nájomná zmluva so zosnulým", "Výpoveď",
    // "Oznámenie o skončení plat.  ", "Upozornenie na upl. lehoty", "Oznámenie o nedoplatku".
    static QList<std::pair<QString, CTlacovaPoziadavka>> menuZmluvy();
    // The deceased list's and the payment list's print menus; the grave-place list prints at once.
    static QList<std::pair<QString, CTlacovaPoziadavka>> menuZosnulych();
    static QList<std::pair<QString, CTlacovaPoziadavka>> menuPlatieb();
    static CTlacovaPoziadavka hroboveMiesta();
    // The debtors list's "Tlač".
    static CTlacovaPoziadavka dlznici();
};
