#include "CDialogFolder.h"
#include "TempHome.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A file dialog starts in the folder last used for its purpose, while it exists, else in the user's
// documents; never in the folder the program was started from.
TEST(DialogFolder, StartsInTheLastFolderOfItsPurposeElseInTheDocuments)
{
    TempHome home;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(CDialogFolder::documents(), QDir(docs).exists() && !docs.isEmpty() ? docs : QDir::homePath());
    EXPECT_EQ(CDialogFolder::start(QStringLiteral("lastExportFolder")), CDialogFolder::documents());
    auto last = std::make_unique<QTemporaryDir>();
    CDialogFolder::remember(QStringLiteral("lastExportFolder"), last->path());
    EXPECT_EQ(CDialogFolder::start(QStringLiteral("lastExportFolder")), last->path());
    EXPECT_EQ(CDialogFolder::start(QStringLiteral("lastZalohaFolderPath")), CDialogFolder::documents()) << "each purpose its own";
    last.reset(); // the folder is gone
    EXPECT_EQ(CDialogFolder::start(QStringLiteral("lastExportFolder")), CDialogFolder::documents());
}
