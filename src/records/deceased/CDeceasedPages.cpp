/*
 * Keeps the pages of one grave place as rows of a working table and moves their values between
 * that table's model and the form's map of texts. A derived class calls readPlace() and
 * rebuildTable(), fills the rows and then calls reloadModel(); until then there is no model and
 * pageCount() is 0. Confirming a page checks it, stores it in the model and hands it to the
 * derived class through writePage(). Moving to another page or discarding reverts the model, so
 * changes to be kept must be confirmed first.
 */
#include "CDeceasedPages.h"

#include "CKolvaryException.h"
#include "CControlFields.h"
#include "CSQLCommand.h"
#include "CService.h"
#include "CWorkingTableModel.h"
#include "TDMDefault.h"

namespace {

// A date that cannot be parsed is shown as stored, so its text is not lost. Numbers are written
// with "." in any locale and up to 12 significant digits: 2.50 becomes "2.5".
QString shown(const QVariant &v, DbColumnType type)
{
    if (v.isNull())
        return {};
    switch (type) {
    case DbColumnType::Date: {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : CSqlCatalogueBase::parseDate(v.toString());
        return d.isValid() ? CService::dateToStr(d) : v.toString();
    }
    case DbColumnType::Double:
    case DbColumnType::Numeric: return QString::number(v.toDouble(), 'g', 12);
    default: return v.toString();
    }
}

} // namespace

CDeceasedPages::CDeceasedPages(TDMDefault &dm) : m_dm(dm) {}

// The model is built on the table, so it goes before the table is dropped. An exception must not
// leave a destructor.
CDeceasedPages::~CDeceasedPages()
{
    m_model.reset();
    if (m_table.isValid()) {
        try {
            m_table.drop();
        } catch (...) {
            // The connection may be gone already; its TEMP tables went with it.
        }
    }
}

// Serves as both the list pageValues() reads and the filter store() applies; a column left out
// here is neither shown nor saved.
const QStringList &CDeceasedPages::pageColumns()
{
    static const QStringList c = {
        QStringLiteral("RodCislo1"),     QStringLiteral("RodCislo2"),    QStringLiteral("Priezvisko"),
        QStringLiteral("Meno"),          QStringLiteral("Roden"),        QStringLiteral("DatumNarod"),
        QStringLiteral("NarodRok"),      QStringLiteral("MiestoNarod"),  QStringLiteral("Ulica"),
        QStringLiteral("SupisneCislo"),  QStringLiteral("OrientacCislo"), QStringLiteral("PSC"),
        QStringLiteral("Obec"),          QStringLiteral("DatumUmrtia"),  QStringLiteral("UmrtRok"),
        QStringLiteral("MiestoUmrtia"),  QStringLiteral("DatumUlozenia"), QStringLiteral("UlozenRok"),
        QStringLiteral("NebezpChoroba"), QStringLiteral("Hlbka"),        QStringLiteral("SpecHr")};
    return c;
}

int CDeceasedPages::pageCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Needs a loaded model and a page from 0 to pageCount() - 1; neither is tested here.
qint64 CDeceasedPages::pageId(int page) const
{
    return m_model->value(page, QStringLiteral("ID")).toLongLong();
}

QList<qint64> CDeceasedPages::pageIds() const
{
    QList<qint64> ids;
    for (int i = 0; i < pageCount(); ++i)
        ids << pageId(i);
    return ids;
}

DeceasedPage CDeceasedPages::pageValues(int page) const
{
    DeceasedPage p;
    for (const QString &c : pageColumns())
        p.insert(c, shown(m_model->value(page, c), m_table.field(c)->type));
    return p;
}

// Releases the model before its table is dropped, and removes a table left under the same name
// before creating an empty one.
void CDeceasedPages::rebuildTable(const QString &name)
{
    m_model.reset();
    CWorkingTable::drop(m_dm.getAdsConnection(), name);
    m_table = CControlFields::CreateAdsTableZosnuly(m_dm.getAdsConnection(), name);
}

// Called by the openers after the rows are in the table. It leaves m_current alone, so they set it
// to 0 themselves.
void CDeceasedPages::reloadModel()
{
    m_model = std::make_unique<CWorkingTableModel>(m_table);
}

void CDeceasedPages::readPlace(qint64 placeId)
{
    // Cleared first, so a place that is not found keeps its id with empty names instead of those
    // of the place before.
    m_place = DeceasedPlace{};
    m_place.id = placeId;
    QSqlQuery q = m_dm.getDataSet(CSQLCommand::selectHrobMiestoByID(placeId));
    if (q.next()) {
        m_place.cintorinCislo = q.value(QStringLiteral("CintorinCislo")).toString();
        m_place.hrobSekcia = q.value(QStringLiteral("HrobSekcia")).toString();
        m_place.hrobRad = q.value(QStringLiteral("HrobRad")).toString();
        m_place.hrobCislo = q.value(QStringLiteral("HrobCislo")).toString();
    }
}

QVariantMap CDeceasedPages::placeColumns() const
{
    return {{QStringLiteral("HroboveMiestoID"), m_place.id},
            {QStringLiteral("CintorinCislo"), m_place.cintorinCislo},
            {QStringLiteral("HrobSekcia"), m_place.hrobSekcia},
            {QStringLiteral("HrobRad"), m_place.hrobRad},
            {QStringLiteral("HrobCislo"), m_place.hrobCislo}};
}

// Keys outside pageColumns() are skipped. A refused value throws after the columns before it, in
// the map's key order, have already been set in the model.
void CDeceasedPages::store(int page, const DeceasedPage &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!pageColumns().contains(it.key()))
            continue;
        if (!m_model->setValue(page, it.key(), it.value()))
            throw CKolvaryException(m_model->lastRefusal().text());
    }
}

// The check may complete dates and pad the postcode in values even when nothing is saved. Without
// an edit under way the result is returned and nothing is written.
CFieldCheck CDeceasedPages::confirmPage(DeceasedPage &values, QString *failedColumn, const QDate &today)
{
    const CFieldCheck check = CDeceasedChecks::page(values, today, failedColumn);
    if (!check.passed || !m_editing)
        return check;
    if (!CDeceasedChecks::holdsNobody(values)) {
        // writePage() posts from the model, so the values have to be stored first. If either call
        // throws, m_editing stays true and the page can be confirmed again.
        store(m_current, values);
        writePage(m_current);
    }
    m_editing = false;
    return check;
}

// A page out of range changes nothing: with 3 pages, 0 to 2 are taken and 3 is ignored, keeping
// the current edit.
void CDeceasedPages::showPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    discard();
    m_current = page;
}

// May be called before a model is loaded; then it just ends the edit.
void CDeceasedPages::discard()
{
    if (m_model)
        m_model->revertAll();
    m_editing = false;
}

bool CDeceasedPages::registerHasRows()
{
    QSqlQuery q = m_dm.getDataSet(SqlStatement(QStringLiteral("SELECT COUNT(*) AS countNajomnik FROM tbEOObyvatelia")));
    // COUNT(*) gives one row even for an empty table, so the number in it decides and not q.next()
    // alone.
    return q.next() && q.value(0).toLongLong() > 0;
}
