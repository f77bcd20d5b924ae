/*
 * Turns the process arguments into one mode and carries out the modes that need no window. The
 * constructor looks only at the first argument, finds it in a table and keeps either the mode with
 * its remaining arguments or an error text. run() then acts on that stored result: it answers
 * help, version and misuse itself and hands the other modes to CSetup, turning their results into
 * Slovak text and an exit code. The argument count is checked at construction, which is why run()
 * reads m_args by index without testing its size.
 */
#include "CCommandLine.h"

#include "CHomeFolder.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSetup.h"

#include <QTextStream>

namespace {
// One accepted option. The count in arguments leaves out the option itself, and synopsis is the
// line quoted when that count is wrong.
struct ModeSpec {
    const char *option;
    CCommandLine::Mode mode;
    int arguments; // -1: any (ignored)
    const char *synopsis;
};

// Options are compared as whole texts, so the order of the rows does not matter. The counts guard
// the m_args.at(0) and m_args.at(1) calls in run(): a new mode that reads arguments needs its
// exact count here, a case in run() and its own lines in usage(), which is not built from this
// table.
const ModeSpec modes[] = {
    {"--help", CCommandLine::Mode::Help, -1, "kolvary --help"},
    {"-h", CCommandLine::Mode::Help, -1, "kolvary --help"},
    {"--version", CCommandLine::Mode::Version, 0, "kolvary --version"},
    {"--setup", CCommandLine::Mode::Setup, 0, "kolvary --setup"},
    {"--create-remote", CCommandLine::Mode::CreateRemote, 2, "kolvary --create-remote server[:port]/databáza rola"},
    {"--update-remote", CCommandLine::Mode::UpdateRemote, 2, "kolvary --update-remote server[:port]/databáza rola"},
    {"--demo-data", CCommandLine::Mode::DemoData, 1, "kolvary --demo-data IČO"},
};
} // namespace

CCommandLine::CCommandLine(const QStringList &arguments)
{
    // The mode stays Window here, even when a known option follows later: "-style fusion --setup"
    // is not a setup, because only the first argument is compared.
    if (arguments.isEmpty() || !arguments.first().startsWith(QLatin1Char('-')))
        return;
    const QString first = arguments.first();
    for (const ModeSpec &m : modes) {
        if (first != QLatin1String(m.option))
            continue;
        m_args = arguments.mid(1);
        // A count of -1 skips this test. For example "--create-remote host/db" leaves one argument
        // where two are required, so the mode becomes Invalid and the synopsis of that row is
        // shown.
        if (m.arguments >= 0 && m_args.size() != m.arguments) {
            m_mode = Mode::Invalid;
            // The synopsis holds accented letters in UTF-8, unlike the plain ASCII option names,
            // so it cannot be read as Latin-1.
            m_error = QStringLiteral("Nesprávny počet argumentov. Použitie: %1").arg(QString::fromUtf8(m.synopsis));
        } else {
            m_mode = m.mode;
        }
        return;
    }
    // Single-dash options are Qt's own (-platform, -style, ...); a double-dash one we do not know is a typo.
    if (first.startsWith(QLatin1String("--"))) {
        m_mode = Mode::Invalid;
        m_error = QStringLiteral("Neznámy prepínač %1.").arg(first);
    }
}

CCommandLine CCommandLine::fromArgv(int argc, char **argv)
{
    // Starts at 1 to leave out the program name. The bytes of argv are in the encoding of the
    // system's locale, not necessarily UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return CCommandLine(args);
}

QString CCommandLine::usage()
{
    return QStringLiteral(
        "Použitie:\n"
        "  kolvary                          otvorí program\n"
        "  kolvary --setup                  pripraví domovský priečinok a databázu používateľov so správcom admin;\n"
        "                                   heslo správcu vezme z premennej KOLVARY_ADMIN_PASSWORD, inak sa spýta\n"
        "  kolvary --create-remote server[:port]/databáza rola\n"
        "                                   vytvorí databázu organizácie v prázdnej databáze PostgreSQL\n"
        "  kolvary --update-remote server[:port]/databáza rola\n"
        "                                   po inštalácii novej verzie obnoví funkcie a indexy databázy\n"
        "                                   organizácie na serveri PostgreSQL (rola musí byť ich vlastníkom)\n"
        "  kolvary --demo-data IČO          naplní prázdnu databázu organizácie ukážkovými údajmi (obec s 5 cintorínmi,\n"
        "                                   600 hrobovými miestami, 360 zmluvami), aby sa dal program vyskúšať\n"
        "  kolvary --version                vypíše verziu programu\n"
        "  kolvary --help                   vypíše tento návod\n"
        "Domovský priečinok: $KOLVARY_HOME, inak $XDG_DATA_HOME/kolvary (~/.local/share/kolvary).\n");
}

int CCommandLine::run(QTextStream &out, QTextStream &err) const
{
    // The first four modes finish inside the switch; the others break out to the shared try block,
    // so that their exceptions end in one place.
    switch (m_mode) {
    case Mode::Window:
        // Nothing is done for the window here; the caller tells this 0 from a finished mode with
        // opensWindow().
        return 0;
    case Mode::Help:
        out << usage();
        return 0;
    case Mode::Version:
        out << "kolvary " << CService::GetAppVersion() << '\n';
        return 0;
    case Mode::Invalid:
        err << m_error << "\n\n" << usage();
        return 2;
    case Mode::Setup:
    case Mode::CreateRemote:
    case Mode::UpdateRemote:
    case Mode::DemoData:
        break;
    }
    try {
        if (m_mode == Mode::Setup) {
            CSetup setup(CHomeFolder::path());
            const QStringList created = setup.run(&CSetup::passwordFromEnvironmentOrTerminal);
            for (const QString &note : setup.notes())
                out << note << '\n';
            for (const QString &made : created)
                out << QStringLiteral("Vytvorené: ") << made << '\n';
            // Said only when the run neither created anything nor left a note, so a repeated setup
            // still prints an answer.
            if (created.isEmpty() && setup.notes().isEmpty())
                out << QStringLiteral("Domovský priečinok %1 je pripravený; nič nebolo treba meniť.").arg(CHomeFolder::path()) << '\n';
        } else if (m_mode == Mode::DemoData) {
            const qint64 rows = CSetup(CHomeFolder::path()).addSampleData(m_args.at(0));
            out << QStringLiteral("Do databázy organizácie %1 boli pridané ukážkové údaje (%2 záznamov).").arg(m_args.at(0)).arg(rows)
                << '\n';
        } else if (m_mode == Mode::CreateRemote) {
            CSetup::createRemoteOrganisation(m_args.at(0), m_args.at(1), &CSetup::serverPasswordFromTerminal);
            out << QStringLiteral("Databáza organizácie bola vytvorená: %1").arg(m_args.at(0)) << '\n';
        } else {
            // The summary names what was renewed or added, kind by kind. A kind with an empty list
            // is printed as "žiadne" or "bez zmeny", so the line keeps its shape.
            const CPostgresSchemaUpdate::Summary done =
                CSetup::updateRemoteOrganisation(m_args.at(0), m_args.at(1), &CSetup::serverPasswordFromTerminal);
            if (!done.changed())
                out << QStringLiteral("Databáza organizácie %1 je aktuálna; nič nebolo treba meniť.").arg(m_args.at(0)) << '\n';
            else
                out << QStringLiteral("Databáza organizácie %1 bola aktualizovaná. Obnovené funkcie: %2. Nové indexy: %3. "
                                      "Nové pohľady: %4. Sledovanie zmien: %5.")
                           .arg(m_args.at(0), done.functions.isEmpty() ? QStringLiteral("žiadne") : done.functions.join(QStringLiteral(", ")),
                                done.indexes.isEmpty() ? QStringLiteral("žiadne") : done.indexes.join(QStringLiteral(", ")),
                                done.views.isEmpty() ? QStringLiteral("žiadne") : done.views.join(QStringLiteral(", ")),
                                done.triggers.isEmpty() ? QStringLiteral("bez zmeny") : done.triggers.join(QStringLiteral(", ")))
                    << '\n';
        }
        return 0;
    } catch (const std::exception &e) {
        // Lines already written to out stay there; the cause goes to err and the exit code tells a
        // script that the mode failed.
        err << CKolvaryException::messageOf(e) << '\n';
        return 1;
    }
}
