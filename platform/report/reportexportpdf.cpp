/*
 * Writes a prepared report as a PDF built by hand: its own objects, compressed content streams and
 * subset TrueType fonts. Whenever a page holds something it cannot reproduce exactly as the
 * painter would, it returns NotSupported instead. Writer::write walks the pages and turns each
 * item into path or text operators in m_content. Texts are shaped with QTextLayout on a hidden
 * QPdfWriter, so glyph positions match the painter's. Each page's stream is compressed on a worker
 * thread while the next page is built, and buffered output is flushed in chunks, with m_written
 * tracking the offsets the cross-reference table needs. Faces and sized fonts gathered while
 * shaping are written after all pages, followed by the shared resources object and the trailer.
 */
#include "platform/report/reportexportpdf_p.h"

#include "platform/report/textmeasure_p.h"

#include <QBuffer>
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr int kCompression = 3; // of zlib: a page packs in about a third of the time of its default, a sixth larger
constexpr int kResolution = 300; // of the painter's PDF device, whose fonts the texts take

using Bytes = std::string;

// Reads a big-endian 16-bit value as font tables store it; a read past the end of the table yields
// 0, so a truncated table parses as zeros.
quint16 u16(const QByteArray &t, qsizetype at)
{
    return at + 2 <= t.size() ? quint16((quint8(t[at]) << 8) | quint8(t[at + 1])) : 0;
}
qint16 s16(const QByteArray &t, qsizetype at) { return qint16(u16(t, at)); }
// Two 16-bit reads joined, e.g. bytes 00 01 00 00 give 0x00010000.
quint32 u32(const QByteArray &t, qsizetype at) { return (quint32(u16(t, at)) << 16) | u16(t, at + 2); }
// Writes in place with no bounds check, so at + 1 must lie within t.
void put16(QByteArray &t, qsizetype at, quint16 v)
{
    t[at] = char(v >> 8);
    t[at + 1] = char(v);
}
void append16(QByteArray &t, quint16 v)
{
    t += char(v >> 8);
    t += char(v);
}
void append32(QByteArray &t, quint32 v)
{
    append16(t, quint16(v >> 16));
    append16(t, quint16(v));
}

// A number as PDF takes it: at most four decimals, without trailing zeros, then a space.
void num(Bytes &out, double v)
{
    // Rounds to ten-thousandths first: 1.23456 gives n = 12346 and writes "1.2346 ", and -0.5
    // gives -5000 and writes "-0.5 ". A value above -0.00005 rounds to 0 and is written as "0 "
    // with no sign.
    long long n = std::llround(v * 10000);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[32];
    char *end = std::to_chars(buf, buf + sizeof buf, n / 10000).ptr;
    if (int frac = int(n % 10000)) {
        *end++ = '.';
        // Emits the fraction digit by digit and stops once the remainder is zero, which drops
        // trailing zeros: frac 50 gives ".005", and frac 2500 gives ".25".
        for (int d = 1000; d && frac; d /= 10) {
            *end++ = char('0' + frac / d);
            frac %= d;
        }
    }
    *end++ = ' ';
    out.append(buf, end - buf);
}

void integer(Bytes &out, long long v)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// Four upper-case hex digits of the low 16 bits, the form glyph ids and UTF-16 units take in hex
// strings; e.g. 0x1F gives "001F", and higher bits are dropped.
void hex4(Bytes &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char s[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(s, 4);
}

// Three components from 0 to 1 for the rg and RG operators; the alpha of c is ignored.
void color(Bytes &out, QRgb c)
{
    num(out, qRed(c) / 255.0);
    num(out, qGreen(c) / 255.0);
    num(out, qBlue(c) / 255.0);
}

// A TrueType face of the document: its tables, the glyphs the texts take, and the
// characters they stand for.
struct Face {
    QRawFont raw;
    // Raw tables the subset is rebuilt from: glyf and loca are replaced there, while the others
    // are copied with only head patched.
    QByteArray head, hhea, maxp, hmtx, loca, glyf;
    int unitsPerEm = 1000;
    int glyphCount = 0;
    bool longLoca = false;
    bool italic = false;
    // Glyph ids drawn with any size of this face; subset() keeps exactly these, plus their
    // components and glyph 0.
    std::set<quint32> used;
    // Maps a glyph id to the characters it stands for; it is filled only where a run maps glyphs
    // to characters one to one, and it becomes the ToUnicode map.
    QHash<quint32, QString> unicode;

    // Returns false for a face without loca and glyf outlines, or whose tables are too short for
    // the fields read below; fontOf then refuses the font.
    bool load(const QRawFont &font)
    {
        raw = font;
        head = font.fontTable("head");
        hhea = font.fontTable("hhea");
        maxp = font.fontTable("maxp");
        hmtx = font.fontTable("hmtx");
        loca = font.fontTable("loca");
        glyf = font.fontTable("glyf");
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
            return false;
        // The word at 18 of head is the units per em; it is clamped to 1 so the descriptor's scale
        // of 1000 / unitsPerEm cannot divide by zero.
        unitsPerEm = std::max<int>(1, u16(head, 18));
        // Index-to-location format: 1 means loca holds 32-bit offsets, otherwise it holds 16-bit
        // offsets stored halved.
        longLoca = s16(head, 50) == 1;
        glyphCount = u16(maxp, 4);
        // loca has one entry per glyph plus one for the end of the last glyph, e.g. 500 glyphs
        // with short offsets need 1002 bytes; this keeps glyphStart(glyphCount) within the table.
        if (loca.size() < (glyphCount + 1) * (longLoca ? 4 : 2))
            return false;
        // The hhea count of long metrics; hmtx must hold at least four bytes for each of them.
        const int metrics = std::max<int>(1, u16(hhea, 34));
        if (hmtx.size() < metrics * 4)
            return false;
        const QByteArray os2 = font.fontTable("OS/2");
        // Italic when bit 2 of head's style word at 44 is set, or when the OS/2 word at 62 has any
        // of the bits 0x201.
        italic = (u16(head, 44) & 2) || (os2.size() > 64 && (u16(os2, 62) & 0x201));
        return true;
    }

    // Whether the face draws the font itself, not emboldened or slanted by the painter.
    bool drawsStyle(bool bold, bool wantItalic) const
    {
        const QByteArray os2 = raw.fontTable("OS/2");
        const bool boldFace = (u16(head, 44) & 1) || (os2.size() > 6 && u16(os2, 4) >= 600);
        return (!bold || boldFace) && (!wantItalic || italic);
    }

    // Byte offset of glyph g in glyf; short loca stores offsets divided by two, hence the
    // doubling. glyphStart(g + 1) minus glyphStart(g) is the glyph's length.
    qsizetype glyphStart(int g) const { return longLoca ? qsizetype(u32(loca, g * 4)) : qsizetype(u16(loca, g * 2)) * 2; }

    // The font file with only the glyphs used (and the parts of the composite ones), each
    // keeping its number.
    QByteArray subset() const
    {
        std::set<quint32> keep = used;
        // Glyph 0 is kept in every subset, as the TrueType format expects a glyph there.
        keep.insert(0);
        std::vector<quint32> pending(keep.begin(), keep.end());
        // Walks composite glyphs depth first: each component not yet kept is queued, so components
        // of components are kept too, and the keep set stops any glyph from being visited twice.
        while (!pending.empty()) {
            const quint32 g = pending.back();
            pending.pop_back();
            if (int(g) >= glyphCount)
                continue;
            const qsizetype start = glyphStart(int(g)), end = glyphStart(int(g) + 1);
            // Fewer than 10 bytes is an empty glyph, and a non-negative contour count marks a
            // simple glyph; only composites, with a negative count, have parts to follow.
            if (end - start < 10 || s16(glyf, start) >= 0)
                continue;
            // Components start after the 10-byte glyph header: flags, glyph id, then two arguments
            // of 2 or 4 bytes (flag 1), then an optional scale of 2, 4 or 8 bytes (flags 8, 0x40,
            // 0x80).
            qsizetype at = start + 10;
            for (;;) {
                const quint16 flags = u16(glyf, at);
                const quint16 part = u16(glyf, at + 2);
                if (keep.insert(part).second)
                    pending.push_back(part);
                at += 4 + ((flags & 1) ? 4 : 2);
                if (flags & 8)
                    at += 2;
                else if (flags & 0x40)
                    at += 4;
                else if (flags & 0x80)
                    at += 8;
                // Flag 0x20 says another component follows; the end check stops the walk at the
                // glyph's own data.
                if (!(flags & 0x20) || at >= end)
                    break;
            }
        }
        QByteArray newGlyf, newLoca;
        // Every glyph keeps a loca entry, so ids stay unchanged and CIDToGIDMap Identity still
        // holds. Dropped glyphs get zero length (two equal offsets), and kept ones are padded to
        // four bytes.
        for (int g = 0; g < glyphCount; ++g) {
            append32(newLoca, quint32(newGlyf.size()));
            if (keep.count(quint32(g))) {
                const qsizetype start = glyphStart(g), end = glyphStart(g + 1);
                // A glyph whose offsets fall outside glyf is written empty.
                if (end > start && end <= glyf.size())
                    newGlyf += glyf.mid(start, end - start);
                while (newGlyf.size() % 4)
                    newGlyf += char(0);
            }
        }
        // The closing entry gives the end of the last glyph. newLoca is always in 32-bit form,
        // which is why head's format field is set to 1 below.
        append32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        put16(newHead, 8, 0); // checkSumAdjustment
        put16(newHead, 10, 0);
        put16(newHead, 50, 1); // long offsets

        struct Table {
            const char *tag;
            QByteArray data;
        };
        // Listed in ascending tag order, the order the table directory needs. The hinting tables
        // cvt, fpgm and prep are carried when the face has them and dropped below when empty.
        std::vector<Table> tables = {{"cvt ", raw.fontTable("cvt ")}, {"fpgm", raw.fontTable("fpgm")},
                                     {"glyf", newGlyf},           {"head", newHead},
                                     {"hhea", hhea},              {"hmtx", hmtx},
                                     {"loca", newLoca},           {"maxp", maxp},
                                     {"prep", raw.fontTable("prep")}};
        tables.erase(std::remove_if(tables.begin(), tables.end(), [](const Table &t) { return t.data.isEmpty(); }),
                     tables.end());
        // Directory search fields come from the largest power of two not above the table count:
        // with 9 tables, power is 8 and log is 3, giving 128, 3 and 16.
        const int n = int(tables.size());
        int power = 1, log = 0;
        while (power * 2 <= n) {
            power *= 2;
            ++log;
        }
        QByteArray file;
        append32(file, 0x00010000);
        append16(file, quint16(n));
        append16(file, quint16(power * 16));
        append16(file, quint16(log));
        append16(file, quint16(n * 16 - power * 16));
        // Table data starts after the 12-byte header and 16 bytes per directory entry, e.g. at 156
        // for 9 tables; each table then starts on a four-byte boundary.
        quint32 offset = quint32(12 + 16 * n);
        for (const Table &t : tables) {
            // The checksum sums the table's big-endian 32-bit words over zero padding; the
            // recorded length is the unpadded size.
            quint32 sum = 0;
            QByteArray padded = t.data;
            while (padded.size() % 4)
                padded += char(0);
            for (qsizetype i = 0; i < padded.size(); i += 4)
                sum += u32(padded, i);
            file.append(t.tag, 4);
            append32(file, sum);
            append32(file, offset);
            append32(file, quint32(t.data.size()));
            offset += quint32(padded.size());
        }
        // Data follows in the same order as the directory, each table padded to four bytes, so the
        // offsets computed above hold.
        for (const Table &t : tables) {
            file += t.data;
            while (file.size() % 4)
                file += char(0);
        }
        return file;
    }
};

// A font of the document: a face at one size, whose widths are the painter's advances at
// that size, so that a text's glyphs need no more than a few shifts.
struct SizedFont {
    // Index into m_faces.
    int face;
    QRawFont raw;
    // Pixel size of the raw font on the 300-dpi device; it is also the size given to Tf.
    double size;
    std::vector<double> widths; // in thousandths of the em, by glyph; NaN while not known
    std::set<quint32> used;
    QHash<quint32, QRectF> boxes; // of the glyphs' ink, from their origins
    Bytes name; // /F1, ...

    // Ink rectangle of a glyph from its origin, computed once per glyph; callers copy it at once,
    // since a later insert may move the hash's entries.
    const QRectF &box(quint32 glyph)
    {
        auto found = boxes.constFind(glyph);
        return found != boxes.constEnd() ? *found : *boxes.insert(glyph, raw.boundingRect(glyph));
    }

    // Advance of a glyph at this size in thousandths of the em, rounded to four decimals and
    // cached; e.g. an advance of 10 px at size 40 gives 250. An id beyond the face's glyph count
    // gives 0.
    double width(quint32 glyph)
    {
        if (glyph >= widths.size())
            return 0;
        double &w = widths[glyph];
        if (std::isnan(w)) {
            const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
            w = advance.isEmpty() ? 0 : std::round(advance[0].x() * 1000 / size * 10000) / 10000;
        }
        return w;
    }
};

// The operators that draw a text laid out in lines, from the layout's top-left corner.
struct Shaped {
    struct Run {
        int font; // a SizedFont
        QPointF origin; // of the first glyph's base line
        Bytes show;  // "[<...> n <...>] TJ"
    };
    struct Line {
        // The line's horizontal advance, used to align it within the box.
        double advance = 0;
        std::vector<Run> runs;
    };
    std::vector<Line> lines;
    double width = 0, height = 0; // of the lines laid out
    QRectF ink; // of a text on one line, from the start of its base line
    bool actualText = false; // glyphs that do not stand for the characters one by one
    // Cleared when the text holds something this writer does not reproduce; text() then gives up
    // on the page.
    bool ok = true;
};

// A text drawn into a box by the painter.
struct BoxText {
    QString text;
    double width, height;
    bool wordWrap;
    bool operator==(const BoxText &) const = default;
};

// Hashes every field operator== compares, so QHash can key laidOut by it.
size_t qHash(const BoxText &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.width, k.height, k.wordWrap);
}

// One per report font: its device font, its ascent and descent on the PDF device, and caches of
// shaped texts for one-line texts and for texts laid out in a box.
struct ShapedFont {
    ReportFont font;
    QFont device;
    double ascent, descent;
    QHash<QString, Shaped> lines; // texts on one line
    QHash<BoxText, Shaped> laidOut;
};

// The colour of a frame, a text or a fill; `ok` cleared for a translucent one, left to the
// painter.
std::optional<QRgb> opaque(int reportColor, bool *ok)
{
    // An invalid colour gives nullopt, which callers take as nothing to draw; for any other
    // colour, the alpha is dropped from the returned value.
    const QColor c = toQColor(reportColor);
    if (!c.isValid())
        return std::nullopt;
    if (c.alpha() != 255)
        *ok = false;
    return c.rgb();
}

class Writer {
public:
    explicit Writer(QIODevice &out) : m_out(out)
    {
        // The QPdfWriter writes into m_sink, which nothing here reads; it is only the device whose
        // fonts and metrics texts are shaped with, so glyphs match what the painter draws at 300
        // dpi.
        m_device = std::make_unique<QPdfWriter>(&m_sink);
        m_device->setResolution(kResolution);
        m_measure = std::make_unique<TextMeasure>(m_device.get());
    }

    OwnPdf write(const PreparedReport &report)
    {
        // A right-to-left application or any item that cannot be drawn makes the whole report
        // NotSupported before any byte reaches the device.
        if (QGuiApplication::layoutDirection() == Qt::RightToLeft || !drawable(report))
            return OwnPdf::NotSupported;
        m_buf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        // Ids 1 to 4 are fixed, so the catalog and the pages can refer to the pages tree and the
        // shared resources before those are written. newObject hands out ids from 5 on, and slot 0
        // is the cross-reference table's free entry.
        m_offsets.assign(5, 0); // 1 info, 2 catalog, 3 pages, 4 resources
        beginObject(1);
        m_buf += "<< /Creator (Kelvoran) /Producer (Kelvoran) >>\nendobj\n";
        beginObject(2);
        m_buf += "<< /Type /Catalog /Pages 3 0 R >>\nendobj\n";
        std::vector<int> pages;
        for (const PreparedPage &page : report.pages) {
            if (!writePage(page, pages))
                return OwnPdf::NotSupported;
            // Buffered output is written out once it passes 1 MiB; offsets stay right because
            // beginObject adds m_written.
            if (m_buf.size() > (1 << 20) && !flush())
                return OwnPdf::NotWritable;
        }
        // The last page's stream may still be compressing; it is collected here so every reserved
        // object is in the file.
        writePending();
        beginObject(3);
        m_buf += "<< /Type /Pages /Count ";
        integer(m_buf, qsizetype(pages.size()));
        m_buf += " /Kids [";
        for (int id : pages) {
            integer(m_buf, id);
            m_buf += " 0 R ";
        }
        m_buf += "] >>\nendobj\n";
        // Fonts come after every page, because their glyphs, widths and character maps are
        // complete only once all texts are shaped; writeFonts also writes object 4.
        writeFonts();
        writeEnd();
        return flush() ? OwnPdf::Written : OwnPdf::NotWritable;
    }

private:
    // What is told from the items alone: no picture, no shape but a rectangle, no text
    // justified, underlined or struck out.
    static bool drawable(const PreparedReport &report)
    {
        for (const PreparedPage &page : report.pages)
            for (const PreparedItem &it : page.items) {
                const PreparedItem::Look &look = *it.look;
                // An empty text passes whatever its alignment or style, since only its fill and
                // frame are drawn.
                if (it.kind == PreparedItem::Kind::Picture
                    || (it.kind == PreparedItem::Kind::Shape && look.shape != ShapeView::Shape::Rectangle)
                    || (it.kind == PreparedItem::Kind::Text && !it.text.isEmpty()
                        && (look.hAlign == HAlign::Block || (it.font.style & (fsUnderline | fsStrikeOut)))))
                    return false;
            }
        return true;
    }

    // Reserves the next id with offset 0 until beginObject records it; every reserved id must be
    // written before writeEnd, or its cross-reference entry points at 0.
    int newObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size()) - 1;
    }
    void beginObject(int id)
    {
        // The offset in the whole file: bytes already flushed plus what is buffered.
        m_offsets[size_t(id)] = m_written + qint64(m_buf.size());
        integer(m_buf, id);
        m_buf += " 0 obj\n";
    }
    static QByteArray compressed(const char *data, size_t size)
    {
        // qCompress puts a four-byte length before the zlib stream; writePacked strips it.
        return qCompress(reinterpret_cast<const uchar *>(data), qsizetype(size), kCompression);
    }
    void stream(int id, const char *data, size_t size, const Bytes &dict = Bytes())
    {
        writePacked(id, compressed(data, size), dict);
    }
    void writePacked(int id, const QByteArray &packed, const Bytes &dict = Bytes())
    {
        const qsizetype skip = 4; // qCompress's length, before the zlib stream
        beginObject(id);
        m_buf += "<< /Filter /FlateDecode /Length ";
        // The Length counts the bytes between stream and endstream: the zlib data without
        // qCompress's prefix.
        integer(m_buf, packed.size() - skip);
        m_buf += dict;
        m_buf += " >>\nstream\n";
        m_buf.append(packed.constData() + skip, size_t(packed.size() - skip));
        m_buf += "\nendstream\nendobj\n";
    }
    // A page's stream is packed on a thread of its own while the next page is laid out; here
    // when no thread can be had.
    void packLater(int id, Bytes &&data)
    {
        // Only one stream compresses at a time: the previous page's is awaited and written first,
        // which keeps the objects in page order.
        writePending();
        // Held by a shared pointer, so the task owns the data whether it runs on a thread or not.
        const auto page = std::make_shared<const Bytes>(std::move(data));
        try {
            m_pending = std::async(std::launch::async, [page] { return compressed(page->data(), page->size()); });
            m_pendingId = id;
        } catch (const std::system_error &) {
            writePacked(id, compressed(page->data(), page->size()));
        }
    }
    void writePending()
    {
        // valid() turns false after get(), so each pending stream is written once.
        if (m_pending.valid())
            writePacked(m_pendingId, m_pending.get());
    }
    void stream(int id, const Bytes &data, const Bytes &dict = Bytes()) { stream(id, data.data(), data.size(), dict); }
    bool flush()
    {
        // A short write is a failure; m_buf is kept, and m_written is not advanced.
        if (m_out.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
            return false;
        m_written += qint64(m_buf.size());
        m_buf.clear();
        return true;
    }

    bool writePage(const PreparedPage &page, std::vector<int> &pages)
    {
        // The paper in millimetres, given with its shorter side first, as a named size when one
        // matches closely, with the orientation taken from the longer side; e.g. 297 by 210 gives
        // landscape.
        const double w = page.paperWidth, h = page.paperHeight;
        const QPageLayout layout(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                                           QPageSize::FuzzyMatch),
                                 w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                 QPageLayout::Millimeter);
        const QRect box = layout.fullRectPoints();
        // Both scales reduce to millimetres converted to points, divided by pixels, since the
        // resolution cancels out: 210 mm across 2480 px gives 210 / 25.4 * 72 / 2480, about 0.24
        // point per pixel.
        const QSizeF size = page.sizePixels();
        // As the painter of a 300-dpi PDF device, scaled from the page's pixels to the paper.
        const double sx = page.paperWidth / 25.4 * kResolution / size.width() * 72.0 / kResolution;
        const double sy = page.paperHeight / 25.4 * kResolution / size.height() * 72.0 / kResolution;
        m_content.clear();
        // The cm maps the page's pixels, with y growing down, onto PDF space: it scales by sx and
        // -sy and moves the origin to the paper's top, so items are written in their own
        // coordinates. 2 J 0 j 2 M set projecting caps, miter joins and a miter limit of 2.
        m_content += "/GS0 gs ";
        num(m_content, sx);
        m_content += "0 0 ";
        num(m_content, -sy);
        m_content += "0 ";
        num(m_content, box.height());
        m_content += "cm 2 J 0 j 2 M\n";
        // Each content stream starts from PDF's default black at width 1, so the cached state is
        // reset with it.
        m_state = State();
        for (const PreparedItem &it : page.items) {
            bool ok = true;
            switch (it.kind) {
            case PreparedItem::Kind::Text: ok = text(it); break;
            case PreparedItem::Kind::Line:
                if (pen(it.look->frame, &ok)) {
                    move(it.rect.topLeft());
                    line(it.rect.bottomRight());
                    m_content += "S\n";
                }
                break;
            case PreparedItem::Kind::Shape: ok = shape(it); break;
            case PreparedItem::Kind::Picture: ok = false; break;
            }
            // Any item that cannot be drawn as the painter would abandons the page, and with it
            // the whole report.
            if (!ok)
                return false;
        }
        // The page object is written now; its content follows once compressed, under the id
        // reserved here.
        const int pageId = newObject(), contentId = newObject();
        pages.push_back(pageId);
        beginObject(pageId);
        m_buf += "<< /Type /Page\n/Parent 3 0 R /Resources 4 0 R /MediaBox [0 0 ";
        integer(m_buf, box.width());
        m_buf += ' ';
        integer(m_buf, box.height());
        m_buf += "] /Contents ";
        integer(m_buf, contentId);
        m_buf += " 0 R >>\nendobj\n";
        packLater(contentId, std::move(m_content));
        // The moved-from string is reset, so the next page starts from a known empty buffer.
        m_content = Bytes();
        return true;
    }

    // The drawing state a page's stream has set.
    struct State {
        QRgb stroke = qRgb(0, 0, 0);
        QRgb fill = qRgb(0, 0, 0);
        double width = 1;
        // Index into m_fonts of the font last set with Tf; -1 before any.
        int font = -1;
    };

    void setFill(QRgb c)
    {
        // Writes rg only when the fill colour changes.
        if (c == m_state.fill)
            return;
        m_state.fill = c;
        color(m_content, c);
        m_content += "rg\n";
    }

    // The frame's pen; false for none.
    bool pen(const ReportFrame &f, bool *ok)
    {
        const std::optional<QRgb> c = opaque(f.color, ok);
        if (!c)
            return false;
        if (f.width <= 0) // a cosmetic pen, left to the painter
            *ok = false;
        if (*c != m_state.stroke) {
            m_state.stroke = *c;
            color(m_content, *c);
            m_content += "RG\n";
        }
        // The width is in the page's pixel units, because the page's cm scales it with everything
        // else.
        if (f.width != m_state.width) {
            m_state.width = f.width;
            num(m_content, f.width);
            m_content += "w\n";
        }
        return true;
    }

    void move(const QPointF &p)
    {
        num(m_content, p.x());
        num(m_content, p.y());
        m_content += "m ";
    }
    void line(const QPointF &p)
    {
        num(m_content, p.x());
        num(m_content, p.y());
        m_content += "l ";
    }
    void rect(const QRectF &r)
    {
        num(m_content, r.x());
        num(m_content, r.y());
        num(m_content, r.width());
        num(m_content, r.height());
        m_content += "re ";
    }

    // Strokes the sides that are set with the frame's pen. All four sides of a box with area
    // become one rectangle; otherwise each side is its own segment, so a box of zero width still
    // gets its lines. Returns false only for a pen that cannot be drawn.
    bool frame(const QRectF &r, const ReportFrame &f)
    {
        bool ok = true;
        if (!f.sides || !pen(f, &ok))
            return ok;
        if (f.sides == (ftLeft | ftRight | ftTop | ftBottom) && r.width() > 0 && r.height() > 0) {
            rect(r);
        } else {
            if (f.sides & ftLeft) {
                move(r.topLeft());
                line(r.bottomLeft());
            }
            if (f.sides & ftRight) {
                move(r.topRight());
                line(r.bottomRight());
            }
            if (f.sides & ftTop) {
                move(r.topLeft());
                line(r.topRight());
            }
            if (f.sides & ftBottom) {
                move(r.bottomLeft());
                line(r.bottomRight());
            }
        }
        m_content += "S\n";
        return ok;
    }

    bool fillRect(const PreparedItem &it)
    {
        bool ok = true;
        // Fills the item's rectangle only when it has a valid colour.
        if (const std::optional<QRgb> fill = opaque(it.color, &ok)) {
            setFill(*fill);
            rect(it.rect);
            m_content += "f\n";
        }
        return ok;
    }

    bool shape(const PreparedItem &it)
    {
        if (it.look->shape != ShapeView::Shape::Rectangle)
            return false;
        bool ok = true;
        const std::optional<QRgb> fill = opaque(it.color, &ok);
        if (fill)
            setFill(*fill);
        const bool stroke = pen(it.look->frame, &ok);
        if (fill || stroke) {
            rect(it.rect);
            // B fills then strokes, f only fills, and S only strokes; a rectangle with neither
            // colour nor pen draws nothing.
            m_content += fill ? (stroke ? "B\n" : "f\n") : "S\n";
        }
        return ok;
    }

    // As the page renderer draws a text box: its fill, then its text, on one line as the
    // renderer lays it out or in the lines the painter lays it out in, then its frame.
    bool text(const PreparedItem &it)
    {
        if (!fillRect(it))
            return false;
        const PreparedItem::Look &look = *it.look;
        if (!it.text.isEmpty()) {
            // Justified, underlined, struck-out or right-to-left text is drawn by the painter in
            // ways not followed here.
            if (look.hAlign == HAlign::Block || (it.font.style & (fsUnderline | fsStrikeOut)) || it.text.isRightToLeft())
                return false;
            const QRectF inner = it.rect.adjusted(look.gapX, look.gapY, -look.gapX, -look.gapY);
            ShapedFont &sf = shapedFont(it.font);
            const Shaped *s = nullptr;
            bool cut = true;
            // A text that ends in white space or breaks lines goes straight to the painter's box
            // layout. Otherwise the one-line shaping is tried first, and the box is cut only when
            // its ink would leave the box with its gaps.
            if (!it.text.back().isSpace() && oneLineText(it.text)) {
                s = oneLine(sf, it.text);
                cut = !inkStaysInside(sf, *s, it);
            }
            // A text starting with white space is also laid out as the painter does, not as the
            // one-line renderer does.
            const bool plain = !cut && !it.text.front().isSpace();
            if (!plain)
                s = laidOut(sf, it.text, inner.size(), look.wordWrap);
            if (!s || !s->ok)
                return false;
            bool ok = true;
            const std::optional<QRgb> c = opaque(it.font.color, &ok);
            // A translucent text colour gives up; an invalid one is drawn in black below.
            if (!ok)
                return false;
            // q and Q save and restore the graphics state, colour and font included, so m_state is
            // restored with them after the clips.
            const State saved = m_state;
            int clips = 0;
            if (cut) {
                m_content += "q ";
                rect(it.rect);
                m_content += "W n\n";
                ++clips;
            }
            double yoff = 0;
            // Vertical offset of the lines within the inner box, e.g. a text 20 pixels high,
            // centred in an inner box 50 pixels high, starts 15 pixels down.
            switch (look.vAlign) {
            case VAlign::Bottom: yoff = inner.height() - s->height; break;
            case VAlign::Center: yoff = (inner.height() - s->height) / 2; break;
            case VAlign::Top: break;
            }
            if (!plain) { // the painter cuts the lines at the box less the gaps when they leave it
                double xoff = 0;
                if (look.hAlign == HAlign::Right)
                    xoff = inner.width() - s->width;
                else if (look.hAlign == HAlign::Center)
                    xoff = (inner.width() - s->width) / 2;
                // A second clip, to the inner box, only when the aligned lines overflow it.
                if (!inner.contains(QRectF(inner.x() + xoff, inner.y() + yoff, s->width, s->height))) {
                    m_content += "q ";
                    rect(inner);
                    m_content += "W n\n";
                    ++clips;
                }
            }
            setFill(c ? *c : qRgb(0, 0, 0));
            // Where glyphs do not map one to one onto characters, the marked span gives readers
            // the text's characters, in UTF-16 after the byte-order mark.
            if (s->actualText) {
                m_content += "/Span << /ActualText <FEFF";
                for (QChar ch : it.text)
                    hex4(m_content, ch.unicode());
                m_content += "> >> BDC ";
            }
            m_content += "BT ";
            for (const Shaped::Line &l : s->lines) {
                double xoff = 0;
                if (look.hAlign == HAlign::Right)
                    xoff = inner.width() - l.advance;
                else if (look.hAlign == HAlign::Center)
                    xoff = (inner.width() - l.advance) / 2;
                // The painter takes the line's place in 64ths of a pixel.
                const double x = std::floor((inner.x() + xoff) * 64) / 64, y = std::floor((inner.y() + yoff) * 64) / 64;
                for (const Shaped::Run &r : l.runs) {
                    // Tf is written only when the run's font differs from the one in effect.
                    if (r.font != m_state.font) {
                        m_state.font = r.font;
                        const SizedFont &f = *m_fonts[size_t(r.font)];
                        m_content += f.name;
                        m_content += ' ';
                        num(m_content, f.size);
                        m_content += "Tf ";
                    }
                    // The text matrix flips y back, undoing the page's -sy so glyphs stand
                    // upright, and places the run at its base line.
                    m_content += "1 0 0 -1 ";
                    num(m_content, x + r.origin.x());
                    num(m_content, y + r.origin.y());
                    m_content += "Tm ";
                    m_content += r.show;
                }
            }
            m_content += "ET\n";
            if (s->actualText)
                m_content += "EMC\n";
            if (clips) {
                m_content += clips == 2 ? "Q Q\n" : "Q\n";
                m_state = saved;
            }
        }
        // The frame is drawn last, so it lies over the fill and the text.
        return frame(it.rect, look.frame);
    }

    ShapedFont &shapedFont(const ReportFont &font)
    {
        // A linear search. Each ShapedFont is held by pointer, so references already given out
        // stay valid as more are added.
        for (const auto &known : m_shapedFonts)
            if (known->font == font)
                return *known;
        const QFont device = deviceFont(font, m_device.get());
        const QFontMetricsF metrics(device, m_device.get());
        m_shapedFonts.push_back(std::make_unique<ShapedFont>(ShapedFont{font, device, metrics.ascent(), metrics.descent(), {}, {}}));
        return *m_shapedFonts.back();
    }

    static bool oneLineText(const QString &text)
    {
        // Control characters and the Unicode line and paragraph separators make a text multi-line
        // for the painter.
        for (QChar c : text)
            if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return false;
        return true;
    }

    // Whether a text on one line, drawn into a box `width` wide less the gaps at its sides,
    // keeps its ink within the box with the gaps wherever it is aligned: as the page
    // renderer tells a text it need not cut.
    // Near the edges the measure of the renderer tells.
    bool inkStaysInside(const ShapedFont &sf, const Shaped &s, const PreparedItem &it)
    {
        const double width = it.rect.width(), gapX = it.look->gapX, gapY = it.look->gapY;
        // A text wider than the box less its gaps, with half a pixel to spare, is cut.
        if (s.width > width - 2 * gapX - 0.5)
            return false;
        // Clearance of the ink on each side: left, right, above the ascent and below the descent;
        // e.g. ink starting at -1 with a gap of 2 leaves 1 on the left.
        const double margins[] = {s.ink.left() + gapX, s.width + gapX - s.ink.right(), s.ink.top() + sf.ascent + gapY,
                                  sf.descent + gapY - s.ink.bottom()};
        // All sides at least half a pixel clear means inside, and any side half a pixel over means
        // outside; margins in between are left to TextMeasure's measure.
        if (std::all_of(std::begin(margins), std::end(margins), [](double m) { return m >= 0.5; }))
            return true;
        if (std::any_of(std::begin(margins), std::end(margins), [](double m) { return m <= -0.5; }))
            return false;
        return m_measure->text(it.font, it.text).inkStaysInside(width, gapX, gapY);
    }

    // A text on one line, laid out as the page renderer lays it out: left aligned, on a
    // line as wide as it takes, at the top of the layout.
    const Shaped *oneLine(ShapedFont &sf, const QString &text)
    {
        auto found = sf.lines.constFind(text);
        if (found != sf.lines.constEnd())
            return &*found;
        // The cache is dropped whole once it holds 16384 texts, which bounds its memory for
        // reports with many distinct texts.
        if (sf.lines.size() >= 16384)
            sf.lines.clear();
        QTextLayout layout(text, sf.device, m_device.get());
        QTextOption option(Qt::AlignLeft);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        Shaped s;
        s.height = line.ascent() + line.descent();
        s.width = line.horizontalAdvance();
        addLine(s, sf.font, text, line, &s.ink);
        // As the font engine tells a text's ink: in whole pixels, at least its fonts' ascent and
        // descent high.
        s.ink = QRectF(QPointF(std::floor(s.ink.left()), std::floor(s.ink.top())),
                       QPointF(std::ceil(s.ink.right()), std::ceil(s.ink.bottom())));
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            s.ink.setTop(std::min(s.ink.top(), -raw.ascent()));
            s.ink.setBottom(std::max(s.ink.bottom(), raw.descent()));
        }
        // The pointer stays valid until this cache is next changed; text() uses it before shaping
        // anything else with it.
        return &*sf.lines.insert(text, std::move(s));
    }

    // A text laid out by a painter drawing it into a box: broken at words when `wordWrap`,
    // else at its line ends, each line on a whole pixel; the lines after the one that
    // reaches the box's bottom are left out.
    const Shaped *laidOut(ShapedFont &sf, const QString &source, const QSizeF &box, bool wordWrap)
    {
        const BoxText key{source, box.width(), box.height(), wordWrap};
        auto found = sf.laidOut.constFind(key);
        if (found != sf.laidOut.constEnd())
            return &*found;
        if (sf.laidOut.size() >= 4096)
            sf.laidOut.clear();
        Shaped s;
        QString text = source;
        for (QChar &c : text) {
            // Line feeds become line separators, so the layout breaks lines there.
            if (c == QLatin1Char('\n'))
                c = QChar::LineSeparator;
            else if (c == QLatin1Char('\r') || c == QLatin1Char('\t') || c.unicode() == 0x9c)
                s.ok = false; // the painter's own replacements, not followed here
        }
        if (s.ok) {
            QTextLayout layout(text, m_measure->deviceFontOf(sf.font), m_device.get());
            QTextOption option(Qt::AlignLeft);
            option.setTextDirection(Qt::LeftToRight);
            layout.setTextOption(option);
            layout.setCacheEnabled(true);
            const double leading = QFontMetrics(layout.font(), m_device.get()).leading();
            // Without word wrap the line is practically unbounded, so only the line separators
            // break it.
            const double lineWidth = wordWrap ? std::max(0.0, box.width()) : double(0x01000000);
            double height = 0, widest = 0;
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(lineWidth);
                height = std::ceil(height + leading);
                line.setPosition(QPointF(0, height));
                height += line.ascent() + line.descent();
                widest = std::max(widest, line.naturalTextWidth());
                // The line that reaches the box's bottom is kept, and layout stops there.
                if (height >= box.height())
                    break;
            }
            layout.endLayout();
            s.height = height;
            s.width = widest;
            // Each line is converted with its own slice of the text, so the character checks in
            // addLine see only that line.
            for (int i = 0; i < layout.lineCount() && s.ok; ++i) {
                const QTextLine line = layout.lineAt(i);
                addLine(s, sf.font, text.mid(line.textStart(), line.textLength()), line);
            }
        }
        return &*sf.laidOut.insert(key, std::move(s));
    }

    // The document's font of a run's font, -1 for one it cannot embed.
    int fontOf(const QRawFont &raw, const ReportFont &font)
    {
        // Cached by raw font, so the same face at the same size reuses its SizedFont.
        for (const auto &[known, index] : m_rawFonts)
            if (known == raw)
                return index;
        int face = -1;
        // Faces are matched by family, style name, weight and style, so several sizes of one face
        // share one embedded file; the last match wins.
        for (size_t i = 0; i < m_faces.size(); ++i) {
            const QRawFont &f = m_faces[i]->raw;
            if (f.familyName() == raw.familyName() && f.styleName() == raw.styleName() && f.weight() == raw.weight()
                && f.style() == raw.style())
                face = int(i);
        }
        if (face < 0) {
            auto loaded = std::make_unique<Face>();
            if (!loaded->load(raw))
                return -1;
            m_faces.push_back(std::move(loaded));
            face = int(m_faces.size()) - 1;
        }
        // Checked on each request: a face the painter would embolden or slant for this report font
        // is refused.
        if (!m_faces[size_t(face)]->drawsStyle(font.style & fsBold, font.style & fsItalic))
            return -1;
        auto sized = std::make_unique<SizedFont>();
        sized->face = face;
        sized->raw = raw;
        // Pixel size on the 300-dpi device, matching the page's pixel units.
        sized->size = raw.pixelSize();
        // Widths start as NaN and are computed on first use by width().
        sized->widths.assign(size_t(m_faces[size_t(face)]->glyphCount), std::nan(""));
        // Resource names /F1, /F2 and so on, in order of creation.
        sized->name = "/F" + std::to_string(m_fonts.size() + 1);
        m_fonts.push_back(std::move(sized));
        const int index = int(m_fonts.size()) - 1;
        m_rawFonts.emplace_back(raw, index);
        return index;
    }

    // The glyphs of a line as runs of TJ, each glyph at the place the layout gives it.
    void addLine(Shaped &s, const ReportFont &font, const QString &text, const QTextLine &line, QRectF *ink = nullptr)
    {
        Shaped::Line out;
        out.advance = line.horizontalAdvance();
        // The line's base line in layout coordinates; ink boxes are taken relative to it.
        const double baseline = line.y() + line.ascent();
        bool inkLeft = true; // no glyph's ink taken yet
        const QList<QGlyphRun> runs = line.glyphRuns();
        for (const QGlyphRun &run : runs) {
            // Runs the painter draws with decorations, right to left, or with split ligatures are
            // not reproduced.
            if (run.flags() & (QGlyphRun::RightToLeft | QGlyphRun::Underline | QGlyphRun::Overline
                               | QGlyphRun::StrikeOut | QGlyphRun::SplitLigature)) {
                s.ok = false;
                return;
            }
            const QRawFont raw = run.rawFont();
            const int index = fontOf(raw, font);
            if (index < 0) {
                s.ok = false;
                return;
            }
            SizedFont &sized = *m_fonts[size_t(index)];
            Face &face = *m_faces[size_t(sized.face)];
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> at = run.positions();
            if (glyphs.isEmpty() || at.size() != glyphs.size())
                continue;
            QStringView chars(text);
            while (chars.size() > glyphs.size() && chars.back().isSpace()) // spaces a line was broken at
                chars.chop(1);
            // Characters are recorded for ToUnicode only when the line is a single run whose
            // glyphs are exactly the font's own glyphs for its characters, one each; otherwise the
            // text gets an ActualText span. The first characters seen for a glyph are the ones
            // kept.
            if (runs.size() == 1 && glyphs.size() == chars.size()
                && raw.glyphIndexesForString(chars.toString()) == glyphs) {
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    if (!face.unicode.contains(glyphs[i]))
                        face.unicode.insert(glyphs[i], chars.mid(i, 1).toString());
            } else {
                s.actualText = true;
            }
            const double size = sized.size;
            // The run starts at its first glyph's position; later glyphs are placed from there by
            // TJ adjustments.
            Shaped::Run r{index, at[0], Bytes()};
            Bytes &show = r.show;
            show += "[<";
            double pen = at[0].x();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                const quint32 g = glyphs[i];
                face.used.insert(g);
                sized.used.insert(g);
                if (i > 0) {
                    if (std::abs(at[i].y() - at[0].y()) > 1e-6) { // a glyph off the base line
                        s.ok = false;
                        return;
                    }
                    // TJ numbers move the pen back in thousandths of the size: at size 40, with
                    // the pen at 100 and the glyph at 101, adjust is -25 and the pen moves to 101.
                    // A shift that rounds to zero is left out.
                    if (const long long adjust = std::llround((pen - at[i].x()) * 1000 / size)) {
                        show += "> ";
                        integer(show, adjust);
                        show += " <";
                        pen -= adjust * size / 1000;
                    }
                }
                hex4(show, g);
                // The pen advances by the same width the CIDFont's W array declares, so a viewer
                // places the next glyph where this computation expects it.
                pen += sized.width(g) * size / 1000;
                if (ink) {
                    const QRectF b = sized.box(g).translated(at[i].x(), at[i].y() - baseline);
                    *ink = ink->isNull() && inkLeft ? b : ink->united(b);
                    inkLeft = false;
                }
            }
            show += ">] TJ ";
            out.runs.push_back(std::move(r));
        }
        s.lines.push_back(std::move(out));
    }

    // Each face once, as its file, its descriptor and its characters; each size of it as a
    // font of its own with its widths.
    void writeFonts()
    {
        // Resources are gathered as fonts are written and become object 4 at the end.
        Bytes resources = "<< /ExtGState << /GS0 << /Type /ExtGState /SA true /SM 0.02 /ca 1 /CA 1 /AIS false "
                          "/SMask /None >> >> /Font << ";
        std::vector<Bytes> baseNames;
        std::vector<int> descriptors, toUnicodes;
        for (size_t i = 0; i < m_faces.size(); ++i) {
            const Face &f = *m_faces[i];
            const int descriptor = newObject(), file = newObject(), toUnicode = newObject();
            descriptors.push_back(descriptor);
            toUnicodes.push_back(toUnicode);
            Bytes baseName;
            // A six-letter subset tag from the face's index, least significant letter first: 0
            // gives AAAAAA, 1 gives BAAAAA, and 27 gives BBAAAA.
            for (int k = 0, n = int(i); k < 6; ++k, n /= 26)
                baseName += char('A' + n % 26);
            baseName += '+';
            QString ps = f.raw.familyName();
            const QString style = f.raw.styleName();
            if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
                ps += QLatin1Char('-') + style;
            // The name keeps only printable ASCII outside PDF's delimiters and the number sign.
            for (QChar c : ps)
                if (c.unicode() > 32 && c.unicode() < 127 && !QStringView(u"()<>[]{}/%#").contains(c))
                    baseName += char(c.unicode());
            baseNames.push_back(baseName);

            // Font units scale to thousandths of the em: with 2048 units per em, a value of 1638
            // becomes 800.
            const double scale = 1000.0 / f.unitsPerEm;
            beginObject(descriptor);
            m_buf += "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags ";
            integer(m_buf, f.italic ? 4 + 64 : 4);
            m_buf += " /FontBBox [";
            // The bounding box comes from head's four signed values at offsets 36 to 42.
            for (int at : {36, 38, 40, 42}) {
                integer(m_buf, std::lround(s16(f.head, at) * scale));
                m_buf += ' ';
            }
            m_buf += "] /ItalicAngle ";
            integer(m_buf, f.italic ? -12 : 0);
            m_buf += " /Ascent ";
            integer(m_buf, std::lround(s16(f.hhea, 4) * scale));
            m_buf += " /Descent ";
            integer(m_buf, std::lround(s16(f.hhea, 6) * scale));
            m_buf += " /CapHeight ";
            integer(m_buf, std::lround(s16(f.hhea, 4) * scale));
            m_buf += " /StemV 80 /FontFile2 ";
            integer(m_buf, file);
            m_buf += " 0 R >>\nendobj\n";

            const QByteArray fontFile = f.subset();
            // Length1 gives the uncompressed size of the embedded font file.
            Bytes length1 = " /Length1 ";
            integer(length1, fontFile.size());
            stream(file, fontFile.constData(), size_t(fontFile.size()), length1);

            Bytes cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
            // Entries are sorted by glyph id and written in blocks of at most 100, the most one
            // bfchar block may hold.
            std::vector<std::pair<quint32, QString>> chars;
            for (auto it = f.unicode.cbegin(); it != f.unicode.cend(); ++it)
                chars.emplace_back(it.key(), it.value());
            std::sort(chars.begin(), chars.end());
            for (size_t from = 0; from < chars.size(); from += 100) {
                const size_t to = std::min(chars.size(), from + 100);
                integer(cmap, qsizetype(to - from));
                cmap += " beginbfchar\n";
                for (size_t k = from; k < to; ++k) {
                    cmap += '<';
                    hex4(cmap, chars[k].first);
                    cmap += "> <";
                    for (QChar c : chars[k].second)
                        hex4(cmap, c.unicode());
                    cmap += ">\n";
                }
                cmap += "endbfchar\n";
            }
            cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
            stream(toUnicode, cmap);
        }
        // Each SizedFont becomes a Type0 font with Identity-H encoding, so the two-byte glyph ids
        // in the TJ strings select glyphs directly. Its descendant shares the face's descriptor
        // and ToUnicode map, and lists widths only for the glyphs used at this size.
        for (const auto &sized : m_fonts) {
            const size_t face = size_t(sized->face);
            const int type0 = newObject(), cid = newObject();
            resources += sized->name + ' ';
            integer(resources, type0);
            resources += " 0 R ";

            beginObject(type0);
            m_buf += "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseNames[face] + " /Encoding /Identity-H /DescendantFonts [";
            integer(m_buf, cid);
            m_buf += " 0 R] /ToUnicode ";
            integer(m_buf, toUnicodes[face]);
            m_buf += " 0 R >>\nendobj\n";

            beginObject(cid);
            m_buf += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseNames[face]
                + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
            integer(m_buf, descriptors[face]);
            // DW 0 gives glyphs outside W no width; W lists each used glyph with its own one-entry
            // array.
            m_buf += " 0 R /CIDToGIDMap /Identity /DW 0 /W [";
            for (quint32 g : sized->used) {
                integer(m_buf, g);
                m_buf += " [";
                num(m_buf, sized->width(g));
                m_buf += "] ";
            }
            m_buf += "] >>\nendobj\n";
        }
        resources += ">> >>";
        beginObject(4);
        m_buf += resources + "\nendobj\n";
    }

    void writeEnd()
    {
        // startxref points here: the byte offset of the cross-reference table in the whole file.
        const qint64 xref = m_written + qint64(m_buf.size());
        m_buf += "xref\n0 ";
        integer(m_buf, qsizetype(m_offsets.size()));
        m_buf += "\n0000000000 65535 f \n";
        char line[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, generation 0 and n.
        for (size_t i = 1; i < m_offsets.size(); ++i) {
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
            m_buf += line;
        }
        m_buf += "trailer\n<< /Size ";
        integer(m_buf, qsizetype(m_offsets.size()));
        m_buf += " /Info 1 0 R /Root 2 0 R >>\nstartxref\n";
        integer(m_buf, xref);
        m_buf += "\n%%EOF\n";
    }

    QIODevice &m_out;
    // Declared before m_device, so it is destroyed after the writer that writes into it.
    QBuffer m_sink;
    std::unique_ptr<QPdfWriter> m_device; // the device whose fonts the painter would take
    std::unique_ptr<TextMeasure> m_measure;
    // m_buf holds output not yet flushed; m_content holds the current page's operators.
    Bytes m_buf, m_content;
    // Compression of the last page's content, written under m_pendingId.
    std::future<QByteArray> m_pending;
    int m_pendingId = 0;
    qint64 m_written = 0;
    // Byte offset of each object by id; index 0 is not an object.
    std::vector<qint64> m_offsets;
    State m_state;
    std::vector<std::unique_ptr<Face>> m_faces;
    std::vector<std::unique_ptr<SizedFont>> m_fonts;
    // Raw fonts already given a SizedFont, searched linearly.
    std::vector<std::pair<QRawFont, int>> m_rawFonts;
    std::vector<std::unique_ptr<ShapedFont>> m_shapedFonts;
};

} // namespace

OwnPdf writeOwnPdf(const PreparedReport &report, const QString &fileName)
{
    QFile file(fileName);
    // The file is truncated on opening, before the report is checked.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return OwnPdf::NotWritable;
    Writer writer(file);
    const OwnPdf result = writer.write(report);
    // A Written result still becomes NotWritable if the final flush to the file fails.
    if (result == OwnPdf::Written && !file.flush())
        return OwnPdf::NotWritable;
    return result;
}

} // namespace platform
