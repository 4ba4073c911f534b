#pragma once

// Reads back the first sheet of an .xlsx workbook written by the report export: the
// cells with their texts or numbers, the merged ranges, each cell's fill colour and
// number format, the sheet's name and its page setup.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <optional>
#include <quazip.h>
#include <quazipfile.h>

namespace xlsxtest {

// Sanitized builds cannot keep libxlsxwriter's zip functions apart from QuaZip's, so a
// process that reads a workbook back with QuaZip cannot write one there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Cell {
    int row = 0; // 0-based
    int column = 0;
    QString text;                 // a string cell's text
    std::optional<double> number; // a number cell's value
    QString fill;                 // "RRGGBB" of a solid fill, empty without one
    QString numberFormat;         // its format code, "#n" for a built-in format n
};

struct Range {
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

struct Sheet {
    bool ok = false;
    QString error;
    QList<Cell> cells; // in the order the sheet holds them: row by row
    QList<Range> merged;
    QString name;
    // Page setup: the paper's code (0 none), orientation, margins in inches, the print
    // area ("$B$2:$K$40") and the pages its width and height are fitted to (-1 not fitted).
    int paperSize = 0;
    bool landscape = false;
    double marginLeft = -1, marginRight = -1, marginTop = -1, marginBottom = -1;
    QString printArea;
    int fitToWidth = -1, fitToHeight = -1;

    // The cells holding a text or a number (blank cells carry only a format).
    QList<Cell> valued() const
    {
        QList<Cell> out;
        for (const Cell &c : cells)
            if (c.number || !c.text.isEmpty())
                out << c;
        return out;
    }
};

inline QByteArray zipEntry(QuaZip &zip, const QString &name)
{
    if (!zip.setCurrentFile(name))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "B12" -> row 11, column 1.
inline bool parseReference(QStringView ref, int *row, int *column)
{
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        c = c * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c == 0 || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// The texts of a shared string item: its runs joined.
inline QStringList sharedStrings(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            out << current;
            inItem = false;
        }
    }
    return out;
}

struct CellFormat {
    QString fill;
    QString numberFormat;
};

// The fill ("RRGGBB", empty for none) and number format of each cell format, by its
// index in cellXfs.
inline QList<CellFormat> cellFormats(const QByteArray &xml)
{
    QStringList fills;
    QHash<int, QString> codes;
    QList<CellFormat> out;
    QXmlStreamReader r(xml);
    QString section;
    bool solid = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView n = r.name();
            if (n == QLatin1String("fills") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
                section = n.toString();
            else if (section == QLatin1String("fills") && n == QLatin1String("patternFill")) {
                solid = r.attributes().value(QLatin1String("patternType")) == QLatin1String("solid");
                fills << QString();
            } else if (section == QLatin1String("fills") && n == QLatin1String("fgColor") && solid && !fills.isEmpty())
                fills.last() = r.attributes().value(QLatin1String("rgb")).toString().right(6).toUpper();
            else if (n == QLatin1String("numFmt"))
                codes.insert(r.attributes().value(QLatin1String("numFmtId")).toInt(),
                             r.attributes().value(QLatin1String("formatCode")).toString());
            else if (section == QLatin1String("cellXfs") && n == QLatin1String("xf")) {
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                out << CellFormat{fills.value(r.attributes().value(QLatin1String("fillId")).toInt()),
                                  codes.value(id, id ? QStringLiteral("#%1").arg(id) : QString())};
            }
        } else if (r.isEndElement()
                   && (r.name() == QLatin1String("fills") || r.name() == QLatin1String("cellXfs")
                       || r.name() == QLatin1String("cellStyleXfs"))) {
            section.clear();
        }
    }
    return out;
}

inline Sheet readFirstSheet(const QString &path)
{
    Sheet sheet;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        sheet.error = QStringLiteral("not a zip: ") + path;
        return sheet;
    }
    const QStringList strings = sharedStrings(zipEntry(zip, QStringLiteral("xl/sharedStrings.xml")));
    const QList<CellFormat> formats = cellFormats(zipEntry(zip, QStringLiteral("xl/styles.xml")));
    {
        QXmlStreamReader w(zipEntry(zip, QStringLiteral("xl/workbook.xml")));
        while (!w.atEnd()) {
            w.readNext();
            if (!w.isStartElement())
                continue;
            if (w.name() == QLatin1String("sheet") && sheet.name.isEmpty())
                sheet.name = w.attributes().value(QLatin1String("name")).toString();
            else if (w.name() == QLatin1String("definedName")
                     && w.attributes().value(QLatin1String("name")) == QLatin1String("_xlnm.Print_Area"))
                sheet.printArea = w.readElementText().section(QLatin1Char('!'), 1);
        }
    }
    const QByteArray xml = zipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (xml.isEmpty()) {
        sheet.error = QStringLiteral("no xl/worksheets/sheet1.xml");
        return sheet;
    }
    QXmlStreamReader r(xml);
    Cell cell;
    QString type;
    bool inCell = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("c")) {
            cell = Cell();
            inCell = parseReference(r.attributes().value(QLatin1String("r")), &cell.row, &cell.column);
            type = r.attributes().value(QLatin1String("t")).toString();
            const CellFormat format = formats.value(r.attributes().value(QLatin1String("s")).toInt());
            cell.fill = format.fill;
            cell.numberFormat = format.numberFormat;
        } else if (r.isStartElement() && inCell && r.name() == QLatin1String("v")) {
            const QString v = r.readElementText();
            if (type == QLatin1String("s"))
                cell.text = strings.value(v.toInt());
            else if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
                cell.text = v;
            else
                cell.number = v.toDouble();
        } else if (r.isStartElement() && inCell && r.name() == QLatin1String("t")) {
            cell.text += r.readElementText(); // an inline string
        } else if (r.isEndElement() && r.name() == QLatin1String("c") && inCell) {
            sheet.cells << cell;
            inCell = false;
        } else if (r.isStartElement() && r.name() == QLatin1String("pageMargins")) {
            const QXmlStreamAttributes a = r.attributes();
            sheet.marginLeft = a.value(QLatin1String("left")).toDouble();
            sheet.marginRight = a.value(QLatin1String("right")).toDouble();
            sheet.marginTop = a.value(QLatin1String("top")).toDouble();
            sheet.marginBottom = a.value(QLatin1String("bottom")).toDouble();
        } else if (r.isStartElement() && r.name() == QLatin1String("pageSetUpPr")) {
            if (r.attributes().value(QLatin1String("fitToPage")) == QLatin1String("1"))
                sheet.fitToWidth = sheet.fitToHeight = 1; // the defaults, unless pageSetup says otherwise
        } else if (r.isStartElement() && r.name() == QLatin1String("pageSetup")) {
            const QXmlStreamAttributes a = r.attributes();
            sheet.paperSize = a.value(QLatin1String("paperSize")).toInt();
            sheet.landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
            if (sheet.fitToWidth >= 0) {
                if (a.hasAttribute(QLatin1String("fitToWidth")))
                    sheet.fitToWidth = a.value(QLatin1String("fitToWidth")).toInt();
                if (a.hasAttribute(QLatin1String("fitToHeight")))
                    sheet.fitToHeight = a.value(QLatin1String("fitToHeight")).toInt();
            }
        } else if (r.isStartElement() && r.name() == QLatin1String("mergeCell")) {
            const QStringList ends = r.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
            Range m;
            if (ends.size() == 2 && parseReference(ends[0], &m.firstRow, &m.firstColumn)
                && parseReference(ends[1], &m.lastRow, &m.lastColumn))
                sheet.merged << m;
        }
    }
    if (r.hasError()) {
        sheet.error = r.errorString();
        return sheet;
    }
    sheet.ok = true;
    return sheet;
}

} // namespace xlsxtest
