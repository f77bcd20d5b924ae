/*
 * Forwards saving, opening and committing unchanged to CWholeFile, so exports replace files and
 * report failures its way.
 */
#include "CReportFile.h"

#include "CWholeFile.h"

void CReportFile::save(const QString &fileName, const QByteArray &bytes, const QString &writer)
{
    CWholeFile::save(fileName, bytes, writer);
}

void CReportFile::open(QSaveFile &f, const QString &writer)
{
    CWholeFile::open(f, writer);
}

void CReportFile::commit(QSaveFile &f, const QString &writer)
{
    CWholeFile::commit(f, writer);
}
