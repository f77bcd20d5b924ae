#pragma once

#include <QString>

// Vestrel's own settings object. Vestrel's folder is the home folder, as for the main program:
// it holds InstallPath.ini (section [Path], key Value: the installation folder, normally the home
// folder itself), the letter-template database Database/Default/DBformularOznamONedopl.add, the
// optional scripts SQL/sql.txt and SQL/sql2.txt, INI/Vestrel.ini ([StepWait] value: the pause that
// keeps each step visible, 1500 ms) and, in its folder VestrelLog, the trace files.
class CUpdateSettings {
public:
    explicit CUpdateSettings(QString programFolder);

    const QString &programFolder() const { return m_programFolder; }
    QString programFile(const QString &relative) const;
    // The folder of the trace files ("11", "1lofFile", "1adsq", "1reindexTDMDefault", "Error.txt"), kept
    // apart so that they do not litter the home folder.
    QString traceFolder() const { return programFile(QStringLiteral("VestrelLog")); }
    QString traceFile(const QString &name) const { return traceFolder() + QLatin1Char('/') + name; }
    // [Path] Value of InstallPath.ini in the program folder; empty when the file or key is missing.
    QString getInstallPath() const;
    QString templateDatabase() const { return programFile(QStringLiteral("Database/Default/DBformularOznamONedopl.add")); }
    int stepWaitMs() const;

    static QString getRootDBFolderName() { return QStringLiteral("Database"); }
    static QString getTempFolderToCopyDatabase() { return QStringLiteral("Database2"); }
    // The result file below the installation folder.
    static QString resultFile() { return QStringLiteral("tempDir/UpdateDB/InstallPath.ini"); }

    void setTxtIco(const QString &ico) { m_txtIco = ico; }
    QString getTxtIco() const { return m_txtIco; }
    void setdbFolderName(const QString &name) { m_dbFolderName = name; }
    QString getdbFolderName() const { return m_dbFolderName; }

private:
    QString m_programFolder;
    QString m_txtIco;
    QString m_dbFolderName;
};
