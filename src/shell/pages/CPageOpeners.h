#pragma once

#include "IListPage.h"

#include <QString>
#include <QStringList>

class CCodeListChecks;

// How each list page is opened: what must hold first, the order and search code it opens with,
// and whether it starts its button-state timer itself.
class CPageOpeners {
public:
    enum class CodeLists { All, CemeteriesAndGraveTypes };

    struct Row {
        ListPageId page;
        QString sheetName;        // object name of the sheet
        QString title;            // the page's title
        QString marker;           // the opener's name in an error trail
        bool needsList;           // opens only when the list's local copy exists (silently otherwise)
        CodeLists codeLists;      // code lists that must be filled (message 30)
        bool checksRegister;      // a configured but empty residents' register refuses (message 62)
        IListPage::Opening opening;
        bool startsTimer;         // starts the button-state timer itself
        int buttonTimerMs;        // interval of the page's button-state timer
    };

    enum class Refusal { None, NoList, CodeListsEmpty, RegisterEmpty };

    static const Row &row(ListPageId page);
    // The first unmet precondition of opening the page, in the order the opener asks them.
    static Refusal check(const Row &row, bool listExists, CCodeListChecks &checks, const QString &eoImportIniFile);
};
