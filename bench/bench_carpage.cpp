// The waybill page on a large journal: 100,000 waybills of 300 cars, 300,000 legs, a petrol
// row for every waybill and a gas row for every gas car's waybill. Opening a waybill on
// the page and choosing its car, checking its number, adding a task, the fuel computation,
// closing the page (its five writes).

#include "bench/fixture.h"
#include "tests/support/shippedtables.h"

#include "data/dm.h"
#include "data/tableschema.h"
#include "desk/carpage.h"
#include "desk/zurnal.h"
#include "platform/skin/skindata.h"
#include "platform/skin/uiseam.h"
#include "platform/system/programfolder.h"
#include "platform/widgets/datagrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWaybills = 100000;
constexpr int kLegsPerWaybill = 3;
constexpr int kCars = 300;

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QString carNumber(int car)
{
    return u("А%1ВС").arg(car, 3, 10, QLatin1Char('0'));
}

bool gasCar(int car)
{
    return car % 10 == 0;
}

// Rows of a table in its shipped field list, filled by name.
class Rows {
public:
    explicit Rows(const char *file) { m_packet.fields = data::schemaFields(QLatin1String(file)); }
    platform::Row &add()
    {
        m_packet.rows.emplace_back(size_t(m_packet.fields.size()));
        return m_packet.rows.back();
    }
    size_t at(const char *field) const
    {
        for (qsizetype i = 0; i < m_packet.fields.size(); ++i)
            if (m_packet.fields[i].name == QLatin1String(field))
                return size_t(i);
        std::abort();
    }
    platform::TablePacket take() { return std::move(m_packet); }

private:
    platform::TablePacket m_packet;
};

void fill(data::TDM &dm)
{
    Rows cars("Spravka_Cars.cds");
    for (int c = 0; c < kCars; ++c) {
        platform::Row &r = cars.add();
        r[cars.at("Poradk_N")] = c + 1;
        r[cars.at("Gos_N")] = carNumber(c);
        r[cars.at("Marka_car")] = u("ВАЗ-2107");
        r[cars.at("Norma_rasx")] = 9.0;
        r[cars.at("Emkost_Baka")] = 60.0;
        r[cars.at("Flag_Gaz")] = gasCar(c);
        if (gasCar(c)) {
            r[cars.at("Marka_Gaz")] = u("СПГ");
            r[cars.at("Norma_rasx_Gaz")] = 12.0;
            r[cars.at("Emkost_Ballon")] = 100.0;
        }
    }
    dm.clCars.loadFromPacket(cars.take());

    Rows journal("List_Cars.cds");
    Rows legs("Rez_Work_Car.cds");
    Rows petrol("Fuel_Benzin.cds");
    Rows gas("Fuel_Gaz.cds");
    const QDate start(2000, 1, 1);
    for (int w = 1; w <= kWaybills; ++w) {
        const int car = w % kCars;
        platform::Row &r = journal.add();
        r[journal.at("Poradk_N")] = w;
        r[journal.at("N_Car_List")] = w;
        r[journal.at("Index_own")] = 1;
        r[journal.at("Date_Car_List")] = start.addDays(w / 30);
        r[journal.at("Gos_N")] = carNumber(car);
        r[journal.at("Voditel")] = u("Водитель %1").arg(w % 50);
        r[journal.at("Spidometr_viezd")] = double(w * 100);
        r[journal.at("Spidometr_vozvrat")] = double(w * 100 + 80);
        r[journal.at("Period")] = 0;
        r[journal.at("Time_Viezda")] = u("09:00");
        r[journal.at("Time_Vozvrat")] = u("18:00");
        for (int k = 1; k <= kLegsPerWaybill; ++k) {
            platform::Row &l = legs.add();
            l[legs.at("Poradk_N")] = w;
            l[legs.at("Key_Rez")] = k;
            l[legs.at("Mesto_otprav")] = u("Гараж");
            l[legs.at("Mesto_Nazna4")] = u("Склад %1").arg(k);
            l[legs.at("Rasstoyanie")] = 25.0;
        }
        for (Rows *fuel : {&petrol, gasCar(car) ? &gas : nullptr}) {
            if (!fuel)
                continue;
            platform::Row &f = fuel->add();
            f[fuel->at("Poradk_N")] = w;
            f[fuel->at("Fuel_Vidano")] = 10.0;
            f[fuel->at("Ostatok_Fuel_viezd")] = 35.0;
            f[fuel->at("Ostatok_Fuel_Vozvrat")] = 27.0;
        }
    }
    dm.clPutevki.loadFromPacket(journal.take());
    dm.clRez_Car.loadFromPacket(legs.take());
    dm.clFuel_Benzin.loadFromPacket(petrol.take());
    dm.clFuel_Gaz.loadFromPacket(gas.take());
}

// The program's windows on the large tables, in a temporary program folder.
struct Desk {
    Desk()
    {
        QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
        QApplication::setQuitOnLastWindowClosed(false);
        // A box would wait for an answer: none is expected, each is answered at once.
        platform::setUiResponder([](const platform::UiRequest &) { return platform::UiAnswer{}; });
        qputenv("HOME", QFile::encodeName(home.path()));
        platform::setProgramFolder(folder.path());
        fixtures::writeShippedTables(folder.path());
        {
            // As the program builds them: the colour scheme's palette and style sheet in
            // force, the sheet set on the finished windows.
            platform::StyleSheetHold sheetHold;
            zurnal = std::make_unique<TZurnal>();
            dm = std::make_unique<data::TDM>();
            zurnal->AttachDataModule(dm.get());
            dm->bsSkinData1.apply();
            page = std::make_unique<TCarPage>(dm.get());
        }
        dm->LoadAll();
        fill(*dm);
        zurnal->Grid_Zurnal->setSortMarker(0, true);
        zurnal->Grid_Zurnal->applySort();
        zurnal->show();
        QCoreApplication::processEvents();
    }
    ~Desk()
    {
        page.reset();
        zurnal.reset();
        dm.reset();
        platform::setProgramFolder(QString());
    }

    // A waybill in the middle of the journal, current and browsed.
    void selectWaybill(int key)
    {
        if (page->isVisible())
            page->hide();
        dm->clPutevki.checkBrowseMode();
        dm->clPutevki.locate(QStringLiteral("Poradk_N"), key);
    }

    QTemporaryDir home;
    QTemporaryDir folder;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TCarPage> page;
};

Desk &desk()
{
    return bench::fixture<Desk>();
}

// Waybills of several cars in turn; the car of each has about 330 waybills.
int waybillOf(int i)
{
    return kWaybills / 2 + (i % 16) * 7 + 1;
}

// The steps of one waybill's turn on the page, each measured or not.
enum Step { Open = 1, ChooseCar = 2, CheckNumber = 4, AddTask = 8, Close = 16 };

// A turn on the page for another waybill each time: the steps in `timed` are measured,
// the steps before them run unmeasured.
void turn(benchmark::State &state, int timed)
{
    Desk &d = desk();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.selectWaybill(waybillOf(i++));
        const auto step = [&](int s, auto &&run) {
            if (s < timed && !(timed & s)) {
                run(); // a step before the measured ones
            } else if (timed & s) {
                state.ResumeTiming();
                run();
                state.PauseTiming();
            }
        };
        step(Open, [&] { d.zurnal->Edit_PLExecute(); });
        step(ChooseCar, [&] { d.page->Gos_N_ComboCloseUp(); });
        step(CheckNumber, [&] { d.page->N_put_listExit(); });
        step(AddTask, [&] { d.page->btAdd_ZClick(); });
        step(Close, [&] { d.page->FormClose(); });
        state.ResumeTiming();
    }
}
// The first waybill opened in this process with its car chosen: what the page costs the
// first time it is shown. Registered before the other turns, so that it runs first.
void first_open_and_choose_car(benchmark::State &state)
{
    Desk &d = desk();
    for (auto _ : state) {
        state.PauseTiming();
        d.selectWaybill(waybillOf(0));
        state.ResumeTiming();
        d.zurnal->Edit_PLExecute();
        d.page->Gos_N_ComboCloseUp();
        state.PauseTiming();
        d.page->FormClose();
        state.ResumeTiming();
    }
    state.counters["aim_ms"] = 50;
}
BENCHMARK(first_open_and_choose_car)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(turn, open, int(Open))->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn, choose_car, int(ChooseCar))->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn, open_and_choose_car, Open | ChooseCar)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn, check_number, int(CheckNumber))->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn, add_task, int(AddTask))->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(turn, close, int(Close))->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_FuelComputation(benchmark::State &state)
{
    Desk &d = desk();
    d.selectWaybill(waybillOf(1)); // a petrol car
    d.zurnal->Edit_PLExecute();
    for (auto _ : state)
        d.page->btCalcOstFuelClick();
}
BENCHMARK(BM_FuelComputation)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
