#pragma once

#include "SqlStatement.h"

#include <QList>
#include <QString>

class TDMDefault;

// The start-up clean-up of reservation rows that an interrupted run left behind: rows that hold only
// their ID. A reservation that another connection holds locked is a record some user is creating right
// now and is kept.
class CPlaceholderCleanup {
public:
    // One table and the catalogue's delete of all its reservation rows.
    struct Target {
        QString table;
        SqlStatement deleteEmptyRows;
    };

    // The nine main tables in the order the start-up clears them.
    static QList<Target> startupTargets();

    // Deletes the unlocked reservation rows of the targets in one transaction; returns how many.
    // A failure raises with " >>CPlaceholderCleanup.clearEmptyRows" added to the trail.
    static int clearEmptyRows(TDMDefault &dm, const QList<Target> &targets = startupTargets());
};
