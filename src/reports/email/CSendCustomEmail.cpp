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

#include <cstring>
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

// An address as mail servers take it: dot-atoms before and after the "@" (RFC 5322), in ASCII; a domain
// with diacritics is given in its ASCII form. Empty when the text is no address.
QString asciiAddress(const QString &address)
{
    static const QRegularExpression dotAtom(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return {};
    const QString local = address.left(at);
    QString domain = address.mid(at + 1);
    if (!isPlainAscii(domain))
        domain = QString::fromLatin1(QUrl::toAce(domain, QUrl::AceTransitionalProcessing));
    if (!dotAtom.match(local).hasMatch() || !dotAtom.match(domain).hasMatch())
        return {};
    return local + QLatin1Char('@') + domain;
}

// The longest address mail servers take: a path of 256 characters with its angle brackets (RFC 5321). One
// too long for a header line of 78 stands alone on a line of its own, within the 998 every line keeps.
constexpr qsizetype kLongestAddress = 254;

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

// Where the quoted string or comment that starts at i ends (the index after its closing character); -1
// when it is not closed. A backslash takes the character after it as it is; comments nest.
qsizetype skipQuotedOrComment(const QString &text, qsizetype i)
{
    const QChar open = text.at(i);
    int depth = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (open == QLatin1Char('"')) {
            if (c == QLatin1Char('"') && depth++ > 0)
                return i + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// The text of a display name as a reader shows it: quoted strings without their quotes and backslashes,
// comments as they are written, blanks made single.
QString displayName(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('(') ? skipQuotedOrComment(text, i) : i;
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        if (text.at(i) == QLatin1Char('(')) {
            out += text.mid(i, end - i);
            i = end;
        } else if (text.at(i) == QLatin1Char('"')) {
            for (qsizetype k = i + 1; k < end - 1; ++k) {
                if (text.at(k) == QLatin1Char('\\'))
                    ++k;
                out += text.at(k);
            }
            i = end;
        } else {
            out += text.at(i++);
        }
    }
    return oneLine(out).simplified();
}

// One mailbox: "address", "address (comment)", "name <address>" or "\"quoted, name\" <address>". The
// address is empty when the text is no mailbox.
Recipient mailbox(const QString &text)
{
    // The first "<" outside quoted strings and comments opens the address.
    QString outside; // the text with comments taken out, for an address alone
    QString comments;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('(')) {
            const qsizetype end = skipQuotedOrComment(text, i);
            if (end < 0)
                return {};
            if (c == QLatin1Char('('))
                comments += text.mid(i + 1, end - i - 2) + QLatin1Char(' ');
            else
                outside += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('<')) {
            const qsizetype gt = text.indexOf(QLatin1Char('>'), i);
            if (gt < 0)
                return {};
            // Only blanks and comments may follow the address.
            for (qsizetype k = gt + 1; k < text.size();) {
                if (text.at(k) == QLatin1Char('(')) {
                    k = skipQuotedOrComment(text, k);
                    if (k < 0)
                        return {};
                } else if (text.at(k).isSpace())
                    ++k;
                else
                    return {};
            }
            return Recipient{displayName(text.left(i)), asciiAddress(text.mid(i + 1, gt - i - 1).trimmed())};
        } else {
            outside += c;
            ++i;
        }
    }
    // An address alone; a comment beside it names its owner.
    return Recipient{displayName(comments), asciiAddress(outside.trimmed())};
}

// The recipients of a "To" text: mailboxes separated by "," or ";" outside quoted strings, comments and
// "<...>". bad receives the first part that is no mailbox.
QList<Recipient> parseRecipients(const QString &to, QString *bad = nullptr)
{
    QStringList parts{QString()};
    bool angle = false;
    for (qsizetype i = 0; i < to.size();) {
        const QChar c = to.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('(')) {
            const qsizetype end = skipQuotedOrComment(to, i);
            if (end < 0) { // a quoted string or comment left open makes its part no mailbox
                parts.last() += to.mid(i);
                if (bad)
                    *bad = oneLine(parts.last());
                parts.removeLast();
                break;
            }
            parts.last() += to.mid(i, end - i);
            i = end;
            continue;
        }
        angle = (angle || c == QLatin1Char('<')) && c != QLatin1Char('>');
        if (!angle && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            parts << QString();
        else
            parts.last() += c;
        ++i;
    }
    QList<Recipient> out;
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty())
            continue;
        const Recipient r = mailbox(part);
        if (r.address.isEmpty()) {
            if (bad && bad->isEmpty())
                *bad = oneLine(part);
            continue;
        }
        out << r;
    }
    return out;
}

// A header's value built of tokens: each token goes on the current line when it fits within 78
// characters, else on a line of its own. The first token always stays beside the field's name (a value
// that starts on the next line reads back with a blank in front), so it has to fit there. Only an address
// longer than a line makes a line longer than 78.
class FoldedHeader {
public:
    explicit FoldedHeader(const QByteArray &field) : m_text(field + ':'), m_line(m_text.size()) {}
    // The longest first token.
    static qsizetype room(const QByteArray &field) { return 78 - field.size() - 2; }
    void add(const QByteArray &token)
    {
        if (m_added++ && m_line + 1 + token.size() > 78) {
            m_text += "\r\n";
            m_line = 0;
        }
        m_text += ' ' + token;
        m_line += 1 + token.size();
    }
    QByteArray text() const { return m_text + "\r\n"; }

private:
    QByteArray m_text;
    qsizetype m_line;
    int m_added = 0;
};

// Text that a reader would take for encoded words if it were written as it is.
bool looksEncoded(const QString &text)
{
    return text.contains(QStringLiteral("=?"));
}

// The characters of a text, a surrogate pair as one.
QStringList characters(const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        out << ch;
    }
    return out;
}

// Encoded words (RFC 2047) of at most maxBytes bytes of UTF-8 each, split only where a word ends, with the
// blanks after the word inside the encoded word before the split: readers join adjacent encoded words
// without the blank between them, so a blank written outside them would be lost and a split inside a word
// would read as it is. A word longer than one encoded word is split between whole characters.
QByteArrayList encodedWords(const QString &text, qsizetype maxBytes)
{
    QByteArrayList out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            out << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    static const QRegularExpression wordAndBlanks(QStringLiteral("[^ ]+ *| +"));
    for (auto it = wordAndBlanks.globalMatch(text); it.hasNext();) {
        const QString piece = it.next().captured();
        const QByteArray bytes = piece.toUtf8();
        if (chunk.size() + bytes.size() <= maxBytes) {
            chunk += bytes;
            continue;
        }
        flush();
        if (bytes.size() <= maxBytes) {
            chunk = bytes;
            continue;
        }
        for (const QString &ch : characters(piece)) {
            const QByteArray b = ch.toUtf8();
            if (chunk.size() + b.size() > maxBytes)
                flush();
            chunk += b;
        }
    }
    flush();
    return out;
}

// A word written as it is in a name: an atom (RFC 5322), which needs no quotes.
bool isAtom(const QString &word)
{
    static const QRegularExpression atom(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+$"));
    return atom.match(word).hasMatch();
}

QByteArray quoted(QByteArray text)
{
    return '"' + text.replace('\\', "\\\\").replace('"', "\\\"") + '"';
}

// The UTF-8 bytes an encoded word carries: 45 give a word of 72 characters, which fits beside "To:".
constexpr qsizetype kNameWordBytes = 45;

// A name of a mailbox as tokens. Plain ASCII goes as quoted strings, split at single blanks when it is
// longer than a line (a reader joins the words of a name with a blank). Other text goes as one encoded
// word when it fits one, else word by word: its words in plain ASCII as they are (quoted when they hold
// more than an atom), the runs of other words between them as encoded words. A reader keeps the blank
// between an encoded word and a plain one; between two encoded words RFC 2047 drops it, and older versions
// of Python's parser keep it, so two encoded words meet only where a run is too long for one (the blank
// then inside the first: mail programs read the name exactly, those versions with a blank more).
QByteArrayList nameTokens(const QString &name)
{
    const qsizetype room = FoldedHeader::room("To");
    if (isPlainAscii(name) && !looksEncoded(name)) {
        QByteArrayList tokens;
        QByteArray chunk;
        const QByteArray latin = name.toLatin1();
        bool fits = true;
        for (qsizetype i = 0; i <= latin.size(); ++i) {
            // A blank between two words where the chunk with the next word would no longer fit.
            const qsizetype next = i < latin.size() ? latin.indexOf(' ', i + 1) : -1;
            const QByteArray word = latin.mid(i, (next < 0 ? latin.size() : next) - i);
            const bool cut = i == latin.size()
                || (latin[i] == ' ' && i > 0 && latin[i - 1] != ' ' && i + 1 < latin.size() && latin[i + 1] != ' '
                    && quoted(chunk + word).size() > room);
            if (!cut) {
                chunk += latin[i];
                continue;
            }
            tokens << quoted(chunk);
            fits = fits && tokens.last().size() <= room;
            chunk.clear();
        }
        if (fits)
            return tokens;
    }
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() <= kNameWordBytes)
        return {"=?UTF-8?B?" + utf8.toBase64() + "?="};
    QByteArrayList tokens;
    QString run;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QByteArray plain = isPlainAscii(word) && !looksEncoded(word)
            ? (isAtom(word) ? word.toLatin1() : quoted(word.toLatin1()))
            : QByteArray();
        if (plain.isEmpty() || plain.size() > room) {
            run += (run.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            continue;
        }
        tokens << encodedWords(run, kNameWordBytes) << plain;
        run.clear();
    }
    return tokens << encodedWords(run, kNameWordBytes);
}

// An address header: every mailbox's name, then its address, with "," between mailboxes.
QByteArray addressHeader(const QByteArray &field, const QList<Recipient> &list)
{
    FoldedHeader h(field);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].name.isEmpty())
            for (const QByteArray &token : nameTokens(list[i].name))
                h.add(token.trimmed());
        h.add('<' + list[i].address.toLatin1() + '>' + (i + 1 < list.size() ? "," : ""));
    }
    return h.text();
}

// An unstructured header (the subject): plain ASCII folded at its blanks, or encoded words when it holds
// anything else or a word too long for a line.
QByteArray textHeader(const QByteArray &field, const QString &text)
{
    const QString value = oneLine(text);
    // The words with the blanks before them but the one a fold may take: a line never holds blanks alone.
    QByteArrayList tokens;
    QByteArray blanks;
    bool plain = isPlainAscii(value) && !looksEncoded(value);
    for (const QString &w : value.split(QLatin1Char(' '))) {
        if (w.isEmpty()) {
            blanks += ' ';
            continue;
        }
        tokens << blanks + w.toLatin1();
        blanks.clear();
        plain = plain && tokens.last().size() <= FoldedHeader::room(field);
    }
    if (!plain)
        tokens = CSendCustomEmail::encodeHeader(value, true).split('\n');
    FoldedHeader h(field);
    for (const QByteArray &token : tokens)
        h.add(plain ? token : token.trimmed());
    return h.text();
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

namespace {

// A parameter as RFC 2231 pieces (name*0*=UTF-8''..., name*1*=...), each on a line of its own of at most
// 78 characters, split only between whole characters: a reader decodes each piece by itself.
QByteArray rfc2231(const QByteArray &parameter, const QString &value)
{
    QByteArray out;
    QByteArray piece;
    int n = 0;
    const auto prefix = [&parameter](int i) {
        return " " + parameter + '*' + QByteArray::number(i) + "*=" + (i == 0 ? "UTF-8''" : "");
    };
    const auto flush = [&] {
        out += ";\r\n" + prefix(n++) + piece;
        piece.clear();
    };
    for (const QString &ch : characters(value)) {
        const QByteArray encoded = QUrl::toPercentEncoding(ch, {}, "*'%");
        // The line: the prefix, the piece and the ";" that may follow it.
        if (!piece.isEmpty() && prefix(n).size() + piece.size() + encoded.size() + 1 > 78)
            flush();
        piece += encoded;
    }
    if (!piece.isEmpty())
        flush();
    return out;
}

// A name written as it is in a quoted string: plain ASCII short enough for its line.
bool quotable(const QString &name)
{
    return isPlainAscii(name) && !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('\\')) && name.size() <= 60;
}

// Quoted-printable text (RFC 2045): "\n" ends a line (written as CRLF), no line longer than 76 characters.
QByteArray quotedPrintable(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QByteArrayList lines = text.split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QByteArray &line = lines[l];
        int length = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const uchar b = uchar(line.at(i));
            QByteArray code;
            // A blank at a line's end would be lost on the way.
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && i + 1 < line.size()))
                code = QByteArray(1, char(b));
            else
                code = QByteArray("=") + hex[b >> 4] + hex[b & 15];
            if (length + code.size() > 75) {
                out += "=\r\n";
                length = 0;
            }
            out += code;
            length += int(code.size());
        }
        if (l + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

} // namespace

// The message's bytes as libcurl asks for them: the head, then the attachment read a piece at a time and
// written in base64 lines of 76 characters, then the tail.
size_t CSendCustomEmail::Upload::read(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    while (u->at >= u->pending.size()) {
        u->pending.clear();
        u->at = 0;
        if (u->stage == 0) {
            u->pending = u->head;
            u->stage = u->file ? 1 : 2;
        } else if (u->stage == 1) {
            // 57 bytes make one line of 76; a piece of whole lines keeps the lines whole across pieces.
            const QByteArray piece = u->file->read(57 * 1024);
            if (piece.isEmpty()) {
                if (u->file->error() != QFileDevice::NoError)
                    return CURL_READFUNC_ABORT;
                u->stage = 2;
                continue;
            }
            const QByteArray base64 = piece.toBase64();
            for (qsizetype i = 0; i < base64.size(); i += 76)
                u->pending += base64.mid(i, 76) + "\r\n";
        } else if (u->stage == 2) {
            u->pending = u->tail;
            u->stage = 3;
        } else {
            return 0;
        }
    }
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), u->pending.size() - u->at);
    std::memcpy(buffer, u->pending.constData() + u->at, size_t(n));
    u->at += n;
    return size_t(n);
}

QByteArray CSendCustomEmail::attachmentDisposition(const QString &fileName)
{
    const QString name = oneLine(fileName);
    if (quotable(name))
        return "attachment;\r\n filename=\"" + name.toLatin1() + '"';
    return "attachment" + rfc2231("filename", name);
}

QByteArray CSendCustomEmail::attachmentType(const QString &fileName)
{
    const QString name = oneLine(fileName);
    if (quotable(name))
        return contentType(name) + ";\r\n name=\"" + name.toLatin1() + '"';
    // The name in the same RFC 2231 pieces as the disposition's (RFC 2047 words inside a quoted string are
    // no words at all, and strict readers say so).
    return contentType(name) + rfc2231("name", name);
}

CSendCustomEmail::Headers CSendCustomEmail::headers(const QString &from, const QString &to, const QString &subject)
{
    Headers h;
    const QString sender = from.trimmed();
    h.sender = asciiAddress(sender);
    QString bad;
    const QList<Recipient> list = parseRecipients(to, &bad);
    if (sender.isEmpty())
        h.error = QStringLiteral("Nie je nastavená adresa odosielateľa (INI/Email.ini, [MAIL] From).");
    else if (h.sender.isEmpty())
        h.error = QStringLiteral("Neplatná adresa odosielateľa: %1").arg(sender);
    else if (h.sender.size() > kLongestAddress)
        h.error = QStringLiteral("Adresa odosielateľa je dlhšia, než sa dá odoslať (najviac %1 znakov): %2").arg(kLongestAddress).arg(sender);
    else if (!bad.isEmpty())
        h.error = QStringLiteral("Neplatná adresa príjemcu: %1").arg(bad);
    else if (list.isEmpty())
        h.error = QStringLiteral("Nie je zadaný príjemca.");
    else if (!QStringView(subject).isValidUtf16())
        h.error = QStringLiteral("Predmet obsahuje znak, ktorý sa nedá odoslať.");
    for (const Recipient &r : list) {
        if (!h.error.isEmpty())
            break;
        if (r.address.size() > kLongestAddress)
            h.error = QStringLiteral("Adresa príjemcu je dlhšia, než sa dá odoslať (najviac %1 znakov): %2").arg(kLongestAddress).arg(r.address);
        else if (!QStringView(r.name).isValidUtf16())
            h.error = QStringLiteral("Meno príjemcu obsahuje znak, ktorý sa nedá odoslať: %1").arg(r.address);
        h.recipients << r.address;
    }
    if (!h.error.isEmpty()) {
        h.recipients.clear();
        return h;
    }
    h.text = addressHeader("From", {Recipient{{}, h.sender}}) + addressHeader("To", list) + textHeader("Subject", subject);
    return h;
}

QStringList CSendCustomEmail::recipients(const QString &to)
{
    QStringList out;
    for (const Recipient &r : parseRecipients(to))
        out << r.address;
    return out;
}

QByteArray CSendCustomEmail::encodeHeader(const QString &text, bool always)
{
    const QString value = oneLine(text);
    if (!always && isPlainAscii(value) && !looksEncoded(value))
        return value.toLatin1();
    // 42 bytes of UTF-8 give an encoded word of 68 characters, which fits beside "Subject:".
    return encodedWords(value, 42).join("\r\n ");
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
    const Headers headers = CSendCustomEmail::headers(globFrom, globTo, globSubject);
    if (!headers.error.isEmpty())
        return headers.error;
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

    const QByteArray from = '<' + headers.sender.toLatin1() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, CurlDeleter> rcpt;
    for (const QString &a : headers.recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), ('<' + a.toUtf8() + '>').constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    const QByteArray zone = [] {
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        return QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    }();
    const QByteArray dateHeader = "Date: "
        + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone;
    // The sender's domain, less its first labels when the identifier would not fit its line.
    QByteArray domain = headers.sender.section(QLatin1Char('@'), -1).toLatin1();
    const QByteArray unique = QUuid::createUuid().toByteArray(QUuid::Id128);
    while (domain.contains('.') && 12 + unique.size() + 3 + domain.size() > 78)
        domain = domain.mid(domain.indexOf('.') + 1);
    const QByteArray messageId = "Message-ID: <" + unique + '@' + domain.right(78 - 15 - unique.size()) + '>';
    // The message is written here whole: libcurl's own MIME writer puts the boundary on a header line
    // longer than 78 characters. "=_" never appears in quoted-printable or base64 text.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    Upload upload;
    upload.head = dateHeader + "\r\n" + messageId + "\r\n" + headers.text;
    for (const QByteArray &h : {QByteArray("MIME-Version: 1.0"), "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + '"'})
        upload.head += h + "\r\n";
    QString body = globBody.join(QStringLiteral("\n"));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    upload.head += "\r\n--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + quotedPrintable(body.toUtf8()) + "\r\n";
    QFile file(globAttachment);
    if (!globAttachment.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Prílohu nemožno prečítať: %1").arg(globAttachment);
        const QString name = QFileInfo(globAttachment).fileName();
        upload.head += "--" + boundary + "\r\nContent-Type: " + attachmentType(name) + "\r\nContent-Disposition: "
            + attachmentDisposition(name) + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        upload.file = &file;
    }
    upload.tail = "--" + boundary + "--\r\n";
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Upload::read);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);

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
