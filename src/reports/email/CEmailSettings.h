#pragma once

#include <QString>

// The e-mail settings of the installation, section [MAIL] of INI/Email.ini: the recipient and
// subject the window remembers, and the server, port, sender and account the sender uses. The
// server, sender and account are shipped empty; no password is ever kept here.
struct CEmailSettings {
    QString to;
    QString subject;
    QString host;
    int port = 25;
    QString from;
    QString userName;
    QString caFile;      // an extra CA certificate to trust, for a server with a private certificate
    int timeoutSeconds = 60;

    static QString iniPath();       // INI/Email.ini below the home folder
    static QString bodyPath();      // Email/Body.txt below the home folder
    static CEmailSettings load();
    // Writes back only the recipient and the subject; the other keys stay as they are.
    void saveRecipientAndSubject() const;
    // Replaces the body text the window keeps (UTF-8); throws CKolvaryException when it cannot be written.
    static void saveBody(const QString &text);
};
