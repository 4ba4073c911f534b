#include "platform/report/reportprint.h"

#include "platform/report/pagerenderer_p.h"
#include "platform/report/savedfiles.h"

#include <QDir>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {

PrinterFactory &printerFactory()
{
    static PrinterFactory f;
    return f;
}

QRectF pageTarget(const PreparedPage &page, double resolution)
{
    return QRectF(0, 0, page.paperWidth / 25.4 * resolution, page.paperHeight / 25.4 * resolution);
}

// The options Qt's print engine hands to the print service (pairs of name and value).
constexpr auto kServiceOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Qt's print dialog gives a typed page list to the print service as well as to the
// printer, and the service would then pick those pages again out of the ones printed
// here: the service gets every page it is sent.
void keepServiceFromPickingPages(QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.printEngine())
        return;
    QStringList options = printer.printEngine()->property(kServiceOptions).toStringList();
    bool changed = false;
    for (qsizetype i = 0; i + 1 < options.size();) {
        if (options.at(i) == QLatin1String("page-ranges")) {
            options.remove(i, 2);
            changed = true;
        } else {
            i += 2;
        }
    }
    if (changed)
        printer.printEngine()->setProperty(kServiceOptions, options);
}

// A job on a system printer goes to the print service when the painter ends, and Qt
// does not say when the service took none: a printer that the system no longer knows
// (the service stopped, the queue removed) has printed nothing.
bool printerKnown(const QPrinter &printer)
{
    return printer.outputFormat() != QPrinter::NativeFormat
        || !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

} // namespace

QPageLayout reportPageLayout(const PreparedReport &report)
{
    const PreparedPage page = report.isEmpty() ? PreparedPage() : report.pages.front();
    const double w = page.paperWidth, h = page.paperHeight;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool applyPageLayout(QPrinter &printer, const QPageLayout &layout)
{
    if (printer.setPageLayout(layout))
        return true;
    // A printer refuses a whole layout whose margins lie inside the ones it needs.
    const bool sized = printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    printer.setPageMargins(layout.margins(), layout.units());
    return sized;
}

QString printFileName(const QString &documentName, const QString &folder)
{
    return QDir(folder).filePath(documentFileBaseName(documentName) + QStringLiteral(".pdf"));
}

void setUpPrinter(const PreparedReport &report, QPrinter &printer)
{
    if (!report.isEmpty())
        applyPageLayout(printer, reportPageLayout(report));
    const QString name = report.documentName.isEmpty() ? QStringLiteral("Отчет") : report.documentName;
    printer.setDocName(name);
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(printFileName(name, QDir::homePath()));
}

bool printPages(const PreparedReport &report, QPrinter &printer, PagePlacement placement)
{
    const QPageRanges ranges = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    QList<int> pages; // 1-based
    for (int i = 1; i <= report.pageCount(); ++i)
        if (ranges.isEmpty() || ranges.contains(i))
            pages << i;
    if (pages.isEmpty())
        return false;
    keepServiceFromPickingPages(printer);
    printer.setFullPage(true);
    if (!printer.isValid() || !printerKnown(printer))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF space = placement == PagePlacement::Margins
        ? QRectF(printer.pageLayout().paintRectPixels(printer.resolution()))
        : printer.paperRect(QPrinter::DevicePixel);
    PageRenderer renderer(painter);
    bool ok = true;
    for (qsizetype n = 0; n < pages.size() && ok; ++n) {
        if (n > 0)
            ok = printer.newPage();
        const PreparedPage &page = report.pages[pages[n] - 1];
        QRectF target = pageTarget(page, printer.resolution());
        const double scale = std::min({1.0, space.width() / target.width(), space.height() / target.height()});
        target = QRectF(space.topLeft(), target.size() * scale);
        renderer.render(page, target);
    }
    ok = painter.end() && ok;
    return ok && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted
        && printerKnown(printer);
}

void setPrinterFactory(PrinterFactory factory)
{
    printerFactory() = std::move(factory);
}

std::unique_ptr<QPrinter> createPrinter()
{
    if (printerFactory())
        return printerFactory()();
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

} // namespace platform
