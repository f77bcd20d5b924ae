// A clerk's working day on a town, each action beside its floor (the same rows read through the SQLite C
// API, or the plain statement through the driver on PostgreSQL):
//   ClerkDayBench [--size small|large|five] [town.add | pg:host:port/dbname]
// Without a target the town is generated first (GenerateLargeTown, the large town unless --size says
// otherwise) into a temporary folder; a PostgreSQL database must hold a town already (user from PGUSER,
// password from the password file). The town gains a few rows (a saved contract, deleted deceased).
// Measured: the start from the connection to the five lists on their first screens (the quick check,
// the clean-up, the copies and the cursor), the longest of the idle steps it leaves, then: another connection's delete and edit seen by the
// deceased list, another connection's delete seen by the payment list, the deceased list sorted by surname
// and the first search typed into it, the tenant picker opened (its first screen; the longest of the
// steps that complete its copy between the window's events is a line of its own) and searched, the
// picker opened on a person by ID and by name and searched before its copy is complete, the debtors window
// (its rows read and its last screen shown), the search of contracts by a deceased (one match, many, none; its first screen),
// the contract list built again while sorted by the tenant (and the longest of the pieces it leaves for the
// idle ticks after it), every header of every list clicked (each list's
// slowest order, ascending or reversed, on a line of its own), a search typed into every searchable column
// of every list after its header is clicked, a keystroke at a time (a value's first letters, then a
// further letter; a date once whole: each list's slowest keystroke on a line of its own), the grave-place picker of the free places
// (asked for, then opened), the map's first section and the whole map, a contract saved. The start is reported on its own line beside the pauses the program
// keeps for its loading window. The whole map is drawn by the map window's worker on its own connection
// while the window shows the sections drawn so far: it is reported, marked as such, but is no wait of
// the clerk's. The last line is
//   day/worst-ms <slowest daily action the clerk waits for>

#include "CContractSave.h"
#include "CDlznikList.h"
#include "CGravePlacePicker.h"
#include "CSqlReports.h"
#include "CSQLCommand.h"
#include "CZmluvyPodlaZosnulych.h"
#include "CContractSession.h"
#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CListCopy.h"
#include "CMapSource.h"
#include "CPlaceholderCleanup.h"
#include "CSqlDialect.h"
#include "CStartupLoader.h"
#include "CTenantPickerList.h"
#include "IdleSteps.h"
#include "SqlStatement.h"
#include "TDMDefault.h"
#include "TFKolvary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kScreenRows = 60;

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The floor of a read: every value of every row, through the C API on SQLite, through a forward-only
// query on PostgreSQL.
double plainRead(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, qint64 *rowsOut = nullptr)
{
    QElapsedTimer t;
    t.start();
    qint64 rows = 0;
    volatile qint64 sink = 0;
    if (CSqlDialect::of(db).isSqlite() && values.isEmpty()) {
        sqlite3 *h = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw CKolvaryException(QString::fromUtf8(sqlite3_errmsg(h)) + QStringLiteral(" - ") + sql);
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < n; ++i)
                sink = sink + sqlite3_column_bytes(st, i);
        }
        sqlite3_finalize(st);
    } else {
        QSqlQuery q = SqlStatement(sql, values).exec(db);
        const int n = q.record().count();
        while (q.next()) {
            ++rows;
            for (int i = 0; i < n; ++i)
                sink = sink + q.value(i).toString().size();
        }
    }
    if (rowsOut)
        *rowsOut = rows;
    return ms(t);
}

qint64 scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = SqlStatement(sql, values).exec(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The first order each page opens with.
int openingSort(ListKind k)
{
    return k == ListKind::Zosnuly || k == ListKind::HrobMiesta ? -1 : ListDefinition::of(k).defaultSort;
}

// What a list page does when a list changed or opens: the first screen read, the cursor put back on
// its row.
void showFirstScreen(CListCopy &list, const QVariant &currentId)
{
    list.rowCount();
    const QList<QVariantList> screen = list.rows(0, kScreenRows);
    if (currentId.isValid() && !(screen.size() > 0 && screen.first().value(0) == currentId))
        list.positionOfId(currentId);
}

// What a clerk types to find a row of the list by a search column: a value of a row well inside the
// copy, read from the copy's table by its row key (a read through the list would index the order), as
// the column's test lets it through. Empty when the copy has no such value.
QString typedValue(const QSqlDatabase &db, CListCopy &list, const ListSearch &s)
{
    const QString key = CWorkingTable::rowKeyName();
    const qint64 last = scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, list.table().name()));
    for (const qint64 at : {last * 3 / 5, last / 3, last * 4 / 5, qint64(1)}) {
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %1 IS NOT NULL ORDER BY %3 LIMIT 1")
                                       .arg(s.field, list.table().name(), key),
                                   {at})
                          .exec(db);
        if (!q.next())
            continue;
        const QVariant v = q.value(0);
        QString text;
        switch (s.test) {
        case SearchTest::Text: text = v.toString().trimmed(); break;
        case SearchTest::Digits: {
            const QString whole = v.toString().trimmed();
            qsizetype n = 0;
            while (n < whole.size() && whole.at(n).isDigit())
                ++n;
            text = whole.left(n);
            break;
        }
        case SearchTest::Number: text = QString::number(v.toDouble(), 'f', 2); break;
        case SearchTest::Date: {
            const QDate d = v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime
                                ? v.toDate()
                                : QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
            text = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
            break;
        }
        }
        if (!text.isEmpty())
            return text;
    }
    return {};
}

struct Line {
    QString name;
    double took = 0;
    double floor = 0;
    bool onWorker = false; // runs beside the window, which stays usable meanwhile
};

void report(const Line &l)
{
    std::printf("%-38s %9.1f ms   floor %9.1f ms%s\n", qPrintable(l.name), l.took, l.floor, l.onWorker ? "   (worker)" : "");
    std::fflush(stdout);
}

struct Town {
    QString target;
    bool remote = false;
};

void connect(TDMDefault &dm, const Town &town)
{
    if (town.remote)
        dm.setConnectToDefDB(town.target.mid(3), TDMDefault::ServerType::Remote,
                             qEnvironmentVariable("PGUSER", QStringLiteral("postgres")), QString());
    else
        dm.setConnectToDefDB(town.target, TDMDefault::ServerType::Local, QString(), QString());
}

// A new contract with three places, four periods and eight payments, through the editor's session.
double saveContract(TDMDefault &dm, int round)
{
    QElapsedTimer t;
    t.start();
    CContractSession s(dm);
    if (s.open(-1) != CContractSession::Opened::Ok)
        throw CKolvaryException(QStringLiteral("the contract editor refused to open"));
    auto &w = s.tables();
    QSqlQuery typ = dm.getDataSet(SqlStatement(QStringLiteral("SELECT MIN(Typ) FROM TypHrobov")));
    const QString hrobTyp = typ.next() ? typ.value(0).toString() : QString();
    for (int i = 0; i < 3; ++i) {
        const qint64 id = s.addNewPlace();
        w.places.updateRow(w.places.rowKeyOfId(id), {{QStringLiteral("CintorinCislo"), 990}, {QStringLiteral("HrobSekcia"), QStringLiteral("D")},
                                                     {QStringLiteral("HrobRad"), QString::number(round)},
                                                     {QStringLiteral("HrobCislo"), i + 1}, {QStringLiteral("HrobTyp"), hrobTyp},
                                                     {QStringLiteral("PocetPochov"), 2}});
    }
    qint64 last = 0;
    for (int p = 0; p < 4; ++p) {
        last = s.addNewPeriod();
        w.periods.updateRow(w.periods.rowKeyOfId(last), {{QStringLiteral("PrenajateOd"), QDate(2010 + p, 1, 1)},
                                                         {QStringLiteral("PrenajateDo"), QDate(2010 + p, 12, 31)},
                                                         {QStringLiteral("PoplatokNaRok"), 1},
                                                         {QStringLiteral("Vystaveni"), QDate(2010 + p, 1, 1)},
                                                         {QStringLiteral("Predpis"), 30.0}});
        for (int k = 0; k < 2; ++k) {
            const qint64 pay = dm.allocateId(QStringLiteral("PlatobneUdaje"));
            w.payments.appendRow({{QStringLiteral("ID"), pay}, {QStringLiteral("LehotaID"), last},
                                  {QStringLiteral("PlatbaEur"), 15.0}, {QStringLiteral("DatumPlatby"), QDate(2010 + p, 2, 1)}});
        }
    }
    w.zmluva.updateRow(w.zmluva.rowKeys().first(), {{QStringLiteral("Cislo"), QStringLiteral("DEN-%1-%2").arg(QCoreApplication::applicationPid()).arg(round)},
                                                    {QStringLiteral("ZmlOd"), QDate(2010, 1, 1)},
                                                    {QStringLiteral("LehotaID"), last}});
    // A person as the contract window lets one through: with a birth number (divisible by 11), which the
    // shared-table rule matches against the stored tenants' own.
    qint64 birth = 8001010000 + (QCoreApplication::applicationPid() * 10 + round) % 9000;
    birth += (11 - birth % 11) % 11;
    const QString rc = QString::number(birth);
    w.najomnik.updateRow(w.najomnik.rowKeys().first(), {{QStringLiteral("MenoPriezvisko"), QStringLiteral("Deň Klient %1").arg(round)},
                                                        {QStringLiteral("RodCislo1"), rc.left(6)},
                                                        {QStringLiteral("RodCislo2"), rc.mid(6)},
                                                        {QStringLiteral("DatumNarod"), QDate(1980, 1, 1)}});
    CContractSave save(dm, w, s.loaded());
    if (!save.save())
        throw CKolvaryException(QStringLiteral("the contract save was refused"));
    s.close();
    return ms(t);
}

// The same rows by plain bound statements in one transaction.
double saveContractPlainly(const QSqlDatabase &db, int round)
{
    QElapsedTimer t;
    t.start();
    SqlStatement(CSqlDialect::of(db).beginWriteTransaction()).exec(db);
    const auto next = [&](const char *table) {
        return scalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM ") + QLatin1String(table));
    };
    const qint64 tenant = next("Najomnik");
    SqlStatement(QStringLiteral("INSERT INTO Najomnik (ID, MenoPriezvisko) VALUES (?, ?)"), {tenant, QStringLiteral("Deň Plain %1").arg(round)})
        .exec(db);
    const qint64 zml = next("Zmluva");
    SqlStatement(QStringLiteral("INSERT INTO Zmluva (ID, Cislo, NajomnikID, ZmlOd) VALUES (?, ?, ?, ?)"),
                 {zml, QStringLiteral("DENP-%1-%2").arg(QCoreApplication::applicationPid()).arg(round), tenant, QStringLiteral("2010-01-01")})
        .exec(db);
    qint64 place = next("HroboveMiesta");
    for (int i = 0; i < 3; ++i, ++place)
        SqlStatement(QStringLiteral("INSERT INTO HroboveMiesta (ID, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, PocetPochov, ZmluvaID) "
                                    "VALUES (?, 991, 'P', ?, ?, 2, ?)"),
                     {place, QString::number(round), i + 1, zml})
            .exec(db);
    qint64 lehota = next("Lehota");
    qint64 pay = next("PlatobneUdaje");
    for (int p = 0; p < 4; ++p, ++lehota) {
        SqlStatement(QStringLiteral("INSERT INTO Lehota (ID, PrenajateOd, PrenajateDo, PoplatokNaRok, Vystaveni, Predpis, ZmluvaID) "
                                    "VALUES (?, ?, ?, 1, ?, 30, ?)"),
                     {lehota, QStringLiteral("%1-01-01").arg(2010 + p), QStringLiteral("%1-12-31").arg(2010 + p),
                      QStringLiteral("%1-01-01").arg(2010 + p), zml})
            .exec(db);
        for (int k = 0; k < 2; ++k, ++pay)
            SqlStatement(QStringLiteral("INSERT INTO PlatobneUdaje (ID, LehotaID, PlatbaEur, DatumPlatby) VALUES (?, ?, 15, ?)"),
                         {pay, lehota, QStringLiteral("%1-02-01").arg(2010 + p)})
                .exec(db);
    }
    SqlStatement(QStringLiteral("UPDATE Zmluva SET LehotaID = ? WHERE ID = ?"), {lehota - 1, zml}).exec(db);
    SqlStatement(QStringLiteral("COMMIT")).exec(db);
    return ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList args = app.arguments().mid(1);
    QString size = QStringLiteral("large");
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0) {
        size = args.value(at + 1);
        args.remove(at, 2);
    }
    QTemporaryDir dir;
    QTemporaryDir home;
    qputenv("KOLVARY_HOME", home.path().toUtf8());
    Town town;
    town.target = args.isEmpty() ? dir.filePath(QStringLiteral("town.add")) : args.first();
    town.remote = town.target.startsWith(QLatin1String("pg:"));
    try {
        if (!town.remote && !QFileInfo::exists(town.target)) {
            std::printf("generating the %s town ...\n", qPrintable(size));
            if (QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/GenerateLargeTown"),
                                  {town.target, QStringLiteral("--size"), size}) != 0)
                throw CKolvaryException(QStringLiteral("GenerateLargeTown failed"));
        }
        std::printf("town %s (%s)\n", qPrintable(town.target), qPrintable(size));

        // --- the start: connection and its check, the clean-up, the five lists on their first screens ---
        TDMDefault dm;
        QElapsedTimer t;
        t.start();
        connect(dm, town);
        const double connected = ms(t);
        dm.setReindex(TDMDefault::Check::Quick);
        const double checked = ms(t);
        CStartupLoader loader(dm, home.path());
        loader.clearEmptyRows();
        loader.pruneDeletionLog();
        QSqlDatabase db = dm.getAdsConnection();
        std::unique_ptr<CListCopy> lists[kListCount];
        for (int i = 0; i < kListCount; ++i) {
            lists[i] = std::make_unique<CListCopy>(db, ListKind(i));
            lists[i]->sortBy(openingSort(ListKind(i)));
            lists[i]->build();
        }
        const double built = ms(t);
        for (auto &l : lists) {
            const QList<QVariantList> first = l->rows(0, 1);
            showFirstScreen(*l, first.isEmpty() ? QVariant() : first.first().value(0));
        }
        const double start = ms(t);
        // The floor: the check alone and the five lists' rows read plainly.
        QElapsedTimer f;
        f.start();
        if (!CSqlDialect::of(db).quickCheck().isEmpty())
            plainRead(db, CSqlDialect::of(db).quickCheck());
        const double checkFloor = ms(f);
        double readFloor = 0;
        for (int i = 0; i < kListCount; ++i)
            readFloor += plainRead(db, ListDefinition::of(ListKind(i)).source);
        const TFKolvary::LoaderPace pace;
        std::printf("start: connected %.0f ms, checked %.0f ms, lists built %.0f ms, first screens %.0f ms\n", connected,
                    checked - connected, built - checked, start - built);
        std::printf("start/lists-ready-ms %.0f engine-floor-ms %.0f (check %.0f + five lists read %.0f) pauses-ms %d "
                    "(to the tree %d)\n",
                    start, checkFloor + readFloor, checkFloor, readFloor, pace.listOpeningMs,
                    pace.listOpeningMs + pace.afterLoadingMs + pace.beforeDoneMs);

        QList<Line> day;
        auto add = [&](const Line &l) {
            report(l);
            day << l;
        };

        // --- what the start left for the idle ticks ---
        {
            const IdleSteps idle = runIdleSteps(lists);
            std::printf("start/idle-steps %d in %.0f ms\n", idle.steps, idle.total);
            if (idle.steps > 0)
                add({QStringLiteral("lists after the start, longest idle step"), idle.longest, 0});
        }

        // --- another clerk's delete and edit, seen by the deceased list at its next tick ---
        TDMDefault other;
        connect(other, town);
        QSqlDatabase odb = other.getAdsConnection();
        CListCopy &zs = *lists[int(ListKind::Zosnuly)];
        CListCopy &pu = *lists[int(ListKind::PlatobneUdaje)];
        for (CListCopy *l : {&zs, &pu})
            l->poll();
        const QVariant zsCurrent = zs.rows(0, 1).value(0).value(0);
        const qint64 deadId = scalar(odb, QStringLiteral("SELECT MAX(ID) FROM Zosnuly WHERE HroboveMiestoID IS NOT NULL"));
        SqlStatement(QStringLiteral("DELETE FROM Zosnuly WHERE ID = ?"), {deadId}).exec(odb);
        t.restart();
        zs.poll();
        showFirstScreen(zs, zsCurrent);
        const double deleteSeen = ms(t);
        const QString byId = ListDefinition::of(ListKind::Zosnuly).source + QStringLiteral(" AND zs.ID IN (?)");
        add({QStringLiteral("deceased deleted by another clerk"), deleteSeen, plainRead(db, byId, {deadId - 1})});

        const qint64 editId = scalar(odb, QStringLiteral("SELECT MIN(ID) FROM Zosnuly WHERE HroboveMiestoID IS NOT NULL"));
        SqlStatement(QStringLiteral("UPDATE Zosnuly SET Meno = COALESCE(Meno, '') || '.' WHERE ID = ?"), {editId}).exec(odb);
        t.restart();
        zs.poll();
        showFirstScreen(zs, zsCurrent);
        add({QStringLiteral("deceased edited by another clerk"), ms(t), plainRead(db, byId, {editId})});

        const QVariant puCurrent = pu.rows(0, 1).value(0).value(0);
        const qint64 payId = scalar(odb, QStringLiteral("SELECT MAX(ID) FROM PlatobneUdaje"));
        SqlStatement(QStringLiteral("DELETE FROM PlatobneUdaje WHERE ID = ?"), {payId}).exec(odb);
        t.restart();
        pu.poll();
        showFirstScreen(pu, puCurrent);
        add({QStringLiteral("payment deleted by another clerk"), ms(t),
             plainRead(db, ListDefinition::of(ListKind::PlatobneUdaje).source + QStringLiteral(" WHERE pu.ID IN (?)"), {payId - 1})});

        // --- the deceased list sorted by surname, and the first search typed into it ---
        t.restart();
        zs.sortBy(7);
        showFirstScreen(zs, zsCurrent);
        const double sorted = ms(t);
        add({QStringLiteral("deceased sorted by surname"), sorted,
             plainRead(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT %3")
                               .arg(zs.table().name(), CSqlDialect::of(db).keepsSortKeyColumns()
                                                           ? CListCopy::keyColumnName(QStringLiteral("Priezvisko"))
                                                           : CSqlDialect::of(db).slovakSortKey(QStringLiteral("Priezvisko")))
                               .arg(kScreenRows))});
        t.restart();
        const int found = zs.locate(6, QStringLiteral("Nov"));
        zs.rows(std::max(0, found), kScreenRows);
        add({QStringLiteral("first search in the deceased list"), ms(t),
             plainRead(db, QStringLiteral("SELECT * FROM %1 WHERE Priezvisko LIKE 'Nov%' LIMIT 1").arg(zs.table().name()))});

        // --- the tenant picker of a new contract ---
        {
            t.restart();
            CTenantPickerList picker(db);
            picker.start();
            const int rows = picker.rowCount();
            picker.rows(std::max(0, rows - 40), 40);
            const double opened = ms(t);
            add({QStringLiteral("tenant picker opened"), opened,
                 plainRead(db, QStringLiteral("SELECT * FROM %1").arg(QStringLiteral("ViewDataNajomnik")))});
            // The rest of its copy, in the steps the window runs between its events: the longest one is
            // what the window is held for.
            double longest = 0;
            QElapsedTimer whole;
            whole.start();
            for (bool done = false; !done;) {
                QElapsedTimer s;
                s.start();
                done = picker.step();
                longest = std::max(longest, ms(s));
            }
            const double rest = ms(whole);
            add({QStringLiteral("tenant picker, longest step after"), longest, 0});
            std::printf("tenant picker completed in the background in %.1f ms\n", rest);
            t.restart();
            const int at = picker.locate(QStringLiteral("Ján"));
            picker.rows(std::max(0, at), 40);
            add({QStringLiteral("tenant picker searched"), ms(t),
                 plainRead(db, QStringLiteral("SELECT * FROM ViewDataNajomnik WHERE MenoPriezvisko LIKE 'Ján%' LIMIT 1"))});
        }

        // --- the tenant picker opened on a person: a contract's tenant (by ID) and a payment's payer (by
        // name), and a search typed into it before its copy is complete ---
        {
            const qint64 tenants = scalar(db, QStringLiteral("SELECT COUNT(*) FROM Najomnik"));
            const qint64 personId = scalar(db, QStringLiteral("SELECT ID FROM Najomnik ORDER BY ID LIMIT 1 OFFSET ?"), {tenants / 2});
            QSqlQuery nq = SqlStatement(QStringLiteral("SELECT MenoPriezvisko FROM Najomnik WHERE ID = ?"), {personId}).exec(db);
            const QString personName = nq.next() ? nq.value(0).toString() : QString();
            nq.finish();
            const double personFloor =
                plainRead(db, QStringLiteral("SELECT * FROM ViewDataNajomnik WHERE ID = ?"), {personId});
            double longest = 0;
            auto stepsAfter = [&](CTenantPickerList &picker) {
                for (bool done = false; !done;) {
                    QElapsedTimer s;
                    s.start();
                    done = picker.step();
                    longest = std::max(longest, ms(s));
                }
            };
            struct Opening {
                const char *name;
                bool byId;
            };
            for (const Opening o : {Opening{"tenant picker opened on a person (ID)", true},
                                    Opening{"tenant picker opened on a person (name)", false}}) {
                t.restart();
                CTenantPickerList picker(db);
                picker.start();
                const int at = o.byId ? picker.positionOfId(QString::number(personId)) : picker.locateName(personName);
                picker.rowCount();
                const QList<QVariantList> screen = picker.rows(std::max(0, at - 20), 40);
                const double opened = ms(t);
                if (at < 0 || screen.isEmpty())
                    throw CKolvaryException(QStringLiteral("the picker did not find the person"));
                add({QString::fromLatin1(o.name), opened, personFloor});
                stepsAfter(picker);
            }
            {
                CTenantPickerList picker(db);
                picker.start();
                t.restart();
                const int at = picker.locate(QStringLiteral("Nov"));
                picker.rows(std::max(0, at), 40);
                add({QStringLiteral("tenant picker searched before its copy"), ms(t),
                     plainRead(db, QStringLiteral("SELECT * FROM ViewDataNajomnik WHERE MenoPriezvisko LIKE 'Nov%' LIMIT 1"))});
                stepsAfter(picker);
            }
            add({QStringLiteral("tenant picker (on a person), longest step"), longest, 0});
        }

        // --- the debtors window: its rows read as the window reads them (on a thread and a connection of
        // their own), then taken by the list and its last screen shown on the window's thread ---
        {
            const SqlStatement source = CSqlReports::getDlznik(QString());
            t.restart();
            QList<QVariantList> read;
            std::exception_ptr failed;
            QThread *reader = QThread::create([&, connection = db.connectionName()] {
                try {
                    read = CDlznikList::readApart(connection, QString());
                } catch (...) {
                    failed = std::current_exception();
                }
            });
            reader->start();
            reader->wait();
            delete reader;
            if (failed)
                std::rethrow_exception(failed);
            add({QStringLiteral("debtors read"), ms(t), plainRead(db, source.sql, source.values), true});
            t.restart();
            CDlznikList debtors(db);
            debtors.take(std::move(read));
            const int rows = debtors.rowCount();
            volatile qint64 sink = 0;
            for (int r = std::max(0, rows - kScreenRows); r < rows; ++r)
                for (const QString &f : CDlznikList::fieldNames())
                    sink = sink + debtors.value(r, f).toString().size();
            add({QStringLiteral("debtors window, rows shown"), ms(t), 0});
            std::printf("debtors: %d rows\n", rows);
        }

        // --- the search of contracts by a deceased: a name, a common ending, nothing ---
        {
            const double names = plainRead(db, QStringLiteral("SELECT Meno, Priezvisko FROM Zosnuly"));
            for (const char *text : {"Nováková", "ová", "Qxzwv"}) {
                QElapsedTimer whole;
                whole.start();
                t.restart();
                CZmluvyPodlaZosnulych found(db);
                const int rows = found.find(QString::fromUtf8(text));
                volatile qint64 sink = 0;
                for (int r = 0; r < std::min(rows, kScreenRows); ++r)
                    sink = sink + found.row(r).cislo.size();
                const double first = ms(t);
                // The rest of a search in pieces, found while the window stays usable.
                double longest = 0;
                for (bool more = !found.isComplete(); more;) {
                    t.restart();
                    more = found.step();
                    longest = std::max(longest, ms(t));
                }
                const QString name = QStringLiteral("deceased search \"%1\" (%2 rows)").arg(QString::fromUtf8(text)).arg(found.rowCount());
                add({name, first, names});
                if (longest > 0) {
                    add({name + QStringLiteral(", longest step after"), longest, 0});
                    add({name + QStringLiteral(", all found after"), ms(whole), 0, true});
                }
            }
        }

        // --- the contract list built again while sorted by the tenant ---
        {
            CListCopy &zm = *lists[int(ListKind::Zmluva)];
            int byTenant = -1;
            for (const ListSort &sort : zm.definition().sorts)
                if (byTenant < 0 && sort.keys.size() == 1 && sort.keys.first().field == QLatin1String("MenoPriezvisko"))
                    byTenant = sort.code;
            const QVariant current = zm.rows(0, 1).value(0).value(0);
            zm.sortBy(byTenant);
            showFirstScreen(zm, current);
            // As a poll rebuilds a shown list whose log cannot say what went: the new copy filled a piece
            // at each idle step, the list usable meanwhile, then shown (its first screen read).
            QElapsedTimer whole;
            whole.start();
            t.restart();
            zm.rebuild();
            double longest = ms(t);
            const quint64 shown = zm.revision();
            while (zm.isRebuilding()) {
                t.restart();
                zm.settle();
                if (zm.revision() != shown)
                    showFirstScreen(zm, current);
                longest = std::max(longest, ms(t));
            }
            const double rebuilt = ms(whole);
            add({QStringLiteral("contracts rebuilt sorted by tenant, longest step"), longest, 0});
            add({QStringLiteral("contracts rebuilt sorted by tenant, shown after"), rebuilt, plainRead(db, zm.definition().source), true});
            // What the rebuild left for the idle ticks after it, a piece a tick: the longest piece.
            longest = 0;
            for (bool more = true; more;) {
                t.restart();
                more = zm.settle();
                longest = std::max(longest, ms(t));
            }
            add({QStringLiteral("contracts rebuilt, longest idle step after"), longest, 0});
            zm.sortBy(openingSort(ListKind::Zmluva));
            showFirstScreen(zm, current);
        }

        // --- every header of every list clicked, ascending and reversed: each list's slowest ---
        for (int i = 0; i < kListCount; ++i) {
            CListCopy &l = *lists[i];
            const QVariant current = l.rows(0, 1).value(0).value(0);
            double slowest = 0;
            QString which;
            for (const ListSort &sort : l.definition().sorts) {
                for (const bool descending : {false, true}) {
                    t.restart();
                    l.sortBy(sort.code, descending);
                    showFirstScreen(l, current);
                    const double took = ms(t);
                    if (took > slowest) {
                        slowest = took;
                        which = QStringLiteral("%1%2").arg(sort.code).arg(descending ? QStringLiteral(" desc") : QString());
                    }
                }
            }
            l.sortBy(openingSort(ListKind(i)));
            showFirstScreen(l, current);
            add({QStringLiteral("header sort, %1 (%2)").arg(ListDefinition::pageName(ListKind(i)), which), slowest, 0});
        }

        // --- a search typed into every searchable column of every list: each list's slowest keystroke ---
        for (int i = 0; i < kListCount; ++i) {
            CListCopy &l = *lists[i];
            const QVariant current = l.rows(0, 1).value(0).value(0);
            double slowest = 0;
            QString which, typedThen;
            for (const ListSort &sort : l.definition().sorts) {
                const ListSearch *s = l.definition().search(sort.searchColumnType);
                if (sort.isPosition() || !s)
                    continue;
                // As the clerk gets there: the header clicked, its first screen shown.
                l.sortBy(sort.code);
                showFirstScreen(l, current);
                const QString typed = typedValue(db, l, *s);
                if (typed.isEmpty())
                    continue;
                // A date is searched once it is whole; any other value from its first letter on, then a
                // further letter.
                QStringList keystrokes;
                if (s->test == SearchTest::Date)
                    keystrokes << typed;
                else
                    for (qsizetype n = 1; n <= std::min<qsizetype>(3, typed.size()); ++n)
                        keystrokes << typed.left(n);
                for (const QString &text : keystrokes) {
                    if (!passesSearchTest(s->test, text))
                        continue; // the clerk's keystroke searches nothing yet
                    t.restart();
                    const int found = l.locate(s->searchColumnType, text);
                    l.rows(std::max(0, found), kScreenRows);
                    const double took = ms(t);
                    if (found < 0)
                        throw CKolvaryException(QStringLiteral("the search of %1 by %2 did not find \"%3\"")
                                                    .arg(ListDefinition::pageName(ListKind(i)), s->field, text));
                    if (took > slowest) {
                        slowest = took;
                        which = s->field;
                        typedThen = text;
                    }
                }
            }
            l.sortBy(openingSort(ListKind(i)));
            showFirstScreen(l, current);
            add({QStringLiteral("search keystroke, %1 (%2)").arg(ListDefinition::pageName(ListKind(i)), which), slowest, 0});
            std::printf("  (typed \"%s\")\n", qPrintable(typedThen));
        }

        // --- the grave-place picker of the free places: asked for as the contract window asks, then opened ---
        {
            const SqlStatement source = CSQLCommand::selectHroboveMiestaByWithOutZmluva({});
            t.restart();
            if (!CGravePlacePicker::anyFree(dm, {}))
                throw CKolvaryException(QStringLiteral("the town has no free place"));
            CGravePlacePicker places(dm);
            const int free = places.open({});
            const int shown = std::min(40, free);
            volatile qint64 sink = 0;
            for (int r = 0; r < shown; ++r) {
                const CGravePlacePicker::Place p = places.place(r);
                sink = sink + p.hrobSekcia.size() + QString::number(p.id).size();
            }
            add({QStringLiteral("free grave places picker (%1)").arg(free), ms(t), plainRead(db, source.sql, source.values)});
        }

        // --- the map: its first section and the whole town ---
        {
            std::atomic_bool stop{false};
            double first = -1;
            t.restart();
            CMapSource::Callbacks cb;
            cb.drawn = [&](CMapBlock &&) {
                if (first < 0)
                    first = ms(t);
            };
            CMapSource::run(db, cb, stop);
            const double whole = ms(t);
            qint64 rows = 0;
            const double select = plainRead(db, CMapSource::places().sql, CMapSource::places().values, &rows);
            const double firstFloor = plainRead(db, CMapSource::places().sql + QStringLiteral(" LIMIT 100"), CMapSource::places().values);
            add({QStringLiteral("map, first section"), first, firstFloor});
            add({QStringLiteral("map, whole town"), whole, select, true});
        }

        // --- a contract saved ---
        saveContract(dm, 0);
        saveContractPlainly(db, 0);
        add({QStringLiteral("contract saved"), saveContract(dm, 1), saveContractPlainly(db, 1)});

        double worst = 0;
        for (const Line &l : day) {
            if (!l.onWorker)
                worst = std::max(worst, l.took);
        }
        std::printf("day/worst-ms %.0f\n", worst);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ClerkDayBench: %s\n", qPrintable(CKolvaryException::messageOf(e)));
        if (const QString cause = CKolvaryException::causeOf(e); !cause.isEmpty())
            std::fprintf(stderr, "  cause: %s\n", qPrintable(cause));
        return 1;
    }
    return 0;
}
