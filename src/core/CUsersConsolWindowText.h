#pragma once

#include <QString>

// The program's fixed confirmation questions and notices, by number. A line break inside a text
// is a single CR; a number without a text gives the empty text.
class CUsersConsolWindowText {
public:
    static QString getText(int i);
};
