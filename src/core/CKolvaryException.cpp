#include "CKolvaryException.h"

#include <typeinfo>

CKolvaryException::CKolvaryException(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_utf8(m_message.toUtf8())
{
}

QString CKolvaryException::classNameOf(const std::exception &e)
{
    if (auto *k = dynamic_cast<const CKolvaryException *>(&e))
        return k->className();
    return QString::fromLatin1(typeid(e).name());
}

QString CKolvaryException::messageOf(const std::exception &e)
{
    if (auto *k = dynamic_cast<const CKolvaryException *>(&e))
        return k->message();
    return QString::fromUtf8(e.what());
}

CKolvaryException CKolvaryException::wrap(const std::exception &e, const QString &marker)
{
    return CKolvaryException(messageOf(e) + QStringLiteral(" - ") + classNameOf(e) + QStringLiteral(" >>") + marker);
}
