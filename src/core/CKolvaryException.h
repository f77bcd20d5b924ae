#pragma once

#include <QString>
#include <exception>

// The program's plain exception. Failures travel upwards as these, each catching method adding its
// marker to a growing trail (see CExceptionTrail for the forms in use).
//
// Some methods replace what they caught by a fixed text of their own, which is all the error window
// shows. The text they replaced is kept as the exception's cause, never shown, only written to the
// error log beside the text, so the failure can still be diagnosed. An exception made while another
// is being handled takes over that one's cause, so every trail form keeps it without knowing of it.
class CKolvaryException : public std::exception {
public:
    explicit CKolvaryException(QString message, QString className = QStringLiteral("Exception"));

    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }
    const QString &cause() const { return m_cause; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // This exception with the text it replaces as its cause: the caught exception's message and class,
    // followed by that one's own cause when it had one.
    CKolvaryException &replacing(const std::exception &caught);

    // Class name of any caught exception as the trail writes it.
    static QString classNameOf(const std::exception &e);
    static QString messageOf(const std::exception &e);
    // The hidden cause of any caught exception (empty when it has none).
    static QString causeOf(const std::exception &e);
    // Everything a caught exception says, for the error log where a fixed text is shown in its place:
    // its message and class, followed by its own cause when it has one.
    static QString replacedText(const std::exception &e);

    // The usual form: old message + " - " + old class name + " >>" + marker.
    static CKolvaryException wrap(const std::exception &e, const QString &marker);

private:
    QString m_message;
    QString m_className;
    QString m_cause;
    QByteArray m_utf8;
};
