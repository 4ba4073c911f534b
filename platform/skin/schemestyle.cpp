#include "platform/skin/schemestyle.h"
#include "platform/skin/contrast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QTextCharFormat>

#include <algorithm>

namespace platform {

namespace {

// Weekends are red.
const QColor kWeekend(Qt::red);

bool isNeutral(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low <= 48;
}

// A pictogram in black and white (or grey) with dark lines: nearly all of it neutral,
// and a fair part of it dark.
bool isDarkPictogram(const QImage &image)
{
    int shown = 0;
    int neutral = 0;
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 32)
                continue;
            ++shown;
            if (!isNeutral(line[x]))
                continue;
            ++neutral;
            dark += qGray(line[x]) < 90;
        }
    }
    return shown > 0 && neutral * 4 >= shown * 3 && dark * 10 >= shown;
}

QRgb blend(const QColor &ink, const QColor &paper, int gray, int alpha)
{
    const auto part = [gray](int i, int p) { return (i * (255 - gray) + p * gray + 127) / 255; };
    return qRgba(part(ink.red(), paper.red()), part(ink.green(), paper.green()), part(ink.blue(), paper.blue()),
                 alpha);
}

// The picture under the application's current colours.
QPixmap forScheme(const QPixmap &pixmap, QIcon::Mode mode)
{
    const QPalette pal = QGuiApplication::palette();
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    const QColor ink = pal.color(group, QPalette::ButtonText);
    const QColor paper = pal.color(group, QPalette::Base);
    if (pixmap.isNull() || relativeLuminance(ink) <= relativeLuminance(pal.color(group, QPalette::Button)))
        return pixmap;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (!isDarkPictogram(image))
        return pixmap;
    // Black becomes the ink, white the paper, greys in between; colours stay.
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0 && isNeutral(line[x]))
                line[x] = blend(ink, paper, qGray(line[x]), qAlpha(line[x]));
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    return out;
}

// The style's pictures, each read once per style: the style decodes its picture files
// afresh for every icon it makes. Emptied when the style goes.
QIcon decodedIcon(QStyle::StandardPixmap which)
{
    static QPointer<QStyle> owner;
    static QHash<int, QIcon> icons;
    QStyle *style = QApplication::style();
    if (owner != style) {
        icons.clear();
        owner = style;
        if (style)
            QObject::connect(style, &QObject::destroyed, [] { icons.clear(); });
    }
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), style ? style->standardIcon(which) : QIcon());
    return *it;
}

// A standard picture read only when it is first drawn or measured.
class StandardIconEngine : public QIconEngine {
public:
    explicit StandardIconEngine(QStyle::StandardPixmap which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        base().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return base().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return base().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return base().availableSizes(mode, state);
    }
    bool isNull() override { return base().isNull(); }
    QIconEngine *clone() const override { return new StandardIconEngine(m_which); }
    QString key() const override { return QStringLiteral("StandardIconEngine"); }

private:
    QIcon base() const { return decodedIcon(m_which); }

    QStyle::StandardPixmap m_which;
};

// Draws the style's picture afresh for the colours in force whenever it is asked for.
class SchemeIconEngine : public QIconEngine {
public:
    explicit SchemeIconEngine(QIcon base) : m_base(std::move(base)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return forScheme(m_base.pixmap(size, 1.0, mode, state), mode);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new SchemeIconEngine(m_base); }
    QString key() const override { return QStringLiteral("SchemeIconEngine"); }

private:
    QIcon m_base;
};

// The focus frame: the highlight colour where it stands out from the background, else
// its nearest shade that does; on a selected cell the selection's text colour.
// `inside`: a colour the frame also borders (the fill of a scroll area's view).
QColor focusColour(const QStyleOption *option, const QColor &background, const QColor &inside = QColor())
{
    const QPalette &pal = option->palette;
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    if (background.isValid() && background == highlight)
        return pal.color(QPalette::Active, QPalette::HighlightedText);
    QList<QColor> behind{pal.color(QPalette::Window), pal.color(QPalette::Base), pal.color(QPalette::Button)};
    if (background.isValid())
        behind = {background};
    if (inside.isValid())
        behind << inside;
    return readableOn(highlight, behind, 3.0);
}

// Two pixels wide, inside the rectangle.
void drawFocusFrame(QPainter *painter, const QRect &rect, const QColor &colour)
{
    if (rect.width() < 4 || rect.height() < 4)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 1));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->drawRect(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}

} // namespace

SchemeStyle::SchemeStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void SchemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (element == PE_FrameFocusRect) {
        // Fusion draws it faintly and only after Tab; here it is the focus mark.
        QColor background;
        if (const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option))
            background = focus->backgroundColor;
        drawFocusFrame(painter, option->rect, focusColour(option, background));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SchemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (!(option->state & State_HasFocus))
        return;
    // A list, grid or text with the focus: its frame in the focus colour, standing out
    // from the window and from what the view is filled with. A push button
    // (which Fusion marks only after Tab): a frame inside its edge.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget); area && element == CE_ShapedFrame) {
        const QWidget *view = area->viewport();
        drawFocusFrame(painter, option->rect,
                       focusColour(option, QColor(), view->palette().color(view->backgroundRole())));
    }
    else if (element == CE_PushButton)
        drawFocusFrame(painter, option->rect.adjusted(2, 2, -2, -2), focusColour(option, QColor()));
}

void SchemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // Fusion marks a drop-down list's focus only after Tab.
    if (control == CC_ComboBox && (option->state & State_HasFocus)) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            QStyleOptionComboBox marked(*combo);
            marked.state |= State_KeyboardFocusChange;
            QProxyStyle::drawComplexControl(control, &marked, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void SchemeStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *calendar = qobject_cast<QCalendarWidget *>(widget)) {
        calendar->installEventFilter(this);
        colourWeekdays(calendar);
    }
}

void SchemeStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QCalendarWidget *>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool SchemeStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        if (auto *calendar = qobject_cast<QCalendarWidget *>(watched))
            colourWeekdays(calendar);
    return QProxyStyle::eventFilter(watched, event);
}

void SchemeStyle::colourWeekdays(QCalendarWidget *calendar)
{
    // Day numbers lie on the base colour, the weekday names on the alternate one.
    const QPalette &pal = calendar->palette();
    const QColor red = readableOn(kWeekend, {pal.color(QPalette::Base), pal.color(QPalette::AlternateBase)}, 4.5);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        QTextCharFormat format = calendar->weekdayTextFormat(Qt::DayOfWeek(day));
        if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().color() == red)
            continue;
        format.setForeground(red);
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), format);
    }
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    // One icon per picture, shared by every button that shows it.
    static QHash<int, QIcon> icons;
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), QIcon(new StandardIconEngine(which)));
    return *it;
}

QIcon schemeIcon(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> icons;
    auto it = icons.find(int(which));
    if (it == icons.end())
        it = icons.insert(int(which), QIcon(new SchemeIconEngine(standardIcon(which))));
    return *it;
}

} // namespace platform
