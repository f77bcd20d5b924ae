/*
 * Holds an INI file as a list of text lines and works on those lines directly, with no parsed
 * table beside them. The constructor decodes the bytes and remembers the byte order mark, line
 * ending and final line break, which toBytes() puts back. Reads and edits locate their target by
 * scanning afresh, first for the section and then for the key inside its range, so no index needs
 * updating after an edit. Edits stay in the line list until save() is called.
 */
#include "CIniFile.h"

#include "CCodePage.h"
#include "CKolvaryException.h"
#include "CWholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Both section and key lookups compare names through this, so the two follow one rule.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A lone CR counts too: the constructor strips a trailing CR from a line, so it could not be read
// back as part of a value.
bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Never returns, so callers use it as a guard and carry on below it with checked data.
[[noreturn]] void refuse(const QString &what)
{
    throw CKolvaryException(what, QStringLiteral("CIniFile"));
}
} // namespace

CIniFile::CIniFile(QString fileName) : m_fileName(std::move(fileName))
{
    QFile file(m_fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("Súbor %1 sa nepodarilo otvoriť: %2").arg(m_fileName, file.errorString()));
    m_existed = true;
    QByteArray bytes = file.readAll();
    // The mark is removed before decoding, otherwise it would stick to the first line and a
    // "[Section]" there would not be recognised.
    if (bytes.startsWith(kUtf8Bom)) {
        m_bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    m_legacy = !CCodePage::isValidUtf8(bytes);
    const QString text = m_legacy ? CCodePage::decode(bytes, "WINDOWS-1250") : QString::fromUtf8(bytes);
    // Splitting an empty text would give one empty line; returning here keeps the list empty and
    // the default CR LF ending.
    if (text.isEmpty())
        return;

    // The first line break decides the ending toBytes() uses for the whole file; a text without
    // one keeps the default.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak >= 0)
        m_eol = (firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r')) ? QStringLiteral("\r\n")
                                                                                : QStringLiteral("\n");
    m_finalEol = text.endsWith(QLatin1Char('\n'));
    // "[A]\r\nx=1\r\n" splits into "[A]\r", "x=1\r" and an empty piece. That piece only marks the
    // final break, so it is dropped and kept as m_finalEol, and the loop then strips each CR.
    m_lines = text.split(QLatin1Char('\n'));
    if (m_finalEol)
        m_lines.removeLast();
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
}

bool CIniFile::parseSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // Text after the bracket is ignored, and a missing bracket is tolerated: "[Abc" has size 4, so
    // mid(1, 3) still gives "Abc".
    qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = t.size();
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool CIniFile::parseKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    // Only the first "=" separates, so "a=b=c" gives key "a" and value "b=c". A line without "="
    // or with nothing before it is no key.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// The range runs from the header to the next header of any name, or to the end of the list. For
// "[A]", "x=1", "[B]", section A gets header 0 and end 2.
CIniFile::Range CIniFile::findSection(const QString &section) const
{
    Range r;
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!parseSection(m_lines.at(i), &name))
            continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(name, section))
            r.header = i;
    }
    if (r.header >= 0)
        r.end = m_lines.size();
    return r;
}

qsizetype CIniFile::findKey(const Range &range, const QString &key) const
{
    // A missing section gives -1 like a missing key, so callers can pass findSection()'s result
    // straight in.
    if (range.header < 0)
        return -1;
    QString name;
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (parseKey(m_lines.at(i), &name, nullptr) && sameName(name, key))
            return i;
    }
    return -1;
}

// The default stands in only for a missing key; a line "key=" returns an empty string.
QString CIniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype i = findKey(findSection(section), key);
    if (i < 0)
        return defaultValue;
    QString name, value;
    parseKey(m_lines.at(i), &name, &value);
    return value;
}

int CIniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as empty text, which fails the conversion just as "12abc" does, so both
    // end in the default.
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : defaultValue;
}

bool CIniFile::readTrue(const QString &section, const QString &key) const
{
    return isTrue(readString(section, key));
}

bool CIniFile::sectionExists(const QString &section) const
{
    return findSection(section).header >= 0;
}

bool CIniFile::valueExists(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QStringList CIniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &line : m_lines) {
        if (parseSection(line, &name) && !out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

// Lists names in file order, each once in its first spelling, from the first section of that name.
QStringList CIniFile::keys(const QString &section) const
{
    QStringList out;
    const Range r = findSection(section);
    if (r.header < 0)
        return out;
    QString name;
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        if (parseKey(m_lines.at(i), &name, nullptr) && !out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

void CIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names are refused when parsing them back would give something else, such as outer spaces or
    // a "]" that would end the section name early. All checks come before the first change, so a
    // throw leaves the lines untouched.
    if (section.trimmed().isEmpty() || section != section.trimmed() || section.contains(QLatin1Char(']'))
        || hasLineBreak(section))
        refuse(QStringLiteral("Neplatný názov sekcie INI súboru: \"%1\"").arg(section));
    if (key.isEmpty() || key != key.trimmed() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';'))
        || key.startsWith(QLatin1Char('[')) || hasLineBreak(key))
        refuse(QStringLiteral("Neplatný názov kľúča INI súboru: \"%1\"").arg(key));
    // A line break would end the value early and turn its rest into lines of its own.
    if (hasLineBreak(value))
        refuse(QStringLiteral("Hodnota kľúča %1 v sekcii %2 nesmie obsahovať koniec riadku").arg(key, section));

    const Range r = findSection(section);
    const qsizetype i = findKey(r, key);
    if (i >= 0) {
        QString name;
        parseKey(m_lines.at(i), &name, nullptr);
        // The line is rebuilt without spaces around "=": "Port = 1" set to 2 becomes "Port=2".
        m_lines[i] = name + QLatin1Char('=') + value;
        return;
    }
    if (r.header >= 0) {
        // Steps back over blank lines so that the key joins its section and the gap before the
        // next header stays. With "[A]", "x=1", "", "[B]", at moves from 3 to 2. The header bounds
        // the walk when the section has no keys.
        qsizetype at = r.end;
        while (at - 1 > r.header && m_lines.at(at - 1).trimmed().isEmpty())
            --at;
        m_lines.insert(at, key + QLatin1Char('=') + value);
        // After the insert this is true only if the new key is the last line, which then gets a
        // line break.
        if (at == m_lines.size() - 1)
            m_finalEol = true;
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
        m_lines << QString();
    m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    m_finalEol = true;
}

void CIniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void CIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? trueText() : falseText());
}

void CIniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype i = findKey(findSection(section), key);
    if (i >= 0)
        m_lines.removeAt(i);
}

void CIniFile::eraseSection(const QString &section)
{
    // Repeats because a name can head several sections, and searches again each time because
    // removal shifts the positions. Each round removes at least the header, so the loop ends.
    for (Range r = findSection(section); r.header >= 0; r = findSection(section))
        m_lines.remove(r.header, r.end - r.header);
}

QByteArray CIniFile::toBytes() const
{
    QString text = m_lines.join(m_eol);
    // An empty list gets no line break, so an INI without lines does not turn into one blank line.
    if (!m_lines.isEmpty() && m_finalEol)
        text += m_eol;
    QByteArray bytes = text.toUtf8();
    if (m_bom)
        bytes.prepend(kUtf8Bom);
    return bytes;
}

void CIniFile::save() const
{
    const QString folder = QFileInfo(m_fileName).absolutePath();
    // The folder must exist before the file can be written into it; mkpath() also succeeds when it
    // is already there.
    if (!QDir().mkpath(folder))
        refuse(QStringLiteral("Priečinok %1 sa nepodarilo vytvoriť").arg(folder));
    CWholeFile::save(m_fileName, toBytes(), QStringLiteral("CIniFile"));
}
