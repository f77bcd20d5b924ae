#pragma once

#include "CFieldValidators.h"

#include <QString>

class TDMDefault;

// What the contract editor shows at the moment of a check: the contract row, the selected grave place,
// the current period, the tenant and the payment method.
struct ContractFormValues {
    qint64 contractId = -1;
    QString cislo;
    QString zmlOd;
    bool hasPlace = false; // the places grid has a selected row
    QString cintorinCislo, hrobSekcia, hrobRad, hrobCislo;
    QString prenajateOd, prenajateDo, poplatokNaRok, vystaveni;
    QString rodCislo1, rodCislo2, cisloOP, menoPriezvisko, psc, obec, supisneCislo, ico, dic;
    bool sposPlatNaZml = false; // the payment-method group is shown
    bool cezUcet = false;
    bool vHotovosti = false;
    QString varSymb, bic, iban;
};

// The checks of the contract editor, without a window: each names the numbered message, its solution
// code and the field that takes the focus. Passing checks pad their values (ICO to 8 digits, DIČ to
// 10, the postcode to 5, the variable symbol to 10) in the values given.
class CContractChecks {
public:
    enum class Field { None, Cislo, ZmlOd, PlacesAdd, ICO, DIC, RodCislo1, RodCislo2, CisloOP, Meno, PSC, Obec,
                       SupisneCislo, VarSymb, AccountButton, VHotovosti };
    struct Result {
        CFieldCheck check;
        Field focus = Field::None;
        bool passed() const { return check.passed; }
    };
    enum class TenantKind { Person, Company, Both, Neither };

    explicit CContractChecks(TDMDefault &dm) : m_dm(dm) {}

    // A person has a birth-number half or an identity card with a character other than a space; a
    // company has ICO or DIČ.
    static TenantKind tenantKind(const ContractFormValues &v);
    static QString padded(const QString &digits, int width);

    Result cisloFilled(const ContractFormValues &v) const;
    Result cisloUnique(const ContractFormValues &v) const;
    Result zmlOd(ContractFormValues &v) const;
    Result gravePlace(const ContractFormValues &v) const;
    Result period(const ContractFormValues &v) const;
    Result tenant(const ContractFormValues &v) const;
    Result ico(ContractFormValues &v) const;
    Result dic(ContractFormValues &v) const;
    Result rodCislo1(const ContractFormValues &v) const;
    Result rodCislo2(const ContractFormValues &v) const;
    Result cisloOP(const ContractFormValues &v) const;
    Result meno(const ContractFormValues &v) const;
    Result psc(ContractFormValues &v) const;
    Result obec(const ContractFormValues &v) const;
    Result supisneCislo(const ContractFormValues &v) const;
    Result zmlOdNotAfterVystaveni(const ContractFormValues &v) const;
    Result tenantNotDeceased(const ContractFormValues &v) const;
    Result varSymb(ContractFormValues &v) const;
    Result bic(const ContractFormValues &v) const;
    Result iban(const ContractFormValues &v) const;
    Result paymentMethod(const ContractFormValues &v) const;

    // All save checks in their order; the first failure.
    Result beforePost(ContractFormValues &v) const;
    // The checks run when the window's field of that name (the contract's or tenant's column) is left,
    // in order; the first failure. A field without checks passes, and so does an empty birth-number
    // half, identity card, ICO or DIČ (the save checks the tenant whole).
    Result onLeave(const QString &field, ContractFormValues &v) const;

private:
    TDMDefault &m_dm;
};
