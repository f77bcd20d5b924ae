#pragma once

#include "SqlStatement.h"

#include <QList>
#include <functional>

class TDMDefault;

// Runs the deletions a code list prepared, one after the other. Each deletion (an entry with the
// rows that depend on it) is one script and one transaction: it is written whole or not at all. The
// first failure stops the run; the deletions before it stay done, the later ones are not run.
class CDeletionRun {
public:
    CDeletionRun(TDMDefault &dm, QList<SqlScript> deletions);

    // Statements in all deletions, and those written so far.
    int total() const { return m_total; }
    int done() const { return m_done; }

    // progress(done) after each committed deletion. Throws the failure (CKolvaryException).
    void run(const std::function<void(int)> &progress = {});

private:
    TDMDefault &m_dm;
    QList<SqlScript> m_deletions;
    int m_total = 0;
    int m_done = 0;
};
