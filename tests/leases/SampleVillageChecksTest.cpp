#include "CCintorinEditor.h"
#include "CGravePlaceChecks.h"
#include "CObdobieEditing.h"
#include "COrganizaciaRecord.h"
#include "CPlatbaRules.h"
#include "CTenantChecks.h"
#include "CTypHrobovEditor.h"
#include "CUcetPrijemcaRules.h"
#include "ModalDriver.h"
#include "SampleVillageDbTest.h"
#include "TFErrorMsg.h"
#include "TFZmluva.h"

#include <QDate>
#include <tuple>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

// The sample village, each of its records checked as its editor checks it.
class SampleVillageChecks : public SampleVillageDbTest {
protected:
    // The rows of a statement, read whole before anything else runs on the connection.
    QList<QSqlRecord> records(const QString &sql)
    {
        QList<QSqlRecord> out;
        for (QSqlQuery q = run(sql); q.next();)
            out << q.record();
        return out;
    }
    static QString text(const QSqlRecord &r, const char *field) { return r.value(QLatin1String(field)).toString(); }
    const QDate today{2026, 12, 14};
};

// Every record of the village passes the checks its own editor runs when it is saved, as it is stored:
// a clerk who opens a sample record and saves it, or corrects one detail, is never refused for what the
// village made up. The recipient account is the one a bank-transfer payment picks in the payment window
// ("Príjemca", 16 digits there), the organisation's record, the cemeteries, grave types, places, tenants
// and contracts go through their editors' save checks, and every period through the period editor's (the deceased and the
// payments have tests of their own, through their windows). Before, the recipient account had the 10
// digits of its base number, and a bank-transfer payment to it was refused.
TEST_P(SampleVillageChecks, EveryRecordPassesItsEditorsSaveChecks)
{
    QStringList refused;
    const auto expectPassed = [&refused](bool passed, const QString &what, const QString &text) {
        if (!passed)
            refused << what + u": "_s + text;
    };

    for (const QSqlRecord &r : records(u"SELECT Account, CodeBank, Iban FROM tbUcetPrijemca ORDER BY ID"_s)) {
        const QString account = text(r, "Account");
        const CPlatbaCheck number = CPlatbaRules::cisloUctuPrijemcu(account, false);
        expectPassed(number.passed, u"účet príjemcu "_s + account + u" v platbe"_s, number.text);
        const CPlatbaCheck bank = CPlatbaRules::kodBankyPrijemcu(text(r, "CodeBank"), false);
        expectPassed(bank.passed, u"kód banky príjemcu "_s + account + u" v platbe"_s, bank.text);
        const auto f = CUcetPrijemcaRules::fields(account, text(r, "CodeBank"), text(r, "Iban"));
        const CUcetPrijemcaRules::Result saved = CUcetPrijemcaRules::saveChecks(f);
        expectPassed(saved.check.passed, u"účet príjemcu "_s + account, saved.check.text);
        // Saving pads nothing: the account is stored as the editor writes it, its IBAN the one it builds.
        EXPECT_EQ(saved.fields.account, account);
        const auto built = CUcetPrijemcaRules::pairRule(CUcetPrijemcaRules::fields(account, text(r, "CodeBank")), false, true);
        EXPECT_EQ(built.fields.iban, text(r, "Iban"));
    }

    {
        COrganizaciaRecord::Fields organisation = COrganizaciaRecord::load(db).fields;
        const COrganizaciaRecord::Outcome o = COrganizaciaRecord::controllBeforePost(organisation);
        expectPassed(o.check.passed, u"organizácia"_s, o.check.text());
    }

    for (const QSqlRecord &r : records(u"SELECT ID, Cislo, Nazov, Adresa FROM Cintorin ORDER BY ID"_s)) {
        CCintorinEditor ed(*dm);
        ed.edit(text(r, "ID"), text(r, "Cislo"), text(r, "Nazov"), text(r, "Adresa"));
        const CEditCheck c = ed.checkAll(ed.loaded());
        expectPassed(c.passed, u"cintorín "_s + text(r, "Cislo"), c.text);
    }

    for (const QSqlRecord &r : records(u"SELECT ID, Typ, Popis, SadzbaEUR FROM TypHrobov ORDER BY ID"_s)) {
        CTypHrobovEditor ed(*dm);
        ed.edit(text(r, "ID"), text(r, "Typ"), text(r, "Popis"), text(r, "SadzbaEUR"), QString());
        CTypHrobovEditor::Values v = ed.loaded();
        std::tie(v.sadzbaEur, v.datum) = ed.currentRate(today);
        const CEditCheck c = ed.checkAll(v);
        expectPassed(c.passed, u"typ hrobu "_s + text(r, "Typ"), c.text);
    }

    for (const QSqlRecord &r : records(u"SELECT * FROM HroboveMiesta ORDER BY ID"_s)) {
        const GravePlaceValues v = CGravePlaceChecks::valuesOf(r);
        const qint64 others = scalar(u"SELECT COUNT(*) FROM HroboveMiesta WHERE CintorinCislo = ? AND HrobSekcia = ? AND "
                                     "HrobRad = ? AND HrobCislo = ? AND ID <> ?"_s,
                                     {r.value(u"CintorinCislo"_s), r.value(u"HrobSekcia"_s), r.value(u"HrobRad"_s),
                                      r.value(u"HrobCislo"_s), r.value(u"ID"_s)})
                                  .toLongLong();
        const QString what = u"hrobové miesto "_s + text(r, "ID");
        for (const CFieldCheck &c : {CGravePlaceChecks::uniquePosition(v, others), CGravePlaceChecks::hrobTyp(v)})
            expectPassed(c.passed, what, c.text());
        expectPassed(CGravePlaceChecks::pocetPochov(v.value(u"PocetPochov"_s)), what, u"PocetPochov "_s + v.value(u"PocetPochov"_s));
    }

    for (const QSqlRecord &r : records(u"SELECT * FROM Najomnik ORDER BY ID"_s)) {
        TenantFields t;
        t.ico = text(r, "ICO");
        t.dic = text(r, "DIC_ICDPH");
        t.titul = text(r, "Titul");
        t.menoPriezvisko = text(r, "MenoPriezvisko");
        t.cisloOP = text(r, "CisloOP");
        t.rodCislo1 = text(r, "RodCislo1");
        t.rodCislo2 = text(r, "RodCislo2");
        t.psc = text(r, "PSC");
        t.obec = text(r, "Obec");
        t.ulica = text(r, "Ulica");
        t.supisneCislo = text(r, "SupisneCislo");
        t.orientacCislo = text(r, "OrientacCislo");
        const CTenantChecks::Outcome o = CTenantChecks::controllBeforePost(t, db, r.value(u"ID"_s).toLongLong());
        expectPassed(o.check.passed, u"nájomník "_s + text(r, "ID"), o.check.text());
    }

    // Each contract in its window, checked as "Uložiť" checks it; then its current period (the one the
    // window lets a clerk change) in the period editor over the window's own working copy.
    for (const QSqlRecord &r : records(u"SELECT ID, ZmlOd, LehotaID FROM Zmluva ORDER BY ID"_s)) {
        const QString id = text(r, "ID");
        TFZmluva w(*dm);
        w.openDB(id, QString(), QString(), 2);
        if (!w.session()) {
            refused << u"zmluva "_s + id + u" sa neotvorila"_s;
            continue;
        }
        QString shown;
        {
            ModalDriver driver;
            driver.then("TFErrorMsg", [&shown](QWidget *m) {
                shown = static_cast<TFErrorMsg *>(m)->labelText();
                m->close();
            });
            expectPassed(w.controllBeforePost(), u"zmluva "_s + id, shown);
            EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join(u'\n').toStdString();
        }
        auto &tables = w.session()->tables();
        const QString lehota = text(r, "LehotaID");
        CObdobieEditing e(*dm, tables.periods, tables.places.name(), {u"10"_s, u"30"_s, false});
        if (e.open(lehota, id, r.value(u"ZmlOd"_s).toDate())) {
            const CPlatbaCheck c = e.checkAll(today);
            expectPassed(c.passed, u"obdobie "_s + lehota + u" zmluvy "_s + id, c.text);
            e.discard();
        } else {
            refused << u"obdobie "_s + lehota + u" sa neotvorilo"_s;
        }
        w.close();
    }
    EXPECT_TRUE(refused.isEmpty()) << refused.size() << " refused:\n" << refused.mid(0, 12).join(u'\n').toStdString();
}

KOLVARY_BOTH_ENGINES(SampleVillageChecks);

} // namespace
