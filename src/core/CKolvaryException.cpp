/*
 * Builds the texts that failures carry upwards: the visible message trail and the hidden cause.
 * The static helpers accept any std::exception and use dynamic_cast to pick out this class, whose
 * message, class name and cause are stored as fields.
 */
#include "CKolvaryException.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

// m_utf8 is built from m_message, not from the moved-out parameter, so it must stay declared after
// it; what() returns a pointer into it.
CKolvaryException::CKolvaryException(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_utf8(m_message.toUtf8())
{
    // Inside a handler: the failure being handled is the one this exception passes on.
    if (const std::exception_ptr handled = std::current_exception()) {
        // An exception_ptr cannot be inspected directly, so it is rethrown to reach its type.
        // Other types carry no cause and are swallowed here.
        try {
            std::rethrow_exception(handled);
        } catch (const CKolvaryException &k) {
            m_cause = k.m_cause;
        } catch (...) {
        }
    }
}

CKolvaryException &CKolvaryException::replacing(const std::exception &caught)
{
    // Overwrites the cause the constructor took over; that earlier text is not lost, since
    // replacedText() appends it in brackets.
    m_cause = replacedText(caught);
    return *this;
}

QString CKolvaryException::replacedText(const std::exception &e)
{
    QString text = messageOf(e).trimmed() + QStringLiteral(" - ") + classNameOf(e);
    if (const QString earlier = causeOf(e); !earlier.isEmpty())
        text += QStringLiteral(" (") + earlier + QLatin1Char(')');
    return text;
}

QString CKolvaryException::causeOf(const std::exception &e)
{
    if (auto *k = dynamic_cast<const CKolvaryException *>(&e))
        return k->cause();
    return {};
}

QString CKolvaryException::classNameOf(const std::exception &e)
{
    if (auto *k = dynamic_cast<const CKolvaryException *>(&e))
        return k->className();
    // Readable name ("std::runtime_error") rather than the mangled one.
    int status = 0;
    // The demangled name is allocated with malloc, hence free() after the copy.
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
    // Wrapping a runtime_error "x" with A, then B, gives "x - std::runtime_error >>A - Exception
    // >>B". The cause comes along only through the constructor, so call this inside the catch
    // block.
    return CKolvaryException(messageOf(e) + QStringLiteral(" - ") + classNameOf(e) + QStringLiteral(" >>") + marker);
}
