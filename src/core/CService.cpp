#include "CService.h"

#include "CExceptionTrail.h"
#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CKolvaryException.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QProcess>
#include <QSqlRecord>
#include <QSysInfo>
#include <QUrl>

#include <cmath>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

bool isPathDelimiter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Turns each backslash into "/". A backslash is a legal character in a Linux file name, so a file
// with one in its name cannot be reached through the helpers that use this.
QString slashes(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// Built once on first use and shared. The C locale fixes "." as the decimal point; rejecting group
// separators makes "1,234" an error instead of 1234.
const QLocale &programLocale()
{
    static const QLocale locale = [] {
        QLocale c(QLocale::C);
        c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        return c;
    }();
    return locale;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---------------------------------------------------------------------------------------- Dates

QDate CService::toDate(const QString &text)
{
    // Scanned by hand: conversions and imports call this for every date of every row.
    auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, end = text.size();
    // Both trimming loops stop where i meets end, so a text of blanks only becomes an empty range
    // and fails at the day.
    while (i < end && blank(text.at(i)))
        ++i;
    while (end > i && blank(text.at(end - 1)))
        --end;
    // One part of up to maxDigits digits (at least minDigits); -1 when there is none.
    auto number = [&](int minDigits, int maxDigits) {
        int value = 0, n = 0;
        // Stops at maxDigits even when more digits follow. In "123.4.2018" the day takes 12, and
        // the 3 left over then fails the test for the dot.
        while (i < end && n < maxDigits && digit(text.at(i))) {
            value = value * 10 + (text.at(i).unicode() - u'0');
            ++i, ++n;
        }
        return n >= minDigits ? value : -1;
    };
    const int day = number(1, 2);
    // The length test must come before at(i++), which both reads the separator and steps over it.
    if (day < 0 || i >= end || text.at(i++) != u'.')
        return {};
    const int month = number(1, 2);
    if (month < 0 || i >= end || text.at(i++) != u'.')
        return {};
    const int year = number(4, 4);
    // Requiring the end of the text here rejects "5.3.20181" as well as anything written after the
    // year.
    if (year < 0 || i != end)
        return {};
    // The digits alone do not prove a real date: 31.2.2018 gets this far, and QDate turns it into
    // an invalid date.
    return QDate(year, month, day);
}

QString CService::dateToStr(const QDate &date)
{
    // Lists write a date for each of tens of thousands of rows: the digits are put in place directly,
    // where the format's parser costs microseconds a date. Other years keep the formatter's text.
    const int y = date.year();
    if (!date.isValid() || y < 1 || y > 9999)
        return date.toString(getDateFormat());
    const int d = date.day(), m = date.month();
    // For 5 March 2018 the day gives 0 and 5, the month 0 and 3, and the year 2018/1000 = 2, 20 %
    // 10 = 0, 201 % 10 = 1 and 2018 % 10 = 8: "05.03.2018".
    const char16_t text[] = {char16_t(u'0' + d / 10), char16_t(u'0' + d % 10), u'.', char16_t(u'0' + m / 10),
                             char16_t(u'0' + m % 10), u'.', char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10),
                             char16_t(u'0' + y / 10 % 10), char16_t(u'0' + y % 10)};
    // The array has no terminating zero, so the length 10 must be passed.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// With today in March 2018, "5" and "5." both give "5.03.2018", and "5.4" gives "5.4.2018". The
// day is checked against 31 only, not against the month, so "31.2" is completed too and toDate
// rejects the result later.
QString CService::getAdvantageDateInStr(const QString &dateStr, const QDate &today)
{
    const QStringList parts = selfSplit(dateStr);
    if (parts.size() > 3)
        return dateStr;
    const QString day = parts.value(0);
    const QString month = parts.value(1);
    // value() gives empty text for a part that was not typed, so a missing part and an empty one
    // are treated alike.
    const QString year = parts.value(2);
    const int dayValue = day.toInt();
    const bool dayValid = day.size() >= 1 && day.size() <= 2 && dayValue > 0 && dayValue < 32;
    if (!dayValid || !year.isEmpty())
        return dateStr;
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    if (month.isEmpty())
        return day + QLatin1Char('.') + today.toString(QStringLiteral("MM")) + QLatin1Char('.') + yyyy;
    const int monthValue = month.toInt();
    if (month.size() <= 2 && monthValue > 0 && monthValue < 13)
        return day + QLatin1Char('.') + month + QLatin1Char('.') + yyyy;
    return dateStr;
}

// Removes blanks inside the text too, so "5. 3. 2018" converts here, while toDate alone ignores
// them only at the ends.
QDate CService::getdate(const QString &strDate)
{
    QString s = strDate;
    s.remove(QLatin1Char(' '));
    return toDate(s);
}

QChar CService::getDateSeparator(const QString &dateStr)
{
    for (const QChar c : dateStr) {
        const bool latinLetter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (!latinLetter)
            return c;
    }
    return QLatin1Char(' ');
}

// Gregorian leap years: 1900 is none because it divides by 100 but not by 400; 2000 is one.
bool CService::getSzokoev(int ev)
{
    return (ev % 4 == 0 && ev % 100 != 0) || ev % 400 == 0;
}

// -------------------------------------------------------------------------------------- Numbers

double CService::toDouble(const QString &text, bool *ok)
{
    bool converted = false;
    double value = programLocale().toDouble(text.trimmed(), &converted);
    // Texts for infinity or NaN can convert successfully, so they are turned into failures here. A
    // caller without ok cannot tell a failure from a real 0.
    if (converted && !std::isfinite(value))
        converted = false;
    if (ok)
        *ok = converted;
    return converted ? value : 0.0;
}

QString CService::formatNumber(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Cuts to a whole number, then adds the doubled remainder cut the same way, which is 1 or -1 from
// one half upwards. For 2.75 and d = 1: 27.5, whole 27, remainder 0.5 doubled is 1, so 28 and 2.8.
// For -2.75 the signs are reversed and the result is -2.8. A negative d rounds to tens or
// hundreds.
double CService::RoundD(double x, int d)
{
    const long double p = std::pow(10.0L, static_cast<long double>(d));
    const long double xp = static_cast<long double>(x) * p;
    const long double whole = std::trunc(xp);
    return static_cast<double>((whole + std::trunc(2.0L * (xp - whole))) / p);
}

// Not interchangeable with RoundD for negative values: 2.75 to one decimal gives 27.5 + 0.5 = 28,
// so 2.8, but -2.75 gives -27.5 + 0.5 = -27, so -2.7. Decimals of 0 or less leave the factor at 1.
double CService::Rounder(double value, int decimals)
{
    long double p = 1.0L;
    for (int i = 0; i < decimals; ++i)
        p *= 10.0L;
    return static_cast<double>(std::trunc(static_cast<long double>(value) * p + 0.5L) / p);
}

// ---------------------------------------------------------------------------- Lease deadlines

namespace {
// The program clock; before the main window first sets it, the computer's own time.
QDateTime programNow()
{
    const QDateTime now = CGlobalVar::instance().GerverTime();
    return now.isValid() ? now : QDateTime::currentDateTime();
}
int leadMonths()
{
    return CGlobalVar::instance().getLehotaNaOznameniaSkonceniSplatnostiNajomnehoObdobia();
}
} // namespace

// Passes the clock only; unlike the two tests below, this one does not depend on the lead time of
// the settings.
bool CService::IsLehotaNaOznamenie(const QDate &prenajateDo)
{
    return IsLehotaNaOznamenie(prenajateDo, programNow());
}

bool CService::IsLehotaNaUpozornenie(const QDate &prenajateDo)
{
    return IsLehotaNaUpozornenie(prenajateDo, programNow(), leadMonths());
}

bool CService::IsLehotaEndOfTime(const QDate &prenajateDo)
{
    return IsLehotaEndOfTime(prenajateDo, programNow(), leadMonths());
}

// ----------------------------------------------------------------------------------------- Text

bool CService::IsDigit(const QString &str)
{
    return std::all_of(str.begin(), str.end(), isAsciiDigit);
}

bool CService::IsFloat(const QString &str)
{
    bool ok = false;
    toDouble(str, &ok);
    return ok;
}

// Returns the first entry that contains str, ignoring case, not the one equal to it. An empty str
// is contained in any text, so it selects entry 0 of a non-empty list.
int CService::StringToCaseSelect(const QString &str, const QStringList &values)
{
    const QString needle = str.toUpper();
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i).toUpper().contains(needle))
            return i;
    return -1;
}

// Exact and case-sensitive. When the value occurs more than once the last position wins; -1 means
// it is absent.
int CService::indexOfArray(const QStringList &values, const QString &str)
{
    return static_cast<int>(values.lastIndexOf(str));
}

// "0", "42" and 5 give "00042". A text already long enough is returned uncut, unlike in StringPad.
// The count is of repetitions, so fill must be a single character for the result to have exactly
// the wanted length.
QString CService::nullavalKitoltesAtextElejen(const QString &fill, const QString &text, int length)
{
    const qsizetype missing = length - text.size();
    return missing > 0 ? fill.repeated(missing) + text : text;
}

QString CService::fillOustartText(const QString &fill, const QString &text, int length)
{
    return nullavalKitoltesAtextElejen(fill, text, length);
}

// Cuts a longer input to strLen characters. With strJustify the text stands left and the padding
// follows it; otherwise the padding comes first. The result has exactly strLen characters only if
// fillChar is a single character.
QString CService::StringPad(const QString &input, const QString &fillChar, int strLen, bool strJustify)
{
    if (input.size() > strLen)
        return input.left(strLen);
    const QString pad = fillChar.repeated(strLen - input.size());
    return strJustify ? input + pad : pad + input;
}

QString CService::strFillWithSpace(const QString &str, int strLength)
{
    if (str.size() >= strLength)
        return str;
    return str + QString(strLength + 1 - str.size(), QLatin1Char(' '));
}

// Removes blanks at the right end only. A text made up of blanks alone comes back unchanged, not
// empty.
QString CService::trimLefSelf(const QString &str)
{
    qsizetype end = str.size();
    while (end > 0 && str.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == 0 ? str : str.left(end);
}

bool CService::stringIsSpace(const QString &str)
{
    return std::any_of(str.begin(), str.end(), [](QChar c) { return c != QLatin1Char(' '); });
}

// A text without a dot comes back whole, so the result alone does not show whether there was an
// extension.
QString CService::getExtension(const QString &str)
{
    const qsizetype dot = str.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? str : str.mid(dot + 1);
}

// Keeps the digits and drops everything else: "945 01" becomes "94501". The number of digits is
// not checked.
QString CService::getPSC(const QString &str)
{
    QString digits;
    for (const QChar c : str)
        if (isAsciiDigit(c))
            digits += c;
    return digits;
}

int CService::getcountChar(QChar ch, const QString &str)
{
    return static_cast<int>(str.count(ch));
}

// Breaks a semicolon-separated text into lines of up to 30 characters, only after a ";". Pieces of
// 20, 8 and 10 characters give a line of 28 and a line of 10, since 38 would be too long.
QString CService::stringfelszabdalasa(const QString &inputStr)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inputStr.size(); ++i) {
        if (inputStr.at(i) == QLatin1Char(';')) {
            // The piece keeps its semicolon, so joining all pieces would restore the input.
            parts << inputStr.mid(start, i - start + 1);
            start = i + 1;
        }
    }
    if (start < inputStr.size())
        parts << inputStr.mid(start);

    QStringList lines;
    QString line;
    for (const QString &part : parts) {
        // The empty-line test lets a piece longer than 30 start a line; it then stands there
        // uncut, and no empty line is put before it.
        if (line.isEmpty() || line.size() + part.size() <= 30) {
            line += part;
        } else {
            lines << line;
            line = part;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QStringLiteral("\r\n"));
}

QStringList CService::SplitDelimeter1(QChar delimiter, const QString &input)
{
    // Split on an empty text would return one empty item; here the list is empty. selfSplit has no
    // such check and returns the one item.
    if (input.isEmpty())
        return {};
    return input.split(delimiter);
}

QStringList CService::selfSplit(const QString &input)
{
    return input.split(QLatin1Char('.'));
}

int CService::getErrorCodeFromErrormessage(const QString &msg)
{
    const qsizetype found = msg.indexOf(QStringLiteral("Error"));
    // Skips the five letters and the separator after them: with "Error 7041" at position 0, start
    // is 0 + 1 + 5 = 6 and the four characters read are "7041". Without the word, reading starts
    // at position 5.
    const qsizetype start = (found >= 0 ? found + 1 : 0) + 5;
    bool ok = false;
    const int code = msg.mid(start, 4).toInt(&ok);
    // 0 stands for "no number found", so it cannot be told from an error text that really carries
    // 0.
    return ok ? code : 0;
}

QString CService::MD5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// ------------------------------------------------------------------------------ Folders and files

void CService::MakeDir(const QString &dir)
{
    QString path = slashes(dir);
    if (QDir::isRelativePath(path))
        path = CHomeFolder::filePath(path);
    if (QFileInfo(path).isDir())
        return;
    // Fails, for example, when a plain file already has this name, since the check above accepts
    // only folders.
    if (!QDir().mkpath(path))
        throw CExceptionTrail::wrapMarkerFirst(
            CKolvaryException(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(path)),
                              QStringLiteral("EInOutError")),
            QStringLiteral("CService.MakeDir"));
}

namespace {
// Counts up from 2 until a name is free. The number goes before the last extension only:
// "a.tar.gz" becomes "a.tar (2).gz".
QString freeName(const QDir &dir, const QString &fileName)
{
    if (!dir.exists(fileName))
        return dir.filePath(fileName);
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!dir.exists(candidate))
            return dir.filePath(candidate);
    }
}
} // namespace

// Works in two steps: collects the source files, then copies them. A folder gives its own files,
// hidden ones included, but not its subfolders. An unusable source returns false before the target
// folder is created. The first failed copy ends the run, and the files copied until then stay.
bool CService::CopyDir(const QString &fromDir, const QString &toDir)
{
    const QString from = slashes(fromDir);
    QStringList sources;
    const QFileInfo info(from);
    if (info.isDir()) {
        const QDir d(from);
        for (const QString &name : d.entryList(QDir::Files | QDir::Hidden))
            sources << d.filePath(name);
    } else if (info.isFile()) {
        sources << from;
    } else {
        // Reached when the path is neither folder nor file, so its last part has to be a wildcard
        // pattern; a plain name here is a missing source.
        const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
        QString pattern = from.mid(slash + 1);
        if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
            return false;
        if (pattern == QStringLiteral("*.*")) // matches names without a dot too
            pattern = QStringLiteral("*");
        const QDir d(slash < 0 ? QStringLiteral(".") : from.left(slash));
        if (!d.exists())
            return false;
        for (const QString &name : d.entryList({pattern}, QDir::Files | QDir::Hidden))
            sources << d.filePath(name);
    }
    const QString to = slashes(toDir);
    if (!QDir().mkpath(to))
        return false;
    const QDir target(to);
    for (const QString &source : sources) {
        // The free name is looked up for each file just before copying, because QFile::copy
        // refuses to overwrite and earlier copies of this run may have taken names.
        if (!QFile::copy(source, freeName(target, QFileInfo(source).fileName())))
            return false;
    }
    return true;
}

bool CService::CopyFolder(const QString &fromFile, const QString &toFile)
{
    const QString from = slashes(fromFile);
    const QString to = slashes(toFile);
    if (!QFileInfo(from).isFile())
        return false;
    // The temporary file lies beside the target, so the rename stays within one folder and the old
    // target remains whole until it is replaced.
    const QString part = to + QStringLiteral(".part");
    // A leftover from an interrupted run would make QFile::copy fail, as it does not overwrite.
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    std::error_code ec;
    // The standard library's rename replaces an existing file; QFile::rename would refuse to.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(to).toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Without content only an empty folder can be removed, because rmdir fails on one that still holds
// entries.
bool CService::DeleteDirectory(const QString &dir, bool content)
{
    const QString path = slashes(dir);
    if (!QFileInfo(path).isDir())
        return false;
    if (content)
        return QDir(path).removeRecursively();
    return QDir().rmdir(path);
}

bool CService::scShellDeleteFile(const QString &path, bool undo)
{
    const QString p = slashes(path);
    const QFileInfo info(p);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be deleted too.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (undo)
        return QFile::moveToTrash(p);
    // A link to a folder must not get here: only the link itself is removed below, and the folder
    // it points to keeps its content.
    if (info.isDir() && !info.isSymLink())
        return QDir(p).removeRecursively();
    return QFile::remove(p);
}

void CService::WriteFile(const QString &text, const QString &fileName)
{
    QFile file(slashes(fileName));
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    // The order counts: open, write, then flush, which brings out errors that buffering would
    // hide, such as a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw CExceptionTrail::wrapMarkerFirst(
            CKolvaryException(file.errorString() + QStringLiteral(": ") + file.fileName(), QStringLiteral("EInOutError")),
            QStringLiteral("CService.WriteFile"));
}

QString CService::GetTempPath()
{
    return QDir::tempPath() + QLatin1Char('/');
}

// The result keeps its closing delimiter, so a file name can be appended directly; without a
// delimiter it is empty.
QString CService::getFilePath(const QString &filePath)
{
    for (qsizetype i = filePath.size() - 1; i >= 0; --i)
        if (isPathDelimiter(filePath.at(i)))
            return filePath.left(i + 1);
    return {};
}

// The position is counted from 1, which leaves 0 free for "not found". In "a/b/c" the first
// delimiter from the right gives 4 and the second gives 2. Taken as a length or an index, the
// value splits the text just behind the delimiter.
int CService::getPathDelimeterPosFromRightSide(int nthFromRight, const QString &txt)
{
    if (nthFromRight <= 0)
        return 0;
    int seen = 0;
    for (qsizetype i = txt.size() - 1; i >= 0; --i)
        if (isPathDelimiter(txt.at(i)) && ++seen == nthFromRight)
            return static_cast<int>(i + 1);
    return 0;
}

// For "a/b/c", 1 gives "c" and 2 gives "b/c". With too few delimiters the whole text comes back,
// whereas getPath returns an empty one.
QString CService::getAfterPathDelimeter(int nthFromRight, const QString &txt)
{
    const int pos = getPathDelimeterPosFromRightSide(nthFromRight, txt);
    return pos == 0 ? txt : txt.mid(pos);
}

QString CService::getPath(int nthFromRight, const QString &path)
{
    const int pos = getPathDelimeterPosFromRightSide(nthFromRight, path);
    return pos == 0 ? QString() : path.left(pos);
}

// Skips the two leading delimiters of a network path without checking them: "//srv/data" gives
// "srv". A name with no delimiter after it gives an empty text.
QString CService::getConnectName(const QString &connPath)
{
    const QString rest = connPath.mid(2);
    for (qsizetype i = 0; i < rest.size(); ++i)
        if (isPathDelimiter(rest.at(i)))
            return rest.left(i);
    return {};
}

// ------------------------------------------------------------------------ Processes and windows

int CService::ShellExec(const QString &fileName, const QString &params, const QString &workingDir, bool wait)
{
    // The file is looked for at the given path only; a bare program name is not searched for in
    // PATH.
    const QFileInfo info(slashes(fileName));
    if (!info.exists())
        return -1;
    if (!info.isFile() || !info.isExecutable()) {
        // A document: the desktop's application opens it; there is nothing to wait for.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0 : -1;
    }
    // Splits at blanks; double quotes keep an argument containing blanks together.
    const QStringList args = QProcess::splitCommand(params);
    const QString dir = workingDir.isEmpty() ? info.absolutePath() : slashes(workingDir);
    if (!wait)
        return QProcess::startDetached(info.absoluteFilePath(), args, dir) ? 0 : -1;

    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(args);
    process.setWorkingDirectory(dir);
    QEventLoop loop;
    // Both connections must exist before start(), since a program that cannot be started never
    // emits finished and only errorOccurred would end the loop.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    // The program may already have ended during this wait. A quit() sent before exec() has no
    // effect, so the state is tested first; otherwise the loop would wait for a signal that has
    // passed.
    if (!process.waitForStarted())
        return -1;
    // Timers and window events of the program keep running while the started program runs.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Looks through the numbered folders of /proc and compares, ignoring case, either the full path or
// the file name alone, so a bare name finds the program in any folder.
bool CService::processExists(const QString &exeFileName)
{
    const QString wanted = slashes(exeFileName);
    const auto matches = [&wanted](const QString &path) {
        if (path.isEmpty())
            return false;
        return path.compare(wanted, Qt::CaseInsensitive) == 0
               || QFileInfo(path).fileName().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!IsDigit(pid))
            continue;
        // The link cannot be read for processes of other users and is then empty; the command line
        // below still identifies these.
        if (matches(QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).symLinkTarget()))
            return true;
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        if (cmdline.open(QIODevice::ReadOnly)) {
            // The arguments are separated by zero bytes, and the first is the name the program was
            // started with. Kernel threads have an empty command line, which matches rejects.
            const QByteArray first = cmdline.readAll().split('\0').value(0);
            if (matches(QFile::decodeName(first)))
                return true;
        }
    }
    return false;
}





// ------------------------------------------------------------------------------ Network and names

QString CService::getLocalIP()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    QString last;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            last = a.toString();
    return last;
}

QString CService::IPAddrToName(const QString &ipAddr)
{
    QHostAddress address;
    if (!address.setAddress(ipAddr) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    const QHostInfo info = QHostInfo::fromName(ipAddr);
    // When no name is found, Qt hands back the address itself as the host name, which counts as no
    // name here.
    if (info.error() != QHostInfo::NoError || info.hostName() == ipAddr)
        return {};
    return info.hostName();
}

// Judges by the state of the network interfaces alone and sends nothing, so true means a usable
// address, not a reachable server.
bool CService::ISInternetConnect()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            if (entry.ip().isGlobal() && !entry.ip().isLinkLocal())
                return true;
    }
    return false;
}

QString CService::getPcName()
{
    return QSysInfo::machineHostName();
}

QString CService::getPcUserName()
{
    // Asks the account database for the effective user first; the environment variable can be
    // missing or changed and serves only as the fallback.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// ------------------------------------------------------------------------------------- Versions

QString CService::GetAppVersion()
{
    return QStringLiteral(KOLVARY_VERSION);
}

QString CService::GetVersion(const QString &fileName)
{
    // Only our own program carries a version; other files have none.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString asked = QFileInfo(slashes(fileName)).canonicalFilePath();
    // Canonical paths resolve links, so the program is recognised under another path too. A
    // missing file gives an empty path, which must not count as equal.
    return !asked.isEmpty() && asked == own ? GetAppVersion() : QString();
}

QString CService::versionKey(int number)
{
    static const char *const keys[] = {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                       "LegalCopyright", "LegalTradeMarks", "OriginalFilename", "ProductName",
                                       "ProductVersion", "Comments", "Author"};
    // Numbers start at 1 and the array at 0; versionLabel follows the same order, so the two lists
    // must change together.
    return number >= 1 && number <= 11 ? QString::fromLatin1(keys[number - 1]) : QString();
}

QString CService::versionLabel(int number)
{
    static const QStringList labels = {QStringLiteral("Firma"),         QStringLiteral("Informácie"),
                                       QStringLiteral("Súbor verzia"),  QStringLiteral("Vnútorne meno"),
                                       QStringLiteral("Copyright"),     QStringLiteral("TradeMarks"),
                                       QStringLiteral("Origináln; meno"), QStringLiteral("Obchodné meno"),
                                       QStringLiteral("Verzia"),        QStringLiteral("Komentáre"),
                                       QStringLiteral("Vytvoril")};
    return number >= 1 && number <= 11 ? labels.at(number - 1) : QString();
}

// Keys without a case here give an empty text, and VersionInformation leaves their lines out.
QString CService::versionValue(int number)
{
    switch (number) {
    case 2: return QStringLiteral("Evidencia hrobových miest");
    case 3:
    case 9: return GetAppVersion();
    case 4:
    case 7: return QStringLiteral("kolvary");
    case 8: return QStringLiteral("Kolvary");
    default: return {};
    }
}

// Numbers outside 1 to 11 are ignored, and a number asked for twice gives two lines. The final
// sort goes by the label, so the order of keys has no effect.
QStringList CService::VersionInformation(const QList<int> &keys)
{
    QStringList lines;
    for (int k = 1; k <= 11; ++k) {
        for (int asked : keys) {
            if (asked != k)
                continue;
            const QString value = versionValue(k).trimmed();
            if (!value.isEmpty())
                lines << StringPad(versionLabel(k), QStringLiteral(" "), 14, true) + QStringLiteral(" = ") + value;
        }
    }
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return lines;
}

// ------------------------------------------------------------------------------ Grids and data sets





QString CService::getDataSetValue(const QString &colName, const QSqlRecord &record)
{
    const int index = record.indexOf(colName);
    // A missing column is an error, whereas a NULL value gives an empty text; the exception keeps
    // the two apart.
    if (index < 0)
        throw CExceptionTrail::wrapMarkerFirst(CKolvaryException(QStringLiteral("Field '%1' not found").arg(colName),
                                                                 QStringLiteral("EDatabaseError")),
                                               QStringLiteral("CService.getDataSetValue"));
    const QVariant v = record.value(index);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return dateToStr(v.toDate());
    case QMetaType::QDateTime: return dateTimeToStr(v.toDateTime());
    case QMetaType::Double:
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// Has to be called before the row is removed, as it reads the neighbour from the model as it
// stands. Of 3 rows, deleting row 0 gives the value of row 1, and deleting row 2 also gives that
// of row 1. A null model or a row out of range gives an invalid QVariant.
QVariant CService::getNextRowOnDeleting(const QAbstractItemModel *model, int row, int idColumn)
{
    const int rows = model ? model->rowCount() : 0;
    if (row < 0 || row >= rows)
        return {};
    int target = row + 1 < rows ? row + 1 : row - 1;
    // A single row has no neighbour, so its own value is returned, which no longer exists after
    // the deletion.
    if (target < 0)
        target = row;
    return model->index(target, idColumn).data();
}


