#pragma once

#include <QList>
#include <QString>
#include <optional>

// The organisations of the installation, from INI/Organizacie.csv: a header line, then
// "ICO;Nazov;Okres;KodObce" per organisation. The file is UTF-8 (Windows-1250 from older
// installations is read too). Rows whose ICO is not 1 to 8 digits, and repeats of an ICO already
// read, are skipped: the ICO names folders and files.
class COrganizacie {
public:
    struct Organizacia {
        QString ico;
        QString nazov;
        QString okres;
        QString kodObce;
        bool operator==(const Organizacia &) const = default;
    };

    // Home folder + "INI/Organizacie.csv".
    static QString defaultFileName();
    // The organisations in file order; a missing file gives none. Throws CKolvaryException when
    // the file exists but cannot be read.
    static QList<Organizacia> load(const QString &fileName = defaultFileName());
    static std::optional<Organizacia> find(const QList<Organizacia> &list, const QString &ico);
    // An ICO that may name a folder or file: 1 to 8 ASCII digits.
    static bool isValidIco(const QString &ico);
};
