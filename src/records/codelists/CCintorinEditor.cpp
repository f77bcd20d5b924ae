/*
 * Holds the state behind the cemetery editor: add or edit sets the ID and the loaded texts, the
 * checks judge typed values, and save writes the entry. The ID decides the mode, with -1 for a new
 * cemetery. save does not run the checks itself, so checkAll has to pass first. After a save the
 * written values become the loaded ones, and isChanged compares with those.
 */
#include "CCintorinEditor.h"

#include "CCodeListSave.h"
#include "CErrorText.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CService.h"
#include "TDMDefault.h"

#include <limits>

namespace {
QString msg(int n)
{
    return CErrorText::instance().getErrorMsg(n);
}
} // namespace

void CCintorinEditor::add()
{
    m_globID = -1;
    m_loaded = {};
}

void CCintorinEditor::edit(const QString &parID, const QString &parCislo, const QString &parNazov,
                           const QString &parAdresa)
{
    bool ok = false;
    const qint64 id = parID.trimmed().toLongLong(&ok);
    // A text that is not a number gives 0 and not -1, so isNew stays false and the entry is not
    // taken for a new one.
    m_globID = ok ? id : 0;
    m_loaded = {parCislo, parNazov, parAdresa};
}

CEditCheck CCintorinEditor::checkCislo(const QString &cislo)
{
    const QString t = cislo.trimmed();
    bool numeric = false;
    // The conversion also fails on digits beyond 64 bits; the limit below then accepts 2147483647
    // and refuses 2147483648.
    const qint64 n = t.toLongLong(&numeric);
    // The column is a 32-bit integer on every engine; a longer number could not be stored.
    if (t.isEmpty() || !CService::IsDigit(t) || !numeric || n > std::numeric_limits<qint32>::max())
        return CEditCheck::fail(QStringLiteral("Číslo: ") + msg(3) + QStringLiteral(" a ") + msg(10) + QStringLiteral("!!"),
                                QStringLiteral("???"), Cislo);
    // The number is compared, not its text, so "007" is a duplicate of 7.
    QSqlQuery q = m_dm.getDataSet(
        SqlStatement(QStringLiteral("SELECT COUNT(ID) AS num FROM Cintorin WHERE Cislo = ? AND NOT (ID = ?)"),
                     {n, m_globID}));
    if (q.next() && q.value(0).toLongLong() > 0)
        return CEditCheck::fail(QStringLiteral("Číslo: Duplicita !!"), QStringLiteral("???"), Cislo);
    return CEditCheck::ok();
}

CEditCheck CCintorinEditor::checkNazov(const QString &nazov) const
{
    if (nazov.trimmed().isEmpty())
        return CEditCheck::fail(QStringLiteral("Názov: ") + msg(3) + QStringLiteral("!!"), QStringLiteral("???"), Nazov);
    return CEditCheck::ok();
}

CEditCheck CCintorinEditor::checkAdresa(const QString &adresa) const
{
    if (adresa.trimmed().isEmpty())
        return CEditCheck::fail(QStringLiteral("Adresa: ") + msg(3) + QStringLiteral("!!"), QStringLiteral("???"), Adresa);
    return CEditCheck::ok();
}

CEditCheck CCintorinEditor::checkAll(const Values &v)
{
    CEditCheck c = checkCislo(v.cislo);
    if (c.passed)
        c = checkNazov(v.nazov);
    if (c.passed)
        c = checkAdresa(v.adresa);
    return c;
}

bool CCintorinEditor::isChanged(const Values &v) const
{
    // A new cemetery counts as changed once something is typed: a window only passed through asks nothing.
    if (isNew())
        return !(v.cislo.trimmed().isEmpty() && v.nazov.trimmed().isEmpty() && v.adresa.trimmed().isEmpty());
    return v.cislo != m_loaded.cislo || v.nazov != m_loaded.nazov || v.adresa != m_loaded.adresa;
}

qint64 CCintorinEditor::save(const Values &v)
{
    try {
        // A text without a number would become 0 here without an error; checkCislo refuses it
        // beforehand.
        const qint64 cislo = v.cislo.trimmed().toLongLong();
        // m_globID changes only when the write returns, so after a failed save a new cemetery is
        // still new and can be saved again.
        m_globID = CCodeListSave::write(m_dm, QStringLiteral("Cintorin"), isNew() ? OptId() : OptId(m_globID),
                                        [&](qint64 id) {
                                            return SqlScript{CSQLCommand::InsertIntoCintorin(
                                                CintorinRow{id, cislo, v.nazov, v.adresa})};
                                        });
        m_loaded = v;
        return m_globID;
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, QStringLiteral("TFAddEditCintoriny.ulozitUdaje"));
    }
}
