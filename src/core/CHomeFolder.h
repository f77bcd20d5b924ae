#pragma once

#include <QString>

// The program's writable home folder, always absolute: $KOLVARY_HOME (made absolute), else
// $XDG_DATA_HOME/kolvary when that value is absolute, else ~/.local/share/kolvary. Every relative path
// of the system ("INI/BasedConfig.ini", "CSV/ErroTextRiesenie.csv", "Database/<ICO>/...") lies below it.
class CHomeFolder {
public:
    static QString path();
    // Absolute path of a relative path below the home folder ("/" separators).
    static QString filePath(const QString &relative);
};
