/*
 * Reads the organisation list from a semicolon-separated file and looks entries up by ICO. load
 * drops a row unless isValidIco passes and its ICO is new, so the list holds each ICO once, and
 * find compares ICOs as text, leading zeros included.
 */
#include "COrganizacie.h"

#include "CCodePage.h"
#include "CHomeFolder.h"
#include "CKolvaryException.h"

#include <QFile>
#include <QSet>
#include <algorithm>

QString COrganizacie::defaultFileName()
{
    return CHomeFolder::filePath(QStringLiteral("INI/Organizacie.csv"));
}

bool COrganizacie::isValidIco(const QString &ico)
{
    // The empty check matters because all_of is true for an empty range.
    if (ico.isEmpty() || ico.size() > 8)
        return false;
    return std::all_of(ico.begin(), ico.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QList<COrganizacie::Organizacia> COrganizacie::load(const QString &fileName)
{
    QList<Organizacia> out;
    QFile file(fileName);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly))
        throw CKolvaryException(QStringLiteral("Súbor %1 sa nepodarilo otvoriť: %2").arg(fileName, file.errorString()),
                                QStringLiteral("COrganizacie"));
    const QString text = CCodePage::decodeUtf8Or(file.readAll(), "WINDOWS-1250");
    const QStringList lines = text.split(QLatin1Char('\n'));
    QSet<QString> seen;
    // Starts at 1 to skip the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Trimming also removes the "\r" of a CRLF line end; value() gives empty text for missing
        // columns.
        const QStringList f = lines.at(i).trimmed().split(QLatin1Char(';'));
        const QString ico = f.value(0).trimmed();
        if (!isValidIco(ico) || seen.contains(ico))
            continue;
        seen.insert(ico);
        out.append({ico, f.value(1).trimmed(), f.value(2).trimmed(), f.value(3).trimmed()});
    }
    return out;
}

std::optional<COrganizacie::Organizacia> COrganizacie::find(const QList<Organizacia> &list, const QString &ico)
{
    for (const Organizacia &o : list) {
        if (o.ico == ico)
            return o;
    }
    return std::nullopt;
}
