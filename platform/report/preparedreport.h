#pragma once

#include "platform/report/reportobjects.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <vector>

class QPainter;

namespace platform {

// One printed object on a prepared page. Positions are in pixels at 96 dpi from the
// top-left corner of the paper.
struct PreparedItem {
    enum class Kind { Text, Line, Shape, Picture };
    Kind kind = Kind::Text;
    QString name; // the template object it comes from
    QRectF rect;
    int color = clNone; // fill
    ReportFrame frame;

    // Text
    QString text;
    QVariant value; // the number printed when the text is one numeric expression
    DisplayFormat format;
    ReportFont font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;

    // Line
    QLineF line;
    // Shape
    ShapeView::Shape shape = ShapeView::Shape::Rectangle;
    // Picture
    QImage picture;
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;
};

struct PreparedPage {
    double paperWidth = 210; // mm
    double paperHeight = 297;
    bool landscape = false;
    std::vector<PreparedItem> items;

    QSizeF sizePixels() const; // paper size in pixels at 96 dpi
};

// A text on a prepared page, for tests and searching.
struct PreparedText {
    int page = 0; // 0-based
    QString name;
    QString text;
    QRectF rect;
};

// The pages a report prepared.
class PreparedReport {
public:
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear() { pages.clear(); }

    // Every text item, page by page in print order.
    QList<PreparedText> textItems() const;
    // The text items printed from the template object of that name.
    QList<PreparedText> textsOf(const QString &name) const;

    // Draws a page into `target` (device coordinates of the painter), scaled to fit.
    void renderPage(int index, QPainter &painter, const QRectF &target) const;
};

} // namespace platform
