#include "CHelpFile.h"
#include "CWebBrowser.h"
#include "ModalAnswer.h"
#include "TFErrorMsg.h"
#include "TempHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A PATH holding only the desktop's tools the test gives, each a small script; BROWSER unset. Both
// come back when the object goes.
class FakeDesktop {
public:
    FakeDesktop()
        : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        qputenv("PATH", QFile::encodeName(m_dir.path()));
        qunsetenv("BROWSER");
    }
    ~FakeDesktop()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
    }
    void tool(const QString &name, const QByteArray &script) const
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path, m_browser;
    bool m_hadBrowser;
};

} // namespace

// Whether a browser is set is asked of the desktop: its default for the address's kind, or $BROWSER.
TEST(WebBrowser, IsFoundOnlyWhereTheDesktopHasOne)
{
    const QUrl web(QStringLiteral("https://example.org/aktualizacie"));
    const QUrl page = QUrl::fromLocalFile(QStringLiteral("/tmp/pomocnik.html"));
    {
        FakeDesktop desktop;
        EXPECT_FALSE(CWebBrowser::isAvailable(web)) << "no opener at all";
        desktop.tool(QStringLiteral("xdg-open"), "exit 0");
        desktop.tool(QStringLiteral("xdg-mime"), "exit 0");
        EXPECT_FALSE(CWebBrowser::isAvailable(web)) << "no default browser";
        EXPECT_FALSE(CWebBrowser::isAvailable(page));
        desktop.tool(QStringLiteral("xdg-mime"), "[ \"$3\" = text/html ] && echo firefox-esr.desktop; exit 0");
        EXPECT_TRUE(CWebBrowser::isAvailable(page));
        EXPECT_FALSE(CWebBrowser::isAvailable(web)) << "a viewer of pages, but nothing for web addresses";
        desktop.tool(QStringLiteral("xdg-mime"), "echo firefox-esr.desktop");
        EXPECT_TRUE(CWebBrowser::isAvailable(web));
    }
    FakeDesktop bare;
    qputenv("BROWSER", "lynx");
    EXPECT_TRUE(CWebBrowser::isAvailable(web));
    qunsetenv("BROWSER");
}

// Help without a browser is not a silent nothing: the window says so and where the page is.
TEST(WebBrowser, HelpWithoutABrowserSaysSo)
{
    TempHome home;
    ASSERT_TRUE(home.write(QStringLiteral("Help/1.html"), "<html><body>Pomocník</body></html>"));
    FakeDesktop desktop;
    desktop.tool(QStringLiteral("xdg-open"), "exit 0");
    desktop.tool(QStringLiteral("xdg-mime"), "exit 0");
    QString shown;
    ModalAnswer<TFErrorMsg> answer([&](TFErrorMsg *w) {
        shown = w->labelText();
        w->close();
    });
    CHelpFile::open(1);
    EXPECT_TRUE(shown.contains(QStringLiteral("nie je nastavený webový prehliadač"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(home.filePath(QStringLiteral("Help/1.html")))) << shown.toStdString();
}
