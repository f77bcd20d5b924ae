/*
 * Updates the database of each listed organisation that has one and records the overall outcome in
 * a result file. run() reads the letter templates into memory first, then passes them to
 * updateOrganisation(), which gathers all its SQL in one script and executes it in a single
 * transaction. The text that comes back, empty on success, is sorted into the updated, failed or
 * refused organisations, and from these writeResult() derives the flag. m_step is shared by these
 * methods and numbers the lines of the error trace.
 */
#include "CUpdateRun.h"

#include "CCodePage.h"
#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "CIniFile.h"
#include "CKolvaryException.h"
#include "CService.h"
#include "CSqlScriptFile.h"
#include "CUpdateDataModule.h"
#include "SqlStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

namespace {
const QString kTemplateDb = QStringLiteral("DBformularOznamONedopl.add");

// Gives the first column of the first row, and 0 when the query returns no row, so callers can use
// it for counts without a separate check.
qint64 scalar(TDMDefault &dm, const SqlStatement &st)
{
    QSqlQuery q = dm.getDataSet(st);
    return q.next() ? q.value(0).toLongLong() : 0;
}
} // namespace

QList<CUpdateRun::TemplateName> CUpdateRun::requiredTemplates()
{
    return {{QStringLiteral("OznamONedopl"), 2},
            {QStringLiteral("SposPlatHotov"), 6},
            {QStringLiteral("SposPlatNaUct"), 6},
            {QStringLiteral("SposPlatHotovNaUct"), 6}};
}

// The settings are held by reference and must outlive this object. The pause is read once here, so
// editing the ini file during a run changes nothing.
CUpdateRun::CUpdateRun(CUpdateSettings &settings, Events events)
    : m_settings(settings)
    , m_events(std::move(events))
    , m_waitMs(settings.stepWaitMs())
{
}

void CUpdateRun::trace(const QString &file, const QString &line) { CService::WriteFile(line, m_settings.traceFile(file)); }

// An empty std::function throws when called, so this and the other events are tested first; a
// caller may leave out those it does not need.
void CUpdateRun::show(const QString &caption, bool log)
{
    if (log)
        trace(QStringLiteral("1lofFile"), caption);
    if (m_events.caption)
        m_events.caption(caption);
}

void CUpdateRun::wait()
{
    if (m_events.wait && m_waitMs > 0)
        m_events.wait(m_waitMs);
}

CUpdateRun::Result CUpdateRun::run(const std::optional<QList<COrganizacie::Organizacia>> &organisations)
{
    Result result;
    // Shown without logging, because the trace folder is only created further down.
    show(QStringLiteral("Prebieha aktualizácia"));
    wait();
    const QString installPath = m_settings.getInstallPath();
    if (installPath.isEmpty()) {
        // Without it every path would start in the current folder: refuse instead.
        result.end = End::NoInstallPath;
        result.failures << QStringLiteral("Inštalačný priečinok nie je zadaný: súbor %1 nemá v sekcii [Path] kľúč Value. "
                                          "Spustite „kolvary --setup“, ktorý ho zapíše, alebo ho doplňte.")
                               .arg(m_settings.programFile(QStringLiteral("InstallPath.ini")));
        return result;
    }
    if (!QDir().mkpath(m_settings.traceFolder()))
        throw CKolvaryException(QStringLiteral("Priečinok %1 sa nepodarilo vytvoriť").arg(m_settings.traceFolder()));
    QFile::remove(m_settings.traceFile(QStringLiteral("11")));
    QFile::remove(m_settings.traceFile(QStringLiteral("1lofFile")));
    if (m_events.uncheckAll)
        m_events.uncheckAll();

    // The block ends the template connection before an organisation is opened; only the texts in
    // the hash live on.
    QHash<QString, QVariant> templates; // name (lower case) -> text
    {
        CUpdateDataModule from(m_settings.traceFolder());
        // No keepWaiting is passed, so the template database may be open elsewhere at the same
        // time.
        if (!from.setConnectToDefDB(m_settings.templateDatabase())) {
            // This end writes no result file, so one left by an earlier run stays as it is.
            result.end = End::NoTemplateDatabase;
            result.failures << QStringLiteral("Nedalo sa najst databazu: ") + kTemplateDb;
            return result;
        }
        QSqlQuery q = from.dm().getDataSet(SqlStatement(QStringLiteral("SELECT formularMeno, rtf FROM tbEditedFormular ORDER BY ID")));
        while (q.next()) {
            const QString key = q.value(0).toString().toLower();
            // The first row in ID order wins: if IDs 3 and 9 hold names that differ only in letter
            // case, the text of ID 3 is kept.
            if (!templates.contains(key))
                templates.insert(key, q.value(1));
        }
        from.setDisconnect();
    }

    // No list at all is a failure, while an empty list is not: it passes both loops and ends with
    // success. The failure text is added before writeResult(), which takes the flag from it.
    if (!organisations) {
        result.failures << QStringLiteral("Zoznam organizácií sa nenašiel");
        writeResult(installPath, result);
        result.end = End::NoOrganisationList;
        return result;
    }
    // For the ico 12345678 this gives Database/12345678/12345678.add below the installation
    // folder.
    auto dbPath = [&](const QString &ico) {
        return QDir(installPath).filePath(CUpdateSettings::getRootDBFolderName() + QLatin1Char('/') + ico + QLatin1Char('/')
                                          + ico + QStringLiteral(".add"));
    };
    // A separate pass before the updates, so that the window has the whole list before the first
    // entry can be ticked.
    for (const COrganizacie::Organizacia &org : *organisations)
        if (QFileInfo(dbPath(org.ico)).isFile() && m_events.listed)
            m_events.listed(org.nazov);

    for (const COrganizacie::Organizacia &org : *organisations) {
        m_settings.setTxtIco(org.ico);
        const QString path = dbPath(org.ico);
        // A listed organisation without a database file enters none of the three result lists and
        // so does not affect the success flag.
        if (!QFileInfo(path).isFile())
            continue;
        m_settings.setdbFolderName(org.ico);
        QString failure;
        bool refused = false;
        // An exception is turned into that organisation's failure text here, which lets the loop
        // go on with the next one.
        try {
            failure = updateOrganisation(org, path, templates, refused);
        } catch (const std::exception &e) {
            failure = CKolvaryException::messageOf(e);
        }
        // Tested before the failure text, because a refusal also comes back with a text from
        // lastError() and would otherwise be counted as a failure.
        if (refused) {
            result.refused << QStringLiteral("Organizácia %1 (IČO %2) nebola aktualizovaná: má ju otvorenú iný program (Kolvary). "
                                             "Zatvorte ho a spustite aktualizáciu znova.")
                                  .arg(org.nazov, org.ico);
        } else if (failure.isEmpty()) {
            result.updated << org.nazov;
            if (m_events.updated)
                m_events.updated(org.nazov);
        } else {
            const QString text = QStringLiteral("Organizácia %1 (IČO %2) nebola aktualizovaná: %3").arg(org.nazov, org.ico, failure);
            result.failures << text;
            try {
                // The number in front is the last step reached. A failed transaction still passes
                // the disconnecting steps, so its line begins with "10".
                trace(QStringLiteral("Error.txt"), QString::number(m_step) + text);
            } catch (const std::exception &) {
                // The failure is reported by the result and the window in any case.
            }
        }
    }
    writeResult(installPath, result);
    return result;
}

// The decisions are made by queries while the script is being built, so they see the database as
// it was before any statement of the script. Returning before the transaction leaves the script
// unexecuted.
QString CUpdateRun::updateOrganisation(const COrganizacie::Organizacia &org, const QString &dbPath,
                                       const QHash<QString, QVariant> &templates, bool &refused)
{
    // The empty caption makes the window clear its step boxes, so each organisation starts with
    // none ticked.
    show(QString());
    show(QStringLiteral("Vytvorí sa archív"));
    wait();
    show(QStringLiteral("Pripojenie ku databázu-") + org.nazov + QLatin1Char(' '), true);
    trace(QStringLiteral("11"), dbPath);
    wait();

    CUpdateDataModule dm(m_settings.traceFolder());
    bool openElsewhere = false;
    // Called once for each failed attempt to get the database alone. The message is shown on the
    // first call only; without a stillWaiting event the first call already refuses.
    const auto keepWaiting = [&] {
        if (!openElsewhere) {
            openElsewhere = true;
            show(QStringLiteral("Organizáciu %1 má otvorenú program Kolvary. Zatvorte ho; aktualizácia potom pokračuje.")
                     .arg(org.nazov));
        }
        // Given up while another program had it open: nothing of it was touched.
        refused = !(m_events.stillWaiting && m_events.stillWaiting());
        return !refused;
    };
    if (!dm.setConnectToDefDB(dbPath, keepWaiting))
        return dm.lastError();
    if (m_events.connection)
        m_events.connection(true, dbPath);
    wait();
    show(QStringLiteral("Prebieha sa aktualizácia"), true);
    show(QStringLiteral("Prebieha sa aktualizácia ") + org.nazov, true);
    wait();

    TDMDefault &db = dm.dm();
    SqlScript script;
    // The inserts are only collected, so MAX(ID) would not grow between them and the numbers are
    // counted on here. With a highest ID of 40, two missing templates get 41 and 42; an empty
    // table starts at 1.
    qint64 nextId = scalar(db, SqlStatement(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM tbEditedFormular")));
    const bool groupTwoHasDefault =
        scalar(db, SqlStatement(QStringLiteral("SELECT COUNT(*) FROM tbEditedFormular WHERE groupf = 2 AND selected = ?"), {true})) > 0;
    const QList<TemplateName> names = requiredTemplates();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TemplateName &t = names.at(i);
        const qint64 present =
            scalar(db, SqlStatement(QStringLiteral("SELECT COUNT(ID) FROM tbEditedFormular WHERE formularMeno = ?"), {t.name}));
        if (present == 0) {
            // A second default in group 2 would make the printed notice depend on row order.
            const bool selected = !(t.group == 2 && groupTwoHasDefault);
            // A template missing from the hash yields a null value, so the row is still added,
            // with an empty rtf. Outside group 2 a new row is always marked selected.
            script << SqlStatement(
                QStringLiteral("INSERT INTO tbEditedFormular (ID, formularMeno, groupf, selected, rtf) VALUES (?, ?, ?, ?, ?)"),
                {nextId++, t.name, t.group, selected, templates.value(t.name.toLower())});
        }
        // Pauses between the templates but not after the last: four names give three pauses.
        if (i + 1 < names.size())
            wait();
    }
    // Indexes added since the database was made: the reports rely on them to be fast.
    script << CDbSchema::missingIndexStatements(db.getAdsConnection().tables());
    // Views added since the database was made.
    for (const CDbTriggers::View &view : CDbTriggers::missingViews(db.getAdsConnection().tables(QSql::Views)))
        script << CDbTriggers::createView(view);
    // The change bookkeeping the lists read: its tables and the triggers that keep it.
    script << CDbTriggers::upgradeStatements(db.getAdsConnection());
    // The scripts come after the indexes, views and triggers and can build on them. A missing
    // script is skipped, but one that exists and cannot be opened gives up the organisation before
    // anything is executed.
    for (const QString &name : {QStringLiteral("SQL/sql.txt"), QStringLiteral("SQL/sql2.txt")}) {
        QFile file(m_settings.programFile(name));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        // Scripts written on Windows come in its 8-bit code page; read as UTF-8 their letters would be lost.
        const QString text = CCodePage::decodeUtf8Or(file.readAll(), "WINDOWS-1250");
        trace(QStringLiteral("1adsq"), text);
        for (const QString &statement : CSqlScriptFile::split(text))
            script << SqlStatement(statement);
    }
    const QString version = CService::GetAppVersion();
    // The row count is taken now, ahead of the scripts. When several rows exist only the one with
    // the lowest rowid is stamped.
    if (scalar(db, SqlStatement(QStringLiteral("SELECT COUNT(*) FROM tbVerzia"))) == 0)
        script << SqlStatement(QStringLiteral("INSERT INTO tbVerzia (version) VALUES (?)"), {version});
    else
        script << SqlStatement(QStringLiteral("UPDATE tbVerzia SET version = ? WHERE rowid = (SELECT MIN(rowid) FROM tbVerzia)"),
                               {version});
    QString failure;
    // Caught here and not left to run(), so that the disconnecting steps and the connection event
    // below also follow a failed transaction.
    try {
        // One transaction, kept out of the main program's statement log: the tool traces its scripts in 1adsq.
        db.adsConnTransaction([&] {
            QSqlDatabase connection = db.getAdsConnection();
            for (const SqlStatement &st : script)
                st.exec(connection);
        });
    } catch (const std::exception &e) {
        failure = CKolvaryException::messageOf(e);
    }
    // This caption ticks the window's last box, so it must not appear after a failure.
    if (failure.isEmpty()) {
        show(QStringLiteral("Koniec"), true);
        wait();
    }
    m_step = 8;
    show(QStringLiteral("Odpojenie"));
    m_step = 9;
    dm.setDisconnect();
    m_step = 10;
    if (m_events.connection)
        m_events.connection(false, dbPath);
    wait();
    return failure;
}

void CUpdateRun::writeResult(const QString &installPath, Result &result)
{
    m_step = 32;
    // A refused organisation makes the flag false just as a failed one does, although the two are
    // reported separately.
    result.success = result.failures.isEmpty() && result.refused.isEmpty();
    const QString file = QDir(installPath).filePath(CUpdateSettings::resultFile());
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        result.success = false;
        result.failures << QStringLiteral("Výsledok aktualizácie sa nedá zapísať: priečinok %1 sa nepodarilo vytvoriť")
                               .arg(QFileInfo(file).absolutePath());
        return;
    }
    CIniFile ini(file);
    ini.writeString(QStringLiteral("InstallResult"), QStringLiteral("Value"),
                    result.success ? CIniFile::trueText() : CIniFile::falseText());
    ini.save();
    // Set only once save() has returned; the early return above leaves it false.
    result.resultWritten = true;
    m_step = 33;
}
