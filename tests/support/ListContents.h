#pragma once

#include "CListCopy.h"

#include <QStringList>

// Every row of a main-window list as text, field by field, sorted: two copies of one list compare equal.
inline QStringList listContents(CListCopy &list)
{
    QStringList out;
    for (const QVariantList &r : list.rows(0, list.rowCount())) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

// What the list holds when built now on db, which must hold no copy of that list itself.
inline QStringList freshListContents(const QSqlDatabase &db, ListKind kind)
{
    CListCopy fresh(db, kind);
    fresh.build();
    return listContents(fresh);
}

// One poll as the synchronizer's ticks take it: where it started building the list again beside the
// shown copy, the pieces run until the new copy is shown, and a poll then takes what was written meanwhile.
inline CListCopy::Poll pollAndRebuild(CListCopy &list)
{
    const CListCopy::Poll polled = list.poll();
    if (!list.isRebuilding())
        return polled;
    while (list.isRebuilding())
        list.settle();
    list.poll();
    return CListCopy::Poll::Rebuilt;
}
