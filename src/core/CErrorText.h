#pragma once

#include <QList>
#include <QString>

struct TErroTextFromCSV {
    int kod = -1;
    QString text;
};

// The numbered user messages, read once from "CSV/ErroTextRiesenie.csv" below the home folder:
// a header line, then "number;text" per line. The file is UTF-8; a file that is not valid UTF-8 is
// read as Windows-1250 (older installations). A missing file leaves the catalogue empty.
class CErrorText {
public:
    // Loads the file; throws CKolvaryException ("CErrorText.readErrorTextExcel ...") after logging
    // the failure when the file exists but cannot be read or holds no numbered message at all.
    explicit CErrorText(const QString &csvFile = fileName(), const QString &logFile = {});

    // The program's one catalogue, loaded at first use.
    static const CErrorText &instance();
    static QString fileName();

    // The text of the first entry with that number. A message is never shown empty: a number the file
    // lacks, or gives no text, yields missingText (numbers below 1 yield the empty text).
    QString getErrorMsg(int kod) const;
    // A number's later wording: the text of its entry-th entry (0 the first, as getErrorMsg gives), for a
    // message told in two ways (53: a record another user holds now, or took while the connection was
    // lost). A file without that entry gives the first one's text.
    QString getErrorMsg(int kod, int entry) const;
    static QString missingText(int kod);
    // The built-in text shown when the file cannot be used, naming it (the program does not come up).
    static QString unreadableText(const QString &csvFile);
    const QList<TErroTextFromCSV> &entries() const { return m_entries; }

    // Parses the file's decoded content (the first line is the header).
    static QList<TErroTextFromCSV> parse(const QString &content);

private:
    void readErrorTextExcel(const QString &csvFile, const QString &logFile);
    QList<TErroTextFromCSV> m_entries;
};
