/*
 * Fills lists of text from database rows, where the position of a value is its meaning: the
 * contract, termination and arrears blocks put similar values at different indexes. Each block
 * reads its main record first and the organisation afterwards, and turns columns into text through
 * the helpers below, so NULL becomes empty text. The balance from zostatokZmluvy serves both the
 * arrears block and the print menu, so the printed amount and the offer to print it rest on one
 * calculation.
 */
#include "CTlacoveParametre.h"

#include "CKolvaryException.h"
#include "CMoneyRules.h"
#include "CReportWalker.h"
#include "CSQLCommand.h"
#include "CService.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

// The first row of a statement; an empty record when there is none.
QSqlRecord firstRow(const QSqlDatabase &db, const SqlStatement &st)
{
    // The record is a copy of the row and stays usable after the query is gone. Callers tell a
    // missing row by isEmpty.
    QSqlQuery q = st.exec(db);
    return q.next() ? q.record() : QSqlRecord();
}

// A missing value is empty text: PostgreSQL hands a NULL number over as a null 0.
QString text(const QSqlRecord &r, const char *name)
{
    // A column the record does not have gives an invalid value, which counts as null and so also
    // becomes empty text.
    const QVariant v = r.value(QString::fromLatin1(name));
    return v.isNull() ? QString() : v.toString();
}

// Dates as the program shows them, whichever engine read them.
QString dateText(const QSqlRecord &r, const char *name)
{
    return CReportWalker::formatValue(r.value(QString::fromLatin1(name)), CReportCell::Format::Date);
}

QSqlRecord organizacia(const QSqlDatabase &db)
{
    // A missing row does not throw here, unlike for the contract; the fields read through text are
    // then empty.
    return firstRow(db, CSQLCommand::selectOrganizacia());
}

QSqlRecord zmluva(const QSqlDatabase &db, qint64 id)
{
    const QSqlRecord r = firstRow(db, CSQLCommand::NajomnaZmluvaUdajeByZmlID(id));
    if (r.isEmpty())
        throw CKolvaryException(u"Zmluva %1 nemá hrobové miesto ani nájomné obdobie"_s.arg(id));
    return r;
}

} // namespace

QString CTlacoveParametre::cisloText(const QVariant &v)
{
    QString s = QString::number(v.toDouble(), 'f', 2);
    // Trailing zeros go first and then the point: "3012.60" becomes "3012.6", and "100.00" passes
    // "100.0" and "100." to end as "100". The test for the point ends the loop there, otherwise
    // "100" would shrink to "1". A null value gives "0".
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s;
}

QString CTlacoveParametre::adresa(const QSqlRecord &r)
{
    return adresa(text(r, "Ulica"), text(r, "SupisneCislo"), text(r, "OrientacCislo"), text(r, "PSC"), text(r, "Obec"));
}

QString CTlacoveParametre::adresa(const QString &ulica, const QString &supisneCislo, const QString &orientacCislo,
                                  const QString &psc, const QString &obec)
{
    QString out = ulica + u" č. "_s + supisneCislo;
    // Only the orientation number is optional: 12 and 3 give "č. 12 / 3", 12 alone gives "č. 12".
    if (!orientacCislo.isEmpty())
        out += u" / "_s + orientacCislo;
    return out + u", "_s + psc + u' ' + obec;
}

QStringList CTlacoveParametre::zmluvaBlok(const QSqlDatabase &db, qint64 zmluvaId)
{
    // Starts as 20 empty strings, so an index that is not filled below, here 19, is still there to
    // be read as empty text.
    QStringList p(20);
    const QSqlRecord z = zmluva(db, zmluvaId);
    // The start date is checked before anything is filled in, because the currency at index 12 is
    // chosen by it and an invalid date cannot be compared sensibly.
    const QDate zmlOd = CService::toDate(text(z, "ZmlOd"));
    if (!zmlOd.isValid())
        throw CKolvaryException(u"'%1' nie je platný dátum"_s.arg(text(z, "ZmlOd")), u"EConvertError"_s);
    p[0] = text(z, "Cislo");
    p[1] = text(z, "CintorinCislo");
    p[8] = text(z, "MenoPriezvisko");
    p[9] = text(z, "ico_cisloop");
    p[10] = text(z, "dic_rodcislo");
    // The start of the contract decides the currency: strictly before the changeover date it is "
    // SK", on that day and later " Eur". An amount of 3012.60 thus reads "3012.6 SK" or "3012.6
    // Eur".
    p[11] = CTlacoveParametre::adresa(z);
    p[12] = cisloText(z.value(u"Predpis"_s)) + (zmlOd < CMoneyRules::datumPrechoduNaEuro() ? u" SK"_s : u" Eur"_s);
    p[13] = text(z, "PoplatokNaRok");
    p[14] = dateText(z, "PrenajateOd");
    p[15] = dateText(z, "PrenajateDo");
    p[16] = dateText(z, "ZmlOd");
    p[17] = dateText(z, "DatumNarod");
    const QSqlRecord o = organizacia(db);
    p[2] = p[3] = text(o, "Obec");
    p[4] = text(o, "ICO");
    p[5] = text(o, "DIC");
    p[6] = CTlacoveParametre::adresa(o);
    p[7] = text(o, "MenoPriezviskoStaros");
    return p;
}

QStringList CTlacoveParametre::vypovedBlok(const QSqlDatabase &db, qint64 zmluvaId)
{
    // The layout differs from the contract block: the tenant is at 16 to 19 here, not 8 to 11, and
    // indexes 5 to 11 stay empty.
    QStringList p(20);
    const QSqlRecord v = firstRow(db, CSQLCommand::VypovedUdajeByZmlID(zmluvaId));
    if (v.isEmpty())
        throw CKolvaryException(u"Zmluva %1 nemá výpoveď"_s.arg(zmluvaId));
    p[0] = text(v, "Cislo");
    p[12] = dateText(v, "ZmlOd");
    p[13] = dateText(v, "ZmlDo");
    p[14] = text(v, "Dovod");
    p[16] = text(v, "MenoPriezvisko");
    p[17] = text(v, "ico_cisloop");
    p[18] = text(v, "dic_rodcislo");
    p[19] = CTlacoveParametre::adresa(v);
    const QSqlRecord o = organizacia(db);
    p[1] = text(o, "Obec");
    p[2] = text(o, "ICO");
    p[3] = text(o, "DIC");
    p[4] = CTlacoveParametre::adresa(o);
    p[15] = text(o, "MenoPriezviskoStaros");
    return p;
}

CTlacoveParametre::Zostatok CTlacoveParametre::zostatokZmluvy(const QSqlDatabase &db, qint64 zmluvaId)
{
    // The join through LehotaID picks the one period the contract points to, not all its periods.
    // The values are read by position below, so the column order matters.
    const QSqlRecord r = firstRow(db, SqlStatement(u"SELECT lh.Vystaveni, lh.UhradaSKK, lh.UhradaEur, lh.Predpis "
                                                   "FROM Zmluva zml, Lehota lh WHERE zml.ID = ? AND lh.ID = zml.LehotaID"_s,
                                                   {zmluvaId}));
    if (r.isEmpty())
        return {};
    const QDate vystaveni = r.value(0).toDate();
    // The date of issue selects both the rule for the balance and the currency flag, so amount and
    // currency belong together.
    return {CMoneyRules::zostatok(vystaveni, r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toDouble()),
            CMoneyRules::isSkkPeriod(vystaveni)};
}

QStringList CTlacoveParametre::nedoplatokBlok(const QSqlDatabase &db, qint64 zmluvaId)
{
    QStringList p(7);
    const QSqlRecord z = zmluva(db, zmluvaId);
    p[0] = text(z, "Cislo");
    p[5] = dateText(z, "DatumNarod");
    const QSqlRecord o = organizacia(db);
    p[1] = p[2] = text(o, "Obec");
    p[3] = CTlacoveParametre::adresa(o);
    const Zostatok zs = zostatokZmluvy(db, zmluvaId);
    // The sign is dropped and two decimals are always kept: -12.5 is printed as "12.50". Without a
    // current period this gives "0.00" and "Eur".
    p[4] = QString::number(std::abs(zs.suma), 'f', 2);
    p[6] = zs.skk ? u"Sk"_s : u"Eur"_s;
    return p;
}

CReportDataset CTlacoveParametre::lehotyZmluvy(const QSqlDatabase &db, qint64 zmluvaId)
{
    QSqlQuery q = CSQLCommand::SelectLehotaByZmluvaIDAll(zmluvaId).exec(db);
    return CReportDataset::fromQuery(q);
}

CTlacoveParametre::MenuZmluvy CTlacoveParametre::menuZmluvy(const QSqlDatabase &db, qint64 zmluvaId, bool oznPredUkonObd,
                                                            const QDateTime &now)
{
    MenuZmluvy m;
    // The LEFT JOIN keeps the contract's row when it has no current period; its end date can then
    // still be read and the two period dates are null.
    const QSqlRecord r = firstRow(db, SqlStatement(u"SELECT zml.ZmlDo, lh.PrenajateOd, lh.PrenajateDo FROM Zmluva zml "
                                                   "LEFT JOIN Lehota lh ON lh.ID = zml.LehotaID WHERE zml.ID = ?"_s,
                                                   {zmluvaId}));
    m.vypoved = !r.value(0).toString().isEmpty();
    m.soZosnulym = firstRow(db, SqlStatement(u"SELECT COUNT(*) FROM HroboveMiesta hm, Zosnuly zs "
                                             "WHERE hm.ZmluvaID = ? AND zs.HroboveMiestoID = hm.ID"_s,
                                             {zmluvaId}))
                       .value(0)
                       .toLongLong()
        > 0;
    const QDate od = r.value(1).toDate(), po = r.value(2).toDate();
    // With the setting off, or with either date missing, both notice items stay false. The
    // caller's time is passed on to the rules, not the local clock.
    if (oznPredUkonObd && od.isValid() && po.isValid()) {
        m.oznamenie = CMoneyRules::IsLehotaNaOznamenie(po, now);
        m.upozornenie = CMoneyRules::IsLehotaNaUpozornenie(po, now);
    }
    // Rounded before the comparison, so a remainder such as 0.004 does not offer the arrears
    // notice. A balance of either sign does.
    m.nedoplatok = CService::RoundD(zostatokZmluvy(db, zmluvaId).suma, 2) != 0;
    return m;
}
