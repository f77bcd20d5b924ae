#include "CSendCustomEmail.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <QUrl>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

bool isPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Line breaks in a header value would start a header of their own.
QString oneLine(const QString &text)
{
    QString s = text;
    s.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    return s.trimmed();
}

bool validHost(const QString &host)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.\\-:]+$"));
    return re.match(host).hasMatch();
}

bool validAddress(const QString &address)
{
    static const QRegularExpression re(QStringLiteral("^[^\\s<>@,;\"]+@[^\\s<>@,;\"]+$"));
    return re.match(address).hasMatch();
}

} // namespace

CSendCustomEmail::CSendCustomEmail() { initCurlOnce(); }

QString CSendCustomEmail::certificateFile() const
{
    if (!m_caFile.isEmpty())
        return m_caFile;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    char *path = nullptr;
    if (curl && curl_easy_getinfo(curl.get(), CURLINFO_CAINFO, &path) == CURLE_OK && path)
        return QFile::decodeName(path);
    return {};
}

void CSendCustomEmail::setConnection(int port, const QString &caFile, int timeoutSeconds)
{
    globPort = port;
    m_caFile = caFile;
    m_timeoutSeconds = timeoutSeconds > 0 ? timeoutSeconds : 60;
}

namespace {
struct Recipient {
    QString name;
    QString address;
};

// The recipients of a "To" text: addresses separated by "," or ";", each alone or as "Name <address>".
QList<Recipient> parseRecipients(const QString &to)
{
    QList<Recipient> out;
    for (const QString &part : to.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        Recipient r{{}, part.trimmed()};
        const qsizetype lt = r.address.lastIndexOf(QLatin1Char('<'));
        if (lt >= 0 && r.address.endsWith(QLatin1Char('>'))) {
            r.name = oneLine(r.address.left(lt));
            if (r.name.size() >= 2 && r.name.startsWith(QLatin1Char('"')) && r.name.endsWith(QLatin1Char('"')))
                r.name = r.name.mid(1, r.name.size() - 2).trimmed();
            r.address = r.address.mid(lt + 1, r.address.size() - lt - 2).trimmed();
        }
        if (!r.address.isEmpty())
            out << r;
    }
    return out;
}

// The "To" header: the names as phrases (encoded words when they are not plain ASCII, else quoted), the
// addresses left readable, separated by "," as mail programs expect.
QByteArray toHeader(const QList<Recipient> &list)
{
    QByteArrayList parts;
    for (const Recipient &r : list) {
        const QByteArray address = '<' + r.address.toUtf8() + '>';
        if (r.name.isEmpty()) {
            parts << address;
        } else if (isPlainAscii(r.name)) {
            QString quoted = r.name;
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            parts << '"' + quoted.toLatin1() + "\" " + address;
        } else {
            parts << CSendCustomEmail::encodeHeader(r.name) + ' ' + address;
        }
    }
    return parts.join(", ");
}
} // namespace

QByteArray CSendCustomEmail::contentType(const QString &fileName)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("pdf"), "application/pdf"},      {QStringLiteral("rtf"), "application/rtf"},
        {QStringLiteral("csv"), "text/csv; charset=UTF-8"}, {QStringLiteral("zip"), "application/zip"},
        {QStringLiteral("rar"), "application/vnd.rar"},  {QStringLiteral("txt"), "text/plain; charset=UTF-8"}};
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

QByteArray CSendCustomEmail::attachmentDisposition(const QString &fileName)
{
    const QString name = oneLine(fileName);
    if (isPlainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')))
        return "attachment; filename=\"" + name.toLatin1() + '"';
    // RFC 2231: the UTF-8 bytes percent-encoded, in numbered pieces that keep the lines short.
    const QByteArray encoded = QUrl::toPercentEncoding(name, {}, "*'%");
    QByteArray out = "attachment";
    constexpr qsizetype piece = 60;
    int n = 0;
    for (qsizetype at = 0; at < encoded.size(); ++n) {
        qsizetype length = std::min(piece, encoded.size() - at);
        // Never split a "%XX" triple.
        if (at + length < encoded.size()) {
            if (encoded.at(at + length - 1) == '%')
                length -= 1;
            else if (length >= 2 && encoded.at(at + length - 2) == '%')
                length -= 2;
        }
        out += ";\r\n filename*" + QByteArray::number(n) + '*' + '=' + (n == 0 ? "UTF-8''" : "") + encoded.mid(at, length);
        at += length;
    }
    return out;
}

QByteArray CSendCustomEmail::attachmentType(const QString &fileName)
{
    const QString name = oneLine(fileName);
    QByteArray words = encodeHeader(name);
    words.replace("\r\n ", " ");
    words.replace('\\', "\\\\").replace('"', "\\\"");
    return contentType(name) + ";\r\n name=\"" + words + '"';
}

QStringList CSendCustomEmail::recipients(const QString &to)
{
    QStringList out;
    for (const Recipient &r : parseRecipients(to))
        out << r.address;
    return out;
}

QByteArray CSendCustomEmail::encodeHeader(const QString &text)
{
    const QString value = oneLine(text);
    if (isPlainAscii(value))
        return value.toLatin1();
    // Encoded words of at most 75 characters: 45 bytes of UTF-8 give 60 of base64, never cutting a
    // character (or a surrogate pair) in two.
    QByteArray out;
    QByteArray chunk;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QString ch(value.at(i));
        if (value.at(i).isHighSurrogate() && i + 1 < value.size())
            ch += value.at(++i);
        const QByteArray bytes = ch.toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
    return out;
}

void CSendCustomEmail::setSettings(const QString &parHost, const QString &parFrom, const QString &parTo,
                                   const QString &parSubject, const QString &parAttachment,
                                   const QString &parUsername, const QString &parPassword, const QStringList &parBody)
{
    m_result = false;
    m_loginDenied = false;
    m_error.clear();
    globHost = parHost.trimmed();
    globFrom = parFrom.trimmed();
    globTo = parTo;
    globSubject = parSubject;
    globAttachment = parAttachment;
    globUsername = parUsername.trimmed();
    globBody = parBody;
    m_error = send(parPassword);
    m_result = m_error.isEmpty();
}

QString CSendCustomEmail::send(const QString &password)
{
    if (globHost.isEmpty())
        return QStringLiteral("Nie je nastavený server odchádzajúcej pošty (INI/Email.ini, [MAIL] Host).");
    if (!validHost(globHost))
        return QStringLiteral("Neplatný názov servera: %1").arg(globHost);
    if (globFrom.isEmpty())
        return QStringLiteral("Nie je nastavená adresa odosielateľa (INI/Email.ini, [MAIL] From).");
    if (!validAddress(globFrom))
        return QStringLiteral("Neplatná adresa odosielateľa: %1").arg(globFrom);
    const QStringList to = recipients(globTo);
    if (to.isEmpty())
        return QStringLiteral("Nie je zadaný príjemca.");
    for (const QString &a : to)
        if (!validAddress(a))
            return QStringLiteral("Neplatná adresa príjemcu: %1").arg(a);
    if (!globAttachment.isEmpty() && !QFileInfo(globAttachment).isFile())
        return QStringLiteral("Príloha sa nenašla: %1").arg(globAttachment);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("Nedá sa pripraviť odoslanie (libcurl).");
    CURL *c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    const QString hostPart = globHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + globHost + QLatin1Char(']') : globHost;
    // Without a password the account name goes into the address, where libcurl's ~/.netrc lookup
    // finds the password of that account on that host.
    const bool fromNetrc = !globUsername.isEmpty() && password.isEmpty();
    const QByteArray userInfo = fromNetrc ? QUrl::toPercentEncoding(globUsername) + '@' : QByteArray();
    const QByteArray url = "smtp://" + userInfo + QStringLiteral("%1:%2").arg(hostPart).arg(globPort).toUtf8();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(m_caFile);
    if (!m_caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(qMin(10, m_timeoutSeconds)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(m_timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const QByteArray user = globUsername.toUtf8();
    const QByteArray pass = password.toUtf8();
    if (fromNetrc) {
        curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    } else if (!globUsername.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }

    const QByteArray from = '<' + globFrom.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, CurlDeleter> rcpt;
    for (const QString &a : to)
        rcpt.reset(curl_slist_append(rcpt.release(), ('<' + a.toUtf8() + '>').constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, CurlDeleter> headers;
    const QByteArray zone = [] {
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        return QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    }();
    const QByteArray dateHeader = "Date: "
        + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone;
    const QByteArray messageId = "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@'
        + globFrom.section(QLatin1Char('@'), -1).toUtf8() + '>';
    for (const QByteArray &h : {dateHeader, messageId, "From: " + from, "To: " + toHeader(parseRecipients(globTo)),
                                "Subject: " + encodeHeader(globSubject), QByteArray("MIME-Version: 1.0")})
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(c));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray body = globBody.join(QStringLiteral("\r\n")).toUtf8();
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    const QByteArray attachment = QFile::encodeName(globAttachment);
    if (!globAttachment.isEmpty()) {
        curl_mimepart *file = curl_mime_addpart(mime.get());
        curl_mime_filedata(file, attachment.constData());
        const QByteArray type = attachmentType(QFileInfo(globAttachment).fileName());
        curl_mime_type(file, type.constData());
        curl_mime_encoder(file, "base64");
        // libcurl would write the name as raw 8-bit bytes; a disposition of our own takes its place.
        const QString name = QFileInfo(globAttachment).fileName();
        curl_slist *partHeaders = curl_slist_append(nullptr, ("Content-Disposition: " + attachmentDisposition(name)).constData());
        curl_mime_headers(file, partHeaders, 1);
        curl_mime_filename(file, nullptr);
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return {};
    m_loginDenied = rc == CURLE_LOGIN_DENIED;
    QString cause = QString::fromUtf8(errbuf).trimmed();
    if (cause.isEmpty())
        cause = QString::fromUtf8(curl_easy_strerror(rc));
    QString reason;
    switch (rc) {
    case CURLE_USE_SSL_FAILED:
        reason = QStringLiteral("Server %1 neponúka šifrované spojenie (STARTTLS); heslo nebolo odoslané.").arg(globHost);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        reason = QStringLiteral("Certifikát servera %1 sa nepodarilo overiť; spojenie sa ukončilo a nič sa neodoslalo.").arg(globHost);
        break;
    case CURLE_SSL_CACERT_BADFILE:
        reason = QStringLiteral("Súbor s certifikátmi %1 sa nedá načítať.").arg(certificateFile());
        break;
    case CURLE_SSL_CONNECT_ERROR:
        reason = QStringLiteral("Šifrované spojenie so serverom %1 sa nepodarilo nadviazať.").arg(globHost);
        break;
    case CURLE_LOGIN_DENIED:
        reason = QStringLiteral("Server %1 odmietol prihlásenie používateľa %2; skontrolujte meno a heslo.").arg(globHost, globUsername);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = QStringLiteral("Server %1 sa nenašiel.").arg(globHost);
        break;
    case CURLE_COULDNT_CONNECT:
        reason = QStringLiteral("K serveru %1 sa nedá pripojiť (port %2).").arg(globHost).arg(globPort);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = QStringLiteral("Server %1 neodpovedal v stanovenom čase.").arg(globHost);
        break;
    default:
        reason = QStringLiteral("E-mail sa nepodarilo odoslať.");
        break;
    }
    // The Slovak text first, libcurl's own words after it for whoever looks into the cause.
    reason += QStringLiteral(" (") + cause + QLatin1Char(')');
    // The password may never appear in a message.
    if (!password.isEmpty())
        reason.replace(password, QStringLiteral("***"));
    return reason;
}
