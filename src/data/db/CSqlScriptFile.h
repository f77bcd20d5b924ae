#pragma once

#include <QString>
#include <QStringList>

// SQL script files shipped with an installation (table definitions, update scripts): a statement
// ends with ";" at the end of a line, so a ";" inside a line (in a text value) never splits one.
class CSqlScriptFile {
public:
    static QStringList split(const QString &text);
    // The statements of a UTF-8 file. Throws CKolvaryException when it cannot be read.
    static QStringList load(const QString &fileName);
};
