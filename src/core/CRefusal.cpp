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

CRefusal::CRefusal(int number, const QString &text) : CKolvaryException(text, QStringLiteral("ERefusal")), m_number(number)
{
}

QString CRefusal::code() const
{
    return QStringLiteral("%1").arg(m_number, 2, 10, QLatin1Char('0'));
}

CRefusal CRefusal::connectionLost()
{
    return CRefusal(54, QStringLiteral("Údaje sa neuložili, lebo sa prerušilo spojenie so serverom databázy. Zadané údaje "
                                       "zostávajú v okne; uložte ich znova, keď sa spojenie obnoví."));
}

CRefusal CRefusal::diskFull()
{
    return CRefusal(56, QStringLiteral("Údaje sa neuložili, lebo na disku s databázou nie je voľné miesto. Zadané údaje "
                                       "zostávajú v okne; uložte ich znova, keď sa na disku uvoľní miesto."));
}
