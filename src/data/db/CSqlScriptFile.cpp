/*
 * Reads a script whole and cuts it into trimmed statements without their closing semicolons.
 */
#include "CSqlScriptFile.h"

#include "CKolvaryException.h"

#include <QFile>
#include <QRegularExpression>

QStringList CSqlScriptFile::split(const QString &text)
{
    QStringList statements;
    QString current;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        current += line + QLatin1Char('\n');
        // Blanks after the semicolon are ignored, but other text is not: "a; -- x" ends nothing
        // and runs on into the next line.
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            QString st = current.trimmed();
            st.chop(1);
            if (!st.trimmed().isEmpty())
                statements << st.trimmed();
            current.clear();
        }
    }
    // Text after the last semicolon still counts as a statement.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QStringList CSqlScriptFile::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CKolvaryException(file.errorString() + QStringLiteral(": ") + fileName, QStringLiteral("EFOpenError"));
    return split(QString::fromUtf8(file.readAll()));
}
