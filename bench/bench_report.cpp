// Preparing a report of 1,000 waybills with 3 route legs each, and writing it as PDF.
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportdatasets.h"
#include "platform/report/reportexport.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// A master table of waybills and a detail table of legs joined by Poradk_N, offered to the report
// as f3 and Rez. datasets keeps pointers to the two members, so a Journal must outlive any Report
// that is given its datasets.
struct Journal {
    Dataset f3{QStringLiteral("clPutevki")};
    Dataset rez{QStringLiteral("clRez_Car")};
    // Wraps f3 and serves below as rez's master source. It is declared after f3, so f3 is
    // constructed first.
    DataSource dsPutevki{QStringLiteral("dsPutevki"), &f3};
    ReportDatasets datasets;

    Journal(int waybills, int legs)
    {
        f3.setFieldDefs({{QStringLiteral("Poradk_N"), FieldType::Integer},
                         {QStringLiteral("N_Car_List"), FieldType::Integer},
                         {QStringLiteral("Gos_N"), FieldType::String, 12},
                         {QStringLiteral("Date_Car_List"), FieldType::Date},
                         {QStringLiteral("Spidometr_viezd"), FieldType::Float},
                         {QStringLiteral("Spidometr_vozvrat"), FieldType::Float}});
        f3.open();
        rez.setFieldDefs({{QStringLiteral("Poradk_N"), FieldType::Integer},
                          {QStringLiteral("Punkt"), FieldType::String, 40},
                          {QStringLiteral("Rasstoyanie"), FieldType::Float}});
        rez.open();
        // For waybill n, Gos_N changes every 50 waybills and the date every 5. The return mileage
        // is 0 to 75 above the outgoing: n = 10 gives 3 × 12.5 = 37.5.
        for (int n = 1; n <= waybills; ++n) {
            f3.append();
            f3.fieldByName(QStringLiteral("Poradk_N"))->setValue(n);
            f3.fieldByName(QStringLiteral("N_Car_List"))->setValue(n);
            f3.fieldByName(QStringLiteral("Gos_N"))->setValue(QStringLiteral("А%1АА").arg(n / 50, 3, 10, QLatin1Char('0')));
            f3.fieldByName(QStringLiteral("Date_Car_List"))->setValue(QDate(2008, 1, 1).addDays(n / 5));
            f3.fieldByName(QStringLiteral("Spidometr_viezd"))->setValue(1000.0 * n);
            f3.fieldByName(QStringLiteral("Spidometr_vozvrat"))->setValue(1000.0 * n + (n % 7) * 12.5);
            f3.post();
            // The legs follow their waybill with the same Poradk_N; three legs have distances
            // 10.5, 11.5 and 12.5.
            for (int l = 0; l < legs; ++l) {
                rez.append();
                rez.fieldByName(QStringLiteral("Poradk_N"))->setValue(n);
                rez.fieldByName(QStringLiteral("Punkt"))->setValue(QStringLiteral("Пункт %1 - пункт %2").arg(l).arg(l + 1));
                rez.fieldByName(QStringLiteral("Rasstoyanie"))->setValue(10.5 + l);
                rez.post();
            }
        }
        // rez is linked to f3 by Poradk_N only after both tables are filled, and f3 then goes to
        // its first waybill.
        rez.setMasterSource(&dsPutevki, QStringLiteral("Poradk_N"), QStringLiteral("Poradk_N"));
        f3.first();
        datasets.add(QStringLiteral("f3"), &f3);
        datasets.add(QStringLiteral("Rez"), &rez);
    }
};

// Loads the template named by REPORT_TEMPLATE and stops the run with the report's error text if
// loading fails, then binds the journal's datasets.
void setUp(Report &report, const Journal &journal)
{
    if (!report.loadFromFile(QStringLiteral(REPORT_TEMPLATE)))
        qFatal("%s", qPrintable(report.errorText()));
    report.setDatasets(&journal.datasets);
    report.addFunction(QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime ): String"));
    // The one user function reads its second argument as a day count and adds it to the fixed
    // start date in the code, truncated, so 1.9 gives the day after that date. The first argument
    // is ignored.
    report.setOnUserFunction([](const QString &, const QVariantList &args) -> QVariant {
        return QDate(1899, 12, 30).addDays(qint64(args.value(1).toDouble())).toString(QStringLiteral("d MMMM yyyy"));
    });
}

// The data and template are set up once; each pass prepares the whole report again, and a failed
// pass is marked as skipped.
void BM_PrepareReport(benchmark::State &state)
{
    Journal journal(1000, 3);
    Report report;
    setUp(report, journal);
    for (auto _ : state) {
        if (!report.prepareReport())
            state.SkipWithError("preparation failed");
        benchmark::DoNotOptimize(report.preparedReport().pageCount());
    }
    state.counters["pages"] = report.preparedReport().pageCount();
}
BENCHMARK(BM_PrepareReport)->Unit(benchmark::kMillisecond)->Iterations(5);

// Preparation happens once outside the loop, so only writing the prepared pages is timed, each
// pass over the same file.
void BM_ExportPdf(benchmark::State &state)
{
    Journal journal(1000, 3);
    Report report;
    setUp(report, journal);
    report.prepareReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        if (!exportToPdf(report.preparedReport(), path))
            state.SkipWithError("export failed");
    }
    state.counters["pages"] = report.preparedReport().pageCount();
}
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
