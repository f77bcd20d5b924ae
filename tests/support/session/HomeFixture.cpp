#include "HomeFixture.h"

#include "CGlobalVar.h"
#include "CSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString HomeFixture::adminPassword = QStringLiteral("Správca-123");

void HomeFixture::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    m_previousHome = qgetenv("KOLVARY_HOME");
    qputenv("KOLVARY_HOME", m_home.path().toUtf8());
    CGlobalVar::instance().reset();
    CSetup(m_home.path()).run([] { return std::optional<QString>(adminPassword); });
}

void HomeFixture::TearDown()
{
    CGlobalVar::instance().reset();
    if (m_previousHome.isEmpty())
        qunsetenv("KOLVARY_HOME");
    else
        qputenv("KOLVARY_HOME", m_previousHome);
}

void HomeFixture::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}
