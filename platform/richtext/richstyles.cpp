/*
 * Builds the two fixed style sheets that rich-text documents and views are made with. Each sheet
 * is a list of text styles, plus the same two paragraph styles for both. A run or paragraph refers
 * to a style by its position in the list, so list order is part of the format.
 */
#include "platform/richtext/richstyles.h"

namespace platform {
namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kMaroon(0x80, 0x00, 0x00);

// Sets only name, size, weight, slant and colour; font family and underline keep TextStyle's
// defaults.
TextStyle style(const char *name, qreal size, bool bold, bool italic, const QColor &color)
{
    TextStyle s;
    s.name = QString::fromUtf8(name);
    s.pointSize = size;
    s.bold = bold;
    s.italic = italic;
    s.color = color;
    return s;
}

// Index 0 is the left-aligned style, the default paraStyle of addParagraph; index 1 centres.
QList<ParaStyle> plainAndCentered()
{
    ParaStyle plain;
    plain.name = QStringLiteral("Paragraph Style");
    ParaStyle centered;
    centered.name = QStringLiteral("Centered");
    centered.alignment = Qt::AlignHCenter;
    return {plain, centered};
}

} // namespace

RichStyles waybillStyles()
{
    RichStyles s;
    // Position is the style number: "Red_Bold" is 3 here, so inserting or reordering renumbers
    // every run that uses a later style.
    s.textStyles = {
        style("Normal text", 8, false, false, kBlack),
        style("Green_Bold", 8, true, false, kGreen),
        style("Big_Blue_Bold", 9, true, false, kBlue),
        style("Red_Bold", 8, true, false, kRed),
        style("Normal Italic", 8, false, true, kBlack),
        style("Normal Gray", 8, false, false, kGray),
        style("Big_Red_Bold", 9, true, false, kRed),
        style("Blue_Italic", 9, false, true, kBlue),
        style("Big_Purple_Bold", 9, true, false, kPurple),
        style("Big_Green_Bold", 9, true, false, kGreen),
    };
    s.paraStyles = plainAndCentered();
    return s;
}

RichStyles questionnaireStyles()
{
    RichStyles s;
    // Numbered separately from the waybill sheet: here 3 is "Keywords", not "Red_Bold".
    s.textStyles = {
        style("Normal text", 10, false, false, kBlack),
        style("Heading_Black", 10, true, false, kBlack),
        style("Heading_Blue", 10, true, true, kBlue),
        style("Keywords", 10, false, true, kMaroon),
        style("Text_Green", 10, false, true, kGreen),
    };
    s.paraStyles = plainAndCentered();
    return s;
}

} // namespace platform
