/*
 * Writes a prepared report to a PDF file, to a printer or to a one-sheet xlsx workbook. PDF output
 * first tries writeOwnPdf and falls back to drawing each page with PageRenderer on a QPdfWriter;
 * printing draws the chosen page range the same way, shrunk to fit the paper. For the spreadsheet,
 * libxlsxwriter's functions are resolved once at run time into XlsxApi. SheetLayout then stacks
 * every page down one sheet, makes each distinct box edge a column or row boundary, gives text
 * boxes cells of their own and folds fills and frames of text-less boxes into cell formats.
 * exportToXlsx sizes the columns and rows from those edges and writes texts, whole merged
 * decorations and the remaining decorated blanks, with FormatCache creating each distinct format
 * only once.
 */
#include "platform/report/reportexport.h"

#include "platform/report/pagerenderer_p.h"
#include "platform/report/reportexportpdf_p.h"

#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>
#include <dlfcn.h>
#include <xlsxwriter.h>

namespace platform {

namespace {

// The page size is given short side first with FuzzyMatch, so a size close to a named one takes
// that size, and the orientation comes from which side is longer: 297 x 210 mm gives a 210 x 297
// size in landscape. The margins are zero so the paint area is the whole paper, as the target from
// pageTarget assumes.
QPageLayout layoutOf(const PreparedPage &page)
{
    const double w = page.paperWidth, h = page.paperHeight;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Millimetres to device pixels through inches: at 300 dpi a 210 mm width is 210 / 25.4 * 300,
// about 2480 pixels.
QRectF pageTarget(const PreparedPage &page, double resolution)
{
    return QRectF(0, 0, page.paperWidth / 25.4 * resolution, page.paperHeight / 25.4 * resolution);
}

} // namespace

bool exportToPdf(const PreparedReport &report, const QString &fileName, QString *error)
{
    if (report.isEmpty()) {
        if (error)
            *error = QStringLiteral("Отчет не содержит страниц");
        return false;
    }
    // Only NotSupported goes on to the painter path; the other outcomes end the export here.
    switch (writeOwnPdf(report, fileName)) {
    case OwnPdf::Written: return true;
    case OwnPdf::NotWritable:
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(fileName);
        return false;
    case OwnPdf::NotSupported: break; // drawn by the painter below
    }
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Kelvoran"));
    // Set before the painter begins, so the first page takes the first report page's paper.
    writer.setPageLayout(layoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(fileName);
        return false;
    }
    PageRenderer renderer(painter);
    for (int i = 0; i < report.pageCount(); ++i) {
        const PreparedPage &page = report.pages[i];
        if (i > 0) {
            const PreparedPage &before = report.pages[i - 1];
            // The layout is changed only where the paper differs from the page before, and before
            // newPage() so that the new page takes it.
            if (page.paperWidth != before.paperWidth || page.paperHeight != before.paperHeight)
                writer.setPageLayout(layoutOf(page));
            writer.newPage();
        }
        renderer.render(page, pageTarget(page, writer.resolution()));
    }
    // The file is finished when the painter ends, so a write failure can show up only here.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(fileName);
        return false;
    }
    return true;
}

void setPrinterPaper(const PreparedReport &report, QPrinter &printer)
{
    // The printer takes the first page's paper only; an empty report leaves it as it was.
    if (!report.isEmpty())
        printer.setPageLayout(layoutOf(report.pages.front()));
}

bool printReport(const PreparedReport &report, QPrinter &printer)
{
    if (report.isEmpty())
        return false;
    // Pages are numbered from 1. A range counts only when its first page is above 0; it is clamped
    // to the report, and an end before the start prints the start page alone. On a 10-page report,
    // 3 to 0 prints page 3, and 3 to 20 prints pages 3 to 10.
    int from = 1, to = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(report.pageCount(), std::max(from, printer.toPage()));
    }
    // Full-page mode puts the device origin at the paper's corner, where the target rectangle
    // starts.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    PageRenderer renderer(painter);
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        const PreparedPage &page = report.pages[i - 1];
        QRectF target = pageTarget(page, printer.resolution());
        // The scale only ever shrinks and is the same on both axes, so a page keeps its
        // proportions: a 2480-pixel-wide page on 2400-pixel paper is drawn at about 0.968.
        const double scale = std::min({1.0, paper.width() / target.width(), paper.height() / target.height()});
        target.setSize(target.size() * scale);
        renderer.render(page, target);
    }
    // The result is that of ending the painter, which completes the print job.
    return painter.end();
}

// --- spreadsheet --------------------------------------------------------------

namespace {

// libxlsxwriter writes its zip through the minizip library, whose function names the
// zip library of the program (QuaZip) exports as well, with other arguments. Linked
// normally, one of the two would call the other's functions; so libxlsxwriter is
// loaded at run time with its own dependencies ahead of the program's symbols. The
// sanitizers refuse that kind of loading; their builds load it plainly (and must not
// have QuaZip in the same process when they export).
#if defined(__SANITIZE_ADDRESS__)
#define KELVORAN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVORAN_SANITIZED 1
#endif
#endif
#ifdef KELVORAN_SANITIZED
constexpr int kXlsxLoadFlags = RTLD_NOW | RTLD_LOCAL;
#else
// RTLD_DEEPBIND makes the loaded library resolve symbols from itself and its dependencies before
// the global ones.
constexpr int kXlsxLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

// The function list is an X-macro expanded twice, once into one pointer member per function and
// once into its lookup, so adding a function to the list is enough to both declare and load it.
struct XlsxApi {
#define KELVORAN_XLSX_FUNCTIONS(X) \
    X(workbook_new) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close) \
    X(lxw_strerror) X(worksheet_set_column_pixels) X(worksheet_set_row_pixels) \
    X(worksheet_merge_range) X(worksheet_write_number) X(worksheet_write_string) X(worksheet_write_blank) \
    X(format_set_font_name) X(format_set_font_size) X(format_set_bold) X(format_set_italic) \
    X(format_set_underline) X(format_set_font_strikeout) X(format_set_font_color) \
    X(format_set_pattern) X(format_set_bg_color) X(format_set_left) X(format_set_right) \
    X(format_set_top) X(format_set_bottom) X(format_set_left_color) X(format_set_right_color) \
    X(format_set_top_color) X(format_set_bottom_color) X(format_set_align) \
    X(format_set_text_wrap) X(format_set_num_format) \
    X(worksheet_set_paper) X(worksheet_set_landscape) X(worksheet_set_margins) X(worksheet_fit_to_pages) \
    X(worksheet_print_area)
// decltype(&::name) takes the pointer type from the libxlsxwriter header's own declaration, so
// calls through the member are type-checked like direct calls.
#define KELVORAN_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    KELVORAN_XLSX_FUNCTIONS(KELVORAN_XLSX_MEMBER)
#undef KELVORAN_XLSX_MEMBER
    bool loaded = false;
    QString error;

    XlsxApi()
    {
        void *lib = nullptr;
        // The first name that loads is used; the second is tried only when the first fails.
        for (const char *name : {KELVORAN_XLSXWRITER_LIBRARY, KELVORAN_XLSXWRITER_SONAME}) {
            lib = dlopen(name, kXlsxLoadFlags);
            if (lib)
                break;
        }
        if (!lib) {
            // dlerror() reports the last failure, which is the second name's.
            error = QStringLiteral("Не загружена библиотека %1: %2")
                        .arg(QLatin1String(KELVORAN_XLSXWRITER_SONAME), QString::fromLocal8Bit(dlerror()));
            return;
        }
        bool ok = true;
// Every symbol is looked up even after one fails; ok stays false once any is missing, and then
// loaded is false and the functions must not be called.
#define KELVORAN_XLSX_LOAD(name) \
        name = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
        ok = ok && name;
        KELVORAN_XLSX_FUNCTIONS(KELVORAN_XLSX_LOAD)
#undef KELVORAN_XLSX_LOAD
        if (!ok)
            error = QStringLiteral("Библиотека %1 не та, что ожидалась").arg(QLatin1String(KELVORAN_XLSXWRITER_SONAME));
        loaded = ok; // the library stays loaded for the rest of the run
    }
#undef KELVORAN_XLSX_FUNCTIONS
};

const XlsxApi &xlsx()
{
    // A function-local static, built once on first use with thread-safe initialization; a load
    // failure is kept and returned on every later call, never retried.
    static const XlsxApi api;
    return api;
}

// Sorted, distinct coordinates rounded to half a pixel, so edges that differ by rounding noise
// share one row or column boundary; finish() must run before index().
struct Edges {
    QList<double> values;
    void add(double v)
    {
        // Rounds to the nearest 0.5: 10.2 gives 10.0, 10.3 gives 10.5. Skipping a repeat of the
        // last value only saves space, since finish() removes every duplicate.
        const double r = std::round(v * 2) / 2;
        if (values.isEmpty() || values.last() != r)
            values.append(r);
    }
    void finish()
    {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }
    int index(double v) const
    {
        const double r = std::round(v * 2) / 2;
        // With the same rounding as add(), an added value's lower bound is its own position, that
        // is, the number of its boundary.
        return int(std::lower_bound(values.begin(), values.end(), r) - values.begin());
    }
};

QString numberFormat(const DisplayFormat &f)
{
    // Only a printf-style "%.Nf" mask becomes a number format; anything else returns empty, and
    // the cell gets none.
    if (f.kind != DisplayFormat::Numeric)
        return QString();
    const QString s = f.formatStr;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('%')) && dot > 0 && s.endsWith(QLatin1Char('f'))) {
        // The digits between the dot and the final f: "%.2f" gives 2 and "0.00", "%10.3f" gives
        // "0.000", and "%.0f" or "%.f" give "0".
        const int decimals = s.mid(dot + 1, s.size() - dot - 2).toInt();
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    }
    return QString();
}

// The spreadsheet's format of a date box: its date format in the spreadsheet's letters,
// or without one the form the box printed (the date, the time or both).
QString dayFormat(const DisplayFormat &f, double day)
{
    // Without a date mask the value decides: a whole number prints the date only, a fraction with
    // a zero whole part (such as 0.5) the time only, and anything else (such as 45000.25) both.
    if (f.kind != DisplayFormat::DateTime || f.formatStr.isEmpty()) {
        const bool noTime = day == std::trunc(day);
        if (noTime)
            return QStringLiteral("dd.mm.yyyy");
        return std::trunc(day) == 0 ? QStringLiteral("hh:mm:ss") : QStringLiteral("dd.mm.yyyy hh:mm:ss");
    }
    QString out;
    const QString &mask = f.formatStr;
    // Translated one character at a time: "dd/mm/yyyy hh:nn" becomes "dd.mm.yyyy hh:mm", with
    // other letters and digits escaped so they print as they stand.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        if (lc == QLatin1Char('n'))
            out += QLatin1Char('m'); // minutes
        else if (c == QLatin1Char('/'))
            out += QLatin1Char('.');
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted run, single or double, is copied in double quotes with any double quotes
            // inside removed; without a closing quote it runs to the mask's end, and setting i to
            // stop lets the loop step past the closing quote.
            const qsizetype end = mask.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? mask.size() : end;
            out += QLatin1Char('"') + mask.mid(i + 1, stop - i - 1).remove(QLatin1Char('"')) + QLatin1Char('"');
            i = stop;
        } else if (QStringView(u"ymdhs").contains(lc))
            out += lc;
        else if (lc.isLetter() || lc.isDigit())
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// A sheet's name from the report's: the characters a sheet name cannot hold replaced,
// at most 31 characters (cut between words where it can), not starting or ending with an
// apostrophe.
QString sheetName(const QString &documentName)
{
    // simplified() trims the name and turns each run of whitespace into a single space before the
    // cutting below.
    QString name = documentName.simplified();
    for (QChar &c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    if (name.size() > 31) {
        // Cut between words where one ends late enough.
        const qsizetype space = name.at(31) == QLatin1Char(' ') ? 31 : name.lastIndexOf(QLatin1Char(' '), 31);
        name.truncate(space >= 16 ? space : 31);
    }
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    // Trimmed again, since a cut or removed apostrophes can leave spaces at the ends; an empty
    // result falls back to a fixed name.
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Отчет") : name;
}

// The spreadsheet's paper code of a page's paper, 0 (the printer's own) for a size it
// has no code for.
int paperCode(const PreparedPage &page)
{
    // Compared side against side, so a page matches in either orientation, to within 1 mm on each
    // side.
    const double shortSide = std::min(page.paperWidth, page.paperHeight);
    const double longSide = std::max(page.paperWidth, page.paperHeight);
    struct Paper {
        double shortSide, longSide;
        int code;
    };
    static const Paper papers[] = {
        {215.9, 279.4, 1}, {215.9, 355.6, 5}, {297, 420, 8}, {210, 297, 9}, {148, 210, 11},
    };
    for (const Paper &p : papers)
        if (std::abs(shortSide - p.shortSide) < 1 && std::abs(longSide - p.longSide) < 1)
            return p.code;
    return 0;
}

int rgbOf(int reportColor)
{
    // 24-bit RGB with alpha dropped, or -1 where the report colour gives an invalid QColor, which
    // is the meaning of "none" in the formats below.
    const QColor c = toQColor(reportColor);
    return c.isValid() ? int(c.rgb() & 0xFFFFFF) : -1;
}

// What tells the format of one cell from another's.
struct FormatKey {
    QString fontName;
    double fontSize = 0;
    int fontStyle = 0;
    int fontColor = -1; // 0xRRGGBB, -1 none
    int fill = -1;
    int sides = 0;
    int frameColor = -1;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    QString numberFormat;
    // Two cells share a format exactly when every field is equal.
    bool operator==(const FormatKey &) const = default;
};

size_t qHash(const FormatKey &k, size_t seed = 0)
{
    // Hashes the same fields that == compares, so equal keys hash equally; a field added to the
    // key must be added here too.
    return qHashMulti(seed, k.fontName, k.fontSize, k.fontStyle, k.fontColor, k.fill, k.sides, k.frameColor,
                      int(k.hAlign), int(k.vAlign), k.wordWrap, k.numberFormat);
}

// The format of a box as it prints: font, fill, frame, alignment and number format.
FormatKey formatOf(const PreparedItem &it)
{
    const PreparedItem::Look &look = *it.look;
    return FormatKey{it.font.name, it.font.pointSize(), it.font.style, rgbOf(it.font.color), rgbOf(it.color),
                     look.frame.sides, rgbOf(look.frame.color), look.hAlign, look.vAlign, look.wordWrap,
                     it.dayValue && it.value ? dayFormat(look.format, *it.value) : numberFormat(look.format)};
}

// Creates one workbook format per distinct key and returns the same pointer for equal keys. The
// formats belong to the workbook, so the cache must not be used after it is closed.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}

    lxw_format *get(const FormatKey &key)
    {
        auto found = m_formats.constFind(key);
        if (found != m_formats.constEnd())
            return *found;
        const XlsxApi &x = xlsx();
        lxw_format *f = x.workbook_add_format(m_wb);
        const QByteArray fontName = key.fontName.toUtf8();
        x.format_set_font_name(f, fontName.constData());
        x.format_set_font_size(f, key.fontSize);
        if (key.fontStyle & fsBold)
            x.format_set_bold(f);
        if (key.fontStyle & fsItalic)
            x.format_set_italic(f);
        if (key.fontStyle & fsUnderline)
            x.format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (key.fontStyle & fsStrikeOut)
            x.format_set_font_strikeout(f);
        // Only values above zero are set, so 0 leaves the format's default colour, as does -1 for
        // none.
        if (key.fontColor > 0)
            x.format_set_font_color(f, lxw_color_t(key.fontColor));
        if (key.fill >= 0) {
            x.format_set_pattern(f, LXW_PATTERN_SOLID);
            x.format_set_bg_color(f, lxw_color_t(key.fill));
        }
        // Each side present in the key's sides gets a thin line, coloured like the font colour
        // only when the colour is above zero.
        auto border = [&](int side, void (*set)(lxw_format *, uint8_t), void (*color)(lxw_format *, lxw_color_t)) {
            if (key.sides & side) {
                set(f, LXW_BORDER_THIN);
                if (key.frameColor > 0)
                    color(f, lxw_color_t(key.frameColor));
            }
        };
        border(ftLeft, x.format_set_left, x.format_set_left_color);
        border(ftRight, x.format_set_right, x.format_set_right_color);
        border(ftTop, x.format_set_top, x.format_set_top_color);
        border(ftBottom, x.format_set_bottom, x.format_set_bottom_color);
        // Horizontal and vertical alignment both go through format_set_align, one call each, and
        // together make up the cell's alignment.
        switch (key.hAlign) {
        case HAlign::Left: x.format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Right: x.format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::Center: x.format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Block: x.format_set_align(f, LXW_ALIGN_JUSTIFY); break;
        }
        switch (key.vAlign) {
        case VAlign::Top: x.format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::Bottom: x.format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        case VAlign::Center: x.format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        }
        if (key.wordWrap)
            x.format_set_text_wrap(f);
        if (!key.numberFormat.isEmpty()) {
            const QByteArray n = key.numberFormat.toUtf8();
            x.format_set_num_format(f, n.constData());
        }
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb;
    QHash<FormatKey, lxw_format *> m_formats;
};

struct CellRange {
    // Inclusive row and column bounds; the default range is empty, as its last row is before its
    // first.
    int r1 = 0, c1 = 0, r2 = -1, c2 = -1;
    bool isEmpty() const { return r2 < r1 || c2 < c1; }
    bool single() const { return r1 == r2 && c1 == c2; }
};

// A box with a text, laid into its cells.
struct TextCell {
    const PreparedItem *item;
    CellRange range;
    QString text;
    // When set, the text is written as a number instead of a string.
    std::optional<double> value;
};

// What the boxes without a text (a row's shading, an empty framed box) leave on a cell.
struct CellDecor {
    int fill = -1;                // the last fill laid over the cell
    int sides = 0;                // frame sides on the cell's edges
    int frameColor = -1;
    // Null for a cell that no text-less box covers.
    const PreparedItem *item = nullptr; // the last box laid over the cell
};

// The layout of the boxes of every page, page after page down one sheet. A box with a
// text takes the cells between its edges; a box without one (a row's shading under the
// row's texts, an empty framed box) takes none: its fill and frame go onto the cells it
// covers, those of the texts included, so a shaded row keeps its texts. Where texts
// overlap, the later one takes the free part of its cells, or when none is left is added
// to the text holding its first cell; no printed text is lost.
class SheetLayout {
public:
    explicit SheetLayout(const PreparedReport &report)
    {
        // Pages are stacked: each page's items are moved down by the heights of all pages above
        // it, so one set of edges serves the whole report.
        double offset = 0;
        for (const PreparedPage &page : report.pages) {
            for (const PreparedItem &it : page.items) {
                if (it.kind != PreparedItem::Kind::Text || it.rect.width() <= 0 || it.rect.height() <= 0)
                    continue;
                // A text box with no text, no frame side and no fill prints nothing and takes no
                // edges.
                if (it.text.isEmpty() && !it.look->frame.sides && rgbOf(it.color) < 0)
                    continue;
                const QRectF r = it.rect.translated(0, offset);
                m_boxes.push_back({&it, r});
                xs.add(r.left());
                xs.add(r.right());
                ys.add(r.top());
                ys.add(r.bottom());
            }
            offset += page.sizePixels().height();
        }
        // Edge 0 makes the first row and column start at the paper's corner, so the margins before
        // the first box become cells of their own.
        xs.add(0);
        ys.add(0);
        xs.finish();
        ys.finish();
        // n edges bound n - 1 cells; a report with no boxes has only edge 0 and so no cells, which
        // the std::max(0, ...) guards keep from going negative.
        m_columns = int(xs.values.size()) - 1;
        m_rows = int(ys.values.size()) - 1;
        m_owner.assign(size_t(std::max(0, m_rows)) * size_t(std::max(0, m_columns)), -1);
        m_decor.resize(m_owner.size());
        m_inPlain.assign(m_owner.size(), false);
        // Texts are placed first, in page order, so placeDecoration can see which cells a text
        // owns and every fill and frame lands under the texts.
        for (const Box &b : m_boxes)
            if (!b.item->text.isEmpty())
                placeText(b);
        for (const Box &b : m_boxes)
            if (b.item->text.isEmpty())
                placeDecoration(b);
    }

    Edges xs, ys;

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The cells the boxes take, without the paper's margins before them.
    CellRange usedCells() const
    {
        // Starts inverted so that with no boxes the result stays empty, and usedCells leaves out
        // the margin cells before the first box.
        CellRange used{m_rows, m_columns, -1, -1};
        for (const Box &b : m_boxes) {
            const CellRange g = rangeOf(b.rect);
            used = {std::min(used.r1, g.r1), std::min(used.c1, g.c1), std::max(used.r2, g.r2), std::max(used.c2, g.c2)};
        }
        return used;
    }
    const std::vector<TextCell> &texts() const { return m_texts; }
    int owner(int r, int c) const { return m_owner[index(r, c)]; }
    const CellDecor &decor(int r, int c) const { return m_decor[index(r, c)]; }

    // The boxes without a text whose cells nothing else touches: each goes into the
    // sheet whole, as one merged cell.
    const std::vector<std::pair<const PreparedItem *, CellRange>> &plainDecorations() const { return m_plain; }
    bool inPlainDecoration(int r, int c) const { return m_inPlain[index(r, c)]; }

    // The format of a text's cells: the box's own, on the fill and frame laid under it.
    FormatKey textFormat(const TextCell &t) const
    {
        // The box's own fill wins over one laid under it. Frame sides from below come only from
        // the outer cells of the range: left and top from the top-left cell, right from the
        // top-right and bottom from the bottom-left.
        FormatKey key = formatOf(*t.item);
        const CellRange &g = t.range;
        if (key.fill < 0)
            key.fill = decor(g.r1, g.c1).fill;
        const int under = (decor(g.r1, g.c1).sides & (ftLeft | ftTop)) | (decor(g.r1, g.c2).sides & ftRight)
            | (decor(g.r2, g.c1).sides & ftBottom);
        if (under & ~key.sides) {
            // The colour of a frame from below is taken only when the box has no frame of its own;
            // otherwise the box keeps its own colour.
            if (!key.sides)
                key.frameColor = decor(g.r1, g.c1).frameColor;
            key.sides |= under;
        }
        return key;
    }

    // The format of a cell that only boxes without a text cover.
    FormatKey decorFormat(int r, int c) const
    {
        // Expects a cell whose decor has an item, as exportToXlsx checks; font and alignment come
        // from the last box laid over the cell.
        const CellDecor &d = decor(r, c);
        FormatKey key = formatOf(*d.item);
        key.fill = d.fill;
        key.sides = d.sides;
        key.frameColor = d.frameColor;
        key.numberFormat.clear();
        return key;
    }

private:
    struct Box {
        const PreparedItem *item;
        QRectF rect;
    };

    size_t index(int r, int c) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    // At least one cell, also for a box narrower than the edges tell apart.
    CellRange rangeOf(const QRectF &r) const
    {
        // A box's end edges, minus one, give its last cell: with edges 0, 10, 20, 30, a box from
        // 10 to 30 takes cells 1 and 2. A box whose edges round to the same boundary gets a last
        // cell before its first, which is raised to the first.
        CellRange g{ys.index(r.top()), xs.index(r.left()), ys.index(r.bottom()) - 1, xs.index(r.right()) - 1};
        // A box that starts on the last edge after rounding is moved back onto the last real row
        // or column.
        g.r1 = std::min(g.r1, m_rows - 1);
        g.c1 = std::min(g.c1, m_columns - 1);
        g.r2 = std::max(g.r2, g.r1);
        g.c2 = std::max(g.c2, g.c1);
        return g;
    }

    bool isFree(const CellRange &g) const
    {
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c)
                if (owner(r, c) >= 0)
                    return false;
        return true;
    }

    // The free cells of a range from its first free cell: as far right, then as far down,
    // as they stay free.
    CellRange freePart(const CellRange &g) const
    {
        // With cell (0,0) taken in a range of rows 0-1 and columns 0-2, the part starts at (0,1),
        // runs right to column 2, and takes row 1 too when (1,1) and (1,2) are free.
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c) {
                if (owner(r, c) >= 0)
                    continue;
                CellRange part{r, c, r, c};
                while (part.c2 < g.c2 && owner(r, part.c2 + 1) < 0)
                    ++part.c2;
                while (part.r2 < g.r2 && isFree({part.r2 + 1, part.c1, part.r2 + 1, part.c2}))
                    ++part.r2;
                return part;
            }
        return {};
    }

    void placeText(const Box &b)
    {
        const CellRange whole = rangeOf(b.rect);
        // A free range is taken whole; otherwise only the free part, which is empty when every
        // cell is taken.
        const CellRange g = isFree(whole) ? whole : freePart(whole);
        if (g.isEmpty()) {
            // When nothing is free, every cell has an owner, so the first cell's text takes this
            // one on a new line and drops its number, since the joined text is no longer a number.
            TextCell &holder = m_texts[size_t(owner(whole.r1, whole.c1))];
            holder.text += QLatin1Char('\n') + b.item->text;
            holder.value.reset();
            return;
        }
        const int id = int(m_texts.size());
        m_texts.push_back({b.item, g, b.item->text, b.item->value});
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c)
                m_owner[index(r, c)] = id;
    }

    void placeDecoration(const Box &b)
    {
        const CellRange g = rangeOf(b.rect);
        const PreparedItem &it = *b.item;
        const int fill = rgbOf(it.color);
        const ReportFrame &frame = it.look->frame;
        bool touched = false;
        for (int r = g.r1; r <= g.r2; ++r)
            for (int c = g.c1; c <= g.c2; ++c) {
                CellDecor &d = m_decor[index(r, c)];
                // A cell counts as touched when an earlier text-less box or a text reached it.
                touched = touched || d.item || owner(r, c) >= 0;
                d.item = &it;
                if (fill >= 0)
                    d.fill = fill;
                // Frame sides are kept only on the range's outer edges: a box two cells wide with
                // a full frame gives its left cell left, top and bottom, and its right cell right,
                // top and bottom.
                const int sides = frame.sides
                    & ((c == g.c1 ? ftLeft : 0) | (c == g.c2 ? ftRight : 0) | (r == g.r1 ? ftTop : 0)
                       | (r == g.r2 ? ftBottom : 0));
                if (sides) {
                    d.sides |= sides;
                    d.frameColor = rgbOf(frame.color);
                }
            }
        // An untouched box of one cell is left out of the plain list; its cell is written as a
        // formatted blank instead.
        if (!touched && !g.single()) {
            m_plain.emplace_back(&it, g);
            for (int r = g.r1; r <= g.r2; ++r)
                for (int c = g.c1; c <= g.c2; ++c)
                    m_inPlain[index(r, c)] = true;
        } else if (touched) {
            // Another box reached these cells: they are written one by one.
            for (auto p = m_plain.begin(); p != m_plain.end();) {
                const CellRange &q = p->second;
                if (q.r1 <= g.r2 && g.r1 <= q.r2 && q.c1 <= g.c2 && g.c1 <= q.c2) {
                    for (int r = q.r1; r <= q.r2; ++r)
                        for (int c = q.c1; c <= q.c2; ++c)
                            m_inPlain[index(r, c)] = false;
                    p = m_plain.erase(p);
                } else {
                    ++p;
                }
            }
        }
    }

    std::vector<Box> m_boxes;
    int m_rows = 0, m_columns = 0;
    std::vector<int> m_owner; // index into m_texts, -1 for none
    std::vector<CellDecor> m_decor;
    std::vector<TextCell> m_texts;
    // Boxes written whole as merged cells; m_inPlain marks their cells so they are not also
    // written one by one.
    std::vector<std::pair<const PreparedItem *, CellRange>> m_plain;
    std::vector<bool> m_inPlain;
};

// The report's first page setup: its paper, orientation and margins; the cells its boxes
// take are the print area, fitted to the paper's width when wider.
void setUpPage(const PreparedReport &report, const SheetLayout &layout, lxw_worksheet *ws)
{
    if (report.pages.empty())
        return;
    const XlsxApi &x = xlsx();
    const PreparedPage &page = report.pages.front();
    // A paper with no known code leaves the sheet's paper unset.
    if (const int code = paperCode(page))
        x.worksheet_set_paper(ws, uint8_t(code));
    if (page.landscape || page.paperWidth > page.paperHeight)
        x.worksheet_set_landscape(ws);
    constexpr double kMmPerInch = 25.4;
    const QMarginsF &m = page.margins;
    // The report's margins are in millimetres and the sheet's in inches.
    x.worksheet_set_margins(ws, m.left() / kMmPerInch, m.right() / kMmPerInch, m.top() / kMmPerInch,
                            m.bottom() / kMmPerInch);
    const CellRange used = layout.usedCells();
    if (!used.isEmpty()) {
        x.worksheet_print_area(ws, lxw_row_t(used.r1), lxw_col_t(used.c1), lxw_row_t(used.r2), lxw_col_t(used.c2));
        // One page wide and, with 0, any number of pages tall.
        x.worksheet_fit_to_pages(ws, 1, 0);
    }
}

} // namespace

bool exportToXlsx(const PreparedReport &report, const QString &fileName, QString *error)
{
    const XlsxApi &x = xlsx();
    if (!x.loaded) {
        if (error)
            *error = x.error;
        return false;
    }
    const SheetLayout layout(report);
    // Checked before the file is created, so a layout too large for a sheet leaves no file behind.
    if (layout.rows() > int(LXW_ROW_MAX) || layout.columns() > int(LXW_COL_MAX)) {
        if (error)
            *error = QStringLiteral("Отчет не помещается на лист книги");
        return false;
    }

    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
    lxw_workbook *wb = x.workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("Не удалось создать файл %1").arg(fileName);
        return false;
    }
    const QByteArray name = sheetName(report.documentName).toUtf8();
    lxw_worksheet *ws = x.workbook_add_worksheet(wb, name.constData());
    if (!ws) {
        if (error)
            *error = QStringLiteral("Не удалось создать лист книги %1").arg(fileName);
        // Closing also releases the workbook, which is otherwise not freed when the sheet cannot
        // be added.
        x.workbook_close(wb);
        return false;
    }
    setUpPage(report, layout, ws);
    const QList<double> &xs = layout.xs.values, &ys = layout.ys.values;
    // Each column is the distance between two neighbouring edges in pixels, at least 1: edges 12.5
    // and 40 give a width of 28.
    for (int c = 0; c < layout.columns(); ++c)
        x.worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                      uint32_t(std::max(1.0, std::round(xs[c + 1] - xs[c]))), nullptr);
    for (int r = 0; r < layout.rows(); ++r)
        x.worksheet_set_row_pixels(ws, lxw_row_t(r), uint32_t(std::max(1.0, std::round(ys[r + 1] - ys[r]))),
                                   nullptr);

    FormatCache formats(wb);
    // A text with a number merges its range blank and writes the number in the first cell; one
    // without a number carries its text in the merge, or is written as a string when it takes a
    // single cell.
    for (const TextCell &t : layout.texts()) {
        lxw_format *f = formats.get(layout.textFormat(t));
        const CellRange &g = t.range;
        const QByteArray text = t.text.toUtf8();
        if (!g.single())
            x.worksheet_merge_range(ws, lxw_row_t(g.r1), lxw_col_t(g.c1), lxw_row_t(g.r2), lxw_col_t(g.c2),
                                    t.value ? "" : text.constData(), f);
        if (t.value)
            x.worksheet_write_number(ws, lxw_row_t(g.r1), lxw_col_t(g.c1), *t.value, f);
        else if (g.single())
            x.worksheet_write_string(ws, lxw_row_t(g.r1), lxw_col_t(g.c1), text.constData(), f);
    }
    // Plain decorations are merged with no text, their fill and frame applying to the whole range.
    for (const auto &[item, g] : layout.plainDecorations()) {
        FormatKey key = formatOf(*item);
        key.numberFormat.clear();
        x.worksheet_merge_range(ws, lxw_row_t(g.r1), lxw_col_t(g.c1), lxw_row_t(g.r2), lxw_col_t(g.c2), "",
                                formats.get(key));
    }
    // The remaining cells with a fill or frame but no text, outside any plain merge, get a
    // formatted blank so their decoration shows.
    for (int r = 0; r < layout.rows(); ++r)
        for (int c = 0; c < layout.columns(); ++c)
            if (layout.owner(r, c) < 0 && layout.decor(r, c).item && !layout.inPlainDecoration(r, c))
                x.worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), formats.get(layout.decorFormat(r, c)));
    // The file is written only on close, so write errors appear here, with the library's message
    // added.
    const lxw_error rc = x.workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, QString::fromUtf8(x.lxw_strerror(rc)));
        return false;
    }
    return true;
}

} // namespace platform
