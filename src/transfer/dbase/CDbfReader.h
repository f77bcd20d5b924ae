#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>

// Reads the dBASE tables of the DOS version (dBASE III/IV, FoxPro layouts): field types C, N, F, D,
// L and M with the memo file (.DBT or .FPT). Deleted rows are skipped; texts are trimmed and decoded
// with the code page of the header's language byte (CP852 when it names none).
//
// The whole file is checked before any row is read: a truncated or inconsistent file (header, field
// table, record length, a memo block outside its file) is refused with CKolvaryException, and no
// value is ever read from outside the file's bytes.
class CDbfReader {
public:
    struct Field {
        QString name;
        char type = 'C';
        int length = 0;
        int decimals = 0;
        int offset = 0; // within the record, after the deletion flag
    };

    // Opens <folder>/<baseName>.DBF, the name and extension matched without regard to letter case,
    // with its memo file when the table has memo fields.
    static CDbfReader open(const QString &folder, const QString &baseName);
    // The file in folder whose name equals name without regard to letter case; empty when none.
    static QString findFile(const QString &folder, const QString &name);
    // A table from its bytes (and its memo file's). memoIsFoxPro: the memo file is an .FPT.
    static CDbfReader fromBytes(QByteArray dbf, QByteArray memo = {}, bool memoIsFoxPro = false);

    const QList<Field> &fields() const { return m_fields; }
    // Index of a field by name, without regard to letter case; -1 when missing.
    int fieldIndex(const QString &name) const;
    // Rows in the file, deleted ones included.
    qsizetype recordCount() const { return m_count; }
    const char *codePage() const { return m_codePage; }

    // Moves to the next row that is not deleted; false after the last.
    bool next();
    // The value's text form: texts trimmed; numbers as written ("12.50"); dates "dd.MM.yyyy" (empty
    // when not a date); logical values "True", "False" or empty; memo texts whole. Empty for an
    // unknown field.
    QString text(int field) const;
    QString text(const QString &name) const { return text(fieldIndex(name)); }
    QDate date(const QString &name) const;

private:
    CDbfReader() = default;
    void parse();
    QString decode(const char *data, qsizetype size) const;
    QString memo(const QByteArray &raw) const;

    QByteArray m_dbf;
    QByteArray m_memo;
    bool m_foxMemo = false;
    QList<Field> m_fields;
    qsizetype m_count = 0;
    qsizetype m_headerLength = 0;
    qsizetype m_recordLength = 0;
    qsizetype m_row = -1;
    const char *m_codePage = "CP852";
    std::array<QChar, 256> m_chars{};
    mutable QHash<QByteArray, QString> m_otherDates; // date fields not of eight digits, by their bytes
};
