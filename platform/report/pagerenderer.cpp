#include "platform/report/pagerenderer_p.h"

#include <QPainter>
#include <QPen>

namespace platform {

namespace {

QPen framePen(const ReportFrame &f)
{
    QColor c = toQColor(f.color);
    if (!c.isValid())
        return QPen(Qt::NoPen);
    QPen pen(c);
    pen.setWidthF(f.width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The sides of a frame as one stroke; all four as a rectangle, whose mitred corners cover
// what the square caps of four lines do, in a few bytes of a PDF.
void drawFrame(QPainter &p, const QRectF &r, const ReportFrame &f)
{
    if (!f.sides)
        return;
    p.setPen(framePen(f));
    if (f.sides == (ftLeft | ftRight | ftTop | ftBottom) && r.width() > 0 && r.height() > 0) {
        p.drawRect(r);
        return;
    }
    QLineF lines[4];
    int n = 0;
    if (f.sides & ftLeft)
        lines[n++] = QLineF(r.topLeft(), r.bottomLeft());
    if (f.sides & ftRight)
        lines[n++] = QLineF(r.topRight(), r.bottomRight());
    if (f.sides & ftTop)
        lines[n++] = QLineF(r.topLeft(), r.topRight());
    if (f.sides & ftBottom)
        lines[n++] = QLineF(r.bottomLeft(), r.bottomRight());
    p.drawLines(lines, n);
}

// The text takes the pen of its frame in its own colour: the width of a pen does not show
// in text, and one pen for both spares a PDF a change of pen.
QPen textPen(const ReportFont &font, const ReportFrame &frame)
{
    QPen pen = framePen(frame);
    if (pen.style() == Qt::NoPen)
        pen = QPen();
    const QColor c = toQColor(font.color);
    pen.setColor(c.isValid() ? c : QColor(Qt::black));
    return pen;
}

int textFlags(const PreparedItem::Look &look)
{
    int flags = look.wordWrap ? int(Qt::TextWordWrap) : 0;
    switch (look.hAlign) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Block: flags |= Qt::AlignJustify; break;
    }
    switch (look.vAlign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    }
    return flags;
}

// A text that the painter would lay out as its line alone, left to right: not justified,
// not underlined or struck out, not starting with a space.
bool plainLine(const PreparedItem &it, Qt::LayoutDirection direction)
{
    return it.look->hAlign != HAlign::Block && !(it.font.style & (fsUnderline | fsStrikeOut))
        && !it.text.front().isSpace() && !it.text.isRightToLeft() && direction != Qt::RightToLeft;
}

void drawShape(QPainter &p, const PreparedItem &it)
{
    const QColor fill = toQColor(it.color);
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.setPen(framePen(it.look->frame));
    const QRectF r = it.rect;
    switch (it.look->shape) {
    case ShapeView::Shape::Rectangle: p.drawRect(r); break;
    case ShapeView::Shape::RoundRectangle: {
        const double rad = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, rad, rad);
        break;
    }
    case ShapeView::Shape::Ellipse: p.drawEllipse(r); break;
    case ShapeView::Shape::Triangle:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeView::Shape::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ShapeView::Shape::Diagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case ShapeView::Shape::Diagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
    }
    p.setBrush(Qt::NoBrush);
}

void drawPicture(QPainter &p, const PreparedItem &it)
{
    const QColor fill = toQColor(it.color);
    if (fill.isValid())
        p.fillRect(it.rect, fill);
    const PreparedItem::Look &look = *it.look;
    if (!look.picture.isNull()) {
        QRectF target = it.rect;
        const QSizeF img = look.picture.size();
        if (!look.stretched) {
            target.setSize(img);
        } else if (look.keepAspectRatio && img.width() > 0 && img.height() > 0) {
            const QSizeF scaled = img.scaled(it.rect.size(), Qt::KeepAspectRatio);
            target.setSize(scaled);
        }
        if (look.center)
            target.moveCenter(it.rect.center());
        p.save();
        p.setClipRect(it.rect, Qt::IntersectClip);
        p.drawImage(target, look.picture);
        p.restore();
    }
    drawFrame(p, it.rect, look.frame);
}

} // namespace

PageRenderer::PageRenderer(QPainter &painter) : m_painter(painter), m_measure(painter.device()) {}

// A text is cut at its box. The painter cuts a text whose lines leave the box less the
// gaps; one that stays there is cut here only when its ink may reach past the gaps, as
// every cut costs a PDF or a printer a drawing state of its own.
void PageRenderer::drawText(const PreparedItem &it)
{
    QPainter &p = m_painter;
    const QColor fill = toQColor(it.color);
    if (fill.isValid())
        p.fillRect(it.rect, fill);
    const PreparedItem::Look &look = *it.look;
    if (!it.text.isEmpty()) {
        TextMeasure::Text text = m_measure.text(it.font, it.text);
        const bool cut = !text.inkStaysInside(it.rect.width(), look.gapX, look.gapY);
        if (cut) { // restore() gives the painter its font back
            p.save();
            p.setClipRect(it.rect, Qt::IntersectClip);
            p.setFont(m_measure.deviceFontOf(it.font));
        } else if (!m_font || !(*m_font == it.font)) {
            p.setFont(m_measure.deviceFontOf(it.font));
            m_font = &it.font;
        }
        p.setPen(textPen(it.font, look.frame));
        const QRectF inner = it.rect.adjusted(look.gapX, look.gapY, -look.gapX, -look.gapY);
        if (!cut && plainLine(it, p.layoutDirection()))
            drawLine(text.layout(p.layoutDirection()).lineAt(0), inner, look);
        else
            p.drawText(inner, textFlags(look), it.text);
        if (cut)
            p.restore();
    }
    drawFrame(p, it.rect, look.frame);
}

// A text that stays on one line within its box, placed as the painter places it but laid
// out once for all the boxes that show it.
void PageRenderer::drawLine(const QTextLine &line, const QRectF &inner, const PreparedItem::Look &look)
{
    const double advance = line.horizontalAdvance();
    const double height = line.ascent() + line.descent();
    QPointF at = inner.topLeft();
    switch (look.hAlign) {
    case HAlign::Right: at.rx() += inner.width() - advance; break;
    case HAlign::Center: at.rx() += (inner.width() - advance) / 2; break;
    case HAlign::Left:
    case HAlign::Block: break;
    }
    switch (look.vAlign) {
    case VAlign::Bottom: at.ry() += inner.height() - height; break;
    case VAlign::Center: at.ry() += (inner.height() - height) / 2; break;
    case VAlign::Top: break;
    }
    line.draw(&m_painter, at);
}

void PageRenderer::render(const PreparedPage &page, const QRectF &target)
{
    QPainter &p = m_painter;
    const QSizeF size = page.sizePixels();
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / size.width(), target.height() / size.height());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setBrush(Qt::NoBrush);
    m_font = nullptr;
    for (const PreparedItem &it : page.items) {
        switch (it.kind) {
        case PreparedItem::Kind::Text: drawText(it); break;
        case PreparedItem::Kind::Line:
            p.setPen(framePen(it.look->frame));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case PreparedItem::Kind::Shape: drawShape(p, it); break;
        case PreparedItem::Kind::Picture: drawPicture(p, it); break;
        }
    }
    p.restore();
}

} // namespace platform
