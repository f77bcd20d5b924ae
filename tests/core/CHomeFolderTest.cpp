/*
 * Checks which folder the program takes as its home for different settings of KOLVARY_HOME and
 * XDG_DATA_HOME. Each case of the table sets or removes both variables through EnvValue objects,
 * which put the former state back at the end of the loop pass.
 */
#include "CHomeFolder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class EnvValue {
public:
    EnvValue(const char *name, std::optional<QByteArray> value) : m_name(name)
    {
        // Asked separately because qgetenv returns an empty array both for an unset variable and
        // for an empty one.
        m_had = qEnvironmentVariableIsSet(name);
        m_previous = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvValue()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *m_name;
    QByteArray m_previous;
    bool m_had = false;
};

TEST(CHomeFolder, IsAlwaysAbsoluteAndARelativeXdgDataHomeIsIgnored)
{
    const QString defaultHome = QDir::homePath() + "/.local/share/kolvary";
    struct Case {
        std::optional<QByteArray> kolvaryHome;
        std::optional<QByteArray> xdgDataHome;
        QString expected;
    };
    // KOLVARY_HOME wins over XDG_DATA_HOME. If relative, it is resolved against the current
    // folder, and a closing slash is dropped. An empty XDG_DATA_HOME counts as unset.
    const QList<Case> cases{
        {std::nullopt, QByteArray("relative/path"), defaultHome},
        {std::nullopt, QByteArray("./data"), defaultHome},
        {std::nullopt, QByteArray("/srv/xdg"), "/srv/xdg/kolvary"},
        {std::nullopt, std::nullopt, defaultHome},
        {std::nullopt, QByteArray(""), defaultHome},
        {QByteArray("rel/home"), QByteArray("/srv/xdg"), QDir::current().absoluteFilePath("rel/home")},
        {QByteArray("/opt/kolvary/"), QByteArray("relative/path"), "/opt/kolvary"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("<unset>").toStdString() + " / " + c.kolvaryHome.value_or("<unset>").toStdString());
        EnvValue kolvary("KOLVARY_HOME", c.kolvaryHome);
        EnvValue xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(CHomeFolder::path(), c.expected);
        EXPECT_TRUE(QDir::isAbsolutePath(CHomeFolder::path()));
        EXPECT_EQ(CHomeFolder::filePath("Database2/12345678"), c.expected + "/Database2/12345678");
    }
}

} // namespace
