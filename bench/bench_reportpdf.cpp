// The car report of the analysis window over 50,000 waybills with their petrol and gas
// rows: the resident memory once its preview is closed (aim < 150 MB), and the report
// written as PDF (aim < 3 s).
#include "bench/reportbench.h"
#include "data/dm.h"
#include "desk/analiz.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpreview.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

using reportbench::append;

constexpr int kWaybills = 50000;

// Resident set size in megabytes, from the second field of /proc/self/statm, which counts pages:
// 25,600 pages of 4,096 bytes give 100 MB. It returns 0 when the file cannot be opened.
double residentMegabytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLongLong() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Fills the data module directly: 50 cars, 20 customers, and 50,000 waybills, each with a petrol
// row. A waybill also gets a gas row when its car number is a multiple of 5, which holds for 10 of
// the 50 cars, the same cars flagged for gas.
void fill(data::TDM &dm)
{
    for (int c = 0; c < 50; ++c)
        append(dm.clCars, {{"Poradk_N", c + 1}, {"Gos_N", QStringLiteral("А%1ВС").arg(c, 3, 10, QLatin1Char('0'))},
                           {"Marka_car", QStringLiteral("ВАЗ-21%1").arg(c % 10)}, {"date_izgot", QDate(2004 + c % 5, 1, 1)},
                           {"Norma_rasx", 8.5 + c % 5}, {"Flag_Gaz", c % 5 == 0}, {"Norma_rasx_Gaz", 11.0}});
    for (int f = 0; f < 20; ++f)
        append(dm.clFirma, {{"kod_zakaz", f + 1}, {"Name_firma", QStringLiteral("Заказчик № %1").arg(f + 1)}});
    // The two calls bracket the bulk appends to the journal and must stay paired.
    dm.clPutevki.disableControls();
    for (int n = 1; n <= kWaybills; ++n) {
        // Waybill n goes to car n % 50, so each car has 1,000 waybills. Forty waybills share a
        // date, so the journal spans 1,250 days.
        const int car = n % 50;
        const double out = 1000.0 + n * 7;
        // kod_zakaz runs 0 to 20 while customers are coded 1 to 20, so every 21st waybill carries
        // code 0. The return mileage is 40 to 129 above the outgoing.
        append(dm.clPutevki, {{"Poradk_N", n}, {"N_Car_List", n}, {"Date_Car_List", QDate(2008, 1, 1).addDays(n / 40)},
                              {"Gos_N", QStringLiteral("А%1ВС").arg(car, 3, 10, QLatin1Char('0'))},
                              {"Voditel", QStringLiteral("Водитель %1").arg(n % 100)}, {"kod_zakaz", n % 21},
                              {"Time_Viezda", QStringLiteral("08:00")}, {"Time_Vozvrat", QStringLiteral("17:%1").arg(n % 6 * 10, 2, 10, QLatin1Char('0'))},
                              {"Flag_supper", n % 2 == 0}, {"Time_begin_supper", QStringLiteral("12:00")},
                              {"Time_end_supper", QStringLiteral("13:00")}, {"Spidometr_viezd", out},
                              {"Spidometr_vozvrat", out + 40 + n % 90}, {"Vid_Tarifa", n % 3}, {"Tarif", 250.0},
                              {"Date_Car_Vozvr", QDate(2008, 1, 1).addDays(n / 40)}});
        append(dm.clFuel_Benzin, {{"Poradk_N", n}, {"Marka_Fuel", QStringLiteral("АИ-92")}, {"Fuel_Vidano", 20.0},
                                  {"Ostatok_Fuel_viezd", 15.0}, {"Ostatok_Fuel_Vozvrat", 25.0 - n % 7}});
        if (car % 5 == 0)
            append(dm.clFuel_Gaz, {{"Poradk_N", n}, {"Marka_Fuel", QStringLiteral("Пропан")}, {"Fuel_Vidano", 10.0},
                                   {"Ostatok_Fuel_viezd", 5.0}, {"Ostatok_Fuel_Vozvrat", 4.0}});
    }
    dm.clPutevki.enableControls();
}

// Shared by both benchmarks through fixture(). dir is declared first, so the folder exists before
// the data module is built and is removed after it. filledMB records the resident memory once the
// data and window exist, as the baseline for the closed-preview figure.
struct Fixture {
    QTemporaryDir dir;
    data::TDM dm;
    std::unique_ptr<TfrmAnaliz> window;
    double filledMB = 0;

    Fixture()
    {
        platform::setProgramFolder(dir.path());
        reportbench::installReports(dir.path());
        fill(dm);
        window = std::make_unique<TfrmAnaliz>();
        filledMB = residentMegabytes();
    }
    // Clears the preview responder and destroys the window while the program folder is still set,
    // then clears the folder.
    ~Fixture()
    {
        platform::setReportPreviewResponder({});
        window.reset();
        platform::setProgramFolder(QString());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The report is produced once through the window's menu handler. The responder receives the
// prepared report and keeps a copy in pages, so only writing those pages as PDF is timed.
void BM_CarReportPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unique_ptr<platform::PreparedReport> pages;
    platform::setReportPreviewResponder([&](const platform::PreparedReport &r, platform::PreviewButtons) {
        pages = std::make_unique<platform::PreparedReport>(r);
    });
    f.window->itmCar1Click();
    // Reset at once because the responder captures the local pages by reference and must not be
    // called after this function returns.
    platform::setReportPreviewResponder({});
    const QString path = f.dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state)
        if (!platform::exportToPdf(*pages, path))
            state.SkipWithError("export failed");
    state.counters["pages"] = pages->pageCount();
    // Size of the file from the last pass, in megabytes.
    state.counters["MB_on_disk"] = QFile(path).size() / 1048576.0;
    state.counters["aim_ms"] = 3000;
}

// The preview opened and painted, then closed, as a user does.
void BM_CarReportClosedPreviewMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    // The preview is built, shown, painted and closed inside the responder, so no preview window
    // remains when the menu handler returns.
    platform::setReportPreviewResponder([](const platform::PreparedReport &r, platform::PreviewButtons b) {
        platform::ReportPreview preview(r, b);
        preview.show();
        QApplication::processEvents();
        preview.repaint();
        preview.close();
    });
    for (auto _ : state)
        f.window->itmCar1Click();
    platform::setReportPreviewResponder({});
    // Handles events still queued after the closed preview before the memory is read.
    QApplication::processEvents();
    state.counters["filled_MB"] = f.filledMB;
    state.counters["resident_MB"] = residentMegabytes();
    state.counters["aim_MB"] = 150;
}

// Registered before BM_CarReportPdf, so the memory is measured before the PDF benchmark has run in
// this process.
BENCHMARK(BM_CarReportClosedPreviewMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CarReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
