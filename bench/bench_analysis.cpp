// The car report and the driver report of the analysis window over 50,000 waybills with
// their petrol and gas rows: prepared (with the table's sort), written as PDF and as
// .xlsx. The peak resident memory of the process is reported with each.
#include "bench/fixture.h"
#include "bench/reportbench.h"
#include "data/dm.h"
#include "desk/analiz.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpreview.h"
#include "platform/system/programfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using reportbench::append;
using reportbench::peakMegabytes;

constexpr int kWaybills = 50000;

// 50 cars (every fifth on gas), 100 drivers, 20 clients; each waybill a day's trip with
// a petrol row, and a gas row on the gas cars.
void fill(data::TDM &dm)
{
    for (int c = 0; c < 50; ++c)
        append(dm.clCars, {{"Poradk_N", c + 1}, {"Gos_N", QStringLiteral("А%1ВС").arg(c, 3, 10, QLatin1Char('0'))},
                           {"Marka_car", QStringLiteral("ВАЗ-21%1").arg(c % 10)}, {"date_izgot", QDate(2004 + c % 5, 1, 1)},
                           {"Norma_rasx", 8.5 + c % 5}, {"Flag_Gaz", c % 5 == 0}, {"Norma_rasx_Gaz", 11.0}});
    for (int f = 0; f < 20; ++f)
        append(dm.clFirma, {{"kod_zakaz", f + 1}, {"Name_firma", QStringLiteral("Заказчик № %1").arg(f + 1)}});
    dm.clPutevki.disableControls();
    for (int n = 1; n <= kWaybills; ++n) {
        const int car = n % 50;
        const double out = 1000.0 + n * 7;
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

struct Fixture {
    QTemporaryDir dir;
    data::TDM dm;
    std::unique_ptr<TfrmAnaliz> window;

    Fixture()
    {
        platform::setProgramFolder(dir.path());
        reportbench::installReports(dir.path());
        fill(dm);
        window = std::make_unique<TfrmAnaliz>();
        platform::setReportPreviewResponder([](const platform::PreparedReport &, platform::PreviewButtons) {});
    }
    ~Fixture()
    {
        platform::setReportPreviewResponder({});
        window.reset();
        platform::setProgramFolder(QString());
    }
    const platform::PreparedReport &run(const char16_t *handler)
    {
        window->RunAnalysisReport(analysisReport(handler));
        return window->frxReport2.preparedReport();
    }
};

Fixture &fixture()
{
    return bench::fixture<Fixture>();
}

void prepare(benchmark::State &state, const char16_t *handler)
{
    Fixture &f = fixture();
    int pages = 0;
    for (auto _ : state)
        pages = f.run(handler).pageCount();
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}

void exportTo(benchmark::State &state, const char16_t *handler, bool pdf)
{
    Fixture &f = fixture();
    const platform::PreparedReport &report = f.run(handler);
    const QString path = f.dir.filePath(pdf ? QStringLiteral("report.pdf") : QStringLiteral("report.xlsx"));
    for (auto _ : state) {
        const bool ok = pdf ? platform::exportToPdf(report, path) : platform::exportToXlsx(report, path);
        if (!ok)
            state.SkipWithError("export failed");
    }
    state.counters["pages"] = report.pageCount();
    state.counters["MB_on_disk"] = QFile(path).size() / 1048576.0;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_CarReportPrepare(benchmark::State &s) { prepare(s, u"itmCar1Click"); }
void BM_DriverReportPrepare(benchmark::State &s) { prepare(s, u"itmDriver1Click"); }
void BM_CarReportPdf(benchmark::State &s) { exportTo(s, u"itmCar1Click", true); }
void BM_DriverReportPdf(benchmark::State &s) { exportTo(s, u"itmDriver1Click", true); }
void BM_CarReportXlsx(benchmark::State &s) { exportTo(s, u"itmCar1Click", false); }
void BM_DriverReportXlsx(benchmark::State &s) { exportTo(s, u"itmDriver1Click", false); }

BENCHMARK(BM_CarReportPrepare)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DriverReportPrepare)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CarReportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverReportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CarReportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverReportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
