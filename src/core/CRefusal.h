#pragma once

#include "CKolvaryException.h"

// An operation refused with one of the numbered messages, having changed nothing. The message is the
// catalogue's text; a window shows it with the number as its code and logs nothing, as for refused input.
class CRefusal : public CKolvaryException {
public:
    explicit CRefusal(int number);

    int number() const { return m_number; }

private:
    int m_number;
};
