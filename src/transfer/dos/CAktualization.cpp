/*
 * Converts the seven DBF files of one folder into rows of the SQL database, all in one
 * transaction. convertFolder takes the files in a fixed order and gives each a new object, whose
 * readDBF picks the converter. The order matters: the lease files create the places, contracts and
 * periods that payments and deceased are later attached to by grave position. A lease row goes
 * through readLease and placeAt, then either to createLeasedPlace for a new position or to
 * addPeriod for a known one. Lookups are loaded from the database on first use and then kept
 * current in memory by the object's own inserts.
 */
#include "CAktualization.h"

#include "CBulkRewrite.h"
#include "CDatabaseLock.h"
#include "CDbfReader.h"
#include "CHomeFolder.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSqlCodeLists.h"
#include "CSqlContracts.h"
#include "CSqlDeceasedPayments.h"
#include "CSqlDialect.h"
#include "CSqlGravePlaces.h"
#include "CSqlRestore.h"
#include "CWriteTransaction.h"

#include <QDir>
#include <QSqlRecord>

namespace {

using Base = CSqlCatalogueBase;

// Keeps a missing number apart from zero: "0123" gives 123, while an empty text, "12a" or "12.0"
// gives no value.
std::optional<qint64> toInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The fallback stands in for unreadable text and not for a zero: "0" with fallback 1 stays 0.
qint64 integerOr(const QString &text, qint64 fallback)
{
    return toInteger(text).value_or(fallback);
}

double numberOr(const QString &text, double fallback)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok ? v : fallback;
}

QDate dateOr(const QString &text, const QDate &fallback)
{
    const QDate d = CService::toDate(text);
    return d.isValid() ? d : fallback;
}

// A field of blanks counts as empty here, because the reader has already trimmed it.
QString orDefault(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

// True for an empty text as well; yearRule relies on this, so that an empty year does not count as
// garbage.
bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// The year rule of a deceased's birth or death: a valid date wins over the year; a year of four
// digits stands alone when there is no date; garbage in both gives the year "0000".
struct DateYear {
    QDate date;
    QString year;
};

DateYear yearRule(const QString &dateText, const QString &year)
{
    const QDate d = CService::toDate(dateText);
    const bool digits = allDigits(year);
    const bool fourDigits = digits && year.size() == 4;
    const bool garbage = !digits && year.size() != 4;
    if (!d.isValid() && garbage)
        return {{}, QStringLiteral("0000")};
    if (!d.isValid() && fourDigits)
        return {{}, year};
    if (d.isValid() && (garbage || fourDigits))
        return {d, {}};
    return {d, year};
}

// The separator keeps neighbouring parts apart: section "1" with row "12" and section "11" with
// row "2" would otherwise give the same key. Section and row are compared exactly, letter case
// included.
QString positionKey(qint64 cintorin, const QString &sekcia, const QString &rad, qint64 hrob)
{
    return QString::number(cintorin) + QChar(0x1F) + sekcia + QChar(0x1F) + rad + QChar(0x1F) + QString::number(hrob);
}

// Without a name the key has one separator, with a name it has two, even if that name is empty.
// Both kinds can therefore share one hash without being mistaken for each other.
QString tenantKey(const QString &rc1, const QString &rc2, const QString *name)
{
    QString key = rc1 + QChar(0x1F) + rc2;
    if (name)
        key += QChar(0x1F) + *name;
    return key;
}

// Field positions resolved once per file, so a row is read without building or hashing names: the
// converters ask by the same literals they listed.
class Fields {
public:
    // A name the file lacks is stored with index -1 and reads as empty text. The reader is held by
    // reference and must outlive this object.
    Fields(const CDbfReader &r, std::initializer_list<const char *> names) : m_reader(r)
    {
        for (const char *n : names)
            m_index.push_back({n, r.fieldIndex(QLatin1String(n))});
    }
    // Reads from the row the reader stands on, so the same call gives another value after next().
    QString operator()(const char *name) const
    {
        // The same literal is usually the same pointer: compare the texts only when no pointer matched.
        for (const auto &[n, i] : m_index)
            if (n == name)
                return m_reader.text(i);
        // This comparison respects letter case, although the file's field names were matched
        // without it. A converter must spell a name exactly as in its list: "CLok" listed and
        // "CLOK" asked for would read as empty.
        for (const auto &[n, i] : m_index)
            if (qstrcmp(n, name) == 0)
                return m_reader.text(i);
        return m_reader.text(-1);
    }

private:
    const CDbfReader &m_reader;
    std::vector<std::pair<const char *, int>> m_index;
};

// A new row's columns, its ID first.
CSqlCatalogueBase::Columns withId(qint64 id, CSqlCatalogueBase::Columns columns)
{
    columns.prepend({QStringLiteral("ID"), id});
    return columns;
}

// A date column may come back as a QDate or as text, depending on the driver; a QDate is brought
// to the form "2009-01-31" and anything else is passed on as its text.
QString dbDateText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

CAktualization::CAktualization(QSqlDatabase db, QString folderPath) : m_sql(std::move(db)), m_folder(std::move(folderPath))
{
}

// The order is the order of conversion. convertFolder cuts four characters off each name to get
// the key for readDBF, so an entry must end in an extension of that length.
const QStringList &CAktualization::dosFiles()
{
    static const QStringList files{QStringLiteral("CINTORIN.DBF"), QStringLiteral("SADZBY.DBF"), QStringLiteral("HRDBF.DBF"),
                                   QStringLiteral("HRADBF.DBF"),   QStringLiteral("PLDBF.DBF"),  QStringLiteral("ZSNDBF.DBF"),
                                   QStringLiteral("ZSNADBF.DBF")};
    return files;
}

// The tables handed to CBulkRewrite for the length of the conversion. The list is wider than the
// converters' own inserts: DodatokHrobMiesta is in it, though no converter writes to it directly.
const QStringList &CAktualization::replacedTables()
{
    static const QStringList tables{QStringLiteral("Cintorin"),      QStringLiteral("HroboveMiesta"),
                                    QStringLiteral("Lehota"),        QStringLiteral("Najomnik"),
                                    QStringLiteral("PlatobneUdaje"), QStringLiteral("TypHrobov"),
                                    QStringLiteral("Vypoved"),       QStringLiteral("Zmluva"),
                                    QStringLiteral("Zosnuly"),       QStringLiteral("HrobMiestaTlacZmluva"),
                                    QStringLiteral("DodatokHrobMiesta")};
    return tables;
}

// Returns how many contracts got a changed number because theirs was taken. step is optional and
// is called before each file with its index from 0 and its name without extension.
int CAktualization::convertFolder(QSqlDatabase db, const QString &folder,
                                  const std::function<void(int, const QString &)> &step)
{
    // All files are looked for before the lock is taken or a row written, so a missing last file
    // does not cost the conversion of the six before it.
    for (const QString &file : dosFiles())
        if (CDbfReader::findFile(folder, file).isEmpty())
            throw CKolvaryException(QStringLiteral("Nedalo sa nájst súbor: ") + file);

    // Refused while a clerk edits a record: the converted rows would be overwritten by that clerk's save.
    const CDatabaseLock others(db);
    // The order of declaration counts: when an exception leaves the function, the rewrite is
    // destroyed first, then the uncommitted transaction, and the lock last.
    CWriteTransaction transaction(db);
    // The converted rows are stamped, and tbDataZmluva filled, once at the end rather than by the
    // triggers row by row.
    CBulkRewrite rewrite(db, replacedTables(), CBulkRewrite::Indexes::BuiltAfterFill);
    int renamed = 0;
    for (int i = 0; i < dosFiles().size(); ++i) {
        const QString name = dosFiles().at(i).chopped(4);
        if (step)
            step(i, name);
        // A new object starts with empty lookups and reads them from the database again, so it
        // sees the rows of the files before it, including contract numbers already given.
        CAktualization conversion(db, folder);
        conversion.readDBF(name);
        renamed += conversion.renamedContracts();
        // The files up to the former leases only write and look rows up by ID; the payments and the
        // deceased after them look rows up by the other indexes.
        if (name == QLatin1String("HRADBF"))
            rewrite.buildIndexes();
    }
    // Must come before the commit, so that its closing work belongs to the same transaction as the
    // rows.
    rewrite.finish();
    transaction.commit();
    return renamed;
}

void CAktualization::readDBF(const QString &tableName)
{
    // Maps a file to the converter's name for error texts and to its method. The two files of
    // deceased have no pointer, because one method with an argument serves both; they must be
    // caught by name before the call through the pointer below.
    static const QHash<QString, std::pair<const char *, void (CAktualization::*)()>> converters{
        {QStringLiteral("CINTORIN"), {"CreateArchCintorin", &CAktualization::createArchCintorin}},
        {QStringLiteral("SADZBY"), {"CreateArchTypHrobu", &CAktualization::createArchTypHrobu}},
        {QStringLiteral("HRDBF"), {"CreateArchHroboveMiesta", &CAktualization::createArchHroboveMiesta}},
        {QStringLiteral("HRADBF"), {"CreateArchHroboveMiestaA", &CAktualization::createArchHroboveMiestaA}},
        {QStringLiteral("PLDBF"), {"CreateArchPlatobneUdaje", &CAktualization::createArchPlatobneUdaje}},
        {QStringLiteral("ZSNDBF"), {"CreateArchZosnuly", nullptr}},
        {QStringLiteral("ZSNADBF"), {"CreateArchZosnulyA", nullptr}},
    };
    // An unknown name is passed over without an error.
    const auto it = converters.constFind(tableName);
    if (it == converters.constEnd())
        return;
    try {
        // The inner handler adds the converter's name and the outer one this method's, so the text
        // reads from the outside in: "CAktualization.readDBF", then for example
        // "CAktualization.CreateArchCintorin", then the original class name and message.
        try {
            if (tableName == QLatin1String("ZSNDBF"))
                createArchZosnuly(false);
            else if (tableName == QLatin1String("ZSNADBF"))
                createArchZosnuly(true);
            else
                (this->*(it->second))();
        } catch (const std::exception &e) {
            throw CKolvaryException(QStringLiteral("CAktualization.") + QLatin1String(it->first) + QLatin1Char(' ')
                                    + CKolvaryException::classNameOf(e) + QStringLiteral(" - ")
                                    + CKolvaryException::messageOf(e));
        }
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("CAktualization.readDBF ") + CKolvaryException::classNameOf(e)
                                + QStringLiteral(" - ") + CKolvaryException::messageOf(e));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Lookups and IDs

qint64 CAktualization::nextId(const QString &table)
{
    // The database is asked once per table and the count then goes on in memory: with a highest ID
    // of 41 the calls give 42, 43 and so on, and an empty table starts at 1. Rows inserted with
    // IDs from elsewhere after the first call would not be noticed.
    auto it = m_nextIds.find(table);
    if (it == m_nextIds.end()) {
        // Table names come from this file only.
        const QVariant v = m_sql.value(SqlStatement(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM ") + table));
        it = m_nextIds.insert(table, v.toLongLong());
    }
    return it.value()++;
}

void CAktualization::loadPlaces()
{
    if (m_placesLoaded)
        return;
    m_placesLoaded = true;
    QSqlQuery &q = m_sql.run(SqlStatement(
        QStringLiteral("SELECT ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, ZmluvaID FROM HroboveMiesta ORDER BY ID")));
    while (q.next()) {
        const QString key = positionKey(q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                                        q.value(4).toLongLong());
        // Rows come in ID order, so of several places at one position the one with the lowest ID
        // is found.
        if (!m_places.contains(key))
            m_places.insert(key, {q.value(0).toLongLong(), q.value(5).toLongLong()});
    }
    // The query is a reference obtained from m_sql and does not end with this scope, so it is
    // finished by hand.
    q.finish();
}

std::optional<CAktualization::PlaceRef> CAktualization::placeAt(qint64 cintorinCislo, const QString &sekcia,
                                                                 const QString &rad, qint64 hrobCislo)
{
    // The result is a copy. Its contract ID is 0 when the place has none, as a NULL converts to 0.
    loadPlaces();
    const auto it = m_places.constFind(positionKey(cintorinCislo, sekcia, rad, hrobCislo));
    if (it == m_places.constEnd())
        return std::nullopt;
    return it.value();
}

void CAktualization::ensureGraveType(const QString &code)
{
    // Types are read once, in ID order, and the first description of a repeated code is the one
    // kept. After this method returns, m_graveTypes exists and contains the code, which
    // createLeasedPlace depends on.
    if (!m_graveTypes) {
        m_graveTypes.emplace();
        QSqlQuery &q = m_sql.run(SqlStatement(QStringLiteral("SELECT Typ, Popis FROM TypHrobov ORDER BY ID")));
        while (q.next())
            if (!m_graveTypes->contains(q.value(0).toString()))
                m_graveTypes->insert(q.value(0).toString(), q.value(1).toString());
        q.finish();
    }
    if (m_graveTypes->contains(code))
        return;
    TypHrobovRestoreRow row;
    row.id = nextId(QStringLiteral("TypHrobov"));
    row.typ = code;
    row.popis = QStringLiteral("Popis_") + code;
    row.sadzbaSkk = Skk(QStringLiteral("0.0"));
    row.sadzbaEur = Eur(QStringLiteral("0.0"));
    m_sql.run(CSqlRestore::InsertintoTypHrobovAktualization(row));
    // Remembered at once, or the next lease of this type would insert a second row.
    m_graveTypes->insert(code, row.popis);
}

// Finds a tenant by birth number and name, or by birth number alone if asked. In the first case a
// known number under another name makes a new tenant; in the second it returns the tenant first
// recorded with that number.
qint64 CAktualization::findOrCreateTenant(const NajomnikRow &tenant, bool byBirthNumberOnly)
{
    if (!m_tenantsLoaded) {
        m_tenantsLoaded = true;
        QSqlQuery &q = m_sql.run(
            SqlStatement(QStringLiteral("SELECT ID, RodCislo1, RodCislo2, MenoPriezvisko FROM Najomnik ORDER BY ID")));
        while (q.next()) {
            const QString name = q.value(3).toString();
            const QString rc1 = q.value(1).toString(), rc2 = q.value(2).toString();
            const qint64 id = q.value(0).toLongLong();
            // Each tenant is entered under both keys. Rows come in ID order, so the lowest ID
            // keeps a key shared by several.
            if (!m_tenants.contains(tenantKey(rc1, rc2, &name)))
                m_tenants.insert(tenantKey(rc1, rc2, &name), id);
            if (!m_tenants.contains(tenantKey(rc1, rc2, nullptr)))
                m_tenants.insert(tenantKey(rc1, rc2, nullptr), id);
        }
        q.finish();
    }
    const QString fullKey = tenantKey(tenant.rodCislo1, tenant.rodCislo2, &tenant.menoPriezvisko);
    const QString rcKey = tenantKey(tenant.rodCislo1, tenant.rodCislo2, nullptr);
    const QString &key = byBirthNumberOnly ? rcKey : fullKey;
    if (const auto it = m_tenants.constFind(key); it != m_tenants.constEnd())
        return it.value();
    NajomnikRow row = tenant;
    row.id = nextId(QStringLiteral("Najomnik"));
    row.ico.clear();
    row.dicIcdph.clear();
    // A plain insert: the ID is new, so no contract is there yet to be stamped as the upsert does.
    m_sql.insert(QStringLiteral("Najomnik"), withId(*row.id, CSqlTenantsPeriods::najomnikColumns(row)));
    m_tenants.insert(fullKey, *row.id);
    // The key without a name stays with its first holder, as it does when loading from the
    // database.
    if (!m_tenants.contains(rcKey))
        m_tenants.insert(rcKey, *row.id);
    return *row.id;
}

void CAktualization::loadContracts()
{
    if (m_contractsLoaded)
        return;
    m_contractsLoaded = true;
    QSqlQuery &q = m_sql.run(SqlStatement(QStringLiteral("SELECT Cislo FROM Zmluva WHERE Cislo IS NOT NULL")));
    while (q.next())
        m_contractNumbers.insert(q.value(0).toString());
    q.finish();
}

QString CAktualization::uniqueContractNumber(const QString &number)
{
    // A taken number gets the first free suffix from 2 up: "Zmluva_5" becomes "Zmluva_5_2", then
    // "Zmluva_5_3". The result is recorded at once, so the next contract of this file is checked
    // against it too.
    loadContracts();
    QString result = number;
    for (int n = 2; m_contractNumbers.contains(result); ++n)
        result = number + QLatin1Char('_') + QString::number(n);
    if (result != number)
        ++m_renamed;
    m_contractNumbers.insert(result);
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Lease splitting

qint64 CAktualization::insertPeriod(const CDosLease &lease, qint64 zmluvaId)
{
    // Writes the period under the given contract ID, which createLeasedPlace uses before the
    // contract row exists. Making this period the contract's current one is left to the caller.
    LehotaRow period;
    period.id = nextId(QStringLiteral("Lehota"));
    period.prenajateOd = lease.prenajateOd;
    period.prenajateDo = lease.prenajateDo;
    period.poplatokNaRok = QString::number(lease.years);
    period.vystaveni = lease.vystaveni;
    period.splatnost = lease.splatnost;
    period.pracovnaSadzb = Eur(lease.sadzba);
    period.predpis = Eur(lease.predpis);
    period.uhradaSkk = Skk(lease.uhradaSkk);
    period.uhradaEur = Eur(lease.uhradaEur);
    period.zmluvaId = zmluvaId;
    m_sql.insert(QStringLiteral("Lehota"), withId(*period.id, CSqlTenantsPeriods::lehotaColumns(period)));
    return *period.id;
}

// Writes a position's first lease: tenant, period, place, if asked the place as printed in the
// contract, and the contract itself. The place is then known to placeAt, so the next row for the
// same position goes to addPeriod.
CAktualization::PlaceRef CAktualization::createLeasedPlace(const CDosLease &lease, std::optional<QString> contractNumber,
                                                           bool printedPlace, bool tenantByBirthNumberOnly)
{
    loadPlaces();
    // The IDs are drawn before any row is written because the rows refer to one another: place and
    // period carry the contract's ID, and the contract carries those of its tenant and period.
    const qint64 zmluvaId = nextId(QStringLiteral("Zmluva"));
    const qint64 placeId = nextId(QStringLiteral("HroboveMiesta"));
    const qint64 tenantId = findOrCreateTenant(lease.tenant, tenantByBirthNumberOnly);
    const qint64 lehotaId = insertPeriod(lease, zmluvaId);

    HroboveMiestoRow place;
    place.id = placeId;
    place.position = {lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo};
    place.hrobTyp = lease.hrobTyp;
    place.poznamka = lease.poznamka;
    place.vojnovyHrob = lease.vojnovyHrob;
    place.pamiatka = lease.pamiatka;
    place.pocetPochov = lease.pocetPochov;
    place.zmluvaID = zmluvaId;
    m_sql.insert(QStringLiteral("HroboveMiesta"), withId(placeId, CSqlGravePlaces::hroboveMiestoColumns(place)));

    if (printedPlace) {
        // The printed place holds the type's description and not its code, so the code must be in
        // m_graveTypes before it is read below.
        ensureGraveType(lease.hrobTyp);
        ContractPlaceRow printed;
        printed.id = nextId(QStringLiteral("HrobMiestaTlacZmluva"));
        printed.zmluvaID = zmluvaId;
        printed.position = place.position;
        printed.hrobTyp = m_graveTypes->value(lease.hrobTyp);
        printed.sadzba = lease.predpis;
        m_sql.insert(QStringLiteral("HrobMiestaTlacZmluva"), CSqlGravePlaces::contractPlaceColumns(printed));
    }

    ZmluvaRow contract;
    contract.id = zmluvaId;
    // Former leases bring no number and use the contract's ID, while current ones use the row
    // number, and the two can meet. If row 2 of three current leases is skipped in an empty
    // database, contracts 1 and 2 are named "Zmluva_1" and "Zmluva_3"; the first former lease then
    // gets ID 3, finds "Zmluva_3" taken and becomes "Zmluva_3_2".
    contract.cislo = uniqueContractNumber(contractNumber.value_or(QStringLiteral("Zmluva_") + QString::number(zmluvaId)));
    contract.najomnikID = tenantId;
    contract.lehotaID = lehotaId;
    contract.zmlOd = lease.zmlOd;
    m_sql.insert(QStringLiteral("Zmluva"), withId(zmluvaId, CSqlContracts::zmluvaColumns(contract)));

    // Spares addPeriod a query when a later row of this file continues the contract.
    m_currentPeriod.insert(zmluvaId, {lehotaId, lease.prenajateDo});
    const PlaceRef ref{placeId, zmluvaId};
    m_places.insert(positionKey(lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo), ref);
    return ref;
}

void CAktualization::addPeriod(const CDosLease &lease, qint64 zmluvaId)
{
    // The current period and its end are read once per contract and then followed in memory. This
    // finds contracts written by an earlier file's object, which are not yet in the map.
    auto current = m_currentPeriod.find(zmluvaId);
    if (current == m_currentPeriod.end()) {
        QSqlQuery &q = m_sql.run(SqlStatement(
            QStringLiteral("SELECT z.LehotaID, l.PrenajateDo FROM Zmluva z LEFT JOIN Lehota l ON l.ID = z.LehotaID"
                           " WHERE z.ID = ?"),
            {zmluvaId}));
        // Stays 0 with no date if the contract is not found; a contract without a period gives the
        // same through the left join.
        std::pair<qint64, QDate> found{0, {}};
        if (q.next())
            found = {q.value(0).toLongLong(), Base::parseDate(dbDateText(q.value(1)))};
        q.finish();
        current = m_currentPeriod.insert(zmluvaId, found);
    }
    // The period is stored in either case; only whether it becomes the current one is decided
    // below. insertPeriod leaves m_currentPeriod alone, so the iterator remains valid.
    const qint64 lehotaId = insertPeriod(lease, zmluvaId);
    // A contract whose current period has no end takes the new one too: nothing tells it apart.
    const QDate currentEnd = current->second;
    // A lease starting on the day the current one ends follows it: with an end of 1 January 2005,
    // a start on that day moves the contract on, while a start in 2003 is kept as a past period
    // only.
    if (!currentEnd.isValid() || currentEnd <= lease.prenajateOd) {
        // stampSql supplies a piece of SQL and is therefore put into the text, whereas the IDs are
        // bound as values.
        m_sql.execute(SqlStatement(QStringLiteral("UPDATE Zmluva SET LehotaID = ?, ModifyDate = %1 WHERE ID = ?")
                                       .arg(m_sql.stampSql(QStringLiteral("Zmluva"))),
                                   {lehotaId, zmluvaId}));
        *current = {lehotaId, lease.prenajateDo};
    }
}

namespace {

// The spelling here must match the calls in readLease letter for letter, since Fields compares
// with regard to case.
const std::initializer_list<const char *> kLeaseFields{
    "CLok",   "SEKC",   "Rad",   "HRC",   "TypHr", "Pozn",  "VojHr", "Pam",   "PZosn", "ZmlOd",
    "PrenOd", "PrenNa", "DatVyst", "DatSplt", "Sadzba", "UhradSk", "UhradEur", "RC1", "RC2", "Priezv",
    "Meno",   "TITUL",  "SerOP", "CisOP", "Bydl",  "CisPop", "Filler5", "PSC", "Obec"};

// One row of HRDBF or HRADBF (the two files have the same columns).
CDosLease readLease(const Fields &f)
{
    const QDate epoch(1900, 1, 1);
    CDosLease l;
    // An empty position field becomes 1, for the cemetery, section, row and grave alike. The
    // payments and the deceased use the same defaults; changing them in one place only would leave
    // those rows without their grave.
    l.cintorinCislo = integerOr(f("CLok"), 1);
    l.hrobSekcia = orDefault(f("SEKC"), QStringLiteral("1"));
    l.hrobRad = orDefault(f("Rad"), QStringLiteral("1"));
    l.hrobCislo = integerOr(f("HRC"), 1);
    l.hrobTyp = orDefault(f("TypHr"), QStringLiteral("00"));
    l.poznamka = f("Pozn");
    l.vojnovyHrob = f("VojHr") == QLatin1String("True");
    l.pamiatka = f("Pam") == QLatin1String("True");
    l.pocetPochov = integerOr(f("PZosn"), 0);
    l.zmlOd = dateOr(f("ZmlOd"), epoch);
    l.prenajateOd = dateOr(f("PrenOd"), epoch);
    l.years = integerOr(f("PrenNa"), 0);
    // The end is the same day that many years later: 1 January 2000 with 10 years gives 1 January
    // 2010, the very day a following lease may start. With 0 years, start and end are equal.
    l.prenajateDo = l.prenajateOd.addYears(int(l.years));
    // Missing dates of issue and payment take the contract's date, which itself may be the default
    // of 1 January 1900.
    l.vystaveni = dateOr(f("DatVyst"), l.zmlOd);
    l.splatnost = dateOr(f("DatSplt"), l.zmlOd);
    l.sadzba = numberOr(f("Sadzba"), 0);
    // The charge for the whole lease: 10 years at 12.5 give 125.
    l.predpis = double(l.years) * l.sadzba;
    l.uhradaSkk = numberOr(f("UhradSk"), 0);
    l.uhradaEur = numberOr(f("UhradEur"), 0);

    NajomnikRow &t = l.tenant;
    const QString rc1 = f("RC1"), rc2 = f("RC2");
    // A part that is too short is replaced by zeros, so a tenant without a birth number still
    // passes leaseTaken.
    t.rodCislo1 = rc1.size() > 5 ? rc1 : QStringLiteral("000000");
    t.rodCislo2 = rc2.size() > 1 ? rc2 : QStringLiteral("0000");
    const QString surname = f("Priezv"), name = f("Meno");
    // This text is part of the tenant's key. A changed form, even in its blanks, would no longer
    // match tenants already stored and would create them again.
    t.menoPriezvisko = surname.isEmpty() && name.isEmpty() ? QStringLiteral("Neznamy") : surname + QLatin1Char(' ') + name;
    t.titul = f("TITUL");
    // All blanks go, also those inside the number: "EA" and "123 456" give "EA123456", and two
    // empty fields give an empty text.
    t.cisloOP = QString(f("SerOP") + QLatin1Char(' ') + f("CisOP")).remove(QLatin1Char(' '));
    t.ulica = f("Bydl");
    t.supisneCislo = integerOr(f("CisPop"), 0);
    t.orientacCislo = f("Filler5");
    t.psc = orDefault(f("PSC"), QStringLiteral("00000"));
    t.obec = orDefault(f("Obec"), QStringLiteral("Neznamy"));
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Converters

void CAktualization::createArchCintorin()
{
    CDbfReader r = CDbfReader::open(m_folder, QStringLiteral("CINTORIN"));
    const Fields f(r, {"CISLO", "NAZOV", "ADRESA"});
    // IDs count the rows read from 1 and not through nextId; deleted rows are skipped by next()
    // and leave no gap.
    for (qint64 n = 1; r.next(); ++n)
        m_sql.run(CSqlCodeLists::InsertIntoCintorin({n, integerOr(f("CISLO"), 0), f("NAZOV"), f("ADRESA")}));
}

void CAktualization::createArchTypHrobu()
{
    CDbfReader r = CDbfReader::open(m_folder, QStringLiteral("SADZBY"));
    const Fields f(r, {"TYP", "POPIS", "SADZBA", "SADZBAE"});
    for (qint64 n = 1; r.next(); ++n) {
        TypHrobovRestoreRow row;
        row.id = n;
        row.typ = f("TYP");
        row.popis = f("POPIS");
        // The rates stay texts with the comma turned into a point, "12,50" to "12.50". They do not
        // pass through numberOr, so no default of 0 is put in for an empty field here.
        row.sadzbaSkk = Skk(QString(f("SADZBA")).replace(QLatin1Char(','), QLatin1Char('.')));
        row.sadzbaEur = Eur(QString(f("SADZBAE")).replace(QLatin1Char(','), QLatin1Char('.')));
        m_sql.run(CSqlRestore::InsertintoTypHrobovAktualization(row));
    }
}

namespace {
// A lease row is converted only with a whole birth number: six digits, then more than two.
bool leaseTaken(const CDosLease &l)
{
    // readLease has already filled short parts with "000000" and "0000", and these pass. Refused
    // are a first part longer than six characters and a second part of exactly two.
    return l.tenant.rodCislo1.size() == 6 && l.tenant.rodCislo2.size() > 2 && !l.tenant.menoPriezvisko.isEmpty();
}
} // namespace

void CAktualization::createArchHroboveMiesta()
{
    CDbfReader r = CDbfReader::open(m_folder, QStringLiteral("HRDBF"));
    const Fields f(r, kLeaseFields);
    // The row number becomes part of the contract number. It also counts rows that are passed over
    // or only add a period, so it can run ahead of the contract's ID.
    for (qint64 row = 1; r.next(); ++row) {
        const CDosLease lease = readLease(f);
        // Done before the row is judged, so a grave type gets its entry even if its leases are all
        // passed over.
        ensureGraveType(lease.hrobTyp);
        if (!leaseTaken(lease))
            continue;
        // A second row for the same position continues the existing contract. Only its period is
        // written; the tenant named in that row is not.
        if (const auto place = placeAt(lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo))
            addPeriod(lease, place->zmluvaId);
        else
            createLeasedPlace(lease, QStringLiteral("Zmluva_") + QString::number(row), true);
    }
}

void CAktualization::createArchHroboveMiestaA()
{
    struct VypovedaneHroby {
        QString key;
        qint64 cintorinCislo;
        QString sekcia, rad;
        qint64 hrobCislo;
        QDate prenajateDo;
    };
    // Positions with no lease before this file, in the order they appear, each with its latest
    // end; endedIndex finds an entry by its position key.
    QList<VypovedaneHroby> ended;
    QHash<QString, qsizetype> endedIndex;

    CDbfReader r = CDbfReader::open(m_folder, QStringLiteral("HRADBF"));
    const Fields f(r, kLeaseFields);
    while (r.next()) {
        const CDosLease lease = readLease(f);
        ensureGraveType(lease.hrobTyp);
        if (!leaseTaken(lease))
            continue;
        const QString key = positionKey(lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo);
        // Looked up before the row is written: createLeasedPlace makes the position known, and a
        // first former lease could then no longer be told from one under a current contract.
        const auto place = placeAt(lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo);
        const auto listed = endedIndex.constFind(key);
        // The first row of an unknown position lists it, and later ones find both place and entry
        // and can only move the end forward: ends of 2000, 2010 and 2005 leave 2010. A position
        // known from the current leases is not listed, so its contract is not ended.
        if (!place && listed == endedIndex.constEnd()) {
            // The size before the append is the index the new entry will have.
            endedIndex.insert(key, ended.size());
            ended.append({key, lease.cintorinCislo, lease.hrobSekcia, lease.hrobRad, lease.hrobCislo, lease.prenajateDo});
        } else if (place && listed != endedIndex.constEnd() && ended.at(*listed).prenajateDo <= lease.prenajateDo) {
            ended[*listed].prenajateDo = lease.prenajateDo;
        }
        if (!place) {
            // No number is given, so the contract is named after its ID, and no printed place is
            // written.
            createLeasedPlace(lease, std::nullopt, false);
        } else {
            try {
                addPeriod(lease, place->zmluvaId);
            } catch (const std::exception &e) {
                throw CKolvaryException(QStringLiteral("Update HroboveMiesta set LehotaID ----")).replacing(e);
            }
        }
    }
    // Places known only from former leases: their contract ended with the latest lease.
    for (const VypovedaneHroby &e : std::as_const(ended)) {
        const auto place = placeAt(e.cintorinCislo, e.sekcia, e.rad, e.hrobCislo);
        if (!place)
            continue;
        // The end is set after the whole file has been read, because a later row may still extend
        // it.
        m_sql.execute(SqlStatement(QStringLiteral("UPDATE Zmluva SET ZmlDo = ?, ModifyDate = %1 WHERE ID = ?")
                                       .arg(m_sql.stampSql(QStringLiteral("Zmluva"))),
                                   {Base::date(e.prenajateDo), place->zmluvaId}));
        // Every contract ended here also gets a Vypoved row, with the same fixed reason for all.
        VypovedRow v;
        v.id = nextId(QStringLiteral("Vypoved"));
        v.zmlID = place->zmluvaId;
        v.dovodInt = -1;
        v.dovod = QStringLiteral("xxxxx");
        m_sql.run(CSqlContracts::InsertIntoVypoved(v));
    }
}

void CAktualization::createArchPlatobneUdaje()
{
    CDbfReader r = CDbfReader::open(m_folder, QStringLiteral("PLDBF"));
    const Fields f(r, {"CLOK", "SEKC", "RAD", "HRC", "PRENOD", "DPLATBY", "CIASTKA", "POZN", "CPOTVRD", "CVYPIS", "RC1",
                       "RC2", "PRIEZV", "MENO", "TITUL"});
    const QDate epoch(1900, 1, 1);
    const QDate euro(2009, 1, 1);
    while (r.next()) {
        PlatobneUdajeRow p;
        p.id = nextId(QStringLiteral("PlatobneUdaje"));
        const auto place = placeAt(integerOr(f("CLOK"), 1), orDefault(f("SEKC"), QStringLiteral("1")),
                                   orDefault(f("RAD"), QStringLiteral("1")), integerOr(f("HRC"), 1));
        // The default must be the one readLease uses: a payment and a lease that both lack the
        // start date then still meet on 1 January 1900.
        const QDate from = dateOr(f("PRENOD"), epoch);
        // Stays 0 if the place is unknown or no period of its contract starts on exactly this day;
        // the payment is written all the same. Of several matching periods the one with the lowest
        // ID is taken.
        p.lehotaId = 0;
        if (place) {
            const QVariant id = m_sql.value(
                SqlStatement(QStringLiteral("SELECT ID FROM Lehota WHERE ZmluvaID = ? AND PrenajateOd = ? ORDER BY ID"),
                             {place->zmluvaId, Base::date(from)}));
            if (!id.isNull())
                p.lehotaId = id.toLongLong();
        }
        p.datumPlatby = dateOr(f("DPLATBY"), epoch);
        const double amount = numberOr(f("CIASTKA"), 0);
        // The crown was replaced by the euro on 1 January 2009.
        if (p.datumPlatby < euro) {
            p.platbaSkk = Skk(amount);
            p.platbaEur = Eur(0.0);
        } else {
            p.platbaEur = Eur(amount);
            p.platbaSkk = Skk(0.0);
        }
        p.poznamka = f("POZN");
        p.potrvCislo = f("CPOTVRD");
        p.vypisCislo = f("CVYPIS");
        // An empty or unreadable part is stored as no value and not as 0.
        p.rodCislo1 = toInteger(f("RC1"));
        p.rodCislo2 = toInteger(f("RC2"));
        p.platitelPriezvisko = f("PRIEZV");
        p.platitelMeno = f("MENO");
        p.platitelTitul = f("TITUL");
        // Only payments with a statement number get these filler account fields; for the others
        // they are left unset.
        if (!p.vypisCislo.isEmpty()) {
            p.cisloUctuPlatitela = QStringLiteral("0000000000");
            p.kodBankyPlatitela = QStringLiteral("0000");
            p.cisloUctuPrijemcu = QStringLiteral("0000000000");
            p.kodBankyPrijemcu = QStringLiteral("0000");
            p.variabilSymbol = QStringLiteral("0000000000");
        }
        m_sql.insert(QStringLiteral("PlatobneUdaje"), withId(*p.id, CSqlDeceasedPayments::platobneUdajeColumns(p)));
    }
}

void CAktualization::createArchZosnuly(bool formerLeases)
{
    CDbfReader r = CDbfReader::open(m_folder, formerLeases ? QStringLiteral("ZSNADBF") : QStringLiteral("ZSNDBF"));
    const Fields f(r, {"CLok", "SEKC", "Rad", "HRC", "RC1", "RC2", "PRIEZV", "MENO", "RODENA", "DATNAR", "YYNAR",
                       "MISTONAR", "OBEC", "BYDL", "CISPOP", "FILLER5", "DATUM", "YYUMR", "MIESTUM", "DATULOZ",
                       "CHOROBA", "HLBKA", "SPECHR"});
    // Used only for a burial date that is present but unreadable; an empty one is handled apart
    // below.
    const QDate burialDefault = formerLeases ? QDate(1111, 1, 1) : QDate(1900, 1, 1);
    // The last town read is carried down to rows that have none. Until the first one appears, the
    // current leases use "Neznamy" and the former ones an empty text.
    QString lastObec = formerLeases ? QString() : QStringLiteral("Neznamy");
    while (r.next()) {
        ZosnulyRow z;
        z.rodCislo1 = f("RC1");
        z.rodCislo2 = f("RC2");
        // In the current file a birth number with one half missing is dropped whole; the former
        // file keeps the half it has.
        if (!formerLeases && z.rodCislo1.isEmpty() != z.rodCislo2.isEmpty())
            z.rodCislo1.clear(), z.rodCislo2.clear();
        z.priezvisko = f("PRIEZV");
        z.meno = f("MENO");
        if (!formerLeases) {
            z.priezvisko = orDefault(z.priezvisko, QStringLiteral("Neznamy"));
            z.meno = orDefault(z.meno, QStringLiteral("Neznamy"));
        }
        z.roden = f("RODENA");
        // Birth and death follow the same rule, so usually either the date or the year is filled,
        // and the other is left empty.
        const DateYear born = yearRule(f("DATNAR"), f("YYNAR"));
        z.datumNarod = born.date;
        z.narodRok = born.year;
        z.miestoNarod = f("MISTONAR");
        z.psc = QStringLiteral("00000");
        const QString obec = f("OBEC");
        if (!obec.isEmpty())
            lastObec = obec;
        z.obec = lastObec;
        z.ulica = f("BYDL");
        z.supisneCislo = integerOr(f("CISPOP"), 0);
        z.orientacCislo = f("FILLER5");
        const DateYear died = yearRule(f("DATUM"), f("YYUMR"));
        z.datumUmrtia = died.date;
        z.umrtRok = died.year;
        z.miestoUmrtia = f("MIESTUM");
        const QString burial = f("DATULOZ");
        // With no burial date the year is "0000" and the date stays unset; a text that is no date
        // gives the default date and no year.
        if (burial.isEmpty()) {
            z.ulozenRok = QStringLiteral("0000");
        } else {
            z.datumUlozenia = dateOr(burial, burialDefault);
        }
        z.nebezpChoroba = f("CHOROBA");
        z.hlbka = numberOr(f("HLBKA"), 0);
        z.specHr = f("SPECHR");
        const auto place = placeAt(integerOr(f("CLok"), 1), orDefault(f("SEKC"), QStringLiteral("1")),
                                   orDefault(f("Rad"), QStringLiteral("1")), integerOr(f("HRC"), 1));
        // A person whose grave position is unknown is still written, with 0 for the place.
        z.hroboveMiestoId = place ? place->id : 0;

        if (formerLeases) {
            // The same person written already from the current leases; an empty value matches a
            // missing one, as the database keeps empty texts as NULL.
            SqlStatement count(QStringLiteral("SELECT COUNT(*) FROM Zosnuly WHERE 1 = 1"));
            // The row counts as a repetition only if every column from zosnulyColumns agrees. NULL
            // needs IS NULL, since a comparison by = with NULL is not true in SQL. Rows inserted
            // earlier from this same file are compared too, so a repeated former row is also
            // written once.
            for (const CSqlCatalogueBase::Column &c : CSqlDeceasedPayments::zosnulyColumns(z)) {
                if (c.value.isNull())
                    count += QStringLiteral(" AND ") + c.name + QStringLiteral(" IS NULL");
                else
                    count += SqlStatement(QStringLiteral(" AND ") + c.name + QStringLiteral(" = ?"), {c.value});
            }
            // Skipped before nextId is called, so a repetition uses up no ID.
            if (m_sql.value(count).toLongLong() > 0)
                continue;
        }
        z.id = nextId(QStringLiteral("Zosnuly"));
        try {
            m_sql.insert(QStringLiteral("Zosnuly"), withId(*z.id, CSqlDeceasedPayments::zosnulyColumns(z)));
        } catch (...) {
            // The failing statement is kept in a text file, which remains when the database
            // changes are undone. The exception then goes on unchanged to readDBF, which adds the
            // converter's name.
            CService::WriteFile(CSqlRestore::InsertIntoZosnulyAktualization(z).toLogText(),
                                CHomeFolder::filePath(QStringLiteral("InsertIntoZosnulyAktualization.txt")));
            throw;
        }
    }
}
