#pragma once

#include <QString>
#include <exception>

// The program's plain exception. Failures travel upwards as these, each catching method adding its
// marker to a growing trail (see CExceptionTrail for the forms in use).
class CKolvaryException : public std::exception {
public:
    explicit CKolvaryException(QString message, QString className = QStringLiteral("Exception"));

    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Class name of any caught exception as the trail writes it.
    static QString classNameOf(const std::exception &e);
    static QString messageOf(const std::exception &e);

    // The usual form: old message + " - " + old class name + " >>" + marker.
    static CKolvaryException wrap(const std::exception &e, const QString &marker);

private:
    QString m_message;
    QString m_className;
    QByteArray m_utf8;
};
