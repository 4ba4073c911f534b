/*
 * A card widget that paints a bulb picture at (10, 10), a single-line heading in its own font to
 * the right of the picture, and a word-wrapped text below both, clipped to textRect. The picture
 * is drawn and masked once, in the constructor. The heading's vertical centre is fixed from the
 * picture's height. Each setter stores its value, keeps the accessible name or description in
 * step, and schedules a repaint; setText then calls the virtual Change, which emits OnChange.
 */
#include "desk/tipbox.h"

#include "platform/widgets/accessibility.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The card's picture: a light bulb, 30 by 42 pixels, on a transparent background.
QPixmap tipPicture()
{
    // Premultiplied ARGB filled with transparent, so every pixel the painter does not touch stays
    // clear.
    QImage image(30, 42, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Rays.
    p.setPen(QPen(QColor(0xf2, 0xb7, 0x05), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 1), QPointF(15, 3.5));
    p.drawLine(QPointF(3, 5), QPointF(5, 7));
    p.drawLine(QPointF(27, 5), QPointF(25, 7));
    // Glass.
    QRadialGradient glow(QPointF(12, 12), 13);
    glow.setColorAt(0, QColor(0xff, 0xfb, 0xd6));
    glow.setColorAt(1, QColor(0xff, 0xc9, 0x2e));
    QPainterPath glass;
    // The outline runs from the left of the neck at y 27.5 out to the widest point (x 5 to 25 at y
    // 15), over the top at y 5.5 and back to the right of the neck. closeSubpath then joins the
    // neck straight across.
    glass.moveTo(10.5, 27.5);
    glass.cubicTo(10.5, 22, 5, 20, 5, 15);
    glass.cubicTo(5, 9, 9.5, 5.5, 15, 5.5);
    glass.cubicTo(20.5, 5.5, 25, 9, 25, 15);
    glass.cubicTo(25, 20, 19.5, 22, 19.5, 27.5);
    glass.closeSubpath();
    p.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 1.2));
    p.setBrush(glow);
    p.drawPath(glass);
    // Filament.
    p.setPen(QPen(QColor(0xc0, 0x5a, 0x00), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(12.5, 27), QPointF(12.5, 18), QPointF(14, 15.5), QPointF(16, 15.5),
                              QPointF(17.5, 18), QPointF(17.5, 27)}));
    // Screw base and contact.
    p.setPen(QPen(QColor(0x4f, 0x58, 0x62), 1));
    p.setBrush(QColor(0xb9, 0xc2, 0xcc));
    // The base spans x 10 to 20 and y 28 to 36, just under the neck at 27.5. The two slanted lines
    // across it are the screw threads.
    p.drawRoundedRect(QRectF(10, 28, 10, 8), 1.5, 1.5);
    p.drawLine(QPointF(10.5, 30.5), QPointF(19.5, 31.5));
    p.drawLine(QPointF(10.5, 33), QPointF(19.5, 34));
    p.setBrush(QColor(0x4f, 0x58, 0x62));
    // The contact ends at y 39.5, inside the picture's 42-pixel height.
    p.drawRoundedRect(QRectF(12.5, 36.5, 5, 3), 1.2, 1.2);
    return QPixmap::fromImage(image);
}

} // namespace

TCustomTipBox::TCustomTipBox(QWidget *owner) : QWidget(owner)
{
    setFocusPolicy(Qt::NoFocus);
    m_picture = tipPicture();
    const QImage image = m_picture.toImage();
    // Nothing is drawn at the bottom-left pixel (0, 41), so its colour is the transparent fill.
    // The mask hides every pixel of that colour.
    m_picture.setMask(m_picture.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
    m_capFont = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    // This is the picture's vertical middle in widget space: 42 / 2 + 10 = 31, since the picture
    // is drawn at y 10.
    m_captionCentre = m_picture.height() / 2 + 10;
    // At this point m_caption still holds its default from the member initialiser.
    setAccessibleName(m_caption);
    platform::setAccessibleRole(this, QAccessible::StaticText);
    resize(240, 140);
}

TCustomTipBox::~TCustomTipBox() = default;

void TCustomTipBox::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void TCustomTipBox::setText(const QString &text)
{
    m_text = text;
    setAccessibleDescription(text);
    update();
    Change();
}

void TCustomTipBox::setCapFont(const QFont &font)
{
    m_capFont = font;
    update();
}

void TCustomTipBox::setBorder(bool border)
{
    m_border = border;
    update();
}

QRect TCustomTipBox::textRect() const
{
    // The rectangle keeps 10-pixel side margins and 10 pixels free at the bottom, and its top sits
    // below the picture (10 + 42 = 52, plus 8). At the default 240 by 140 it is (10, 60, 220, 70).
    // std::max keeps the width and height at 0 on a card smaller than 20 by 70.
    return QRect(10, 60, std::max(0, width() - 20), std::max(0, height() - 70));
}

void TCustomTipBox::Change()
{
    emit OnChange();
}

void TCustomTipBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect card = rect();
    p.setBrush(palette().color(QPalette::Base));
    // With a border, the brush fills the rectangle while the pen outlines it, and adjusting by -1
    // keeps the one-pixel outline inside the widget. Without a border, only the fill is painted.
    if (m_border) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(card.adjusted(0, 0, -1, -1));
    } else {
        p.fillRect(card, p.brush());
    }
    p.drawPixmap(10, 10, m_picture);
    p.setBrush(Qt::NoBrush);

    p.setFont(m_capFont);
    p.setPen(palette().color(QPalette::Text));
    // This centres the heading's line box on m_captionCentre: with a 19-pixel font height, top =
    // 31 - 9 = 22. The x of 50 clears the picture, which ends at x 40.
    const int top = m_captionCentre - p.fontMetrics().height() / 2;
    p.drawText(QRect(50, top, std::max(0, width() - 50), p.fontMetrics().height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);

    p.setFont(font());
    const QRect area = textRect();
    // The clip keeps any wrapped lines below textRect's bottom out of the lower margin.
    p.setClipRect(area);
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}
