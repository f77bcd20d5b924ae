/*
 * Reads and updates letter templates with parameterised SQL and keeps no state between calls. The
 * row queries share one column list and one row reader and order by ID, so the lowest ID wins
 * where a single row is wanted. Saving a text depends on the text read earlier, while moving a
 * group's default runs two updates in one transaction.
 */
#include "CFormulare.h"

#include "CWriteTransaction.h"
#include "SqlStatement.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// rowOf reads these columns by index, so their order must change in both places together. The
// closing space parts the table name from the WHERE that callers append.
const QString kColumns = u"SELECT ID, formularMeno, groupf, selected, rtf FROM tbEditedFormular "_s;

CFormulare::Formular rowOf(const QSqlQuery &q)
{
    // A logical column: true, 1 or "True", whichever the engine gives.
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool(),
            q.value(4).toString()};
}

QList<CFormulare::Formular> rows(const QSqlDatabase &db, const SqlStatement &st)
{
    QSqlQuery q = st.exec(db);
    QList<CFormulare::Formular> out;
    while (q.next())
        out << rowOf(q);
    return out;
}

std::optional<CFormulare::Formular> first(const QList<CFormulare::Formular> &list)
{
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

} // namespace

std::optional<CFormulare::Formular> CFormulare::predvoleny(const QSqlDatabase &db, int skupina)
{
    // The flag is tested after rowOf has made it a bool. With rows 3 and 8 both flagged, row 3 is
    // returned; an empty or unflagged group gives nullopt.
    for (const Formular &f : CFormulare::skupina(db, skupina))
        if (f.predvoleny)
            return f;
    return std::nullopt;
}

std::optional<CFormulare::Formular> CFormulare::podlaMena(const QSqlDatabase &db, const QString &meno)
{
    return first(rows(db, SqlStatement(kColumns + u"WHERE formularMeno = ? ORDER BY ID"_s, {meno})));
}

std::optional<CFormulare::Formular> CFormulare::podlaMenaBezVelkosti(const QSqlDatabase &db, const QString &meno)
{
    return first(rows(db, SqlStatement(kColumns + u"WHERE UPPER(formularMeno) = UPPER(?) ORDER BY ID"_s, {meno})));
}

QList<CFormulare::Formular> CFormulare::skupina(const QSqlDatabase &db, int skupina)
{
    return rows(db, SqlStatement(kColumns + u"WHERE groupf = ? ORDER BY ID"_s, {skupina}));
}

qint64 CFormulare::pocet(const QSqlDatabase &db, int skupina)
{
    QSqlQuery q = SqlStatement(u"SELECT COUNT(*) FROM tbEditedFormular WHERE groupf = ?"_s, {skupina}).exec(db);
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool CFormulare::uloz(const QSqlDatabase &db, qint64 id, const QString &nacitany, const QString &text)
{
    // One statement tests and writes, so two clerks saving at once cannot both pass the test.
    const QSqlQuery q = (SqlStatement(u"UPDATE tbEditedFormular SET rtf = ? WHERE ID = ? AND "_s, {text, id})
                         + SqlStatement::sameText(u"rtf"_s, nacitany))
                            .exec(db);
    return q.numRowsAffected() > 0;
}

void CFormulare::nastavPredvoleny(const QSqlDatabase &db, qint64 id, int skupina, bool predvoleny)
{
    // Both updates are committed together, so the group without a default that exists between them
    // is not the committed result. The id must belong to skupina: otherwise the first update
    // clears the whole group and the second matches no row.
    CWriteTransaction tx(db);
    if (predvoleny) {
        SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf = ? AND ID <> ?"_s, {false, skupina, id}).exec(db);
        SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf = ? AND ID = ?"_s, {true, skupina, id}).exec(db);
    } else {
        SqlStatement(u"UPDATE tbEditedFormular SET selected = ? WHERE groupf = ? AND ID = ?"_s, {false, skupina, id}).exec(db);
    }
    tx.commit();
}
