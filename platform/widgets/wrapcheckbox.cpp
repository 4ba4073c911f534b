/*
 * A check box whose caption word-wraps. The style draws only the indicator, while the widget
 * measures and paints the caption itself in the area to the indicator's right. The
 * height-for-width policy lets layouts ask how tall the box must be for a given width.
 */
#include "platform/widgets/wrapcheckbox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform {

namespace {

// Shared by measuring and painting, so the height reported matches the text drawn.
constexpr int kWrapFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

WrapCheckBox::WrapCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapCheckBox::indicatorSpace() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

QRect WrapCheckBox::captionRect(const QRect &within) const
{
    return within.adjusted(indicatorSpace(), 0, 0, 0);
}

int WrapCheckBox::heightForWidth(int width) const
{
    // The 10000-pixel height keeps the bound from limiting the wrap. The result is at least the
    // indicator's height, plus 4 pixels.
    const QRect text = fontMetrics().boundingRect(captionRect(QRect(0, 0, width, 10000)), kWrapFlags, this->text());
    return std::max(text.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)) + 4;
}

QSize WrapCheckBox::sizeHint() const
{
    // About three short lines wide, as the captions of this kind are sentences.
    const int width = indicatorSpace() + std::min(fontMetrics().horizontalAdvance(text()), 40 * fontMetrics().averageCharWidth());
    return QSize(width, heightForWidth(width));
}

QSize WrapCheckBox::minimumSizeHint() const
{
    const int width = indicatorSpace() + 10 * fontMetrics().averageCharWidth();
    return QSize(width, heightForWidth(width));
}

void WrapCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The text is cleared so the style draws the indicator alone and the wrapped caption is not
    // drawn twice.
    option.text.clear();
    p.drawControl(QStyle::CE_CheckBox, option);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(captionRect(rect()), kWrapFlags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the wrapped text's actual bounds, widened by one pixel on each
        // side.
        focus.rect = p.boundingRect(captionRect(rect()), kWrapFlags, text()).adjusted(-1, 0, 1, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrapCheckBox::hitButton(const QPoint &pos) const
{
    // The whole widget is clickable, including wrapped caption lines outside the style's own label
    // area.
    return rect().contains(pos);
}

} // namespace platform
