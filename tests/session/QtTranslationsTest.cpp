#include "CProgramStart.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

// Qt's standard buttons read Slovak when Debian's translations are installed; without them the program
// still starts, in Qt's English.
TEST(QtTranslations, StandardButtonsReadSlovak)
{
    const bool installed = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_sk.qm"));
    const bool loaded = CProgramStart::installQtTranslations(*qApp);
    EXPECT_EQ(loaded, installed);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    if (installed)
        EXPECT_EQ(cancel, QStringLiteral("Zrušiť"));
    else
        EXPECT_EQ(cancel, QStringLiteral("&Cancel"));
    // Other tests of this program expect Qt's own texts.
    for (QTranslator *t : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    if (!installed && qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << "qt6-translations-l10n is not installed";
}
