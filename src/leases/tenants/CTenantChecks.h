#pragma once

#include "CFieldValidators.h"

#include <QSqlDatabase>
#include <QString>

// The tenant as the editor's fields hold it (texts as typed).
struct TenantFields {
    QString ico, dic, titul, menoPriezvisko, cisloOP, rodCislo1, rodCislo2, psc, obec, ulica, supisneCislo,
        orientacCislo;
};

// The checks of the tenant editor, without a window. A tenant is a person (birth number, identity
// card) or a company (ICO, DIČ), never both; the checks of the other kind pass.
class CTenantChecks {
public:
    enum class Kind { Person, Company, Both, Neither };
    enum class Field { ICO, DIC, Titul, MenoPriezvisko, CisloOP, RodCislo1, RodCislo2, PSC, Obec, Ulica,
                       SupisneCislo, OrientacCislo, None };

    static Kind kind(const TenantFields &t);
    // Message 16 for both kinds, 23 for neither.
    static CFieldCheck controlKind(const TenantFields &t);
    // The check run when the focus leaves a field (the kind first where the field identifies the tenant).
    // A passing check pads its field in place: ICO to 8, DIČ to 10 and PSČ to 5 digits.
    static CFieldCheck controlField(Field f, TenantFields &t);
    // The date of birth ("dd.MM.yyyy") the birth number gives; empty when it gives none.
    static QString birthDateText(const TenantFields &t);

    struct Outcome {
        CFieldCheck check;
        Field field = Field::None; // where the focus goes on a failure
    };
    // The checks of saving in order, stopping at the first failure, then the duplicate check against
    // the other stored tenants (id is the tenant being edited).
    static Outcome controllBeforePost(TenantFields &t, const QSqlDatabase &db, qint64 id);
    // Whether another stored tenant has the same birth-number halves and identity card, or the same ICO
    // and DIČ. Empty values never match: a person is not a duplicate of every other person.
    static bool isExsistNajomnik(const QSqlDatabase &db, const TenantFields &t, qint64 id);
};
