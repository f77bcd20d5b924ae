/*
 * Reads the mail settings from the INI file, replacing unusable numbers with defaults, and writes
 * back two of its values and the separate body text. Paths are worked out anew on each call and no
 * state is kept between calls.
 */
#include "CEmailSettings.h"

#include "CHomeFolder.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CWholeFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kMail = QStringLiteral("MAIL");
}

QString CEmailSettings::iniPath() { return CHomeFolder::filePath(QStringLiteral("INI/Email.ini")); }

QString CEmailSettings::bodyPath() { return CHomeFolder::filePath(QStringLiteral("Email/Body.txt")); }

CEmailSettings CEmailSettings::load()
{
    const CIniFile ini(iniPath());
    CEmailSettings s;
    s.to = ini.readString(kMail, QStringLiteral("To"));
    s.subject = ini.readString(kMail, QStringLiteral("Subject"));
    // Blanks around the host are dropped here, while the recipient and subject above stay exactly
    // as read.
    s.host = ini.readString(kMail, QStringLiteral("Host")).trimmed();
    s.port = ini.readInteger(kMail, QStringLiteral("Port"), 25);
    // Keeps the port within 1 to 65535: 587 stays, 0 or 70000 becomes 25.
    if (s.port <= 0 || s.port > 65535)
        s.port = 25;
    s.from = ini.readString(kMail, QStringLiteral("From")).trimmed();
    s.userName = ini.readString(kMail, QStringLiteral("UserName")).trimmed();
    s.caFile = ini.readString(kMail, QStringLiteral("CAFile")).trimmed();
    s.timeoutSeconds = ini.readInteger(kMail, QStringLiteral("Timeout"), 60);
    // Zero or a negative number becomes 60 seconds; there is no upper limit.
    if (s.timeoutSeconds <= 0)
        s.timeoutSeconds = 60;
    return s;
}

void CEmailSettings::saveRecipientAndSubject() const
{
    CIniFile ini(iniPath());
    ini.writeString(kMail, QStringLiteral("To"), to);
    ini.writeString(kMail, QStringLiteral("Subject"), subject);
    ini.save();
}

void CEmailSettings::saveBody(const QString &text)
{
    // Creates missing parent folders before the write; mkpath also succeeds when they already
    // exist.
    QDir().mkpath(QFileInfo(bodyPath()).absolutePath());
    // Written whole or not at all; a failure is said, not swallowed.
    try {
        CWholeFile::save(bodyPath(), text.toUtf8(), QStringLiteral("CEmailSettings"));
    } catch (const std::exception &e) {
        throw CKolvaryException(QStringLiteral("Text správy sa nepodarilo uložiť: %1").arg(CKolvaryException::messageOf(e)),
                                QStringLiteral("CEmailSettings"));
    }
}
