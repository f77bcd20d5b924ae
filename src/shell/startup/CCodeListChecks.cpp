/*
 * Answers whether tables hold rows by sending one count(*) per question through count and testing
 * the result for more than zero. Nothing is cached, so each call sees the table as it is then.
 */
#include "CCodeListChecks.h"

#include "CIniFile.h"
#include "CKolvaryException.h"
#include "TDMDefault.h"

#include <QFileInfo>

// The caller's failure text names the test that failed, as the queries share this one path.
qint64 CCodeListChecks::count(const QString &sql, const QString &failureText)
{
    try {
        QSqlQuery q = m_dm.getDataSet(SqlStatement(sql));
        if (!q.next())
            return 0;
        bool ok = false;
        const qint64 n = q.value(0).toLongLong(&ok);
        // A result that is not a number counts as 0, the same as an empty table.
        return ok ? n : 0;
    } catch (const std::exception &e) {
        throw CKolvaryException(failureText).replacing(e);
    }
}

bool CCodeListChecks::IsCintorinEmpty()
{
    return count(QStringLiteral("select count(*) as countCintrin From Cintorin"), QStringLiteral("TFKolvary.IsCintorinEmpty ")) > 0;
}

bool CCodeListChecks::IsTypHrobovEmpty()
{
    return count(QStringLiteral("select count(*) as countTypHrobov From TypHrobov"), QStringLiteral("TFKolvary.IsTypHrobovEmpty ")) > 0;
}

bool CCodeListChecks::IsUcetPrijemcaEmpty()
{
    return count(QStringLiteral("select count(*) as countUcetPrijemca From tbUcetPrijemca"),
                 QStringLiteral("TFKolvary.IsUcetPrijemcaEmpty "))
        > 0;
}

bool CCodeListChecks::IsOrganizaciaEmpty()
{
    return count(QStringLiteral("select count(*) as countOrganizacia From tbOrganizacia"),
                 QStringLiteral("TFKolvary.IsOrganizaciaEmpty "))
        > 0;
}

bool CCodeListChecks::IsCiselnikyFilled()
{
    // The && chain sends no further query after the first table without rows.
    return IsCintorinEmpty() && IsTypHrobovEmpty() && IsUcetPrijemcaEmpty() && IsOrganizaciaEmpty();
}

bool CCodeListChecks::areCemeteriesAndGraveTypesFilled()
{
    return IsCintorinEmpty() && IsTypHrobovEmpty();
}

bool CCodeListChecks::IstbEOObyvatelia(const QString &eoImportIniFile)
{
    try {
        const CIniFile ini(eoImportIniFile);
        const QString deceased = ini.readValue(QStringLiteral("Zomrely"));
        const QString residents = ini.readValue(QStringLiteral("Obyvatelia"));
        // Without two existing files there is no register to check, so the answer is true and no
        // query runs. Example: Zomrely set but Obyvatelia missing gives true.
        if (deceased.isEmpty() || residents.isEmpty() || !QFileInfo::exists(deceased) || !QFileInfo::exists(residents))
            return true;
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("TFKolvary.IstbEOObyvatelia ")).replacing(e);
    }
    // Stays outside the try block because count already turns its own failure into this exception
    // text.
    return count(QStringLiteral("Select count(*) counttbEOObyvatelia from tbEOObyvatelia"),
                 QStringLiteral("TFKolvary.IstbEOObyvatelia "))
        > 0;
}
