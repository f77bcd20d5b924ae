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
} // namespace

QList<CZmluvyPodlaZosnulych::Row> CZmluvyPodlaZosnulych::search(QSqlDatabase db, const QString &text)
{
    QList<Row> out;
    if (text.trimmed().isEmpty())
        return out;
    try {
        QSqlQuery q = (CSQLCommand::getZmluvaFromZoznamZmluvaByZosnulych(text, CDbTriggers::keepsDeceasedSearch(db))
                       + u" ORDER BY zm.Cislo, zm.ID, hrobMiesto"_s)
                          .exec(db);
        while (q.next())
            out << Row{q.value(0).toString(), q.value(1).toString(), dateOf(q.value(2)), dateOf(q.value(3)),
                       q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
    } catch (const std::exception &e) {
        throw CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                                + u" >>TFHladatZmluvyPodlaZosnly.searchByZosnulych"_s);
    }
    return out;
}
