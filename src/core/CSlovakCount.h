#pragma once

#include <QString>

// A number with its noun in the form Slovak wants after it: one form for 1, one for 2 to 4 and one for
// 0 and 5 and more ("1 platba", "3 platby", "5 platieb").
class CSlovakCount {
public:
    struct Forms {
        QString one;  // after 1
        QString few;  // after 2, 3 and 4
        QString many; // after 0 and 5 or more
    };

    static QString of(qint64 n, const Forms &forms);
};
