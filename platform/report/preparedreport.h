#pragma once

#include "platform/report/reportobjects.h"

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace platform {

// One printed object on a prepared page. Positions are in pixels at 96 dpi from the
// top-left corner of the paper. What seldom changes from row to row is in its look, which
// the items printed from one view share.
struct PreparedItem {
    enum class Kind : quint8 { Text, Line, Shape, Picture };
    struct Look {
        ReportFrame frame;
        // Text
        DisplayFormat format;
        HAlign hAlign = HAlign::Left;
        VAlign vAlign = VAlign::Top;
        bool wordWrap = true;
        double gapX = 2;
        double gapY = 1;
        // Shape
        ShapeView::Shape shape = ShapeView::Shape::Rectangle;
        // Picture
        QImage picture;
        bool stretched = true;
        bool keepAspectRatio = true;
        bool center = false;

        bool operator==(const Look &o) const;
    };

    Kind kind = Kind::Text;
    bool dayValue = false; // the value is a day number: a date, a time of day or both
    int color = clNone; // fill
    QString name;       // the template object it comes from
    QRectF rect;        // a line runs from its top-left to its bottom-right corner
    std::shared_ptr<const Look> look = defaultLook();

    // Text
    QString text;
    std::optional<double> value; // the number printed when the text is one numeric expression
    ReportFont font;

    static const std::shared_ptr<const Look> &defaultLook();
};

struct PreparedPage {
    double paperWidth = 210; // mm
    double paperHeight = 297;
    bool landscape = false;
    QMarginsF margins; // mm, inside which the bands are laid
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
    QString documentName; // the name a print job and a saved file take


    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }
    void clear()
    {
        pages.clear();
        documentName.clear();
    }

    // Every text item, page by page in print order.
    QList<PreparedText> textItems() const;
    // The text items printed from the template object of that name.
    QList<PreparedText> textsOf(const QString &name) const;

    // Draws a page into `target` (device coordinates of the painter), scaled to fit.
    void renderPage(int index, QPainter &painter, const QRectF &target) const;
};

} // namespace platform
