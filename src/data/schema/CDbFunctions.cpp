#include "CDbFunctions.h"
#include "CDbTriggers.h"

#include "CKolvaryException.h"
#include "CMoneyRules.h"
#include "CSqlDialect.h"
#include "CSqliteStatement.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QVariant>
#include <QVarLengthArray>
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

QString trimSpaces(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// The letters of the Slovak sort key by code point: the base letter, with 0x80 added for a letter of its
// own (which sorts after its base letter); 0 for a character the key keeps as it is (lower-cased).
const std::array<unsigned char, 0x180> &slovakFoldTable()
{
    static const std::array<unsigned char, 0x180> table = [] {
        std::array<unsigned char, 0x180> t{};
        const auto add = [&t](const char16_t *letters, const char *bases, unsigned char own) {
            for (int i = 0; letters[i]; ++i)
                t[letters[i]] = static_cast<unsigned char>(bases[i] | own);
        };
        add(u"äÄčČôÔřŘšŠžŽ", "aaccoorrsszz", 0x80);
        add(u"áÁéÉíÍóÓúÚýÝĺĹľĽŕŔňŇťŤďĎöÖüÜěĚůŮ", "aaeeiioouuyyllllrrnnttddoouueeuu", 0);
        return t;
    }();
    return table;
}

// --- SQLite argument reading ------------------------------------------------------------------

struct Args {
    sqlite3_context *ctx;
    sqlite3_value **argv;
    bool failed = false;

    bool isNull(int i) const { return sqlite3_value_type(argv[i]) == SQLITE_NULL; }
    QString text(int i) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        return p ? QString::fromUtf8(p, sqlite3_value_bytes(argv[i])) : QString();
    }
    // A number given as a number or as its text; NULL and the empty text are no value.
    std::optional<double> number(int i)
    {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_value_double(argv[i]);
        default: break;
        }
        const QString t = text(i).trimmed();
        if (t.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok) {
            fail(QStringLiteral("invalid number: ") + t);
            return std::nullopt;
        }
        return v;
    }
    // A date or stamp kept as ISO text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", also with "T" and
    // fractions of a second); anything else is no date.
    QDateTime dateTime(int i) const
    {
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT)
            return {};
        const QString t = text(i).trimmed();
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return {};
        if (t.size() == 10)
            return QDateTime(d, QTime(0, 0));
        if (t.size() < 19 || (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')))
            return {};
        const QTime tm = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
        return tm.isValid() ? QDateTime(d, tm) : QDateTime();
    }
    // Date columns hold exactly "yyyy-MM-dd": read it digit by digit, as these functions run for every
    // row of a list and parsing through QDateTime costs microseconds a call. Other forms take the
    // general path. The parts come back as they are, so a caller that wants only the year and month
    // need not build a QDate and take it apart again; a day that is no date gives false.
    bool dateParts(int i, int &year, int &month, int &day) const
    {
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT)
            return false;
        const auto *p = sqlite3_value_text(argv[i]);
        const int n = sqlite3_value_bytes(argv[i]);
        if (n != 10 || p[4] != '-' || p[7] != '-') {
            const QDate d = dateTime(i).date();
            d.getDate(&year, &month, &day);
            return d.isValid();
        }
        int v[8];
        static constexpr int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
        for (int k = 0; k < 8; ++k) {
            if (p[at[k]] < '0' || p[at[k]] > '9')
                return false;
            v[k] = p[at[k]] - '0';
        }
        year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
        month = v[4] * 10 + v[5];
        day = v[6] * 10 + v[7];
        return QDate::isValid(year, month, day);
    }
    QDate date(int i) const
    {
        int y = 0, m = 0, d = 0;
        return dateParts(i, y, m, d) ? QDate(y, m, d) : QDate();
    }
    // The argument is exactly the text s (bytes as stored, no conversion).
    bool isText(int i, const char *s, int n) const
    {
        return !isNull(i) && sqlite3_value_bytes(argv[i]) == n
               && std::memcmp(sqlite3_value_text(argv[i]), s, size_t(n)) == 0;
    }
    void fail(const QString &message)
    {
        if (!failed)
            sqlite3_result_error(ctx, message.toUtf8().constData(), -1);
        failed = true;
    }
};

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void resultNumber(Args &a, std::optional<double> v)
{
    if (a.failed)
        return;
    if (v)
        sqlite3_result_double(a.ctx, *v);
    else
        sqlite3_result_null(a.ctx);
}

void fnGetDateInChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Args a{ctx, argv};
    int y = 0, m = 0, d = 0;
    if (!a.dateParts(0, y, m, d) || y < 0 || y > 9999) {
        sqlite3_result_null(ctx);
        return;
    }
    const char text[10] = {char('0' + d / 10), char('0' + d % 10), '.', char('0' + m / 10), char('0' + m % 10), '.',
                           char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
    sqlite3_result_text(ctx, text, 10, SQLITE_TRANSIENT);
}

void fnGetDateTimeInChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Args a{ctx, argv};
    const QDateTime d = a.dateTime(0);
    if (d.isValid())
        resultText(ctx, d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    else
        sqlite3_result_null(ctx);
}

// CDbFunctions::orderByAscii on the UTF-8 bytes themselves: digits are single bytes and everything
// else is copied as it is, so no conversion is needed (the lists compute it for every row).
void fnOrderByAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    QByteArray key;
    key.reserve(n + 8);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int i = 0;
    while (i < n) {
        if (!isDigit(text[i])) {
            key += text[i++];
            continue;
        }
        int j = i;
        while (j < n && isDigit(text[j]))
            ++j;
        int start = i;
        while (start < j - 1 && text[start] == '0')
            ++start;
        const int len = j - start;
        if (len < 9)
            key += char('0' + len);
        else
            key += '9' + QByteArray::number(len).rightJustified(2, '0', true);
        key.append(text + start, len);
        i = j;
    }
    sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// CDbFunctions::slovakSortKey on the UTF-8 bytes themselves: a sort by a name runs it for every row of
// the list. ASCII and the two-byte letters of the key's tables are mapped in place (the key is never
// longer than the text) into out, which holds n bytes; the key's length, or -1 for a text with any other
// non-ASCII character, which takes the general path.
int foldUtf8(const unsigned char *p, int n, char *out)
{
    const auto &table = slovakFoldTable();
    int k = 0;
    for (int i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out[k++] = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        const unsigned cp = (b & 0xe0) == 0xc0 && i + 1 < n && (p[i + 1] & 0xc0) == 0x80 ? ((b & 0x1fu) << 6) | (p[i + 1] & 0x3fu) : 0;
        const unsigned char mapped = cp >= 0x80 && cp < table.size() ? table[cp] : 0;
        if (!mapped)
            return -1;
        out[k++] = char(mapped & 0x7f);
        if (mapped & 0x80)
            out[k++] = '\x7f';
        i += 2;
    }
    // "ch" only arises from ASCII letters (a mapped "c" is always followed by DEL).
    for (int i = 0; i + 1 < k; ++i) {
        if (out[i] == 'c' && out[i + 1] == 'h') {
            out[i] = 'h';
            out[++i] = '\x7f';
        }
    }
    return k;
}

void fnSkFold(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    QVarLengthArray<char, 128> key(n);
    const int k = foldUtf8(p, n, key.data());
    if (k < 0)
        resultText(ctx, CDbFunctions::slovakSortKey(QString::fromUtf8(reinterpret_cast<const char *>(p), n)));
    else
        sqlite3_result_text(ctx, key.constData(), k, SQLITE_TRANSIENT);
}

// LOWER and then the REPLACE of each of CDbTriggers::foldedCapitals by its lower case, as
// CDbTriggers::foldedSql writes them, in one pass over the bytes: LOWER folds ASCII only, and no letter
// folded makes another match, so the order of the replacements does not matter.
void fnKeyFold(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    static const QList<std::pair<QByteArray, QByteArray>> folds = [] {
        QList<std::pair<QByteArray, QByteArray>> f;
        for (const QChar c : CDbTriggers::foldedCapitals())
            f.append({QString(c).toUtf8(), QString(c).toLower().toUtf8()});
        return f;
    }();
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    QVarLengthArray<char, 128> out;
    out.reserve(n);
    for (int i = 0; i < n;) {
        const char c = p[i];
        if (c >= 'A' && c <= 'Z') {
            out.append(char(c - 'A' + 'a'));
            ++i;
            continue;
        }
        const auto fold = (uchar(c) < 0x80) ? folds.cend() : std::find_if(folds.cbegin(), folds.cend(), [&](const auto &f) {
            return n - i >= f.first.size() && std::memcmp(p + i, f.first.constData(), size_t(f.first.size())) == 0;
        });
        if (fold == folds.cend()) {
            out.append(c);
            ++i;
        } else {
            out.append(fold->second.constData(), fold->second.size());
            i += int(fold->first.size());
        }
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void fnGetMeno(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Args a{ctx, argv};
    if (a.isNull(0))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, CDbFunctions::getMeno(a.text(0)));
}

void fnGetPriezvisko(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Args a{ctx, argv};
    if (a.isNull(0))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, CDbFunctions::getPriezvisko(a.text(0)));
}

// CDbFunctions::kifizetendo without building dates and the flag's text: the balance reports call it
// for every lease period.
void fnKifizetendo(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Args a{ctx, argv};
    const std::optional<double> sadzba = a.number(4);
    if (a.failed)
        return;
    const char *flag = CMoneyRules::JednorazovyPoplFlag;
    if (a.isText(2, flag, int(std::strlen(flag)))) {
        sqlite3_result_double(ctx, sadzba.value_or(0.0));
        return;
    }
    int yDo = 0, mDo = 0, dDo = 0, yOd = 0, mOd = 0, dOd = 0;
    if (!a.dateParts(0, yDo, mDo, dDo) || !a.dateParts(1, yOd, mOd, dOd)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, sadzba.value_or(0.0) * double(CMoneyRules::pocetRokov(yOd, mOd, yDo, mDo)));
}

void fnDlh2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Args a{ctx, argv};
    const auto skk = a.number(1);
    const auto eur = a.number(2);
    const auto due = a.number(3);
    resultNumber(a, CDbFunctions::dlh2(a.date(0), skk, eur, due));
}

void fnDlh(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Args a{ctx, argv};
    const auto sadzba = a.number(4);
    const auto skk = a.number(5);
    const auto eur = a.number(6);
    const QString flag = a.isNull(7) ? QString() : a.text(7);
    resultNumber(a, CDbFunctions::dlh(a.date(0), a.date(1), a.date(2), a.date(3), sadzba, skk, eur, flag));
}

void fnPredpisVEur(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Args a{ctx, argv};
    const auto predpis = a.number(1);
    resultNumber(a, CDbFunctions::predpisVEur(a.date(0), predpis));
}

void fnFloatToChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Args a{ctx, argv};
    const auto v = a.number(0);
    const auto decimals = a.number(2);
    if (a.failed)
        return;
    if (!v)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, CDbFunctions::floatToChar(*v, decimals ? int(*decimals) : 2));
}

} // namespace

double CDbFunctions::toCents(double value)
{
    return CMoneyRules::toCents(value);
}

void CDbFunctions::appendSlovakSortKey(QByteArrayView utf8, QByteArray &out)
{
    const qsizetype at = out.size();
    out.resize(at + utf8.size());
    const int k = foldUtf8(reinterpret_cast<const unsigned char *>(utf8.data()), int(utf8.size()), out.data() + at);
    if (k >= 0) {
        out.resize(at + k);
        return;
    }
    out.resize(at);
    out += slovakSortKey(QString::fromUtf8(utf8)).toUtf8();
}

QString CDbFunctions::slovakSortKey(const QString &text)
{
    const auto &table = slovakFoldTable();
    const QChar del(0x7f);
    QString key;
    key.reserve(text.size() + 4);
    for (const QChar c : text) {
        const unsigned char mapped = c.unicode() < table.size() ? table[c.unicode()] : 0;
        if (c.unicode() < 0x80) {
            key += c.toLower();
        } else if (mapped) {
            key += QLatin1Char(char(mapped & 0x7f));
            if (mapped & 0x80)
                key += del;
        } else {
            key += c.toLower();
        }
    }
    key.replace(QLatin1String("ch"), QString(QLatin1Char('h')) + del);
    return key;
}

QStringList CDbFunctions::slovakPrefixKeys(const QString &text)
{
    const QString key = slovakSortKey(text);
    if (!key.endsWith(QLatin1Char('c')) || !text.endsWith(QLatin1Char('c'), Qt::CaseInsensitive))
        return {key};
    return {key, key.chopped(1) + slovakSortKey(QStringLiteral("ch"))};
}

QString CDbFunctions::orderByAscii(const QString &text)
{
    QString key;
    key.reserve(text.size() + 4);
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    while (i < n) {
        if (!isDigit(text.at(i))) {
            key += text.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < n && isDigit(text.at(j)))
            ++j;
        qsizetype start = i;
        while (start < j - 1 && text.at(start) == QLatin1Char('0'))
            ++start;
        const qsizetype len = j - start;
        // One digit tells lengths 1 to 8; longer runs get "9" and the length in two digits.
        if (len < 9)
            key += QString::number(len);
        else
            key += QLatin1Char('9') + QString::number(len).rightJustified(2, QLatin1Char('0'), true);
        key += QStringView(text).mid(start, len);
        i = j;
    }
    return key;
}

QString CDbFunctions::getPriezvisko(const QString &fullName)
{
    const QString t = trimSpaces(fullName);
    const qsizetype at = t.lastIndexOf(QLatin1Char(' '));
    return at < 0 ? t : t.mid(at + 1);
}

QString CDbFunctions::getMeno(const QString &fullName)
{
    const QString t = trimSpaces(fullName);
    const qsizetype at = t.lastIndexOf(QLatin1Char(' '));
    return at < 0 ? QString() : trimSpaces(t.left(at));
}

std::optional<double> CDbFunctions::kifizetendo(const QDate &prenajateDo, const QDate &prenajateOd,
                                                const QString &flag, std::optional<double> pracovnaSadzb)
{
    const double sadzba = pracovnaSadzb.value_or(0.0);
    if (CMoneyRules::isJednorazovyPopl(flag))
        return sadzba;
    if (!prenajateDo.isValid() || !prenajateOd.isValid())
        return std::nullopt;
    return CMoneyRules::ennyitKellKifizetni(sadzba, prenajateOd, prenajateDo, false);
}

std::optional<double> CDbFunctions::dlh2(const QDate &vystaveni, std::optional<double> uhradaSkk,
                                         std::optional<double> uhradaEur, std::optional<double> due)
{
    if (!vystaveni.isValid() || !due)
        return std::nullopt;
    return CMoneyRules::zostatok(vystaveni, uhradaSkk.value_or(0.0), uhradaEur.value_or(0.0), *due);
}

std::optional<double> CDbFunctions::dlh(const QDate &asAt, const QDate &prenajateOd, const QDate &prenajateDo,
                                        const QDate &vystaveni, std::optional<double> pracovnaSadzb,
                                        std::optional<double> uhradaSkk, std::optional<double> uhradaEur,
                                        const QString &flag)
{
    if (!asAt.isValid() || !prenajateOd.isValid())
        return std::nullopt;
    const bool oneOff = CMoneyRules::isJednorazovyPopl(flag);
    // A missing end date leaves the yearly fee unknown, as kifizetendo does.
    if (!(asAt < prenajateOd) && !oneOff && !prenajateDo.isValid())
        return std::nullopt;
    return CMoneyRules::zostatokKuDnu(asAt, prenajateOd, prenajateDo, vystaveni, pracovnaSadzb.value_or(0.0),
                                      uhradaSkk.value_or(0.0), uhradaEur.value_or(0.0), oneOff);
}

std::optional<double> CDbFunctions::predpisVEur(const QDate &vystaveni, std::optional<double> predpis)
{
    if (!vystaveni.isValid() || !predpis)
        return std::nullopt;
    return CMoneyRules::predpisVEur(vystaveni, *predpis);
}

QString CDbFunctions::floatToChar(double value, int decimals)
{
    const int d = std::clamp(decimals, 0, 10);
    const double p = std::pow(10.0, d);
    return QString::number(std::nearbyint(value * p) / p + 0.0, 'f', d);
}

void CDbFunctions::registerOn(QSqlDatabase &db)
{
    if (CSqlDialect::engineOf(db) != DbEngine::SQLite)
        return;
    sqlite3 *handle = CSqliteStatement::handleOf(db);
    if (!handle)
        throw CKolvaryException(QStringLiteral("no SQLite handle on the connection >>CDbFunctions.registerOn"));

    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    struct Def {
        const char *name;
        int args;
        Fn fn;
    };
    static const Def defs[] = {
        {"GetDateInCHAR", 1, fnGetDateInChar}, {"GetDateTimeInCHAR", 1, fnGetDateTimeInChar},
        {"OrderByAscii", 1, fnOrderByAscii},   {"kifizetendo", 5, fnKifizetendo},
        {"dlh2", 4, fnDlh2},                   {"dlh", 8, fnDlh},
        {"PredpisVEUR", 2, fnPredpisVEur},     {"FloatToChar", 3, fnFloatToChar},
        {"GetMeno", 1, fnGetMeno},             {"GetPriezvisko", 1, fnGetPriezvisko},
        {"SkFold", 1, fnSkFold},               {"KeyFold", 1, fnKeyFold},
    };
    for (const Def &d : defs) {
        const int rc = sqlite3_create_function_v2(handle, d.name, d.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  d.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            throw CKolvaryException(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" - ") +
                                    QLatin1String(d.name) + QStringLiteral(" >>CDbFunctions.registerOn"));
        }
    }
}

QStringList CDbFunctions::postgresRetiredSignatures()
{
    // dlh without the one-off-fee flag reckoned every period by the yearly fee.
    return {QStringLiteral("dlh(timestamp, timestamp, timestamp, timestamp, text, text, text)"),
            QStringLiteral("dlh(timestamp, timestamp, timestamp, timestamp, double precision, double precision, "
                           "double precision)")};
}

SqlScript CDbFunctions::postgresDefinitions()
{
    // Dates are taken as timestamp: a date column converts to it implicitly, so either may be passed.
    // The same double-precision operations as CMoneyRules, in the same order; the rate, the changeover
    // day and the one-off flag are written in from its constants.
    static const char *const defs[] = {
        // to_char writes the text in one pass, at about half the cost of putting it together from date_part,
        // which reports pay for every date of every row. to_char is only stable, so these are declared stable
        // too: an immutable function is never inlined around a stable call. Years outside 1 to 9999 keep the
        // pieces put together by hand (a year above 9999 cut to four digits, a year before Christ with its
        // sign), where to_char would write them otherwise.
        "CREATE FUNCTION GetDateInCHAR(d timestamp) RETURNS text LANGUAGE sql STABLE AS "
        "$f$ SELECT CASE WHEN d >= '0001-01-01' AND d < '10000-01-01' THEN to_char(d, 'DD.MM.YYYY') "
        "ELSE lpad(date_part('day', d)::int::text, 2, '0') || '.' || lpad(date_part('month', d)::int::text, 2, '0') "
        "|| '.' || lpad(date_part('year', d)::int::text, 4, '0') END $f$",
        "CREATE FUNCTION GetDateTimeInCHAR(d timestamp) RETURNS text LANGUAGE sql STABLE AS "
        "$f$ SELECT CASE WHEN d >= '0001-01-01' AND d < '10000-01-01' THEN to_char(d, 'DD.MM.YYYY HH24:MI:SS') "
        "ELSE GetDateInCHAR(d) || ' ' || lpad(date_part('hour', d)::int::text, 2, '0') || ':' "
        "|| lpad(date_part('minute', d)::int::text, 2, '0') || ':' || lpad(floor(date_part('second', d))::int::text, 2, '0') "
        "END $f$",
        "CREATE FUNCTION OrderByAsciiRuns(s text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$ "
        "DECLARE r text := ''; m text[]; d text; "
        "BEGIN IF s IS NULL THEN RETURN NULL; END IF; "
        "FOR m IN SELECT regexp_matches(s, '[0-9]+|[^0-9]+', 'g') LOOP "
        "IF m[1] ~ '^[0-9]' THEN d := ltrim(m[1], '0'); IF d = '' THEN d := '0'; END IF; "
        "IF length(d) < 9 THEN r := r || length(d)::text || d; "
        "ELSE r := r || '9' || lpad(length(d)::text, 2, '0') || d; END IF; "
        "ELSE r := r || m[1]; END IF; END LOOP; RETURN r; END $f$",
        // The usual shapes (no digits, a number, "number/year") in plain SQL that the planner inlines: the
        // general loop above costs several microseconds a call, and reports call it for every row. The
        // shape is told by what is left once the digits are taken out, which costs a fraction of a
        // regular expression match. A run of one to eight digits reads as an integer, which drops its
        // leading zeros at a third of the cost of trimming them as text.
        "CREATE FUNCTION OrderByAscii(s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE "
        "WHEN s IS NULL THEN NULL ELSE CASE translate(s, '0123456789', '') WHEN s THEN s "
        "WHEN '' THEN CASE WHEN length(s) <= 8 THEN length(s::int::text)::text || s::int::text ELSE OrderByAsciiRuns(s) END "
        "WHEN '/' THEN CASE WHEN strpos(s, '/') BETWEEN 2 AND 9 AND length(s) - strpos(s, '/') BETWEEN 1 AND 8 "
        "THEN length(split_part(s, '/', 1)::int::text)::text || split_part(s, '/', 1)::int::text || '/' "
        "|| length(split_part(s, '/', 2)::int::text)::text || split_part(s, '/', 2)::int::text "
        "ELSE OrderByAsciiRuns(s) END "
        "ELSE OrderByAsciiRuns(s) END END $f$",
        // Whole years in double precision (date_part): extract computes in numeric, three times slower,
        // and the balance reports reckon the fee of every period.
        "CREATE FUNCTION kifizetendo(pdo timestamp, pod timestamp, flag text, vyst timestamp, sadzba double precision) "
        "RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE "
        "WHEN flag = '{jednorazovy}' THEN COALESCE(sadzba, 0) "
        "WHEN pdo IS NULL OR pod IS NULL THEN NULL "
        "ELSE COALESCE(sadzba, 0) * (date_part('year', pdo) - date_part('year', pod) + "
        "CASE WHEN date_part('month', pdo) > date_part('month', pod) THEN 1 ELSE 0 END) END $f$",
        // due appears once (a missing due makes the result missing through the arithmetic), so the planner
        // inlines the function even when due is itself an expression such as the fee rule.
        "CREATE FUNCTION dlh2(vyst timestamp, skk double precision, eur double precision, due double precision) "
        "RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE "
        "WHEN vyst IS NULL THEN NULL "
        "ELSE round((CASE WHEN vyst < {euroOd} THEN COALESCE(skk, 0) + round(COALESCE(eur, 0) * {kurz}) "
        "ELSE COALESCE(eur, 0) + round(COALESCE(skk, 0) / {kurz} * 100) / 100 END - "
        "trunc(due * 100 + 0.5) / 100) * 100) / 100 + 0.0 END $f$",
        "CREATE FUNCTION dlh2(vyst timestamp, skk text, eur text, due text) RETURNS double precision "
        "LANGUAGE sql IMMUTABLE AS $f$ SELECT dlh2(vyst, NULLIF(btrim(skk), '')::double precision, "
        "NULLIF(btrim(eur), '')::double precision, NULLIF(btrim(due), '')::double precision) $f$",
        "CREATE FUNCTION dlh(dt timestamp, od timestamp, pdo timestamp, vyst timestamp, sadzba double precision, "
        "skk double precision, eur double precision, flag text) RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ "
        "SELECT CASE WHEN dt IS NULL OR od IS NULL THEN NULL ELSE dlh2(vyst, skk, eur, "
        "CASE WHEN dt < od THEN 0::double precision ELSE kifizetendo(pdo, od, flag, vyst, sadzba) END) END $f$",
        "CREATE FUNCTION dlh(dt timestamp, od timestamp, pdo timestamp, vyst timestamp, sadzba text, skk text, eur text, "
        "flag text) RETURNS double precision LANGUAGE sql IMMUTABLE AS $f$ SELECT dlh(dt, od, pdo, vyst, "
        "NULLIF(btrim(sadzba), '')::double precision, NULLIF(btrim(skk), '')::double precision, "
        "NULLIF(btrim(eur), '')::double precision, flag) $f$",
        "CREATE FUNCTION PredpisVEUR(vyst timestamp, predpis double precision) RETURNS double precision "
        "LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE WHEN vyst IS NULL OR predpis IS NULL THEN NULL "
        "WHEN vyst < {euroOd} THEN round(predpis / {kurz} * 100) / 100 + 0.0 "
        "ELSE round(predpis * 100) / 100 + 0.0 END $f$",
        "CREATE FUNCTION PredpisVEUR(vyst timestamp, predpis text) RETURNS double precision LANGUAGE sql IMMUTABLE AS "
        "$f$ SELECT PredpisVEUR(vyst, NULLIF(btrim(predpis), '')::double precision) $f$",
        "CREATE FUNCTION FloatToChar(x double precision, w integer, d integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$f$ SELECT CASE WHEN x IS NULL THEN NULL ELSE "
        "round((round(x * power(10::double precision, dd)) / power(10::double precision, dd) + 0.0)::numeric, dd)::text "
        "END FROM (SELECT LEAST(GREATEST(COALESCE(d, 2), 0), 10) AS dd) p $f$",
        // The last word and what stands before it, without a regular expression or a FROM clause, so the
        // planner inlines them: the tenant picker calls both for every tenant.
        "CREATE FUNCTION GetPriezvisko(s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ "
        "SELECT reverse(split_part(reverse(btrim(s, ' ')), ' ', 1)) $f$",
        "CREATE FUNCTION GetMeno(s text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ "
        "SELECT rtrim(left(btrim(s, ' '), length(btrim(s, ' ')) - strpos(reverse(btrim(s, ' ')) || ' ', ' ') + 1), ' ') $f$",
    };
    // None of them reads a table or keeps a state, and each is declared parallel safe: one call to a
    // function without that mark keeps the whole statement from being shared among the server's workers
    // (the debtors and balances reckon every current period through kifizetendo and dlh2), even where
    // the planner then writes the function out in place.
    SqlScript script;
    for (const char *d : defs)
        script << SqlStatement(QString::fromUtf8(d)
                                   .replace(QStringLiteral(" AS $f$"), QStringLiteral(" PARALLEL SAFE AS $f$"))
                                   .replace(QStringLiteral("{kurz}"), CMoneyRules::kurzSqlLiteral())
                                   .replace(QStringLiteral("{euroOd}"), CMoneyRules::datumPrechoduSqlLiteral())
                                   .replace(QStringLiteral("{jednorazovy}"),
                                            QLatin1String(CMoneyRules::JednorazovyPoplFlag)));
    return script;
}
