#pragma once

#include <QString>

// Starting the self-update program after a sign-in, when the setting UpdateViaInternet is "True".
// The marker INI/UpdateVersion.ini ([updated] value) says whether an update was installed since: only
// "False" (or no marker) starts the program; any other value deletes the marker and starts nothing.
// The program runs from the program folder by its full path (UpdateViaInternet/Tovanel); it is handed
// the program folder in PathToExe.ini inside a private folder (mode 0700) made for this start.
class CSelfUpdate {
public:
    enum class Outcome { Off, MarkerCleared, NotInstalled, Started, StartFailed };

    CSelfUpdate(QString homePath, QString programFolder);

    static QString programRelativePath() { return QStringLiteral("UpdateViaInternet/Tovanel"); }
    QString programPath() const;

    // Runs the rule; workFolder receives the private folder of a start.
    Outcome run(bool updateViaInternet, QString *workFolder = nullptr) const;

private:
    QString m_home;
    QString m_programFolder;
};
