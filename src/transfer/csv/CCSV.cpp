/*
 * Writes query results or ready rows as semicolon-separated text and reads such files back into a
 * CCSVTable. On the way out a value becomes text by its column type, then its spaces, semicolons
 * and line ends become marks, so that a line can be split without quoting rules. Reading goes the
 * other way: decode, split into lines, split into fields, and only then turn the marks back.
 * Exceptions leave the public read and write methods with the method's name in front.
 */
#include "CCSV.h"

#include "CCodePage.h"
#include "CDbSchema.h"
#include "CExceptionTrail.h"
#include "CKolvaryException.h"
#include "CWholeFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// These spellings are part of the file format, "empthy" included: with another spelling, files
// already written would no longer read back.
const QString kSpace = QStringLiteral("<ch=SPACE>");
const QString kSemicolon = QStringLiteral("<ch=PV>");
const QString kEnter = QStringLiteral("<ch=enter>");
const QString kEmpty = QStringLiteral("<ch=empthy>");
const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] void rethrow(const std::exception &e, const QString &where)
{
    throw CKolvaryException(where + QLatin1Char(' ') + CKolvaryException::classNameOf(e) + QStringLiteral(" - ")
                                + CKolvaryException::messageOf(e),
                            CKolvaryException::classNameOf(e));
}

QString numberText(double d)
{
    // The C locale gives a decimal point whatever the user's settings. Six decimals are then
    // trimmed: 1.5 goes from "1.500000" to "1.5", and 2 from "2.000000" to "2". A tiny negative
    // number would end as "-0", which becomes "0".
    QString s = QLocale::c().toString(d, 'f', 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

QString dateText(const QVariant &v, bool withTime)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(withTime ? QStringLiteral("dd.MM.yyyy hh:mm:ss") : QStringLiteral("dd.MM.yyyy"));
    const QString s = v.toString();
    // SQLite keeps dates as ISO text.
    const QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // left(19) has cut off fractions of a second: "2024-03-05 10:20:30.123" gives "05.03.2024
    // 10:20:30", or only the date without withTime. Text that fits neither this form nor the plain
    // date below is returned unchanged.
    if (dt.isValid())
        return dt.toString(withTime ? QStringLiteral("dd.MM.yyyy hh:mm:ss") : QStringLiteral("dd.MM.yyyy"));
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        return withTime ? d.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 00:00:00")
                        : d.toString(QStringLiteral("dd.MM.yyyy"));
    return s;
}

// Stands in for the column type when the schema does not give one. A date that the driver delivers
// as text counts as Char here and keeps its stored form.
DbColumnType typeOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return DbColumnType::Logical;
    case QMetaType::Double:
    case QMetaType::Float:
        return DbColumnType::Double;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return DbColumnType::Integer;
    case QMetaType::QDate:
        return DbColumnType::Date;
    case QMetaType::QDateTime:
        return DbColumnType::Timestamp;
    case QMetaType::QByteArray:
        return DbColumnType::Blob;
    default:
        return DbColumnType::Char;
    }
}

void writeLines(const QString &filePath, const QStringList &lines)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file of
    // that name as it was.
    QSaveFile file(filePath);
    CWholeFile::open(file, QStringLiteral("EFCreateError"));
    for (const QString &line : lines)
        CWholeFile::write(file, (line + kCrLf).toUtf8(), QStringLiteral("EWriteError"));
    CWholeFile::commit(file, QStringLiteral("EWriteError"));
}

} // namespace

int CCSVTable::column(const QString &name) const
{
    // The exact match goes first, so that columns differing only in letter case can each be
    // reached.
    const int exact = header.indexOf(name);
    if (exact >= 0)
        return exact;
    for (int i = 0; i < header.size(); ++i)
        if (header.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CCSV::escapeValue(const QString &value)
{
    // An empty value gets a mark of its own, so a row with a single empty field is not a blank
    // line, which readCSV would skip.
    if (value.isEmpty())
        return kEmpty;
    QString s = value;
    // No mark contains a space, a semicolon or a line end, so the later replacements leave earlier
    // marks alone: "a b;c" becomes "a<ch=SPACE>b<ch=PV>c".
    s.replace(QLatin1Char(' '), kSpace);
    s.replace(QLatin1Char(';'), kSemicolon);
    s.replace(kCrLf, kEnter);
    return s;
}

QString CCSV::unescapeValue(const QString &value)
{
    // Every mark begins with '<': most values hold none, and each search for a mark costs a matcher.
    if (!value.contains(QLatin1Char('<')))
        return value;
    // An empty value, a third of the fields of an older export, is the mark alone: read as the four
    // replacements below leave it (empty, not null), without their four scans.
    if (value.compare(kEmpty, Qt::CaseInsensitive) == 0)
        return QLatin1String("");
    QString s = value;
    // Marks are accepted in any letter case, although escapeValue writes them in one.
    s.replace(kSpace, QStringLiteral(" "), Qt::CaseInsensitive);
    s.replace(kSemicolon, QStringLiteral(";"), Qt::CaseInsensitive);
    s.replace(kEnter, kCrLf, Qt::CaseInsensitive);
    s.replace(kEmpty, QString(), Qt::CaseInsensitive);
    return s;
}

QString CCSV::textOf(const QVariant &value, DbColumnType type)
{
    // A null gives empty text, which createCSV writes with the empty mark, so null and the empty
    // string cannot be told apart in the file.
    if (value.isNull())
        return {};
    switch (type) {
    case DbColumnType::Date:
        return dateText(value, false);
    case DbColumnType::Timestamp:
        return dateText(value, true);
    case DbColumnType::Logical: {
        const QString s = value.toString().toLower();
        // Without a real Bool, only "true" in any case and 1 count as true; everything else is
        // written as False.
        const bool on = value.typeId() == QMetaType::Bool ? value.toBool() : (s == QStringLiteral("true") || s == QStringLiteral("1"));
        return on ? QStringLiteral("True") : QStringLiteral("False");
    }
    case DbColumnType::Double:
    case DbColumnType::Numeric: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Text that is no number is passed on as it stands.
        return ok ? numberText(d) : value.toString();
    }
    case DbColumnType::Blob:
        // Base64 turns arbitrary bytes into plain ASCII without separators or line ends.
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return value.toString();
    }
}

void CCSV::createCSV(const QString &filePath, QSqlQuery &dataset, const DbTable *table)
{
    try {
        if (!dataset.isActive())
            throw CKolvaryException(QStringLiteral("Dotaz nie je otvorený"), QStringLiteral("EDatabaseError"));
        const QSqlRecord record = dataset.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        // Column names are joined without marks, and readCSV splits them without undoing any, so a
        // name must hold neither ";" nor CR LF.
        QStringList lines{names.join(QLatin1Char(';'))};
        // A query already standing on a row is moved back, since next() would otherwise leave out
        // the rows up to that one.
        if (dataset.isSelect() && dataset.at() != QSql::BeforeFirstRow)
            dataset.seek(QSql::BeforeFirstRow);
        while (dataset.next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = dataset.value(i);
                // The schema's type wins over the value's, which matters where the driver delivers
                // dates or logical values as text or numbers.
                const DbColumn *col = table ? table->column(names.at(i)) : nullptr;
                values << escapeValue(textOf(v, col ? col->type : typeOfValue(v)));
            }
            lines << values.join(QLatin1Char(';'));
        }
        writeLines(filePath, lines);
    } catch (const std::exception &e) {
        rethrow(e, QStringLiteral("CCSV.createCSV"));
    }
}

void CCSV::createCSV(const QString &filePath, const QStringList &header, const QList<QStringList> &rows)
{
    try {
        // The caller has already made the texts, so only the marks are applied. The length of a
        // row is not compared with the header.
        QStringList lines{header.join(QLatin1Char(';'))};
        for (const QStringList &row : rows) {
            QStringList values;
            for (const QString &v : row)
                values << escapeValue(v);
            lines << values.join(QLatin1Char(';'));
        }
        writeLines(filePath, lines);
    } catch (const std::exception &e) {
        rethrow(e, QStringLiteral("CCSV.createCSV"));
    }
}

QStringList CCSV::splitLine(const QString &line)
{
    // The split must come before the marks are undone: a "<ch=PV>" turned into ";" first would cut
    // its field in two.
    QStringList values = line.split(QLatin1Char(';'));
    for (QString &v : values)
        v = unescapeValue(v);
    return values;
}

CCSVTable CCSV::readCSV(const QString &filePath)
{
    CCSVTable table;
    try {
        QFile file(filePath);
        // A missing file gives an empty table without an exception, while one that exists but
        // cannot be opened raises EFOpenError.
        if (!file.exists())
            return table;
        if (!file.open(QIODevice::ReadOnly))
            throw CKolvaryException(file.errorString() + QStringLiteral(": ") + filePath, QStringLiteral("EFOpenError"));
        QString text = CCodePage::decodeUtf8Or(file.readAll(), "Windows-1250");
        // A byte order mark left in place would become part of the first column's name, and
        // column() would not find it.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // A file without a single CR LF but with line feeds lost its CRs on the way (a text-mode copy):
        // its records end at the line feeds. Our own files always end their header with CR LF.
        const bool lineFeedsOnly = !text.contains(kCrLf) && text.contains(QLatin1Char('\n'));
        QStringList lines = lineFeedsOnly ? text.split(QLatin1Char('\n')) : text.split(kCrLf);
        // The line end after the last record leaves one empty piece. For an empty file that piece
        // is all there is, and the table stays empty.
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            return table;
        table.header = lines.takeFirst().split(QLatin1Char(';'));
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            // Rows are kept at the length they have in the file, so a caller must check it before
            // using an index from column().
            table.rows << splitLine(line);
        }
    } catch (const std::exception &e) {
        rethrow(e, QStringLiteral("CCSV.readCSV"));
    }
    return table;
}
