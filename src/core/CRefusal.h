#pragma once

#include "CKolvaryException.h"

// An operation refused with one of the numbered messages, having changed nothing. The message is the
// catalogue's text; a window shows it with the number as its code and logs nothing, as for refused input.
class CRefusal : public CKolvaryException {
public:
    explicit CRefusal(int number);
    // The same refusal in the caller's words (the record it concerns, what the user is to do).
    CRefusal(int number, const QString &text);

    // The refusal of a save, delete or termination that the lost database connection stopped (54): nothing
    // was written and the typed values stay in the window, to be saved once the connection is back.
    static CRefusal connectionLost();
    // The refusal of a write the disk had no room for (56): nothing was written, the typed values stay.
    static CRefusal diskFull();

    int number() const { return m_number; }
    // The solution code the window shows: the number with at least two digits ("53", "04").
    QString code() const;

private:
    int m_number;
};
