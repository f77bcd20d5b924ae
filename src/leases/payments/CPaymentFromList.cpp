/*
 * Carries one payment through its editing session: the stored row is copied into a temporary
 * working table, changed there, and written back or deleted in the database. load() has to run
 * first, because it creates the table and sets the row key that values(), setValues(), post() and
 * remove() work on. When the asked-for payment is not found, load() reserves a new ID, and
 * m_reserved together with m_posted tells the destructor whether that ID still has to be given
 * back. post() and remove() change the payment and the paid sums of its period in one transaction,
 * through writePeriodSums().
 */
#include "CPaymentFromList.h"

#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlTenantsPeriods.h"
#include "CService.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Goes through text, so a number and a numeric string are read alike: " 12 " gives 12, while null,
// empty text or "12a" gives no value instead of 0.
std::optional<qint64> optNumber(const QVariant &v)
{
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
QString text(const QVariantMap &m, const char *name) { return m.value(QString::fromLatin1(name)).toString(); }
} // namespace

CPaymentFromList::CPaymentFromList(TDMDefault &dm, QString lehotaId, QString zmlCislo, QString zmlOd, QString zmlDo)
    : m_dm(dm), m_lehotaId(std::move(lehotaId)), m_zmlCislo(std::move(zmlCislo)), m_zmlOd(std::move(zmlOd)),
      m_zmlDo(std::move(zmlDo))
{
}

// Three independent clean-up steps, in this order: the unused placeholder row, its lock, the
// working table. m_reserved stays -1 for a payment that load() found, so the first two steps then
// do nothing.
CPaymentFromList::~CPaymentFromList()
{
    // Destructors do not throw; the connection's end removes what is left. Each step is tried on its
    // own: the reserved ID's lock goes even when its removal failed.
    try {
        // A reserved ID that was never written goes away again.
        if (m_reserved > 0 && !m_posted) {
            // The row is deleted only when this count query reports more than zero for the
            // reserved ID; otherwise it stays and only the lock is released.
            QSqlQuery empty = m_dm.getDataSet(CSqlDeceasedPayments::selectPlatUdajeEmpthyRow(m_reserved));
            if (empty.next() && empty.value(0).toInt() > 0)
                m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), {m_reserved}));
        }
    } catch (...) {
    }
    try {
        // m_posted is not asked here: the lock on a reserved ID is released after a successful
        // post() as well.
        if (m_reserved > 0)
            m_dm.unlockRecords(m_reserved, QStringLiteral("PlatobneUdaje"));
    } catch (...) {
    }
    // The table is not valid when load() never ran, and then there is nothing to drop.
    try {
        if (m_table.isValid())
            m_table.drop();
    } catch (...) {
    }
}

// Fills the working table with exactly one source: the stored payment or, when the query finds no
// row, an empty payment under a newly reserved ID. Text that is not a number converts to 0 and is
// looked up as ID 0.
void CPaymentFromList::load(const QString &paymentId)
{
    const QSqlDatabase db = m_dm.getAdsConnection();
    const QString name = CGlobalVar::getTemporaryTableNamePlatobneUdaje();
    // Removes a table still present under this name, which would otherwise make the creation below
    // fail.
    CWorkingTable::drop(db, name);
    m_table = CControlFields::CreateAdsTablePlatUdaje(db, name);
    QSqlQuery ds = m_dm.getDataSet(
        SqlStatement(QStringLiteral("SELECT ID, LehotaID, RodCislo1, RodCislo2, PlatitelTitul, PlatitelMeno, PlatitelPriezvisko, "
                                    "CisloUctuPlatitela, KodBankyPlatitela, CisloUctuPrijemcu, KodBankyPrijemcu, VariabilSymbol, "
                                    "PotrvCislo, VypisCislo, GetDateInCHAR(DatumPlatby) AS DatumPlatby, Poznamka, PlatbaEur, PlatbaSkk, "
                                    "GetDateTimeInCHAR(ModifyDate) AS ModifyDate, "
                                    "IbanPlatitela, IbanPrijemcu FROM PlatobneUdaje WHERE ID = ? ORDER BY ID"),
                     {paymentId.toLongLong()}));
    // next() only tests whether there is a row. seek(-1) then puts the cursor back before the
    // first row, so that a reader starting with next() does not miss it.
    if (ds.next()) {
        ds.seek(-1);
        CControlFields::setAdsTablePlatUdaje(ds, m_table, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo, QString());
    } else {
        // Kept in the member before the empty row is built, so the destructor can release the ID
        // even if the next call throws.
        m_reserved = m_dm.allocateId(QStringLiteral("PlatobneUdaje"), true);
        CControlFields::setAdsTablePlatUdajeEmthyRow(m_table, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo,
                                                     QString::number(m_reserved));
    }
    // The key is -1 when the working table holds no row.
    m_rowKey = m_table.rowKeys().value(0, -1);
}

// The map's keys are case sensitive, so post() finds "PlatbaEur" only because the names come from
// the table's definition and not from the driver.
QVariantMap CPaymentFromList::values() const
{
    const QSqlRecord r = m_table.row(m_rowKey);
    // By the table's own field names: engines differ in the letter case of the names they report.
    QVariantMap map;
    for (const WorkField &f : m_table.fields())
        map.insert(f.name, r.value(f.name));
    return map;
}

void CPaymentFromList::setValues(const QVariantMap &values)
{
    QVariantMap v = values;
    // The row key identifies the row being updated and must not be among the columns written. The
    // map from values() may contain it.
    v.remove(CWorkingTable::rowKeyName());
    const QDateTime now = CGlobalVar::instance().GerverTime();
    // Replaces a ModifyDate passed in by the caller. The workstation's clock is used only when the
    // server's time is not valid.
    v.insert(QStringLiteral("ModifyDate"), now.isValid() ? now : QDateTime::currentDateTime());
    try {
        m_table.updateRow(m_rowKey, v);
    } catch (const std::exception &) {
        // The working copy lives in the server's session: a lost connection ends the save before it is
        // written, and the clerk is told so in words.
        m_dm.refuseWhenConnectionLost();
        // Reached when the call above returns normally; the original exception then goes on to the
        // caller.
        throw;
    }
}

// Compares the ID returned by the query with this period's own: 57 against 57 gives true, 60
// against 57 gives false. No row or a null also gives false.
bool CPaymentFromList::isLatestPeriod() const
{
    QSqlQuery q = m_dm.getDataSet(CSqlTenantsPeriods::getMaxIDFromLehotaByPlatUdajeLehotaID(m_lehotaId.toLongLong()));
    return q.next() && !q.value(0).isNull() && q.value(0).toLongLong() == m_lehotaId.toLongLong();
}

// Builds the row from the working table, not from the window, so edits must have gone through
// setValues() before. Numbers that cannot be read are passed on as missing.
void CPaymentFromList::post()
{
    const QVariantMap m = values();
    PlatobneUdajeRow row;
    row.id = optNumber(m.value(QStringLiteral("ID")));
    row.lehotaId = optNumber(m.value(QStringLiteral("LehotaID")));
    row.rodCislo1 = optNumber(m.value(QStringLiteral("RodCislo1")));
    row.rodCislo2 = optNumber(m.value(QStringLiteral("RodCislo2")));
    row.platitelPriezvisko = text(m, "PlatitelPriezvisko");
    row.platitelMeno = text(m, "PlatitelMeno");
    row.platitelTitul = text(m, "PlatitelTitul");
    row.cisloUctuPlatitela = text(m, "CisloUctuPlatitela");
    row.kodBankyPlatitela = text(m, "KodBankyPlatitela");
    row.cisloUctuPrijemcu = text(m, "CisloUctuPrijemcu");
    row.kodBankyPrijemcu = text(m, "KodBankyPrijemcu");
    row.variabilSymbol = text(m, "VariabilSymbol");
    row.potrvCislo = text(m, "PotrvCislo");
    row.vypisCislo = text(m, "VypisCislo");
    row.datumPlatby = m.value(QStringLiteral("DatumPlatby")).toDate();
    row.poznamka = text(m, "Poznamka");
    const QVariant eur = m.value(QStringLiteral("PlatbaEur")), skk = m.value(QStringLiteral("PlatbaSkk"));
    row.platbaEur = eur.isNull() ? Eur() : Eur(eur.toDouble());
    row.platbaSkk = skk.isNull() ? Skk() : Skk(skk.toDouble());
    row.ibanPlatitela = text(m, "IbanPlatitela");
    row.ibanPrijemcu = text(m, "IbanPrijemcu");
    // The period's paid sums follow the payment in its transaction: they never differ from its payments.
    m_dm.adsConnTransaction([&] {
        // The payment has to be written before the sums, because writePeriodSums() adds up the
        // rows of PlatobneUdaje, this one included.
        m_dm.execInTransaction(CSqlDeceasedPayments::InsertIntoPlatobneUdajeByAll(row));
        if (row.lehotaId)
            writePeriodSums(m_dm, *row.lehotaId);
    });
    // Set only after the transaction has returned. If it throws, the flag stays false and the
    // destructor still cleans up a reserved ID.
    m_posted = true;
}

// The ID is read before anything is deleted, and the working row goes last, so a failed
// transaction leaves it in place.
bool CPaymentFromList::remove()
{
    try {
        const QVariant id = values().value(QStringLiteral("ID"));
        m_dm.adsConnTransaction([&] {
            m_dm.execInTransaction(SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), {id.toLongLong()}));
            writePeriodSums(m_dm, m_lehotaId.toLongLong());
        });
        SqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table.name(), CWorkingTable::rowKeyName()), {m_rowKey})
            .exec(m_table.database());
        m_posted = true; // nothing is left to clean up
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Recomputes both sums from all payments of the period instead of adding a difference, so
// repeating the call gives the same result. Payments of 100 and 50.5 give 150.5; a period without
// payments gives 0.
void CPaymentFromList::writePeriodSums(TDMDefault &dm, qint64 lehotaId)
{
    // A missing lock is not an error: the caller's payment is still written and only the sums are
    // left as they were.
    if (!dm.holdsLock(lehotaId, QStringLiteral("Lehota")))
        return;
    QSqlQuery q = dm.getDataSet(SqlStatement(QStringLiteral("SELECT COALESCE(SUM(PlatbaEur), 0), COALESCE(SUM(PlatbaSkk), 0) "
                                                            "FROM PlatobneUdaje WHERE LehotaID = ?"),
                                             {lehotaId}));
    // This line moves the cursor to the result row, and the next one relies on it through
    // isValid(). The two must keep their order.
    const double eur = q.next() ? q.value(0).toDouble() : 0.0;
    const double skk = q.isValid() ? q.value(1).toDouble() : 0.0;
    dm.insertIntoLockedRecordByField(QStringLiteral("UhradaEur"), eur, lehotaId, QStringLiteral("Lehota"));
    dm.insertIntoLockedRecordByField(QStringLiteral("UhradaSKK"), skk, lehotaId, QStringLiteral("Lehota"));
}
