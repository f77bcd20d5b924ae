#include "CReportFile.h"

#include "CKolvaryException.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QSaveFile &f, const QString &writer)
{
    throw CKolvaryException(u"Súbor %1 nemožno zapísať: %2"_s.arg(f.fileName(), f.errorString()), writer);
}

} // namespace

void CReportFile::save(const QString &fileName, const QByteArray &bytes, const QString &writer)
{
    QSaveFile f(fileName);
    open(f, writer);
    if (f.write(bytes) != bytes.size())
        refuse(f, writer);
    commit(f, writer);
}

void CReportFile::open(QSaveFile &f, const QString &writer)
{
    if (!f.open(QIODevice::WriteOnly))
        refuse(f, writer);
}

void CReportFile::commit(QSaveFile &f, const QString &writer)
{
    // QSaveFile does not report a write the system cut short (a full disk, a file size limit) when the
    // bytes went through its buffer: the file on disk must hold everything that was written to it.
    if (!f.flush() || f.size() != f.pos() || !f.commit())
        refuse(f, writer);
}
