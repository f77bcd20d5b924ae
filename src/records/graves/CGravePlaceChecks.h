#pragma once

#include "CFieldValidators.h"

#include <QMap>
#include <QSqlRecord>
#include <QVariantMap>
#include <QString>

// The values of a grave place as its fields show them, by column name: CintorinCislo, HrobSekcia,
// HrobRad, HrobCislo, HrobTyp, Poznamka, PocetPochov, Pamiatka and VojnovyHrob ("True"/"False").
using GravePlaceValues = QMap<QString, QString>;

// The rules of the grave-place fields. Pure: the counts that need the database are arguments.
class CGravePlaceChecks {
public:
    // The most persons one grave place may be said to hold (family vaults and urn walls hold
    // hundreds); more is a typing error. The deceased window reserves a page for each.
    static constexpr int maxPocetPochov = 500;

    // The four position checks in order, the first failure only.
    static CFieldCheck position(const GravePlaceValues &v);
    // The position checks, then no other place at the position (otherPlaces of them counted).
    static CFieldCheck uniquePosition(const GravePlaceValues &v, qint64 otherPlaces);
    static CFieldCheck hrobTyp(const GravePlaceValues &v);
    // A whole number from 1 to maxPocetPochov; a failure only paints the field.
    static bool pocetPochov(const QString &txt);
    // A whole number above maxPocetPochov: the message that names the limit (message 31, code "31").
    static CFieldCheck pocetPochovLimit(const QString &txt);
    // Section, row, grave number and grave type all empty: a place not filled in yet.
    static bool isBlank(const GravePlaceValues &v);

    // What asking for the deceased of a place does, given the number of buried typed (n) and the
    // number of deceased recorded (c).
    enum class DeceasedStep { Nothing, RaiseCount, Ask, Open };
    static DeceasedStep deceasedStep(const QString &typed, int recorded);
    // Message 5 shown after a position check failed when the deceased were asked for.
    static CFieldCheck positionNeeded();

    // The values of a place's row (real or working), and the columns a working row takes from them.
    static GravePlaceValues valuesOf(const QSqlRecord &row);
    static QVariantMap columnsOf(const GravePlaceValues &v);
};
