#include "platform/report/preparedreport.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace platform {

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

QPen framePen(const ReportFrame &f)
{
    QColor c = toQColor(f.color);
    if (!c.isValid())
        return QPen(Qt::NoPen);
    QPen pen(c);
    pen.setWidthF(f.width);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

QFont qfont(const ReportFont &f, const QPainter &painter)
{
    QFont font(f.name);
    // The painter works in 96-dpi pixels; the font size is taken at the device's dpi.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(f.pointSize() * 96.0 / (dpi > 0 ? dpi : 96));
    font.setBold(f.style & fsBold);
    font.setItalic(f.style & fsItalic);
    font.setUnderline(f.style & fsUnderline);
    font.setStrikeOut(f.style & fsStrikeOut);
    return font;
}

// The sides of a frame as one stroke.
void drawFrame(QPainter &p, const QRectF &r, const ReportFrame &f)
{
    if (!f.sides)
        return;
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
    p.setPen(framePen(f));
    p.drawLines(lines, n);
}

void drawText(QPainter &p, const PreparedItem &it)
{
    const QColor fill = toQColor(it.color);
    if (fill.isValid())
        p.fillRect(it.rect, fill);
    const PreparedItem::Look &look = *it.look;
    if (!it.text.isEmpty()) {
        int flags = 0;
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
        if (look.wordWrap)
            flags |= Qt::TextWordWrap;
        p.save();
        p.setClipRect(it.rect, Qt::IntersectClip);
        p.setFont(qfont(it.font, p));
        QColor fc = toQColor(it.font.color);
        p.setPen(fc.isValid() ? fc : QColor(Qt::black));
        p.drawText(it.rect.adjusted(look.gapX, look.gapY, -look.gapX, -look.gapY), flags, it.text);
        p.restore();
    }
    drawFrame(p, it.rect, look.frame);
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

bool PreparedItem::Look::operator==(const Look &o) const
{
    return frame == o.frame && format == o.format && hAlign == o.hAlign && vAlign == o.vAlign
        && wordWrap == o.wordWrap && gapX == o.gapX && gapY == o.gapY && shape == o.shape && picture == o.picture
        && stretched == o.stretched && keepAspectRatio == o.keepAspectRatio && center == o.center;
}

const std::shared_ptr<const PreparedItem::Look> &PreparedItem::defaultLook()
{
    static const std::shared_ptr<const Look> look = std::make_shared<const Look>();
    return look;
}

QSizeF PreparedPage::sizePixels() const
{
    return QSizeF(paperWidth * kPxPerMm, paperHeight * kPxPerMm);
}

QList<PreparedText> PreparedReport::textItems() const
{
    QList<PreparedText> out;
    for (int i = 0; i < pageCount(); ++i)
        for (const PreparedItem &it : pages[i].items)
            if (it.kind == PreparedItem::Kind::Text)
                out.append({i, it.name, it.text, it.rect});
    return out;
}

QList<PreparedText> PreparedReport::textsOf(const QString &name) const
{
    QList<PreparedText> out;
    for (const PreparedText &t : textItems())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            out.append(t);
    return out;
}

void PreparedReport::renderPage(int index, QPainter &p, const QRectF &target) const
{
    if (index < 0 || index >= pageCount())
        return;
    const PreparedPage &page = pages[index];
    const QSizeF size = page.sizePixels();
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / size.width(), target.height() / size.height());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem &it : page.items) {
        switch (it.kind) {
        case PreparedItem::Kind::Text: drawText(p, it); break;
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
