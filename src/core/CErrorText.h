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
    // the failure when the file exists but cannot be read.
    explicit CErrorText(const QString &csvFile = fileName(), const QString &logFile = {});

    // The program's one catalogue, loaded at first use.
    static const CErrorText &instance();
    static QString fileName();

    // The text of the first entry with that number; empty when there is none.
    QString getErrorMsg(int kod) const;
    const QList<TErroTextFromCSV> &entries() const { return m_entries; }

    // Parses the file's decoded content (the first line is the header).
    static QList<TErroTextFromCSV> parse(const QString &content);

private:
    void readErrorTextExcel(const QString &csvFile, const QString &logFile);
    QList<TErroTextFromCSV> m_entries;
};
