#pragma once

#include "platform/report/reportobjects.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

// Measures the texts of text boxes as the pages print them: fonts at 96 dpi, sizes in
// pixels. One measure lives as long as one preparation and remembers the widths of the
// one-line texts it was asked about.
class TextMeasure {
public:
    // Height of `text` laid out at `width`, broken at words when `wordWrap`.
    double height(const ReportFont &font, const QString &text, double width, bool wordWrap);

private:
    struct Font {
        QString name;
        int height;
        int style;
        QFontMetricsF metrics;
        double lineHeight;
        double widest;
        QHash<QString, double> widths; // of one-line texts
    };
    Font &font(const ReportFont &f);

    std::vector<std::unique_ptr<Font>> m_fonts;
};

} // namespace platform
