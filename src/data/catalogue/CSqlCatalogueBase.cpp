/*
 * Builds SQL texts with their bound values and converts between Qt values and the forms the
 * database keeps. Values go through text, date, timestamp, id and logical, which turn a missing
 * value into a typed null. Table names cannot be bound, so they pass checkedTable before entering
 * a text; column names, keywords and aliases are written as given and must come from program code.
 * parseStamp and parseDate read stored text back, trying fixed positions before the format parser.
 * Nothing here runs a statement.
 */
#include "CSqlCatalogueBase.h"

#include "CKolvaryException.h"

#include <QSet>

#include <array>
#include <optional>
#include <utility>

namespace {

// The set compares case-sensitively, although both engines ignore the case of unquoted names, so
// callers must spell a table exactly as here. A new table or view has to be added before
// checkedTable lets it through.
const QSet<QString> &knownTables()
{
    static const QSet<QString> names = {
        QStringLiteral("Cintorin"), QStringLiteral("HroboveMiesta"), QStringLiteral("Lehota"),
        QStringLiteral("Najomnik"), QStringLiteral("PlatobneUdaje"), QStringLiteral("tbControlTrigger"),
        QStringLiteral("tbDataZmluva"), QStringLiteral("tbOrganizacia"), QStringLiteral("tbUcetPrijemca"),
        QStringLiteral("tbUsrName"), QStringLiteral("TypHrobov"), QStringLiteral("Vypoved"),
        QStringLiteral("Zmluva"), QStringLiteral("Zosnuly"), QStringLiteral("tbEOZomr"),
        QStringLiteral("tbEOObyvatelia"), QStringLiteral("DeleteSynchTables"), QStringLiteral("SynchTables"),
        QStringLiteral("tbBanky"), QStringLiteral("tbEditedFormular"), QStringLiteral("tbVerzia"),
        QStringLiteral("TypHrobovSadzby"), QStringLiteral("DodatokHrobMiesta"),
        QStringLiteral("HrobMiestaTlacZmluva"), QStringLiteral("BasedConfig"), QStringLiteral("PSC_Obec_Okres"),
        // views
        QStringLiteral("ViewDataZmluva"), QStringLiteral("viewDataZosnuly"), QStringLiteral("viewDataPlatobneUdaje"),
        QStringLiteral("viewDataHroboveMiesta"), QStringLiteral("ViewDataNajomnik"),
    };
    return names;
}

// The program's connection-private working tables, by their original "#" names.
const QSet<QString> &knownWorkingTables()
{
    static const QSet<QString> names = {
        QStringLiteral("#TempZosnulyInZmluva"), QStringLiteral("#TempObdobie"),
        QStringLiteral("#TempPlatobneUdajeInZmluva"), QStringLiteral("#TempNajomnik"),
        QStringLiteral("#TempZmluva"), QStringLiteral("#TempHroboveMistaInZmluva"),
        QStringLiteral("#TempZosnuly"), QStringLiteral("#TempPlatobneUdaje"),
        QStringLiteral("#TempUcetPrijemca"), QStringLiteral("#TempHroboveMiesta"),
        QStringLiteral("#formularZmluva"), QStringLiteral("#TempZosnulyInZosnulyTemp"),
        QStringLiteral("#TempVypoved"), QStringLiteral("#TempViewDataTypHrobovSadzby"),
        QStringLiteral("#tbBasedConfig"), QStringLiteral("#formularVypoved"),
        QStringLiteral("#formularDodatok"), QStringLiteral("#TempViewDataTypHrobovSadzbyPovod"),
        QStringLiteral("#TempViewDataTypHrobov"), QStringLiteral("#TempNameNajomnikPelmo"),
        QStringLiteral("#TempDlznik"), QStringLiteral("#TempCintoriny"),
        QStringLiteral("#oznamenieUplinutieObdobie"), QStringLiteral("#allUpozornenieUplinutieObdobie"),
        QStringLiteral("#TTempViewDataZmluva"), QStringLiteral("#OznamONedopl"),
        QStringLiteral("#tempAdoTableZmluvyPodlaZosnly"), QStringLiteral("#allOznamenieUplinutieObdobie"),
        QStringLiteral("#UpozornenieUplinutieObdobie"), QStringLiteral("#TempViewDataZosnuly"),
        QStringLiteral("#TempViewDataPlatobneUdaje"), QStringLiteral("#TempViewDataHroboveMiesta"),
        QStringLiteral("#TempViewDataGrafZosnuly"), QStringLiteral("#TempViewDataGrafHroboveMiesta"),
        QStringLiteral("#TempOrganizacia"),
    };
    return names;
}

QString placeholders(qsizetype n)
{
    // Written into one string: a bulk load asks for them at every row.
    QString marks;
    // Three characters for each mark cover the "?" and its separator: three marks fill 7 of the 9
    // reserved.
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            marks += QLatin1String(", ");
        marks += QLatin1Char('?');
    }
    return marks;
}

// "yyyy-MM-dd" of a year from 1 to 9999.
std::array<QChar, 10> isoDigits(int y, int m, int d)
{
    const auto digit = [](int n) { return QChar(char16_t(u'0' + n)); };
    // Leading zeros come from the arithmetic: month 7 gives 0 and 7. A year above 9999 would push
    // the first place past "9", which is why the callers test the range first.
    return {digit(y / 1000), digit(y / 100 % 10), digit(y / 10 % 10), digit(y % 10), QLatin1Char('-'),
            digit(m / 10),   digit(m % 10),       QLatin1Char('-'),   digit(d / 10), digit(d % 10)};
}

// The number of the digits text[from, from + count), or -1 when one of them is not a digit.
int digitsAt(const QString &text, int from, int count)
{
    // The range must lie inside the text; stampParts makes sure of that by testing the length
    // before it calls.
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The day and time of a stamp "yyyy-MM-dd HH:mm:ss" (also with a "T" when withT) of a real day and
// time; nullopt for any other text.
std::optional<std::pair<QDate, QTime>> stampParts(const QString &t, bool withT)
{
    // The length is tested first, so that the character tests after it stay inside the text.
    if (t.size() != 19 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') || t.at(13) != QLatin1Char(':')
        || t.at(16) != QLatin1Char(':') || !(t.at(10) == QLatin1Char(' ') || (withT && t.at(10) == QLatin1Char('T'))))
        return std::nullopt;
    const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
    const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
    // Digits in the right places are not enough: 2023-02-29 and 24:00:00 are turned away here.
    if (!QDate::isValid(y, m, d) || !QTime::isValid(h, mi, sec, 0))
        return std::nullopt;
    return std::pair(QDate(y, m, d), QTime(h, mi, sec));
}

} // namespace

QVariant CSqlCatalogueBase::text(const QString &value)
{
    // Empty and null strings both bind as NULL, so the database does not tell them apart. The null
    // carries the string type so that the driver still knows what kind of value it stands for.
    return value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value);
}

QVariant CSqlCatalogueBase::date(const QDate &value)
{
    // The null has the string type because dates are bound as text, not as a date type.
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    int y = 0, m = 0, d = 0;
    value.getDate(&y, &m, &d);
    // Other years do not fit the four places isoDigits fills, so they take Qt's formatting.
    if (y < 1 || y > 9999)
        return QVariant(value.toString(QStringLiteral("yyyy-MM-dd")));
    // Written by hand: bulk writes call this for every date of every row, and Qt's formatting of
    // even the ISO form costs more than the row's insert.
    return QVariant(QString(isoDigits(y, m, d).data(), 10));
}

// Takes the day and clock time as the value holds them, without converting the time zone;
// milliseconds are dropped.
QVariant CSqlCatalogueBase::timestamp(const QDateTime &value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    const QDate day = value.date();
    if (day.year() < 1 || day.year() > 9999)
        return QVariant(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // By hand as date(): a save binds the stamp of every row it writes.
    const QTime t = value.time();
    QString text(isoDigits(day.year(), day.month(), day.day()).data(), 10);
    text.reserve(19);
    // Each round adds a separator and two digits, so 9:05:07 adds " 09", ":05" and ":07", nine
    // characters on top of the ten of the date.
    for (const auto &[separator, n] : {std::pair{' ', t.hour()}, {':', t.minute()}, {':', t.second()}}) {
        const char part[3] = {separator, char('0' + n / 10), char('0' + n % 10)};
        // The length is passed because the three-character array has no terminating zero.
        text += QLatin1StringView(part, 3);
    }
    return QVariant(text);
}

QVariant CSqlCatalogueBase::id(const OptId &value)
{
    // Only an absent id becomes NULL; an id of 0 is bound as 0.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

QVariant CSqlCatalogueBase::logical(const std::optional<bool> &value)
{
    // Keeps three states apart: true, false and not known, the last bound as NULL.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<bool>());
}

// Tries the cheapest reading first: a bare ISO day, taken as midnight, then a full stamp at fixed
// positions, then the format list. "05.03.2024" fits neither fixed shape and is read by the list.
// Text that fits nothing, the empty text included, gives an invalid QDateTime.
QDateTime CSqlCatalogueBase::parseStamp(const QString &text)
{
    const QString t = text.trimmed();
    // A date as SQLite keeps it, read without the general format parser (working rows hold many).
    if (t.size() == 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // A stamp as the program writes it ("yyyy-MM-dd HH:mm:ss", or with a "T"), read by hand too.
    if (const auto stamp = stampParts(t, true))
        return QDateTime(stamp->first, stamp->second);
    // The first format that yields a valid value wins, and the formats without a time give
    // midnight.
    for (const char *format : {"dd.MM.yyyy HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                               "dd.MM.yyyy", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// Stricter than parseStamp: a stamp with blanks around it, or with a "T" between day and time,
// does not pass.
bool CSqlCatalogueBase::isStamp(const QString &text)
{
    return stampParts(text, false).has_value();
}

// Text with dashes in the ISO places is decided by the first test alone: "2024-02-30" comes back
// invalid and no other format is tried.
QDate CSqlCatalogueBase::parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // Dates come back from the database as yyyy-MM-dd: read without the format parser, which costs
    // microseconds a date and tens of milliseconds on a list of thousands.
    if (t.size() == 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-'))
        return QDate::fromString(t, Qt::ISODate);
    // So are the dates of an export, written dd.MM.yyyy, a few of them in each of many thousand lines.
    if (t.size() == 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.')) {
        auto digits = [&](int from, int n) {
            int v = 0;
            for (int i = from; i < from + n; ++i) {
                const char16_t c = t.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const int d = digits(0, 2), m = digits(3, 2), y = digits(6, 4);
        // A part that is not all digits falls through to the format list. Digits that name no real
        // day, as in "31.02.2024", return an invalid date at once.
        if (d >= 0 && m >= 0 && y >= 0)
            return QDate(y, m, d);
    }
    for (const char *format : {"dd.MM.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QString CSqlCatalogueBase::workingTable(const QString &originalName)
{
    if (!knownWorkingTables().contains(originalName))
        throw CKolvaryException(QStringLiteral("Neznáma pracovná tabuľka: ") + originalName,
                                QStringLiteral("CSQLCommand"));
    // Only the leading "#" is dropped, so "#TempDlznik" becomes "tmp_TempDlznik"; checkedTable
    // reverses this step to recognise the name.
    return QStringLiteral("tmp_") + originalName.mid(1);
}

// The operation's name leads the message, so the error tells which call lacked its ID. An ID of 0
// passes.
qint64 CSqlCatalogueBase::requireId(const OptId &value, const char *operation)
{
    if (!value)
        throw CKolvaryException(QLatin1String(operation) + QStringLiteral(": chýba ID"),
                                QStringLiteral("CSQLCommand"));
    return *value;
}

const QString &CSqlCatalogueBase::checkedTable(const QString &table)
{
    // A working table is known by the SQL name that workingTable() gives it.
    const bool working = table.startsWith(QLatin1String("tmp_"))
        && knownWorkingTables().contains(QLatin1Char('#') + table.mid(4));
    if (!working && !knownTables().contains(table))
        throw CKolvaryException(QStringLiteral("Neznáma tabuľka: ") + table, QStringLiteral("CSQLCommand"));
    // Returns the caller's own string by reference, so the check can stand in the middle of a text
    // being built; the result must not outlive the argument.
    return table;
}

// Marks are filled in text order: the key values, the non-null data for the insert, then the same
// data again for the update. For key ID = 7 with A = 'x' and B null the text ends "(ID, A) VALUES
// (?, ?) ON CONFLICT (ID) DO UPDATE SET A = ?, B = NULL" and the values are 7, x, x.
SqlStatement CSqlCatalogueBase::upsert(const QString &table, const Columns &key, const Columns &data)
{
    checkedTable(table);
    QStringList insertColumns, keyColumns, assignments;
    QVariantList values;
    // Key columns are bound even when null. Both engines accept ON CONFLICT only if a unique index
    // or primary key covers exactly these columns.
    for (const Column &c : key) {
        insertColumns << c.name;
        keyColumns << c.name;
        values << c.value;
    }
    for (const Column &c : data) {
        // A new row therefore gets the column's default, while an existing row has the column set
        // to NULL by the update part.
        if (c.value.isNull())
            continue;
        insertColumns << c.name;
        values << c.value;
    }
    // This has to be a second loop: the update values must come after all insert values, or they
    // would be bound to the wrong marks.
    for (const Column &c : data) {
        if (c.value.isNull()) {
            assignments << c.name + QStringLiteral(" = NULL");
        } else {
            assignments << c.name + QStringLiteral(" = ?");
            values << c.value;
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + insertColumns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + placeholders(insertColumns.size()) + QStringLiteral(") ON CONFLICT (")
        + keyColumns.join(QStringLiteral(", ")) + QLatin1Char(')');
    // With no data columns there is nothing to set, so an existing row stays as it is.
    sql += assignments.isEmpty() ? QStringLiteral(" DO NOTHING")
                                 : QStringLiteral(" DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
    return SqlStatement(sql, values);
}

// Nulls are bound here and not left out as in upsert, so the text depends only on the table, the
// columns and the stamp expression, and rows of one shape share the same text.
SqlStatement CSqlCatalogueBase::insertRow(const QString &table, const Columns &columns, const QString &stampSql)
{
    // The text is written into one string: a bulk load builds it for every row it writes.
    QString sql = QStringLiteral("INSERT INTO ") + checkedTable(table) + QStringLiteral(" (");
    sql.reserve(sql.size() + columns.size() * 20 + stampSql.size() + 32);
    QVariantList values;
    values.reserve(columns.size());
    for (const Column &c : columns) {
        // The values gathered so far show whether a separator is due, which saves a counter.
        if (!values.isEmpty())
            sql += QLatin1String(", ");
        sql += c.name;
        values << c.value;
    }
    QString marks = placeholders(columns.size());
    // The stamp is an SQL expression written into the text for the database to evaluate, not a
    // bound value. ModifyDate must then not be among the columns as well, or it would be named
    // twice.
    if (!stampSql.isEmpty()) {
        if (!values.isEmpty())
            sql += QLatin1String(", ");
        sql += QLatin1String("ModifyDate");
        marks += QStringLiteral(", ") + stampSql;
    }
    sql += QLatin1String(") VALUES (") + marks + QLatin1Char(')');
    return SqlStatement(sql, values);
}

SqlStatement CSqlCatalogueBase::upsertById(const QString &table, qint64 id, const Columns &data)
{
    return upsert(table, {{QStringLiteral("ID"), id}}, data);
}

SqlStatement CSqlCatalogueBase::nextId(const QString &table)
{
    // MAX over an empty table is NULL, which COALESCE turns into 0, so the first ID is 1. The
    // number is only read; it is taken once a row carrying it is inserted.
    return SqlStatement(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 AS num FROM ") + checkedTable(table));
}

SqlStatement CSqlCatalogueBase::placeholderInsert(const QString &table, qint64 id)
{
    // Every column but ID is left to its default; placeholderCount and placeholderDelete recognise
    // such a row by its columns still being null.
    return SqlStatement(QStringLiteral("INSERT INTO ") + checkedTable(table) + QStringLiteral(" (ID) VALUES (?)"), {id});
}

SqlStatement CSqlCatalogueBase::placeholderCount(const QString &table, qint64 id, const QString &countAlias,
                                                 const QStringList &dataColumns)
{
    // ModifyDate joins the tested columns, so a row that has been stamped no longer counts as a
    // placeholder even if its data is null.
    return SqlStatement(QStringLiteral("SELECT COUNT(*) AS ") + countAlias + QStringLiteral(" FROM ")
                            + checkedTable(table) + QStringLiteral(" WHERE ID = ? AND ")
                            + allNull(dataColumns + QStringList{QStringLiteral("ModifyDate")}),
                        {id});
}

SqlStatement CSqlCatalogueBase::placeholderDelete(const QString &table, const QStringList &dataColumns)
{
    // Applies to the whole table, not to one ID. The caller has to name every column that can hold
    // data, because a row filled only in an unnamed column would be deleted too.
    return SqlStatement(QStringLiteral("DELETE FROM ") + checkedTable(table)
                        + QStringLiteral(" WHERE ID IS NOT NULL AND ")
                        + allNull(dataColumns + QStringList{QStringLiteral("ModifyDate")}));
}

void CSqlCatalogueBase::appendChangedSince(SqlStatement &st, const QString &keyword, const QString &column,
                                           const QDateTime &since, bool dayOnly)
{
    // Without a valid time nothing is added, not even the keyword, so the statement reads all
    // rows. A caller adding further conditions cannot rely on a WHERE being there.
    if (!since.isValid())
        return;
    // The bound text starts with the year, so its text order is its time order. A column that
    // holds only days needs dayOnly: "2024-03-05" sorts before "2024-03-05 10:00:00", and rows of
    // that same day would be missed.
    st += SqlStatement(QLatin1Char(' ') + keyword + QLatin1Char(' ') + column + QStringLiteral(" >= ?"),
                       {dayOnly ? date(since.date()) : timestamp(since)});
}

void CSqlCatalogueBase::appendEquals(SqlStatement &st, const QString &keyword, const QString &column,
                                     const QVariant &value)
{
    st.sql += QLatin1Char(' ') + keyword + QLatin1Char(' ') + column;
    // In SQL "= NULL" is never true, so null needs its own test; it has no mark and binds nothing,
    // which keeps marks and values in step.
    if (value.isNull()) {
        st.sql += QStringLiteral(" IS NULL");
    } else {
        st += SqlStatement(QStringLiteral(" = ?"), {value});
    }
}

SqlStatement CSqlCatalogueBase::viewChangedSince(const QString &view, const QDateTime &since)
{
    SqlStatement st(QStringLiteral("SELECT * FROM ") + checkedTable(view));
    appendChangedSince(st, QStringLiteral("WHERE"), QStringLiteral("ModifyDate"), since);
    return st;
}

SqlStatement CSqlCatalogueBase::rateValidOn(const QString &typHrobFK, const QDate &day)
{
    // An invalid day would bind as NULL and match no row, which would look like a missing rate;
    // the exception keeps the two cases apart.
    if (!day.isValid())
        throw CKolvaryException(QStringLiteral("Sadzba k neplatnému dátumu"), QStringLiteral("CSQLCommand"));
    // Descending order with LIMIT 1 takes the newest rate not later than the day: of rates from
    // 1.1.2010 and 1.1.2020, 5.6.2015 gets the first. A day before the oldest rate gives no row.
    return SqlStatement(QStringLiteral("SELECT Datum AS aDatum, SadzbaSKK, SadzbaEUR FROM TypHrobovSadzby "
                                       "WHERE Datum <= ? AND TypHrobFK = ? ORDER BY Datum DESC LIMIT 1"),
                        {date(day), text(typHrobFK)});
}

SqlStatement CSqlCatalogueBase::oldestRate(const QString &typHrobFK)
{
    // An empty type binds as NULL, which equals nothing, so the result has no row.
    return SqlStatement(QStringLiteral("SELECT Datum AS aDatum, SadzbaSKK, SadzbaEUR FROM TypHrobovSadzby "
                                       "WHERE TypHrobFK = ? ORDER BY Datum ASC LIMIT 1"),
                        {text(typHrobFK)});
}

QString CSqlCatalogueBase::isoTextAsDisplayDate(const QString &column)
{
    // substr counts from 1, so "2024-03-05" gives "05", "03" and "2024", joined as "05.03.2024". A
    // time after the tenth character is ignored, and a NULL column stays NULL.
    return QStringLiteral("substr(%1, 9, 2) || '.' || substr(%1, 6, 2) || '.' || substr(%1, 1, 4)").arg(column);
}

// The prefix is written directly before each name, so a table alias has to bring its own dot. An
// empty list gives an empty text, which cannot follow an AND; the placeholder statements avoid
// that by always adding ModifyDate.
QString CSqlCatalogueBase::allNull(const QStringList &columns, const QString &prefix)
{
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString &c : columns)
        parts << prefix + c + QStringLiteral(" IS NULL");
    return parts.join(QStringLiteral(" AND "));
}
