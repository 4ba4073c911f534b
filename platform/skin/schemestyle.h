#pragma once

#include <QIcon>
#include <QProxyStyle>

class QCalendarWidget;

namespace platform {

// The style of the colour schemes: Fusion, which draws every control from the palette,
// and what the palette does not reach made to follow it: the weekends of calendars (the
// weekdays given a colour of their own) are red in the shade that reads on the calendar's
// background, again whenever its palette changes. The control with the keyboard focus is
// always marked, however the focus came to it: a frame in the highlight colour (in the
// shade that stands out from the background) round a button, box or caption, round the
// current cell and round the frame of a list, grid or text.
class SchemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    SchemeStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void colourWeekdays(QCalendarWidget *calendar);
};

// One of the style's standard pictures, as the application's style draws it: one icon
// per picture, shared, whose picture files are read once, when it is first drawn.
QIcon standardIcon(QStyle::StandardPixmap which);

// One of the style's standard pictures that follows the colour scheme: on a scheme with
// light text on dark buttons, a black-and-white pictogram drawn in black is drawn in the
// button text colour instead (its white parts in the colour of edit fields), so it reads
// on the button. Coloured pictures and light schemes keep the picture as it is.
QIcon schemeIcon(QStyle::StandardPixmap which);

} // namespace platform
