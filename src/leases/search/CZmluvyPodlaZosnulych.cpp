#include "CZmluvyPodlaZosnulych.h"

#include "CDbTriggers.h"
#include "CKolvaryException.h"
#include "CSQLCommand.h"
#include "CSqlDialect.h"

#include <QElapsedTimer>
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

// A failed search's message with the window's trail.
CKolvaryException withTrail(const std::exception &e)
{
    return CKolvaryException(CKolvaryException::messageOf(e) + u" - "_s + CKolvaryException::classNameOf(e)
                             + u" >>TFHladatZmluvyPodlaZosnly.searchByZosnulych"_s);
}

// The order of the rows found: by the contract's number.
const QString kOrder = u"f.Cislo, f.ID, f.hrobMiesto, f.Popis"_s;

// A row found: its contract and what it shows of the grave place.
const QList<WorkField> &layout()
{
    static const QList<WorkField> fields{{u"ID"_s, DbColumnType::Integer}, {u"hrobMiesto"_s, DbColumnType::Memo},
                                         {u"Popis"_s, DbColumnType::Memo}};
    return fields;
}

} // namespace

CZmluvyPodlaZosnulych::CZmluvyPodlaZosnulych(QSqlDatabase db)
    : m_db(db), m_rows(db, u"tmp_ZmluvyNajdene"_s, layout()),
      m_places(db, u"tmp_MiestaZosnulych"_s, {{u"HroboveMiestoID"_s, DbColumnType::Integer}})
{
    m_rows.setBlockRead(CSQLCommand::zmluvaRowsOfFoundKeys());
}

int CZmluvyPodlaZosnulych::find(const QString &text)
{
    m_rows.clear();
    m_piece.reset();
    if (text.trimmed().isEmpty())
        return 0;
    try {
        m_text = text;
        m_keptKey = CDbTriggers::keepsDeceasedSearch(m_db);
        // The places of the deceased found, up to one more than a few: their number tells a name few
        // bear, whose rows then come from these places without looking at the names again.
        const int deceased = m_places.fill(
            CSQLCommand::getMiestaZosnulychByMeno(text, m_keptKey, kFewDeceased + 1, CDbTriggers::keepsDeceasedTrigramTable(m_db)),
            QString());
        if (deceased <= kFewDeceased)
            return m_rows.fill(CSQLCommand::getZmluvaByZosnulychOfPlaces(m_places.tableName()), kOrder);
        m_rows.empty();
        // Unnumbered contracts come first where the engine orders NULL first.
        m_piece = Piece{CSqlDialect::of(m_db).isSqlite(), QVariant(), 0, 2};
    } catch (const std::exception &e) {
        m_piece.reset();
        throw withTrail(e);
    }
    QElapsedTimer t;
    t.start();
    while (!isComplete() && rowCount() < kFirstRows && t.elapsed() < kFirstScreenMs)
        step();
    return rowCount();
}

bool CZmluvyPodlaZosnulych::step()
{
    if (!m_piece)
        return false;
    try {
        Piece &p = *m_piece;
        // The first piece is small, so that the first screen comes at once.
        const int contracts = rowCount() == 0 && p.afterId == 0 ? kFirstPieceContracts : kPieceContracts;
        m_rows.append(CSQLCommand::getZmluvaByZosnulychAmong(m_text, m_keptKey, p.unnumbered, p.afterCislo, p.afterId, contracts),
                      kOrder);
        QSqlQuery last = CSQLCommand::lastContractAmong(p.unnumbered, p.afterCislo, p.afterId, contracts).exec(m_db);
        if (last.next()) {
            p.afterCislo = last.value(0);
            p.afterId = last.value(1).toLongLong();
        } else if (--p.groupsLeft > 0) {
            p = Piece{!p.unnumbered, QVariant(), 0, p.groupsLeft};
        } else {
            m_piece.reset();
        }
    } catch (const std::exception &e) {
        m_piece.reset();
        throw withTrail(e);
    }
    return m_piece.has_value();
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
    found.find(text);
    while (found.step()) {
    }
    const int n = found.rowCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << found.row(i);
    return out;
}
