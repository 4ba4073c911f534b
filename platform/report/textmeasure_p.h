#pragma once

#include "platform/report/reportobjects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;

namespace platform {

// The font of a text box for a paint device whose painter works in 96-dpi pixels.
QFont deviceFont(const ReportFont &font, const QPaintDevice *device);

// Measures the texts of text boxes as a device shows them, in 96-dpi pixels: by default as
// the layout sees them, on a 96-dpi image. One measure remembers what it was asked about
// one-line texts.
class TextMeasure {
    struct Font;
    struct Line;

public:
    explicit TextMeasure(const QPaintDevice *device = nullptr);

    // Height of `text` laid out at `width`, broken at words when `wordWrap`.
    double height(const ReportFont &font, const QString &text, double width, bool wordWrap);

    // A font of the measure as a caller keeps it for the texts it measures again: valid
    // while its `font` keeps the characters of its name (a copy shares them).
    class FontRef {
    public:
        bool refersTo(const ReportFont &f) const
        {
            return m_font && m_key.height == f.height && m_key.style == f.style
                && m_key.name.constData() == f.name.constData() && m_key.name.size() == f.name.size();
        }

    private:
        friend class TextMeasure;
        ReportFont m_key;
        Font *m_font = nullptr;
    };
    // The height as above, in the font of `ref`, which is taken for `font` when it is another's.
    double height(FontRef &ref, const ReportFont &font, const QString &text, double width, bool wordWrap);

    // A text drawn on one line in one font, as the renderer asks about it: looked up once
    // for the questions below, and valid until the measure is asked about another text.
    class Text {
    public:
        // Whether the text, drawn on one line into a box `width` wide less the gaps at its
        // sides, keeps all its ink within the box with the gaps, wherever the line is aligned.
        bool inkStaysInside(double width, double gapX, double gapY);
        // The text laid out on one line in the device's font, as a painter of that layout
        // direction lays out a text drawn into a box (for one painter: the direction is not
        // told apart).
        const QTextLayout &layout(Qt::LayoutDirection direction);

    private:
        friend class TextMeasure;
        Text(TextMeasure *measure, Font *font, const QString &text) : m_measure(measure), m_font(font), m_text(text) {}
        Line &line();
        TextMeasure *m_measure;
        Font *m_font;
        const QString &m_text;
        Line *m_line = nullptr;
    };
    Text text(const ReportFont &font, const QString &text) { return Text(this, &this->font(font), text); }
    // The device's form of the font (deviceFont() for the measure's device).
    const QFont &deviceFontOf(const ReportFont &font) { return this->font(font).deviceFont; }

private:
    static constexpr int kNumerals = 14;
    // What is known of a one-line text: its advance, and when asked for, its ink from the
    // start of its base line and its layout.
    struct Line {
        double advance = 0;
        std::optional<QRectF> ink;
        std::shared_ptr<QTextLayout> layout;
    };
    struct Font {
        QString name;
        int height;
        int style;
        QFont deviceFont;
        QFontMetricsF metrics;
        double lineHeight;
        double widest;
        QHash<QString, Line> lines;
        QHash<std::pair<QString, double>, double> laidOut[2]; // heights by text and width, unbroken and broken
        // The advances of the characters numbers and dates are written with, alone and by
        // pairs: what a pair takes beyond its two characters (its kerning) when more.
        // Negative while not measured yet.
        double numeralAdvance[kNumerals];
        double pairExcess[kNumerals][kNumerals];
    };
    Font &font(const ReportFont &f);
    Line &line(Font &m, const QString &text);
    double height(Font &m, const QString &text, double width, bool wordWrap);
    // At least the advance of a text of digits and number signs ("4359,18", "03.02.2021",
    // "12:30", "-5"), from the advances of its characters and pairs; negative for another text.
    double numeralBound(Font &m, const QString &text);

    const QPaintDevice *m_device;
    std::vector<std::unique_ptr<Font>> m_fonts;
};

} // namespace platform
