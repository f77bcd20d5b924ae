/*
 * Tests the contract editor's values one rule at a time, each check giving either a pass or a
 * message with the field to focus. beforePost() runs the whole list for a save and onLeave() a
 * short list for one field; both stop at the first failure. Checks that take the values by
 * non-const reference also rewrite them on success, so later checks and the caller see the
 * completed date and the padded numbers. The tenant's checks first ask tenantKind() and pass when
 * the rule is for another kind, which is why tenant() has to refuse a mixed or missing tenant
 * itself.
 */
#include "CContractChecks.h"

#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CSQLCommand.h"
#include "CService.h"
#include "TDMDefault.h"

#include <QHash>
#include <QSqlQuery>
#include <functional>

namespace {

using Result = CContractChecks::Result;
using Field = CContractChecks::Field;

// The shared pass result; it relies on a default CFieldCheck counting as passed.
const Result kOk{};

bool hasNonSpace(const QString &s)
{
    return !s.trimmed().isEmpty();
}

// Empty text is refused here, so a field tested with this is required as well as numeric.
bool digits(const QString &s)
{
    return !s.isEmpty() && CFieldValidators::allDigits(s);
}

// A focus of Field::None goes with failures that concern several fields or a grid rather than one
// input.
Result fail(int message, const QString &caption, const QString &code, Field focus, const QString &ending = {})
{
    return {CFieldCheck::fail(message, caption, code, ending), focus};
}

// caption + text 3 + " a " + text 10 + "!!": a value that is missing or not digits.
Result notDigits(const QString &caption, Field focus)
{
    return fail(3, caption, QStringLiteral("10"), focus,
                QStringLiteral(" a ") + CErrorText::instance().getErrorMsg(10) + QStringLiteral("!!"));
}

} // namespace

// The identity card counts when it holds more than spaces, while the birth-number halves, ICO and
// DIČ count as soon as they are not empty. One filled value of each kind is enough for Both, for
// example a birth-number half together with an ICO.
CContractChecks::TenantKind CContractChecks::tenantKind(const ContractFormValues &v)
{
    const bool person = !v.rodCislo1.isEmpty() || !v.rodCislo2.isEmpty() || hasNonSpace(v.cisloOP);
    const bool company = !v.ico.isEmpty() || !v.dic.isEmpty();
    if (person && company)
        return TenantKind::Both;
    if (person)
        return TenantKind::Person;
    return company ? TenantKind::Company : TenantKind::Neither;
}

// Fills with zeros from the left: "123" at width 8 gives "00000123". Text already longer than the
// width comes back whole, not cut.
QString CContractChecks::padded(const QString &digits, int width)
{
    return digits.rightJustified(width, QLatin1Char('0'));
}

Result CContractChecks::cisloFilled(const ContractFormValues &v) const
{
    return v.cislo.isEmpty() ? fail(3, QStringLiteral("Zmluva číslo "), QStringLiteral("03"), Field::Cislo) : kOk;
}

Result CContractChecks::cisloUnique(const ContractFormValues &v) const
{
    // The contract's own ID goes into the query with the number; a result without a row counts as
    // zero matches.
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectEqualsZmlCislo(v.cislo, v.contractId));
    const qint64 others = q.next() ? q.value(0).toLongLong() : 0;
    return others > 0 ? fail(15, {}, QStringLiteral("15"), Field::Cislo) : kOk;
}

Result CContractChecks::zmlOd(ContractFormValues &v) const
{
    // Today's date completes a partly typed start. It comes from GerverTime(), and from this
    // computer's clock when that gives no valid time.
    const QDateTime now = CGlobalVar::instance().GerverTime();
    const QDate today = now.isValid() ? now.date() : QDate::currentDate();
    const QString completed = CService::getAdvantageDateInStr(v.zmlOd, today).replace(QLatin1Char(','), QLatin1Char('.'));
    // An empty start and one that is no date are refused alike.
    const QDate d = completed.trimmed().isEmpty() ? QDate() : CService::toDate(completed);
    if (!d.isValid())
        return fail(3, QStringLiteral("Zmluva Od "), QStringLiteral("03"), Field::ZmlOd, QStringLiteral(" a správný !!"));
    // Written back in the one form of dateToStr(), and only on success, so a refused text stays as
    // the clerk typed it.
    v.zmlOd = CService::dateToStr(d);
    return kOk;
}

Result CContractChecks::gravePlace(const ContractFormValues &v) const
{
    // A selected row is not enough: cemetery, section, row and number must all be filled.
    const bool whole = v.hasPlace && !v.cintorinCislo.isEmpty() && !v.hrobSekcia.isEmpty() && !v.hrobRad.isEmpty()
                       && !v.hrobCislo.isEmpty();
    return whole ? kOk : fail(3, QStringLiteral("Hrobove miesto "), QStringLiteral("03"), Field::PlacesAdd);
}

Result CContractChecks::period(const ContractFormValues &v) const
{
    // Tests presence alone; the order of the dates is not compared here.
    const bool whole = !v.prenajateOd.isEmpty() && !v.prenajateDo.isEmpty() && !v.poplatokNaRok.isEmpty()
                       && !v.vystaveni.isEmpty();
    return whole ? kOk : fail(3, QStringLiteral("Obdobie "), QStringLiteral("03"), Field::None);
}

Result CContractChecks::tenant(const ContractFormValues &v) const
{
    switch (tenantKind(v)) {
    case TenantKind::Both: return fail(16, QStringLiteral("'Nájomník' "), QStringLiteral("16"), Field::None);
    case TenantKind::Neither: return fail(23, {}, QStringLiteral("23"), Field::None);
    default: return kOk;
    }
}

// A company needs both numbers: with DIČ filled and ICO empty the kind is Company, and this check
// refuses the empty ICO. Both and Neither pass here because tenant() reports them.
Result CContractChecks::ico(ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Company)
        return kOk;
    if (!digits(v.ico))
        return notDigits(QStringLiteral("ICO "), Field::ICO);
    v.ico = padded(v.ico, 8);
    return kOk;
}

Result CContractChecks::dic(ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Company)
        return kOk;
    if (!digits(v.dic))
        return notDigits(QStringLiteral("DIČ/IČ DPH "), Field::DIC);
    // Ten places, so "12345678" becomes "0012345678".
    v.dic = padded(v.dic, 10);
    return kOk;
}

Result CContractChecks::rodCislo1(const ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Person)
        return kOk;
    // Exactly six digits; a wrong length gets the same message as a character that is no digit.
    // The value is not padded, since a short half is an error here.
    return digits(v.rodCislo1) && v.rodCislo1.size() == 6 ? kOk : notDigits(QStringLiteral("Rodné číslo "), Field::RodCislo1);
}

Result CContractChecks::rodCislo2(const ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Person)
        return kOk;
    // The second half may have three or four digits, and is likewise left unpadded.
    const bool ok = digits(v.rodCislo2) && (v.rodCislo2.size() == 3 || v.rodCislo2.size() == 4);
    return ok ? kOk : notDigits(QStringLiteral("Rodné číslo "), Field::RodCislo2);
}

// A person needs the identity card even when both birth-number halves are filled.
Result CContractChecks::cisloOP(const ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Person)
        return kOk;
    return hasNonSpace(v.cisloOP) ? kOk : fail(3, QStringLiteral("Číslo OP "), QStringLiteral("03"), Field::CisloOP);
}

Result CContractChecks::meno(const ContractFormValues &v) const
{
    return hasNonSpace(v.menoPriezvisko) ? kOk : fail(3, QStringLiteral("Meno "), QStringLiteral("03"), Field::Meno);
}

Result CContractChecks::psc(ContractFormValues &v) const
{
    if (!digits(v.psc))
        return notDigits(QStringLiteral("PSC "), Field::PSC);
    // Unlike ICO and DIČ, the postcode is required of either kind of tenant; "1234" becomes
    // "01234".
    v.psc = padded(v.psc, 5);
    return kOk;
}

Result CContractChecks::obec(const ContractFormValues &v) const
{
    return hasNonSpace(v.obec) ? kOk
                               : fail(3, QStringLiteral("Obec "), QStringLiteral("03"), Field::Obec, QStringLiteral("!!"));
}

Result CContractChecks::supisneCislo(const ContractFormValues &v) const
{
    return digits(v.supisneCislo) ? kOk : notDigits(QStringLiteral("Súpisné číslo "), Field::SupisneCislo);
}

Result CContractChecks::zmlOdNotAfterVystaveni(const ContractFormValues &v) const
{
    // Compared as dates, because as text "30.04." would sort after "01.05.". The same day passes,
    // and so does a side that is no date, which leaves that fault to the checks of the fields
    // themselves.
    const QDate od = CService::toDate(v.zmlOd);
    const QDate vystaveni = CService::toDate(v.vystaveni);
    if (od.isValid() && vystaveni.isValid() && od > vystaveni)
        return fail(33, {}, QStringLiteral("33"), Field::None, QStringLiteral("!!"));
    return kOk;
}

// A person whose birth number is that of a registered deceased cannot rent. Only persons are looked
// up: a company has no birth number and must not match every deceased recorded without one.
Result CContractChecks::tenantNotDeceased(const ContractFormValues &v) const
{
    if (tenantKind(v) != TenantKind::Person)
        return kOk;
    // Both halves must match. In beforePost() their digits and lengths have been tested by the
    // time this query runs.
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT COUNT(*) FROM Zosnuly WHERE RodCislo1 = ? AND RodCislo2 = ?"),
                                               {v.rodCislo1, v.rodCislo2}));
    const bool deceased = q.next() && q.value(0).toLongLong() > 0;
    return deceased ? fail(70, QStringLiteral("'Nájomník' "), QStringLiteral("70"), Field::None) : kOk;
}

// Asked for only while the payment group is shown and payment by account is chosen. Then the
// symbol is required and padded, "42" becoming "0000000042".
Result CContractChecks::varSymb(ContractFormValues &v) const
{
    if (!v.sposPlatNaZml || !v.cezUcet)
        return kOk;
    if (!digits(v.varSymb))
        return fail(3, QStringLiteral("Variabilný symbol: "), QStringLiteral("03"), Field::VarSymb);
    v.varSymb = padded(v.varSymb, 10);
    return kOk;
}

Result CContractChecks::bic(const ContractFormValues &v) const
{
    if (!v.sposPlatNaZml || !v.cezUcet || !v.bic.isEmpty())
        return kOk;
    // The focus goes to the account button, as iban() does too.
    return fail(3, QStringLiteral("Bic: "), QStringLiteral("03"), Field::AccountButton);
}

Result CContractChecks::iban(const ContractFormValues &v) const
{
    if (!v.sposPlatNaZml || !v.cezUcet || !v.iban.isEmpty())
        return kOk;
    return fail(3, QStringLiteral("IBAN: "), QStringLiteral("03"), Field::AccountButton);
}

Result CContractChecks::paymentMethod(const ContractFormValues &v) const
{
    // One of the two ways is enough. With neither chosen the three account checks pass, so this is
    // where the gap is caught.
    if (!v.sposPlatNaZml || v.vHotovosti || v.cezUcet)
        return kOk;
    return fail(3, QStringLiteral("V hotovosti alebo Cez účet: "), QStringLiteral("03"), Field::VHotovosti);
}

Result CContractChecks::beforePost(ContractFormValues &v) const
{
    // The order decides which message the clerk sees first, and some checks build on earlier ones:
    // zmlOd() completes the start before it is compared with the issue date, and tenant() stops
    // Both and Neither before the checks that would let them pass. Values padded before a later
    // failure stay padded.
    const std::function<Result()> checks[] = {
        [&] { return cisloUnique(v); },   [&] { return cisloFilled(v); },   [&] { return zmlOd(v); },
        [&] { return gravePlace(v); },    [&] { return period(v); },        [&] { return tenant(v); },
        [&] { return ico(v); },           [&] { return dic(v); },           [&] { return rodCislo1(v); },
        [&] { return rodCislo2(v); },     [&] { return cisloOP(v); },       [&] { return meno(v); },
        [&] { return psc(v); },           [&] { return obec(v); },          [&] { return supisneCislo(v); },
        [&] { return zmlOdNotAfterVystaveni(v); }, [&] { return tenantNotDeceased(v); },
        [&] { return varSymb(v); },       [&] { return bic(v); },           [&] { return iban(v); },
        [&] { return paymentMethod(v); },
    };
    for (const auto &check : checks) {
        const Result r = check();
        if (!r.passed())
            return r;
    }
    return kOk;
}

Result CContractChecks::onLeave(const QString &field, ContractFormValues &v) const
{
    // A field that tells the tenant's kind, left empty, is not checked: the clerk may be turning a
    // person's contract into a company's or back, which takes emptying the one kind's fields one by one.
    // The save refuses a tenant of neither kind or an unfinished one.
    const QHash<QString, const QString *> kindFields{{QStringLiteral("ICO"), &v.ico},
                                                     {QStringLiteral("DIC_ICDPH"), &v.dic},
                                                     {QStringLiteral("RodCislo1"), &v.rodCislo1},
                                                     {QStringLiteral("RodCislo2"), &v.rodCislo2},
                                                     {QStringLiteral("CisloOP"), &v.cisloOP}};
    // A field name outside this table gives a null pointer and goes on to the checks below. A
    // value of spaces counts as empty here, although tenantKind() counts it for all but the
    // identity card.
    if (const QString *value = kindFields.value(field); value && value->trimmed().isEmpty())
        return kOk;
    using Check = std::function<Result()>;
    // Runs before the field's own check, which would pass for a mixed tenant: an ICO typed beside
    // a filled birth number is refused as Both.
    const Check kind = [&] { return tenant(v); };
    // For the contract number the order is the reverse of beforePost(): an empty number is refused
    // before the database is asked. Leaving ICO tests that number alone, so an empty DIČ waits for
    // the save.
    const QHash<QString, QList<Check>> table{
        {QStringLiteral("Cislo"), {[&] { return cisloFilled(v); }, [&] { return cisloUnique(v); }}},
        {QStringLiteral("ZmlOd"), {[&] { return zmlOd(v); }}},
        {QStringLiteral("ICO"), {kind, [&] { return ico(v); }}},
        {QStringLiteral("DIC_ICDPH"), {kind, [&] { return dic(v); }}},
        {QStringLiteral("MenoPriezvisko"), {[&] { return meno(v); }}},
        {QStringLiteral("RodCislo1"), {kind, [&] { return rodCislo1(v); }}},
        {QStringLiteral("RodCislo2"), {kind, [&] { return rodCislo2(v); }}},
        {QStringLiteral("CisloOP"), {kind, [&] { return cisloOP(v); }}},
        {QStringLiteral("PSC"), {[&] { return psc(v); }}},
        {QStringLiteral("Obec"), {[&] { return obec(v); }}},
        {QStringLiteral("SupisneCislo"), {[&] { return supisneCislo(v); }}},
        {QStringLiteral("VarSymb"), {[&] { return varSymb(v); }}},
        {QStringLiteral("Iban"), {[&] { return iban(v); }}},
        {QStringLiteral("Bic"), {[&] { return bic(v); }}},
    };
    // An unknown field name gives an empty list, so the loop does nothing and the field passes.
    for (const Check &check : table.value(field)) {
        const Result r = check();
        if (!r.passed())
            return r;
    }
    return kOk;
}
