/*
 * Lists, writes and deletes the rows of tbUcetPrijemca. The write and the delete each run in one
 * transaction, so an ID is taken together with its insert, and the test for payments together with
 * the delete. A failure in these database calls comes out as a CKolvaryException carrying the
 * original message, its class name and a tag for the operation.
 */
#include "CUcetPrijemcaList.h"

#include "CIdAllocator.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

CEditCheck inUse()
{
    return CEditCheck::fail(u"Údaj IBAN už existuje tabuľke Platobné údaje. Nevite ho vymazať!!"_s, u"013"_s, -1);
}

SqlStatement paymentsNaming(const QString &iban)
{
    // The IBAN is compared exactly as passed, without plain(), so the caller must give it in the
    // form PlatobneUdaje holds.
    return SqlStatement(u"SELECT COUNT(ID) AS num FROM PlatobneUdaje WHERE IbanPrijemcu = ?"_s, {iban});
}

QString plain(QString iban)
{
    return iban.remove(u' ').remove(u'-');
}

} // namespace

QList<CUcetPrijemcaList::Row> CUcetPrijemcaList::rows(QSqlDatabase db)
{
    QList<Row> out;
    try {
        // The row is read by column position below, so the SELECT order must match Row. The ID
        // breaks ties between accounts of the same bank.
        QSqlQuery q = SqlStatement(u"SELECT pr.ID, pr.Account, pr.CodeBank, pr.Iban, b.Nazov FROM tbUcetPrijemca pr "
                                   "LEFT JOIN tbBanky b ON pr.CodeBank = b.Kod ORDER BY pr.CodeBank, pr.ID"_s)
                          .exec(db);
        while (q.next())
            out << Row{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString()};
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TForm_Prijemca.createAdsTableUcetPrijemca"_s);
    }
    return out;
}

qint64 CUcetPrijemcaList::save(TDMDefault &dm, qint64 id, const QString &account, const QString &codeBank, const QString &iban)
{
    qint64 written = id;
    try {
        dm.adsConnTransaction([&] {
            // The ID is taken inside the transaction that inserts the row; an ID of 1 or more is
            // kept.
            if (written < 1)
                written = CIdAllocator::allocateInOpenTransaction(dm.getAdsConnection(), u"tbUcetPrijemca"_s);
            dm.execInTransaction(CSQLCommand::InsertIntoUcetPrijemca({written, account, codeBank, plain(iban)}));
        });
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TFAddEditUcetPrijemca.ulozitUdaje"_s);
    }
    return written;
}

CEditCheck CUcetPrijemcaList::prepareDelete(QSqlDatabase db, const QString &iban)
{
    try {
        QSqlQuery q = paymentsNaming(iban).exec(db);
        return q.next() && q.value(0).toLongLong() > 0 ? inUse() : CEditCheck::ok();
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TForm_Prijemca.ibanExsist"_s);
    }
}

CEditCheck CUcetPrijemcaList::remove(TDMDefault &dm, qint64 id, const QString &iban)
{
    bool used = false;
    try {
        dm.adsConnTransaction([&] {
            QSqlQuery q = dm.execInTransaction(paymentsNaming(iban));
            used = q.next() && q.value(0).toLongLong() > 0;
            // Ends the count's result set before the DELETE runs in the same transaction.
            q.finish();
            if (!used)
                dm.execInTransaction(SqlStatement(u"DELETE FROM tbUcetPrijemca WHERE ID = ?"_s, {id}));
        });
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TForm_Prijemca.vymazat"_s);
    }
    return used ? inUse() : CEditCheck::ok();
}

// The next row moves up into the deleted one's place: row 1 of 4 stays 1, row 3 of 4 gives 2, and
// the only row of 1 gives -1, meaning no row is left.
int CUcetPrijemcaList::rowAfterDelete(int row, int count)
{
    return row + 1 < count ? row : row - 1;
}
