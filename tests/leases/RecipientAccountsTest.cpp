#include "CErrorText.h"
#include "CIBAN.h"
#include "CUcetPrijemcaList.h"
#include "CUcetPrijemcaRules.h"
#include "LeasesDbTest.h"
#include "ModalDriver.h"
#include "TFAddEditUcetPrijemca.h"
#include "TFErrorMsg.h"
#include "TForm_Prijemca.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using R = CUcetPrijemcaRules;

namespace {
QString msg(int n) { return CErrorText::instance().getErrorMsg(n); }
}

// Account 19 with bank code 1200 in "SK": padded to 16 digits and the IBAN built when the bank code is left.
TEST(RecipientAccountRules, PairBuildsTheIban)
{
    R::Result r = R::bankCodeCheck(R::fields(u"19"_s, u"1200"_s), false, true);
    ASSERT_TRUE(r.check.passed);
    EXPECT_EQ(r.fields.account, u"0000000000000019"_s);
    EXPECT_EQ(r.fields.iban, u"SK2212000000000000000019"_s);
    EXPECT_TRUE(CIBAN::CheckIBAN(r.fields.iban));
}

// The missing half of the pair: no message while the focus moves between the two fields, the editor's
// own message on saving.
TEST(RecipientAccountRules, MissingHalfOfThePair)
{
    EXPECT_TRUE(R::accountCheck(R::fields(u"19"_s), true, true).check.passed);
    R::Result r = R::saveChecks(R::fields(u"19"_s));
    EXPECT_FALSE(r.check.passed);
    EXPECT_EQ(r.check.text, u"Kód banky: "_s + msg(1) + u" a "_s + msg(8) + u"!!"_s);
    EXPECT_EQ(r.check.code, u"001"_s);
    EXPECT_EQ(r.focus, R::Focus::BankCode);
    r = R::saveChecks(R::fields(QString(), u"1200"_s));
    EXPECT_EQ(r.check.text, u"Číslo účtu: "_s + msg(1) + u" a "_s + msg(8) + u"!!"_s);
    EXPECT_EQ(r.focus, R::Focus::Account);
    EXPECT_TRUE(R::saveChecks(R::fields()).check.passed);
}

// A valid Slovak IBAN fills the bank code and the 16-digit number; a wrong one is refused with 013;
// a number failing the prefix test says so and stops there.
TEST(RecipientAccountRules, IbanAndSlovakTest)
{
    R::Result r = R::ibanCheck(R::fields({}, {}, u"SK22 1200 0000 0000 0000 0019"_s), true);
    ASSERT_TRUE(r.check.passed);
    EXPECT_EQ(r.fields.bankCode, u"1200"_s);
    EXPECT_EQ(r.fields.account, u"0000000000000019"_s);
    EXPECT_EQ(r.fields.country, u"SK"_s);

    r = R::ibanCheck(R::fields({}, {}, u"SK2312000000000000000019"_s), true);
    EXPECT_FALSE(r.check.passed);
    EXPECT_EQ(r.check.text, u"IBAN: "_s + msg(13));
    EXPECT_EQ(r.check.code, u"013"_s);

    r = R::accountCheck(R::fields(u"0000010000000019"_s, u"1200"_s), false, true);
    EXPECT_FALSE(r.check.passed);
    EXPECT_TRUE(r.check.plain);
    EXPECT_EQ(r.check.text, u"Chyba!! Prvá časť čísla účtu (predčíslie)"_s);
}

class RecipientAccounts : public LeasesDbTest {
protected:
    void SetUp() override
    {
        LeasesDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"DELETE FROM tbBanky"_s);
        exec(u"INSERT INTO tbBanky (Kod, Nazov, Bic) VALUES ('1200', 'Banka Dva', 'BANKSKBX')"_s);
        exec(u"INSERT INTO tbUcetPrijemca (ID, Account, CodeBank, Iban) VALUES "
             "(1, '0000000000000019', '1200', 'SK2212000000000000000019'), (2, '0000000000001111', '7777', 'SK0877770000000000001111')"_s);
        exec(u"INSERT INTO PlatobneUdaje (ID, IbanPrijemcu) VALUES (1, 'SK2212000000000000000019')"_s);
    }
};

// An account whose bank code the bank table lacks is still listed (and so can be deleted); an account a
// payment names by its IBAN cannot be deleted (code 013).
TEST_P(RecipientAccounts, ListKeepsUnknownBanksAndGuardsAccountsInUse)
{
    const QList<CUcetPrijemcaList::Row> rows = CUcetPrijemcaList::rows(conn);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).nazovBank, u"Banka Dva"_s);
    EXPECT_EQ(rows.at(1).codeBank, u"7777"_s);
    EXPECT_TRUE(rows.at(1).nazovBank.isEmpty());

    const CEditCheck used = CUcetPrijemcaList::remove(*dm, 1, rows.at(0).iban);
    EXPECT_FALSE(used.passed);
    EXPECT_EQ(used.code, u"013"_s);
    EXPECT_EQ(used.text, u"Údaj IBAN už existuje tabuľke Platobné údaje. Nevite ho vymazať!!"_s);
    EXPECT_FALSE(CUcetPrijemcaList::prepareDelete(conn, rows.at(0).iban).passed);
    EXPECT_TRUE(CUcetPrijemcaList::remove(*dm, 2, rows.at(1).iban).passed);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM tbUcetPrijemca"_s).toInt(), 1);

    const qint64 id = CUcetPrijemcaList::save(*dm, -1, u"0000000000000027"_s, u"1200"_s, u"SK88 1200-0000 0000 0000 0027"_s);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(scalar(u"SELECT Iban FROM tbUcetPrijemca WHERE ID = 2"_s).toString(), u"SK8812000000000000000027"_s);
}

// The list window refuses to delete an account in use; the editor, given 19 and 1200, builds and saves
// the account and the list shows it.
TEST_P(RecipientAccounts, WindowsDeleteRefusalAndNewAccount)
{
    TForm_Prijemca list(*dm);
    EXPECT_EQ(list.grid()->model()->rowCount(), 2);
    EXPECT_TRUE(list.grid()->isColumnHidden(0));
    list.grid()->selectRow(0);
    QStringList shown;
    {
        ModalDriver driver;
        driver.then("TFErrorMsg", [&](QWidget *m) {
            shown << static_cast<TFErrorMsg *>(m)->labelText();
            m->close();
        });
        list.vymazat();
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).contains(u"013"_s));
    list.show();

    exec(u"DELETE FROM tbUcetPrijemca"_s);
    TFAddEditUcetPrijemca editor(*dm);
    editor.setID(-1);
    EXPECT_EQ(editor.country()->currentText(), u"SK"_s);
    EXPECT_EQ(editor.hint()->text(), u"Štát 'SK' musí obsahovať 20 znakov!"_s);
    editor.account()->setText(u"19"_s);
    editor.code()->setText(u"1200"_s);
    EXPECT_TRUE(editor.leaveCode());
    EXPECT_EQ(editor.account()->text(), u"0000000000000019"_s);
    EXPECT_EQ(editor.iban()->text(), u"SK2212000000000000000019"_s);
    EXPECT_EQ(editor.bic()->text(), u"BANKSKBX"_s);
    EXPECT_EQ(editor.nazovBank()->text(), u"Banka Dva"_s);
    editor.show();
    EXPECT_TRUE(editor.save());
    EXPECT_TRUE(TFAddEditUcetPrijemca::getUlozilBl());
    EXPECT_EQ(scalar(u"SELECT Iban FROM tbUcetPrijemca WHERE ID = 1"_s).toString(), u"SK2212000000000000000019"_s);
}

// A foreign account longer than a Slovak one opens whole in the editor, which sees nothing changed.
TEST_P(RecipientAccounts, ForeignAccountOpensWhole)
{
    TFAddEditUcetPrijemca editor(*dm);
    editor.edit(3, u"30161111101800000000"_s, QString(), u"HU42117730161111101800000000"_s, QString(), u"1177"_s);
    EXPECT_EQ(editor.country()->currentText(), u"HU"_s);
    EXPECT_EQ(editor.account()->text(), u"30161111101800000000"_s);
    EXPECT_FALSE(editor.isChanged());
}

KOLVARY_BOTH_ENGINES(RecipientAccounts);
