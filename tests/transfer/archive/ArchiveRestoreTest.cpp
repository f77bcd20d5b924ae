/*
 * Checks that an organisation's database can be archived to a zip and restored, and that a refused
 * archive leaves data and disk as they were. The usual path is to fill db, read table contents
 * into a Content map, write the archive, change the live data, then extract into the staging
 * folder and let CAktualizationWin::convert copy the rows back, after which the contents are
 * compared again. The fixture shares db and the staging folder under home, while finished zips lie
 * in a temporary folder of its own. Refusal tests build a faulty archive, expect an exception with
 * a given text and compare the tables before and after. Other tests keep a second connection or
 * thread busy to check record locks, list copies and snapshot consistency.
 */
#include "CAktualizationWin.h"
#include "CArchiveSource.h"
#include "CCSV.h"
#include "CDatabaseArchive.h"
#include "CDbSchema.h"
#include "CDbTriggers.h"
#include "CErrorText.h"
#include "CGlobalVar.h"
#include "CKolvaryException.h"
#include "CListCopy.h"
#include "CRefusal.h"
#include "CTableContent.h"
#include "CZipExtractor.h"
#include "ListContents.h"
#include "OrganisationDbTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <zip.h>

namespace {

// Inside a good archive the one entry is kFolder/kDbFile. Many entry names and shell commands
// below spell 12345678 out, so a change here must be made there too.
const QString kFolder = QStringLiteral("12345678");
const QString kDbFile = QStringLiteral("12345678.add");

using Content = QMap<QString, QStringList>;

// An organisation with a row in every table a restore replaces, holding the columns an older
// version's mapping would drop, pictures, open dates and two places of one printed contract.
class ArchiveRestore : public OrganisationDbTest {
protected:
    // Later tests count on these rows: one Cintorin and one TypHrobov row keep the snapshot counts
    // equal, and the single Zosnuly row is the 1 in the 41 expected after the stamp test.
    void fillOrganisation() override
    {
        insert("Cintorin", {{"ID", 1}, {"Cislo", 7}, {"Nazov", "Mestský"}, {"Adresa", "Hlavná 1"}});
        insert("TypHrobov", {{"ID", 1}, {"Typ", "D"}, {"Popis", "Dvojhrob"}, {"SadzbaSKK", "120.50"}, {"SadzbaEUR", "4.00"}});
        insert("TypHrobovSadzby", {{"ID", 1}, {"TypHrobFK", "D"}, {"Datum", "2020-01-01"}, {"SadzbaEUR", "5.00"}});
        // The picture is given with its length of 7 because it holds a zero byte; built from the
        // bare literal it would end after the first four bytes.
        insert("HroboveMiesta", {{"ID", 1}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "2"}, {"HrobCislo", 3},
                                 {"HrobTyp", "D"}, {"VojnovyHrob", true}, {"Pamiatka", false}, {"PocetPochov", 2},
                                 {"hrobPicture", QByteArray("\x89PNG\0\x01\x02", 7)}, {"ZmluvaID", 1}, {"LehotaID", 1}});
        // This grave leaves out the picture and several other columns, so the comparison also
        // covers columns that were never given a value. The stamp test hangs its extra deceased on
        // ID 2.
        insert("HroboveMiesta", {{"ID", 2}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "2"}, {"HrobCislo", 4},
                                 {"HrobTyp", "D"}, {"ZmluvaID", 1}});
        insert("Najomnik", {{"ID", 1}, {"RodCislo1", "451212"}, {"RodCislo2", "1234"}, {"MenoPriezvisko", "Ján Novák"},
                            {"DatumNarod", QDate(1945, 12, 12)}, {"PSC", "81101"}, {"Obec", "Bratislava"}});
        insert("Zmluva", {{"ID", 1}, {"Cislo", "Z-1"}, {"NajomnikID", 1}, {"LehotaID", 1}, {"HroboveMiestoID", 1},
                          {"ZmlOd", QDate(2010, 1, 1)}, {"Hotovosti", true}, {"VarSymb", "12345"},
                          {"Iban", "SK3112000000198742637541"}, {"Bic", "SUBASKBX"}});
        insert("Lehota", {{"ID", 1}, {"PrenajateOd", QDate(2010, 1, 1)}, {"PrenajateDo", QDate(2020, 1, 1)},
                          {"PoplatokNaRok", 10.5}, {"Vystaveni", QDate(2010, 1, 1)}, {"Splatnost", QDate(2010, 2, 1)},
                          {"PracovnaSadzb", 10.5}, {"Predpis", 105.0}, {"UhradaEur", 105.0}, {"ZmluvaID", 1},
                          {"HroboveMiestoID", 1}});
        insert("PlatobneUdaje", {{"ID", 1}, {"LehotaID", 1}, {"RodCislo1", 451212}, {"RodCislo2", 1234},
                                 {"IbanPlatitela", "SK0809000000000123123123"}, {"IbanPrijemcu", "SK3112000000198742637541"},
                                 {"DatumPlatby", QDate(2010, 1, 15)}, {"PlatbaEur", 105.0}});
        insert("Vypoved", {{"ID", 1}, {"ZmlID", 1}, {"Dovod", "Neplatenie"}, {"DovodInt", 2}});
        insert("Zosnuly", {{"ID", 1}, {"Priezvisko", "Nováková"}, {"Meno", "Mária"}, {"DatumNarod", QDate(1920, 5, 1)},
                           {"NarodRok", "1920"}, {"UmrtRok", "1990"}, {"Hlbka", 1.8}, {"HroboveMiestoID", 1}});
        // Both rows of each table carry ID 5 and differ only in HrobCislo, 3 and 4. A restore that
        // matched rows by ID alone would keep one of them, which the count of 2 in the first test
        // would show.
        for (const char *table : {"HrobMiestaTlacZmluva", "DodatokHrobMiesta"})
            for (int cislo : {3, 4})
                insert(table, {{"ID", 5}, {"ZmluvaID", 1}, {"CintorinCislo", 7}, {"HrobSekcia", "A"}, {"HrobRad", "2"},
                               {"HrobCislo", cislo}, {"HrobTyp", "D"}, {"Sadzba", 4.0}});
        insert("tbOrganizacia", {{"ID", 1}, {"MenoPriezviskoStaros", "Starosta"}, {"ICO", "12345678"}});
        insert("tbUcetPrijemca", {{"ID", 1}, {"Account", "123"}, {"CodeBank", "0900"}});
    }

    // Reads the rows as they stand now, so a copy taken earlier can be compared with == later.
    // Each name must be one organisationTable finds, because its result is dereferenced at once.
    Content content(const QStringList &tables)
    {
        Content c;
        for (const QString &t : tables)
            c[t] = CTableContent::rows(db, *CDbSchema::organisationTable(t));
        return c;
    }
    // Goes through the schema instead of a fixed list, so a table added there is compared by the
    // refusal tests without a change here. The two synchronisation tables are left out of that
    // comparison.
    static QStringList allTables()
    {
        QStringList out;
        for (const DbTable &t : CDbSchema::organisationTables())
            if (t.name != QLatin1String("SynchTables") && t.name != QLatin1String("DeleteSynchTables"))
                out << t.name;
        return out;
    }
    QString staging() const { return home.filePath(QStringLiteral("Database2")); }
    // Uses the same staging folder as restore() and one fixed zip path, so a test that needs a
    // second archive beside this one has to name its own file.
    QString makeArchive()
    {
        const QString zip = out.filePath(QStringLiteral("archive.zip"));
        CDatabaseArchive::archive(db, {}, kFolder, kDbFile, staging(), zip);
        return zip;
    }
    // Extraction and restore as the program runs them one after the other.
    void restore(const QString &zip, const QString &folder = kFolder, const QString &dbName = kDbFile)
    {
        // An archive refused at this step throws, so convert is not reached and the live tables
        // are not touched. Tests of refused archives rely on this order.
        CDatabaseArchive::extract(zip, staging(), folder, dbName);
        const CArchiveSource source(staging() + QLatin1Char('/') + folder, dbName);
        CAktualizationWin::convert(db, source);
    }
    // A copy of a good archive with one more entry (Unix file mode given or not).
    QString withEntry(const QString &good, const QString &name, const QByteArray &bytes,
                      std::optional<mode_t> unixMode = {})
    {
        // The hash stands in for the entry name, which may hold slashes or dots that would change
        // the path. QFile::copy does not overwrite, so an earlier file of the same name is removed
        // first.
        const QString path = out.filePath(QStringLiteral("bad%1.zip").arg(qHash(name)));
        QFile::remove(path);
        QFile::copy(good, path);
        int error = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), 0, &error);
        // The buffer comes from malloc because the last argument of zip_source_buffer, 1, hands it
        // to libzip, which releases it with free. At least one byte is asked for, since malloc(0)
        // may return null.
        void *copy = std::malloc(size_t(qMax<qsizetype>(bytes.size(), 1)));
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        const QByteArray n = name.toUtf8();
        // Without the overwrite flag libzip refuses a name the archive already holds and returns
        // -1, so an exact duplicate cannot be made this way; the duplicate case below changes the
        // letter case instead.
        const zip_int64_t index = zip_file_add(z, n.constData(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << name.toStdString();
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes. For a link,
        // S_IFLNK | 0777 is 0xA1FF and is stored as 0xA1FF0000.
        if (unixMode)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(*unixMode) << 16);
        // libzip reads the source and writes the file only on closing, so the entry's bytes have
        // to stay valid until here and a write error shows up here.
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }
    // An archive that cannot be opened gives an empty list, because the loop also tests z.
    // zip_discard closes without writing anything back.
    static QStringList entryNames(const QString &zip)
    {
        int error = 0;
        zip_t *z = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &error);
        QStringList names;
        for (zip_int64_t i = 0; z && i < zip_get_num_entries(z, 0); ++i)
            names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        if (z)
            zip_discard(z);
        return names;
    }
    // Runs a shell command line in folder; fails the test when it does not end well.
    static void shell(const QString &folder, const QString &command)
    {
        // The asserts need a function returning void, and a failed one leaves only this helper:
        // the calling test records the failure and runs on. The wait is limited to two minutes.
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(p.waitForFinished(120000)) << command.toStdString();
        ASSERT_EQ(p.exitCode(), 0) << command.toStdString() << p.readAllStandardError().toStdString();
    }
    // Kept apart from home, so zips and hand-made folders are not counted among the files of the
    // staging folder. It is deleted together with the fixture.
    QTemporaryDir out;
};

TEST_P(ArchiveRestore, RestoresEveryColumnOfTheArchivedTablesAndKeepsTheOrganisationsOwnTables)
{
    // TypHrobovSadzby is added by hand because the restore replaces it along with the listed
    // tables. The record lock test expects one progress call for each name in this combined list.
    const QStringList replaced = CGlobalVar::getupdatelendoTablak() << QStringLiteral("TypHrobovSadzby");
    const Content archived = content(replaced);
    const QString zip = makeArchive();
    EXPECT_FALSE(QFileInfo::exists(staging())) << "the staging folder is removed after archiving";

    // Everything changes after the archive: rows edited, deleted and added.
    run("UPDATE Zmluva SET Cislo = 'changed', Iban = NULL");
    run("DELETE FROM Zosnuly");
    run("DELETE FROM DodatokHrobMiesta WHERE HrobCislo = 4");
    insert("Cintorin", {{"ID", 9}, {"Cislo", 9}, {"Nazov", "Nový"}});
    insert("tbUcetPrijemca", {{"ID", 2}, {"Account", "456"}, {"CodeBank", "1100"}});
    run("UPDATE tbOrganizacia SET MenoPriezviskoStaros = 'Nový starosta'");
    // Taken after the edits to these tables, not before the archive. The archive holds one account
    // and the live table now two, so a restore that touched the organisation's own tables would
    // bring back the older state and fail the comparison.
    const Content own = content({"tbOrganizacia", "tbUcetPrijemca", "tbEditedFormular"});

    restore(zip);
    EXPECT_EQ(content(replaced), archived);
    EXPECT_EQ(content({"tbOrganizacia", "tbUcetPrijemca", "tbEditedFormular"}), own);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DodatokHrobMiesta WHERE ID = 5").toInt(), 2);
    EXPECT_FALSE(scalar("SELECT ModifyDate FROM Zmluva WHERE ID = 1").isNull()) << "restored rows are stamped";
}

// Restored rows keep the archive's stamps, tbDataZmluva's rows too; the deletion log gains one entry
// per table rewritten however many rows went; and another clerk's lists, which had seen stamps later
// than the archive's, build themselves again and show the restored rows.
TEST_P(ArchiveRestore, RestoredRowsKeepTheArchivesStampsAndOtherClerksListsFollow)
{
    // With the one row of fillOrganisation this makes 41 deceased, the number the list has to show
    // at the end. IDs 100 to 139 stay clear of the filled row.
    for (int i = 0; i < 40; ++i)
        insert("Zosnuly", {{"ID", 100 + i}, {"Priezvisko", "Ďalší"}, {"HroboveMiestoID", 2}});
    QStringList stamped;
    const QStringList tables = CGlobalVar::getupdatelendoTablak() << QStringLiteral("TypHrobovSadzby") << QStringLiteral("tbDataZmluva");
    for (const QString &t : tables)
        if (CDbSchema::organisationTable(t)->column(QStringLiteral("ModifyDate")))
            stamped << t;
    // An archive of an earlier day: its stamps are written with the triggers set aside.
    const CSqlDialect dialect = CSqlDialect::of(db);
    // Only the tables with a ModifyDate column are involved, and the same list is used to put the
    // triggers back, so none is left without them.
    runScript(CDbTriggers::dropStatements(dialect, stamped));
    for (const QString &t : stamped)
        run(QStringLiteral("UPDATE %1 SET ModifyDate = '%2'")
                .arg(t, CDbSchema::organisationTable(t)->column(QStringLiteral("ModifyDate"))->type == DbColumnType::Date
                            ? QStringLiteral("2001-02-03")
                            : QStringLiteral("2001-02-03 04:05:06")));
    // Must come before the archive and the edits that follow, so that those writes and the restore
    // itself run with the triggers in place.
    runScript(CDbTriggers::triggerStatements(dialect, stamped));
    // Gives one line per row as table:ID|stamp. Sorting makes the comparison independent of the
    // order in which rows come back, and a list, unlike a set, still counts the two rows that
    // share ID 5.
    auto stamps = [&] {
        QStringList out;
        for (const QString &t : stamped) {
            QSqlQuery q = run(QStringLiteral("SELECT * FROM %1").arg(t));
            while (q.next())
                out << t + QLatin1Char(':') + q.record().value(QStringLiteral("ID")).toString() + QLatin1Char('|')
                           + q.record().value(QStringLiteral("ModifyDate")).toString();
        }
        out.sort();
        return out;
    };
    const QStringList archived = stamps();
    // Guards against comparing two nearly empty lists. The 41 deceased alone do not reach the
    // limit, so rows of other tables must carry stamps as well.
    ASSERT_GT(archived.size(), 50);
    const QString zip = makeArchive();

    // Another clerk's lists have seen later writes than the archive: the deceased are all deleted.
    TDMDefault &clerk = otherUser();
    // The lists are built before the deletes below, so they hold the old rows and have to learn of
    // each later change by polling, as a running program would.
    std::unique_ptr<CListCopy> lists[kListCount];
    for (int i = 0; i < kListCount; ++i) {
        lists[i] = std::make_unique<CListCopy>(clerk.getAdsConnection(), ListKind(i));
        lists[i]->build();
    }
    // These writes get present-day stamps, while the archive's are from 2001. A list that looked
    // only for stamps newer than the last one seen would miss the restored rows.
    run("DELETE FROM Zosnuly");
    run("UPDATE Zmluva SET Cislo = 'changed'");
    for (auto &l : lists)
        pollAndRebuild(*l);
    EXPECT_EQ(lists[int(ListKind::Zosnuly)]->rowCount(), 0);

    // Counted after the test's own deletes, so that only entries made by the restore are measured.
    // The bound is the number of stamped tables, not the number of rows removed.
    const qint64 logged = count(QStringLiteral("SELECT COUNT(*) FROM DeleteSynchLog"));
    restore(zip);
    EXPECT_EQ(stamps(), archived);
    EXPECT_LE(count(QStringLiteral("SELECT COUNT(*) FROM DeleteSynchLog")) - logged, stamped.size());

    TDMDefault &third = otherUser(); // builds afresh, beside the clerk's copies
    for (int i = 0; i < kListCount; ++i) {
        SCOPED_TRACE(ListDefinition::pageName(ListKind(i)).toStdString());
        // The clerk's list gets there by polling and the third user's by a first build; equal
        // contents show that nothing stale or missing is left over from before the restore.
        pollAndRebuild(*lists[i]);
        EXPECT_EQ(listContents(*lists[i]), freshListContents(third.getAdsConnection(), ListKind(i)));
    }
    EXPECT_EQ(lists[int(ListKind::Zosnuly)]->rowCount(), 41);
}

// A clerk editing a contract while another restores would later save into a restored row of the same ID.
TEST_P(ArchiveRestore, ARecordLockOfAnotherClerkRefusesTheRestoreAndKeepsEveryTable)
{
    const QStringList replaced = CGlobalVar::getupdatelendoTablak() << QStringLiteral("TypHrobovSadzby");
    const Content archived = content(replaced);
    const QString zip = makeArchive();
    // The live data must differ from the archive, or a restore that wrongly went ahead would leave
    // the tables looking unchanged.
    run("UPDATE Zmluva SET Cislo = 'edited since'");
    insert("Cintorin", {{"ID", 9}, {"Cislo", 9}, {"Nazov", "Nový"}});
    TDMDefault &clerk = otherUser();
    ASSERT_TRUE(clerk.lockRecords(1, QStringLiteral("Zmluva")));
    const Content before = content(allTables());
    // FAIL() records the failure and returns from the test; it does not throw, so the handler
    // below sees only a refusal coming from the restore.
    try {
        restore(zip);
        FAIL() << "restored over a locked contract";
    } catch (const CRefusal &r) {
        EXPECT_EQ(r.number(), 53);
        EXPECT_EQ(r.message(), CErrorText::instance().getErrorMsg(53));
    }
    EXPECT_EQ(content(allTables()), before);

    // Once the clerk has let go the restore runs, and nobody can start editing until it has ended.
    ASSERT_TRUE(clerk.unlockAllRecords());
    // The two steps of restore() are written out here because convert needs a progress callback,
    // which the helper does not pass on.
    CDatabaseArchive::extract(zip, staging(), kFolder, kDbFile);
    const CArchiveSource source(staging() + QLatin1Char('/') + kFolder, kDbFile);
    QList<bool> lockedMeanwhile;
    // Each progress call tries to take a lock from the other connection while the restore is under
    // way. tbUcetPrijemca is not among the replaced tables, so a refusal shows that the block
    // covers more than the tables being rewritten.
    CAktualizationWin::convert(db, source, [&](int, const QString &) {
        lockedMeanwhile << clerk.lockRecords(1, QStringLiteral("tbUcetPrijemca"));
    });
    // Checks two things at once: the callback ran once per replaced table, and each attempt to
    // lock was turned down.
    EXPECT_EQ(lockedMeanwhile, QList<bool>(replaced.size(), false));
    EXPECT_EQ(content(replaced), archived);
    // The block must end with the restore; if it stayed behind, no clerk could edit a contract
    // again.
    EXPECT_TRUE(clerk.lockRecords(1, QStringLiteral("Zmluva")));
}

TEST_P(ArchiveRestore, SnapshotStaysConsistentWhileAnotherConnectionWrites)
{
    // Both are atomic because the writer thread and the test thread use them at the same time
    // without a lock.
    std::atomic<bool> stop{false};
    std::atomic<int> pairs{0};
    std::thread writer([&] {
        {
            // A Qt connection may be used only in the thread that created it, so the writer opens
            // its own. The inner block ends the handle's life before removeDatabase, which expects
            // no handle in use.
            QSqlDatabase w = QSqlDatabase::cloneDatabase(db, QStringLiteral("writer"));
            w.open();
            // Each transaction adds a cemetery and a grave type together: a snapshot holds both or neither.
            for (int id = 100; !stop; ++id) {
                // IDs start at 100, clear of the filled rows. Both inserts share one transaction,
                // so the two counts can differ only for a reader that sees the tables at different
                // moments.
                w.transaction();
                SqlStatement("INSERT INTO Cintorin (ID, Cislo, Nazov) VALUES (?, ?, 'x')", {id, id}).exec(w);
                SqlStatement("INSERT INTO TypHrobov (ID, Typ, Popis) VALUES (?, ?, 'x')", {id, QString::number(id)}).exec(w);
                w.commit();
                ++pairs;
            }
            w.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    });
    // Waits until five pairs are committed, so the first snapshot is not taken before the writer
    // has started.
    while (pairs < 5)
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i) {
        const QString file = out.filePath(QStringLiteral("snap%1.add").arg(i));
        CDatabaseArchive::snapshot(db, file);
        QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "snap");
        s.setDatabaseName(file);
        ASSERT_TRUE(s.open());
        QSqlQuery a = SqlStatement("SELECT COUNT(*) FROM Cintorin").exec(s);
        QSqlQuery b = SqlStatement("SELECT COUNT(*) FROM TypHrobov").exec(s);
        ASSERT_TRUE(a.next() && b.next());
        // Both tables start with one row, so a snapshot taken after 12 pairs has to hold 13 and
        // 13. Copying the tables at different moments could give 13 and 15.
        EXPECT_EQ(a.value(0).toInt(), b.value(0).toInt()) << "snapshot " << i;
        EXPECT_GT(a.value(0).toInt(), 1);
        // Queries and handle are cleared before removeDatabase, since each of them keeps the
        // connection in use, and the next round registers the name snap again.
        a = QSqlQuery();
        b = QSqlQuery();
        s.close();
        s = QSqlDatabase();
        QSqlDatabase::removeDatabase("snap");
    }
    stop = true;
    // The thread has to end before its std::thread object and the shared counters go out of scope.
    writer.join();
    EXPECT_GT(pairs.load(), 5);
}

// A table of archives that try to write outside the staging folder or to pass off more than they hold.
TEST_P(ArchiveRestore, RefusesMaliciousArchivesWithoutWritingOutsideOrChangingData)
{
    // Most cases below are this archive plus one entry, so a refusal can be put down to that entry
    // and not to the rest of the file.
    const QString good = makeArchive();
    const Content before = content(allTables());
    QTemporaryDir elsewhere;
    const QString absolute = elsewhere.filePath(QStringLiteral("absolute.txt"));

    auto withEntry = [&](const QString &name, const QByteArray &bytes, std::optional<mode_t> unixMode = {}) {
        return this->withEntry(good, name, bytes, unixMode);
    };
    // A stored name holding a NUL byte, which libzip would show as a blank.
    auto nulName = [&] {
        // The name is first written with a placeholder of 8 bytes and then patched to nul, a zero
        // byte and name, also 8 bytes. Equal length keeps the offsets and name lengths in the
        // headers valid, and replace changes both the local header and the central directory.
        const QString path = withEntry("12345678/nul@name.add", "x");
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        QByteArray bytes = f.readAll();
        bytes.replace(QByteArray("nul@name"), QByteArray("nul\0name", 8));
        f.seek(0);
        f.write(bytes);
        return path;
    };
    // 10,001 entries of one byte each, written by hand: libzip takes minutes to write so many.
    auto manyEntries = [&] {
        // Entries and directory grow side by side in two buffers and are joined at the end. The
        // offset is therefore the size of local before the entry is added, and the directory
        // begins where local ends.
        const QString path = out.filePath(QStringLiteral("many.zip"));
        QByteArray local, central;
        // Zip numbers are stored lowest byte first: 10001 is 0x2711 and is written as 11 27. It
        // fits the two-byte count field, so no Zip64 record is needed.
        auto le = [](QByteArray &b, quint32 v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b += char((v >> (8 * i)) & 0xFF);
        };
        const int count = 10001;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "12345678/f" + QByteArray::number(i);
            const quint32 offset = quint32(local.size());
            // The local and the central header share most fields in the same order, so one pass
            // writes both, and c adds the fields that only the central one has.
            for (QByteArray *h : {&local, &central}) {
                const bool c = h == &central;
                h->append(c ? "PK\x01\x02" : "PK\x03\x04", 4);
                if (c)
                    le(*h, 20, 2); // made by
                le(*h, 10, 2);  // needed
                le(*h, 0, 2);   // flags
                le(*h, 0, 2);   // stored
                le(*h, 0, 4);   // time, date
                le(*h, 0x8CDC1683, 4); // CRC-32 of "x"
                // Compressed and uncompressed size, both 1 because the entry is stored as it is.
                le(*h, 1, 4);
                le(*h, 1, 4);
                le(*h, quint32(name.size()), 2);
                le(*h, 0, 2);
                if (c) {
                    le(*h, 0, 2); // comment
                    le(*h, 0, 2); // disk
                    le(*h, 0, 2); // internal attributes
                    le(*h, 0, 4); // external attributes
                    le(*h, offset, 4);
                }
                h->append(name);
                if (!c)
                    h->append('x');
            }
        }
        QByteArray end("PK\x05\x06", 4);
        // The four zero bytes are two disk numbers. After them come the entry count for this disk
        // and in total, the size and offset of the directory, and an empty comment.
        le(end, 0, 4);
        le(end, count, 2);
        le(end, count, 2);
        le(end, quint32(central.size()), 4);
        le(end, quint32(local.size()), 4);
        le(end, 0, 2);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(local + central + end);
        return path;
    };
    // One entry of 100,000 zeros whose headers claim 10 bytes.
    auto understated = [&] {
        const QString path = out.filePath(QStringLiteral("understated.zip"));
        int error = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // The 0 at the end of zip_source_buffer leaves ownership here and libzip makes no copy, so
        // the array has to outlive zip_close; being static, it does.
        static const QByteArray zeros(100000, '\0');
        zip_file_add(z, "12345678/Cintorin", zip_source_buffer(z, zeros.constData(), zip_uint64_t(zeros.size()), 0), 0);
        EXPECT_EQ(zip_close(z), 0);
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        QByteArray bytes = f.readAll();
        auto setSize = [&](qsizetype at) { bytes[at] = 10, bytes[at + 1] = 0, bytes[at + 2] = 0, bytes[at + 3] = 0; };
        // The uncompressed size lies 22 bytes into a local header and 24 into a central one. With
        // a single entry the local header starts at byte 0. Both are changed so that they agree,
        // which leaves the excess to be found only while unpacking.
        setSize(22);                                   // local header
        setSize(bytes.indexOf(QByteArray("PK\x01\x02", 4)) + 24); // central directory
        f.seek(0);
        f.write(bytes);
        return path;
    };
    auto notZip = [&] {
        const QString path = out.filePath(QStringLiteral("ZalKLV123456781201_x.zip"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("this is not an archive");
        return path;
    };

    // make is a function so that each archive is built in its own turn, under the trace naming the
    // case. refusal is a part of the expected message, not the whole of it.
    struct Case {
        const char *what;
        std::function<QString()> make;
        const char *refusal;
    };
    // The first rows use names that lead out of the folder, by parent steps, backslashes, a full
    // path or a drive letter. The link entry's content is its target. The repeated name differs
    // only in case, 12345678.ADD beside 12345678.add, so the check has to ignore case. The rows
    // expecting nepatrí have harmless paths but do not lie directly in the folder 12345678.
    const std::vector<Case> cases{
        {"parent folder", [&] { return withEntry("../escape.txt", "x"); }, "nepovolený názov"},
        {"parent folder inside the folder", [&] { return withEntry("12345678/../../escape.txt", "x"); }, "nepovolený názov"},
        {"parent folder with backslashes", [&] { return withEntry("12345678\\..\\..\\escape.txt", "x"); }, "nepovolený názov"},
        {"absolute name", [&] { return withEntry(absolute, "x"); }, "nepovolený názov"},
        {"drive letter", [&] { return withEntry("C:/escape.txt", "x"); }, "nepovolený názov"},
        {"symbolic link", [&] { return withEntry("12345678/link", elsewhere.path().toUtf8(), S_IFLNK | 0777); }, "odkaz"},
        {"same name twice", [&] { return withEntry("12345678/" + kDbFile.toUpper(), "x"); }, "viackrát"},
        {"larger than declared", understated, "väčšia, ako uvádza"},
        {"not a zip", notZip, "nie je platný zip"},
        {"NUL in a name", nulName, "nepovolený názov"},
        {"file beside the database folder", [&] { return withEntry("Cintorin.adt", "x"); }, "nepatrí"},
        {"file in a subfolder", [&] { return withEntry("12345678/sub/Cintorin.adt", "x"); }, "nepatrí"},
        {"second folder", [&] { return withEntry("Default/Kolvary.ADD", "x"); }, "nepatrí"},
        {"absurd number of entries", manyEntries, "príliš veľa položiek"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = c.make();
        try {
            restore(zip);
            ADD_FAILURE() << "restored";
        } catch (const CKolvaryException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
            // The ending shows that the refusal was reported by the extraction step, before any
            // conversion.
            EXPECT_TRUE(e.message().endsWith(" <<extractZipArchive>>")) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath("escape.txt")));
        EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).absoluteFilePath("../escape.txt")));
        EXPECT_FALSE(QFileInfo::exists(absolute));
        // Also holds when the folder does not exist, so the extractor may either empty it or
        // remove it.
        EXPECT_TRUE(QDir(staging()).isEmpty()) << "nothing stays in the staging folder";
        EXPECT_EQ(content(allTables()), before);
    }
    // An entry above the limit is refused before anything is unpacked.
    EXPECT_THROW(CDatabaseArchive::extract(good, staging(), kFolder, kDbFile, {}, CZipExtractor::sizeLimits(1024)),
                 CKolvaryException);
    // The archive refused here is the good one, so the refusal comes from the limit of 1024 passed
    // in and not from its contents.
    EXPECT_TRUE(QDir(staging()).isEmpty());
}

// Archives other tools write: Info-ZIP with Zip64 records, and Info-ZIP writing to a pipe (sizes in data
// descriptors after each entry).
TEST_P(ArchiveRestore, RestoresArchivesInfoZipWritesWithZip64OrAsAStream)
{
    const QStringList replaced = CGlobalVar::getupdatelendoTablak() << QStringLiteral("TypHrobovSadzby");
    const Content archived = content(replaced);
    const QString folder = out.filePath(QStringLiteral("unpacked"));
    // Unpacks into a folder inside out, so the ../ in the commands below puts the new zips into
    // out. Run from there, zip stores names beginning with 12345678/, and with -r an entry for the
    // folder itself.
    CZipExtractor::extract(makeArchive(), folder);
    shell(folder, QStringLiteral("zip -q -r -fz ../ZalKLV123456781201_zip64.zip 12345678"));
    // The pipe through cat matters: with a plain redirect to a file zip could go back and fill in
    // the sizes, and the data descriptors would not be needed.
    shell(folder, QStringLiteral("zip -q -r - 12345678 | cat > ../ZalKLV123456781201_stream.zip"));
    for (const char *name : {"ZalKLV123456781201_zip64.zip", "ZalKLV123456781201_stream.zip"}) {
        SCOPED_TRACE(name);
        const QString zip = out.filePath(QString::fromLatin1(name));
        // Info-ZIP tests the file first, so a failure further down points at the restore and not
        // at a badly made archive.
        shell(out.path(), QStringLiteral("unzip -tq ") + name);
        // Changed anew in each round, because the round before has put the archived rows back and
        // the comparison would otherwise pass without a restore.
        run("UPDATE Zmluva SET Cislo = 'changed'");
        run("DELETE FROM Zosnuly");
        restore(zip);
        EXPECT_EQ(content(replaced), archived);
    }
}

// A zip bomb inside an otherwise good archive: 1 GiB of zeros packed into about a megabyte.
TEST_P(ArchiveRestore, RefusesAZipBombBeforeWritingAnything)
{
    // Holds only the total and the amount delivered so far; the zeros are produced as libzip asks
    // for them, so no gigabyte is held in memory.
    struct Zeros {
        zip_uint64_t size = zip_uint64_t(1) << 30;
        zip_uint64_t done = 0;
    } zeros;
    auto source = [](void *state, void *data, zip_uint64_t length, zip_source_cmd_t cmd) -> zip_int64_t {
        auto *z = static_cast<Zeros *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            z->done = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Hands out no more than is left. Once done equals size this gives 0, which tells
            // libzip that the data has ended.
            const zip_uint64_t n = std::min(length, z->size - z->done);
            std::memset(data, 0, size_t(n));
            z->done += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = z->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands the callback answers, closed by -1. CLOSE and FREE end in the
            // default branch, where 0 means success: the state is a local variable, so there is
            // nothing to release.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return 0;
        }
    };
    const QString bomb = out.filePath(QStringLiteral("bomb.zip"));
    QFile::copy(makeArchive(), bomb);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(bomb).constData(), 0, &error);
    // zeros is used through its address until zip_close has run, so it has to stay in scope that
    // long.
    const zip_int64_t index = zip_file_add(z, "12345678/Zmluva.adt", zip_source_function(z, source, &zeros), 0);
    ASSERT_GE(index, 0);
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(z), 0);
    // 8 << 20 is 8,388,608 bytes. The check makes sure the entry was really compressed; a large
    // file would not test the ratio between packed and unpacked size.
    ASSERT_LT(QFileInfo(bomb).size(), 8 << 20);

    const Content before = content(allTables());
    // What lies in the staging folder each time the extractor reports progress.
    qint64 mostOnDisk = 0;
    // Keeps the highest total seen, hidden files included. Data written and then cleaned up would
    // leave the folder empty at the end, but would still show here if it was there during a
    // progress call.
    auto onDisk = [&] {
        qint64 bytes = 0;
        QDirIterator it(staging(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += QFileInfo(it.next()).size();
        mostOnDisk = std::max(mostOnDisk, bytes);
    };
    try {
        CDatabaseArchive::extract(bomb, staging(), kFolder, kDbFile, [&](const QString &, int) { onDisk(); });
        ADD_FAILURE() << "unpacked";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().contains("neprimerane veľa údajov")) << e.message().toStdString();
    }
    EXPECT_EQ(mostOnDisk, 0) << "refused before any entry was written";
    EXPECT_TRUE(QDir(staging()).isEmpty());
    EXPECT_EQ(content(allTables()), before);
}

// The archive of another organisation, renamed to pass the file-name check.
TEST_P(ArchiveRestore, AnotherOrganisationsArchiveIsRefusedNamingItsIco)
{
    const QString zip = out.filePath(QStringLiteral("other.zip"));
    // The rows are this organisation's own, with 12345678 in tbOrganizacia; 87654321 is given only
    // as folder and file name. The number in the refusal therefore has to come from those names.
    CDatabaseArchive::archive(db, {}, QStringLiteral("87654321"), QStringLiteral("87654321.add"), staging(), zip);
    const Content before = content(allTables());
    try {
        restore(zip);
        FAIL() << "restored another organisation's archive";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith("Archív patrí inej organizácii (IČO 87654321)")) << e.message().toStdString();
    }
    EXPECT_EQ(content(allTables()), before);
}

// A relative staging folder (as a relative home gave) must not leave its path in the entry names.
TEST_P(ArchiveRestore, EntryNamesHoldTheDatabaseFolderAloneWhateverTheStagingPath)
{
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back right after the
    // archive is written and before the result is checked.
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    const QString zip = out.filePath(QStringLiteral("relative.zip"));
    CDatabaseArchive::archive(db, {}, kFolder, kDbFile, QStringLiteral("data/kolvary/Database2"), zip);
    QDir::setCurrent(previous);
    // Compares the whole list, so a separate entry for the folder would fail the test as well as a
    // leading path would.
    EXPECT_EQ(entryNames(zip), QStringList{kFolder + "/" + kDbFile});
}

TEST_P(ArchiveRestore, ArchiveWithoutARequiredTableStopsTheRestoreBeforeAnythingIsEmptied)
{
    // The archive is to hold no cemeteries. The one inserted further down exists only in the live
    // data, so it would be gone if the restore had emptied the table before noticing what is
    // missing.
    run("DELETE FROM Cintorin");
    const QString zip = makeArchive();
    // The archive's database lacks the table itself: drop it from a copy made by hand.
    const QString folder = out.filePath(QStringLiteral("src/12345678"));
    QDir().mkpath(folder);
    CDatabaseArchive::snapshot(db, folder + "/" + kDbFile);
    {
        // The block ends the handle's life before removeDatabase, and the closed file can then be
        // packed with the table gone.
        QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "drop");
        s.setDatabaseName(folder + "/" + kDbFile);
        s.open();
        SqlStatement("DROP TABLE Vypoved").exec(s);
        s.close();
    }
    QSqlDatabase::removeDatabase("drop");
    const QString lacking = out.filePath(QStringLiteral("lacking.zip"));
    // Zips the parent folder src, so the entry is named 12345678/12345678.add as in a regular
    // archive and the name checks let it through.
    CDatabaseArchive::zipFolder(out.filePath(QStringLiteral("src")), lacking);
    insert("Cintorin", {{"ID", 3}, {"Cislo", 3}, {"Nazov", "Ostáva"}});
    const Content before = content(allTables());
    try {
        restore(lacking);
        FAIL() << "restored an archive without Vypoved";
    } catch (const CKolvaryException &e) {
        EXPECT_TRUE(e.message().startsWith("Chyba v databáze nedalo sa nájť súbor: Vypoved")) << e.message().toStdString();
        // The ending shows that extraction itself looks for the required tables, so this attempt
        // does not get as far as convert.
        EXPECT_TRUE(e.message().endsWith(" <<extractZipArchive>>")) << e.message().toStdString();
    }
    EXPECT_EQ(content(allTables()), before);
    // The conversion's own check names the missing table too, and empties nothing.
    CZipExtractor::extract(lacking, staging());
    // Unpacking with CZipExtractor directly goes round the table check in
    // CDatabaseArchive::extract, which is the only way here to bring such a database as far as
    // convert.
    const CArchiveSource source(staging() + "/12345678", kDbFile);
    try {
        CAktualizationWin::convert(db, source);
        FAIL();
    } catch (const CKolvaryException &e) {
        EXPECT_EQ(e.message(), "Nedalo sa nájst súbor:Vypoved");
    }
    EXPECT_EQ(content(allTables()), before);
    (void)zip;
}

// Tests written with TEST_P run only once their fixture is instantiated, so this line has to name
// the fixture and stay in the same namespace.
KOLVARY_BOTH_ENGINES(ArchiveRestore);

} // namespace
