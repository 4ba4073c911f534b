#pragma once

#include "platform/report/preparedreport.h"
#include "platform/report/textmeasure_p.h"

class QPainter;

namespace platform {

// Draws prepared pages with one painter, which must be active. It remembers how the texts
// it drew measure: one renderer for all the pages of a report measures each text once.
class PageRenderer {
public:
    explicit PageRenderer(QPainter &painter);

    // Draws the page into `target` (device coordinates of the painter), scaled to fit.
    void render(const PreparedPage &page, const QRectF &target);

private:
    void drawText(const PreparedItem &it);
    void drawLine(const QTextLine &line, const QRectF &inner, const PreparedItem::Look &look);

    QPainter &m_painter;
    TextMeasure m_measure;
    const ReportFont *m_font = nullptr; // of the painter, while no clip is saved over it
};

} // namespace platform
