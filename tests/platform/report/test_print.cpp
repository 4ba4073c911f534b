// What the preview's print sends to the printer: the paper, the page setup chosen, the
// job's name, the pages asked for, and what the user is told when it fails.

#include "tests/platform/report/fakeprinter.h"
#include "tests/platform/report/reporttestutil.h"

#include "platform/report/reportprint.h"
#include "platform/report/reportpreview.h"
#include "platform/skin/testing/scriptedui.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QPageRanges>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using namespace reporttest;
using platform::testing::ScriptedUi;

namespace {

// A preview whose printer is the fake office printer.
struct PrintOnFake : ::testing::Test {
    // Each printer the factory makes writes into this one record, so a test resets it with `job =
    // PrintJob()` before a print whose pages, layout or flags it then checks.
    PrintJob job;
    // Null until the factory first runs; afterwards it points into a printer the fixture hands
    // away and does not own.
    FakePrintEngine *engine = nullptr;
    // Passed by address in SetUp, so it has to outlive every preview of the test; tests set its
    // flags directly.
    FakePrintService service;
    void SetUp() override
    {
        // The factory gives each preview a fake printer bound to this fixture's job and records
        // that printer's engine, so a test can make the engine fail.
        setPrinterFactory([this] {
            auto p = std::make_unique<FakePrinter>(job);
            engine = &p->engine();
            return std::unique_ptr<QPrinter>(std::move(p));
        });
        setPrintService(&service);
    }
    void TearDown() override
    {
        // Clearing both keeps any later test from reaching a fake printer or service that belonged
        // to a finished fixture.
        setPrinterFactory({});
        setPrintService(nullptr);
    }

    // Both helpers trigger the preview's actions directly, as the bar buttons would; the dialogs
    // that follow are answered by the ScriptedUi the test has set up.
    static void print(ReportPreview &preview) { preview.action(PreviewButton::Print)->trigger(); }
    static void pageSetup(ReportPreview &preview) { preview.action(PreviewButton::PageSetup)->trigger(); }

    // One QStringList per printed page, holding that page's text, so the expected lists read as
    // {"Страница N"} in printing order.
    QList<QStringList> printedPages() const { return {job.pages.begin(), job.pages.end()}; }
};

QString sizeOf(const QPageLayout &l)
{
    // For example a 297 × 210 mm report gives "A4 landscape", and an A5 portrait page gives "A5".
    return l.pageSize().key() + (l.orientation() == QPageLayout::Landscape ? QStringLiteral(" landscape") : QString());
}

} // namespace

// The printer needs margins: it refuses a layout without them. The paper of the report
// reaches the dialog and the job all the same.
TEST_F(PrintOnFake, PrinterTakesThePaperOfTheReport)
{
    // Sizes are in millimetres; a width greater than the height makes the expected paper
    // landscape.
    struct Case {
        double width, height;
        const char *expected;
    } cases[] = {
        {148, 210, "A5"},          // the A5 blank
        {210, 297, "A4"},          // the A4 blank
        {297, 210, "A4 landscape"}, // an analysis report
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        const PreparedReport report = pagesOf(c.width, c.height, 1);
        ReportPreview preview(report, defaultPreviewButtons());
        ScriptedUi ui;
        // Two answers in order: the page setup and then the print dialog, so requests 0 and 1 are
        // those two dialogs and both must show the report's paper.
        ui.print(UiRequestKind::PageSetup).print();
        pageSetup(preview);
        print(preview);
        EXPECT_EQ(sizeOf(ui.requests().at(0).print.pageLayout), QLatin1String(c.expected));
        EXPECT_EQ(sizeOf(ui.requests().at(1).print.pageLayout), QLatin1String(c.expected));
        // The job has to reach its end before its layout and pages are checked.
        ASSERT_TRUE(job.ended);
        EXPECT_EQ(sizeOf(job.layout), QLatin1String(c.expected));
        EXPECT_EQ(printedPages(), QList<QStringList>{{"Страница 1"}});
    }
}

TEST_F(PrintOnFake, PageSetupChoiceReachesTheJobAndStays)
{
    const PreparedReport report = pagesOf(148, 210, 1);
    ReportPreview preview(report, defaultPreviewButtons());
    ScriptedUi ui;
    // The margins are given left, top, right, bottom: 10 mm at the sides and 15 mm at the top and
    // bottom.
    const QPageLayout chosen(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 15, 10, 15),
                             QPageLayout::Millimeter);
    // Together with the next line this queues four answers for the four requests below: the first
    // print, the page setup returning `chosen`, and two more prints.
    ui.print().print(UiRequestKind::PageSetup, [&](UiPrintSettings &s) { s.pageLayout = chosen; });
    ui.print().print();
    print(preview); // as set up: the page has its own margins and starts at the paper's corner
    // Device dots per millimetre at the fake engine's resolution, since an inch is 25.4 mm; 10 *
    // mm is therefore 10 mm on the page.
    const double mm = FakePrintEngine::kResolution / 25.4;
    EXPECT_LT(job.firstText.x(), 10 * mm);
    pageSetup(preview);
    print(preview);
    ASSERT_TRUE(job.ended);
    EXPECT_EQ(sizeOf(job.layout), QStringLiteral("A4 landscape"));
    EXPECT_EQ(job.layout.margins(QPageLayout::Millimeter), QMarginsF(10, 15, 10, 15));
    // After the setup the text is pushed right by the 10 mm left margin and down by the 15 mm top
    // margin.
    EXPECT_GT(job.firstText.x(), 10 * mm); // inside the margins chosen
    EXPECT_GT(job.firstText.y(), 15 * mm);
    // Clears the job so the checks below see only the third print.
    job = PrintJob();
    print(preview); // the next print dialog of the same preview
    EXPECT_EQ(sizeOf(ui.last().print.pageLayout), QStringLiteral("A4 landscape"));
    EXPECT_EQ(sizeOf(job.layout), QStringLiteral("A4 landscape"));

    // Cancelled, the page setup changes nothing.
    ui.cancel(UiRequestKind::PageSetup).print();
    // The page setup is cancelled and the print after it is answered, so the layout seen is still
    // the one chosen earlier.
    pageSetup(preview);
    print(preview);
    EXPECT_EQ(sizeOf(job.layout), QStringLiteral("A4 landscape"));
}

TEST_F(PrintOnFake, JobCarriesTheDocumentsName)
{
    const PreparedReport report = pagesOf(148, 210, 1, QStringLiteral("Путевой лист 57"));
    ReportPreview preview(report, defaultPreviewButtons());
    ScriptedUi ui;
    ui.print();
    print(preview);
    // The report's name reaches both the settings the dialog is opened with and the job sent to
    // the printer.
    EXPECT_EQ(ui.last().print.documentName, QStringLiteral("Путевой лист 57"));
    EXPECT_EQ(job.documentName, QStringLiteral("Путевой лист 57"));
}

TEST_F(PrintOnFake, PrintsThePagesAskedFor)
{
    const PreparedReport report = pagesOf(148, 210, 6);
    struct Case {
        const char *typed;
        QList<int> printed;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6}},
        {"1,5", {1, 5}},
        {"5", {5}},
        {"2-3,6", {2, 3, 6}},
        {"5-9", {5, 6}},
    };
    // One preview serves every case, so each case also shows that nothing of the previous range
    // leaks into the next print.
    ReportPreview preview(report, defaultPreviewButtons());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        job = PrintJob();
        ScriptedUi ui;
        QString rangeBeforeTheDialog;
        // The callback runs when the dialog is raised, so it sees the printer's range as the
        // preview left it before the user types.
        ui.print(UiRequestKind::PrintDialog, [&](UiPrintSettings &s) {
            // Qt's own dialog refuses any typed page list on a printer without a range.
            rangeBeforeTheDialog = preview.printer().pageRanges().toString();
            s.pageRanges = QString::fromLatin1(c.typed);
        });
        print(preview);
        // The dialog is bounded by the report's six pages; "5-9" prints only 5 and 6 because pages
        // past the last are dropped.
        EXPECT_EQ(ui.last().print.firstPage, 1);
        EXPECT_EQ(ui.last().print.lastPage, 6);
        EXPECT_FALSE(rangeBeforeTheDialog.isEmpty());
        QList<QStringList> expected;
        for (int n : c.printed)
            expected << QStringList{QStringLiteral("Страница %1").arg(n)};
        EXPECT_EQ(printedPages(), expected);
    }
}

// A page list kept from one print never widens the next: its dialog starts from every page.
TEST_F(PrintOnFake, NextDialogStartsFromEveryPage)
{
    const PreparedReport report = pagesOf(148, 210, 6);
    ReportPreview preview(report, defaultPreviewButtons());
    ScriptedUi ui;
    // The first dialog types "1,5"; the second is answered without touching the range.
    ui.print(UiRequestKind::PrintDialog, [](UiPrintSettings &s) { s.pageRanges = QStringLiteral("1,5"); });
    ui.print();
    print(preview);
    EXPECT_EQ(printedPages(), (QList<QStringList>{{"Страница 1"}, {"Страница 5"}}));
    job = PrintJob();
    print(preview);
    // The second dialog opens with an empty page list and all six pages come out.
    EXPECT_EQ(ui.last().print.pageRanges, QString());
    EXPECT_EQ(printedPages().size(), 6);
}

// "Обратный порядок": the last page of those asked for comes out first; the next dialog
// keeps the choice.
TEST_F(PrintOnFake, ReverseOrderPrintsTheLastPageFirst)
{
    const PreparedReport report = pagesOf(148, 210, 4);
    struct Case {
        const char *pages;
        bool reverse;
        QList<int> printed;
    } cases[] = {
        {"", true, {4, 3, 2, 1}},
        {"1,3", true, {3, 1}},
        {"", false, {1, 2, 3, 4}},
    };
    ReportPreview preview(report, defaultPreviewButtons());
    // Holds the reverse choice of the previous case, which the next dialog is expected to open
    // with; a new preview starts unticked.
    bool ticked = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages);
        job = PrintJob();
        ScriptedUi ui;
        ui.print(UiRequestKind::PrintDialog, [&](UiPrintSettings &s) {
            // Checked before the case's own choice is written, so it tests the state the dialog
            // opened in.
            EXPECT_EQ(s.reverse, ticked);
            s.pageRanges = QString::fromLatin1(c.pages);
            s.reverse = c.reverse;
        });
        print(preview);
        // Example: case 1 ticks reverse, so case 2's dialog must open ticked, and with "1,3"
        // prints page 3 and then page 1.
        ticked = c.reverse;
        QList<QStringList> expected;
        for (int n : c.printed)
            expected << QStringList{QStringLiteral("Страница %1").arg(n)};
        EXPECT_EQ(printedPages(), expected);
    }
}

TEST_F(PrintOnFake, FailedPrintSaysSo)
{
    const PreparedReport report = pagesOf(148, 210, 2);
    struct Case {
        const char *what;
        // failBegin and failEnd go to the engine, outOfService and refusesSentJob to the service;
        // jobMade says whether the job gets begun before the failure.
        bool failBegin, failEnd, outOfService, refusesSentJob;
        bool jobMade;
    } cases[] = {
        {"printer cannot be opened", true, false, false, false, false},
        {"job fails", false, true, false, false, true},
        {"queue takes no jobs", false, false, true, false, false},
        {"job refused when handed over", false, false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        job = PrintJob();
        service.outOfService = c.outOfService;
        service.refusesSentJob = c.refusesSentJob;
        ReportPreview preview(report, defaultPreviewButtons());
        // Asking for the printer runs the factory for this preview, so `engine` points at its
        // engine before the failure flags are set.
        preview.printer();
        engine->failBegin = c.failBegin;
        engine->failEnd = c.failEnd;
        ScriptedUi ui;
        // One print answer and then Ok for the error message, which is why exactly two requests
        // are expected.
        ui.print().press(MessageButton::Ok);
        print(preview);
        ASSERT_EQ(ui.count(), 2);
        EXPECT_EQ(ui.last().source, MessageSource::ReportEngine);
        EXPECT_EQ(ui.last().messageKind, MessageKind::Error);
        EXPECT_EQ(ui.last().text, QStringLiteral("Не удалось напечатать отчет."));
        // Only a failure at the job's end or at handover leaves a begun job; the other two fail
        // before any job starts.
        EXPECT_EQ(job.begun, c.jobMade);
    }

    // A cancelled dialog prints nothing and says nothing.
    service = FakePrintService();
    job = PrintJob();
    ReportPreview preview(report, defaultPreviewButtons());
    ScriptedUi ui;
    // With no scripted message answer, a message after the cancel would go unanswered.
    ui.cancel(UiRequestKind::PrintDialog);
    print(preview);
    EXPECT_FALSE(job.begun);
}

// Pages asked for that the report does not have: the user is told how many it has.
TEST_F(PrintOnFake, PagesTheReportLacksAreExplained)
{
    // `has` is the page count as the message words it: 1 страница, 3 and 22 страницы, 11 and 15
    // страниц.
    struct Case {
        int pages;
        const char *typed;
        const char *has;
    } cases[] = {
        {15, "20", "15 страниц"}, {1, "2", "1 страница"}, {3, "4-9", "3 страницы"},
        {22, "30", "22 страницы"}, {11, "12", "11 страниц"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        job = PrintJob();
        const PreparedReport report = pagesOf(148, 210, c.pages);
        ReportPreview preview(report, defaultPreviewButtons());
        ScriptedUi ui;
        ui.print(UiRequestKind::PrintDialog, [&](UiPrintSettings &s) { s.pageRanges = QString::fromLatin1(c.typed); })
            .press(MessageButton::Ok);
        print(preview);
        EXPECT_EQ(ui.last().messageKind, MessageKind::Error);
        EXPECT_EQ(ui.last().text, QStringLiteral("Не удалось напечатать отчет.\nТаких страниц в отчете нет: в нем %1.")
                                      .arg(QString::fromUtf8(c.has)));
        // The missing pages are found before printing, so no job is begun.
        EXPECT_FALSE(job.begun);
    }
}

// Without a printer the job goes to a PDF file named after the document, and the user is
// told where it was written.
TEST(PrintToFile, FileIsNamedAfterTheDocumentAndShown)
{
    // A real high-resolution printer writing PDF, so the output is an actual file on disk.
    setPrinterFactory([] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        return p;
    });
    const PreparedReport report = pagesOf(148, 210, 2, QStringLiteral("Путевые листы с 01.03.2026 по 07.03.2026"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("лист.pdf"));
    {
        ReportPreview preview(report, defaultPreviewButtons());
        ScriptedUi ui;
        // The callback replaces the proposed file with `path`; Ok answers the message that
        // follows.
        ui.print(UiRequestKind::PrintDialog, [&](UiPrintSettings &s) { s.outputFileName = path; })
            .press(MessageButton::Ok);
        preview.action(PreviewButton::Print)->trigger();
        const UiRequest dialog = ui.requests().at(0);
        // Before the callback changes it, the dialog proposes a file named after the document, in
        // the home folder.
        EXPECT_EQ(dialog.print.outputFileName,
                  QDir::home().filePath(QStringLiteral("Путевые листы с 01.03.2026 по 07.03.2026.pdf")));
        EXPECT_EQ(ui.last().messageKind, MessageKind::Information);
        // The message shows the path with the platform's separators.
        EXPECT_TRUE(ui.last().text.contains(QDir::toNativeSeparators(path))) << ui.last().text.toStdString();
        QFile pdf(path);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // A5 is 148 mm wide, 148 × 72 / 25.4 ≈ 419.5 points, so the page box may start either 419
        // or 420.
        EXPECT_TRUE(bytes.contains("/MediaBox [0 0 419") || bytes.contains("/MediaBox [0 0 420"));
        // Counts page objects, one for each of the report's two pages.
        EXPECT_EQ(bytes.count("/Type /Page\n"), 2);
    }
    {
        // A folder that does not exist: the file cannot be opened.
        ReportPreview preview(report, defaultPreviewButtons());
        ScriptedUi ui;
        // The folder "нет" is not created inside the temporary folder, so writing the file fails
        // and the error message is expected.
        ui.print(UiRequestKind::PrintDialog,
                 [&](UiPrintSettings &s) { s.outputFileName = dir.filePath(QStringLiteral("нет/r.pdf")); })
            .press(MessageButton::Ok);
        preview.action(PreviewButton::Print)->trigger();
        EXPECT_EQ(ui.last().text, QStringLiteral("Не удалось напечатать отчет."));
    }
    setPrinterFactory({});
}

TEST(PrintToFile, FileNameHoldsWhatAFileNameCan)
{
    const QString folder = QStringLiteral("/tmp/x");
    EXPECT_EQ(printFileName(QStringLiteral("Путевой лист 57"), folder), QStringLiteral("/tmp/x/Путевой лист 57.pdf"));
    // The quote, colon and slash each become an underscore; `": ` gives `__ ` because the quote
    // and the colon are adjacent.
    EXPECT_EQ(printFileName(QStringLiteral("ООО \"Рога\": 1/2"), folder), QStringLiteral("/tmp/x/ООО _Рога__ 1_2.pdf"));
    // An empty name and ".." both fall back to "Отчет".
    EXPECT_EQ(printFileName(QString(), folder), QStringLiteral("/tmp/x/Отчет.pdf"));
    EXPECT_EQ(printFileName(QStringLiteral(".."), folder), QStringLiteral("/tmp/x/Отчет.pdf"));
}

// "Параметры страницы" opens on the page of the printer and gives back what is chosen.
TEST(PageSetup, OpensOnThePrintersPageAndGivesTheChoice)
{
    // `shown` is how the size box's current entry ends; a size of no standard shows only its
    // dimensions.
    struct Case {
        double width, height;
        const char *shown;
        bool landscape;
    } cases[] = {
        {148, 210, "A5 (148 × 210 мм)", false},
        {297, 210, "A4 (210 × 297 мм)", true},
        {100, 150, "(100 × 150 мм)", false}, // a size of no standard: offered as it is
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        PageSetupDialog dialog(reportPageLayout(pagesOf(c.width, c.height, 1)));
        EXPECT_TRUE(dialog.sizeBox()->currentText().endsWith(QString::fromUtf8(c.shown)))
            << dialog.sizeBox()->currentText().toStdString();
        EXPECT_EQ(dialog.landscapeButton()->isChecked(), c.landscape);
        // The dialog opens with the report's margins at zero.
        EXPECT_EQ(dialog.marginBox(0)->value(), 0);
        // isEquivalentTo compares the sizes themselves, so a non-standard size comes back
        // unchanged.
        EXPECT_TRUE(dialog.pageLayout().pageSize().isEquivalentTo(reportPageLayout(pagesOf(c.width, c.height, 1)).pageSize()));
    }
    PageSetupDialog dialog(reportPageLayout(pagesOf(148, 210, 1)));
    // A4 is picked by its listed text, just as a user would pick it from the box.
    dialog.sizeBox()->setCurrentIndex(dialog.sizeBox()->findText(QStringLiteral("A4 (210 × 297 мм)")));
    dialog.landscapeButton()->setChecked(true);
    dialog.marginBox(1)->setValue(12.5);
    const QPageLayout l = dialog.pageLayout();
    EXPECT_EQ(sizeOf(l), QStringLiteral("A4 landscape"));
    // Only box 1 was set, and it lands in the second field of QMarginsF, the top margin.
    EXPECT_EQ(l.margins(QPageLayout::Millimeter), QMarginsF(0, 12.5, 0, 0));
}
