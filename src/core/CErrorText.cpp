/*
 * Loads the numbered messages from a CSV file and looks them up by number. The constructor does
 * all the reading: the bytes are decoded, parse splits them into entries, and a result without a
 * positive number is rejected. After that the entries do not change, and both lookups scan them in
 * file order. A failed load is logged and then thrown, so no half-filled object comes into being.
 */
#include "CErrorText.h"

#include "CCodePage.h"
#include "CErrorLog.h"
#include "CExceptionTrail.h"
#include "CHomeFolder.h"
#include "CService.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

CErrorText::CErrorText(const QString &csvFile, const QString &logFile)
{
    readErrorTextExcel(csvFile, logFile.isEmpty() ? CErrorLog::fileName() : logFile);
}

const CErrorText &CErrorText::instance()
{
    // If the constructor throws, the static stays uninitialised and the next call tries to load
    // the file again.
    static const CErrorText catalogue;
    return catalogue;
}

QString CErrorText::fileName()
{
    return CHomeFolder::filePath(QStringLiteral("CSV/ErroTextRiesenie.csv"));
}

QString CErrorText::getErrorMsg(int kod) const
{
    // The first entry with the number decides, even when its text is blank; later duplicates are
    // reached only through the overload with an entry index.
    for (const TErroTextFromCSV &entry : m_entries)
        if (entry.kod == kod)
            return entry.text.trimmed().isEmpty() && kod > 0 ? missingText(kod) : entry.text;
    return kod > 0 ? missingText(kod) : QString();
}

QString CErrorText::getErrorMsg(int kod, int entry) const
{
    int seen = 0;
    for (const TErroTextFromCSV &e : m_entries) {
        if (e.kod != kod)
            continue;
        // seen counts only entries with this number, so entry 1 is the second of them, wherever it
        // stands in the file.
        if (seen++ == entry)
            return e.text.trimmed().isEmpty() && kod > 0 ? missingText(kod) : e.text;
    }
    return getErrorMsg(kod);
}

QString CErrorText::missingText(int kod)
{
    return QStringLiteral("Správa č. %1 (jej text v súbore správ chýba)").arg(kod);
}

QString CErrorText::unreadableText(const QString &csvFile)
{
    return QStringLiteral("Súbor správ programu %1 sa nedá prečítať alebo je poškodený (nemá riadky „číslo;text“). "
                          "Program sa nespustí; správca obnoví súbor z inštalácie (stačí ho zmazať, program ho "
                          "pri ďalšom spustení skopíruje znova).")
        .arg(csvFile);
}

QList<TErroTextFromCSV> CErrorText::parse(const QString &content)
{
    QList<TErroTextFromCSV> entries;
    // For "kod;text\r\n3;Abc\r\n" the split gives three pieces: the header is dropped, "3;Abc"
    // becomes an entry once its "\r" is cut, and the empty last piece is skipped for want of a
    // ";".
    QStringList lines = content.split(QLatin1Char('\n'));
    if (!lines.isEmpty())
        lines.removeFirst(); // header
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line without ";" carries no message; callers never ask for such lines.
        if (!line.contains(QLatin1Char(';')))
            continue;
        const QStringList items = CService::SplitDelimeter1(QLatin1Char(';'), line);
        TErroTextFromCSV entry;
        bool ok = false;
        // A failed toInt returns 0, so the flag is needed to tell such a line from a real number
        // 0; it is kept as -1, which the check for numbered messages does not count.
        entry.kod = items.value(0).trimmed().toInt(&ok);
        if (!ok)
            entry.kod = -1;
        entry.text = items.value(1);
        entries << entry;
    }
    return entries;
}

void CErrorText::readErrorTextExcel(const QString &csvFile, const QString &logFile)
{
    if (!QFileInfo::exists(csvFile))
        return;
    try {
        QFile file(csvFile);
        if (!file.open(QIODevice::ReadOnly))
            throw CKolvaryException(file.errorString() + QStringLiteral(": ") + csvFile, QStringLiteral("EInOutError"));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw CKolvaryException(file.errorString() + QStringLiteral(": ") + csvFile, QStringLiteral("EInOutError"));
        m_entries = parse(CCodePage::decodeUtf8Or(bytes, "WINDOWS-1250"));
        // A file without a single numbered message (random bytes, another format, only a header) would
        // leave every message empty: it counts as unreadable.
        if (std::none_of(m_entries.cbegin(), m_entries.cend(), [](const TErroTextFromCSV &e) { return e.kod > 0; })) {
            m_entries.clear();
            throw CKolvaryException(QStringLiteral("Súbor nemá ani jeden riadok „číslo;text“: ") + csvFile,
                                    QStringLiteral("EInOutError"));
        }
    } catch (const std::exception &e) {
        // The exceptions thrown above are caught here too, so open, read and content failures all
        // leave with the same marker in front.
        const CKolvaryException failure = CExceptionTrail::wrapMarkerFirst(e, QStringLiteral("CErrorText.readErrorTextExcel"));
        try {
            CErrorLog::append(failure.message(), logFile, QDateTime::currentDateTime());
        } catch (const CKolvaryException &logFailure) {
            // When logging fails as well, both messages travel in one exception, so the original
            // cause is not lost behind the log error.
            throw CKolvaryException(failure.message() + QStringLiteral("; ") + logFailure.message());
        }
        throw failure;
    }
}
