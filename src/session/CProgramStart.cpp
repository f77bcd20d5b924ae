#include "CProgramStart.h"

#include "CErrorText.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool CProgramStart::installQtTranslations(QCoreApplication &app)
{
    // The interface is Slovak whatever the desktop's language is.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Slovak, QLocale::Slovakia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString CProgramStart::prepare()
{
    try {
        CHomeLayout().ensure();
    } catch (const std::exception &e) {
        return CKolvaryException::messageOf(e);
    }
    try {
        // Read here, not through the catalogue kept for the run, so a repaired file counts at the next try.
        CErrorText messages(CErrorText::fileName());
    } catch (const std::exception &) {
        return CErrorText::unreadableText(CErrorText::fileName());
    }
    return {};
}
