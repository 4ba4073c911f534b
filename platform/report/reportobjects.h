#pragma once

#include "platform/report/displayformat.h"

#include <QImage>
#include <QVariant>
#include <algorithm>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <vector>

namespace platform {

// Colours as the templates store them: 0x00BBGGRR; clNone is no colour at all.
constexpr int clNone = 0x1FFFFFFF;
constexpr int clBlack = 0x000000;
constexpr int clWhite = 0xFFFFFF;
constexpr int clRed = 0x0000FF;
QColor toQColor(int reportColor); // invalid for clNone and system colours
int fromRgb(int r, int g, int b);

// Font style bits.
enum ReportFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Frame sides.
enum ReportFrameSide { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

struct ReportFont {
    QString name = QStringLiteral("Arial");
    int height = -13; // pixels at 96 dpi; negative: the character height
    int color = clBlack;
    int style = 0;    // ReportFontStyle bits

    double pointSize() const { return (height < 0 ? -height : height) * 72.0 / 96.0; }
    void setPointSize(double pt) { height = -int(pt * 96.0 / 72.0 + 0.5); }
    bool operator==(const ReportFont &) const = default;
};

struct ReportFrame {
    int sides = 0; // ReportFrameSide bits
    int color = clBlack;
    double width = 1;
    bool operator==(const ReportFrame &) const = default;
};

enum class HAlign { Left = 0, Right = 1, Center = 2, Block = 3 };
enum class VAlign { Top = 0, Bottom = 1, Center = 2 };

class ReportPage;
class ReportBand;
class BandPrinting;

// An object of a template: page, band or view. Positions and sizes are in pixels at
// 96 dpi, a view's relative to its band. The objects are reached from scripts under
// their names, with the properties named as in the templates (Text, Visible, Color,
// Font.Style, DisplayFormat.FormatStr, ...).
class ReportComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name CONSTANT)
    Q_PROPERTY(double Left READ left WRITE setLeft)
    Q_PROPERTY(double Top READ top WRITE setTop)
    Q_PROPERTY(double Width READ width WRITE setWidth)
    Q_PROPERTY(double Height READ height WRITE setHeight)
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
public:
    enum class Kind { Page, Band, Memo, Line, Shape, Picture, Subreport };

    virtual Kind kind() const = 0;
    // The element name of the template format ("TfrxMemoView", ...).
    virtual QString typeName() const = 0;
    // A deep copy (children included), without parent.
    virtual ReportComponent *clone() const = 0;

    QString name() const { return objectName(); }
    double left() const { return m_rect.left(); }
    double top() const { return m_rect.top(); }
    double width() const { return m_rect.width(); }
    double height() const { return m_rect.height(); }
    QRectF rect() const { return m_rect; }
    void setLeft(double v) { changing(); m_rect.moveLeft(v); }
    void setTop(double v) { changing(); m_rect.moveTop(v); }
    void setWidth(double v) { changing(); m_rect.setWidth(v); }
    void setHeight(double v) { changing(); m_rect.setHeight(v); }
    void setRect(const QRectF &r) { changing(); m_rect = r; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { changing(); m_visible = v; }
    // Counts the changes of what a view's printed items share (frame, format, alignment).
    quint32 lookRevision() const { return m_lookRevision; }

    // Names of the script functions run before and after the object prints
    // (OnBeforePrint, OnAfterPrint). What a script changes of a band or view for one
    // printing (text, visibility, colour, font, size, ...) comes back after it prints.
    const QString &onBeforePrint() const { return m_onBeforePrint; }
    void setOnBeforePrint(const QString &f) { m_onBeforePrint = f; }
    const QString &onAfterPrint() const { return m_onAfterPrint; }
    void setOnAfterPrint(const QString &f) { m_onAfterPrint = f; }

    ReportComponent *parentComponent() const { return m_parent; }
    const QList<ReportComponent *> &childComponents() const { return m_children; }
    void addChild(ReportComponent *child); // takes ownership

protected:
    void copyBaseTo(ReportComponent *other) const;
    // Before every change of what a printing puts back: the band printing now records
    // what the object was, once. `look` counts a change of the look.
    void changing(bool look = false);

private:
    friend class BandPrinting;
    friend class ReportBand;
    QRectF m_rect;
    bool m_visible = true;
    QString m_onBeforePrint;
    QString m_onAfterPrint;
    ReportComponent *m_parent = nullptr;
    QList<ReportComponent *> m_children;
    ReportBand *m_owner = nullptr; // the band whose printing puts it back: itself or its parent
    quint32 m_recordedIn = 0;      // the printing that holds what it was
    quint32 m_lookRevision = 0;
};

class ReportPage : public ReportComponent {
    Q_OBJECT
public:
    Kind kind() const override { return Kind::Page; }
    QString typeName() const override { return QStringLiteral("TfrxReportPage"); }
    ReportComponent *clone() const override;

    // Paper and margins in millimetres.
    double paperWidth = 210;
    double paperHeight = 297;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    bool landscape = false;
    bool titleBeforeHeader = true;

    QList<ReportBand *> bands() const;
};

enum class BandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    MasterData,
    DetailData,
    SubdetailData,
    GroupHeader,
    GroupFooter,
    Header, // column titles of the data band below it
    Footer, // after the last row of the data band above it
    Child,  // printed after the band that names it as its Child
};

class ReportBand : public ReportComponent {
    Q_OBJECT
public:
    explicit ReportBand(BandType type) : m_type(type) { m_owner = this; }
    Kind kind() const override { return Kind::Band; }
    QString typeName() const override;
    ReportComponent *clone() const override;
    BandType bandType() const { return m_type; }
    bool isDataBand() const
    {
        return m_type == BandType::MasterData || m_type == BandType::DetailData
            || m_type == BandType::SubdetailData;
    }

    QString dataSetName; // data bands: the report name of the dataset
    int rowCount = 0;    // data bands without a dataset: rows to print
    QString condition;   // group header: the expression whose change starts a group
    bool startNewPage = false;
    bool stretched = false;        // grows to its tallest view
    QString childName;             // the child band printed after this one
    bool printChildIfInvisible = false;
    bool reprintOnNewPage = false; // data header: again at the top of each page of its rows
    bool printOnFirstPage = true;  // page header and footer
    bool printOnLastPage = true;   // page footer

private:
    friend class ReportComponent;
    friend class BandPrinting;
    BandType m_type;
    BandPrinting *m_printing = nullptr; // the innermost printing of the band
};

// A view on a band: memo, line, shape, picture or sub-report.
class ReportView : public ReportComponent {
    Q_OBJECT
    Q_PROPERTY(int Color READ color WRITE setColor)
public:
    // Whether the view moves down by the growth of a stretched view above it.
    enum class Shift { Always, Never };
    Shift shift = Shift::Always;

    int color() const { return m_color; }
    void setColor(int c) { changing(); m_color = c; }
    const ReportFrame &frame() const { return m_frame; }
    ReportFrame &editFrame() { changing(true); return m_frame; }
    ReportBand *band() const;

protected:
    void copyViewTo(ReportView *other) const;

private:
    friend class BandPrinting;
    int m_color = clNone;
    ReportFrame m_frame;
};

class MemoView;

// The Font of a text box as scripts see it.
class ReportFontObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ fontName WRITE setFontName)
    Q_PROPERTY(double Size READ size WRITE setSize)
    Q_PROPERTY(int Height READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(int Color READ fontColor WRITE setFontColor)
    Q_PROPERTY(int Style READ style WRITE setStyle)
public:
    explicit ReportFontObject(MemoView *memo);
    QString fontName() const;
    void setFontName(const QString &v);
    double size() const;
    void setSize(double v);
    int fontHeight() const;
    void setFontHeight(int v);
    int fontColor() const;
    void setFontColor(int v);
    int style() const;
    void setStyle(int v);

private:
    MemoView *m_memo;
};

// The DisplayFormat of a text box as scripts see it.
class DisplayFormatObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Kind READ formatKind WRITE setFormatKind)
    Q_PROPERTY(QString FormatStr READ formatStr WRITE setFormatStr)
public:
    explicit DisplayFormatObject(MemoView *memo);
    int formatKind() const;
    void setFormatKind(int v);
    QString formatStr() const;
    void setFormatStr(const QString &v);

private:
    MemoView *m_memo;
};

// A text box. Its text may hold expressions in [...], each replaced by its value
// written by the display format.
class MemoView : public ReportView {
    Q_OBJECT
    Q_PROPERTY(QVariant Text READ textValue WRITE setTextValue)
    Q_PROPERTY(QObject *Font READ fontObject CONSTANT)
    Q_PROPERTY(QObject *DisplayFormat READ displayFormatObject CONSTANT)
    Q_PROPERTY(int HAlign READ hAlignValue WRITE setHAlignValue)
    Q_PROPERTY(int VAlign READ vAlignValue WRITE setVAlignValue)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
public:
    MemoView();
    Kind kind() const override { return Kind::Memo; }
    QString typeName() const override { return QStringLiteral("TfrxMemoView"); }
    ReportComponent *clone() const override;

    const QString &text() const { return m_text; }
    void setText(const QString &t) { changing(); m_text = t; }
    const ReportFont &font() const { return m_font; }
    ReportFont &editFont() { changing(); return m_font; }
    const DisplayFormat &displayFormat() const { return m_format; }
    DisplayFormat &editDisplayFormat() { changing(true); return m_format; }
    void setDisplayFormat(const DisplayFormat &f) { changing(true); m_format = f; }
    HAlign hAlign() const { return m_hAlign; }
    void setHAlign(HAlign a) { changing(true); m_hAlign = a; }
    VAlign vAlign() const { return m_vAlign; }
    void setVAlign(VAlign a) { changing(true); m_vAlign = a; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool w) { changing(true); m_wordWrap = w; }
    bool allowExpressions() const { return m_allowExpressions; }
    void setAllowExpressions(bool a) { m_allowExpressions = a; }
    double gapX = 2;
    double gapY = 1;
    // DontStretch keeps the height; ActualHeight fits it to the text (never below the
    // design height); MaxHeight fits it to the text and then takes the band's height
    // after the band stretched.
    enum class Stretch { DontStretch, ActualHeight, MaxHeight };
    Stretch stretch = Stretch::DontStretch;
    // The number under which the script host printing the box keeps its compiled text;
    // the host checks that it is the box's before taking it.
    mutable int compiledSlot = -1;

    // Scripts: a number written into Text is in the general format, a date in the
    // short date format.
    QVariant textValue() const { return m_text; }
    void setTextValue(const QVariant &v);
    QObject *fontObject() const { return m_fontObject; }
    QObject *displayFormatObject() const { return m_formatObject; }
    int hAlignValue() const { return int(m_hAlign); }
    void setHAlignValue(int v) { setHAlign(HAlign(std::clamp(v, 0, 3))); }
    int vAlignValue() const { return int(m_vAlign); }
    void setVAlignValue(int v) { setVAlign(VAlign(std::clamp(v, 0, 2))); }

private:
    friend class BandPrinting;
    QString m_text;
    ReportFont m_font;
    DisplayFormat m_format;
    HAlign m_hAlign = HAlign::Left;
    VAlign m_vAlign = VAlign::Top;
    bool m_wordWrap = true;
    bool m_allowExpressions = true;
    ReportFontObject *m_fontObject;
    DisplayFormatObject *m_formatObject;
};

// A line from (Left, Top) to (Left + Width, Top + Height), drawn with the frame's
// colour and width; without Diagonal it is horizontal or vertical.
class LineView : public ReportView {
    Q_OBJECT
public:
    Kind kind() const override { return Kind::Line; }
    QString typeName() const override { return QStringLiteral("TfrxLineView"); }
    ReportComponent *clone() const override;
    bool diagonal = false;
};

class ShapeView : public ReportView {
    Q_OBJECT
public:
    enum class Shape { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };
    Kind kind() const override { return Kind::Shape; }
    QString typeName() const override { return QStringLiteral("TfrxShapeView"); }
    ReportComponent *clone() const override;
    Shape shape = Shape::Rectangle;
};

class PictureView : public ReportView {
    Q_OBJECT
public:
    Kind kind() const override { return Kind::Picture; }
    QString typeName() const override { return QStringLiteral("TfrxPictureView"); }
    ReportComponent *clone() const override;
    QImage picture;
    bool stretched = true;
    bool keepAspectRatio = true;
    bool center = false;
};

// Prints the bands of another page of the template at its place, after its band.
class SubreportView : public ReportView {
    Q_OBJECT
public:
    Kind kind() const override { return Kind::Subreport; }
    QString typeName() const override { return QStringLiteral("TfrxSubreport"); }
    ReportComponent *clone() const override;
    QString pageName;
};

// One printing of a band. What a script changes of the band or of its views while it
// prints (text, visibility, colour, font, format, alignment, size, ...) comes back when
// the printing ends: the first change of each object records what the object was, and
// close() puts back what was recorded. Printings of one band may nest.
class BandPrinting {
public:
    explicit BandPrinting(ReportBand *band);
    ~BandPrinting() { close(); }
    BandPrinting(const BandPrinting &) = delete;
    BandPrinting &operator=(const BandPrinting &) = delete;
    void close();

private:
    friend class ReportComponent;
    struct State {
        ReportComponent *object = nullptr;
        QRectF rect;
        bool visible = true;
        int color = clNone;
        ReportFrame frame;
        QString text;
        ReportFont font;
        DisplayFormat format;
        HAlign hAlign = HAlign::Left;
        VAlign vAlign = VAlign::Top;
        bool wordWrap = true;
    };
    void record(ReportComponent *c);
    static void putBack(const State &st);

    ReportBand *m_band;
    BandPrinting *m_outer;
    quint32 m_serial;
    bool m_open = true;
    std::vector<State> m_recorded;
};

// A whole template: its script and its pages (the owner of every object).
class ReportTemplate : public QObject {
    Q_OBJECT
public:
    ReportTemplate() = default;
    ReportTemplate *clone() const;

    QString scriptLanguage = QStringLiteral("JScript");
    QString scriptText;
    // Runs the report twice; scripts see Engine.FinalPass false in the first run, whose
    // pages are dropped, and keep their variables into the final one.
    bool doublePass = false;
    QList<ReportPage *> pages;

    void addPage(ReportPage *page); // takes ownership
    ReportPage *findPage(const QString &name) const;
    // Every page, band and view, depth first in template order.
    QList<ReportComponent *> allObjects() const;
    ReportComponent *findObject(const QString &name) const;
};

} // namespace platform
