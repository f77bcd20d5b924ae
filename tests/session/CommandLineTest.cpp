/*
 * Checks how a list of arguments is turned into a mode, and what running that mode prints and
 * returns. One table drives it: each row's arguments build a command line whose mode is compared
 * first, and rows that open no window are then run against two strings standing in for the output
 * and the error output.
 */
#include "CCommandLine.h"

#include <QTextStream>
#include <gtest/gtest.h>

using Mode = CCommandLine::Mode;

TEST(CommandLine, ModesAndTheirMisuse)
{
    struct Case {
        QStringList args;
        Mode mode;
        int exitCode;
        QString out; // a part of what is printed on the output
        QString err; // and on the error output
    };
    // A single-dash "-platform offscreen" still opens the window, while the unknown "--seutp" is
    // misuse with exit code 2. "--create-remote" is refused with none, one or three values after
    // it.
    const Case cases[] = {
        {{}, Mode::Window, 0, {}, {}},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, Mode::Window, 0, {}, {}},
        {{QStringLiteral("--help")}, Mode::Help, 0, QStringLiteral("KOLVARY_ADMIN_PASSWORD"), {}},
        {{QStringLiteral("-h")}, Mode::Help, 0, QStringLiteral("kolvary --create-remote server[:port]/databáza rola"), {}},
        {{QStringLiteral("--version")}, Mode::Version, 0, QStringLiteral("kolvary " KOLVARY_VERSION "\n"), {}},
        {{QStringLiteral("--version"), QStringLiteral("x")}, Mode::Invalid, 2, {}, QStringLiteral("Použitie: kolvary --version")},
        {{QStringLiteral("--setup"), QStringLiteral("x")}, Mode::Invalid, 2, {}, QStringLiteral("Použitie: kolvary --setup")},
        {{QStringLiteral("--create-remote"), QStringLiteral("host/db")}, Mode::Invalid, 2, {},
         QStringLiteral("Použitie: kolvary --create-remote server[:port]/databáza rola")},
        {{QStringLiteral("--create-remote")}, Mode::Invalid, 2, {}, QStringLiteral("Nesprávny počet argumentov")},
        {{QStringLiteral("--create-remote"), QStringLiteral("a/b"), QStringLiteral("r"), QStringLiteral("x")}, Mode::Invalid, 2, {},
         QStringLiteral("Nesprávny počet argumentov")},
        {{QStringLiteral("--demo-data")}, Mode::Invalid, 2, {}, QStringLiteral("Použitie: kolvary --demo-data IČO")},
        {{QStringLiteral("--seutp")}, Mode::Invalid, 2, {}, QStringLiteral("Neznámy prepínač --seutp")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CCommandLine line(c.args);
        EXPECT_EQ(line.mode(), c.mode);
        EXPECT_EQ(line.opensWindow(), c.mode == Mode::Window);
        // A window row ends here, so its exit code and texts are never compared.
        if (c.mode == Mode::Window)
            continue;
        QString out, err;
        QTextStream o(&out), e(&err);
        EXPECT_EQ(line.run(o, e), c.exitCode);
        o.flush();
        e.flush();
        // An empty expected text is contained in any string, so such a row checks nothing here.
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        // Misuse shows the whole usage after the reason, on the error output only.
        if (c.mode == Mode::Invalid) {
            // Needed because the empty expected text above would let stray output pass.
            EXPECT_TRUE(out.isEmpty());
            EXPECT_TRUE(err.contains(CCommandLine::usage()));
        }
    }
}
