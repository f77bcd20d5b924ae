/*
 * Decides whether a tenant is a person or a company and checks the fields that kind requires.
 * controllBeforePost() runs the kind check, then controlField() field by field, and last the query
 * for a duplicate. Passing number checks rewrite their field with leading zeros, so the order
 * matters: the query has to compare the padded values.
 */
#include "CTenantChecks.h"

#include "CBirthNumber.h"
#include "CKolvaryException.h"
#include "SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// Only the plain space counts as blank; a tab, for example, is content. An empty text gives false.
bool hasNonBlank(const QString &s)
{
    for (const QChar c : s) {
        if (c != u' ')
            return true;
    }
    return false;
}

CFieldCheck blankCheck(const QString &txt, const QString &caption)
{
    return hasNonBlank(txt) ? CFieldCheck::ok() : CFieldCheck::fail(3, caption, u"03"_s);
}

// On success the text is changed in place: with width 8, "1234567" becomes "01234567". On failure
// it stays as typed.
CFieldCheck paddedDigits(QString &txt, int width, const QString &caption)
{
    // The empty text is refused explicitly, since padding it would produce a number made of zeros
    // only.
    if (txt.isEmpty() || !CFieldValidators::allDigits(txt))
        return CFieldCheck::fail(3, caption, u"03"_s);
    txt = txt.rightJustified(width, u'0');
    return CFieldCheck::ok();
}

} // namespace

CTenantChecks::Kind CTenantChecks::kind(const TenantFields &t)
{
    // One filled part is enough to set the kind, so a lone first half of the birth number already
    // means a person. An identity card of spaces only does not count, whereas the other fields are
    // tested just for being empty.
    const bool person = !t.rodCislo1.isEmpty() || !t.rodCislo2.isEmpty() || hasNonBlank(t.cisloOP);
    const bool company = !t.ico.isEmpty() || !t.dic.isEmpty();
    if (person && company)
        return Kind::Both;
    if (person)
        return Kind::Person;
    return company ? Kind::Company : Kind::Neither;
}

CFieldCheck CTenantChecks::controlKind(const TenantFields &t)
{
    switch (kind(t)) {
    case Kind::Both:
        return CFieldCheck::fail(16, u"'Nájomník' "_s, u"16"_s);
    case Kind::Neither:
        return CFieldCheck::fail(23, QString(), u"23"_s);
    default:
        return CFieldCheck::ok();
    }
}

CFieldCheck CTenantChecks::controlField(Field f, TenantFields &t)
{
    const bool identifying = f == Field::ICO || f == Field::DIC || f == Field::CisloOP || f == Field::RodCislo1
                             || f == Field::RodCislo2;
    // Only these fields determine the kind. The others, such as the town, can be checked while the
    // tenant is still neither person nor company.
    if (identifying) {
        const CFieldCheck k = controlKind(t);
        if (!k.passed)
            return k;
    }
    const Kind k = kind(t);
    switch (f) {
    case Field::ICO:
        // A person passes because the kind already implies an empty ICO. For a company both ICO
        // and DIČ must be filled, as each fails when empty, although one alone makes it a company.
        return k == Kind::Person ? CFieldCheck::ok() : paddedDigits(t.ico, 8, u"ICO "_s);
    case Field::DIC:
        return k == Kind::Person ? CFieldCheck::ok() : paddedDigits(t.dic, 10, u"DIČ/IČ DPH "_s);
    case Field::RodCislo1:
        if (k == Kind::Company)
            return CFieldCheck::ok();
        // The length must be exact and nothing is padded, because the date of birth is worked out
        // from these digits.
        return t.rodCislo1.size() == 6 && CFieldValidators::allDigits(t.rodCislo1)
                   ? CFieldCheck::ok()
                   : CFieldCheck::fail(3, u"Rodné číslo "_s, u"03"_s);
    case Field::RodCislo2:
        if (k == Kind::Company)
            return CFieldCheck::ok();
        // Three and four digits are both valid lengths, so a short second half is not filled up
        // with a zero.
        return (t.rodCislo2.size() == 3 || t.rodCislo2.size() == 4) && CFieldValidators::allDigits(t.rodCislo2)
                   ? CFieldCheck::ok()
                   : CFieldCheck::fail(3, u"Rodné číslo "_s, u"03"_s);
    case Field::CisloOP:
        return k == Kind::Company ? CFieldCheck::ok() : blankCheck(t.cisloOP, u"Číslo OP "_s);
    case Field::MenoPriezvisko:
        return blankCheck(t.menoPriezvisko, u"Meno "_s);
    case Field::Obec:
        return blankCheck(t.obec, u"Obec "_s);
    case Field::PSC:
        return paddedDigits(t.psc, 5, u"PSC "_s);
    case Field::SupisneCislo:
    case Field::OrientacCislo:
        return CFieldValidators::controlSupisneCislo(t.supisneCislo);
    // The title and the street have no rule and pass with any content.
    default:
        return CFieldCheck::ok();
    }
}

QString CTenantChecks::birthDateText(const TenantFields &t)
{
    return CBirthNumber::birthDateText(t.rodCislo1, t.rodCislo2);
}

CTenantChecks::Outcome CTenantChecks::controllBeforePost(TenantFields &t, const QSqlDatabase &db, qint64 id)
{
    const CFieldCheck k = controlKind(t);
    // With ICO and DIČ both empty the kind was Neither, and the focus goes to the birth number;
    // otherwise both kinds were filled in and it goes to ICO.
    if (!k.passed)
        return {k, t.ico.isEmpty() && t.dic.isEmpty() ? Field::RodCislo1 : Field::ICO};
    // Both kinds' fields are walked, since those of the other kind pass. Fields padded before a
    // later failure keep their new text.
    for (const Field f : {Field::ICO, Field::DIC, Field::RodCislo1, Field::RodCislo2, Field::CisloOP,
                          Field::MenoPriezvisko, Field::Obec, Field::PSC, Field::SupisneCislo}) {
        const CFieldCheck c = controlField(f, t);
        if (!c.passed)
            return {c, f};
    }
    if (isExsistNajomnik(db, t, id))
        return {CFieldCheck::fail(0, u"Duplicita "_s, u"???"_s), Field::None};
    return {};
}

bool CTenantChecks::isExsistNajomnik(const QSqlDatabase &db, const TenantFields &t, qint64 id)
{
    QList<SqlStatement> identities;
    // All three parts are needed for a person to be compared; a partly filled identity is left out
    // of the query.
    if (!t.rodCislo1.isEmpty() && !t.rodCislo2.isEmpty() && hasNonBlank(t.cisloOP))
        identities << SqlStatement(u"(RodCislo1 = ? AND RodCislo2 = ? AND CisloOP = ?)"_s,
                                   {t.rodCislo1, t.rodCislo2, t.cisloOP});
    if (!t.ico.isEmpty() && !t.dic.isEmpty())
        identities << SqlStatement(u"(ICO = ? AND DIC_ICDPH = ?)"_s, {t.ico, t.dic});
    // With no complete identity the WHERE brackets would be empty, which is not valid SQL.
    if (identities.isEmpty())
        return false;
    try {
        // The brackets around the OR matter: AND binds tighter, so without them the ID exclusion
        // would cover only the last identity and a person could match their own row.
        const SqlStatement q = SqlStatement(u"SELECT ID FROM Najomnik WHERE ("_s) + SqlStatement::join(identities, u" OR "_s)
                               + SqlStatement(u") AND ID <> ?"_s, {id});
        QSqlQuery r = q.exec(db);
        return r.next();
    } catch (const CKolvaryException &e) {
        // Adds this method to the message's trail and keeps the original class name; other
        // exception types pass through unchanged.
        throw CKolvaryException(e.message() + u" >>TFNajomnikEdit.isExsistNajomnik"_s, e.className());
    }
}
