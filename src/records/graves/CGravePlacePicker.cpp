/*
 * Finds the free grave places, keeps them in a working table and looks rows up in it by number or
 * by typed text. open() fills the table and has to run before place() and search() can find
 * anything. anyFree() is independent of it and asks the database directly. Database errors leave
 * open(), anyFree() and search() wrapped with the name of the step that failed.
 */
#include "CGravePlacePicker.h"

#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "TDMDefault.h"

using namespace Qt::StringLiterals;

namespace {
// The order of the columns is a contract: place() reads them by index, 0 for the ID up to 4 for
// the grave number.
const QList<WorkField> &layout()
{
    static const QList<WorkField> fields{{u"ID"_s, DbColumnType::Integer},
                                         {u"CintorinCislo"_s, DbColumnType::Integer},
                                         {u"HrobSekcia"_s, DbColumnType::Memo},
                                         {u"HrobRad"_s, DbColumnType::Memo},
                                         {u"HrobCislo"_s, DbColumnType::Integer}};
    return fields;
}
} // namespace

CGravePlacePicker::CGravePlacePicker(TDMDefault &dm)
    : m_rows(dm.getAdsConnection(), u"tmp_VolneHroboveMiesta"_s, layout())
{
}

int CGravePlacePicker::open(const QList<qint64> &excludedIds)
{
    try {
        // The rows are ordered as they are written.
        return m_rows.fill(CSQLCommand::selectHroboveMiestaByWithOutZmluva(excludedIds, false), CSQLCommand::freePlacesOrder());
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, u"TFHroboveMiestaAll.openDB"_s);
    }
}

CGravePlacePicker::Place CGravePlacePicker::place(int row)
{
    const QVariantList v = m_rows.row(row);
    if (v.isEmpty())
        return {};
    return Place{v.value(0).toLongLong(), v.value(1).toString(), v.value(2).toString(), v.value(3).toString(),
                 v.value(4).toString()};
}

bool CGravePlacePicker::anyFree(TDMDefault &dm, const QList<qint64> &excludedIds)
{
    try {
        SqlStatement first = CSQLCommand::selectHroboveMiestaByWithOutZmluva(excludedIds, false);
        // Only the SQL text is wrapped, so the same conditions decide here and in open(). One row
        // coming back is already the answer.
        first.sql = u"SELECT 1 FROM ("_s + first.sql + u") f LIMIT 1"_s;
        return dm.getDataSet(first).next();
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, u"TFHroboveMiestaAll.openDB"_s);
    }
}

int CGravePlacePicker::search(const QString &cintorin, const QString &sekcia, const QString &rad, const QString &cislo)
{
    // Only what is typed narrows the search: an empty field matches every place.
    const QString c = cintorin.trimmed(), s = sekcia.trimmed(), r = rad.trimmed(), n = cislo.trimmed();
    // With nothing typed there would be no condition at all, so the search ends before building
    // one.
    if (c.isEmpty() && s.isEmpty() && r.isEmpty() && n.isEmpty())
        return -1;
    QStringList conditions;
    QVariantList values;
    for (const auto &[text, column] : {std::pair{c, u"CintorinCislo"_s}, std::pair{n, u"HrobCislo"_s}}) {
        if (text.isEmpty())
            continue;
        // The number as the place shows it: "01" is not cemetery 1.
        bool whole = false;
        const qint64 number = text.toLongLong(&whole);
        // One unusable number fails the whole search instead of being left out. Cemetery "01"
        // reads as 1, which prints as "1" and differs, so the result is -1; grave number "01" is
        // accepted and searches for 1.
        if (!whole || (column == u"CintorinCislo"_s && QString::number(number) != text))
            return -1;
        // Condition and value are appended together, which keeps the placeholders and the bound
        // values in the same order.
        conditions << column + u" = ?"_s;
        values << number;
    }
    for (const auto &[text, column] : {std::pair{s, u"HrobSekcia"_s}, std::pair{r, u"HrobRad"_s}}) {
        if (text.isEmpty())
            continue;
        // Compares the beginning of the column with the typed text, both in folded case: "Ab"
        // gives length 2 and is bound as "ab". As this is an equality and not a pattern, a typed %
        // or _ stands for itself.
        conditions << u"substr(%1, 1, %2) = ?"_s.arg(CDbTriggers::foldedSql(column)).arg(text.size());
        values << text.toLower();
    }
    try {
        return m_rows.firstWhere(conditions.join(u" AND "_s), values);
    } catch (const std::exception &e) {
        throw CKolvaryException::wrap(e, u"TFHroboveMiestaAll.search"_s);
    }
}
