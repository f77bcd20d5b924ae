#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary home folder: $KOLVARY_HOME points at it while the object lives and gets its
// previous value (or none) back afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    // The bytes of a file below the home; empty when it cannot be read.
    QByteArray read(const QString &relative) const;
    // Writes a file below the home, creating its folders; false when it cannot be written.
    bool write(const QString &relative, const QByteArray &bytes) const;
    // Copies a file the program ships (data/<relative> in the source tree) to the same place below the
    // home, e.g. "CSV/ErroTextRiesenie.csv" for the message texts; false when it cannot be copied.
    bool installShipped(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
