#pragma once

#include <QIcon>
#include <QProxyStyle>

class QCalendarWidget;

namespace platform {

// The style of the colour schemes: Fusion, which draws every control from the palette,
// and what the palette does not reach made to follow it: the weekends of calendars (the
// weekdays given a colour of their own) are red in the shade that reads on the calendar's
// background, again whenever its palette changes.
class SchemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    SchemeStyle();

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
