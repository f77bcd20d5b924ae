/*
 * Turns a message number into its fixed Slovak question or notice, with no state and no
 * formatting. The numbers are what callers rely on: a text can be reworded in place, but
 * renumbering a case makes its callers show another message.
 */
#include "CUsersConsolWindowText.h"

QString CUsersConsolWindowText::getText(int i)
{
    switch (i) {
    case 1: return QStringLiteral("Ukončiť program?");
    case 2: return QStringLiteral("Uložíte zmeny?");
    case 3:
        return QStringLiteral("Pozor ! Vymazaním cintorína sa odstránia aj hrobové miesta, zosnulý a platobné údaje, "
                              "priradené k danému cintorínu!\r Skutočne vymazať záznam?");
    case 4: return QStringLiteral("Spustiť archiváciu?");
    case 5: return QStringLiteral("Skutočne vymazať záznam?");
    case 6: return QStringLiteral("Pred vymazaním záznamu je doporučené previesť archiváciu !!\rSkutočne vymazať záznam?");
    case 7: return QStringLiteral("Najprv archivujte údaje(Platobné údaje)!!\rSkutočne vymazať záznam?");
    case 10: return QStringLiteral("Skutočne zmeniť údaje");
    case 11: return QStringLiteral("Zmazanie nebolo úspešné!!");
    case 12: return QStringLiteral("Prerušením operácie sa Vám údaje stratia!! Naozaj ukončit process?");
    case 13: return QStringLiteral("Obnoviť súbor?");
    // The same warning as number 3, for a grave type instead of a cemetery, so a change of wording
    // there usually belongs here too.
    case 14:
        return QStringLiteral("Pozor ! Vymazaním typ hrobov sa odstránia aj hrobové miesta, zosnulý a platobné údaje, "
                              "priradené k danému typy hrobov!\r Skutočne vymazať záznam?");
    case 17: return QStringLiteral("Vymazať formulár?");
    case 18: return QStringLiteral("Vytvoriť nový formulár?");
    case 19: return QStringLiteral("Musíte mať predvolenú formulár Zmluvy?");
    case 20: return QStringLiteral("Nedá sa nájsť súbor *.pts?");
    case 21: return QStringLiteral("Nenašli sa uplynuté lehoty!");
    case 22: return QStringLiteral("Nenašli sa údaje!");
    // Numbers 8, 9, 15 and 16 have no case and end here, as do zero and negative numbers.
    default: return {};
    }
}
