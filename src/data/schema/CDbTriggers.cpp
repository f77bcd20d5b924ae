/*
 * Produces the SQL that creates, upgrades and drops the triggers and views of an organisation
 * database on SQLite and PostgreSQL. The triggers stamp written rows, move table stamps and write
 * counts, log deletions, and maintain two derived copies: the joined contract list tbDataZmluva
 * and the search key of Zosnuly. Most functions only return statements, and some read the live
 * database first to see what it lacks. Trigger text comes from one walk over CDbSchema's tables,
 * and the upgrade compares it with the stored text, so even a reworded SQLite trigger or
 * PostgreSQL function body is made again.
 */
#include "CDbTriggers.h"

#include "CDbSchema.h"
#include "CKolvaryException.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVersionNumber>

namespace {

// A table without this column gets no row stamp: its column lookup gives null and the stamping
// parts are left out of its triggers.
const QString kModifyDate = QStringLiteral("ModifyDate");

// The columns tbDataZmluva takes from the current lease period.
const QStringList &periodColumns()
{
    // The names are the same in Lehota and in tbDataZmluva, which is why one list can serve both
    // sides of an assignment or a comparison.
    static const QStringList cols{QStringLiteral("PrenajateOd"), QStringLiteral("PrenajateDo"), QStringLiteral("Vystaveni"),
                                  QStringLiteral("PracovnaSadzb"), QStringLiteral("UhradaSKK"), QStringLiteral("UhradaEur")};
    return cols;
}

const QStringList &placeColumns()
{
    // Copied from HroboveMiesta, again under equal names on both sides.
    static const QStringList cols{QStringLiteral("CintorinCislo"), QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"),
                                  QStringLiteral("HrobCislo")};
    return cols;
}

const QStringList &contractColumns()
{
    // Copied from Zmluva. The contract's ID is not among them because it identifies the list row:
    // a changed ID is handled by deleting and inserting, not by assigning.
    static const QStringList cols{QStringLiteral("NajomnikID"), QStringLiteral("LehotaID"), QStringLiteral("Cislo"),
                                  QStringLiteral("ZmlOd"), QStringLiteral("ZmlDo")};
    return cols;
}

// Writes the statements of both engines from one text: only the null-safe comparison differs
// (SQLite's IS NOT is understood by every SQLite version that may open the file).
class Writer {
public:
    explicit Writer(const CSqlDialect &d) : m_pg(d.isPostgres()) {}

    // A plain <> gives NULL as soon as one side is NULL, so a change from NULL to a value would go
    // unnoticed. Here NULL against 5 is true and NULL against NULL is false.
    QString differs(const QString &a, const QString &b) const
    {
        return a + (m_pg ? QStringLiteral(" IS DISTINCT FROM ") : QStringLiteral(" IS NOT ")) + b;
    }
    // "OLD.a differs from NEW.a OR ..." over the columns.
    QString anyChanged(const QStringList &cols) const
    {
        // For ID and ZmluvaID on SQLite this gives (OLD.ID IS NOT NEW.ID OR OLD.ZmluvaID IS NOT
        // NEW.ZmluvaID). The list must not be empty, since "()" is no condition.
        QStringList parts;
        for (const QString &c : cols)
            parts << differs(QStringLiteral("OLD.") + c, QStringLiteral("NEW.") + c);
        return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // "target.a differs from source.a OR ..."
    QString anyDiffers(const QStringList &cols, const QString &source) const
    {
        // The left side carries no prefix, so it names the column of the table being updated. Used
        // in a WHERE, the test spares rows that already hold the values from being written and
        // stamped again.
        QStringList parts;
        for (const QString &c : cols)
            parts << differs(c, source + c);
        return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    static QString assign(const QStringList &cols, const QString &source)
    {
        // Makes a SET list; with the source "NEW." the first two contract columns become
        // "NajomnikID = NEW.NajomnikID, LehotaID = NEW.LehotaID".
        QStringList parts;
        for (const QString &c : cols)
            parts << c + QStringLiteral(" = ") + source + c;
        return parts.join(QStringLiteral(", "));
    }
    static QString assignNull(const QStringList &cols)
    {
        QStringList parts;
        for (const QString &c : cols)
            parts << c + QStringLiteral(" = NULL");
        return parts.join(QStringLiteral(", "));
    }
    bool pg() const { return m_pg; }

private:
    bool m_pg;
};

// Adds the rows of tbDataZmluva that are missing for the contracts and places the condition selects.
// stamp, when given, writes ModifyDate in the same statement (the stamp trigger does it otherwise).
QString insertContractRows(const QString &condition, const QString &stamp = {})
{
    // The inner join gives one row for each grave place of a contract and none for a contract
    // without a place. The left joins keep the row when the tenant or the lease period is absent
    // and leave those columns NULL. NOT EXISTS tests the pair of contract and place, so running
    // the statement again adds nothing.
    return QStringLiteral(
               "INSERT INTO tbDataZmluva (ID, NajomnikID, LehotaID, Cislo, ZmlOd, ZmlDo, CintorinCislo, HrobSekcia, "
               "HrobRad, HrobCislo, HroboveMiestoID, MenoPriezvisko, PrenajateOd, PrenajateDo, Vystaveni, "
               "PracovnaSadzb, UhradaSKK, UhradaEur%2) "
               "SELECT z.ID, z.NajomnikID, z.LehotaID, z.Cislo, z.ZmlOd, z.ZmlDo, h.CintorinCislo, h.HrobSekcia, "
               "h.HrobRad, h.HrobCislo, h.ID, n.MenoPriezvisko, l.PrenajateOd, l.PrenajateDo, l.Vystaveni, "
               "l.PracovnaSadzb, l.UhradaSKK, l.UhradaEur%3 "
               "FROM Zmluva z JOIN HroboveMiesta h ON h.ZmluvaID = z.ID "
               "LEFT JOIN Najomnik n ON n.ID = z.NajomnikID LEFT JOIN Lehota l ON l.ID = z.LehotaID "
               "WHERE %1 AND NOT EXISTS (SELECT 1 FROM tbDataZmluva d WHERE d.ID = z.ID AND d.HroboveMiestoID = h.ID)")
        .arg(condition, stamp.isEmpty() ? QString() : QStringLiteral(", ModifyDate"),
             stamp.isEmpty() ? QString() : QStringLiteral(", ") + stamp);
}

// The statements are kept without any trigger frame, so each engine can wrap them in its own way;
// NEW and OLD stand for the row of the source table. For a table that does not feed the list
// everything stays empty, and the callers take an empty onInsert as the sign to make no list
// trigger.
struct Maintenance {
    QStringList onInsert, onUpdate, onDelete;
    QStringList watched; // an update changes tbDataZmluva only when one of these columns changes
};

// What tbDataZmluva does when a row of one of its four sources changes.
Maintenance contractListMaintenance(const QString &table, const Writer &w)
{
    Maintenance m;
    const QString periodList = periodColumns().join(QStringLiteral(", "));
    if (table == QLatin1String("Zmluva")) {
        m.watched = QStringList{QStringLiteral("ID")} + contractColumns();
        m.onInsert << insertContractRows(QStringLiteral("z.ID = NEW.ID"));
        // The three steps depend on their order. If a contract goes from ID 5 to 8, the rows of 5
        // are deleted, the update finds none for 8, and the insert adds rows for the places whose
        // ZmluvaID is 8. If the ID stays, the delete matches nothing and the update does the work.
        // A subquery that finds no tenant or period yields NULL, which clears the copied columns.
        m.onUpdate << QStringLiteral("DELETE FROM tbDataZmluva WHERE ID = OLD.ID AND %1")
                          .arg(w.differs(QStringLiteral("OLD.ID"), QStringLiteral("NEW.ID")))
                   << QStringLiteral("UPDATE tbDataZmluva SET %1, "
                                     "MenoPriezvisko = (SELECT n.MenoPriezvisko FROM Najomnik n WHERE n.ID = NEW.NajomnikID), "
                                     "(%2) = (SELECT %2 FROM Lehota l WHERE l.ID = NEW.LehotaID) WHERE ID = NEW.ID")
                          .arg(Writer::assign(contractColumns(), QStringLiteral("NEW.")), periodList)
                   << insertContractRows(QStringLiteral("z.ID = NEW.ID"));
        m.onDelete << QStringLiteral("DELETE FROM tbDataZmluva WHERE ID = OLD.ID");
    } else if (table == QLatin1String("HroboveMiesta")) {
        m.watched = QStringList{QStringLiteral("ID"), QStringLiteral("ZmluvaID")} + placeColumns();
        m.onInsert << insertContractRows(QStringLiteral("h.ID = NEW.ID"));
        // The bare ID here is the contract ID in tbDataZmluva. Moving place 7 from contract 5 to 6
        // deletes the row (5, 7), the update finds no (6, 7), and the insert adds it. When
        // ZmluvaID becomes NULL the row is only deleted: the null-safe comparison is true, and the
        // insert's join finds no contract.
        m.onUpdate << QStringLiteral("DELETE FROM tbDataZmluva WHERE HroboveMiestoID = OLD.ID AND (%1 OR %2)")
                          .arg(w.differs(QStringLiteral("ID"), QStringLiteral("NEW.ZmluvaID")),
                               w.differs(QStringLiteral("OLD.ID"), QStringLiteral("NEW.ID")))
                   << QStringLiteral("UPDATE tbDataZmluva SET %1 WHERE HroboveMiestoID = NEW.ID AND ID = NEW.ZmluvaID AND %2")
                          .arg(Writer::assign(placeColumns(), QStringLiteral("NEW.")),
                               w.anyDiffers(placeColumns(), QStringLiteral("NEW.")))
                   << insertContractRows(QStringLiteral("h.ID = NEW.ID"));
        m.onDelete << QStringLiteral("DELETE FROM tbDataZmluva WHERE HroboveMiestoID = OLD.ID");
    } else if (table == QLatin1String("Najomnik")) {
        m.watched = {QStringLiteral("ID"), QStringLiteral("MenoPriezvisko")};
        const QString setName = QStringLiteral("UPDATE tbDataZmluva SET MenoPriezvisko = NEW.MenoPriezvisko "
                                               "WHERE NajomnikID = NEW.ID AND %1")
                                    .arg(w.differs(QStringLiteral("MenoPriezvisko"), QStringLiteral("NEW.MenoPriezvisko")));
        // A tenant may arrive after the contracts that refer to it; this fills in the name that
        // the left join had left NULL.
        m.onInsert << setName;
        // When the tenant's ID changes, rows still pointing at the old ID lose the name first;
        // setName then serves those that point at the new one.
        m.onUpdate << QStringLiteral("UPDATE tbDataZmluva SET MenoPriezvisko = NULL WHERE NajomnikID = OLD.ID AND %1")
                          .arg(w.differs(QStringLiteral("OLD.ID"), QStringLiteral("NEW.ID")))
                   << setName;
        // The contract's row stays and keeps its NajomnikID; only the copied name is cleared, and
        // rows where it is already empty are not written.
        m.onDelete << QStringLiteral("UPDATE tbDataZmluva SET MenoPriezvisko = NULL "
                                     "WHERE NajomnikID = OLD.ID AND MenoPriezvisko IS NOT NULL");
    } else if (table == QLatin1String("Lehota")) {
        m.watched = QStringList{QStringLiteral("ID")} + periodColumns();
        // Also used for inserts, so a period stored after its contract still reaches the list.
        const QString setPeriod = QStringLiteral("UPDATE tbDataZmluva SET %1 WHERE LehotaID = NEW.ID AND %2")
                                      .arg(Writer::assign(periodColumns(), QStringLiteral("NEW.")),
                                           w.anyDiffers(periodColumns(), QStringLiteral("NEW.")));
        m.onInsert << setPeriod;
        // The second condition looks only at OLD and NEW, so the statement touches all rows of the
        // old period or none. It has to run before setPeriod, as in the tenant's case.
        m.onUpdate << QStringLiteral("UPDATE tbDataZmluva SET %1 WHERE LehotaID = OLD.ID AND %2")
                          .arg(Writer::assignNull(periodColumns()),
                               w.differs(QStringLiteral("OLD.ID"), QStringLiteral("NEW.ID")))
                   << setPeriod;
        m.onDelete << QStringLiteral("UPDATE tbDataZmluva SET %1 WHERE LehotaID = OLD.ID")
                          .arg(Writer::assignNull(periodColumns()));
    }
    return m;
}

// "NEW.a IS NOT NULL OR ..." over every column but the key and the stamp: false for an ID-only
// placeholder row, which must keep its ModifyDate empty so the start-up clean-up recognises it.
QString holdsData(const DbTable &t, const QString &prefix = QStringLiteral("NEW."))
{
    // For a table with ID, Meno and ModifyDate the result is (NEW.Meno IS NOT NULL). An empty
    // prefix makes the same test fit a stored row outside a trigger. The table must have at least
    // one column besides the two skipped ones, or the brackets would be empty.
    QStringList parts;
    for (const DbColumn &c : t.columns) {
        if (c.name == QLatin1String("ID") || c.name == kModifyDate)
            continue;
        parts << prefix + c.name + QStringLiteral(" IS NOT NULL");
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Moves a stamp forward to the value, never back.
QString moveStamp(const QString &stampTable, const QString &name, const QString &value)
{
    // The value is SQL text, used both as the new stamp and in the guard. A second write within
    // the same second, or one made after the clock was set back, therefore matches no row. The
    // name stands between quotes as it is, so it has to be a plain table name.
    return QStringLiteral("UPDATE %1 SET lstModNum = %3 WHERE tbName = '%2' AND (lstModNum IS NULL OR lstModNum < %3)")
        .arg(stampTable, name, value);
}

// One more committed write of the table: the lists compare this count, not the stamp alone, because a
// transaction may stamp its rows in a second whose stamp a list has already seen and commit later.
QString countChange(const QString &name)
{
    // There is no guard here: two writes in one second move the stamp once but raise the count by
    // two. The row must exist already, which bookkeepingStatements sees to by starting each
    // stamped table at 0.
    return QStringLiteral("UPDATE %1 SET lstModCount = lstModCount + 1 WHERE tbName = '%2'")
        .arg(CDbTriggers::changeCountTable(), name);
}

// Records which row went; rowId empty records the whole table (the lists then build their copies again).
QString logDeletion(const QString &name, const QString &rowId, const QString &value)
{
    // rowId is an SQL expression such as OLD.ID, not a value. A table without an ID column passes
    // it empty, so each of its deletions is recorded as one of the whole table.
    return QStringLiteral("INSERT INTO %1 (tbName, RowID, lstModNum) VALUES ('%2', %3, %4)")
        .arg(CDbTriggers::deletionLogTable(), name, rowId.isEmpty() ? QStringLiteral("NULL") : rowId, value);
}

QString sqliteTrigger(const QString &name, const QString &event, const QString &table, const QString &when,
                      const QStringList &body)
{
    // The body's statements are joined with "; " and closed by the template, so none of them may
    // bring its own semicolon. The event may carry a column list, as in "UPDATE OF Meno,
    // Priezvisko". The text has to come out the same on each run, because the upgrade compares it
    // with what sqlite_master stores.
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 BEGIN %5; END")
        .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when,
             body.join(QStringLiteral("; ")));
}

// The spelling must match the schema's exactly: table names are compared with it case-sensitively.
const QString kDeceased = QStringLiteral("Zosnuly");

// Keeps the deceased's search key after a write of the row's name: two updates of the key alone (which
// fires neither of these triggers again), as the fold nested in one expression is deeper than SQLite's
// parser takes inside a trigger.
QStringList setDeceasedSearch()
{
    // The first step computes from the names in NEW, while the second reads the key column the
    // first has just written. Swapping them would lose half of the folding.
    QStringList out;
    for (const QString &step : CDbTriggers::deceasedSearchSteps(QStringLiteral("NEW.")))
        out << QStringLiteral("UPDATE Zosnuly SET %1 = %2 WHERE rowid = NEW.rowid").arg(CDbTriggers::deceasedSearchColumn(), step);
    return out;
}

// The statement that stamps a row's ModifyDate now: the day or the second, as the column keeps it.
QString stampNow(const DbColumn &md, const CSqlDialect &d)
{
    return md.type == DbColumnType::Date ? d.nowDateSql() : d.nowTimestampSql();
}

// drops, when given, receives the statements that remove what out receives.
void sqliteTriggers(const DbTable &t, const CSqlDialect &d, const Writer &w, SqlScript &out, SqlScript *drops)
{
    // Being a stamped table and having a ModifyDate column are independent: a table may have
    // either, both or neither, and each part below is added on its own condition.
    const bool stamped = CDbSchema::stampedTables().contains(t.name);
    const DbColumn *md = t.column(kModifyDate);
    const QString now = d.nowTimestampSql();
    const QString mdNow = md ? stampNow(*md, d) : now;
    // The stamp is written by an update of the row just written; its guard (ModifyDate already now)
    // also ends the recursion when recursive_triggers is on.
    const QString setMd = QStringLiteral("UPDATE %1 SET ModifyDate = %2 WHERE rowid = NEW.rowid AND ModifyDate IS NOT %2")
                              .arg(t.name, mdNow);
    const Maintenance m = contractListMaintenance(t.name, w);

    // This is SQL text for the deletion log; an empty string becomes NULL there.
    const QString oldId = t.hasColumn(QStringLiteral("ID")) ? QStringLiteral("OLD.ID") : QString();
    QStringList ins, upd, del;
    // An insert is stamped only if the row holds data. The update below has no such test, so any
    // update of a placeholder stamps it.
    if (md)
        ins << setMd + QStringLiteral(" AND ") + holdsData(t);
    if (stamped)
        ins << moveStamp(QStringLiteral("SynchTables"), t.name, now) << countChange(t.name);
    if (md)
        upd << setMd;
    if (stamped) {
        upd << moveStamp(QStringLiteral("SynchTables"), t.name, now) << countChange(t.name);
        // A deletion moves its own stamp and leaves a log entry, but does not raise the write
        // count.
        del << moveStamp(QStringLiteral("DeleteSynchTables"), t.name, now) << logDeletion(t.name, oldId, now);
    }
    const QString base = QStringLiteral("trg_") + t.name;
    // Trigger and drop are made from the same name in one place, so they cannot drift apart. An
    // empty body is skipped because "BEGIN ; END" is not valid SQL.
    auto add = [&](const QString &suffix, const QString &event, const QString &when, const QStringList &body) {
        if (body.isEmpty())
            return;
        out << SqlStatement(sqliteTrigger(base + suffix, event, t.name, when, body));
        if (drops)
            *drops << SqlStatement(QStringLiteral("DROP TRIGGER IF EXISTS ") + base + suffix);
    };
    add(QStringLiteral("_stamp_ai"), QStringLiteral("INSERT"), {}, ins);
    add(QStringLiteral("_stamp_au"), QStringLiteral("UPDATE"), {}, upd);
    add(QStringLiteral("_stamp_ad"), QStringLiteral("DELETE"), {}, del);
    if (t.name == kDeceased) {
        // An inserted row without either name has no key to compute. The update trigger has no
        // such condition, because clearing both names must set the key back to NULL.
        add(QStringLiteral("_key_ai"), QStringLiteral("INSERT"), QStringLiteral("NEW.Meno IS NOT NULL OR NEW.Priezvisko IS NOT NULL"),
            setDeceasedSearch());
        add(QStringLiteral("_key_au"), QStringLiteral("UPDATE OF Meno, Priezvisko"), {}, setDeceasedSearch());
    }
    // The WHEN on updates matters twice: it passes over changes of columns the list does not hold,
    // and it stops the stamp trigger's own update of ModifyDate from starting the list's three
    // statements again.
    if (!m.onInsert.isEmpty()) {
        add(QStringLiteral("_list_ai"), QStringLiteral("INSERT"), {}, m.onInsert);
        add(QStringLiteral("_list_au"), QStringLiteral("UPDATE"), w.anyChanged(m.watched), m.onUpdate);
        add(QStringLiteral("_list_ad"), QStringLiteral("DELETE"), {}, m.onDelete);
    }
}

QString plpgsqlFunction(const QString &name, const QString &declare, const QString &body)
{
    // Between the $f$ marks single quotes need no doubling, so the body must not contain that mark
    // itself. The upgrade cuts the body out between the same marks and compares it with the stored
    // one, spaces included.
    return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ %2BEGIN %3 END $f$")
        .arg(name, declare, body);
}

QString statements(const QStringList &list)
{
    // PL/pgSQL wants a semicolon after the last statement too, whereas the SQLite frame adds its
    // own.
    return list.isEmpty() ? QString() : list.join(QStringLiteral("; ")) + QStringLiteral(";");
}

void postgresTriggers(const DbTable &t, const CSqlDialect &d, const Writer &w, SqlScript &out, SqlScript *drops)
{
    // The trigger goes before its function, as PostgreSQL refuses to drop a function that a
    // trigger still uses.
    auto drop = [&](const QString &trigger, const QString &fn) {
        if (drops) {
            *drops << SqlStatement(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, t.name))
                   << SqlStatement(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(fn));
        }
    };
    const bool stamped = CDbSchema::stampedTables().contains(t.name);
    const DbColumn *md = t.column(kModifyDate);
    const QString lower = t.name.toLower();
    if (md || stamped) {
        // A row is stamped when it is written. Its writer first marks itself as an open write since
        // that second (a shared lock, which no writer waits for): the lists never take a stamp later
        // than the oldest open write's as seen, so a transaction that commits long after it stamped
        // its rows is still fetched (CListCopy).
        QString body;
        // The mark comes before v is read, so that its second is not later than the stamp the row
        // gets.
        if (stamped)
            body += CDbTriggers::openWriteMark() + QLatin1Char(' ');
        body += QStringLiteral("v := %1; ").arg(d.nowTimestampSql());
        // A BEFORE DELETE trigger that returned NULL would cancel the deletion, so OLD is
        // returned. This must happen before the lines that use NEW, which holds no row on a
        // deletion.
        if (stamped)
            body += QStringLiteral("IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; ");
        // NEW can be changed before the row is stored, so the key is computed in one expression
        // and written with the row, without the follow-up updates SQLite needs.
        if (t.name == kDeceased)
            body += QStringLiteral("NEW.%1 := %2; ").arg(CDbTriggers::deceasedSearchColumn(), CDbTriggers::deceasedSearchKey(QStringLiteral("NEW.")));
        if (md) {
            // An inserted row that holds nothing but its ID keeps its ModifyDate as it came. For a
            // Date column the cast cuts v down to its day.
            body += QStringLiteral("IF TG_OP = 'UPDATE' OR %1 THEN NEW.ModifyDate := v%2; END IF; ")
                        .arg(holdsData(t), md->type == DbColumnType::Date ? QStringLiteral("::date") : QString());
        }
        body += QStringLiteral("RETURN NEW;");
        const QString fn = QStringLiteral("kv_%1_stamp").arg(lower);
        drop(QStringLiteral("trg_%1_stamp").arg(t.name), fn);
        out << SqlStatement(plpgsqlFunction(fn, QStringLiteral("DECLARE v timestamp(0); "), body));
        // DELETE is listed only for stamped tables, as only their function has the branch that
        // returns OLD. A deletion needs this trigger just for the open-write mark.
        out << SqlStatement(QStringLiteral("CREATE TRIGGER trg_%1_stamp BEFORE INSERT OR UPDATE%2 ON %1 "
                                           "FOR EACH ROW EXECUTE FUNCTION %3()")
                                .arg(t.name, stamped ? QStringLiteral(" OR DELETE") : QString(), fn));
    }
    if (stamped) {
        // The table's stamps, its count of writes and the deletion log are moved at commit, under one
        // transaction lock held only from then to the end of the commit: writers of different rows wait
        // for nobody while they work, the stamps and the log's numbers still follow the commits, and
        // the shared rows of the stamps are never held by an open transaction.
        QString body = QStringLiteral("PERFORM pg_advisory_xact_lock(%1); v := %2; ")
                           .arg(CDbTriggers::StampLockKey)
                           .arg(d.nowTimestampSql());
        // The delete branch returns early, so the count is left alone, as on SQLite. PostgreSQL
        // ignores the result of an AFTER row trigger, so RETURN NULL cancels nothing.
        body += QStringLiteral("IF TG_OP = 'DELETE' THEN %1; %2; RETURN NULL; END IF; ")
                    .arg(moveStamp(QStringLiteral("DeleteSynchTables"), t.name, QStringLiteral("v")),
                         logDeletion(t.name, t.hasColumn(QStringLiteral("ID")) ? QStringLiteral("OLD.ID") : QString(),
                                     QStringLiteral("v")));
        body += moveStamp(QStringLiteral("SynchTables"), t.name, QStringLiteral("v")) + QStringLiteral("; ")
                + countChange(t.name) + QStringLiteral("; RETURN NULL;");
        const QString fn = QStringLiteral("kv_%1_synch").arg(lower);
        drop(QStringLiteral("trg_%1_synch").arg(t.name), fn);
        out << SqlStatement(plpgsqlFunction(fn, QStringLiteral("DECLARE v timestamp(0); "), body));
        // PostgreSQL can defer only constraint triggers, and those work row by row: a transaction
        // that inserts 100 rows runs the function 100 times at its commit and raises the count by
        // 100.
        out << SqlStatement(QStringLiteral("CREATE CONSTRAINT TRIGGER trg_%1_synch AFTER INSERT OR UPDATE OR DELETE ON %1 "
                                           "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION %2()")
                                .arg(t.name, fn));
    }
    const Maintenance m = contractListMaintenance(t.name, w);
    if (!m.onInsert.isEmpty()) {
        const QString fn = QStringLiteral("kv_%1_list").arg(lower);
        drop(QStringLiteral("trg_%1_list").arg(t.name), fn);
        // One function serves all three events and tells them apart by TG_OP. The test for changed
        // columns sits inside the function because the WHEN of a trigger that also covers INSERT
        // may not refer to OLD.
        const QString body = QStringLiteral("IF TG_OP = 'INSERT' THEN %1 ELSIF TG_OP = 'UPDATE' THEN IF %2 THEN %3 END IF; "
                                            "ELSE %4 END IF; RETURN NULL;")
                                 .arg(statements(m.onInsert), w.anyChanged(m.watched), statements(m.onUpdate),
                                      statements(m.onDelete));
        out << SqlStatement(plpgsqlFunction(fn, {}, body));
        out << SqlStatement(QStringLiteral("CREATE TRIGGER trg_%1_list AFTER INSERT OR UPDATE OR DELETE ON %1 "
                                           "FOR EACH ROW EXECUTE FUNCTION %2()")
                                .arg(t.name, fn));
    }
}

} // namespace

// The selects keep to SQL that both engines accept, so one list serves both and viewStatements has
// no use for its dialect.
const QList<CDbTriggers::View> &CDbTriggers::views()
{
    // A place is listed while it is free or its contract has no end date; so are its deceased.
    static const QString listedPlace =
        QStringLiteral("(hm.ZmluvaID IS NULL OR hm.ZmluvaID = 0 OR (zm.ID IS NOT NULL AND zm.ZmlDo IS NULL))");
    // A ZmluvaID of 0 counts as free, just like NULL. A place whose ZmluvaID matches no contract
    // is not listed: it is not free by these tests, and the left join leaves zm.ID NULL. The
    // payment view uses inner joins, so a payment whose period or contract is absent does not
    // appear in it.
    static const QList<View> all{
        // RodCislo joins the two parts of the birth number as it is printed, with "/".
        {CDbSchema::tenantViewName(),
         QStringLiteral("SELECT ID, MenoPriezvisko, CisloOP, "
                        "CASE WHEN RodCislo1 IS NULL AND RodCislo2 IS NULL THEN NULL "
                        "ELSE COALESCE(RodCislo1, '') || '/' || COALESCE(RodCislo2, '') END AS RodCislo, "
                        "ICO, DIC_ICDPH, PSC, Obec, Ulica, SupisneCislo, OrientacCislo, ModifyDate FROM Najomnik")},
        // One row per grave place of each contract.
        {QStringLiteral("ViewDataZmluva"),
         QStringLiteral("SELECT ID, NajomnikID, LehotaID, Cislo, ZmlOd, ZmlDo, CintorinCislo, HrobSekcia, HrobRad, HrobCislo, "
                        "HroboveMiestoID, MenoPriezvisko, PrenajateOd, PrenajateDo, Vystaveni, PracovnaSadzb, UhradaSKK, "
                        "UhradaEur, ModifyDate FROM tbDataZmluva")},
        {QStringLiteral("viewDataHroboveMiesta"),
         QStringLiteral("SELECT hm.ID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, hm.HrobTyp, hm.ZmluvaID, "
                        "zm.Cislo, hm.ModifyDate FROM HroboveMiesta hm LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID WHERE ")
             + listedPlace},
        {QStringLiteral("viewDataZosnuly"),
         QStringLiteral("SELECT zs.ID, zs.HroboveMiestoID, hm.CintorinCislo, hm.HrobSekcia, hm.HrobRad, hm.HrobCislo, zs.Meno, "
                        "zs.Priezvisko, zs.ModifyDate FROM Zosnuly zs JOIN HroboveMiesta hm ON hm.ID = zs.HroboveMiestoID "
                        "LEFT JOIN Zmluva zm ON zm.ID = hm.ZmluvaID WHERE ")
             + listedPlace},
        {QStringLiteral("viewDataPlatobneUdaje"),
         QStringLiteral("SELECT pu.ID, pu.LehotaID, zml.Cislo, zml.ZmlOd, zml.ZmlDo, pu.PlatbaEur, pu.PlatbaSkk, lh.Predpis, "
                        "lh.PrenajateOd, lh.PrenajateDo, pu.ModifyDate FROM PlatobneUdaje pu "
                        "JOIN Lehota lh ON lh.ID = pu.LehotaID JOIN Zmluva zml ON zml.ID = lh.ZmluvaID")},
    };
    return all;
}

SqlStatement CDbTriggers::createView(const View &view)
{
    return SqlStatement(QStringLiteral("CREATE VIEW %1 AS %2").arg(view.name, view.select));
}

SqlScript CDbTriggers::viewStatements(const CSqlDialect &)
{
    SqlScript script;
    for (const View &v : views())
        script << createView(v);
    return script;
}

QList<CDbTriggers::View> CDbTriggers::missingViews(const QStringList &presentViews)
{
    // Case is ignored because PostgreSQL folds unquoted names: the view created as ViewDataZmluva
    // is reported as viewdatazmluva.
    QList<View> missing;
    for (const View &v : views()) {
        if (!presentViews.contains(v.name, Qt::CaseInsensitive))
            missing << v;
    }
    return missing;
}

namespace {

// The triggers of the tables (every organisation table when tables is null), and what drops them.
SqlScript triggersOf(const CSqlDialect &dialect, const QStringList *tables, SqlScript *drops)
{
    const Writer w(dialect);
    SqlScript out;
    // The tables are visited in the schema's order, and names in the filter that the schema does
    // not know are passed over.
    for (const DbTable &t : CDbSchema::organisationTables()) {
        if (tables && !tables->contains(t.name, Qt::CaseInsensitive))
            continue;
        if (dialect.isPostgres())
            postgresTriggers(t, dialect, w, out, drops);
        else
            sqliteTriggers(t, dialect, w, out, drops);
    }
    return out;
}

} // namespace

SqlScript CDbTriggers::triggerStatements(const CSqlDialect &dialect)
{
    return triggersOf(dialect, nullptr, nullptr);
}

SqlScript CDbTriggers::triggerStatements(const CSqlDialect &dialect, const QStringList &tables)
{
    return triggersOf(dialect, &tables, nullptr);
}

SqlScript CDbTriggers::dropStatements(const CSqlDialect &dialect, const QStringList &tables)
{
    SqlScript drops;
    // The creation statements returned here are discarded. Taking the drops from the same walk
    // ensures that they name exactly what triggerStatements creates for these tables.
    triggersOf(dialect, &tables, &drops);
    return drops;
}

const QStringList &CDbTriggers::contractListSources()
{
    // These have to be the tables contractListMaintenance has a branch for; a new source must be
    // added in both places.
    static const QStringList tables{QStringLiteral("Zmluva"), QStringLiteral("HroboveMiesta"), QStringLiteral("Najomnik"),
                                    QStringLiteral("Lehota")};
    return tables;
}

SqlStatement CDbTriggers::contractListFill(const CSqlDialect &dialect)
{
    // The condition lets every contract with a place through, and NOT EXISTS still skips the pairs
    // already listed, so a partly filled table is completed rather than doubled.
    return SqlStatement(insertContractRows(QStringLiteral("1 = 1"), stampSql(QStringLiteral("tbDataZmluva"), dialect)));
}

QString CDbTriggers::stampSql(const QString &table, const CSqlDialect &dialect)
{
    // The result is an SQL expression, not a value. It is empty for a table the schema does not
    // know or one without ModifyDate, so a caller must test it before putting it into a statement.
    const DbTable *t = CDbSchema::organisationTable(table);
    const DbColumn *md = t ? t->column(kModifyDate) : nullptr;
    return md ? stampNow(*md, dialect) : QString();
}

SqlStatement CDbTriggers::stampUnstampedRows(const QString &table, const CSqlDialect &dialect)
{
    const DbTable *t = CDbSchema::organisationTable(table);
    const DbColumn *md = t ? t->column(kModifyDate) : nullptr;
    // An empty statement stands for "nothing to stamp": the table is unknown or keeps no
    // ModifyDate.
    if (!md)
        return SqlStatement();
    // Rows that hold only an ID stay unstamped, by the same rule as in the insert triggers; the
    // empty prefix makes the test read the stored columns.
    return SqlStatement(QStringLiteral("UPDATE %1 SET ModifyDate = %2 WHERE ModifyDate IS NULL AND %3")
                            .arg(t->name, stampNow(*md, dialect), holdsData(*t, QString())));
}

// Uses the triggers' own forward-only update, so calling it when a trigger has already set the
// same second changes nothing.
SqlStatement CDbTriggers::moveTableStamp(const QString &stampTable, const QString &table, const CSqlDialect &dialect)
{
    // Table names come from the schema, never from input.
    return SqlStatement(moveStamp(stampTable, table, dialect.nowTimestampSql()));
}

SqlScript CDbTriggers::bookkeepingStatements(const CSqlDialect &dialect)
{
    SqlScript s;
    // IF NOT EXISTS here and ON CONFLICT DO NOTHING below allow the script to run on a database
    // that already has one of the tables: existing counts are kept and only absent rows are added.
    s << SqlStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbName %2 PRIMARY KEY, lstModCount bigint NOT NULL DEFAULT 0)")
                          .arg(changeCountTable(), dialect.columnType(DbColumnType::Char, 50)));
    // RowID may be NULL, which marks a whole table. Seq gives the entries their order, and pruning
    // relies on the highest number being the newest.
    s << SqlStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Seq %2, tbName %3 NOT NULL, RowID %4, lstModNum %5)")
                          .arg(deletionLogTable(), dialect.ascendingSerialKey(), dialect.columnType(DbColumnType::Char, 50),
                               dialect.columnType(DbColumnType::Integer), dialect.columnType(DbColumnType::Timestamp)));
    for (const QString &name : CDbSchema::stampedTables()) {
        s << SqlStatement(QStringLiteral("INSERT INTO %1 (tbName, lstModCount) VALUES (?, 0) ON CONFLICT DO NOTHING")
                              .arg(changeCountTable()),
                          {name});
    }
    return s;
}

namespace {

// Reads the first column of each row as text. A failing query throws with the driver's message and
// the SQL, so an empty list really means no rows.
QStringList column0(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QHash<QString, QString> pairs(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw CKolvaryException(q.lastError().text() + QStringLiteral(" - ") + sql);
    QHash<QString, QString> out;
    // Keys are stored in lower case, so look-ups have to lower their names too. Of names that
    // differ only in case, the last one read remains.
    while (q.next())
        out.insert(q.value(0).toString().toLower(), q.value(1).toString());
    return out;
}

bool hasColumn(QSqlDatabase db, const QString &table, const QString &column)
{
    // The columns as a statement gives them: the drivers look a table's record up by its name's case.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The condition fetches no rows but still yields the column names, which QSqlRecord then
    // compares without regard to case. A statement that fails, as it does when the table is
    // absent, counts as not having the column.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)))
        return false;
    return q.record().contains(column);
}

const QStringList &contractListSlovakKeys()
{
    static const QStringList fields{QStringLiteral("HrobSekcia"), QStringLiteral("HrobRad"), QStringLiteral("MenoPriezvisko")};
    return fields;
}
} // namespace

// Only reads the database and returns the script that brings it up to date; running it is left to
// the caller. The order of the parts matters: the bookkeeping tables come first because the
// triggers write to them, then the key columns and indexes, and the triggers last. Each test sees
// the state before the script, not the effect of earlier parts. names, when given, receives what
// was found absent or different.
SqlScript CDbTriggers::upgradeStatements(QSqlDatabase db, QStringList *names)
{
    const CSqlDialect dialect = CSqlDialect::of(db);
    QStringList tables;
    // Lower case on both sides makes the comparison work on either engine, as PostgreSQL reports
    // unquoted names in lower case.
    for (const QString &t : db.tables())
        tables << t.toLower();
    SqlScript out;
    QStringList changed;
    // If either table is absent the script for both is added, which leaves the one that exists
    // untouched.
    if (!tables.contains(changeCountTable().toLower()) || !tables.contains(deletionLogTable().toLower())) {
        out << bookkeepingStatements(dialect);
        changed << changeCountTable() << deletionLogTable();
        // The role running the upgrade is left out of the query, since it creates the tables and
        // so owns them.
        if (dialect.isPostgres()) {
            // The triggers write them with the rights of whoever writes the data: every role that may
            // move the stamps may keep these too.
            const QStringList roles = column0(
                db, QStringLiteral("SELECT DISTINCT grantee FROM information_schema.role_table_grants WHERE table_schema = "
                                   "current_schema() AND lower(table_name) = 'synchtables' AND privilege_type = 'UPDATE' "
                                   "AND grantee <> current_user"));
            for (const QString &role : roles) {
                QString quoted = role;
                // A role name is an identifier in double quotes, so a quote inside it is doubled:
                // a"b is written as "a""b".
                quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out << SqlStatement(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1, %2 TO \"%3\"")
                                        .arg(changeCountTable(), deletionLogTable(), quoted));
            }
        }
    }
    // Triggers are wanted only for these, because creating one on an absent table would fail and
    // stop the upgrade.
    QStringList present; // organisation tables the database has
    for (const DbTable &t : CDbSchema::organisationTables()) {
        if (tables.contains(t.name.toLower()))
            present << t.name;
    }
    if (present.contains(kDeceased) && !keepsDeceasedSearch(db)) {
        // The key is filled with the deceased's triggers set aside (no row's stamp moves), which are then
        // made anew, as the program has them, below or here.
        if (dialect.isPostgres())
            out << SqlStatement(QStringLiteral("ALTER TABLE Zosnuly DISABLE TRIGGER USER"));
        else
            out << dropStatements(dialect, {kDeceased});
        // The column has to be added before the triggers are made or enabled again, since they
        // write to it.
        out << deceasedSearchStatements(dialect);
        if (dialect.isPostgres())
            out << SqlStatement(QStringLiteral("ALTER TABLE Zosnuly ENABLE TRIGGER USER"));
        else
            out << triggerStatements(dialect, {kDeceased});
        changed << deceasedSearchColumn();
    }
    if (present.contains(kDeceased)) {
        // The script is empty when the index exists already or the engine cannot offer it; neither
        // case is reported as a change.
        if (const SqlScript trigrams = deceasedTrigramStatements(db); !trigrams.isEmpty()) {
            out << trigrams;
            changed << (dialect.isSqlite() ? deceasedTrigramTable() : deceasedTrigramIndex());
        }
    }
    // The list's generated sort columns concern only a dialect that keeps such columns. The name
    // is in lower case because the tables were lowered above.
    if (dialect.keepsSortKeyColumns() && tables.contains(QStringLiteral("tbdatazmluva")) && !keepsContractListKeys(db)) {
        out << contractListKeyStatements(dialect);
        changed << QStringLiteral("tbDataZmluva.aCislo");
        for (const QString &field : contractListSlovakKeys())
            changed << QStringLiteral("tbDataZmluva.") + CSqlDialect::sortKeyColumnName(field);
    }
    // In this script a function stands before the trigger that calls it, and the loops below keep
    // that order.
    const SqlScript wanted = triggersOf(dialect, &present, nullptr);
    // The patterns read names back out of the texts built above, so the opening words of those
    // templates and these patterns must change together.
    static const QRegularExpression triggerName(QStringLiteral("^CREATE (?:CONSTRAINT )?TRIGGER (\\w+) "));
    if (dialect.isPostgres()) {
        static const QRegularExpression functionName(QStringLiteral("^CREATE FUNCTION (\\w+)\\("));
        static const QRegularExpression body(QStringLiteral("\\$f\\$(.*)\\$f\\$"), QRegularExpression::DotMatchesEverythingOption);
        const QHash<QString, QString> bodies =
            pairs(db, QStringLiteral("SELECT p.proname, p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                     "WHERE n.nspname = current_schema()"));
        const QStringList triggers = column0(
            db, QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n "
                               "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND NOT t.tgisinternal"));
        for (const SqlStatement &st : wanted) {
            if (const QRegularExpressionMatch f = functionName.match(st.sql); f.hasMatch()) {
                const QString fn = f.captured(1);
                // A function is passed over only if its stored body equals the wanted one to the
                // character. The second test tells an absent function from one whose body is
                // empty, as value() gives an empty string for both.
                if (bodies.value(fn.toLower()) == body.match(st.sql).captured(1) && bodies.contains(fn.toLower()))
                    continue;
                QString replace = st.sql;
                // Replacing keeps the triggers that already call the function, which a drop would
                // not allow. Only the 15 leading characters are exchanged; the rest of the text
                // stays as built.
                replace.replace(0, int(qstrlen("CREATE FUNCTION")), QStringLiteral("CREATE OR REPLACE FUNCTION"));
                out << SqlStatement(replace);
                changed << fn;
            } else if (const QRegularExpressionMatch tr = triggerName.match(st.sql); tr.hasMatch()) {
                // A PostgreSQL trigger counts as present by its name alone, because what it does
                // lies in its function. A change of its events or timing needs a new name to reach
                // existing databases.
                if (triggers.contains(tr.captured(1), Qt::CaseInsensitive))
                    continue;
                out << st;
                changed << tr.captured(1);
            }
        }
    } else {
        // In this branch present means the stored triggers by name, not the list of tables above.
        const QHash<QString, QString> present =
            pairs(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
        for (const SqlStatement &st : wanted) {
            const QString name = triggerName.match(st.sql).captured(1);
            // SQLite keeps the text a trigger was created with, so comparing it with the wanted
            // text finds any difference.
            if (name.isEmpty() || present.value(name.toLower()) == st.sql)
                continue;
            // The stored text was read before this script runs, so a trigger of Zosnuly may have
            // been made anew further up already. Dropping it first lets it be created again
            // without an error.
            out << SqlStatement(QStringLiteral("DROP TRIGGER IF EXISTS ") + name) << st;
            changed << name;
        }
    }
    if (names)
        *names = changed;
    return out;
}

namespace {
// Upper-case letters of Slovak and its neighbours that SQLite's LOWER leaves as they are.
const QString kUpperAccented = QStringLiteral("ÁÄČĎÉĚÍĹĽŇÓÔÖŐŔŘŠŤÚŮÜŰÝŽ");
} // namespace

namespace {
QString replaced(QString sql, qsizetype from, qsizetype to)
{
    // Each turn wraps the expression once more; the first two letters give REPLACE(REPLACE(x, 'Á',
    // 'á'), 'Ä', 'ä'). The range excludes "to", and its length is the depth of nesting.
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = kUpperAccented.at(i);
        sql = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(sql, QString(c), QString(c).toLower());
    }
    return sql;
}
} // namespace

QString CDbTriggers::foldedSql(const QString &expr)
{
    // LOWER handles the plain letters. Where an engine's LOWER already folds the accented ones,
    // the replacements find nothing and change nothing, so both engines arrive at the same key.
    return replaced(QStringLiteral("LOWER(") + expr + QLatin1Char(')'), 0, kUpperAccented.size());
}

QString CDbTriggers::deceasedName(const QString &row)
{
    // row is a prefix such as "NEW." or empty. COALESCE keeps one missing part from turning the
    // whole name NULL: with no Meno and the Priezvisko 'X' the result is ' X', with the space in
    // front.
    return QStringLiteral("COALESCE(%1Meno, '') || ' ' || COALESCE(%1Priezvisko, '')").arg(row);
}

QString CDbTriggers::deceasedSearchKey(const QString &row)
{
    // With both names missing the key is NULL and not a lone space, so such a row can be told from
    // one that has a name.
    return QStringLiteral("CASE WHEN %1Meno IS NULL AND %1Priezvisko IS NULL THEN NULL ELSE %2 END").arg(row, foldedSql(deceasedName(row)));
}

QStringList CDbTriggers::deceasedSearchSteps(const QString &row)
{
    // The 24 letters are split into two lots of 12: the first step lowers the name and folds Á to
    // Ô, the second folds Ö to Ž in the stored key. Together they give the same result as
    // deceasedSearchKey with half the nesting in each.
    const qsizetype half = kUpperAccented.size() / 2;
    return {QStringLiteral("CASE WHEN %1Meno IS NULL AND %1Priezvisko IS NULL THEN NULL ELSE %2 END")
                .arg(row, replaced(QStringLiteral("LOWER(") + deceasedName(row) + QLatin1Char(')'), 0, half)),
            replaced(deceasedSearchColumn(), half, kUpperAccented.size())};
}

SqlScript CDbTriggers::deceasedSearchStatements(const CSqlDialect &dialect)
{
    SqlScript s;
    // Column, contents, index, in that order: the fill needs the column, and an index made last is
    // built once instead of being changed with each filled row.
    s << SqlStatement(QStringLiteral("ALTER TABLE Zosnuly ADD COLUMN %1 %2")
                          .arg(deceasedSearchColumn(), dialect.columnType(DbColumnType::Memo)));
    s << fillDeceasedSearch();
    s << deceasedSearchIndex();
    return s;
}

SqlScript CDbTriggers::fillDeceasedSearch(const QSqlDatabase &db)
{
    // One pass: a second over every row of a large town costs as much as the first.
    QString key = deceasedSearchKey(QString());
    // KeyFold is no built-in function of SQLite, so a trial call finds out whether this connection
    // has it. Its result must equal that of foldedSql, or keys filled here would differ from those
    // the triggers write. Without a valid database the plain SQL expression is kept, which needs
    // no added function.
    if (db.isValid() && CSqlDialect::of(db).isSqlite() && QSqlQuery(db).exec(QStringLiteral("SELECT KeyFold('')")))
        key = QStringLiteral("CASE WHEN Meno IS NULL AND Priezvisko IS NULL THEN NULL ELSE KeyFold(%1) END").arg(deceasedName(QString()));
    return SqlScript{SqlStatement(QStringLiteral("UPDATE Zosnuly SET %1 = %2").arg(deceasedSearchColumn(), key))};
}

const QString &CDbTriggers::foldedCapitals()
{
    return kUpperAccented;
}

SqlStatement CDbTriggers::deceasedSearchIndex()
{
    // With the place, an engine reads the index alone for a search: the names are shorter than the rows.
    return SqlStatement(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Zosnuly_%1 ON Zosnuly (%1, HroboveMiestoID)")
                            .arg(deceasedSearchColumn()));
}

SqlStatement CDbTriggers::dropDeceasedSearchIndex()
{
    // The name must stay the one deceasedSearchIndex creates, or the index would remain without
    // any error.
    return SqlStatement(QStringLiteral("DROP INDEX IF EXISTS ix_Zosnuly_%1").arg(deceasedSearchColumn()));
}

bool CDbTriggers::keepsDeceasedSearch(QSqlDatabase db)
{
    // The column alone decides; whether its index exists or its rows are filled is not looked at.
    return hasColumn(db, kDeceased, deceasedSearchColumn());
}

SqlScript CDbTriggers::deceasedTrigramStatements(QSqlDatabase db)
{
    SqlScript s;
    if (CSqlDialect::of(db).isSqlite()) {
        // The trigram tokenizer came with SQLite 3.34.
        QSqlQuery q = SqlStatement(QStringLiteral("SELECT sqlite_compileoption_used('ENABLE_FTS5'), sqlite_version(), "
                                                  "EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"),
                                   {deceasedTrigramTable()})
                          .exec(db);
        // An empty script is returned when FTS5 is not compiled in, when the table exists already,
        // or when SQLite is older than the tokenizer. The version is compared number by number, so
        // 3.9 counts as older than 3.34, which a text comparison would get wrong.
        if (!q.next() || !q.value(0).toBool() || q.value(2).toBool()
            || QVersionNumber::fromString(q.value(1).toString()) < QVersionNumber(3, 34))
            return s;
        const QString table = deceasedTrigramTable();
        const QString key = deceasedSearchColumn();
        // The keys themselves are kept in the table too: a search's LIKE is checked again on each row the
        // trigrams found, and a row is taken out by its rowid alone, whatever its key was.
        s << SqlStatement(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram', detail = none, columnsize = 0)")
                              .arg(table, key));
        // Takes in the keys that exist now, under the same rowid as their rows in Zosnuly, which
        // is how an entry is found again. Rows without a key get no entry.
        s << SqlStatement(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM Zosnuly WHERE %2 IS NOT NULL").arg(table, key));
        // Each trigger reads the row's key as it stands when it runs: the key triggers write it in two
        // steps after the row's own insert or update, whichever order the triggers run in.
        const QString take = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM Zosnuly WHERE rowid = NEW.rowid "
                                            "AND %2 IS NOT NULL")
                                 .arg(table, key);
        const QString base = QStringLiteral("trg_Zosnuly_trgm");
        // This handles a row inserted with its key already set. Otherwise the key arrives by the
        // key trigger's updates, and the update trigger below indexes it. Deleting first keeps a
        // second entry for the same rowid from being added.
        s << SqlStatement(sqliteTrigger(base + QStringLiteral("_ai"), QStringLiteral("INSERT"), kDeceased,
                                        QStringLiteral("NEW.%1 IS NOT NULL").arg(key),
                                        {QStringLiteral("DELETE FROM %1 WHERE rowid = NEW.rowid").arg(table), take}));
        // The WHEN skips updates that leave both key and rowid as they were. ID is listed as well
        // because the rowid changes with it where ID is its alias; both the old and the new rowid
        // are then cleared before the entry is added. If the key has become NULL, only the removal
        // takes effect.
        s << SqlStatement(sqliteTrigger(base + QStringLiteral("_au"), QStringLiteral("UPDATE OF %1, ID").arg(key), kDeceased,
                                        QStringLiteral("NEW.%1 IS NOT OLD.%1 OR NEW.rowid IS NOT OLD.rowid").arg(key),
                                        {QStringLiteral("DELETE FROM %1 WHERE rowid IN (OLD.rowid, NEW.rowid)").arg(table), take}));
        s << SqlStatement(sqliteTrigger(base + QStringLiteral("_ad"), QStringLiteral("DELETE"), kDeceased, {},
                                        {QStringLiteral("DELETE FROM %1 WHERE rowid = OLD.rowid").arg(table)}));
        return s;
    }
    // A trusted extension may be installed by a role that may create in the database; any other only by
    // a superuser.
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT to_regclass(?) IS NOT NULL, "
                                              "EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'), "
                                              "EXISTS (SELECT 1 FROM pg_available_extension_versions v JOIN pg_available_extensions a "
                                              "ON a.name = v.name AND a.default_version = v.version WHERE v.name = 'pg_trgm' "
                                              "AND ((v.trusted AND has_database_privilege(current_database(), 'CREATE')) "
                                              "OR (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)))"),
                               {deceasedTrigramIndex()})
                      .exec(db);
    // An index that exists needs nothing more, and neither does a failed query lead to any
    // statement.
    if (!q.next() || q.value(0).toBool())
        return s;
    const bool installed = q.value(1).toBool();
    // Without the extension and without the right to install it, the script stays empty instead of
    // carrying a statement the server would refuse.
    if (!installed && !q.value(2).toBool())
        return s;
    // The extension comes first because the operator class gin_trgm_ops in the index belongs to
    // it.
    if (!installed)
        s << SqlStatement(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    s << SqlStatement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Zosnuly USING gin (%2 gin_trgm_ops)")
                          .arg(deceasedTrigramIndex(), deceasedSearchColumn()));
    return s;
}

SqlScript CDbTriggers::dropDeceasedTrigramStatements(const CSqlDialect &dialect)
{
    SqlScript s;
    // Only the index goes; the pg_trgm extension stays installed in the database.
    if (dialect.isPostgres())
        return s << SqlStatement(QStringLiteral("DROP INDEX IF EXISTS ") + deceasedTrigramIndex());
    // The triggers are dropped before the table they write to, so that no write to Zosnuly can
    // meet a trigger whose table is gone.
    for (const char *suffix : {"_ai", "_au", "_ad"})
        s << SqlStatement(QStringLiteral("DROP TRIGGER IF EXISTS trg_Zosnuly_trgm") + QLatin1String(suffix));
    return s << SqlStatement(QStringLiteral("DROP TABLE IF EXISTS ") + deceasedTrigramTable());
}

bool CDbTriggers::keepsDeceasedTrigramTable(QSqlDatabase db)
{
    // On PostgreSQL the trigrams live in an index on Zosnuly itself, so there is no separate table
    // to look for.
    if (!CSqlDialect::of(db).isSqlite())
        return false;
    QSqlQuery q = SqlStatement(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {deceasedTrigramTable()})
                      .exec(db);
    return q.next();
}

SqlScript CDbTriggers::contractListKeyStatements(const CSqlDialect &dialect)
{
    SqlScript s;
    // The columns are generated and stored, so the database computes them on each write and no
    // trigger has to. The function OrderByAscii must exist before the statement runs.
    if (!dialect.keepsSortKeyColumns())
        return s;
    // One statement: the table is written out once for all four.
    QStringList columns{QStringLiteral("ADD COLUMN aCislo text GENERATED ALWAYS AS (OrderByAscii(Cislo)) STORED")};
    for (const QString &field : contractListSlovakKeys())
        columns << QStringLiteral("ADD COLUMN ") + dialect.sortKeyColumn(CSqlDialect::sortKeyColumnName(field), field);
    s << SqlStatement(QStringLiteral("ALTER TABLE tbDataZmluva ") + columns.join(QStringLiteral(", ")));
    return s;
}

bool CDbTriggers::keepsContractListKeys(QSqlDatabase db)
{
    // Looking for the last column is enough, because all of them are added by one ALTER TABLE that
    // succeeds or fails as a whole.
    return hasColumn(db, QStringLiteral("tbDataZmluva"), CSqlDialect::sortKeyColumnName(contractListSlovakKeys().last()));
}

SqlStatement CDbTriggers::countTableChange(const QString &table)
{
    // Does the same as the triggers' count, but as a statement of its own it can bind the name,
    // which the text of a trigger cannot.
    return SqlStatement(QStringLiteral("UPDATE %1 SET lstModCount = lstModCount + 1 WHERE tbName = ?").arg(changeCountTable()),
                        {table});
}

SqlStatement CDbTriggers::logTableEmptied(const QString &table, const CSqlDialect &dialect)
{
    // The NULL RowID is the same mark logDeletion writes for a whole table.
    return SqlStatement(QStringLiteral("INSERT INTO %1 (tbName, RowID, lstModNum) VALUES (?, NULL, %2)")
                            .arg(deletionLogTable(), dialect.nowTimestampSql()),
                        {table});
}

SqlStatement CDbTriggers::pruneDeletionLog(const QDateTime &before)
{
    // The newest entry stays whatever its age, so the highest Seq does not fall back: of entries 1
    // to 3, all older than the limit, 1 and 2 go and 3 remains. On an empty log MAX gives NULL and
    // nothing matches. The limit is sent as text without a time zone, so it has to follow the same
    // clock as the stamps.
    return SqlStatement(QStringLiteral("DELETE FROM %1 WHERE lstModNum < ? AND Seq < (SELECT MAX(Seq) FROM %1)")
                            .arg(deletionLogTable()),
                        {before.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

namespace {
// The shared lock whose key holds the second, and the transaction-local setting that remembers it.
QString openWriteLock()
{
    // The class fills the upper 32 bits and the seconds since 1970 the lower ones: class 3 and
    // second 100 give 3 * 4294967296 + 100 = 12884901988. PostgreSQL shows the two halves
    // separately in pg_locks, which is how oldestOpenWriteSql reads the second back.
    return QStringLiteral("pg_advisory_xact_lock_shared((CAST(%1 AS bigint) << 32) | CAST(extract(epoch FROM %2) AS bigint))")
        .arg(CDbTriggers::OpenWriteLockClass)
        .arg(CSqlDialect(DbEngine::PostgreSQL).nowTimestampSql());
}
QString openWriteRemembered()
{
    // The last argument makes the setting end with the transaction, just when the lock is
    // released, so the next transaction marks itself anew.
    return QStringLiteral("set_config('%1', 'on', true)").arg(QLatin1String(CDbTriggers::kOpenWriteSetting));
}
} // namespace

// The second argument of current_setting turns an unknown setting into NULL instead of an error,
// and IS DISTINCT FROM treats that NULL as "not marked yet". Later writes of the same transaction
// keep the second of the first one, which is the one that counts.
QString CDbTriggers::openWriteMark()
{
    // Once per transaction.
    return QStringLiteral("IF current_setting('%1', true) IS DISTINCT FROM 'on' THEN PERFORM %2; PERFORM %3; END IF;")
        .arg(QLatin1String(kOpenWriteSetting), openWriteLock(), openWriteRemembered());
}

// For use outside a trigger, hence SELECT instead of PERFORM. It does not check the setting: a
// repeated call adds a lock with a later second, and the oldest still decides. Afterwards the
// triggers find the setting on and take no lock of their own.
SqlStatement CDbTriggers::markOpenWrite()
{
    return SqlStatement(QStringLiteral("SELECT %1, %2").arg(openWriteLock(), openWriteRemembered()));
}


// Gives the latest second up to which stamps may be taken as seen; it is empty on other engines,
// which have no such locks. With open writes marked at seconds 100 and 130 and the clock at 150,
// the result is 100, the lesser of 149 and 100. With none open, MIN gives NULL, which LEAST
// ignores, and 149 remains. objsubid 1 selects locks taken with a single bigint key, and the
// database test leaves out those held in other databases of the server.
QString CDbTriggers::oldestOpenWriteSql(const CSqlDialect &dialect)
{
    if (!dialect.isPostgres())
        return {};
    // A second before the clock: the clock and the locks are not read at one instant.
    return QStringLiteral("SELECT LEAST(%1 - interval '1 second', (SELECT timestamp '1970-01-01' + MIN(objid::bigint) * "
                          "interval '1 second' FROM pg_locks WHERE locktype = 'advisory' AND classid = %2 AND objsubid = 1 "
                          "AND granted AND database = (SELECT oid FROM pg_database WHERE datname = current_database())))")
        .arg(dialect.nowTimestampSql())
        .arg(OpenWriteLockClass);
}
