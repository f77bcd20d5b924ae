/*
 * Executes prepared deletion scripts in order and counts statements only after each script
 * succeeds: scripts of 3 and 5 statements report 3, then 8.
 */
#include "CDeletionRun.h"

#include "TDMDefault.h"

CDeletionRun::CDeletionRun(TDMDefault &dm, QList<SqlScript> deletions) : m_dm(dm), m_deletions(std::move(deletions))
{
    for (const SqlScript &s : m_deletions)
        m_total += int(s.size());
}

void CDeletionRun::run(const std::function<void(int)> &progress)
{
    for (const SqlScript &s : std::as_const(m_deletions)) {
        m_dm.adsConnExecute(s);
        m_done += int(s.size());
        if (progress)
            progress(m_done);
    }
}
