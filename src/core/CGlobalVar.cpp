/*
 * Holds the program-wide state in one object, reached through instance(), together with fixed
 * lists of table and file names. Nearly all values sit in the single struct m, so reset() can
 * return them to their defaults with one assignment. The mutex stays outside that struct and
 * guards the server time; the other accessors here take no lock. One stored table,
 * adsTableTypHrobovSadzby, is owned and deleted by this object, while the setters of the other two
 * only record the pointer and a flag.
 */
#include "CGlobalVar.h"

#include "CBasedConfig.h"

#include <algorithm>

CGlobalVar::CGlobalVar() = default;

CGlobalVar &CGlobalVar::instance()
{
    static CGlobalVar globalVar;
    return globalVar;
}

void CGlobalVar::SetServerTime(const QDateTime &time)
{
    QMutexLocker lock(&m_clockMutex);
    m.serverTime = time;
}

QDateTime CGlobalVar::GerverTime() const
{
    QMutexLocker lock(&m_clockMutex);
    return m.serverTime;
}

bool CGlobalVar::IsEqualsVersia(const QString &fileName) const
{
    // Both separators are accepted, and the later one wins. Without any, both searches give -1, so
    // mid(0) keeps the whole name.
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString name = fileName.mid(slash + 1);
    // The loop variable is a copy, so removing the dots leaves the stored list unchanged. Version
    // "1.2.3" is compared as "123" right after either prefix; whatever follows in the name is
    // ignored. An empty version list matches nothing.
    for (QString version : m.dovoleneVerzieNaArchiv) {
        version.remove(QLatin1Char('.'));
        if (name.startsWith(getZalohaNamePrepozition() + version, Qt::CaseSensitive)
            || name.startsWith(getOldZalohaNamePrepozition() + version, Qt::CaseSensitive))
            return true;
    }
    return false;
}

void CGlobalVar::setAdsTableGrafHrobMiesta(QObject *table)
{
    m.adsTableGrafHrobMiesta = table;
    m.isAdsTableGrafHrobMiesta = true;
}

void CGlobalVar::setAdsTableGrafZosnuly(QObject *table)
{
    m.adsTableGrafZosnuly = table;
    m.isAdsTableGrafZosnuly = true;
}

void CGlobalVar::setAdsTableTypHrobovSadzby(QObject *table)
{
    // A table stored over an earlier one would otherwise never be freed.
    if (m.adsTableTypHrobovSadzby && m.adsTableTypHrobovSadzby != table)
        delete m.adsTableTypHrobovSadzby.data();
    m.adsTableTypHrobovSadzby = table;
    m.isAdsTableTypHrobovSadzby = true;
}

void CGlobalVar::destroyAdsTableTypHrobovSadzby()
{
    // Deleting a null pointer does nothing, so this may be called repeatedly or before any table
    // was set.
    delete m.adsTableTypHrobovSadzby.data();
    m.adsTableTypHrobovSadzby = nullptr;
    m.isAdsTableTypHrobovSadzby = false;
}

QString CGlobalVar::getUserNameToPelmoDB() const
{
    // The configuration object is built on every call, so a changed path takes effect at the next
    // call. An empty path means the default file.
    return CBasedConfig(m.basegConfigIniFilePath.isEmpty() ? CBasedConfig::defaultFileName() : m.basegConfigIniFilePath)
        .pelmoUserName();
}

QString CGlobalVar::getUserNameToPelmoPassw() const
{
    return CBasedConfig(m.basegConfigIniFilePath.isEmpty() ? CBasedConfig::defaultFileName() : m.basegConfigIniFilePath)
        .pelmoPassword();
}

QStringList CGlobalVar::getTableNames()
{
    // The order is part of the contract: getSuborNames picks its extensions by position, so a name
    // inserted among the first 14 would shift them to the wrong tables.
    return {QStringLiteral("Cintorin"),         QStringLiteral("HroboveMiesta"),    QStringLiteral("Lehota"),
            QStringLiteral("Najomnik"),         QStringLiteral("PlatobneUdaje"),    QStringLiteral("tbControlTrigger"),
            QStringLiteral("tbDataZmluva"),     QStringLiteral("tbOrganizacia"),    QStringLiteral("tbUcetPrijemca"),
            QStringLiteral("tbUsrName"),        QStringLiteral("TypHrobov"),        QStringLiteral("Vypoved"),
            QStringLiteral("Zmluva"),           QStringLiteral("Zosnuly"),          QStringLiteral("tbEOZomr"),
            QStringLiteral("tbEOObyvatelia"),   QStringLiteral("DeleteSynchTables"), QStringLiteral("SynchTables"),
            QStringLiteral("tbBanky"),          QStringLiteral("tbEditedFormular"), QStringLiteral("tbVerzia")};
}

QStringList CGlobalVar::getkotelezoOregTablak()
{
    return {QStringLiteral("Cintorin"), QStringLiteral("HroboveMiesta"), QStringLiteral("Lehota"),
            QStringLiteral("Najomnik"), QStringLiteral("PlatobneUdaje"), QStringLiteral("TypHrobov"),
            QStringLiteral("Vypoved"),  QStringLiteral("Zmluva"),        QStringLiteral("Zosnuly")};
}

QStringList CGlobalVar::getupdatelendoTablak()
{
    return getkotelezoOregTablak() << QStringLiteral("HrobMiestaTlacZmluva") << QStringLiteral("DodatokHrobMiesta");
}

QStringList CGlobalVar::getSuborNames() const
{
    const QStringList t = getTableNames();
    QStringList out;
    const auto add = [&out](const QString &name, std::initializer_list<const char *> extensions) {
        for (const char *ext : extensions)
            out << name + QLatin1String(ext);
    };
    // Each call lists one table's files, here Cintorin.adi, Cintorin.adt and Cintorin.adt.BAK.
    // Tables from index 14 on contribute no files.
    add(t[0], {".adi", ".adt", ".adt.BAK"});
    add(t[1], {".adi", ".adm", ".adt", ".adm.BAK", ".adt.BAK"});
    add(t[2], {".adt", ".adt.BAK"});
    add(t[3], {".adt", ".adt.BAK"});
    add(t[4], {".adi", ".adt", ".adt.BAK"});
    for (int i = 5; i <= 9; ++i)
        add(t[i], {".adt", ".BAK"});
    add(t[10], {".adi", ".adt"});
    for (int i = 11; i <= 13; ++i)
        add(t[i], {".adt"});
    // The dictionary and its companions: the extension changed, as the file system sees it.
    const QString dict = m.dbName;
    // "data.add" gives the base "data" and so "data.ai" and "data.am"; a name without a dot simply
    // gets the extensions appended.
    const qsizetype dot = dict.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? dict.left(dot) : dict;
    out << dict << base + QStringLiteral(".ai") << base + QStringLiteral(".am");
    return out;
}

void CGlobalVar::reset()
{
    // The owned table has to go first, since the assignment below would overwrite its pointer
    // without deleting it. The lock covers the assignment because it replaces the server time too.
    destroyAdsTableTypHrobovSadzby();
    QMutexLocker lock(&m_clockMutex);
    m = State{};
}
