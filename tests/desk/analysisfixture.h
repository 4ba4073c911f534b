/*
 * Builds, for each test, a journal window, a data module, the analysis window and its filter
 * dialog over a temporary program folder, fills the data module with two cars, three drivers, two
 * clients, six waybills and three services, and catches every report preview and report error. A
 * test calls choose() to script the filter dialog and setPeriod() to pick a date range, then run()
 * to start a report by its handler name. The preview responder copies the pages and the shown
 * table's filter, index and key column into previews. tableShown is the state run() shares with
 * the responder: it picks which table is read. printed() then reads texts from the last preview.
 */
#pragma once

// The analysis window over a small journal and service log, in a temporary program
// folder with the shipped report templates. The previews are caught: each one records
// the prepared pages and the state of the tables while it is open.

#include "tests/support/tables.h"
#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/zurnal.h"

#include "data/dm.h"
#include "data/settings.h"
#include "platform/report/reportpreview.h"
#include "platform/system/inifile.h"
#include "platform/widgets/dbcontrols.h"
#include "tests/support/tempprogram.h"

#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace analysistest {

using fixtures::u;
using fixtures::addRow;

// What a preview saw: its pages and the table it was printed from.
struct Preview {
    // A copy of the prepared report, taken inside the responder so the pages outlive the preview
    // call.
    platform::PreparedReport pages;
    // The filter, flag and index are read while the preview is open, so they show the table the
    // template walked, not the one given back afterwards.
    QString filter;
    bool filtered = false;
    QString indexName;
    QList<int> numbers; // N_Car_List (journal) or Poradk_N (service log) in table order
};

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test before any window is built when the temporary program folder could not be
        // made.
        ASSERT_TRUE(program.isValid());
        program.installReports(QStringLiteral(KELVORAN_REPORTS_DIR));
        // The journal is attached to the data module right after both exist, before the analysis
        // window and the dialog are made.
        zurnal = std::make_unique<TZurnal>();
        dm = std::make_unique<data::TDM>();
        zurnal->AttachDataModule(dm.get());
        analiz = std::make_unique<TfrmAnaliz>();
        ask = std::make_unique<TfrmAskAnaliz>();
        fill();
        platform::setReportPreviewResponder([this](const platform::PreparedReport &r, platform::PreviewButtons b) {
            Preview p;
            p.pages = r;
            // tableShown, set by run() before the report starts, picks the journal for waybill
            // reports and the service log for service reports.
            platform::Dataset &t = tableShown == AnalysisReport::Table::Journal ? dm->clPutevki : dm->clTO;
            p.filter = t.filter();
            p.filtered = t.filtered();
            p.indexName = t.indexName();
            // The key column differs by table, so numbers holds waybill numbers for the journal
            // and row numbers for the service log.
            const char *key = tableShown == AnalysisReport::Table::Journal ? "N_Car_List" : "Poradk_N";
            const int f = t.fieldByName(u(key))->index();
            // Rows are read by position in the current order and filter, so numbers lists exactly
            // what the template could walk, in its order.
            for (int i = 0; i < t.recordCount(); ++i)
                p.numbers << t.valueAt(i, f).toInt();
            previews << p;
            // Only the buttons of the latest preview are kept.
            buttons = b;
        });
        platform::setReportErrorResponder([this](const QString &m) { errors << m; });
    }
    void TearDown() override
    {
        // Responders and the modal hook are cleared before any object goes, so no callback left
        // set can reach a destroyed window or table; the windows go next, and the data module the
        // journal was attached to goes last.
        platform::setReportPreviewResponder({});
        platform::setReportErrorResponder({});
        TfrmAskAnaliz::setModalHook({});
        ask.reset();
        analiz.reset();
        zurnal.reset();
        dm.reset();
    }

    // Cars, drivers (one with an apostrophe), clients, waybills 55 to 60 of March 2008
    // with their petrol and gas rows, and three services.
    void fill()
    {
        // Only the second car has gas, with its own norm and gas brand; the first has Flag_Gaz
        // false.
        addRow(dm->clCars, {{"Poradk_N", 1}, {"Gos_N", u("А111АА")}, {"Marka_car", u("ВАЗ-2107")},
                            {"date_izgot", QDate(2005, 1, 1)}, {"Norma_rasx", 9.5}, {"Flag_Gaz", false}});
        addRow(dm->clCars, {{"Poradk_N", 2}, {"Gos_N", u("В222ВВ")}, {"Marka_car", u("ГАЗ-3110")},
                            {"date_izgot", QDate(2006, 1, 1)}, {"Norma_rasx", 13.0}, {"Flag_Gaz", true},
                            {"Norma_rasx_Gaz", 15.0}, {"Marka_Gaz", u("Пропан")}});
        // The second driver's apostrophe exercises the quoting in the filter texts.
        for (const char *name : {"Иванов Иван Иванович", "О'Нил Дэвид", "Петров Петр Петрович"})
            addRow(dm->clVoditeli, {{"Voditel", u(name)}});
        addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("Общество с ограниченной ответственностью \"Ромашка\"")},
                             {"Adres", u("ул. Садовая, 1")}});
        addRow(dm->clFirma_own, {{"Index_own", 1}, {"Firma_own_car", u("ООО \"Автобаза № 1\"")}});
        addRow(dm->clFirma, {{"kod_zakaz", 2}, {"Name_firma", u("ЗАО \"Вектор\"")}, {"Adres", u("пр. Мира, 7")}});

        struct W {
            int n;
            QDate date;
            const char *car, *driver;
            int client;
            const char *out, *back;
            int period;
            QDate returned;
            bool lunch, ticked;
            double km0, km1;
            int tariffKind;
            double tariff;
            int timeReis;
        };
        // Columns follow W. Waybills 57 and 58 run over more than a day (period 1, returning on 5
        // and 6 March). Waybills 58 and 60 have client 0, 59 has no car, and 60 has no driver and
        // is ticked as returned. Waybill 58 has a Time_reis of 10.
        const W ws[] = {
            {55, {2008, 3, 1}, "А111АА", "Иванов Иван Иванович", 1, "08:00", "17:00", 0, {}, true, false, 100, 150.5, 1, 300, 0},
            {56, {2008, 3, 2}, "В222ВВ", "О'Нил Дэвид", 2, "08:00", "16:30", 0, {}, false, false, 500, 620, 1, 300, 0},
            {57, {2008, 3, 3}, "А111АА", "Петров Петр Петрович", 1, "08:00", "10:30", 1, {2008, 3, 5}, false, false, 150.5, 390.5, 2, 12, 0},
            {58, {2008, 3, 5}, "В222ВВ", "Иванов Иван Иванович", 0, "20:00", "06:00", 1, {2008, 3, 6}, false, false, 620, 700, 1, 300, 10},
            {59, {2008, 3, 7}, "", "Петров Петр Петрович", 2, "09:00", "18:00", 0, {}, false, false, 0, 0, 0, 0, 0},
            {60, {2008, 3, 7}, "А111АА", "", 0, "09:00", "18:00", 0, {}, true, true, 390.5, 400, 0, 0, 0},
        };
        for (const W &w : ws) {
            // Poradk_N links a waybill to its fuel rows: 55 gets key 1, 56 key 2, up to 60 with
            // key 6.
            const int key = w.n - 54;
            // A waybill without a return date gets its own date as Date_Car_Vozvr.
            addRow(dm->clPutevki, {{"Poradk_N", key}, {"N_Car_List", w.n}, {"Date_Car_List", w.date}, {"Gos_N", u(w.car)},
                                   {"Voditel", u(w.driver)}, {"kod_zakaz", w.client}, {"Time_Viezda", u(w.out)},
                                   {"Time_Vozvrat", u(w.back)}, {"Period", w.period},
                                   {"Date_Car_Vozvr", w.returned.isValid() ? w.returned : w.date},
                                   {"Flag_supper", w.lunch}, {"Time_begin_supper", u("12:00")},
                                   {"Time_end_supper", u("13:00")}, {"Flag_vozvrat", w.ticked},
                                   {"Spidometr_viezd", w.km0}, {"Spidometr_vozvrat", w.km1}, {"Vid_Tarifa", w.tariffKind},
                                   {"Tarif", w.tariff}, {"Time_reis", w.timeReis}, {"Taksirov", u("Сидорова А.А.")},
                                   {"Whom_in_firma", u("Кузнецов К.К.")}});
        }
        // Petrol: 20 issued, 10 at departure, 12 at return on waybill 55; gas on waybill 56.
        addRow(dm->clFuel_Benzin, {{"Poradk_N", 1}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", 20.0},
                                   {"Ostatok_Fuel_viezd", 10.0}, {"Ostatok_Fuel_Vozvrat", 12.0}});
        addRow(dm->clFuel_Benzin, {{"Poradk_N", 2}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", 0.0},
                                   {"Ostatok_Fuel_viezd", 15.0}, {"Ostatok_Fuel_Vozvrat", 15.0}});
        addRow(dm->clFuel_Gaz, {{"Poradk_N", 2}, {"Marka_Fuel", u("Пропан")}, {"Fuel_Vidano", 30.0},
                                {"Ostatok_Fuel_viezd", 5.0}, {"Ostatok_Fuel_Vozvrat", 10.0}});
        // Key 3 is waybill 57 and key 4 is waybill 58; waybills 59 and 60 get no fuel rows here.
        addRow(dm->clFuel_Benzin, {{"Poradk_N", 3}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", 30.0},
                                   {"Ostatok_Fuel_viezd", 12.0}, {"Ostatok_Fuel_Vozvrat", 18.0}});
        addRow(dm->clFuel_Benzin, {{"Poradk_N", 4}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", 0.0},
                                   {"Ostatok_Fuel_viezd", 20.0}, {"Ostatok_Fuel_Vozvrat", 9.0}});

        // Service dates are midnight date-times, so a period ending on 7 March still takes the
        // service of that day.
        addRow(dm->clTO, {{"Poradk_N", 1}, {"Date", QDateTime(QDate(2008, 3, 1), QTime())}, {"Gos_N", u("А111АА")},
                          {"Spidometr_viezd", 12000.0}, {"N_work_katalog", u("ТО-1")}, {"Primechan", u("Замена масла")},
                          {"Summa", 1500.0}});
        addRow(dm->clTO, {{"Poradk_N", 2}, {"Date", QDateTime(QDate(2008, 3, 7), QTime())}, {"Gos_N", u("В222ВВ")},
                          {"Spidometr_viezd", 45000.0}, {"N_work_katalog", u("ТО-2")}, {"Primechan", u("Регулировка")},
                          {"Summa", 2500.0}, {"Flag_Next_Date", true},
                          {"Next_Date", QDateTime(QDate(2008, 6, 7), QTime())}, {"Next_Spidometr", 60000.0}});
        // The third service has no car and lies after every waybill, on 10 March.
        addRow(dm->clTO, {{"Poradk_N", 3}, {"Date", QDateTime(QDate(2008, 3, 10), QTime())}, {"Gos_N", QString()},
                          {"Primechan", u("Мойка")}, {"Summa", 300.0}});
        // Leaves the journal on its first row.
        dm->clPutevki.first();
    }

    // Chooses in the filter dialog, as a user picks a row of the panel's drop-down list.
    void choose(const QString &value)
    {
        // The hook runs when the dialog is shown modally, so choose() must come before run(); it
        // stays for later runs until replaced.
        TfrmAskAnaliz::setModalHook([value](TfrmAskAnaliz &d) {
            // Only the combo on the panel the report shows is set; a hidden combo, or one on a
            // hidden panel, is skipped.
            for (platform::LookupCombo *c : {d.Gos_N_Combo, d.Driver_Combo, d.Client_Combo})
                if (!c->isHidden() && c->parentWidget()->isVisibleTo(&d)) {
                    // An empty value clears the text; any other must be a row of the list, else
                    // the failing assert returns from the hook before the dialog is closed.
                    if (value.isEmpty())
                        c->setText(QString());
                    else
                        ASSERT_TRUE(c->setText(value)) << value.toStdString();
                }
            // Closes the dialog as its button does, with the choice in place.
            d.btExitClick();
        });
    }

    void run(QStringView handler)
    {
        const AnalysisReport &r = analysisReport(handler);
        // Set before the report starts, since the responder runs inside RunAnalysisReport and
        // reads it to pick the table.
        tableShown = r.table;
        analiz->RunAnalysisReport(r);
    }

    void setPeriod(const QDate &from, const QDate &to)
    {
        // Ticks the period radio button so the report takes the two dates that follow.
        analiz->chPreiod->setChecked(true);
        analiz->Date_1->setDate(from);
        analiz->Date_2->setDate(to);
    }

    // Needs at least one caught preview; gives the texts printed from the box named name in print
    // order, or an empty list when the box printed nothing.
    QStringList printed(const QString &name) const
    {
        QStringList out;
        for (const platform::PreparedText &t : previews.last().pages.textsOf(name))
            out << t.text;
        return out;
    }

    testsupport::TempProgram program;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TfrmAnaliz> analiz;
    std::unique_ptr<TfrmAskAnaliz> ask;
    // Journal until run() sets it.
    AnalysisReport::Table tableShown = AnalysisReport::Table::Journal;
    QList<Preview> previews;
    QStringList errors;
    // The buttons offered by the latest preview.
    platform::PreviewButtons buttons;
};

} // namespace analysistest
