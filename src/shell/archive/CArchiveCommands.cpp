/*
 * Runs the archive, restore and DOS conversion commands as guarded sequences: pause the lists, let
 * the user choose a folder or file, do the work in a modal window, then report success. Tree
 * commands and the archive at close end up in archiveDatabase or startDataUpdate, which picks the
 * restore or the conversion by its kind number. Pauses and the staging folder are held by scope
 * objects, so early returns and exceptions undo them too. After a restore or conversion,
 * afterUpdate reloads what the main window shows.
 */
#include "CArchiveCommands.h"

#include "CCodeListChecks.h"
#include "CDatabaseArchive.h"
#include "CDialogFolder.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CHomeFolder.h"
#include "CHomeLayout.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CListSynchronizer.h"
#include "CQuestionDialog.h"
#include "CService.h"
#include "CUsersConsolWindowText.h"
#include "CZipExtractor.h"
#include "TDMDefault.h"
#include "TFArchivacia.h"
#include "TFErrorMsg.h"
#include "IMainWindow.h"
#include "TProgress.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// Each of the three commands remembers its folder under its own key, so choosing a DOS folder does
// not move the start folder for archives or restores.
const QString kLastZalohaFolderPath = QStringLiteral("lastZalohaFolderPath");
const QString kLastOpenedZalohaWin = QStringLiteral("lastOpenedZalohaWin");
const QString kLastOpenedZalohaEO = QStringLiteral("lastOpenedZalohaEO");

// The number goes in twice: once to look up the text and once as a string passed to the message
// window along with it.
void showMessage(int number, QWidget *parent)
{
    TFErrorMsg::showMessage(CErrorText::instance().getErrorMsg(number), QString::number(number), parent);
}

// Removes the staging folder whatever ends the command.
struct StagingCleanup {
    // An exception leaving a destructor ends the program, and this one may run while another
    // exception is already unwinding, so a failed removal is swallowed.
    ~StagingCleanup()
    {
        try {
            CZipExtractor::resetFolder(CArchiveCommands::stagingFolder(), false);
        } catch (...) {
        }
    }
};

// The program clock and the status panel stop while an archive is made.
struct PanelTimersPause {
    // The destructor always starts the timers, whatever their state before. The window is held by
    // reference and must outlive this object.
    explicit PanelTimersPause(IMainWindow &w) : window(w) { window.setPanelTimersRunning(false); }
    ~PanelTimersPause() { window.setPanelTimersRunning(true); }
    IMainWindow &window;
};

} // namespace

// Sets the real Qt dialogs as defaults. Whoever replaces them through setDialogs must supply
// chooseFolder, chooseFile and askYes, because they are called unchecked and an empty
// std::function throws; only inform may be left empty.
CArchiveCommands::CArchiveCommands(IMainWindow &window, TDMDefault &dm) : m_window(window), m_dm(dm)
{
    QWidget *parent = window.mainWidget();
    m_dialogs.chooseFolder = [parent](const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };
    m_dialogs.chooseFile = [parent](const QString &start, const QStringList &filters, int *index) {
        // The first filter is preselected. The index is found by comparing texts, so it is 0 for
        // the first filter, 1 for the second and -1 when the returned text matches neither.
        QString selected = filters.value(0);
        const QString file = QFileDialog::getOpenFileName(parent, {}, start, filters.join(QStringLiteral(";;")), &selected);
        *index = int(filters.indexOf(selected));
        return file;
    };
    m_dialogs.askYes = [parent](const QString &question) {
        return CQuestionDialog::ask(question, CQuestionDialog::Buttons::YesNo, CQuestionDialog::Kind::Plain, parent)
               == CQuestionDialog::Answer::Yes;
    };
    m_dialogs.inform = [parent](const QString &text) { QMessageBox::information(parent, QStringLiteral("Kolvary"), text); };
}

QString CArchiveCommands::stagingFolder()
{
    return CHomeFolder::filePath(CHomeLayout::stagingFolder());
}

QString CArchiveCommands::remembered(const QString &section) const
{
    return CDialogFolder::start(section);
}

void CArchiveCommands::remember(const QString &section, const QString &folder) const
{
    CDialogFolder::remember(section, folder);
}

// The result also steers treeDataUpdate: false covers busy lists, another mode, a cancelled
// chooser and a failed archive alike, so a caller cannot tell these apart.
bool CArchiveCommands::archiveDatabase(int mode)
{
    const QString start = remembered(kLastZalohaFolderPath);
    // Held until the method returns. Locals are destroyed in reverse order, so the staging folder
    // goes first, then the panel timers start, and the lists are released last.
    auto pause = m_window.listSynchronizer().pauseAll(CListSynchronizer::Resume::AsFound);
    if (!pause)
        return false;
    PanelTimersPause timers(m_window);
    if (mode != -2)
        return false;
    const QString folder = m_dialogs.chooseFolder(QStringLiteral("Uložiť údaje"), start);
    if (folder.isEmpty())
        return false;
    remember(kLastZalohaFolderPath, folder);
    CGlobalVar &g = CGlobalVar::instance();
    const TDMDefault::ConnectTarget target = m_dm.connectionTarget();
    TFArchivacia::Database database;
    database.target = target;
    // A local database's other files go along; the main connection stays open, the snapshot is consistent.
    if (target.type == TDMDefault::ServerType::Local)
        database.databaseFolder = QFileInfo(target.fileName).absolutePath();
    database.folderName = g.getDbFolderName();
    // With no database name set, the file takes the folder's name: folder "Default" gives
    // "Default.add".
    database.fileName = g.getDbName().isEmpty() ? g.getDbFolderName() + QStringLiteral(".add") : g.getDbName();
    // Must be set before the window starts: start receives only the destination folder, and the
    // closing notice reads this same name back to show the full path.
    g.setZalohaZipFileName(CDatabaseArchive::archiveFileName(g.getZalohaNamePrepozition(), CService::GetAppVersion(),
                                                             QDateTime::currentDateTime()));
    // Declared before the window so that it is destroyed after it; the staging folder is removed
    // only once the window is gone.
    StagingCleanup cleanup;
    TFArchivacia window(database, stagingFolder(), m_window.mainWidget());
    window.start(TFArchivacia::createZipArchive(), QDir(folder).absolutePath() + QLatin1Char('/'));
    window.exec();
    if (window.succeeded() && m_dialogs.inform)
        m_dialogs.inform(QStringLiteral("Záloha je hotová: %1").arg(QDir::toNativeSeparators(QDir(folder).filePath(g.getZalohaZipFileName()))));
    return window.succeeded();
}

// Any other kind is ignored without a message.
void CArchiveCommands::startDataUpdate(int kind)
{
    if (kind == -5)
        aktualizatiaDOS(kind);
    else if (kind == -1)
        aktualizatia(kind);
}

// Restores from a zip in two stages, extraction into the staging folder and then loading from
// there. Everything up to the confirmation only reads or remembers a path, so cancelling or
// refusing there leaves the data untouched.
void CArchiveCommands::aktualizatia(int kind)
{
    CGlobalVar &g = CGlobalVar::instance();
    const QString start = remembered(kLastOpenedZalohaWin);
    const QStringList filters{g.getZalohaNamePrepozition() + QStringLiteral("*.zip"),
                              CGlobalVar::getOldZalohaNamePrepozition() + QStringLiteral("*.zip")};
    int filter = 0;
    const QString file = m_dialogs.chooseFile(start, filters, &filter);
    if (file.isEmpty())
        return;
    // Remembered before the version check, so even a refused file moves the start folder for next
    // time.
    remember(kLastOpenedZalohaWin, QFileInfo(file).absolutePath());
    // The chosen filter, not the file's content, decides the names looked for: the second filter
    // means folder "Default" and file "Kolvary.ADD", while any other index, -1 included, uses the
    // current database's names.
    const bool older = filter == 1;
    const QString folderName = older ? QStringLiteral("Default") : g.getDbFolderName();
    const QString dbName = older ? QStringLiteral("Kolvary.ADD")
                                 : (g.getDbName().isEmpty() ? g.getDbFolderName() + QStringLiteral(".add") : g.getDbName());
    if (!g.IsEqualsVersia(file)) {
        showMessage(58, m_window.mainWidget());
        return;
    }
    if (!m_dialogs.askYes(QStringLiteral("Obnovenie zo zálohy %1 nahradí všetky údaje organizácie %2 údajmi zo zálohy; "
                                         "čo sa zapísalo po jej vytvorení, sa stratí. Pokračovať?")
                              .arg(QFileInfo(file).fileName(), g.getTxtOrganizacia())))
        return;
    // Taken only after the question, so the lists are not held while the user is still choosing
    // and confirming.
    auto pause = m_window.listSynchronizer().pauseAll(CListSynchronizer::Resume::AsFound);
    if (!pause)
        return;
    try {
        // Inside the try block, so on an exception the staging folder is removed before the
        // handler below builds its message.
        StagingCleanup cleanup;
        TFArchivacia::Database database{m_dm.connectionTarget(), {}, folderName, dbName};
        TFArchivacia unpack(database, stagingFolder(), m_window.mainWidget());
        unpack.start(TFArchivacia::extractZipArchive(), file);
        unpack.exec();
        // A failed or refused extraction stops the restore: nothing is emptied.
        if (!unpack.succeeded())
            return;
        TProgress progress(m_dm.connectionTarget(), m_window.mainWidget());
        progress.setFilePathArchivTableIndex(stagingFolder(), folderName, kind, dbName);
        progress.exec();
        // Runs whether or not the loading succeeded, since a run that stopped midway may already
        // have changed the tables; only the notice depends on success.
        afterUpdate();
        if (progress.succeeded() && m_dialogs.inform)
            m_dialogs.inform(QStringLiteral("Údaje sú obnovené zo zálohy %1.").arg(QFileInfo(file).fileName()));
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e)
                                + QStringLiteral("- <<TFKolvary.aktualizatia>>"));
    }
}

// Reads the DOS files straight from the chosen folder, so there is no extraction, and the folder
// and database names are passed empty. Unlike the restore, it pauses the lists before the chooser
// opens and keeps them paused through the confirmation.
void CArchiveCommands::aktualizatiaDOS(int kind)
{
    const QString start = remembered(kLastOpenedZalohaEO);
    auto pause = m_window.listSynchronizer().pauseAll(CListSynchronizer::Resume::AsFound);
    if (!pause)
        return;
    const QString folder = m_dialogs.chooseFolder(QStringLiteral("Načítať údaje (DOS)"), start);
    if (folder.isEmpty())
        return;
    remember(kLastOpenedZalohaEO, folder);
    if (!m_dialogs.askYes(QStringLiteral("Načítanie údajov programu MSDOS z priečinka %1 nahradí všetky údaje organizácie %2. "
                                         "Pokračovať?")
                              .arg(QDir::toNativeSeparators(folder), CGlobalVar::instance().getTxtOrganizacia())))
        return;
    try {
        StagingCleanup cleanup;
        TProgress progress(m_dm.connectionTarget(), m_window.mainWidget());
        progress.setFilePathArchivTableIndex(folder, {}, kind, {});
        progress.exec();
        afterUpdate();
        if (progress.succeeded() && m_dialogs.inform)
            m_dialogs.inform(QStringLiteral("Údaje programu MSDOS sú načítané z priečinka %1.").arg(QDir::toNativeSeparators(folder)));
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + QLatin1Char(' ') + CKolvaryException::classNameOf(e)
                                + QStringLiteral("- <<TFKolvary.aktualizatia>>"));
    }
}

// The lists are rebuilt first and the stamps set afterwards, so the stamps land on the list copies
// in use from now on. A kind with no copy is skipped.
void CArchiveCommands::afterUpdate()
{
    m_window.nacitajuSaUdaje();
    // The next poll of these lists fetches every row; the tenants' list keeps its stamp.
    const QDateTime since(QDate(1111, 1, 1), QTime(0, 0));
    CListSynchronizer &sync = m_window.listSynchronizer();
    for (ListKind kind : {ListKind::Zmluva, ListKind::HrobMiesta, ListKind::Zosnuly, ListKind::PlatobneUdaje})
        if (CListCopy *list = sync.list(kind))
            list->setLastChange(since);
}

// The page is left and resumed around the archive whatever its result, which is not used here.
void CArchiveCommands::treeArchive()
{
    if (!m_window.codeListChecks().IsCiselnikyFilled()) {
        showMessage(30, m_window.mainWidget());
        return;
    }
    m_window.leaveActivePage();
    archiveDatabase(-2);
    m_window.resumeActivePage();
}

// Goes on only when IsOrganizaciaEmpty returns true; otherwise message 63 is shown and the active
// page is not disturbed.
void CArchiveCommands::treeDataUpdate(int kind)
{
    if (!m_window.codeListChecks().IsOrganizaciaEmpty()) {
        showMessage(63, m_window.mainWidget());
        return;
    }
    m_window.leaveActivePage();
    // The conversion empties the tables: when the user asked for a backup first and it was not made,
    // the conversion does not run.
    const bool wanted = m_dialogs.askYes(CUsersConsolWindowText::getText(4));
    // Answering no runs the update directly. Answering yes and then cancelling the folder chooser
    // makes archiveDatabase return false, so the update is skipped. The archive's pause ends when
    // it returns, before the update takes its own.
    if (!wanted || archiveDatabase(-2))
        startDataUpdate(kind);
    m_window.resumeActivePage();
}

// The comparison is case-sensitive: "true" or "1" does not start an archive. When it does start,
// the user still chooses the destination folder.
void CArchiveCommands::archiveAtClose()
{
    const CIniFile ini(CGlobalVar::instance().getBasegConfigIniFilePath());
    if (ini.readString(QStringLiteral("ArchivaciaWithStart"), QStringLiteral("value")) == QLatin1String("True"))
        archiveDatabase(-2);
}
