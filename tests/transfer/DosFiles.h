/*
 * Collects rows for seven tables and writes them into one folder as DBF files. A test fills the
 * lists and then calls write, which has table turn each row's map into values in field order
 * before makeDbf and writeDbf produce the files. The two lease tables share one field layout and
 * the two tables of the deceased share another.
 */
#pragma once

#include "DbfFixture.h"

#include <QHash>

// The seven dBASE files of the DOS version, written from rows given as field -> value maps (fields
// left out are blank). Dates as dBASE stores them ("yyyyMMdd"), logical values "T"/"F".
struct DosFiles {
    using Row = QHash<QString, QString>;
    // Keys must match the field names of the table exactly, case included: a lease row uses
    // "Priezv", a row of the deceased "PRIEZV". A key that matches no field is ignored and the
    // field stays blank, without an error.
    QList<Row> cintorin, sadzby, hrdbf, hradbf, pldbf, zsndbf, zsnadbf;
    // Positions count from 0 in hrdbf; the other tables are written without deleted rows.
    QSet<int> deletedHrdbf; // positions of HRDBF rows marked deleted

    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The memo field Pozn makes both lease tables come with a .DBT file.
    static const QList<DbfField> &leaseFields()
    {
        static const QList<DbfField> f{
            {"CLok", 'N', 3},     {"SEKC", 'C', 5},      {"Rad", 'C', 5},      {"HRC", 'N', 5},     {"TypHr", 'C', 3},
            {"Pozn", 'M', 10},    {"VojHr", 'L', 1},     {"Pam", 'L', 1},      {"PZosn", 'N', 2},   {"ZmlOd", 'D', 8},
            {"PrenOd", 'D', 8},   {"PrenNa", 'C', 3},    {"DatVyst", 'D', 8},  {"DatSplt", 'D', 8}, {"Sadzba", 'N', 8, 2},
            {"UhradSk", 'N', 10, 2}, {"UhradEur", 'N', 10, 2}, {"RC1", 'C', 6}, {"RC2", 'C', 4},   {"Priezv", 'C', 20},
            {"Meno", 'C', 15},    {"TITUL", 'C', 10},    {"SerOP", 'C', 2},    {"CisOP", 'C', 8},   {"Bydl", 'C', 25},
            {"CisPop", 'N', 5},   {"Filler5", 'C', 5},   {"PSC", 'C', 5},      {"Obec", 'C', 20}};
        return f;
    }
    // Names are upper case except "CLok" and "Rad", which are spelled as in the lease layout.
    static const QList<DbfField> &deceasedFields()
    {
        static const QList<DbfField> f{
            {"CLok", 'N', 3},    {"SEKC", 'C', 5},    {"Rad", 'C', 5},     {"HRC", 'N', 5},     {"RC1", 'C', 6},
            {"RC2", 'C', 4},     {"PRIEZV", 'C', 20}, {"MENO", 'C', 15},   {"RODENA", 'C', 20}, {"DATNAR", 'D', 8},
            {"YYNAR", 'C', 4},   {"MISTONAR", 'C', 20}, {"OBEC", 'C', 20}, {"BYDL", 'C', 25},   {"CISPOP", 'N', 5},
            {"FILLER5", 'C', 5}, {"DATUM", 'D', 8},   {"YYUMR", 'C', 4},   {"MIESTUM", 'C', 20}, {"DATULOZ", 'D', 8},
            {"CHOROBA", 'C', 20}, {"HLBKA", 'N', 5, 2}, {"SPECHR", 'C', 10}};
        return f;
    }

    static DbfTable table(const QList<DbfField> &fields, const QList<Row> &rows, const QSet<int> &deleted = {})
    {
        QList<DbfRow> out;
        for (int i = 0; i < rows.size(); ++i) {
            DbfRow r;
            // Following the field order matters because makeDbf matches values to fields by
            // position alone.
            for (const DbfField &f : fields)
                r.values << rows.at(i).value(QString::fromLatin1(f.name));
            r.deleted = deleted.contains(i);
            out << r;
        }
        return makeDbf(fields, out);
    }

    // The folder must exist, as opening a file does not create it. An empty list still gives a
    // table with its header and fields but no records.
    void write(const QString &folder) const
    {
        writeDbf(folder, QStringLiteral("CINTORIN"),
                 table({{"CISLO", 'N', 3}, {"NAZOV", 'C', 30}, {"ADRESA", 'C', 30}}, cintorin));
        writeDbf(folder, QStringLiteral("SADZBY"),
                 table({{"TYP", 'C', 3}, {"POPIS", 'C', 30}, {"SADZBA", 'C', 10}, {"SADZBAE", 'C', 10}}, sadzby));
        writeDbf(folder, QStringLiteral("HRDBF"), table(leaseFields(), hrdbf, deletedHrdbf));
        // Written under a lower-case name, unlike the other six, so a reader has to find it in
        // either case.
        writeDbf(folder, QStringLiteral("hradbf"), table(leaseFields(), hradbf));
        writeDbf(folder, QStringLiteral("PLDBF"),
                 table({{"CLOK", 'N', 3}, {"SEKC", 'C', 5}, {"RAD", 'C', 5}, {"HRC", 'N', 5}, {"PRENOD", 'D', 8},
                        {"DPLATBY", 'D', 8}, {"CIASTKA", 'N', 10, 2}, {"POZN", 'C', 20}, {"CPOTVRD", 'C', 10},
                        {"CVYPIS", 'C', 10}, {"RC1", 'C', 6}, {"RC2", 'C', 4}, {"PRIEZV", 'C', 20}, {"MENO", 'C', 15},
                        {"TITUL", 'C', 10}},
                       pldbf));
        writeDbf(folder, QStringLiteral("ZSNDBF"), table(deceasedFields(), zsndbf));
        writeDbf(folder, QStringLiteral("ZSNADBF"), table(deceasedFields(), zsnadbf));
    }

    // A lease of one person on one place, from a start year for a number of years.
    static Row lease(int hrob, const QString &rc1, const QString &rc2, const QString &surname, int fromYear, int years)
    {
        // For the year 1995 and 10 years, ZmlOd and PrenOd become "19950101" and PrenNa "10". The
        // year needs four digits to fill the eight characters of a date. Keys not set here, such
        // as Pozn, stay blank unless the caller adds them to the returned row.
        return {{"CLok", "1"},     {"SEKC", "A"},     {"Rad", "2"},
                {"HRC", QString::number(hrob)},       {"TypHr", "D"},
                {"VojHr", "F"},    {"Pam", "F"},      {"ZmlOd", QString::number(fromYear) + "0101"},
                {"PrenOd", QString::number(fromYear) + "0101"},       {"PrenNa", QString::number(years)},
                {"Sadzba", "10.00"}, {"RC1", rc1},    {"RC2", rc2},
                {"Priezv", surname}, {"Meno", "Ján"}, {"Obec", "Senica"}};
    }
};
