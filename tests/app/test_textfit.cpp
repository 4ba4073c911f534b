// Every caption of the windows fits its control in the fonts in use: labels, buttons,
// check boxes, group and tab titles, grid titles; and the values the grids and fields
// are laid out for (a range of days in the journal's date filter, the short values of
// the cars and of the owner firms) show whole.
#include "tests/support/tables.h"
#include "tests/support/shippedtables.h"
#include "tests/support/textfit.h"

#include "app/programstart.h"
#include "data/dm.h"
#include "data/loadfile.h"
#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/remont_to.h"
#include "desk/severaldays.h"
#include "desk/sprav.h"
#include "desk/zurnal.h"
#include "firm_editor/firmeditor.h"
#include "fuel/questionnaire.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/widgets/datagrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <functional>

namespace {

using fixtures::addRow;
using fixtures::CutText;
using fixtures::u;

// Cells of a grid's columns whose text is wider than the column.
QList<CutText> cellsCut(const platform::DataGrid *grid, const QList<int> &columns)
{
    QList<CutText> out;
    const QFontMetrics fm = grid->fontMetrics();
    // Each listed column is checked on every row, with the grid's own font.
    for (const int c : columns) {
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->index(r, c).data().toString();
            // The item keeps 3 pixels on each side of its text, the grid line one.
            const int needed = fm.horizontalAdvance(text) + 7;
            if (needed > grid->columnWidth(c))
                out.append({grid->objectName() + QStringLiteral(" column %1").arg(c), text, needed,
                            grid->columnWidth(c)});
        }
    }
    return out;
}

// The line edit is checked against its own width by the shared helper, with the window given as
// context for the report.
QList<CutText> valueCut(const QWidget *window, const QLineEdit *edit)
{
    QList<CutText> out;
    fixtures::checkLineEdit(edit, window, out);
    return out;
}

// One window to look at. name labels the failures; values is empty for windows where only the
// captions are checked.
struct Window {
    const char *name;
    // Shows the window in the state to look at and returns it.
    std::function<QWidget *()> open;
    // Values that must show whole, besides the captions.
    std::function<QList<CutText>(QWidget *)> values = {};
};

class TextFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Hiding each window after it is measured must not end the application; TearDown turns
        // this back on.
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(dir.path());
        platform::resetTerminationRequest();
        fixtures::writeShippedTables(dir.path());
        // The windows are built and the startup steps run with empty hooks, without the program's
        // message loop, so the test itself shows each window.
        app::createWindows(*program);
        app::runStartupSteps(app::StartupHooks{});
        data::TDM &dm = *program->dm;
        // Values as long as a real car's: a plate with a region, a full model name, a
        // manufacturing date and a garage number. The second car also has the gas fields, so the
        // gas columns hold text.
        addRow(dm.clCars, {{"Poradk_N", 1},
                           {"Gos_N", u("А123ВС35")},
                           {"Marka_car", u("ВАЗ-21074 Жигули")},
                           {"date_izgot", QDate(2014, 5, 20)},
                           {"N_avto_v_garaze", u("12")},
                           {"Emkost_Baka", 39},
                           {"Norma_rasx", 9.1}});
        addRow(dm.clCars, {{"Poradk_N", 2},
                           {"Gos_N", u("Е777КХ35")},
                           {"Marka_car", u("ГАЗ-31105 Волга")},
                           {"date_izgot", QDate(2008, 1, 15)},
                           {"Emkost_Baka", 55},
                           {"Norma_rasx", 13.5},
                           {"Flag_Gaz", true},
                           {"Marka_Gaz", u("СПГ")},
                           {"Emkost_Ballon", 100},
                           {"Norma_rasx_Gaz", 14.2}});
        addRow(dm.clFirma_own, {{"Index_own", 1},
                                {"Firma_own_car", u("ООО «Вологодская транспортная компания»")},
                                {"Adres_car", u("160000, г. Вологда, ул. Мира, д. 12")},
                                {"Phone_car", u("(8172) 75-43-21")},
                                {"OKPO_car", u("12345678")}});
        // The owner firm is also written to its table file so the owner firm editor can open it in
        // the second test.
        data::SaveTableFile(&dm.clFirma_own, QStringLiteral("Base/Sprown_car.cds"));
        // Three waybills of one car on consecutive days, inside the range the journal's filter
        // uses below, so the filtered journal is not empty.
        for (int i = 1; i <= 3; ++i)
            addRow(dm.clPutevki, {{"Poradk_N", i},
                                  {"N_Car_List", 100 + i},
                                  {"Date_Car_List", QDate(2026, 12, i)},
                                  {"Gos_N", u("А123ВС35")},
                                  {"Period", 0}});
        // One task with both places, both times and a distance fills the tasks sheet of the first
        // waybill.
        addRow(dm.clRez_Car, {{"Poradk_N", 1},
                              {"Key_Rez", 1},
                              {"Mesto_otprav", u("Гараж")},
                              {"Mesto_Nazna4", u("Областная больница")},
                              {"Time_ubit", u("08:30")},
                              {"Time_prib", u("09:10")},
                              {"Rasstoyanie", 50}});
    }
    void TearDown() override
    {
        // Every top-level window is hidden before the program and its windows are destroyed.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
        program.reset();
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // The questionnaire taken to step 4 along a road: where the car works, and outside
    // towns the road category.
    QWidget *stepFour(QRadioButton *where, QRadioButton *road = nullptr)
    {
        // The car page is hidden so only the questionnaire is on screen. A road category is chosen
        // only for work outside towns, on the second step; after the third step the fourth is set
        // to winter and returned.
        program->carPage->hide();
        fuel::F_1->show();
        where->click();
        fuel::F_1->Hand_rigthClick();
        if (road) {
            road->click();
            fuel::F_2->Hand_rigthClick();
        }
        fuel::F_3->Hand_rigthClick();
        fuel::F_4->Zima->click();
        return fuel::F_4;
    }

    QWidget *pageSheet(int sheet)
    {
        // The first waybill is made current before the page opens, so the sheets show its values.
        program->dm->clPutevki.locate(QStringLiteral("Poradk_N"), 1);
        // The page is opened only once; the later sheets are looked at on the same open page.
        if (!program->carPage->isVisible())
            program->zurnal->Edit_PLExecute();
        // The per-kilometre tariff is switched on so the sheets are measured with the tariff's
        // fields showing.
        program->carPage->chTarif_km->setChecked(true);
        program->carPage->PageControl1->setCurrentIndex(sheet);
        return program->carPage.get();
    }

    QWidget *books(int page)
    {
        TSprav *sprav = program->sprav.get();
        // The books are shown without a modal loop, so the test goes on while they are open.
        sprav->show();
        sprav->PageControl->setCurrentIndex(page);
        return sprav;
    }

    QTemporaryDir dir;
    // Created for each test and destroyed in TearDown before the program folder is cleared.
    std::unique_ptr<app::Program> program = std::make_unique<app::Program>();
};

TEST_F(TextFit, NoCaptionOfTheWindowsIsCutAndTheValuesTheyAreLaidOutForShowWhole)
{
    TZurnal *zurnal = program->zurnal.get();
    const Window windows[] = {
        {"journal with a range of days in its date filter",
         [&] {
             zurnal->show();
             // A range of days is the longest text the date column's filter cell is expected to
             // hold; the values check below requires it to show whole.
             zurnal->Grid_Zurnal->setFilterExpression(1, u(">=01.12.2026 and <=05.12.2026"));
             zurnal->Grid_Zurnal->applyFilter();
             return zurnal;
         },
         [&](QWidget *w) { return valueCut(w, qobject_cast<QLineEdit *>(zurnal->Grid_Zurnal->filterCell(1))); }},
        {"waybill page, departure", [&] { return pageSheet(0); }},
        {"waybill page, tasks", [&] { return pageSheet(1); }},
        {"waybill page, fuel", [&] { return pageSheet(2); }},
        {"waybill page, return with the tariff", [&] { return pageSheet(3); }},
        {"reference books, cars",
         [&] { return books(TSprav::PageCars); },
         [&](QWidget *) { return cellsCut(program->sprav->Grid_Avto, {1, 2, 3}); }},
        {"reference books, drivers", [&] { return books(TSprav::PageDrivers); }},
        {"reference books, employees", [&] { return books(TSprav::PageEmployees); }},
        {"reference books, fuel", [&] { return books(TSprav::PageFuel); }},
        {"reference books, clients", [&] { return books(TSprav::PageClients); }},
        {"reference books, places", [&] { return books(TSprav::PagePlaces); }},
        {"service log",
         [&] {
             program->remontTO->show();
             return program->remontTO.get();
         }},
        {"batch issue",
         [&] {
             program->severalDays->show();
             return program->severalDays.get();
         }},
        {"analysis",
         [&] {
             program->frmAnaliz->show();
             // The analysis is measured with the period choice switched on.
             program->frmAnaliz->chPreiod->click();
             return program->frmAnaliz.get();
         }},
        {"questionnaire step 4 in a city, in winter", [&] { return stepFour(fuel::F_1->v_gorode); }},
        {"questionnaire step 4 outside towns on roads IV-V, in winter",
         [&] { return stepFour(fuel::F_1->za_gorodom, fuel::F_2->road4_5); }},
        {"questionnaire step 4 outside towns on roads I-III, in winter",
         [&] { return stepFour(fuel::F_1->za_gorodom, fuel::F_2->road1_3); }},
    };
    for (const Window &window : windows) {
        SCOPED_TRACE(window.name);
        QWidget *w = window.open();
        // Pending events are processed so layout and fonts have settled before anything is
        // measured.
        QApplication::processEvents();
        QList<CutText> cuts = fixtures::cutTexts(w);
        if (window.values)
            cuts += window.values(w);
        // All cut texts of the window are described in a single failure message.
        EXPECT_TRUE(cuts.isEmpty()) << fixtures::describe(cuts).toStdString();
        // Each window is hidden again so the next one is measured on its own.
        w->hide();
    }
}

TEST_F(TextFit, TheOwnerFirmEditorShowsTheTelephoneWhole)
{
    platform::testing::ScriptedUi ui;
    // The scripted interface answers the editor's open-file request with the owner firm table
    // saved in SetUp.
    ui.choose(platform::UiRequestKind::OpenFile, dir.filePath(u("Base/Sprown_car.cds")));
    TForm1 editor;
    editor.show();
    // Loads the chosen file into the editor's grid before the captions and cells are measured.
    editor.Button1Click();
    QApplication::processEvents();
    // Columns 0, 3 and 4 of the editor's grid are checked cell by cell besides the captions.
    QList<CutText> cuts = fixtures::cutTexts(&editor) + cellsCut(editor.DBG1, {0, 3, 4});
    EXPECT_TRUE(cuts.isEmpty()) << fixtures::describe(cuts).toStdString();
}

} // namespace
