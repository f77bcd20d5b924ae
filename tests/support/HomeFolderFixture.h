#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points the home folder ($KOLVARY_HOME) at a fresh temporary folder for one test.
class HomeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = qgetenv("KOLVARY_HOME");
        m_hadPrevious = qEnvironmentVariableIsSet("KOLVARY_HOME");
        qputenv("KOLVARY_HOME", QFile::encodeName(home.path()));
    }
    void TearDown() override
    {
        if (m_hadPrevious)
            qputenv("KOLVARY_HOME", m_previous);
        else
            qunsetenv("KOLVARY_HOME");
    }
    QString at(const QString &rel) const { return home.filePath(rel); }
    QByteArray read(const QString &rel) const
    {
        QFile f(at(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &rel, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir home;

private:
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
