/*
 * Lets a window edit the payments of one period on its own copy and merges the result into the
 * contract editor's payment table. open() fills the copy, the row methods change only that copy,
 * and close() merges it when asked to, then releases unused IDs and recomputes the period's sums.
 * m_reserved collects the IDs taken for new payments and is the basis for that release. The
 * closing steps depend on their order, since the later ones look at what the merge left in the
 * contract editor's table.
 */
#include "CPaymentsOfPeriod.h"

#include "CConnectionOwner.h"
#include "CControlFields.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CSqlCatalogueBase.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlTenantsPeriods.h"
#include "CWorkingCopies.h"
#include "SqlStatement.h"
#include "TDMDefault.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

// The columns exchanged with the contract editor's table. ModifyDate is not among them, so the
// stamp set by setValues() stays in this window's own table.
const QStringList &CPaymentsOfPeriod::copiedFields()
{
    static const QStringList fields = {
        QStringLiteral("ID"),                 QStringLiteral("LehotaID"),          QStringLiteral("RodCislo1"),
        QStringLiteral("RodCislo2"),          QStringLiteral("PlatitelPriezvisko"), QStringLiteral("PlatitelMeno"),
        QStringLiteral("PlatitelTitul"),      QStringLiteral("CisloUctuPlatitela"), QStringLiteral("KodBankyPlatitela"),
        QStringLiteral("CisloUctuPrijemcu"),  QStringLiteral("KodBankyPrijemcu"),  QStringLiteral("VariabilSymbol"),
        QStringLiteral("PotrvCislo"),         QStringLiteral("VypisCislo"),        QStringLiteral("DatumPlatby"),
        QStringLiteral("Poznamka"),           QStringLiteral("PlatbaEur"),         QStringLiteral("PlatbaSkk"),
        QStringLiteral("IbanPlatitela"),      QStringLiteral("IbanPrijemcu")};
    return fields;
}

// Both table names go through checkedName() here because they are later put into the SQL text
// itself; a table name cannot be bound as a parameter.
CPaymentsOfPeriod::CPaymentsOfPeriod(TDMDefault &dm, QString lehotaId, QString zmlCislo, QString zmlOd, QString zmlDo,
                                     QString inZmluvaTable, QString obdobieTable)
    : m_dm(dm), m_lehotaId(std::move(lehotaId)), m_zmlCislo(std::move(zmlCislo)), m_zmlOd(std::move(zmlOd)),
      m_zmlDo(std::move(zmlDo)), m_inZmluva(CWorkingTable::checkedName(inZmluvaTable)),
      m_obdobie(CWorkingTable::checkedName(obdobieTable))
{
}

CPaymentsOfPeriod::~CPaymentsOfPeriod()
{
    try {
        if (m_table.isValid())
            m_table.drop();
    } catch (...) {
        // The working table ends with the connection anyway.
    }
}

// Has to run before the row methods, which all work on the table created here. An empty period
// gets one new payment, so the window has a row to show.
void CPaymentsOfPeriod::open()
{
    const QSqlDatabase db = m_dm.getAdsConnection();
    const QString name = CGlobalVar::getTemporaryTableNamePlatobneUdaje();
    CWorkingTable::drop(db, name);
    m_table = CControlFields::CreateAdsTablePlatUdaje(db, name);
    // The table name is passed on in a different form: its first four characters are replaced by
    // "#", so "tmp_Platby" would become "#Platby".
    QSqlQuery ds = m_dm.getDataSet(
        CSqlDeceasedPayments::SelectPlatobneUdajeByLehotaID2(m_lehotaId.toLongLong(), PlatbyOrder::ById,
                                                            QLatin1Char('#') + m_inZmluva.mid(4)));
    if (ds.next()) {
        // The test above has already consumed the first row; going back before it lets the copying
        // start from the beginning.
        ds.seek(-1);
        CControlFields::setAdsTablePlatUdaje(ds, m_table, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo, QString());
    } else {
        addPayment();
    }
}

// The keys are the names from the table's definition, which setValues() and the callers can rely
// on whatever case the driver reports.
QVariantMap CPaymentsOfPeriod::values(qint64 rowKey) const
{
    const QSqlRecord r = m_table.row(rowKey);
    // By the table's own field names: engines differ in the letter case of the names they report.
    QVariantMap map;
    for (const WorkField &f : m_table.fields())
        map.insert(f.name, r.value(f.name));
    return map;
}

// Takes a map as values() returns it: the row key is dropped before the update and ModifyDate is
// always overwritten, with the local clock standing in for an invalid server time.
void CPaymentsOfPeriod::setValues(qint64 rowKey, const QVariantMap &values)
{
    QVariantMap v = values;
    v.remove(CWorkingTable::rowKeyName());
    const QDateTime now = CGlobalVar::instance().GerverTime();
    v.insert(QStringLiteral("ModifyDate"), now.isValid() ? now : QDateTime::currentDateTime());
    m_table.updateRow(rowKey, v);
}

qint64 CPaymentsOfPeriod::addPayment()
{
    const qint64 id = m_dm.allocateId(QStringLiteral("PlatobneUdaje"), true);
    // Noted before the row is appended. If appending throws, close() still finds the ID and
    // releases it.
    m_reserved << id;
    return CControlFields::setAdsTablePlatUdajeEmthyRow(m_table, m_lehotaId, m_zmlCislo, m_zmlOd, m_zmlDo,
                                                        QString::number(id));
}

// Removes the row only from this window's table. The contract editor's row goes in writeBack(),
// and a reserved ID stays noted until close(), so a close without saving discards the deletion.
void CPaymentsOfPeriod::removePayment(qint64 rowKey)
{
    SqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table.name(), CWorkingTable::rowKeyName()), {rowKey})
        .exec(m_table.database());
}

// Every step runs even if an earlier one failed. When the merge reports "A" and the sums report
// "B", the result is "A"; an empty string means that no step threw.
QString CPaymentsOfPeriod::close(bool saved)
{
    QString firstError;
    const auto step = [&firstError](const std::function<void()> &work) {
        try {
            work();
        } catch (const std::exception &e) {
            if (firstError.isEmpty())
                firstError = QString::fromUtf8(e.what());
        }
    };
    if (saved)
        step([this] { writeBack(); });
    // Must follow writeBack(): an ID counts as used when the contract editor's table holds it, so
    // an earlier run would delete the placeholders of payments just about to be merged.
    step([this] { dropUnusedPlaceholders(); });
    step([this] { updatePeriodSums(); });
    return firstError;
}

// Merges by payment ID in one transaction: known IDs are updated, new ones appended, and rows of
// the period missing from the window deleted. An error rolls back and is rethrown for close() to
// record.
void CPaymentsOfPeriod::writeBack()
{
    QSqlDatabase db = m_dm.getAdsConnection();
    // The contract editor's table seen through the payment fields it shares with this window's table.
    QList<WorkField> shared;
    for (const WorkField &f : m_table.fields())
        if (copiedFields().contains(f.name, Qt::CaseInsensitive))
            shared << f;
    CWorkingTable inZmluva(db, m_inZmluva, shared, CWorkingTable::LongText::Refuse);
    CConnectionOwner::awaitReturn(db);
    if (!db.transaction())
        throw CKolvaryException(QStringLiteral("transaction refused >>CPaymentsOfPeriod.writeBack"));
    try {
        QVariantList kept;
        for (const QSqlRecord &r : m_table.rows()) {
            QVariantMap values;
            for (const WorkField &f : shared)
                values.insert(f.name, r.value(f.name));
            const QVariant id = r.value(QStringLiteral("ID"));
            // Both sides of the later comparison are converted to qint64, whatever type the driver
            // returned for the column.
            kept << id.toLongLong();
            // A key of 0 or more means that the contract editor already has this payment; a
            // negative one means it is new there.
            const qint64 key = inZmluva.rowKeyOfId(id);
            if (key >= 0)
                inZmluva.updateRow(key, values);
            else
                inZmluva.appendRow(values);
        }
        // The period's payments that the window no longer holds were deleted in it.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT ID FROM %1 WHERE LehotaID = ?").arg(m_inZmluva), {m_lehotaId.toLongLong()}).exec(db);
        // The IDs are collected first and deleted afterwards, so the table is not changed while
        // its query is still being read. With 11 and 13 in the window and 11, 12 and 13 in the
        // table, only 12 is deleted.
        QVariantList gone;
        while (q.next())
            if (!kept.contains(QVariant(q.value(0).toLongLong())))
                gone << q.value(0).toLongLong();
        for (const QVariant &id : gone)
            SqlStatement(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_inZmluva), {id}).exec(db);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Gives back each reserved ID that the contract editor's table does not hold: the placeholder row
// is deleted if the count query finds it, then the lock is released.
void CPaymentsOfPeriod::dropUnusedPlaceholders()
{
    QSqlDatabase db = m_dm.getAdsConnection();
    const QString held = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(m_inZmluva);
    QList<qint64> still;
    for (qint64 id : std::as_const(m_reserved)) {
        QSqlQuery q = SqlStatement(held, {id}).exec(db);
        if (q.next() && q.value(0).toInt() > 0) {
            still << id; // the contract editor keeps it; its save writes the row
            continue;
        }
        QSqlQuery empty = m_dm.getDataSet(CSqlDeceasedPayments::selectPlatUdajeEmpthyRow(id));
        if (empty.next() && empty.value(0).toInt() > 0)
            m_dm.adsConnExecute(SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), {id}));
        m_dm.unlockRecords(id, QStringLiteral("PlatobneUdaje"));
    }
    // Replaced only after the whole loop. From here on reservedIds() names just the IDs still
    // held, whose locks remain.
    m_reserved = still;
}

// Adds up the contract editor's table, so after a close without saving the sums come from the
// payments as they were before this window.
void CPaymentsOfPeriod::updatePeriodSums()
{
    QSqlDatabase db = m_dm.getAdsConnection();
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT SUM(PlatbaEur), SUM(PlatbaSkk), COUNT(PlatbaEur), COUNT(PlatbaSkk) "
                                              "FROM %1 WHERE LehotaID = ?")
                                   .arg(m_inZmluva),
                               {m_lehotaId.toLongLong()})
                      .exec(db);
    const QDateTime now = CGlobalVar::instance().GerverTime();
    QVariant eur, skk;
    if (q.next()) {
        // The counts tell "no amount at all" from a sum of zero, since COUNT skips nulls. Amounts
        // of 10 and null give a count of 1 and a sum of 10; only nulls give a count of 0, and the
        // period's sum is stored as null.
        if (q.value(2).toInt() > 0)
            eur = q.value(0).toDouble();
        if (q.value(3).toInt() > 0)
            skk = q.value(1).toDouble();
    }
    // The stamp in the working table's own form: a date-time bound as it is keeps its milliseconds, which
    // the contract's save can no longer read back as a time.
    SqlStatement(QStringLiteral("UPDATE %1 SET UhradaEur = ?, UhradaSKK = ?, ModifyDate = ? WHERE ID = ?").arg(m_obdobie),
                 {eur, skk, CSqlCatalogueBase::timestamp(now.isValid() ? now : QDateTime::currentDateTime()),
                  m_lehotaId.toLongLong()})
        .exec(db);
    // Comes after the update, so the refresh already meets the new sums.
    CWorkingCopies::refresh(db, m_obdobie);
}
