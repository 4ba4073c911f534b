#include "tests/platform/report/reporttestutil.h"

#include "platform/report/reportexport.h"
#include "platform/report/savedfiles.h"
#include "platform/skin/testing/scriptedui.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>

using namespace platform;
using namespace reporttest;
using platform::testing::ScriptedUi;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray zipEntry(const QString &zipPath, const QString &entry)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return QByteArray();
    QuaZipFile file(&zip);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int pdfPages(const QByteArray &pdf)
{
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page/")
               + pdf.count("/Type /Page>"));
}

// What a poppler tool prints; `ran` false when it is not there or fails.
QString runTool(const QString &tool, const QStringList &args, bool *ran)
{
    QProcess p;
    p.start(tool, args);
    *ran = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    QRectF box; // points
};

// The words of every page as a PDF reader finds them, with their boxes.
std::vector<Word> pdfWords(const QString &path, bool *ran)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, ran);
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    for (const QRegularExpressionMatch &m : word.globalMatch(html))
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    return words;
}

// The report drawn page by page by the page renderer through a 300-dpi PDF painter.
bool paintPdf(const PreparedReport &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    QPainter painter;
    for (int i = 0; i < report.pageCount(); ++i) {
        const PreparedPage &page = report.pages[i];
        const double w = page.paperWidth, h = page.paperHeight;
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter,
                                                   QString(), QPageSize::FuzzyMatch),
                                         w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            return false;
        report.renderPage(i, painter, QRectF(0, 0, w / 25.4 * 300, h / 25.4 * 300));
    }
    return painter.end();
}

PreparedItem textItem(const QString &text, const QRectF &rect, HAlign h, VAlign v, bool wordWrap, int fontHeight = -13,
                      int style = 0)
{
    PreparedItem::Look look;
    look.hAlign = h;
    look.vAlign = v;
    look.wordWrap = wordWrap;
    look.frame.sides = ftLeft | ftRight | ftTop | ftBottom;
    look.frame.width = 0.5;
    PreparedItem item;
    item.rect = rect;
    item.text = text;
    item.font.height = fontHeight;
    item.font.style = style;
    item.look = std::make_shared<const PreparedItem::Look>(look);
    return item;
}

// The sample report prepared over the sample tables, two pages long.
struct Prepared : Tables {
    Report report;
    UiRecorder ui;
    Prepared()
    {
        EXPECT_TRUE(report.loadFromFile(dataPath(QStringLiteral("waybills.fr3"))));
        report.setDatasets(&datasets);
        report.addFunction(QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime ): String"));
        auto *band = qobject_cast<ReportBand *>(report.findObject(QStringLiteral("MasterData1")));
        band->startNewPage = true; // three waybills, three pages
        EXPECT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    }
};

} // namespace

TEST(ReportOutput, PdfHasEveryPage)
{
    Prepared p;
    ASSERT_EQ(p.report.preparedReport().pageCount(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(exportToPdf(p.report.preparedReport(), path, &error)) << error.toStdString();
    const QByteArray pdf = readAll(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPages(pdf), 3);

    EXPECT_FALSE(exportToPdf(p.report.preparedReport(), dir.filePath(QStringLiteral("no/such/folder/r.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(exportToPdf(PreparedReport(), path, &error));
}

TEST(ReportOutput, PrintsThroughAPrinter)
{
    Prepared p;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    setPrinterPaper(p.report.preparedReport(), printer);
    EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 148, 0.5);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    ASSERT_TRUE(printReport(p.report.preparedReport(), printer));
    EXPECT_EQ(pdfPages(readAll(dir.filePath(QStringLiteral("printed.pdf")))), 2);
}

// QuaZip is loaded in this process, as in the program: the workbook must still be written
// through libxlsxwriter's own zip functions.
TEST(ReportOutput, SpreadsheetHoldsTheTextsAndNumbers)
{
    if (kSanitized)
        GTEST_SKIP() << "libxlsxwriter and QuaZip cannot share a sanitized process";
    Prepared p;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    QString error;
    ASSERT_TRUE(exportToXlsx(p.report.preparedReport(), path, &error)) << error.toStdString();
    const QString strings = QString::fromUtf8(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Путевые листы")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Итого по автомобилю, км: 50,5")));
    EXPECT_FALSE(strings.contains(QStringLiteral(">50,50<"))); // the mileage went in as a number
    const QString sheet = QString::fromUtf8(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>50.5</v>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ")));

    EXPECT_FALSE(exportToXlsx(p.report.preparedReport(), dir.filePath(QStringLiteral("no/such/folder/r.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Dates and times the boxes printed become dates of the spreadsheet in the box's date
// format: a date field's value, and a text that the box's date format writes exactly so.
// Any other text stays a text, also one that looks like a date in a box without a date
// format.
TEST(ReportOutput, SpreadsheetDatesAreDatesOfTheSheet)
{
    if (kSanitized)
        GTEST_SKIP() << "libxlsxwriter and QuaZip cannot share a sanitized process";
    Tables t;
    UiRecorder ui;
    Report report;
    report.setDatasets(&t.datasets);
    const QString date = QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd.mm.yyyy")");
    const QString time = QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="hh:nn")");
    ASSERT_TRUE(report.loadFromData(templateXml(QStringLiteral(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="f3">
      <TfrxMemoView Name="mDate" Width="70" Height="18" %1 Text="[&lt;f3.&quot;Date_Car_List&quot;&gt;]"/>
      <TfrxMemoView Name="mPlain" Left="70" Width="70" Height="18" Text="[&lt;f3.&quot;Date_Car_List&quot;&gt;]"/>
      <TfrxMemoView Name="mTime" Left="140" Width="40" Height="18" %2 Text="[IIF(true, &quot;09:30&quot;, &quot;&quot;)]"/>
      <TfrxMemoView Name="mCar" Left="180" Width="60" Height="18" %2 Text="[&lt;f3.&quot;Gos_N&quot;&gt;]"/>
      <TfrxMemoView Name="mBadTime" Left="240" Width="40" Height="18" %2 Text="[IIF(true, &quot;25:30&quot;, &quot;&quot;)]"/>
      <TfrxMemoView Name="mLooksLike" Left="280" Width="70" Height="18" Text="[IIF(true, &quot;07.03.2008&quot;, &quot;&quot;)]"/>
      <TfrxMemoView Name="mWith" Left="350" Width="90" Height="18" %1 Text="с [&lt;f3.&quot;Date_Car_List&quot;&gt;]"/>
    </TfrxMasterData>)").arg(date, time))));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.xlsx"));
    QString error;
    ASSERT_TRUE(exportToXlsx(report.preparedReport(), path, &error)) << error.toStdString();
    const xlsxtest::Sheet sheet = xlsxtest::readFirstSheet(path);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    QStringList first; // the first waybill's row: value and number format of each cell
    for (const xlsxtest::Cell &c : sheet.valued())
        if (c.row == sheet.valued().first().row)
            first << (c.number ? QString::number(*c.number, 'g', 10) + QLatin1Char(' ') + c.numberFormat : c.text);
    EXPECT_EQ(first, (QStringList{"39512 dd.mm.yyyy", "39512 dd.mm.yyyy", "0.3958333333 hh:mm", "А111АА", "25:30",
                                  "07.03.2008", "с 05.03.2008"}));
}

// The sheet takes the report's name, as a sheet name may be, and the first page's paper,
// orientation and margins; the boxes' cells are the print area, fitted to the width.
TEST(ReportOutput, SpreadsheetCarriesTheNameAndThePageSetup)
{
    if (kSanitized)
        GTEST_SKIP() << "libxlsxwriter and QuaZip cannot share a sanitized process";
    struct Case {
        const char *documentName;
        double width, height;
        bool landscape;
        const char *sheetName;
        int paper;
    };
    const Case cases[] = {
        {"Путевой лист 57", 148, 210, false, "Путевой лист 57", 11},
        {"Отчет [по тарифам]: март/апрель 2008 года, все", 297, 210, true, "Отчет _по тарифам__ март_апрель", 9},
        {"Отчет по тарификации работы водителей", 297, 210, true, "Отчет по тарификации работы", 9},
        {"'Журнал'", 420, 297, true, "Журнал", 8},
        {"", 100, 100, false, "Отчет", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documentName);
        PreparedReport report;
        report.documentName = QString::fromUtf8(c.documentName);
        report.pages.resize(2);
        for (PreparedPage &page : report.pages) {
            page.paperWidth = c.width;
            page.paperHeight = c.height;
            page.landscape = c.landscape;
            page.margins = QMarginsF(20, 10, 5, 12.7);
            PreparedItem it;
            it.rect = QRectF(76, 38, 200, 20);
            it.text = QStringLiteral("Итого");
            page.items.push_back(it);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setup.xlsx"));
        QString error;
        ASSERT_TRUE(exportToXlsx(report, path, &error)) << error.toStdString();
        const xlsxtest::Sheet sheet = xlsxtest::readFirstSheet(path);
        ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
        EXPECT_EQ(sheet.name, QString::fromUtf8(c.sheetName));
        EXPECT_EQ(sheet.paperSize, c.paper);
        EXPECT_EQ(sheet.landscape, c.landscape);
        EXPECT_NEAR(sheet.marginLeft, 20 / 25.4, 1e-6);
        EXPECT_NEAR(sheet.marginTop, 10 / 25.4, 1e-6);
        EXPECT_NEAR(sheet.marginRight, 5 / 25.4, 1e-6);
        EXPECT_NEAR(sheet.marginBottom, 0.5, 1e-6);
        // Both pages' boxes, without the empty cells of the paper's margins before them.
        EXPECT_EQ(sheet.printArea, QStringLiteral("$B$2:$B$4"));
        EXPECT_EQ(sheet.fitToWidth, 1);
        EXPECT_EQ(sheet.fitToHeight, 0);
    }
}

// How boxes that overlap are laid into cells. A box without a text (a shading, an empty
// framed box) takes no cells: whether it prints under the texts or after them, the texts
// keep their cells and it leaves its fill there. A text over another text takes the free
// part of its cells, or joins the text under it when nothing is free.
TEST(ReportOutput, SpreadsheetLaysOverlappingBoxesWithoutLosingTexts)
{
    if (kSanitized)
        GTEST_SKIP() << "libxlsxwriter and QuaZip cannot share a sanitized process";
    const int blue = fromRgb(244, 244, 255);
    struct Box {
        QRectF rect;
        const char *text;
        int fill;
        int sides;
    };
    struct Case {
        const char *name;
        QList<Box> boxes;
        QStringList cells;  // row by row, the blank ones of merged ranges included
        QStringList fills;  // of the cells above
        int merged;
    };
    const QRectF row(0, 0, 300, 20);
    const Case cases[] = {
        {"shading under the texts", {{row, "", blue, 0}, {{0, 0, 100, 20}, "57", clNone, ftLeft | ftRight},
                                     {{100, 0, 200, 20}, "Ромашка", clNone, 0}},
         {"#57", "Ромашка"}, {"F4F4FF", "F4F4FF"}, 0},
        {"shading after the texts", {{{0, 0, 100, 20}, "57", clNone, 0}, {{100, 0, 200, 20}, "Ромашка", clNone, 0},
                                     {row, "", blue, 0}},
         {"#57", "Ромашка"}, {"F4F4FF", "F4F4FF"}, 0},
        {"a text's own fill stays", {{row, "", blue, 0}, {{0, 0, 300, 20}, "Итого", fromRgb(255, 0, 0), 0}},
         {"Итого"}, {"FF0000"}, 0},
        {"empty framed boxes on a shading", {{row, "", blue, 0}, {{0, 0, 100, 20}, "", clNone, ftLeft},
                                             {{100, 0, 200, 20}, "", clNone, ftLeft}},
         {"", ""}, {"F4F4FF", "F4F4FF"}, 0},
        {"a text partly over another", {{{0, 0, 200, 20}, "Склад", clNone, 0}, {{100, 0, 200, 20}, "Завод", clNone, 0}},
         {"Склад", "", "Завод"}, {"", "", ""}, 1}, // Склад merged over two columns
        {"two texts in one place", {{{0, 0, 100, 20}, "Склад", clNone, 0}, {{0, 0, 100, 20}, "Завод", clNone, 0}},
         {"Склад\nЗавод"}, {""}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreparedReport report;
        report.pages.resize(1);
        for (const Box &b : c.boxes) {
            PreparedItem it;
            it.rect = b.rect;
            it.text = QString::fromUtf8(b.text);
            bool number = false;
            const double v = it.text.toDouble(&number);
            if (number)
                it.value = v;
            it.color = b.fill;
            PreparedItem::Look look;
            look.frame.sides = b.sides;
            it.look = std::make_shared<const PreparedItem::Look>(look);
            report.pages.front().items.push_back(it);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("boxes.xlsx"));
        QString error;
        ASSERT_TRUE(exportToXlsx(report, path, &error)) << error.toStdString();
        const xlsxtest::Sheet sheet = xlsxtest::readFirstSheet(path);
        ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
        QStringList cells, fills;
        for (const xlsxtest::Cell &cell : sheet.cells) {
            cells << (cell.number ? QStringLiteral("#") + QString::number(*cell.number) : cell.text);
            fills << cell.fill;
        }
        EXPECT_EQ(cells.join(QLatin1Char('|')).toStdString(), QStringList(c.cells).join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(fills, c.fills);
        EXPECT_EQ(sheet.merged.size(), c.merged);
    }
}

TEST(ReportOutput, PreviewOffersTheCallersButtonsAndFindsText)
{
    Prepared p;
    ReportPreview plain(p.report.preparedReport(), defaultPreviewButtons());
    EXPECT_TRUE(plain.action(PreviewButton::Print));
    EXPECT_TRUE(plain.action(PreviewButton::Save));
    EXPECT_FALSE(plain.action(PreviewButton::Export));

    ReportPreview preview(p.report.preparedReport(), PreviewButton::Export | PreviewButton::Navigator);
    EXPECT_TRUE(preview.action(PreviewButton::Export));
    EXPECT_FALSE(preview.action(PreviewButton::Print));
    preview.setCurrentPage(7);
    EXPECT_EQ(preview.currentPage(), 2);
    preview.setCurrentPage(0);
    EXPECT_TRUE(preview.findNext(QStringLiteral("Аэропорт")));
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(preview.findNext(QStringLiteral("Луна")));

    QTemporaryDir dir;
    EXPECT_TRUE(preview.saveToPdf(dir.filePath(QStringLiteral("p.pdf"))));
    if (!kSanitized) {
        EXPECT_TRUE(preview.exportToSpreadsheet(dir.filePath(QStringLiteral("p.xlsx")), false));
    }
}

// The save dialogs start in the documents folder, then in the folder saved to last, and
// offer the document's name. Where no program opens the written workbook, the user is
// told where it is.
TEST(ReportOutput, SaveDialogsOfferTheDocumentsFolderThenTheLastOneAndTheDocumentsName)
{
    Prepared p;
    QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("Документы"));
    const QString other = dir.filePath(QStringLiteral("Отчеты"));
    ASSERT_TRUE(QDir().mkpath(documents) && QDir().mkpath(other) && QDir().mkpath(dir.filePath("config")));
    QFile dirs(dir.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documents).toUtf8());
    dirs.close();
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    struct Restore {
        QByteArray config;
        ~Restore()
        {
            config.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
            setFileOpener({});
        }
    } restore{configBefore};

    PreparedReport waybill = p.report.preparedReport();
    waybill.documentName = QStringLiteral("Путевой лист 57");
    ReportPreview preview(waybill, defaultPreviewButtons() | PreviewButton::Export);
    {
        ScriptedUi ui;
        ui.choose(UiRequestKind::SaveFile, QDir(other).filePath(QStringLiteral("итог")));
        preview.action(PreviewButton::Save)->trigger();
        EXPECT_EQ(ui.last().directory, QDir(documents).filePath(QStringLiteral("Путевой лист 57.pdf")));
        EXPECT_TRUE(QFile::exists(QDir(other).filePath(QStringLiteral("итог.pdf"))));
    }
    {
        ScriptedUi ui;
        ui.choose(UiRequestKind::SaveFile, QString()); // cancelled
        preview.action(PreviewButton::Save)->trigger();
        EXPECT_EQ(ui.last().directory, QDir(other).filePath(QStringLiteral("Путевой лист 57.pdf")));
    }
    if (!kSanitized) {
        QStringList opened;
        setFileOpener([&opened](const QString &path) {
            opened << path;
            return false;
        });
        ScriptedUi ui;
        const QString book = QDir(other).filePath(QStringLiteral("книга.xlsx"));
        ui.choose(UiRequestKind::SaveFile, book).press(MessageButton::Ok);
        preview.action(PreviewButton::Export)->trigger();
        ASSERT_EQ(ui.count(), 2);
        EXPECT_EQ(ui.requests()[0].directory, QDir(other).filePath(QStringLiteral("Путевой лист 57.xlsx")));
        EXPECT_EQ(opened, QStringList{book});
        EXPECT_TRUE(ui.last().text.contains(QDir::toNativeSeparators(book))) << ui.last().text.toStdString();
        EXPECT_EQ(ui.last().buttons, QList<MessageButton>{MessageButton::Ok});
    }

    // A report without a name; characters a file name cannot hold.
    const std::pair<QString, QString> names[] = {
        {QString(), QStringLiteral("Отчет.pdf")},
        {QStringLiteral("Отчет по ТО 01/03/2008: \"А111АА\"."), QStringLiteral("Отчет по ТО 01_03_2008_ _А111АА_.pdf")},
    };
    for (const auto &[name, offered] : names) {
        PreparedReport named = p.report.preparedReport();
        named.documentName = name;
        ReportPreview unnamed(named, defaultPreviewButtons());
        ScriptedUi ui;
        ui.choose(UiRequestKind::SaveFile, QString());
        unnamed.action(PreviewButton::Save)->trigger();
        EXPECT_EQ(QFileInfo(ui.last().directory).fileName(), offered);
    }
}

// A text prints inside its box: one that stays within the box by itself is drawn as it
// is, and one that runs out of it, to a side, below, by its italic slant or by glyphs
// reaching past their line in a box without gaps, is cut at the box.
TEST(ReportOutput, TextsPrintInsideTheirBoxes)
{
    struct Case {
        const char *text;
        QRect box;
        int fontHeight;
        int style;
        HAlign align;
        bool wordWrap;
        double gap;
    };
    const Case cases[] = {
        {"Склад", {40, 40, 120, 20}, -13, 0, HAlign::Center, true, 2},
        {"Гараж - Склад - Завод - Гараж", {40, 40, 60, 20}, -13, 0, HAlign::Left, false, 2},
        {"Гараж - Склад - Завод - Гараж", {40, 40, 60, 20}, -13, 0, HAlign::Right, false, 2},
        {"Гараж - Склад - Завод - Гараж", {40, 40, 60, 30}, -13, 0, HAlign::Left, true, 2},
        {"jfff", {40, 40, 30, 24}, -16, fsItalic | fsBold, HAlign::Right, false, 0},
        {"jfff", {40, 40, 30, 24}, -16, fsItalic | fsBold, HAlign::Left, false, 0},
        {"ЙЁgjy", {40, 40, 60, 17}, -16, 0, HAlign::Center, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PreparedReport report;
        report.pages.resize(1);
        PreparedPage &page = report.pages.front();
        page.paperWidth = 60;
        page.paperHeight = 30;
        PreparedItem::Look look;
        look.hAlign = c.align;
        look.vAlign = VAlign::Center;
        look.wordWrap = c.wordWrap;
        look.gapX = c.gap;
        look.gapY = c.gap;
        PreparedItem item;
        item.rect = c.box;
        item.text = QString::fromUtf8(c.text);
        item.font.height = c.fontHeight;
        item.font.style = c.style;
        item.look = std::make_shared<const PreparedItem::Look>(look);
        page.items.push_back(item);

        const QSize size = page.sizePixels().toSize();
        QImage image(size, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        QPainter painter(&image);
        report.renderPage(0, painter, QRectF(QPointF(0, 0), page.sizePixels()));
        painter.end();

        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ++(c.box.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
    }
}

// The PDF places every word where the page renderer's PDF painter does, with the same
// characters for finding and copying it: the sample report's pages, and a page of texts
// the painter lays out in lines of its own (broken at words or at their line ends, cut at
// a box too low or too narrow, starting with a space) beside ones on one line in every
// alignment, font and size.
TEST(ReportOutput, PdfPlacesEveryWordAsThePainterDoes)
{
    Prepared sample;
    PreparedReport fixture;
    fixture.pages.resize(2);
    PreparedPage &page = fixture.pages.front();
    page.paperWidth = 297;
    page.paperHeight = 210;
    const auto u = [](const char *s) { return QString::fromUtf8(s); };
    const QString phrase = u("Расход топлива по норме, л");
    int y = 20;
    for (HAlign h : {HAlign::Left, HAlign::Center, HAlign::Right})
        for (VAlign v : {VAlign::Top, VAlign::Center, VAlign::Bottom}) {
            page.items.push_back(textItem(u("Пробег, км 1 234,56"), QRectF(20, y, 300, 30), h, v, true));
            page.items.push_back(textItem(phrase, QRectF(330, y, 70, 60), h, v, true));   // broken in lines
            page.items.push_back(textItem(phrase, QRectF(410, y, 70, 30), h, v, true));   // lines below the box
            page.items.push_back(textItem(phrase, QRectF(490, y, 60, 30), h, v, false));  // too wide, cut
            page.items.push_back(textItem(u("Гараж\nСклад"), QRectF(560, y, 120, 40), h, v, false));
            page.items.push_back(textItem(u("  Итого"), QRectF(690, y, 120, 30), h, v, true));
            page.items.push_back(textItem(u("Водитель: Иванов И.И."), QRectF(820, y, 250, 30), h, v, true, -16,
                                          fsBold | fsItalic));
            y += 70;
        }
    PreparedItem filled = textItem(u("Заказчик"), QRectF(20, 660, 200, 20), HAlign::Center, VAlign::Center, true, -11, fsBold);
    filled.color = 0xE0E0E0;
    page.items.push_back(filled);
    fixture.pages.back() = page; // a second page of the same
    fixture.pages.back().paperWidth = 210;
    fixture.pages.back().paperHeight = 297;

    QTemporaryDir dir;
    for (const PreparedReport *report : {&sample.report.preparedReport(), static_cast<const PreparedReport *>(&fixture)}) {
        const QString own = dir.filePath(QStringLiteral("own.pdf")), painted = dir.filePath(QStringLiteral("painted.pdf"));
        ASSERT_TRUE(exportToPdf(*report, own));
        ASSERT_TRUE(paintPdf(*report, painted));
        bool ran = false;
        const std::vector<Word> expected = pdfWords(painted, &ran);
        if (!ran)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not there";
        const std::vector<Word> words = pdfWords(own, &ran);
        ASSERT_TRUE(ran);
        ASSERT_EQ(words.size(), expected.size());
        EXPECT_GT(words.size(), 40u);
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(expected[i].text.toStdString());
            EXPECT_EQ(words[i].text, expected[i].text);
            EXPECT_NEAR(words[i].box.left(), expected[i].box.left(), 0.05);
            EXPECT_NEAR(words[i].box.top(), expected[i].box.top(), 0.05);
            EXPECT_NEAR(words[i].box.right(), expected[i].box.right(), 0.05);
        }
    }
}

// A page the PDF writer does not draw itself (here one with a picture) is drawn by the
// painter, with the rest of the report.
TEST(ReportOutput, PdfKeepsPicturesWithTheTexts)
{
    PreparedReport report;
    report.pages.resize(2);
    report.pages[0].items.push_back(textItem(QString::fromUtf8("Первая страница"), QRectF(40, 40, 300, 30),
                                             HAlign::Left, VAlign::Top, true));
    PreparedItem::Look look;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    look.picture = picture;
    PreparedItem item;
    item.kind = PreparedItem::Kind::Picture;
    item.rect = QRectF(40, 100, 80, 40);
    item.look = std::make_shared<const PreparedItem::Look>(look);
    report.pages[1].items.push_back(item);
    report.pages[1].items.push_back(textItem(QString::fromUtf8("Вторая страница"), QRectF(40, 40, 300, 30),
                                             HAlign::Left, VAlign::Top, true));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(exportToPdf(report, path));
    bool ran = false;
    const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}, &ran);
    if (!ran)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not there";
    EXPECT_EQ(text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).size(), 2);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Первая страница")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Вторая страница")));
    const QString images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // two lines of heads, one image
}
