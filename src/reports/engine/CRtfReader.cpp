#include "CRtfReader.h"

#include "CCodePage.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Windows code page of an RTF font character set.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 161: return 1253;
    case 162: return 1254;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return 0;
    }
}

struct Font {
    QString name;
    int codePage = 0;
};

struct CharState {
    bool bold = false, italic = false, underline = false;
    int font = -1;
    int halfPoints = 0;
    int uc = 1;
    bool skip = false;      // inside a destination whose text is not shown
    bool ignorable = false; // inside a {\\* ...} destination: nothing of it is text
    bool fontTable = false; // inside the font table
    bool styleSheet = false; // inside the style sheet
};

// The character formatting a style of the style sheet gives (-1: the style leaves it to the style it is
// based on, or to the document).
struct Style {
    int basedOn = -1;
    int font = -1, halfPoints = -1, bold = -1, italic = -1, underline = -1;
};

// The borders of a cell: width in twips (-1: the style's own) and style of each side, top, left, bottom
// and right.
struct CellBorders {
    int width[4] = {-1, -1, -1, -1};
    QTextFrameFormat::BorderStyle style[4] = {QTextFrameFormat::BorderStyle_None, QTextFrameFormat::BorderStyle_None,
                                              QTextFrameFormat::BorderStyle_None, QTextFrameFormat::BorderStyle_None};
    bool any() const
    {
        for (int i = 0; i < 4; ++i)
            if (style[i] != QTextFrameFormat::BorderStyle_None && width[i] != 0)
                return true;
        return false;
    }
};

class Reader {
public:
    Reader(const QString &rtf, QTextDocument &doc) : m_in(rtf), m_doc(doc), m_cursor(&doc) {}

    void run()
    {
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        m_state.push_back(CharState());
        const qsizetype n = m_in.size();
        while (m_pos < n) {
            const QChar c = m_in.at(m_pos);
            if (c == u'{') {
                flushBytes();
                // A style of the style sheet begins; a style without a number is the normal one.
                if (m_state.back().styleSheet && m_state.size() == m_styleSheetDepth) {
                    m_styleId = 0;
                    m_style = Style();
                }
                m_state.push_back(m_state.back());
                m_groupStart = true;
                ++m_pos;
                continue;
            }
            if (c == u'}') {
                flushAll();
                if (m_state.back().fontTable && m_state.size() > 1 && !m_state[m_state.size() - 2].fontTable)
                    endFontName();
                if (m_state.back().styleSheet && m_state.size() == m_styleSheetDepth + 1 && m_styleId != kNoStyle)
                    m_styles[m_styleId] = m_style;
                if (m_state.size() > 1)
                    m_state.pop_back();
                m_groupStart = false;
                ++m_pos;
                continue;
            }
            if (c == u'\\') {
                controlWord();
                continue;
            }
            m_groupStart = false;
            ++m_pos;
            if (c == u'\r' || c == u'\n')
                continue;
            text(c);
        }
        flushAll();
        // A closing \par ends the last paragraph; it does not open an empty one.
        if (m_doc.blockCount() > 1 && m_cursor.block().length() <= 1) {
            m_cursor.deletePreviousChar();
            return;
        }
        m_cursor.setBlockFormat(blockFormat());
    }

private:
    static constexpr int kNoStyle = std::numeric_limits<int>::min();
    // Character styles (\cs) are kept apart from paragraph styles (\s) of the same number.
    static constexpr int kCharStyles = 1 << 20;

    // The paragraph's format: RTF measures tab stops from the margin, a text document from where the
    // paragraph's first line starts.
    QTextBlockFormat blockFormat() const
    {
        QTextBlockFormat f = m_block;
        const double start = f.leftMargin() + f.textIndent();
        if (start > 0 && !f.tabPositions().isEmpty()) {
            QList<QTextOption::Tab> tabs;
            for (QTextOption::Tab t : f.tabPositions()) {
                t.position -= start;
                if (t.position > 0)
                    tabs << t;
            }
            f.setTabPositions(tabs);
        }
        return f;
    }

    // An empty paragraph is as high as the font in force at its end.
    void markFont()
    {
        if (m_cursor.block().length() <= 1)
            m_cursor.setBlockCharFormat(charFormat());
    }

    // The character formatting of a style, with what the styles it is based on give.
    Style merged(int id) const
    {
        Style merged;
        for (int depth = 0; depth < 16 && m_styles.contains(id); ++depth) {
            const Style &s = m_styles[id];
            for (auto [mine, theirs] : {std::pair{&merged.font, s.font}, std::pair{&merged.halfPoints, s.halfPoints},
                                        std::pair{&merged.bold, s.bold}, std::pair{&merged.italic, s.italic},
                                        std::pair{&merged.underline, s.underline}})
                if (*mine < 0)
                    *mine = theirs;
            if (s.basedOn < 0 || s.basedOn == id)
                break;
            id = s.basedOn + (id >= kCharStyles ? kCharStyles : 0);
        }
        return merged;
    }

    void applyStyle(int id)
    {
        const Style merged = this->merged(id);
        CharState &st = m_state.back();
        if (merged.font >= 0)
            st.font = merged.font;
        if (merged.halfPoints > 0)
            st.halfPoints = merged.halfPoints;
        if (merged.bold >= 0)
            st.bold = merged.bold;
        if (merged.italic >= 0)
            st.italic = merged.italic;
        if (merged.underline >= 0)
            st.underline = merged.underline;
    }

    // A word of a style's definition in the style sheet.
    void styleWord(const QString &w, bool hasParam, int p)
    {
        const int on = !hasParam || p != 0;
        if (w == u"s"_s)
            m_styleId = p;
        else if (w == u"cs"_s)
            m_styleId = kCharStyles + p;
        else if (w == u"ds"_s || w == u"ts"_s)
            m_styleId = kNoStyle; // section and table styles carry no text formatting here
        else if (w == u"sbasedon"_s)
            m_style.basedOn = p;
        else if (w == u"f"_s)
            m_style.font = p;
        else if (w == u"fs"_s)
            m_style.halfPoints = p;
        else if (w == u"b"_s)
            m_style.bold = on;
        else if (w == u"i"_s)
            m_style.italic = on;
        else if (w == u"ul"_s)
            m_style.underline = on;
        else if (w == u"ulnone"_s)
            m_style.underline = 0;
    }

    CharState &st() { return m_state.back(); }

    // Characters still to be skipped after a \u character.
    bool skipAfterUnicode()
    {
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return true;
        }
        return false;
    }

    void text(QChar c)
    {
        if (skipAfterUnicode())
            return;
        if (st().ignorable)
            return;
        if (st().fontTable) {
            flushBytes();
            if (c == u';')
                endFontName();
            else
                m_fontName += c;
            return;
        }
        if (st().skip)
            return;
        flushBytes();
        m_text += c;
    }

    void byte(char b)
    {
        if (skipAfterUnicode())
            return;
        if ((st().skip && !st().fontTable) || st().ignorable)
            return;
        if (!m_bytes.isEmpty() && m_bytesCodePage != codePage())
            flushBytes();
        m_bytesCodePage = codePage();
        m_bytes += b;
    }

    int codePage() const
    {
        const CharState &s = m_state.back();
        if (!s.fontTable) {
            const auto f = m_fonts.constFind(s.font);
            if (f != m_fonts.cend() && f->codePage)
                return f->codePage;
        }
        return m_codePage ? m_codePage : 1250;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray cp = "WINDOWS-" + QByteArray::number(m_bytesCodePage);
        QString s;
        try {
            s = CCodePage::decode(m_bytes, cp.constData());
        } catch (...) {
            s = CCodePage::decode(m_bytes, "WINDOWS-1250");
        }
        m_bytes.clear();
        if (m_state.back().fontTable) {
            for (QChar c : s) {
                if (c == u';')
                    endFontName();
                else
                    m_fontName += c;
            }
        } else {
            m_text += s;
        }
    }

    QTextCharFormat charFormat() const
    {
        const CharState &s = m_state.back();
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        // Text without a size or font of its own takes its paragraph's style's (the normal style, 0, where
        // the paragraph names none), as word processors show it.
        const Style style = s.halfPoints > 0 && s.font >= 0 ? Style() : merged(m_paragraphStyle);
        const int halfPoints = s.halfPoints > 0 ? s.halfPoints : style.halfPoints;
        if (halfPoints > 0)
            f.setFontPointSize(halfPoints / 2.0);
        const auto font = m_fonts.constFind(s.font >= 0 ? s.font : style.font);
        if (font != m_fonts.cend() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        return f;
    }

    // Writes the text gathered so far in the format in force before a change.
    void flushAll()
    {
        flushBytes();
        if (m_text.isEmpty())
            return;
        place();
        m_cursor.insertText(m_text, charFormat());
        m_text.clear();
    }

    void paragraph()
    {
        flushAll();
        place();
        markFont();
        m_cursor.setBlockFormat(blockFormat());
        m_cursor.insertBlock(blockFormat(), charFormat());
    }

    // Puts the cursor where the coming text belongs: into the next cell of the table row that a paragraph
    // marked \intbl opens, or after the table when a paragraph outside it follows.
    void place()
    {
        if (m_intbl && !m_rowOpen && !m_rowCellx.isEmpty())
            openRow();
        else if (!m_intbl && m_table)
            leaveTable();
    }

    // A row of the table (the table itself for its first row), with its cells spanning the columns whose
    // right edges their \cellx give.
    void openRow()
    {
        if (!m_table) {
            QTextTableFormat tf;
            tf.setBorder(0);
            tf.setCellSpacing(0);
            tf.setCellPadding(CRtfReader::twipsToTabPosition(m_rowGap > 0 ? m_rowGap : m_rowPadding));
            QList<QTextLength> widths;
            int left = 0;
            for (int x : m_rowCellx) {
                widths << QTextLength(QTextLength::FixedLength, CRtfReader::twipsToTabPosition(std::max(1, x - left)));
                left = x;
            }
            tf.setColumnWidthConstraints(widths);
            m_tableEdges = m_rowCellx;
            m_table = m_cursor.insertTable(1, int(m_rowCellx.size()), tf);
            CRtfReader::hideParagraphBefore(*m_table);
        } else {
            m_table->appendRows(1);
        }
        const int row = m_table->rows() - 1;
        // Each cell's first column, by the column edge nearest to the cell's left edge.
        m_cellColumns.clear();
        int column = 0;
        for (int x : m_rowCellx) {
            int last = column;
            for (qsizetype k = column; k < m_tableEdges.size(); ++k)
                if (std::abs(m_tableEdges[k] - x) < std::abs(m_tableEdges[last] - x))
                    last = int(k);
            if (column >= m_table->columns())
                break;
            m_cellColumns << column;
            if (last > column)
                m_table->mergeCells(row, column, 1, last - column + 1);
            column = last + 1;
        }
        setBorders(row);
        m_cell = 0;
        m_rowOpen = true;
        m_cursor = m_table->cellAt(row, m_cellColumns.value(0)).firstCursorPosition();
    }

    // The row's cells get the borders their definitions give; a table with borders has them collapsed,
    // each line drawn once between two cells, as word processors draw them.
    void setBorders(int row)
    {
        bool any = false;
        for (const CellBorders &b : m_rowBorders)
            any = any || b.any();
        if (!any)
            return;
        QTextTableFormat tf = m_table->format();
        if (!tf.borderCollapse()) {
            tf.setBorderCollapse(true);
            m_table->setFormat(tf);
        }
        for (qsizetype k = 0; k < m_cellColumns.size() && k < m_rowBorders.size(); ++k) {
            QTextTableCell cell = m_table->cellAt(row, m_cellColumns[k]);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            const CellBorders &b = m_rowBorders[k];
            const auto width = [&b](int side) {
                if (b.style[side] == QTextFrameFormat::BorderStyle_None)
                    return 0.0;
                // A border without its width is the thinnest a word processor draws by default.
                return CRtfReader::twipsToTabPosition(b.width[side] < 0 ? 10 : b.width[side]);
            };
            f.setTopBorder(width(0));
            f.setLeftBorder(width(1));
            f.setBottomBorder(width(2));
            f.setRightBorder(width(3));
            f.setTopBorderStyle(b.style[0]);
            f.setLeftBorderStyle(b.style[1]);
            f.setBottomBorderStyle(b.style[2]);
            f.setRightBorderStyle(b.style[3]);
            f.setBorderBrush(Qt::black);
            cell.setFormat(f);
        }
    }

    // The end of a cell: the text goes on in the next cell of the row.
    void endCell()
    {
        if (!m_rowOpen)
            place();
        flushAll();
        if (!m_table || !m_rowOpen) {
            m_text += u'\t'; // a cell of a row this reader cannot place
            return;
        }
        markFont();
        m_cursor.setBlockFormat(blockFormat());
        if (++m_cell < m_cellColumns.size())
            m_cursor = m_table->cellAt(m_table->rows() - 1, m_cellColumns[m_cell]).firstCursorPosition();
    }

    void leaveTable()
    {
        m_cursor = m_table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_table = nullptr;
        m_rowOpen = false;
    }

    void endFontName()
    {
        if (m_fontIndex >= 0) {
            Font &f = m_fonts[m_fontIndex];
            if (f.name.isEmpty())
                f.name = m_fontName.trimmed();
        }
        m_fontName.clear();
    }

    void controlWord()
    {
        ++m_pos; // the backslash
        const qsizetype n = m_in.size();
        if (m_pos >= n)
            return;
        const QChar c = m_in.at(m_pos);
        if (!c.isLetter() || c.unicode() > 127) {
            ++m_pos;
            controlSymbol(c);
            m_groupStart = false;
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < n && m_in.at(m_pos).unicode() < 128 && m_in.at(m_pos).isLetter())
            ++m_pos;
        const QString word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        if (m_pos < n && (m_in.at(m_pos) == u'-' || m_in.at(m_pos).isDigit())) {
            const qsizetype ps = m_pos;
            ++m_pos;
            while (m_pos < n && m_in.at(m_pos).isDigit())
                ++m_pos;
            param = m_in.mid(ps, m_pos - ps).toInt();
            hasParam = true;
        }
        if (m_pos < n && m_in.at(m_pos) == u' ')
            ++m_pos; // the delimiter belongs to the word
        const bool first = m_groupStart;
        m_groupStart = false;
        apply(word, hasParam, param, first);
    }

    void controlSymbol(QChar c)
    {
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            text(c);
            return;
        case u'~':
            text(QChar(0xA0));
            return;
        case u'_':
            text(QChar(0x2011));
            return;
        case u'*':
            st().skip = true;
            st().ignorable = true;
            return;
        case u'\'': {
            const QString hex = m_in.mid(m_pos, 2);
            m_pos += hex.size();
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            if (ok)
                byte(char(v));
            return;
        }
        case u'\r':
        case u'\n':
            if (!skipAfterUnicode() && !st().skip)
                paragraph();
            return;
        default:
            return; // \- optional hyphen, \| and the rest
        }
    }

    void apply(const QString &w, bool hasParam, int p, bool groupStart)
    {
        static const QSet<QString> skipped = {
            u"colortbl"_s, u"info"_s,       u"pict"_s,    u"header"_s,     u"footer"_s,
            u"headerl"_s,  u"headerr"_s,    u"headerf"_s, u"footerl"_s,  u"footerr"_s,    u"footerf"_s,
            u"object"_s,   u"fldinst"_s,    u"listtable"_s, u"listoverridetable"_s, u"rsidtbl"_s,
            u"generator"_s, u"xmlnstbl"_s,  u"themedata"_s, u"colorschememapping"_s, u"datastore"_s,
            u"latentstyles"_s, u"filetbl"_s, u"revtbl"_s, u"pntext"_s,  u"pntxta"_s,     u"pntxtb"_s,
            u"footnote"_s, u"annotation"_s, u"bkmkstart"_s, u"bkmkend"_s, u"nonshppict"_s, u"shp"_s};
        CharState &s = st();
        if (skipped.contains(w)) {
            flushAll();
            s.skip = true;
            return;
        }
        if (w == u"stylesheet"_s) {
            flushAll();
            s.styleSheet = true;
            s.skip = true;
            m_styleSheetDepth = m_state.size();
            m_styleId = kNoStyle;
            return;
        }
        if (s.styleSheet) {
            styleWord(w, hasParam, p);
            return;
        }
        if (w == u"fonttbl"_s) {
            flushAll();
            s.fontTable = true;
            s.skip = true;
            return;
        }
        if (w == u"uc"_s) {
            s.uc = std::max(0, p);
            return;
        }
        if (s.fontTable) {
            if (w == u"f"_s) {
                endFontName();
                m_fontIndex = p;
                m_fonts[p] = Font();
            } else if (w == u"fcharset"_s && m_fontIndex >= 0) {
                m_fonts[m_fontIndex].codePage = codePageOfCharset(p);
            } else if (w == u"cpg"_s && m_fontIndex >= 0) {
                m_fonts[m_fontIndex].codePage = p;
            } else if (w == u"u"_s) {
                m_fontName += QChar(char16_t(p < 0 ? p + 65536 : p));
                m_ucSkip = s.uc;
            }
            return;
        }
        Q_UNUSED(groupStart);
        if (w == u"ansicpg"_s) {
            m_codePage = p;
            return;
        }
        if (w == u"u"_s) {
            if (skipAfterUnicode())
                return;
            if (!s.skip) {
                flushBytes();
                m_text += QChar(char16_t(p < 0 ? p + 65536 : p));
            }
            m_ucSkip = s.uc;
            return;
        }
        if (s.skip)
            return;
        // A paragraph or character style: its fonts and sizes, as the words after it may change.
        if (w == u"s"_s || w == u"cs"_s) {
            flushAll();
            if (w == u"s"_s)
                m_paragraphStyle = p;
            applyStyle(w == u"s"_s ? p : kCharStyles + p);
            return;
        }
        // Special characters.
        static const QHash<QString, char16_t> chars = {
            {u"emdash"_s, 0x2014}, {u"endash"_s, 0x2013}, {u"lquote"_s, 0x2018}, {u"rquote"_s, 0x2019},
            {u"ldblquote"_s, 0x201C}, {u"rdblquote"_s, 0x201D}, {u"bullet"_s, 0x2022}, {u"emspace"_s, 0x2003},
            {u"enspace"_s, 0x2002}, {u"tab"_s, u'\t'}, {u"line"_s, QChar::LineSeparator}};
        if (const auto ch = chars.constFind(w); ch != chars.cend()) {
            if (skipAfterUnicode())
                return;
            flushBytes();
            m_text += QChar(*ch);
            return;
        }
        if (w == u"trowd"_s) {
            flushAll();
            m_rowCellx.clear();
            m_rowBorders.clear();
            m_cellBorders = CellBorders();
            m_borderSide = -1;
            m_rowGap = 0;
            m_rowPadding = 0;
            m_rowOpen = false;
            return;
        }
        if (w == u"cellx"_s) {
            m_rowCellx << p;
            m_rowBorders << m_cellBorders;
            m_cellBorders = CellBorders();
            m_borderSide = -1;
            return;
        }
        // Cell borders: a side, then its style and width. Other borders (of paragraphs, rows, the page)
        // are not kept, and their words must not change a cell's.
        static const QHash<QString, int> cellSides = {{u"clbrdrt"_s, 0}, {u"clbrdrl"_s, 1}, {u"clbrdrb"_s, 2}, {u"clbrdrr"_s, 3}};
        if (const auto side = cellSides.constFind(w); side != cellSides.cend()) {
            m_borderSide = *side;
            m_cellBorders.style[m_borderSide] = QTextFrameFormat::BorderStyle_Solid;
            return;
        }
        if (w.startsWith(u"brdr"_s) || w.startsWith(u"trbrdr"_s) || w == u"box"_s || w == u"chbrdr"_s) {
            if (w == u"brdrw"_s) {
                if (m_borderSide >= 0)
                    m_cellBorders.width[m_borderSide] = std::max(0, p);
            } else if (const auto style = CRtfReader::borderStyle(w)) {
                if (m_borderSide >= 0)
                    m_cellBorders.style[m_borderSide] = *style;
            } else if (w != u"brdrcf"_s && w != u"brdrsp"_s) {
                m_borderSide = -1; // a border of something else
            }
            return;
        }
        // The padding of the cells (Word's and LibreOffice's \clpadt is the left one): the room inside a
        // cell where the row gives no gap.
        if (w == u"clpadt"_s || w == u"clpadr"_s) {
            m_rowPadding = std::max(m_rowPadding, p);
            return;
        }
        if (w == u"trgaph"_s) {
            m_rowGap = std::max(0, p);
            return;
        }
        if (w == u"intbl"_s) {
            m_intbl = true;
            return;
        }
        if (w == u"cell"_s) {
            if (skipAfterUnicode())
                return;
            endCell();
            return;
        }
        if (w == u"row"_s && m_table && m_rowOpen) {
            flushAll();
            m_rowOpen = false;
            return;
        }
        if (w == u"par"_s || w == u"row"_s || w == u"page"_s || w == u"sect"_s) {
            paragraph();
            return;
        }
        const bool on = !hasParam || p != 0;
        if (w == u"b"_s || w == u"i"_s || w == u"ul"_s || w == u"ulnone"_s || w == u"plain"_s || w == u"f"_s
            || w == u"fs"_s) {
            flushAll();
            if (w == u"b"_s)
                s.bold = on;
            else if (w == u"i"_s)
                s.italic = on;
            else if (w == u"ul"_s)
                s.underline = on;
            else if (w == u"ulnone"_s)
                s.underline = false;
            else if (w == u"f"_s)
                s.font = p;
            else if (w == u"fs"_s)
                s.halfPoints = p;
            else { // plain
                s.bold = s.italic = s.underline = false;
                s.halfPoints = 0;
                s.font = -1;
            }
            return;
        }
        if (w == u"pard"_s) {
            flushAll();
            m_paragraphStyle = 0;
            m_borderSide = -1;
            m_intbl = false;
            m_block = QTextBlockFormat();
            m_tabType = QTextOption::LeftTab;
            return;
        }
        // The kind of the next tab stop.
        if (w == u"tqr"_s || w == u"tqc"_s || w == u"tqdec"_s) {
            m_tabType = w == u"tqr"_s ? QTextOption::RightTab
                : w == u"tqc"_s       ? QTextOption::CenterTab
                                      : QTextOption::DelimiterTab;
            return;
        }
        if (w == u"keepn"_s)
            m_block.setProperty(CRtfReader::KeepWithNext, true);
        else if (w == u"keep"_s)
            m_block.setNonBreakableLines(true);
        else if (w == u"ql"_s)
            m_block.setAlignment(Qt::AlignLeft);
        else if (w == u"qc"_s)
            m_block.setAlignment(Qt::AlignHCenter);
        else if (w == u"qr"_s)
            m_block.setAlignment(Qt::AlignRight);
        else if (w == u"qj"_s)
            m_block.setAlignment(Qt::AlignJustify);
        else if (w == u"tx"_s || w == u"tb"_s) {
            QList<QTextOption::Tab> tabs = m_block.tabPositions();
            // A decimal stop aligns on the decimal comma Slovak amounts are written with.
            const QTextOption::TabType type = w == u"tx"_s ? m_tabType : QTextOption::LeftTab;
            tabs << QTextOption::Tab(CRtfReader::twipsToTabPosition(p), type,
                                     type == QTextOption::DelimiterTab ? QChar(u',') : QChar());
            m_block.setTabPositions(tabs);
            m_tabType = QTextOption::LeftTab;
        } else if (w == u"li"_s)
            m_block.setLeftMargin(CRtfReader::twipsToTabPosition(p));
        else if (w == u"ri"_s)
            m_block.setRightMargin(CRtfReader::twipsToTabPosition(p));
        else if (w == u"sb"_s)
            m_block.setTopMargin(CRtfReader::twipsToTabPosition(p));
        else if (w == u"sa"_s)
            m_block.setBottomMargin(CRtfReader::twipsToTabPosition(p));
        else if (w == u"fi"_s)
            m_block.setTextIndent(CRtfReader::twipsToTabPosition(p));
    }

    const QString &m_in;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    std::vector<CharState> m_state;
    QHash<int, Font> m_fonts;
    int m_fontIndex = -1;
    QString m_fontName;
    int m_codePage = 0;
    int m_ucSkip = 0;
    QTextOption::TabType m_tabType = QTextOption::LeftTab;
    bool m_groupStart = false;
    QByteArray m_bytes;
    int m_bytesCodePage = 1250;
    QString m_text;
    QTextBlockFormat m_block;
    // The style sheet: its styles, the depth of its group, and the style being read.
    QHash<int, Style> m_styles;
    std::size_t m_styleSheetDepth = 0;
    int m_styleId = kNoStyle;
    Style m_style;
    // The style of the paragraph being read.
    int m_paragraphStyle = 0;
    // Tables: the one being read, the right edges of its columns and of the cells of the row being
    // defined (twips), whether the paragraph is in the table, and the row and cell the text goes to.
    QTextTable *m_table = nullptr;
    QList<int> m_tableEdges, m_rowCellx;
    int m_rowGap = 0;
    // The borders of the cells of the row being defined, of the cell whose \cellx is still to come, and
    // which of its sides (top, left, bottom, right; -1: none) the border words coming describe; the
    // padding of its cells where the row gives no gap between them.
    QList<CellBorders> m_rowBorders;
    CellBorders m_cellBorders;
    int m_borderSide = -1;
    int m_rowPadding = 0;
    bool m_intbl = false, m_rowOpen = false;
    QList<int> m_cellColumns;
    qsizetype m_cell = 0;
};

} // namespace

std::optional<QTextFrameFormat::BorderStyle> CRtfReader::borderStyle(const QString &word)
{
    using S = QTextFrameFormat::BorderStyle;
    static const QHash<QString, S> styles = {
        {u"brdrs"_s, S::BorderStyle_Solid},       {u"brdrth"_s, S::BorderStyle_Solid},
        {u"brdrsh"_s, S::BorderStyle_Solid},      {u"brdrhair"_s, S::BorderStyle_Solid},
        {u"brdrdb"_s, S::BorderStyle_Double},     {u"brdrtriple"_s, S::BorderStyle_Double},
        {u"brdrdot"_s, S::BorderStyle_Dotted},    {u"brdrdash"_s, S::BorderStyle_Dashed},
        {u"brdrdashsm"_s, S::BorderStyle_Dashed}, {u"brdrdashd"_s, S::BorderStyle_DotDash},
        {u"brdrdashdd"_s, S::BorderStyle_DotDotDash}, {u"brdrengrave"_s, S::BorderStyle_Groove},
        {u"brdremboss"_s, S::BorderStyle_Ridge},  {u"brdrinset"_s, S::BorderStyle_Inset},
        {u"brdroutset"_s, S::BorderStyle_Outset}, {u"brdrnone"_s, S::BorderStyle_None},
        {u"brdrnil"_s, S::BorderStyle_None},      {u"brdrtbl"_s, S::BorderStyle_None}};
    const auto it = styles.constFind(word);
    if (it != styles.cend())
        return *it;
    // The many kinds of double and wavy lines word processors offer.
    if (word.startsWith(u"brdrtnth"_s) || word.startsWith(u"brdrthtn"_s) || word.startsWith(u"brdrtnthtn"_s))
        return S::BorderStyle_Double;
    if (word.startsWith(u"brdrwavy"_s) || word == u"brdrframe"_s || word == u"brdrdashdotstr"_s)
        return S::BorderStyle_Solid;
    return std::nullopt;
}

QByteArray CRtfReader::borderWord(QTextFrameFormat::BorderStyle style)
{
    using S = QTextFrameFormat::BorderStyle;
    switch (style) {
    case S::BorderStyle_None: return "\\brdrnone";
    case S::BorderStyle_Dotted: return "\\brdrdot";
    case S::BorderStyle_Dashed: return "\\brdrdash";
    case S::BorderStyle_Double: return "\\brdrdb";
    case S::BorderStyle_DotDash: return "\\brdrdashd";
    case S::BorderStyle_DotDotDash: return "\\brdrdashdd";
    case S::BorderStyle_Groove: return "\\brdrengrave";
    case S::BorderStyle_Ridge: return "\\brdremboss";
    case S::BorderStyle_Inset: return "\\brdrinset";
    case S::BorderStyle_Outset: return "\\brdroutset";
    default: return "\\brdrs";
    }
}

bool CRtfReader::isRtf(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return QStringView(text).mid(i, 5) == u"{\\rtf"_s;
}

void CRtfReader::hideParagraphBefore(const QTextTable &table)
{
    QTextBlock before = table.firstCursorPosition().block().previous();
    if (before.isValid() && before.text().isEmpty() && !QTextCursor(before).currentTable()) {
        before.setVisible(false);
        table.document()->markContentsDirty(before.position(), before.length());
    }
}

void CRtfReader::read(const QString &rtf, QTextDocument &doc)
{
    Reader(rtf, doc).run();
}

void CRtfReader::loadText(const QString &text, QTextDocument &doc)
{
    if (isRtf(text))
        read(text, doc);
    else if (Qt::mightBeRichText(text)) {
        doc.setHtml(text);
        // The templates' marks of paragraphs that keep together (see KeepWithNext) become block formats.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const int state = b.userState();
            if (state <= 0)
                continue;
            QTextBlockFormat f;
            if (state & 1)
                f.setProperty(KeepWithNext, true);
            if (state & 2)
                f.setNonBreakableLines(true);
            QTextCursor(b).mergeBlockFormat(f);
            b.setUserState(-1);
        }
    }
    else
        doc.setPlainText(text);
}
