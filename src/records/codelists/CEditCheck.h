#pragma once

#include <QString>

// The outcome of one check of a code-list editor: passed, or the text and solution code the error
// window shows and the field that gets the focus back.
struct CEditCheck {
    bool passed = true;
    QString text;
    QString code;
    int field = -1;

    static CEditCheck ok() { return {}; }
    static CEditCheck fail(QString text, QString code, int field)
    {
        return {false, std::move(text), std::move(code), field};
    }
};
