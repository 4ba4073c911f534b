/*
 * Implements the prepared-page types: a field-by-field comparison of looks, one shared default
 * look, the paper size in pixels, and searches over the printed texts. Drawing is handed to a new
 * PageRenderer on each call.
 */
#include "platform/report/preparedreport.h"

#include "platform/report/pagerenderer_p.h"

namespace platform {

namespace {

// There are 96 pixels per 25.4 mm, so an A4 width of 210 mm becomes about 793.7 pixels.
constexpr double kPxPerMm = 96.0 / 25.4;

} // namespace

bool PreparedItem::Look::operator==(const Look &o) const
{
    // Every field takes part, the picture included, so two looks compare equal only when an item
    // would draw the same with either.
    return frame == o.frame && format == o.format && hAlign == o.hAlign && vAlign == o.vAlign
        && wordWrap == o.wordWrap && gapX == o.gapX && gapY == o.gapY && shape == o.shape && picture == o.picture
        && stretched == o.stretched && keepAspectRatio == o.keepAspectRatio && center == o.center;
}

const std::shared_ptr<const PreparedItem::Look> &PreparedItem::defaultLook()
{
    // This look is built once, on the first call. Every item that is not given a look of its own
    // points to this same object.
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
    // textsOf() goes through every page via textItems() and matches names without regard to case.
    // A name that never printed gives an empty list.
    for (const PreparedText &t : textItems())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            out.append(t);
    return out;
}

void PreparedReport::renderPage(int index, QPainter &painter, const QRectF &target) const
{
    // An index out of range draws nothing. Each call builds a new renderer, so text measurements
    // are not kept from one page to the next.
    if (index >= 0 && index < pageCount())
        PageRenderer(painter).render(pages[index], target);
}

} // namespace platform
