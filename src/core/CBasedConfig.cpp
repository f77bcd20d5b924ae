/*
 * Maps each setting to a section and key of one INI file and turns its text into typed values.
 * Reading and writing both go through section() and key(), so they meet at the same entry. The
 * typed readers differ in strictness: the numeric ones fall back on bad text, while importZEO()
 * throws.
 */
#include "CBasedConfig.h"

#include "CHomeFolder.h"
#include "CKolvaryException.h"

CBasedConfig::CBasedConfig(const QString &fileName) : m_ini(fileName) {}

QString CBasedConfig::defaultFileName()
{
    return CHomeFolder::filePath(QStringLiteral("INI/BasedConfig.ini"));
}

QString CBasedConfig::section(Setting s)
{
    // With no default label, compilers can warn when a new setting lacks a case; the empty return
    // below serves only values outside the enum.
    switch (s) {
    case LehotaSplatnost: return QStringLiteral("LehotaSplatnost");
    case ArchivaciaWithStart: return QStringLiteral("ArchivaciaWithStart");
    case TleciaDoba: return QStringLiteral("TleciaDoba");
    case OznNeuhrZml: return QStringLiteral("OznNeuhrZml");
    case OznPredUkonObd: return QStringLiteral("OznPredUkonObd");
    case RucnaSynchUdajov: return QStringLiteral("RucnaSynchUdajov");
    case JednoRazPopl: return QStringLiteral("JednoRazPopl");
    case ImportZEO: return QStringLiteral("ImportZEO");
    case ImportZPelmo: return QStringLiteral("ImportZPelmo");
    case SposPlatNaZml: return QStringLiteral("SposPlatNaZml");
    case UpdateViaInternet: return QStringLiteral("UpdateViaInternet");
    case PelmoUserName: return QStringLiteral("PelmoUserName");
    case PelmoPassw: return QStringLiteral("PelmoPassw");
    }
    return {};
}

QString CBasedConfig::key(Setting s)
{
    return s == ImportZPelmo ? QStringLiteral("adsini") : CIniFile::valueKey();
}

bool CBasedConfig::isLogical(Setting s)
{
    switch (s) {
    case ArchivaciaWithStart:
    case OznNeuhrZml:
    case OznPredUkonObd:
    case RucnaSynchUdajov:
    case JednoRazPopl:
    case ImportZEO:
    case SposPlatNaZml:
    case UpdateViaInternet:
        return true;
    // A new logical setting missing from the cases above counts as text, so setText() would store
    // its blank value unchanged.
    default:
        return false;
    }
}

const QList<CBasedConfig::Setting> &CBasedConfig::windowSettings()
{
    // The two Pelmo login settings are left out. The list is static, so the returned reference
    // stays valid.
    static const QList<Setting> order{LehotaSplatnost, ArchivaciaWithStart, TleciaDoba,   OznNeuhrZml,
                                      OznPredUkonObd,  RucnaSynchUdajov,    JednoRazPopl, ImportZEO,
                                      ImportZPelmo,    SposPlatNaZml,       UpdateViaInternet};
    return order;
}

QString CBasedConfig::defaultText(Setting s)
{
    if (isLogical(s))
        return CIniFile::falseText();
    if (s == LehotaSplatnost)
        return QStringLiteral("0");
    return {};
}

QString CBasedConfig::text(Setting s) const
{
    return m_ini.readString(section(s), key(s));
}

void CBasedConfig::setText(Setting s, const QString &value)
{
    // A blank ImportZEO is stored as false text, a blank TleciaDoba stays blank. Trimming serves
    // only the test; other values are passed on as given.
    m_ini.writeString(section(s), key(s), isLogical(s) && value.trimmed().isEmpty() ? CIniFile::falseText() : value);
}

int CBasedConfig::lehotaSplatnost() const
{
    bool ok = false;
    const int days = text(LehotaSplatnost).toInt(&ok);
    // The whole text must be a number: "14" gives 14, "14 days" gives 0, and "-5" passes through
    // as -5.
    return ok ? days : 0;
}

std::optional<int> CBasedConfig::tleciaDoba() const
{
    bool ok = false;
    const int years = text(TleciaDoba).toInt(&ok);
    // A stored "0" gives 0, which callers can tell apart from none.
    return ok ? std::optional<int>(years) : std::nullopt;
}

bool CBasedConfig::sposPlatNaZml() const
{
    return text(SposPlatNaZml).compare(CIniFile::trueText(), Qt::CaseInsensitive) == 0;
}

bool CBasedConfig::importZEO() const
{
    const QString v = text(ImportZEO);
    if (v.isEmpty() || v.compare(CIniFile::falseText(), Qt::CaseInsensitive) == 0)
        return false;
    if (v.compare(CIniFile::trueText(), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (ok)
        return number != 0.0;
    throw CKolvaryException(QStringLiteral("'%1' is not a valid boolean value").arg(v), QStringLiteral("EConvertError"));
}
