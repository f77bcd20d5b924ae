/*
 * Gives each test its own set-up home folder and clears CGlobalVar before and after, so its state
 * does not pass between tests.
 */
#include "HomeFixture.h"

#include "CGlobalVar.h"
#include "CSetup.h"


const QString HomeFixture::adminPassword = QStringLiteral("Správca-123");

void HomeFixture::SetUp()
{
    m_home = std::make_unique<TempHome>();
    CGlobalVar::instance().reset();
    CSetup(m_home->path()).run([] { return std::optional<QString>(adminPassword); });
}

void HomeFixture::TearDown()
{
    CGlobalVar::instance().reset();
    m_home.reset();
}

void HomeFixture::writeFile(const QString &relative, const QByteArray &content) const
{
    // A failed assertion ends only this helper; the calling test goes on.
    ASSERT_TRUE(m_home->write(relative, content));
}
