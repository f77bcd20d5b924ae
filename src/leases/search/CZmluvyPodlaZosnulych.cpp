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

CZmluvyPodlaZosnulych::CZmluvyPodlaZosnulych(QSqlDatabase db) : m_db(db), m_rows(db, u"tmp_ZmluvyPodlaZosnulych"_s, layout())
{
}

int CZmluvyPodlaZosnulych::find(const QString &text)
{
    m_rows.clear();
    if (text.trimmed().isEmpty())
        return 0;
    try {
        const SqlStatement found = CSQLCommand::getZmluvaFromZoznamZmluvaByZosnulych(text, CDbTriggers::keepsDeceasedSearch(m_db));
        return m_rows.fill(found, u"f.Cislo, f.ID, f.hrobMiesto, f.Popis"_s);
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TFHladatZmluvyPodlaZosnly.searchByZosnulych"_s);
    }
}

CZmluvyPodlaZosnulych::Row CZmluvyPodlaZosnulych::row(int i)
{
    const QVariantList v = m_rows.row(i);
    if (v.isEmpty())
        return {};
    return Row{v.value(0).toString(), v.value(1).toString(), dateOf(v.value(2)), dateOf(v.value(3)),
               v.value(4).toString(),  v.value(5).toString(), v.value(6).toString()};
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
