#pragma once

#include "CReportDataset.h"
#include "CReportDocument.h"
#include "CTagFiller.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class QTextDocument;

// The letters of the print window, filled from a contract's values (the layouts of CTlacoveParametre):
// the lease contract (with its grave places' deceased, or through the report variables when the default
// template is the row with ID 2), the amendment, the termination, the arrears notice, and the notices and
// reminders of one contract or of every contract whose lease period has ended or is ending.
// Each letter is the template's rich text with its tags filled in one pass (CTagFiller), written as RTF
// into the column "letter" of dataset 1, one row per letter.
class CListy {
public:
    struct Vysledok {
        CReportData data;
        // Where the report template is named: the name file ("FastReport.ini" or "DezurReport.ini"), its
        // section and key.
        QString menaSubor, sekcia, kluc;
        // A refusal instead of a letter (no template, nothing found).
        QString odmietnutie, kod;
        bool odmietnuty() const { return !odmietnutie.isEmpty(); }
        // The progress given said stop: nothing was made.
        bool zastavene = false;
    };

    // indicator: NajomnaZmluva, NajomnaZmluvaSoZosnulych, DodatokNajomZmluva, Vypoved, OznamenieONedoplatku,
    // OznamenieUplynutieObdobie, upozornenieUplinutieObdobie, allOznamenieUplynutieObdobie,
    // allUpozornenieUplinutieObdobie. zmluvaId: the contract of a one-contract letter, whose places, start,
    // current period and payment way are read by its ID (two contracts may share a number); params: its
    // values; periods: its lease periods (the amendment's source). Statement failures are thrown with the
    // letter's trail; the values handed in are never changed. The letters of every contract are many:
    // with a progress, their statement is read on a thread of its own (CReportFetch::read) and progress is
    // told each letter made; when it returns false nothing is made (zastavene).
    // home: the home folder whose report templates print the letters (empty: the program's), whose page
    // tells the termination how wide its table of places may be.
    static Vysledok priprav(const QSqlDatabase &db, const QString &indicator, qint64 zmluvaId, const QStringList &params,
                            const std::optional<CReportDataset> &periods, const QDateTime &now,
                            const CReportDocument::Progress &progress = {}, const QString &home = {});

    static bool jeList(const QString &indicator);

    // The values of each letter (exposed for the bulk print and the tests).
    static CTagFiller::Values hodnotyZmluvy(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, bool soZosnulymi);
    // The same without the list of grave places (the bulk print puts its own).
    static CTagFiller::Values hodnotyZmluvyBezMiest(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p);
    static CTagFiller::Values hodnotyDodatku(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p,
                                             const CReportDataset &periods, const QDate &today);
    // sirkaRiadku: the width of the letter's lines in points, which the table of places keeps to (0: as
    // wide as its texts).
    static CTagFiller::Values hodnotyVypovede(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p, double sirkaRiadku = 0);
    static CTagFiller::Values hodnotyNedoplatku(const QSqlDatabase &db, qint64 zmluvaId, const QStringList &p);
    // The amount of a period with its currency: crowns for periods issued on or before 1.1.2009.
    static QString sumaDodatku(const QVariant &predpis, const QDate &vystaveni);

    // A template's text filled with the values, as RTF.
    static QString vypln(const QString &sablona, const CTagFiller::Values &values);
    static void vypln(QTextDocument &doc, const QString &sablona, const CTagFiller::Values &values);
    // The same from a template read once (CRtfReader::loadText) for many letters: each is filled in a
    // copy of it.
    static QString vypln(const QTextDocument &form, const CTagFiller::Values &values);

    // The page a report prints its letters on (CReportTemplate::richPage), the report named as the print
    // window names it (name file, section, key) in the home folder's report templates; none when there is
    // no such report or it cannot be read. And the page of the letters of a template group
    // (CFormulare::Skupina), which a template saved as a document of its own is given.
    static std::optional<CReportTemplate::RichPage> strana(const QString &menaSubor, const QString &sekcia, const QString &kluc,
                                                           const QString &home = {});
    static std::optional<CReportTemplate::RichPage> stranaSkupiny(int skupina, const QString &home = {});
    // The width of the page's lines of text, in points.
    static double sirkaRiadku(const CReportTemplate::RichPage &strana);

    // The name of the cemetery with that number.
    static QString nazovCintorina(const QSqlDatabase &db, const QString &cislo);
    // The payment-way tags of the contract with that ID (all empty when the setting is off or the contract
    // is not found).
    static void sposobPlatenia(const QSqlDatabase &db, qint64 zmluvaId, bool zapnute, CTagFiller::Values &v);
};
