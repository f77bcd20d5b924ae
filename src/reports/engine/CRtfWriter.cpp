#include "CRtfWriter.h"

#include "CKolvaryException.h"

#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

int twips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

QByteArray fontCodes(const CReportFont &f)
{
    QByteArray out = "\\fs" + QByteArray::number(int(std::lround(f.size * 2)));
    out += f.bold ? "\\b" : "\\b0";
    out += f.italic ? "\\i" : "\\i0";
    return out;
}

QByteArray alignCode(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return "\\qr";
    if (a & Qt::AlignHCenter)
        return "\\qc";
    return "\\ql";
}

void writeRich(QByteArray &out, const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += "\\pard\\plain" + alignCode(b.blockFormat().alignment()) + ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat cf = frag.charFormat();
            out += '{';
            if (cf.fontWeight() >= QFont::Bold)
                out += "\\b";
            if (cf.fontItalic())
                out += "\\i";
            if (cf.fontUnderline())
                out += "\\ul";
            if (cf.fontPointSize() > 0)
                out += "\\fs" + QByteArray::number(int(std::lround(cf.fontPointSize() * 2)));
            out += ' ' + CRtfWriter::escape(frag.text()) + '}';
        }
        out += "\\par\n";
    }
}

} // namespace

QByteArray CRtfWriter::escape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes a signed 16-bit number, followed by a stand-in for readers that do not know \u.
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

QByteArray CRtfWriter::toRtf(const CReportDocument &doc)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset238 "
        + escape(doc.fontFamily.isEmpty() ? u"Arial"_s : doc.fontFamily) + ";}}\n";
    out += "\\paperw" + QByteArray::number(twips(doc.pageWidth)) + "\\paperh" + QByteArray::number(twips(doc.pageHeight))
        + "\\margl" + QByteArray::number(twips(doc.marginLeft)) + "\\margr" + QByteArray::number(twips(doc.marginRight))
        + "\\margt" + QByteArray::number(twips(doc.marginTop)) + "\\margb" + QByteArray::number(twips(doc.marginBottom));
    if (doc.orientation == CReportTemplate::Orientation::Landscape)
        out += "\\landscape";
    out += "\n";
    for (qsizetype p = 0; p < doc.pages.size(); ++p) {
        if (p)
            out += "\\page\n";
        // Rows of a page: band instance, then height on the page; cells left to right.
        std::map<std::pair<int, double>, QList<const CReportItem *>> rows;
        for (const CReportItem &it : doc.pages[p].items)
            if (it.kind != CReportItem::Kind::Line)
                rows[{it.line, it.rect.top()}] << &it;
        for (auto &[key, cells] : rows) {
            std::stable_sort(cells.begin(), cells.end(),
                             [](const CReportItem *a, const CReportItem *b) { return a->rect.left() < b->rect.left(); });
            if (cells.size() == 1 && cells.first()->kind == CReportItem::Kind::Rich) {
                const CReportItem &it = *cells.first();
                // A rich text broken over pages is written whole where it starts.
                if (it.richOffset == 0)
                    if (const QTextDocument *rich = doc.richTexts.value(it.rich).get())
                        writeRich(out, *rich);
                continue;
            }
            double height = 0;
            for (const CReportItem *c : cells)
                height = std::max(height, c->rect.height());
            out += "\\trowd\\trgaph28\\trleft0\\trrh-" + QByteArray::number(std::max(1, twips(height)));
            QByteArray defs, texts;
            double x = doc.marginLeft;
            for (const CReportItem *c : cells) {
                if (c->rect.left() > x + 0.05) { // the gap before the cell
                    defs += "\\cellx" + QByteArray::number(twips(c->rect.left() - doc.marginLeft));
                    texts += "\\pard\\intbl\\cell ";
                }
                if (c->border & CReportItem::Left)
                    defs += "\\clbrdrl\\brdrs\\brdrw10";
                if (c->border & CReportItem::Top)
                    defs += "\\clbrdrt\\brdrs\\brdrw10";
                if (c->border & CReportItem::Right)
                    defs += "\\clbrdrr\\brdrs\\brdrw10";
                if (c->border & CReportItem::Bottom)
                    defs += "\\clbrdrb\\brdrs\\brdrw10";
                x = std::max(x + 0.1, c->rect.right());
                defs += "\\cellx" + QByteArray::number(twips(x - doc.marginLeft));
                QString text = c->text;
                if (c->pageVars)
                    text.replace(u"[pages]"_s, QString::number(doc.pages.size())).replace(u"[page]"_s, QString::number(p + 1));
                texts += "\\pard\\intbl" + alignCode(c->align) + "\\plain" + fontCodes(doc.fonts.value(c->font)) + ' '
                    + escape(text) + "\\cell ";
            }
            out += defs + '\n' + texts + "\\row\n";
        }
    }
    out += "}\n";
    return out;
}

void CRtfWriter::writeFile(const CReportDocument &doc, const QString &fileName)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(toRtf(doc)) < 0 || !f.commit())
        throw CKolvaryException(u"Súbor %1 nemožno zapísať: %2"_s.arg(fileName, f.errorString()), u"CRtfWriter"_s);
}
