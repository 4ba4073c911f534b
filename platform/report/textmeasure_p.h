#pragma once

#include "platform/report/reportobjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPaintDevice;

namespace platform {

// The font of a text box for a paint device whose painter works in 96-dpi pixels.
QFont deviceFont(const ReportFont &font, const QPaintDevice *device);

// Measures the texts of text boxes as a device shows them, in 96-dpi pixels: by default as
// the layout sees them, on a 96-dpi image. One measure remembers what it was asked about
// one-line texts.
class TextMeasure {
public:
    explicit TextMeasure(const QPaintDevice *device = nullptr);

    // Height of `text` laid out at `width`, broken at words when `wordWrap`.
    double height(const ReportFont &font, const QString &text, double width, bool wordWrap);
    // Whether `text`, drawn on one line into a box `width` wide less the gaps at its sides,
    // keeps all its ink within the box with the gaps, wherever the line is aligned in it.
    bool inkStaysInside(const ReportFont &font, const QString &text, double width, double gapX, double gapY);
    // `text` laid out on one line in `deviceFont`, the device's resolved form of `font`, as a
    // painter of that layout direction lays out a text drawn into a box; the layouts of texts
    // seen often are kept (for one painter: the direction is not told apart).
    const QTextLayout &oneLineLayout(const ReportFont &font, const QFont &deviceFont, Qt::LayoutDirection direction,
                                     const QString &text);

private:
    struct Font {
        QString name;
        int height;
        int style;
        QFontMetricsF metrics;
        double lineHeight;
        double widest;
        QHash<QString, double> widths; // of one-line texts
        QHash<QString, QRectF> inks;   // the same, from the start of their base line
        QHash<std::pair<QString, double>, double> laidOut[2]; // heights by text and width, unbroken and broken
        QHash<QString, std::shared_ptr<QTextLayout>> layouts;
    };
    Font &font(const ReportFont &f);
    double width(Font &m, const QString &text);

    const QPaintDevice *m_device;
    std::vector<std::unique_ptr<Font>> m_fonts;
};

} // namespace platform
