#include "CProgramStart.h"

#include "CErrorText.h"
#include "CHomeLayout.h"
#include "CKolvaryException.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// Qt 6 asks for its standard buttons' texts under "QPlatformTheme"; Debian's Slovak file still holds
// them under the older "QDialogButtonBox", with the same English source texts.
class SlovakQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        const QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            return QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        return text;
    }
};
} // namespace

bool CProgramStart::installQtTranslations(QCoreApplication &app)
{
    // The interface is Slovak whatever the desktop's language is.
    auto *translator = new SlovakQtTexts(&app);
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
        CHomeLayout home;
        home.ensure();
        // A start after a killed archive or restore: its staging copy is of no use any more. One that
        // cannot be removed now is tried again at the next start and emptied before the next use.
        home.removeLeftStaging();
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
