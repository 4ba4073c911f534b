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

#include <algorithm>
#include <dlfcn.h>

namespace platform {

namespace {

constexpr QStringView kPrintFailed = u"Не удалось напечатать отчет.";

PrinterFactory &printerFactory()
{
    static PrinterFactory f;
    return f;
}

// The calls of the CUPS library asked here, taken from the copy that Qt's print support
// loaded: a process that never loaded it has no printer of the service. The structures
// are the library's own (cups_option_t, cups_dest_t).
struct CupsOption {
    char *name;
    char *value;
};
struct CupsDest {
    char *name;
    char *instance;
    int isDefault;
    int numOptions;
    CupsOption *options;
};

struct Cups {
    CupsDest *(*cupsGetNamedDest)(void *http, const char *name, const char *instance) = nullptr;
    const char *(*cupsGetOption)(const char *name, int numOptions, CupsOption *options) = nullptr;
    void (*cupsFreeDests)(int numDests, CupsDest *dests) = nullptr;
    int (*cupsLastError)() = nullptr;
    bool loaded = false;

    static const Cups &get()
    {
        static const Cups cups = [] {
            Cups c;
            void *lib = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
            if (!lib)
                return c;
            c.cupsGetNamedDest = reinterpret_cast<decltype(c.cupsGetNamedDest)>(dlsym(lib, "cupsGetNamedDest"));
            c.cupsGetOption = reinterpret_cast<decltype(c.cupsGetOption)>(dlsym(lib, "cupsGetOption"));
            c.cupsFreeDests = reinterpret_cast<decltype(c.cupsFreeDests)>(dlsym(lib, "cupsFreeDests"));
            c.cupsLastError = reinterpret_cast<decltype(c.cupsLastError)>(dlsym(lib, "cupsLastError"));
            c.loaded = c.cupsGetNamedDest && c.cupsGetOption && c.cupsFreeDests && c.cupsLastError;
            return c;
        }();
        return cups;
    }
};

// Qt's print engine hands the finished job to CUPS when the painter ends and does not
// look at the answer; the library keeps that answer as the thread's last error.
class SystemPrintService : public PrintService {
public:
    bool takesJobs(const QPrinter &printer) override
    {
        const Cups &cups = Cups::get();
        if (printer.outputFormat() != QPrinter::NativeFormat || !cups.loaded)
            return true;
        const QString id = printer.printerName();
        const QByteArray name = id.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray instance = id.section(QLatin1Char('/'), 1).toLocal8Bit();
        CupsDest *dest = cups.cupsGetNamedDest(nullptr, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
        if (!dest)
            return true; // not known to the service: the printer's own checks tell
        const char *accepting = cups.cupsGetOption("printer-is-accepting-jobs", dest->numOptions, dest->options);
        const bool takes = !accepting || qstrcmp(accepting, "false") != 0;
        cups.cupsFreeDests(1, dest);
        return takes;
    }
    bool tookLastJob(const QPrinter &printer) override
    {
        constexpr int kFirstError = 0x0400; // IPP_STATUS_ERROR_BAD_REQUEST
        const Cups &cups = Cups::get();
        return printer.outputFormat() != QPrinter::NativeFormat || !cups.loaded || cups.cupsLastError() < kFirstError;
    }
};

PrintService *&printServiceOverride()
{
    static PrintService *s = nullptr;
    return s;
}

PrintService &printService()
{
    static SystemPrintService system;
    return printServiceOverride() ? *printServiceOverride() : system;
}

// "15 страниц", "21 страница", "3 страницы".
QString pagesText(int n)
{
    const int mod10 = n % 10, mod100 = n % 100;
    const char16_t *word = mod10 == 1 && mod100 != 11                              ? u"страница"
        : mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14) ? u"страницы"
                                                                                    : u"страниц";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf16(word));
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

bool printPages(const PreparedReport &report, QPrinter &printer, PagePlacement placement, QString *error)
{
    const auto fail = [error](const QString &why = QString()) {
        if (error)
            *error = why.isEmpty() ? kPrintFailed.toString() : kPrintFailed.toString() + QLatin1Char('\n') + why;
        return false;
    };
    const QPageRanges ranges = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    QList<int> pages; // 1-based
    for (int i = 1; i <= report.pageCount(); ++i)
        if (ranges.isEmpty() || ranges.contains(i))
            pages << i;
    if (pages.isEmpty())
        return fail(ranges.isEmpty() ? QString()
                                     : QStringLiteral("Таких страниц в отчете нет: в нем %1.").arg(pagesText(report.pageCount())));
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    keepServiceFromPickingPages(printer);
    printer.setFullPage(true);
    if (!printer.isValid() || !printerKnown(printer) || !printService().takesJobs(printer))
        return fail();
    QPainter painter;
    if (!painter.begin(&printer))
        return fail();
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
    // Before anything else asks the service: its answer on the job is the last one.
    ok = ok && printService().tookLastJob(printer);
    if (!ok || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted
        || !printerKnown(printer))
        return fail();
    return true;
}

void setPrintService(PrintService *service)
{
    printServiceOverride() = service;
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
