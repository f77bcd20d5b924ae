#include "CWholeFile.h"

#include "CKolvaryException.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace {

[[noreturn]] void refuse(const QSaveFile &f, const QString &why, const QString &className)
{
    throw CKolvaryException(QStringLiteral("Súbor %1 nemožno zapísať: %2").arg(f.fileName(), why), className);
}

[[noreturn]] void refuseIncomplete(const QSaveFile &f, const QString &className)
{
    // A buffered write that failed often leaves only Qt's generic text behind.
    QString why = QStringLiteral("na disk sa nezapísal celý");
    if (f.errorString() != QCoreApplication::translate("QIODevice", "Unknown error"))
        why += QStringLiteral(" (%1)").arg(f.errorString());
    refuse(f, why, className);
}

} // namespace

void CWholeFile::save(const QString &fileName, const QByteArray &bytes, const QString &className)
{
    QSaveFile f(fileName);
    open(f, className);
    write(f, bytes, className);
    commit(f, className);
}

void CWholeFile::open(QSaveFile &f, const QString &className)
{
    if (!f.open(QIODevice::WriteOnly))
        refuse(f, f.errorString(), className);
}

void CWholeFile::write(QSaveFile &f, const QByteArray &bytes, const QString &className)
{
    if (f.write(bytes) != bytes.size())
        refuseIncomplete(f, className);
}

void CWholeFile::commit(QSaveFile &f, const QString &className)
{
    // The file on disk must hold everything that was written to it before it replaces the old one.
    if (!f.flush() || f.size() != f.pos())
        refuseIncomplete(f, className);
    if (!f.commit())
        refuse(f, f.errorString(), className);
}
