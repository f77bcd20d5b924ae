#include "CKolvaryException.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

CKolvaryException::CKolvaryException(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_utf8(m_message.toUtf8())
{
}

QString CKolvaryException::classNameOf(const std::exception &e)
{
    if (auto *k = dynamic_cast<const CKolvaryException *>(&e))
        return k->className();
    // Readable name ("std::runtime_error") rather than the mangled one.
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
    std::free(name);
    return result;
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
