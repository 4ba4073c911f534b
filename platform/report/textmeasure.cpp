#include "platform/report/textmeasure_p.h"

#include <QImage>
#include <algorithm>
#include <iterator>

namespace platform {

namespace {

const QPaintDevice *device96dpi()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

// Characters that end a line or are laid out apart from the text around them.
bool oneLine(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Whether a text has a line break; a short one is looked through at once.
bool hasLineBreak(const QString &text)
{
    if (text.size() > 32)
        return text.contains(QLatin1Char('\n'));
    for (QChar c : text)
        if (c == QLatin1Char('\n'))
            return true;
    return false;
}

} // namespace

QFont deviceFont(const ReportFont &f, const QPaintDevice *device)
{
    QFont font(f.name);
    // The painter works in 96-dpi pixels; the font size is taken at the device's dpi.
    const int dpi = device ? device->logicalDpiY() : 96;
    font.setPointSizeF(f.pointSize() * 96.0 / (dpi > 0 ? dpi : 96));
    font.setBold(f.style & fsBold);
    font.setItalic(f.style & fsItalic);
    font.setUnderline(f.style & fsUnderline);
    font.setStrikeOut(f.style & fsStrikeOut);
    return font;
}

TextMeasure::TextMeasure(const QPaintDevice *device) : m_device(device ? device : device96dpi()) {}

TextMeasure::Font &TextMeasure::font(const ReportFont &f)
{
    for (const auto &known : m_fonts)
        if (known->height == f.height && known->style == f.style
            && ((known->name.constData() == f.name.constData() && known->name.size() == f.name.size()) || known->name == f.name))
            return *known;
    const QFont device = deviceFont(f, m_device);
    const QFontMetricsF fm(device, m_device);
    m_fonts.push_back(std::make_unique<Font>(Font{f.name, f.height, f.style, device, fm, fm.height(), fm.maxWidth(), {}, {}, {}, {}}));
    Font &m = *m_fonts.back();
    std::fill(std::begin(m.numeralAdvance), std::end(m.numeralAdvance), -1.0);
    for (auto &row : m.pairExcess)
        std::fill(std::begin(row), std::end(row), -1.0);
    return m;
}

namespace {

constexpr char16_t kNumeralChars[] = u"0123456789.,:-";

int numeralIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    switch (u) {
    case u'.': return 10;
    case u',': return 11;
    case u':': return 12;
    case u'-': return 13;
    default: return -1;
    }
}

} // namespace

// A line's glyphs advance by their own widths, moved only by the kerning of each pair of
// neighbours: the sum of the characters' advances and of every pair's kerning that widens
// it is never less than the line's advance. Each character and pair is measured once.
double TextMeasure::numeralBound(Font &m, const QString &text)
{
    static_assert(std::size(kNumeralChars) - 1 == kNumerals);
    if (text.size() > 64)
        return -1;
    double sum = 0;
    int previous = -1;
    for (QChar c : text) {
        const int i = numeralIndex(c);
        if (i < 0)
            return -1;
        double &advance = m.numeralAdvance[i];
        if (advance < 0)
            advance = m.metrics.horizontalAdvance(QString(c));
        sum += advance;
        if (previous >= 0) {
            double &excess = m.pairExcess[previous][i];
            if (excess < 0) {
                const QChar pair[2] = {QChar(kNumeralChars[previous]), c};
                const double both = m.metrics.horizontalAdvance(QString(pair, 2));
                excess = std::max(0.0, both - m.numeralAdvance[previous] - advance);
            }
            sum += excess;
        }
        previous = i;
    }
    return sum;
}

// The one-line texts of a font; when many are known, they start again.
TextMeasure::Line &TextMeasure::line(Font &m, const QString &text)
{
    constexpr qsizetype kKept = 8192;
    auto known = m.lines.find(text);
    if (known == m.lines.end()) {
        if (m.lines.size() >= kKept)
            m.lines.clear();
        known = m.lines.emplace(text);
        known->advance = m.metrics.horizontalAdvance(text);
    }
    return *known;
}

TextMeasure::Line &TextMeasure::Text::line()
{
    if (!m_line)
        m_line = &m_measure->line(*m_font, m_text);
    return *m_line;
}

// A text on one line is told apart without laying it out: by its length at the widest
// character, or a number's by the bound of its characters, else by its width. The heights of texts laid out are kept; when many are
// kept, they start again.
double TextMeasure::height(const ReportFont &f, const QString &text, double width, bool wordWrap)
{
    if (text.isEmpty())
        return 0;
    return height(font(f), text, width, wordWrap);
}

double TextMeasure::height(FontRef &ref, const ReportFont &f, const QString &text, double width, bool wordWrap)
{
    if (text.isEmpty())
        return 0;
    if (!ref.refersTo(f)) {
        ref.m_font = &font(f);
        ref.m_key = f;
    }
    return height(*ref.m_font, text, width, wordWrap);
}

double TextMeasure::height(Font &m, const QString &text, double width, bool wordWrap)
{
    constexpr qsizetype kKept = 4096;
    if (!hasLineBreak(text)) {
        if (text.size() * m.widest <= width)
            return m.lineHeight;
        const double bound = numeralBound(m, text);
        if ((bound >= 0 && bound <= width) || line(m, text).advance <= width)
            return m.lineHeight;
    }
    QHash<std::pair<QString, double>, double> &laidOut = m.laidOut[wordWrap ? 1 : 0];
    if (laidOut.size() > kKept)
        laidOut.clear();
    const std::pair<QString, double> key(text, width);
    auto known = laidOut.constFind(key);
    if (known == laidOut.constEnd()) {
        const int flags = wordWrap ? int(Qt::TextWordWrap) : 0;
        known = laidOut.insert(key, m.metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).height());
    }
    return *known;
}

// A line that fits the box less the gaps starts at its left edge or further right, and
// its base line lies at least an ascent below its top and a descent above its bottom; its
// ink stays in the box when it reaches past the line's advance, ascent and descent by no
// more than the gaps. A line within half a pixel of the width may be broken in two, and
// one ending in a space is shorter than its advance: neither is told.
bool TextMeasure::Text::inkStaysInside(double width, double gapX, double gapY)
{
    if (m_text.isEmpty() || m_text.back().isSpace() || !oneLine(m_text))
        return false;
    Line &l = line();
    if (l.advance > width - 2 * gapX - 0.5)
        return false;
    const QFontMetricsF &fm = m_font->metrics;
    if (!l.ink)
        l.ink = fm.boundingRect(m_text);
    return l.ink->left() >= -gapX && l.ink->right() <= l.advance + gapX && l.ink->top() >= -fm.ascent() - gapY
        && l.ink->bottom() <= fm.descent() + gapY;
}

// As the painter does for a text that needs no breaking: left aligned, on a line as wide
// as it takes, at the top of the layout.
const QTextLayout &TextMeasure::Text::layout(Qt::LayoutDirection direction)
{
    Line &l = line();
    if (!l.layout) {
        l.layout = std::make_shared<QTextLayout>(m_text, m_font->deviceFont, m_measure->m_device);
        QTextOption option(Qt::AlignLeft);
        option.setTextDirection(direction);
        l.layout->setTextOption(option);
        l.layout->setCacheEnabled(true);
        l.layout->beginLayout();
        QTextLine line = l.layout->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        l.layout->endLayout();
    }
    return *l.layout;
}

} // namespace platform
