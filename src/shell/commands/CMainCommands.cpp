/*
 * Carries out the main menu's commands, mostly by running a modal window on the stack and then
 * acting on what it left behind. The settings command wraps its window in a pause of the lists and
 * of the active page, and the two search commands pass the chosen ID on to locateChosen. The
 * static helpers hold the parts that need no main window: moving a list to an ID, checking and
 * opening a web address, and looking up configured paths.
 */
#include "CMainCommands.h"

#include "CEOImport.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CHelpFile.h"
#include "CIniFile.h"
#include "CListPage.h"
#include "CListSynchronizer.h"
#include "CQuestionDialog.h"
#include "CWebBrowser.h"
#include "TDMDefault.h"
#include "TFBaseConfig.h"
#include "TFDlznik.h"
#include "TFEmailVlastny.h"
#include "TFErrorMsg.h"
#include "TFHladatZmluvyPodlaZosnly.h"
#include "IMainWindow.h"
#include "TFOrgatnizacia.h"
#include "TForm_Prijemca.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

CMainCommands::CMainCommands(IMainWindow &window, TDMDefault &dm) : m_window(window), m_dm(dm) {}

void CMainCommands::konfiguracia()
{
    if (m_window.isLoading())
        return;
    auto pause = m_window.listSynchronizer().pauseAll(CListSynchronizer::Resume::StartAll);
    if (!pause)
        return; // a list's editor is open
    m_window.leaveActivePage();
    {
        // The inner block destroys the settings window before the settings are read again.
        TFBaseConfig window(m_dm, m_window.mainWidget());
        window.exec();
    }
    // Read again whether saved or not: nothing else changes them meanwhile.
    m_window.getBasedConfig();
    // Ended explicitly so that the list timers run before the page resumes; left to the
    // destructor, the pause would end after it.
    pause.finish();
    m_window.resumeActivePage();
}

void CMainCommands::reindex()
{
    if (m_window.isLoading())
        return;
    if (!CQuestionDialog::askYes(QStringLiteral("Previesť reindexáciu?"), CQuestionDialog::Kind::Information, m_window.mainWidget())) {
        QMessageBox::information(m_window.mainWidget(), QStringLiteral("Reindex"), QStringLiteral("Reindexácia odmietnutá!!"));
        return;
    }
    // The closing message is reached only if this call returns; an exception skips it.
    m_dm.setReindex();
    QMessageBox::information(m_window.mainWidget(), QStringLiteral("Reindex"), QStringLiteral("Reindexácia dokončená!!"));
}

void CMainCommands::kontrolaAktualizacii()
{
    const QString address = updatePageAddress(CGlobalVar::instance().getBasegConfigIniFilePath());
    if (!openInDefaultBrowser(address))
        TFErrorMsg::showMessage(QStringLiteral("Stránku s aktualizáciami sa nepodarilo otvoriť v prehliadači: ") + address
                                    + QStringLiteral(". ") + CWebBrowser::missingText() + QLatin1Char(' '),
                                QStringLiteral("0"), m_window.mainWidget());
}

void CMainCommands::pomocnik()
{
    CHelpFile::open(1, m_window.mainWidget());
}

void CMainCommands::vlastnyEmail()
{
    TFEmailVlastny window(m_window.mainWidget());
    window.exec();
}

void CMainCommands::uctyPrijemcu()
{
    TForm_Prijemca window(m_dm, m_window.mainWidget());
    window.exec();
}

void CMainCommands::organizacia()
{
    TFOrgatnizacia window(m_dm, m_window.mainWidget());
    // The data is opened before the modal loop starts, because exec does not return until the
    // window closes.
    window.openDB();
    window.exec();
}

void CMainCommands::dlznik(CListPage &contracts)
{
    {
        TFDlznik window(m_dm, m_window.mainWidget());
        window.exec();
    }
    // The choice is read through a static method, so it is still available after the window's
    // block has ended. An empty choice leaves the contract list where it was.
    locateChosen(contracts, TFDlznik::getSelectedID());
}

void CMainCommands::hladatPodlaZosnulych(CListPage &contracts)
{
    {
        TFHladatZmluvyPodlaZosnly window(m_dm, m_window.mainWidget());
        window.exec();
    }
    locateChosen(contracts, TFHladatZmluvyPodlaZosnly::getSelectedID());
}

void CMainCommands::locateChosen(CListPage &list, const QString &id)
{
    if (id.trimmed().isEmpty() || list.listRowCount() == 0)
        return;
    list.setCurrentRow(0);
    bool number = false;
    // An ID that reads wholly as a number is searched as a 64-bit integer, anything else as
    // trimmed text: " 42 " becomes 42, while "A7" stays "A7".
    const qint64 key = id.trimmed().toLongLong(&number);
    list.locateId(number ? QVariant(key) : QVariant(id.trimmed()));
    list.focusGrid();
}

bool CMainCommands::openInDefaultBrowser(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so "HTTPS" passes too. An address without a scheme or
    // without a host is refused, and the caller gets the same false as when the browser does not
    // open.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) || url.host().isEmpty())
        return false;
    return CWebBrowser::open(url);
}

QString CMainCommands::updatePageAddress(const QString &basedConfigFile)
{
    const QString configured =
        CIniFile(basedConfigFile).readString(QStringLiteral("KontrolaAktualizacii"), QStringLiteral("adresa")).trimmed();
    // The value is already trimmed, so a setting of blanks alone also falls back to the default.
    return configured.isEmpty() ? defaultUpdatePageAddress() : configured;
}

bool CMainCommands::registerDatabaseFound(const QString &adsIniFile, const QString &kodObce)
{
    if (adsIniFile.isEmpty())
        return false;
    const QString path = CEOImport::registerDictionaryPath(adsIniFile, kodObce);
    // A folder at that path does not count; it has to be an existing file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}
