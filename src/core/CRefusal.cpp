#include "CRefusal.h"

#include "CErrorText.h"

namespace {
QString textOf(int number)
{
    try {
        return CErrorText::instance().getErrorMsg(number);
    } catch (const std::exception &) {
        return CErrorText::missingText(number); // an unreadable message file must not hide the refusal
    }
}
} // namespace

CRefusal::CRefusal(int number) : CKolvaryException(textOf(number), QStringLiteral("ERefusal")), m_number(number)
{
}
