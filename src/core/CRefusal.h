#pragma once

#include "CKolvaryException.h"

class CErrorText;

// An operation refused with one of the numbered messages, having changed nothing. The message is the
// catalogue's text; a window shows it with the number as its code and logs nothing, as for refused input.
class CRefusal : public CKolvaryException {
public:
    explicit CRefusal(int number);
    // The same refusal in the caller's words (the record it concerns, what the user is to do).
    CRefusal(int number, const QString &text);

    // The refusals below take their words from the message file: the program's, or the texts given.
    // The refusal of a save, delete or termination that the lost database connection stopped (54): nothing
    // was written and the typed values stay in the window, to be saved once the connection is back.
    static CRefusal connectionLost();
    static CRefusal connectionLost(const CErrorText &texts);
    // The refusal of a write the disk had no room for (56): nothing was written, the typed values stay.
    static CRefusal diskFull();
    static CRefusal diskFull(const CErrorText &texts);
    // The refusal of a save through a record lock that went with a lost connection and that another user
    // took, or whose rows another user changed, meanwhile: "table-ID-" and the second wording of 53 (the
    // window is to be closed and the record opened again).
    static CRefusal lostLock(const QString &table, qint64 id);
    static CRefusal lostLock(const QString &table, qint64 id, const CErrorText &texts);

    int number() const { return m_number; }
    // The solution code the window shows: the number with at least two digits ("53", "04").
    QString code() const;

private:
    int m_number;
};
