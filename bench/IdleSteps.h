#pragma once

#include "CListCopy.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

// What loading the lists left for the idle ticks (a large copy's indexes come with a copy rebuilt in
// pieces), run a step of each list in turn, as the lists' timers run them: how many steps, their sum
// and the longest, in ms.
struct IdleSteps {
    int steps = 0;
    double total = 0, longest = 0;
};

inline IdleSteps runIdleSteps(std::unique_ptr<CListCopy> (&lists)[kListCount])
{
    IdleSteps s;
    for (bool more = true; more;) {
        more = false;
        for (auto &list : lists) {
            QElapsedTimer t;
            t.start();
            if (!list->settle())
                continue;
            const double took = double(t.nsecsElapsed()) / 1e6;
            more = true;
            ++s.steps;
            s.total += took;
            s.longest = std::max(s.longest, took);
        }
    }
    return s;
}
