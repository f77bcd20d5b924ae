#include "CZmluvyPodlaZosnulych.h"

#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return CSqlCatalogueBase::parseDate(v.toString());
}

const QList<WorkField> &layout()
{
    static const QList<WorkField> fields{{u"ID"_s, DbColumnType::Integer},    {u"Cislo"_s, DbColumnType::Memo},
                                         {u"ZmlOd"_s, DbColumnType::Date},     {u"ZmlDo"_s, DbColumnType::Date},
                                         {u"MenoPriezvisko"_s, DbColumnType::Memo}, {u"hrobMiesto"_s, DbColumnType::Memo},
                                         {u"Popis"_s, DbColumnType::Memo}};
    return fields;
}

} // namespace

CZmluvyPodlaZosnulych::CZmluvyPodlaZosnulych(QSqlDatabase db) : m_db(std::move(db)) {}

int CZmluvyPodlaZosnulych::find(const QString &text)
{
    m_count = 0;
    m_unreadable = false;
    m_blocks.clear();
    if (text.trimmed().isEmpty())
        return 0;
    try {
        if (!m_table.isValid())
            m_table = CWorkingTable::createOrEmpty(m_db, u"tmp_ZmluvyPodlaZosnulych"_s, layout(), CWorkingTable::LongText::Cut);
        else
            m_table.clear();
        const SqlStatement found = CSQLCommand::getZmluvaFromZoznamZmluvaByZosnulych(text, CDbTriggers::keepsDeceasedSearch(m_db));
        // The rows are numbered in the window's order as they are written, so a block is a range of the
        // key; where the engine numbers an omitted key itself, rows written in order are numbered so.
        static const QString columns = u"ID, Cislo, ZmlOd, ZmlDo, MenoPriezvisko, hrobMiesto, Popis"_s;
        static const QString order = u"f.Cislo, f.ID, f.hrobMiesto, f.Popis"_s;
        const bool numbered = CSqlDialect::of(m_db).numbersOmittedIntegerKey();
        const QString insert = numbered
            ? u"INSERT INTO "_s + m_table.name() + u" ("_s + columns + u") SELECT f.* FROM ("_s + found.sql + u") f ORDER BY "_s + order
            : u"INSERT INTO "_s + m_table.name() + u" ("_s + CWorkingTable::rowKeyName() + u", "_s + columns
                  + u") SELECT ROW_NUMBER() OVER (ORDER BY "_s + order + u"), f.* FROM ("_s + found.sql + u") f"_s;
        QSqlQuery q = SqlStatement(insert, found.values).exec(m_db);
        m_count = std::max(0, q.numRowsAffected());
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TFHladatZmluvyPodlaZosnly.searchByZosnulych"_s);
    }
    return m_count;
}

CZmluvyPodlaZosnulych::Row CZmluvyPodlaZosnulych::row(int i)
{
    if (i < 0 || i >= m_count || m_unreadable)
        return {};
    const int block = i / kBlockRows;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        QList<Row> rows;
        try {
            QSqlQuery q = SqlStatement(u"SELECT ID, Cislo, ZmlOd, ZmlDo, MenoPriezvisko, hrobMiesto, Popis FROM %1 "
                                       "WHERE %2 > ? AND %2 <= ? ORDER BY %2"_s.arg(m_table.name(), CWorkingTable::rowKeyName()),
                                       {qint64(block) * kBlockRows, qint64(block + 1) * kBlockRows})
                              .exec(m_db);
            while (q.next())
                rows << Row{q.value(0).toString(), q.value(1).toString(), dateOf(q.value(2)), dateOf(q.value(3)),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
        } catch (const std::exception &) {
            m_unreadable = true;
            return {};
        }
        it = m_blocks.insert(block, rows);
    }
    return it->value(i - block * kBlockRows);
}

QList<CZmluvyPodlaZosnulych::Row> CZmluvyPodlaZosnulych::search(QSqlDatabase db, const QString &text)
{
    CZmluvyPodlaZosnulych found(std::move(db));
    QList<Row> out;
    const int n = found.find(text);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << found.row(i);
    return out;
}
