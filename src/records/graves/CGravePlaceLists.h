#pragma once

#include <QList>
#include <QString>

class TDMDefault;

// The cemetery and grave-type lists of the grave-place windows.
class CGravePlaceLists {
public:
    struct Cintorin {
        QString cislo;
        QString nazov;
        QString adresa;
    };
    struct TypHrobu {
        QString typ;
        QString popis;
    };
    static QList<Cintorin> cemeteries(TDMDefault &dm);
    static QList<TypHrobu> types(TDMDefault &dm);
};
