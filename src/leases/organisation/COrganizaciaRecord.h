#pragma once

#include "CFieldValidators.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

class TDMDefault;

// The lessor organisation's one record (tbOrganizacia) without a window: loading, the field checks with
// their padding, the save checks in order, and the write by the record's ID (1 for the first record).
class COrganizaciaRecord {
public:
    enum class Field { Obec, MenoPriezviskoStaros, Ulica, SupisneCislo, OrientacCislo, PSC, ICO, DIC, KodObce };

    struct Fields {
        QString obec; // the organisation's name
        QString menoPriezviskoStaros;
        QString ulica;
        QString supisneCislo;
        QString orientacCislo;
        QString psc;
        QString ico;
        QString dic;
        QString kodObce;
        QString &operator[](Field f);
        const QString &operator[](Field f) const { return const_cast<Fields &>(*this)[f]; }
        bool operator==(const Fields &) const = default;
    };

    struct Loaded {
        std::optional<qint64> id; // none while the table is empty
        Fields fields;
    };

    struct Outcome {
        CFieldCheck check;
        Field field = Field::Obec;
    };

    // Which fields take digits only.
    static bool digitsOnly(Field f);
    // The check run when the focus leaves a field (code "03"); a passing postcode, ICO, DIČ or municipality
    // code is left-padded with zeros to 5, 8, 10 and 6 digits. An empty required value stays empty and fails.
    static CFieldCheck controlField(Field f, Fields &v);
    // The checks of a save in order: name, mayor, house number, postcode, ICO, DIČ, municipality code.
    static Outcome controllBeforePost(Fields &v);

    // The first record of the table.
    static Loaded load(QSqlDatabase db);
    // Writes the record with that ID (1 when none) and returns the ID written. Throws on failure.
    static qint64 save(TDMDefault &dm, std::optional<qint64> id, const Fields &v);
};
