/*
 * Turns the JSON text of a report template into a page with bands and cells, and answers lookups
 * on the result. load reads the file and hands its bytes to parse, which fills in the page first,
 * then each band with its cells, and last checks how the data bands hang together. Fonts pass down
 * on the way, from template to band to cell. A fault found by these checks throws
 * CKolvaryException, so the caller gets no half-read template. band and children scan the bands in
 * template order and return pointers into that list.
 */
#include "CReportTemplate.h"

#include "CKolvaryException.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Never returns, which lets pick end without a value and lets the checks below stand as plain
// statements.
[[noreturn]] void fail(const QString &why)
{
    throw CKolvaryException(u"Chybná šablóna zostavy: "_s + why, u"CReportTemplate"_s);
}

// Scans the table for an exact, case-sensitive match. N is deduced from the array, so a new entry
// needs no other change here. A name the table lacks is an error, and so is an empty one unless
// the table has an entry for "", as the formats table has.
template <typename E, size_t N>
E pick(const QString &name, const std::pair<const char *, E> (&table)[N], const QString &what)
{
    for (const auto &[text, value] : table)
        if (name == QLatin1String(text))
            return value;
    fail(u"neznámy %1 \"%2\""_s.arg(what, name));
}

// Starts from the font of the enclosing level and replaces only what the JSON names. A missing
// font reads as an empty object, so each value falls back to base: with a base of size 8, {"bold":
// true} gives size 8 in bold.
CReportFont readFont(const QJsonValue &v, const CReportFont &base)
{
    CReportFont f = base;
    const QJsonObject o = v.toObject();
    f.size = o.value(u"size"_s).toDouble(f.size);
    f.bold = o.value(u"bold"_s).toBool(f.bold);
    f.italic = o.value(u"italic"_s).toBool(f.italic);
    if (f.size <= 0)
        fail(u"veľkosť písma %1"_s.arg(f.size));
    return f;
}

Qt::Alignment readAlign(const QString &a)
{
    static const std::pair<const char *, Qt::Alignment> table[] = {
        {"left", Qt::AlignLeft}, {"right", Qt::AlignRight}, {"center", Qt::AlignHCenter}};
    // The empty name is handled before pick, whose table has no entry for it. Vertical centring is
    // added either way, so "right" becomes AlignRight | AlignVCenter.
    return (a.isEmpty() ? Qt::Alignment(Qt::AlignLeft) : pick(a, table, u"zarovnanie"_s)) | Qt::AlignVCenter;
}

CReportCell readCell(const QJsonObject &o, const CReportFont &bandFont)
{
    static const std::pair<const char *, CReportCell::Kind> kinds[] = {
        {"text", CReportCell::Kind::Text}, {"field", CReportCell::Kind::Field}, {"sum", CReportCell::Kind::Sum},
        {"count", CReportCell::Kind::Count}, {"richtext", CReportCell::Kind::RichText}, {"line", CReportCell::Kind::Line}};
    static const std::pair<const char *, CReportCell::Format> formats[] = {
        {"", CReportCell::Format::None}, {"date", CReportCell::Format::Date}, {"money", CReportCell::Format::Money},
        {"integer", CReportCell::Format::Integer}};
    CReportCell c;
    // The kind follows from the keys when it is not named: "field" binds a column, otherwise fixed text.
    QString kind = o.value(u"type"_s).toString();
    if (kind.isEmpty())
        kind = o.contains(u"field"_s) ? u"field"_s : u"text"_s;
    c.kind = pick(kind, kinds, u"druh bunky"_s);
    c.x = o.value(u"x"_s).toDouble();
    c.y = o.value(u"y"_s).toDouble();
    c.w = o.value(u"w"_s).toDouble();
    c.h = o.value(u"h"_s).toDouble();
    c.text = o.value(u"text"_s).toString();
    c.field = o.value(u"field"_s).toString();
    c.dataset = o.value(u"dataset"_s).toInt(0);
    c.format = pick(o.value(u"format"_s).toString(), formats, u"formát"_s);
    c.align = readAlign(o.value(u"align"_s).toString());
    c.font = readFont(o.value(u"font"_s), bandFont);
    // The default depends on c.kind, so this has to come after the kind is settled: rich text
    // wraps unless told not to, the other kinds only on request.
    c.wrap = o.value(u"wrap"_s).toBool(c.kind == CReportCell::Kind::RichText);
    c.border = o.value(u"border"_s).toString();
    if (c.w < 0 || c.h < 0)
        fail(u"záporný rozmer bunky"_s);
    // Unlike for a band, 0 is allowed here, because it defers to the band's dataset.
    if (c.dataset < 0 || c.dataset > 4)
        fail(u"dátová sada %1"_s.arg(c.dataset));
    // Count is not in this check: it counts the rows of the group and needs no column.
    if ((c.kind == CReportCell::Kind::Field || c.kind == CReportCell::Kind::Sum) && c.field.isEmpty())
        fail(u"bunka bez poľa"_s);
    if (c.kind == CReportCell::Kind::RichText && c.field.isEmpty() && c.text.isEmpty())
        fail(u"formátovaný text bez poľa"_s);
    return c;
}

} // namespace

CReportTemplate CReportTemplate::emptyPage()
{
    return {};
}

CReportTemplate CReportTemplate::load(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw CKolvaryException(u"Šablónu zostavy %1 nemožno čítať: %2"_s.arg(fileName, f.errorString()),
                                u"CReportTemplate"_s);
    // parse sees only the bytes, so the file name is added to the message here, while the error
    // keeps its class name.
    try {
        return parse(f.readAll());
    } catch (const CKolvaryException &e) {
        throw CKolvaryException(e.message() + u" ("_s + fileName + u')', e.className());
    }
}

CReportTemplate CReportTemplate::parse(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // Valid JSON with an array at the top is refused too, since all keys are read from an object.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(u"JSON na pozícii %1: %2"_s.arg(err.offset).arg(err.errorString()));
    const QJsonObject root = doc.object();

    CReportTemplate t;
    t.title = root.value(u"title"_s).toString();
    const QJsonObject page = root.value(u"page"_s).toObject();
    static const std::pair<const char *, Orientation> orientations[] = {{"portrait", Orientation::Portrait},
                                                                        {"landscape", Orientation::Landscape}};
    t.orientation = pick(page.value(u"orientation"_s).toString(u"portrait"_s), orientations, u"smer strany"_s);
    // The page starts as 210 by 297, so the swap gives 297 by 210. It has to come before the
    // margin and band height checks, which measure the page as oriented.
    if (t.orientation == Orientation::Landscape)
        std::swap(t.pageWidth, t.pageHeight);
    const double margin = page.value(u"margins"_s).toDouble(10);
    t.marginLeft = t.marginTop = t.marginRight = t.marginBottom = margin;
    // The margins must leave some room on the shorter side: at 210 mm a margin of 104 passes and
    // one of 105 fails.
    if (margin < 0 || 2 * margin >= std::min(t.pageWidth, t.pageHeight))
        fail(u"okraje %1 mm"_s.arg(margin));
    const QJsonObject font = root.value(u"font"_s).toObject();
    t.fontFamily = font.value(u"family"_s).toString(t.fontFamily);
    const CReportFont baseFont = readFont(font, CReportFont{});

    static const std::pair<const char *, CReportBand::Type> types[] = {
        {"title", CReportBand::Type::Title},         {"pageHeader", CReportBand::Type::PageHeader},
        {"pageFooter", CReportBand::Type::PageFooter}, {"header", CReportBand::Type::Header},
        {"data", CReportBand::Type::Data},           {"rowFooter", CReportBand::Type::RowFooter},
        {"footer", CReportBand::Type::Footer},       {"summary", CReportBand::Type::Summary}};
    for (const QJsonValue &bv : root.value(u"bands"_s).toArray()) {
        const QJsonObject b = bv.toObject();
        CReportBand band;
        band.type = pick(b.value(u"type"_s).toString(), types, u"druh pásu"_s);
        band.height = b.value(u"height"_s).toDouble(5);
        band.dataset = b.value(u"dataset"_s).toInt(1);
        // The master gets 0, as it hangs under nothing; any other dataset hangs under the master
        // unless the template says otherwise.
        band.parent = b.value(u"parent"_s).toInt(band.dataset == 1 ? 0 : 1);
        band.key = b.value(u"key"_s).toString();
        // Read after key, which is its default, so a column with the same name on both sides is
        // written once.
        band.parentKey = b.value(u"parentKey"_s).toString(band.key);
        band.repeat = b.value(u"repeat"_s).toBool(false);
        band.newPage = b.value(u"newPage"_s).toBool(false);
        // A band taller than the room between the margins would fit on no page, not even an empty
        // one. With 297 mm and margins of 10 the limit is 277.
        if (band.height < 0 || band.height > t.pageHeight - t.marginTop - t.marginBottom)
            fail(u"výška pásu %1 mm"_s.arg(band.height));
        if (band.dataset < 1 || band.dataset > 4)
            fail(u"dátová sada %1"_s.arg(band.dataset));
        const CReportFont bandFont = readFont(b.value(u"font"_s), baseFont);
        for (const QJsonValue &cv : b.value(u"cells"_s).toArray())
            band.cells << readCell(cv.toObject(), bandFont);
        t.bands << band;
    }

    // The data bands form a tree under dataset 1; each detail names how it is tied to its parent.
    for (const CReportBand &b : std::as_const(t.bands)) {
        // These checks wait until all bands are read, since a detail may stand before its parent
        // in the file.
        if (b.type != CReportBand::Type::Data)
            continue;
        // band returns the first match, so a second data band of the same dataset gets an address
        // other than its own.
        if (t.band(CReportBand::Type::Data, b.dataset) != &b)
            fail(u"dva dátové pásy sady %1"_s.arg(b.dataset));
        if (b.dataset == 1)
            continue;
        if (b.key.isEmpty())
            fail(u"pás sady %1 bez kľúča"_s.arg(b.dataset));
        if (b.parent < 1 || b.parent > 4 || b.parent == b.dataset || !t.band(CReportBand::Type::Data, b.parent))
            fail(u"pás sady %1 bez nadradeného pásu %2"_s.arg(b.dataset).arg(b.parent));
        // Walk up: a loop would never reach the master.
        int p = b.parent, steps = 0;
        // The step count ends a loop: with 2 under 3 and 3 under 2, p goes 3, 2, 3, 2, 3 and is
        // still not 1. The longest proper chain, 4 under 3 under 2 under 1, arrives after two
        // steps.
        while (p != 1 && steps++ < 4)
            p = t.band(CReportBand::Type::Data, p)->parent;
        if (p != 1)
            fail(u"pás sady %1 nie je pod hlavnou sadou"_s.arg(b.dataset));
    }
    return t;
}

// Dataset 0 matches a band of any dataset. nullptr means the template has no such band. The
// pointer goes into bands and holds only until that list changes.
const CReportBand *CReportTemplate::band(CReportBand::Type type, int dataset) const
{
    for (const CReportBand &b : bands)
        if (b.type == type && (dataset == 0 || b.dataset == dataset))
            return &b;
    return nullptr;
}

// Dataset 1 is left out whatever its parent value says, so the master never turns up as a detail.
QList<const CReportBand *> CReportTemplate::children(int dataset) const
{
    QList<const CReportBand *> out;
    for (const CReportBand &b : bands)
        if (b.type == CReportBand::Type::Data && b.dataset != 1 && b.parent == dataset)
            out << &b;
    return out;
}

std::optional<CReportTemplate::RichPage> CReportTemplate::richPage() const
{
    for (const CReportBand &b : bands)
        for (const CReportCell &c : b.cells) {
            if (c.kind != CReportCell::Kind::RichText)
                continue;
            // As the layout places the cell: under the page header, as wide as the cell or to the margin.
            const CReportBand *header = band(CReportBand::Type::PageHeader);
            const CReportBand *footer = band(CReportBand::Type::PageFooter);
            RichPage page;
            page.width = pageWidth;
            page.height = pageHeight;
            page.left = marginLeft + c.x;
            // Measured from the right edge of the paper. On a 210 mm page with margins of 10, a
            // cell with x 5 and w 100 has left 15 and right 210 - 15 - 100 = 95; with w 0 it
            // reaches the margin and right is 10.
            page.right = pageWidth - page.left - (c.w > 0 ? c.w : contentWidth() - c.x);
            page.top = marginTop + (header ? header->height : 0) + c.y;
            page.bottom = marginBottom + (footer ? footer->height : 0);
            page.family = fontFamily;
            // The cell's font already includes what it inherited from the band and the template.
            page.size = c.font.size;
            return page;
        }
    return std::nullopt;
}
