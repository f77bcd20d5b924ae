#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The command line of "kolvary", read before any window or display is needed. With no argument the
// program opens its window; the modes below run without one and end the process:
//   --help, --version                      usage or version, exit 0
//   --setup                                lays out the home folder and the users' database
//   --create-remote server[:port]/db role  creates an organisation's schema on a PostgreSQL server
//   --update-remote server[:port]/db role  brings such a schema up to this version (functions, indexes)
//   --demo-data ICO                        fills an organisation's empty local database with a sample village
// A mode with the wrong number of arguments, or an unknown "--" option, prints the usage and exits 2.
// Options Qt reads itself ("-platform offscreen", "-style ...") pass to the window.
class CCommandLine {
public:
    enum class Mode { Window, Help, Version, Setup, CreateRemote, UpdateRemote, DemoData, Invalid };

    // arguments: the program's arguments without its name.
    explicit CCommandLine(const QStringList &arguments);
    static CCommandLine fromArgv(int argc, char **argv);

    Mode mode() const { return m_mode; }
    bool opensWindow() const { return m_mode == Mode::Window; }

    // Runs a mode without a window and returns the process's exit code: 0 done, 1 failed, 2 misused.
    int run(QTextStream &out, QTextStream &err) const;

    static QString usage();

private:
    Mode m_mode = Mode::Window;
    QStringList m_args; // the mode's own arguments
    QString m_error;
};
