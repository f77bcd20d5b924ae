#pragma once

#include "TempHome.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

// A fresh home folder for one test, set up as "kolvary --setup" does (administrator "admin" with the
// password adminPassword), and KOLVARY_HOME pointing at it. CGlobalVar starts from a fresh state.
class HomeFixture : public ::testing::Test {
protected:
    static const QString adminPassword;

    void SetUp() override;
    void TearDown() override;
    QString home() const { return m_home->path(); }
    QString path(const QString &relative) const { return m_home->filePath(relative); }
    // Writes a text file below the home (UTF-8).
    void writeFile(const QString &relative, const QByteArray &content) const;

private:
    std::unique_ptr<TempHome> m_home;
};
