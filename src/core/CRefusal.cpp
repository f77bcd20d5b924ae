/*
 * Builds exceptions that carry a message number and its text. The constructors fix the text at
 * once; the factories choose the number and, given a CErrorText, bypass the program's own
 * catalogue.
 */
#include "CRefusal.h"

#include "CErrorText.h"

namespace {
// The program's message texts; nullptr when the file cannot be read, which must not hide the refusal.
const CErrorText *programTexts()
{
    try {
        return &CErrorText::instance();
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Runs while the base class is being constructed, so a catalogue failure must become substitute
// text here.
QString textOf(int number)
{
    const CErrorText *texts = programTexts();
    return texts ? texts->getErrorMsg(number) : CErrorText::missingText(number);
}
} // namespace

CRefusal::CRefusal(int number) : CKolvaryException(textOf(number), QStringLiteral("ERefusal")), m_number(number)
{
}

CRefusal::CRefusal(int number, const QString &text) : CKolvaryException(text, QStringLiteral("ERefusal")), m_number(number)
{
}

QString CRefusal::code() const
{
    // Width 2 is a minimum: 4 gives "04", 123 stays "123".
    return QStringLiteral("%1").arg(m_number, 2, 10, QLatin1Char('0'));
}

CRefusal CRefusal::connectionLost()
{
    return CRefusal(54);
}

CRefusal CRefusal::connectionLost(const CErrorText &texts)
{
    return CRefusal(54, texts.getErrorMsg(54));
}

CRefusal CRefusal::diskFull()
{
    return CRefusal(56);
}

CRefusal CRefusal::diskFull(const CErrorText &texts)
{
    return CRefusal(56, texts.getErrorMsg(56));
}

CRefusal CRefusal::lostLock(const QString &table, qint64 id)
{
    const CErrorText *texts = programTexts();
    // The fallback keeps the prefix, so table T and ID 12 still start the message with "T-12-".
    return texts ? lostLock(table, id, *texts) : CRefusal(53, QStringLiteral("%1-%2-").arg(table).arg(id) + CErrorText::missingText(53));
}

CRefusal CRefusal::lostLock(const QString &table, qint64 id, const CErrorText &texts)
{
    return CRefusal(53, QStringLiteral("%1-%2-").arg(table).arg(id) + texts.getErrorMsg(53, 1));
}
