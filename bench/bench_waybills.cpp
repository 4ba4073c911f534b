// The journal's group print of 1,000 waybills on the A5 blank, three route legs each:
// prepared (the journal written, the template loaded, the journal sorted and filtered,
// the pages prepared with each waybill's own car, driver and client), and written as PDF.
#include "bench/fixture.h"
#include "bench/reportbench.h"
#include "data/dm.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/menubutton.h"
#include "desk/zurnal.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportpreview.h"
#include "platform/system/programfolder.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using reportbench::append;
using reportbench::peakMegabytes;

// Every check below rests on this count: the prepare benchmark expects two preview pages per
// waybill (2,000), and the ask dialog's end date is kFirstDay plus kWaybills / 3 days.
constexpr int kWaybills = 1000;
const QDate kFirstDay(2008, 1, 1);

// The car number has its index zero-padded to three digits, so car(7) gives "А007ВС". The waybills
// call car(n % 50), so each one names one of the 50 cars written by fill.
QString car(int c)
{
    return QStringLiteral("А%1ВС").arg(c, 3, 10, QLatin1Char('0'));
}

// 50 cars, 100 drivers, 20 clients; each waybill a day's trip with a petrol row and three
// legs, three waybills a day.
void fill(data::TDM &dm)
{
    for (int c = 0; c < 50; ++c)
        append(dm.clCars, {{"Poradk_N", c + 1}, {"Gos_N", car(c)}, {"Marka_car", QStringLiteral("ГАЗ-31%1").arg(c % 10)},
                           {"date_izgot", QDate(2004 + c % 5, 1, 1)}, {"Norma_rasx", 8.5 + c % 5},
                           {"N_avto_v_garaze", QString::number(c + 1)}, {"L_karta", QStringLiteral("СТАНДАРТНАЯ")}});
    for (int d = 0; d < 100; ++d)
        append(dm.clVoditeli, {{"Poradk_N", d + 1}, {"Voditel", QStringLiteral("Водитель %1").arg(d)},
                               {"N_udostov", QStringLiteral("77 ОА %1").arg(d)}, {"Klass", QStringLiteral("B")}});
    for (int f = 0; f < 20; ++f)
        append(dm.clFirma, {{"kod_zakaz", f + 1}, {"Name_firma", QStringLiteral("Заказчик № %1").arg(f + 1)},
                            {"Adres", QStringLiteral("ул. Садовая, %1").arg(f + 1)}});
    append(dm.clFirma_own, {{"Index_own", 1}, {"Firma_own_car", QStringLiteral("ООО \"Автобаза № 1\"")},
                            {"Adres_car", QStringLiteral("Дмитровское ш., 100")}, {"Phone_car", QStringLiteral("123-45-67")}});
    // The three bulk tables have their controls disabled for the thousands of appends and are
    // enabled again below, once every row is in; the two loops must stay paired.
    for (platform::Dataset *t : {&dm.clPutevki, &dm.clFuel_Benzin, &dm.clRez_Car})
        t->disableControls();
    // The key n starts at 1 and is shared by the waybill, its petrol row and its three legs. With
    // date n / 3, waybills 1 and 2 fall on day 0, waybills 3 to 5 on day 1, and waybill 1000 on
    // day 333.
    for (int n = 1; n <= kWaybills; ++n) {
        // The odometer reading at departure climbs 7 km per waybill, and the return adds 40 to 129
        // km (n % 90).
        const double out = 1000.0 + n * 7;
        append(dm.clPutevki, {{"Poradk_N", n}, {"N_Car_List", n}, {"Date_Car_List", kFirstDay.addDays(n / 3)},
                              {"Date_Car_Vozvr", kFirstDay.addDays(n / 3)}, {"Gos_N", car(n % 50)},
                              {"Voditel", QStringLiteral("Водитель %1").arg(n % 100)}, {"kod_zakaz", n % 20 + 1},
                              {"Time_Viezda", QStringLiteral("08:00")}, {"Time_Vozvrat", QStringLiteral("17:30")},
                              {"Flag_supper", n % 2 == 0}, {"Time_begin_supper", QStringLiteral("12:00")},
                              {"Time_end_supper", QStringLiteral("13:00")}, {"Spidometr_viezd", out},
                              {"Spidometr_vozvrat", out + 40 + n % 90}, {"Vid_Tarifa", n % 3}, {"Tarif", 250.0},
                              {"Dispet4er", QStringLiteral("Петрова А.А.")}, {"Mexanik", QStringLiteral("Сидоров С.С.")}});
        append(dm.clFuel_Benzin, {{"Poradk_N", n}, {"Marka_Fuel", QStringLiteral("АИ-92")}, {"Fuel_Vidano", 20.0},
                                  {"Ostatok_Fuel_viezd", 15.0}, {"Ostatok_Fuel_Vozvrat", 25.0 - n % 7}});
        for (int leg = 1; leg <= 3; ++leg)
            append(dm.clRez_Car, {{"Poradk_N", n}, {"Key_Rez", leg}, {"Mesto_otprav", QStringLiteral("Пункт %1").arg(leg)},
                                  {"Mesto_Nazna4", QStringLiteral("Пункт %1").arg(leg + 1)},
                                  {"Time_ubit", QStringLiteral("0%1:00").arg(8 + leg)},
                                  {"Time_prib", QStringLiteral("0%1:40").arg(8 + leg)}, {"Rasstoyanie", 12.5 * leg}});
    }
    for (platform::Dataset *t : {&dm.clPutevki, &dm.clFuel_Benzin, &dm.clRez_Car})
        t->enableControls();
}

// Holds the temporary program folder with its Base folder and reports, the journal window attached
// to a data module filled by fill, the car page and the ask dialog.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TCarPage> page;
    std::unique_ptr<TfrmAskAnaliz> ask;
    // What the preview was handed (the pages go when it closes): the page count, and the
    // pages themselves while `keep` is set.
    int shownPages = 0;
    bool keep = false;
    platform::PreparedReport shown;

    Fixture()
    {
        // The program folder and its Base folder exist before any window or data module is
        // created.
        platform::setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        reportbench::installReports(dir.path());
        zurnal = std::make_unique<TZurnal>();
        dm = std::make_unique<data::TDM>();
        zurnal->AttachDataModule(dm.get());
        page = std::make_unique<TCarPage>(dm.get());
        ask = std::make_unique<TfrmAskAnaliz>();
        fill(*dm);
        // Stands in for the modal date dialog. It sets the range from kFirstDay to day 333, which
        // covers every waybill date, and closes the dialog so the print runs unattended.
        TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) {
            d.Date_1->setDate(kFirstDay);
            d.Date_2->setDate(kFirstDay.addDays(kWaybills / 3));
            d.btExitClick();
        });
        // The responder runs inside the print click. It always records the page count, but copies
        // the report only when keep is set, so the timed prepare runs do not pay for the copy.
        platform::setReportPreviewResponder(
            [this](const platform::PreparedReport &r, platform::PreviewButtons) {
                shownPages = r.pageCount();
                if (keep)
                    shown = r;
            });
        zurnal->btPrn_Lst->setSelectedIndex(0); // "ПЕЧАТЬ"
    }
    // The hooks are cleared first because the responder captures this. Then ask, page and zurnal
    // go before dm, since the page was built on dm and the journal is attached to it.
    ~Fixture()
    {
        platform::setReportPreviewResponder({});
        TfrmAskAnaliz::setModalHook({});
        ask.reset();
        page.reset();
        zurnal.reset();
        dm.reset();
        platform::setProgramFolder(QString());
    }
    // Returns the count set by the responder during the click. If no preview is reached, it
    // returns the previous value, which starts at 0.
    int print()
    {
        zurnal->btPrn_LstClick();
        return shownPages;
    }
};

Fixture &fixture()
{
    return bench::fixture<Fixture>();
}

void BM_GroupPrintPrepare(benchmark::State &state)
{
    Fixture &f = fixture();
    int pages = 0;
    for (auto _ : state)
        pages = f.print();
    // Two pages per waybill: 1,000 waybills must give 2,000 pages.
    if (pages != 2 * kWaybills)
        state.SkipWithError("not every waybill printed");
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_GroupPrintPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    // keep is set around a single print only, so the report is copied once. The loop then exports
    // that same prepared report each time, overwriting one file.
    f.keep = true;
    f.print();
    f.keep = false;
    const platform::PreparedReport &report = f.shown;
    const QString path = f.dir.filePath(QStringLiteral("waybills.pdf"));
    for (auto _ : state)
        if (!platform::exportToPdf(report, path))
            state.SkipWithError("export failed");
    state.counters["pages"] = report.pageCount();
    // Converts bytes to megabytes (divided by 1,048,576).
    state.counters["MB_on_disk"] = QFile(path).size() / 1048576.0;
    state.counters["peak_MB"] = peakMegabytes();
}

// The iterations are fixed because each one prepares or writes the whole 1,000-waybill report.
BENCHMARK(BM_GroupPrintPrepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
