#include "platform/report/textmeasure_p.h"

#include <QFont>
#include <QImage>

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

} // namespace

TextMeasure::Font &TextMeasure::font(const ReportFont &f)
{
    for (const auto &known : m_fonts)
        if (known->height == f.height && known->style == f.style && known->name == f.name)
            return *known;
    QFont qf(f.name);
    qf.setPointSizeF(f.pointSize());
    qf.setBold(f.style & fsBold);
    qf.setItalic(f.style & fsItalic);
    const QFontMetricsF fm(qf, device96dpi());
    m_fonts.push_back(std::make_unique<Font>(Font{f.name, f.height, f.style, fm, fm.height(), fm.maxWidth(), {}}));
    return *m_fonts.back();
}

// A text on one line is told apart without laying it out: by its length at the widest
// character, else by its width.
double TextMeasure::height(const ReportFont &f, const QString &text, double width, bool wordWrap)
{
    if (text.isEmpty())
        return 0;
    Font &m = font(f);
    if (!text.contains(QLatin1Char('\n'))) {
        if (text.size() * m.widest <= width)
            return m.lineHeight;
        auto known = m.widths.constFind(text);
        if (known == m.widths.constEnd())
            known = m.widths.insert(text, m.metrics.horizontalAdvance(text));
        if (*known <= width)
            return m.lineHeight;
    }
    const int flags = wordWrap ? int(Qt::TextWordWrap) : 0;
    return m.metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).height();
}

} // namespace platform
