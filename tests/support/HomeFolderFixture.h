#pragma once

#include "TempHome.h"

#include <gtest/gtest.h>

// A test whose home folder ($KOLVARY_HOME) is a fresh temporary folder.
class HomeFolderTest : public ::testing::Test {
protected:
    QString at(const QString &rel) const { return home.filePath(rel); }
    QByteArray read(const QString &rel) const { return home.read(rel); }
    void write(const QString &rel, const QByteArray &bytes) const { ASSERT_TRUE(home.write(rel, bytes)); }
    TempHome home;
};
