#pragma once

#include <QString>
#include <QStringList>

// The system's INI files (INI/BasedConfig.ini, INI/DBConn.ini, INI/Settings.ini, ...) in the
// format the older Windows versions wrote them: "[Section]" lines, "key=value" lines, no quoting or
// escaping, CR LF line ends. Section and key names are matched without regard to letter case and
// the first occurrence wins. Lines we do not change (comments, ordering, spacing, unknown keys) are
// written back exactly as they were read.
//
// Reading: UTF-8 when the file is valid UTF-8, otherwise Windows-1250 (files of older
// installations). Writing: always UTF-8, atomically, so a crash never leaves half a file.
//
// Changes are made in memory; save() writes them.
class CIniFile {
public:
    // Reads the file; a missing file is an empty INI file. Throws CKolvaryException when the file
    // exists but cannot be read.
    explicit CIniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }
    // Whether the file existed when it was read.
    bool existed() const { return m_existed; }
    // Whether the file was not valid UTF-8 and was read as Windows-1250.
    bool readAsLegacy() const { return m_legacy; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The text read as a whole number; defaultValue when missing or not a number.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // On only when the value is exactly "True".
    bool readTrue(const QString &section, const QString &key) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Replaces the value of an existing key in place (keeping the key's spelling), else adds the
    // key at the end of its section, else adds the section at the end of the file. Throws
    // CKolvaryException for a name or value that cannot be written on one line.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value); // "True" / "False"
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Files with one section per setting and the single key "value".
    QString readValue(const QString &section, const QString &defaultValue = {}) const
    {
        return readString(section, valueKey(), defaultValue);
    }
    void writeValue(const QString &section, const QString &value) { writeString(section, valueKey(), value); }
    static QString valueKey() { return QStringLiteral("value"); }

    // Writes the file atomically (creating its folder). Throws CKolvaryException on failure.
    void save() const;
    // The bytes save() would write.
    QByteArray toBytes() const;

    // The rule of the logical settings: only the exact text "True" is on.
    static bool isTrue(const QString &value) { return value == trueText(); }
    static QString trueText() { return QStringLiteral("True"); }
    static QString falseText() { return QStringLiteral("False"); }

private:
    struct Range {
        qsizetype header = -1; // line of "[Section]", -1 when the section is missing
        qsizetype end = -1;    // first line after the section
    };
    Range findSection(const QString &section) const;
    qsizetype findKey(const Range &range, const QString &key) const;
    static bool parseSection(const QString &line, QString *name);
    static bool parseKey(const QString &line, QString *key, QString *value);

    QString m_fileName;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\r\n");
    bool m_finalEol = true;
    bool m_bom = false;
    bool m_existed = false;
    bool m_legacy = false;
};
