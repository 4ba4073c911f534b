#include "platform/report/reportexport.h"

#include "platform/report/pagerenderer_p.h"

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

QPageLayout layoutOf(const PreparedPage &page)
{
    const double w = page.paperWidth, h = page.paperHeight;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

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
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Kelvoran"));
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
            if (page.paperWidth != before.paperWidth || page.paperHeight != before.paperHeight)
                writer.setPageLayout(layoutOf(page));
            writer.newPage();
        }
        renderer.render(page, pageTarget(page, writer.resolution()));
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1").arg(fileName);
        return false;
    }
    return true;
}

void setPrinterPaper(const PreparedReport &report, QPrinter &printer)
{
    if (!report.isEmpty())
        printer.setPageLayout(layoutOf(report.pages.front()));
}

bool printReport(const PreparedReport &report, QPrinter &printer)
{
    if (report.isEmpty())
        return false;
    int from = 1, to = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(report.pageCount(), std::max(from, printer.toPage()));
    }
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
        const double scale = std::min({1.0, paper.width() / target.width(), paper.height() / target.height()});
        target.setSize(target.size() * scale);
        renderer.render(page, target);
    }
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
constexpr int kXlsxLoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

struct XlsxApi {
#define KELVORAN_XLSX_FUNCTIONS(X) \
    X(workbook_new) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close) \
    X(lxw_strerror) X(worksheet_set_column_pixels) X(worksheet_set_row_pixels) \
    X(worksheet_merge_range) X(worksheet_write_number) X(worksheet_write_string) \
    X(format_set_font_name) X(format_set_font_size) X(format_set_bold) X(format_set_italic) \
    X(format_set_underline) X(format_set_font_strikeout) X(format_set_font_color) \
    X(format_set_pattern) X(format_set_bg_color) X(format_set_left) X(format_set_right) \
    X(format_set_top) X(format_set_bottom) X(format_set_left_color) X(format_set_right_color) \
    X(format_set_top_color) X(format_set_bottom_color) X(format_set_align) \
    X(format_set_text_wrap) X(format_set_num_format)
#define KELVORAN_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    KELVORAN_XLSX_FUNCTIONS(KELVORAN_XLSX_MEMBER)
#undef KELVORAN_XLSX_MEMBER
    bool loaded = false;
    QString error;

    XlsxApi()
    {
        void *lib = nullptr;
        for (const char *name : {KELVORAN_XLSXWRITER_LIBRARY, KELVORAN_XLSXWRITER_SONAME}) {
            lib = dlopen(name, kXlsxLoadFlags);
            if (lib)
                break;
        }
        if (!lib) {
            error = QStringLiteral("Не загружена библиотека %1: %2")
                        .arg(QLatin1String(KELVORAN_XLSXWRITER_SONAME), QString::fromLocal8Bit(dlerror()));
            return;
        }
        bool ok = true;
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
    static const XlsxApi api;
    return api;
}

struct Edges {
    QList<double> values;
    void add(double v)
    {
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
        return int(std::lower_bound(values.begin(), values.end(), r) - values.begin());
    }
};

QString numberFormat(const DisplayFormat &f)
{
    if (f.kind != DisplayFormat::Numeric)
        return QString();
    const QString s = f.formatStr;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('%')) && dot > 0 && s.endsWith(QLatin1Char('f'))) {
        const int decimals = s.mid(dot + 1, s.size() - dot - 2).toInt();
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    }
    return QString();
}

int rgbOf(int reportColor)
{
    const QColor c = toQColor(reportColor);
    return c.isValid() ? int(c.rgb() & 0xFFFFFF) : -1;
}

// What tells the format of one cell from another's.
struct FormatKey {
    QString fontName;
    double fontSize;
    int fontStyle;
    int fontColor;
    int fill;
    int sides;
    int frameColor;
    HAlign hAlign;
    VAlign vAlign;
    bool wordWrap;
    QString numberFormat;
    bool operator==(const FormatKey &) const = default;
};

size_t qHash(const FormatKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.fontName, k.fontSize, k.fontStyle, k.fontColor, k.fill, k.sides, k.frameColor,
                      int(k.hAlign), int(k.vAlign), k.wordWrap, k.numberFormat);
}

class FormatCache {
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}

    lxw_format *get(const PreparedItem &it)
    {
        const XlsxApi &x = xlsx();
        const PreparedItem::Look &look = *it.look;
        const QString num = numberFormat(look.format);
        const FormatKey key{it.font.name, it.font.pointSize(), it.font.style, it.font.color, it.color,
                            look.frame.sides, look.frame.color, look.hAlign, look.vAlign, look.wordWrap, num};
        auto found = m_formats.constFind(key);
        if (found != m_formats.constEnd())
            return *found;
        lxw_format *f = x.workbook_add_format(m_wb);
        const QByteArray fontName = it.font.name.toUtf8();
        x.format_set_font_name(f, fontName.constData());
        x.format_set_font_size(f, it.font.pointSize());
        if (it.font.style & fsBold)
            x.format_set_bold(f);
        if (it.font.style & fsItalic)
            x.format_set_italic(f);
        if (it.font.style & fsUnderline)
            x.format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (it.font.style & fsStrikeOut)
            x.format_set_font_strikeout(f);
        if (rgbOf(it.font.color) > 0)
            x.format_set_font_color(f, lxw_color_t(rgbOf(it.font.color)));
        if (rgbOf(it.color) >= 0) {
            x.format_set_pattern(f, LXW_PATTERN_SOLID);
            x.format_set_bg_color(f, lxw_color_t(rgbOf(it.color)));
        }
        const int frameColor = rgbOf(look.frame.color);
        auto border = [&](int side, void (*set)(lxw_format *, uint8_t), void (*color)(lxw_format *, lxw_color_t)) {
            if (look.frame.sides & side) {
                set(f, LXW_BORDER_THIN);
                if (frameColor > 0)
                    color(f, lxw_color_t(frameColor));
            }
        };
        border(ftLeft, x.format_set_left, x.format_set_left_color);
        border(ftRight, x.format_set_right, x.format_set_right_color);
        border(ftTop, x.format_set_top, x.format_set_top_color);
        border(ftBottom, x.format_set_bottom, x.format_set_bottom_color);
        switch (look.hAlign) {
        case HAlign::Left: x.format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Right: x.format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::Center: x.format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Block: x.format_set_align(f, LXW_ALIGN_JUSTIFY); break;
        }
        switch (look.vAlign) {
        case VAlign::Top: x.format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case VAlign::Bottom: x.format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        case VAlign::Center: x.format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        }
        if (look.wordWrap)
            x.format_set_text_wrap(f);
        if (!num.isEmpty()) {
            const QByteArray n = num.toUtf8();
            x.format_set_num_format(f, n.constData());
        }
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_wb;
    QHash<FormatKey, lxw_format *> m_formats;
};

} // namespace

bool exportToXlsx(const PreparedReport &report, const QString &fileName, QString *error)
{
    const XlsxApi &x = xlsx();
    if (!x.loaded) {
        if (error)
            *error = x.error;
        return false;
    }
    // The boxes, page after page down the one sheet.
    auto forEachBox = [&report](auto &&use) {
        double offset = 0;
        for (const PreparedPage &page : report.pages) {
            for (const PreparedItem &it : page.items) {
                if (it.kind != PreparedItem::Kind::Text || it.rect.width() <= 0 || it.rect.height() <= 0)
                    continue;
                if (it.text.isEmpty() && !it.look->frame.sides && toQColor(it.color) == QColor())
                    continue;
                use(it, it.rect.translated(0, offset));
            }
            offset += page.sizePixels().height();
        }
    };
    Edges xs, ys;
    forEachBox([&](const PreparedItem &, const QRectF &r) {
        xs.add(r.left());
        xs.add(r.right());
        ys.add(r.top());
        ys.add(r.bottom());
    });
    xs.add(0);
    ys.add(0);
    xs.finish();
    ys.finish();

    const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
    lxw_workbook *wb = x.workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("Не удалось создать файл %1").arg(fileName);
        return false;
    }
    lxw_worksheet *ws = x.workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c + 1 < xs.values.size(); ++c)
        x.worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                    uint32_t(std::max(1.0, std::round(xs.values[c + 1] - xs.values[c]))), nullptr);
    for (int r = 0; r + 1 < ys.values.size() && r < int(LXW_ROW_MAX); ++r)
        x.worksheet_set_row_pixels(ws, lxw_row_t(r),
                                 uint32_t(std::max(1.0, std::round(ys.values[r + 1] - ys.values[r]))), nullptr);

    FormatCache formats(wb);
    const qsizetype columns = xs.values.size();
    std::vector<bool> used(size_t(columns * ys.values.size()));
    auto cell = [&](int r, int c) { return used[size_t(r * columns + c)]; };
    forEachBox([&](const PreparedItem &it, const QRectF &rect) {
        const int c1 = xs.index(rect.left()), c2 = xs.index(rect.right()) - 1;
        const int r1 = ys.index(rect.top()), r2 = ys.index(rect.bottom()) - 1;
        if (c2 < c1 || r2 < r1)
            return;
        bool free = true;
        for (int r = r1; r <= r2 && free; ++r)
            for (int c = c1; c <= c2 && free; ++c)
                free = !cell(r, c);
        if (!free)
            return; // overlapping boxes: the first one keeps the cells
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                cell(r, c) = true;
        lxw_format *f = formats.get(it);
        const QByteArray text = it.text.toUtf8();
        const bool number = it.value.has_value();
        if (r1 != r2 || c1 != c2)
            x.worksheet_merge_range(ws, lxw_row_t(r1), lxw_col_t(c1), lxw_row_t(r2), lxw_col_t(c2),
                                  number ? "" : text.constData(), f);
        if (number)
            x.worksheet_write_number(ws, lxw_row_t(r1), lxw_col_t(c1), *it.value, f);
        else if (r1 == r2 && c1 == c2)
            x.worksheet_write_string(ws, lxw_row_t(r1), lxw_col_t(c1), text.constData(), f);
    });
    const lxw_error rc = x.workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, QString::fromUtf8(x.lxw_strerror(rc)));
        return false;
    }
    return true;
}

} // namespace platform
