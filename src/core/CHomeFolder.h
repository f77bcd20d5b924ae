#pragma once

#include <QString>

// The program's writable home folder: $KOLVARY_HOME, else $XDG_DATA_HOME/kolvary (usually
// ~/.local/share/kolvary). Every relative path of the system ("INI/BasedConfig.ini",
// "CSV/ErroTextRiesenie.csv", "Database/<ICO>/...") lies below it.
class CHomeFolder {
public:
    static QString path();
    // Absolute path of a relative path below the home folder ("/" separators).
    static QString filePath(const QString &relative);
};
