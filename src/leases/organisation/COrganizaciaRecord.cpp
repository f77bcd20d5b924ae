/*
 * Reads, checks and writes the organisation's single record, with the values held as text
 * throughout. The checks work on the caller's Fields and may change them: a number that passes
 * comes back padded with zeros, so the caller has to show and save the same object it had checked.
 * save() checks nothing itself and expects controllBeforePost() to have passed before it. The ID
 * from load() is handed to save(), which returns the one to use next time.
 */
#include "COrganizaciaRecord.h"

#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

using F = COrganizaciaRecord::Field;

QString text10()
{
    return CErrorText::instance().getErrorMsg(10);
}

CFieldCheck fail(const QString &caption, const QString &ending)
{
    return CFieldCheck::fail(3, caption, u"03"_s, ending);
}

// A required number: present and all digits, then padded; an empty value is no number and stays empty.
CFieldCheck paddedNumber(QString &value, int length, const QString &caption, const QString &ending)
{
    if (value.isEmpty() || !CFieldValidators::allDigits(value))
        return fail(caption, ending);
    // With length 5, "123" becomes "00123". A value already longer than the length is left as it
    // is, not cut.
    value = value.rightJustified(length, u'0');
    return CFieldCheck::ok();
}

// Empty or non-numeric text gives no value rather than 0, so a missing number stays distinct from
// a real zero.
std::optional<qint64> numberOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QString &COrganizaciaRecord::Fields::operator[](Field f)
{
    switch (f) {
    case F::Obec: return obec;
    case F::MenoPriezviskoStaros: return menoPriezviskoStaros;
    case F::Ulica: return ulica;
    case F::SupisneCislo: return supisneCislo;
    case F::OrientacCislo: return orientacCislo;
    case F::PSC: return psc;
    case F::ICO: return ico;
    case F::DIC: return dic;
    case F::KodObce: return kodObce;
    }
    // Reached only by a value outside the enum; a reference has to be returned in any case.
    return obec;
}

bool COrganizaciaRecord::digitsOnly(Field f)
{
    return f == F::SupisneCislo || f == F::OrientacCislo || f == F::PSC || f == F::ICO || f == F::DIC;
}

// Ulica and OrientacCislo pass whatever they hold. Names are trimmed only for the test, so their
// stored text keeps its spaces.
CFieldCheck COrganizaciaRecord::controlField(Field f, Fields &v)
{
    switch (f) {
    case F::Obec:
        return v.obec.trimmed().isEmpty() ? fail(u"Meno organizátora: "_s, u" "_s) : CFieldCheck::ok();
    case F::MenoPriezviskoStaros:
        return v.menoPriezviskoStaros.trimmed().isEmpty() ? fail(u"Meno starostu: "_s, u" "_s) : CFieldCheck::ok();
    case F::SupisneCislo:
        return v.supisneCislo.isEmpty() ? fail(u"Súpisne číslo: "_s, u" a "_s + text10() + u"!!"_s) : CFieldCheck::ok();
    case F::PSC: return paddedNumber(v.psc, 5, u"PSC: "_s, u" a "_s + text10() + u"a 5 miestné!!"_s);
    case F::ICO: return paddedNumber(v.ico, 8, u"ICO: "_s, u" a "_s + text10() + u"a 8 miestné!!"_s);
    case F::DIC: return paddedNumber(v.dic, 10, u"DIC: "_s, u" a "_s + text10() + u" a 10 miestné!!"_s);
    case F::KodObce: return paddedNumber(v.kodObce, 6, u"Kód obce: "_s, u"a 6 miestné!!"_s);
    case F::Ulica:
    case F::OrientacCislo: return CFieldCheck::ok();
    }
    return CFieldCheck::ok();
}

// Stops at the first failure and names its field, so the window can put the focus there. Fields
// checked earlier keep their padding even then: a PSC of "123" is already "00123" when ICO fails.
// On success the returned field has no meaning.
COrganizaciaRecord::Outcome COrganizaciaRecord::controllBeforePost(Fields &v)
{
    for (const Field f : {F::Obec, F::MenoPriezviskoStaros, F::SupisneCislo, F::PSC, F::ICO, F::DIC, F::KodObce}) {
        const CFieldCheck c = controlField(f, v);
        if (!c.passed)
            return {c, f};
    }
    return {CFieldCheck::ok(), F::Obec};
}

COrganizaciaRecord::Loaded COrganizaciaRecord::load(QSqlDatabase db)
{
    Loaded out;
    // The order makes the choice repeatable: should the table hold more rows, the one with the
    // lowest ID is used.
    QSqlQuery q = (CSQLCommand::selectOrganizacia() + u" ORDER BY ID"_s).exec(db);
    // An empty table gives no ID and empty fields, and save() then writes the first record.
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    out.id = numberOf(r.value(u"ID"_s).toString());
    const auto textOf = [&](const char *column) {
        const QVariant v = r.value(QString::fromLatin1(column));
        if (v.isNull())
            return QString();
        // Numbers kept in numeric columns come back as text without a fraction.
        bool ok = false;
        const double d = v.toDouble(&ok);
        // The type is tested as well because text such as "01234" also converts to a number and
        // would lose its leading zero. A value of 12.0 from a numeric column becomes "12".
        if (v.typeId() != QMetaType::QString && ok)
            return QString::number(qint64(d));
        return v.toString();
    };
    Fields &f = out.fields;
    f.obec = textOf("Obec");
    f.menoPriezviskoStaros = textOf("MenoPriezviskoStaros");
    f.ulica = textOf("Ulica");
    f.supisneCislo = textOf("SupisneCislo");
    f.orientacCislo = textOf("OrientacCislo");
    f.psc = textOf("PSC");
    f.ico = textOf("ICO");
    f.dic = textOf("DIC");
    f.kodObce = textOf("KodObce");
    // A numeric column read as text may carry a fraction ("12.0").
    for (QString *n : {&f.supisneCislo, &f.orientacCislo}) {
        if (n->endsWith(u".0"_s))
            n->chop(2);
    }
    return out;
}

// The caller should keep the returned ID, so that a second save from the same window addresses the
// same record.
qint64 COrganizaciaRecord::save(TDMDefault &dm, std::optional<qint64> id, const Fields &v)
{
    const qint64 written = id.value_or(1);
    try {
        OrganizaciaRow row;
        row.id = written;
        row.obec = v.obec;
        row.menoPriezviskoStaros = v.menoPriezviskoStaros;
        row.ulica = v.ulica;
        // These two go to the row as numbers, so leading zeros typed here are not kept, unlike in
        // the padded codes below, which stay text.
        row.supisneCislo = numberOf(v.supisneCislo);
        row.orientacCislo = numberOf(v.orientacCislo);
        row.psc = v.psc;
        row.ico = v.ico;
        row.dic = v.dic;
        row.kodObce = v.kodObce;
        dm.adsConnExecute(CSQLCommand::InsertIntoOrganizacia(row));
    } catch (const std::exception &e) {
        // The new exception carries the original message and class name in its text, followed by
        // the place of failure.
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TFOrgatnizacia.TOrganizaciaAfterPost"_s);
    }
    return written;
}
