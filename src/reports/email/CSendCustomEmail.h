#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

// Sends one e-mail with at most one attached file over SMTP with libcurl. The message carries a Date,
// a Message-ID, headers in 7-bit ASCII in lines of at most 78 characters (names in RFC 2047 and RFC 2231
// form; an address of up to 254 characters too long for such a line stands alone on its own) and the
// attachment's type.
//
// The connection is always protected: the client requires STARTTLS (TLS 1.2 or later) before it
// sends any credentials and verifies the server's certificate and name, so a server that offers no
// STARTTLS never sees the account's password. The password is never stored by this class beyond
// one send and never appears in an error text: without one, libcurl looks it up in ~/.netrc for the
// host and account.
//
// The send blocks the calling thread until it has ended or the timeout has passed.
class CSendCustomEmail {
public:
    CSendCustomEmail();

    // Server port, an extra CA certificate file to trust (empty: the system's), and the whole
    // send's time limit in seconds (the connection itself is given at most 10 s of it).
    void setConnection(int port, const QString &caFile, int timeoutSeconds);
    // The certificate file the server's certificate is verified with: the one set, or else the e-mail
    // library's built-in default; named when it cannot be read.
    QString certificateFile() const;

    // Stores the values and sends at once; returns when the send has ended. parTo is a list of mailboxes
    // ("address", "Name <address>", "\"Name, with comma\" <address>", "address (comment)") separated by
    // "," or ";" outside quotes, comments and "<...>". parAttachment is empty for none; a named file that does
    // not exist fails the send. parUsername empty sends without logging in.
    void setSettings(const QString &parHost, const QString &parFrom, const QString &parTo, const QString &parSubject,
                     const QString &parAttachment, const QString &parUsername, const QString &parPassword,
                     const QStringList &parBody);

    bool getResultEmail() const { return m_result; }
    QString getErrorMsg() const { return m_error; }
    // Whether the last failure was the server refusing the account's login.
    bool loginDenied() const { return m_loginDenied; }

    // A header value as RFC 2047 encoded words (always, or when it holds anything but printable ASCII or
    // text a reader would take for encoded words), each on a line of its own and split only between words
    // (a word too long for one between characters), so that readers join them back exactly.
    static QByteArray encodeHeader(const QString &text, bool always = false);
    // The From, To and Subject lines of a message, folded to lines of at most 78 characters, with the
    // addresses the server is given; error names the field that cannot be sent as it is, and then the
    // rest is empty.
    struct Headers {
        QByteArray text;
        QString sender;
        QStringList recipients;
        QString error;
    };
    static Headers headers(const QString &from, const QString &to, const QString &subject);
    // The MIME type of an attachment by its extension (PDF, RTF, CSV, zip, rar, text), else
    // application/octet-stream.
    static QByteArray contentType(const QString &fileName);
    // The Content-Disposition value of an attachment: a plain ASCII name as it is, any other as RFC 2231
    // parameters.
    static QByteArray attachmentDisposition(const QString &fileName);
    // The Content-Type value of an attachment with its name as RFC 2047 words, which older readers take.
    static QByteArray attachmentType(const QString &fileName);
    // The recipients of a "To" text.
    static QStringList recipients(const QString &to);

private:
    // The message written to the server.
    struct Upload {
        QByteArray head, tail, pending;
        class QFile *file = nullptr;
        int stage = 0;
        qsizetype at = 0;
        static size_t read(char *buffer, size_t size, size_t count, void *user);
    };

    QString send(const QString &password);

    QString globHost, globFrom, globTo, globSubject, globAttachment, globUsername;
    QStringList globBody;
    int globPort = 25;
    QString m_caFile;
    int m_timeoutSeconds = 60;
    bool m_result = false;
    bool m_loginDenied = false;
    QString m_error;
};
