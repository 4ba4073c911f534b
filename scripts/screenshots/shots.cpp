// Developer tool: shows every window of the program on a small data set, takes a picture
// of each from the screen and lists the texts that do not fit their controls. Run by
// scripts/screenshots/run under a virtual X server; not part of the build or the tests.
#include "tests/support/textfit.h"

#include "app/programstart.h"
#include "data/convertdata.h"
#include "data/dm.h"
#include "data/loadfile.h"
#include "desk/about.h"
#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/findgaz.h"
#include "desk/remont_to.h"
#include "desk/severaldays.h"
#include "desk/sprav.h"
#include "desk/tip.h"
#include "desk/zurnal.h"
#include "desk/mycalendar.h"
#include "firm_editor/firmeditor.h"
#include "fuel/findlists.h"
#include "fuel/questionnaire.h"
#include "data/settings.h"
#include "platform/report/reportprint.h"
#include "platform/skin/modalwindow.h"
#include "platform/system/inifile.h"
#include "platform/skin/qttranslations.h"
#include "platform/skin/uiseam.h"
#include "platform/system/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Folder that receives every picture and PDF; main sets it from the second argument before the
// first shot.
QString outDir;
// The text report on standard output: one line per shot with the window frame, indented CUT lines
// for texts that do not fit, and one line for each message box answered.
QTextStream report(stdout);

// Keeps the event loop running for at least ms milliseconds (250 by default), processing events in
// slices of up to 20 ms. Layouts, repaints and timers queued by the last action finish before a
// picture is taken or a check is run.
void settle(int ms = 250)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A picture of the window as it stands on the screen, and its texts that do not fit.
void shot(QWidget *w, const QString &name)
{
    // Settles first so the window is painted at its final size before the screen is grabbed.
    settle();
    QScreen *screen = QGuiApplication::primaryScreen();
    // The frame geometry includes the window manager's frame and is given in screen coordinates,
    // so it can be cut straight out of a grab of the whole screen.
    const QRect frame = w->frameGeometry();
    // Window id 0 grabs the whole screen. Two files are written: the window cut out by its frame,
    // and the full screen under a screen_ prefix, which shows anything lying over or beside the
    // window.
    const QPixmap all = screen->grabWindow(0);
    all.copy(frame).save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    all.save(outDir + QStringLiteral("/screen_") + name + QStringLiteral(".png"));
    report << name << QStringLiteral(": ") << frame.x() << QLatin1Char(',') << frame.y() << QLatin1Char(' ')
           << frame.width() << QLatin1Char('x') << frame.height() << Qt::endl;
    // Each text that does not fit is reported with where it is, the text itself, and the width it
    // needs against the room it has.
    const QList<fixtures::CutText> cuts = fixtures::cutTexts(w, fixtures::FitValues::Yes);
    for (const fixtures::CutText &c : cuts)
        report << QStringLiteral("   CUT ") << c.where << QStringLiteral(": \"") << c.text << QStringLiteral("\" ")
               << c.needed << QStringLiteral(" > ") << c.room << Qt::endl;
}

// Appends a new record by default, or edits the current one when append is false. It then assigns
// each named field and posts, so the row is in the table before the next call adds another.
void set(platform::Dataset &t, std::initializer_list<std::pair<const char *, QVariant>> values, bool append = true)
{
    if (append)
        t.append();
    else
        t.edit();
    for (const auto &[name, value] : values)
        t.fieldByName(QString::fromUtf8(name))->setValue(value);
    t.post();
}

// The literals in this file are UTF-8, so converting from UTF-8 keeps their Cyrillic text intact.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Fills the tables with a small, consistent set: one own firm, two cars (the second also runs on
// gas), two drivers, two staff, one fuel, one client and two places. It adds six waybills, each
// with a fuel row and two tasks, and one service entry. Only the own-firm table is written to a
// file.
void fillData(data::TDM &dm)
{
    set(dm.clFirma_own, {{"Index_own", 1},
                         {"Firma_own_car", u("ООО «Вологодская транспортная компания»")},
                         {"Adres_car", u("160000, г. Вологда, ул. Мира, д. 12")},
                         {"Phone_car", u("(8172) 75-43-21")},
                         {"OKPO_car", u("12345678")}});
    set(dm.clCars, {{"Poradk_N", 1},
                    {"Gos_N", u("А123ВС35")},
                    {"Marka_car", u("ВАЗ-21074 Жигули")},
                    {"date_izgot", QDate(2014, 5, 20)},
                    {"N_avto_v_garaze", u("12")},
                    {"Emkost_Baka", 39},
                    {"Norma_rasx", 9.1},
                    {"Flag_Gaz", false},
                    {"N_L_karta", u("000123")},
                    {"L_karta", u("Стандартная")},
                    {"L_karta_seria", u("АА")},
                    {"L_karta_reg_N", u("12345")}});
    set(dm.clCars, {{"Poradk_N", 2},
                    {"Gos_N", u("Е777КХ35")},
                    {"Marka_car", u("ГАЗ-31105 Волга")},
                    {"date_izgot", QDate(2008, 1, 15)},
                    {"Emkost_Baka", 55},
                    {"Norma_rasx", 13.5},
                    {"Flag_Gaz", true},
                    {"Marka_Gaz", u("СПГ")},
                    {"Emkost_Ballon", 100},
                    {"Norma_rasx_Gaz", 14.2},
                    {"koeff_gaz", 1.2}});
    // Drivers are keyed 1 and 2; the waybills below refer to them by name, not by key.
    for (const auto &[key, name] : {std::pair{1, "Иванов Иван Иванович"}, std::pair{2, "Константинопольский А.В."}})
        set(dm.clVoditeli, {{"Poradk_N", key},
                            {"Voditel", u(name)},
                            {"N_udostov", u("35 ОК 123456")},
                            {"Klass", u("2")},
                            {"N_Tabel", u("0045")}});
    set(dm.clDispet4er, {{"Sotrudnik", u("Петрова Мария Сергеевна")}, {"Dolzhnost", u("диспетчер")}});
    set(dm.clDispet4er, {{"Sotrudnik", u("Смирнов С.С.")}, {"Dolzhnost", u("механик")}});
    set(dm.clFuel, {{"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("2")}});
    set(dm.clFirma, {{"kod_zakaz", 1},
                     {"Name_firma", u("ОАО «Северсталь-метиз»")},
                     {"Adres", u("г. Череповец, ул. 50-летия Октября, 1/33")},
                     {"Phone", u("(8202) 53-11-22")}});
    set(dm.clMap, {{"Map_N", 1}, {"Punkt_map", u("Гараж, ул. Мира, 12")}});
    set(dm.clMap, {{"Map_N", 2}, {"Punkt_map", u("Областная больница")}});
    // Six one-day waybills on consecutive days from the first of a month. For waybill i, the
    // number is 100 + i; odd i use the first car and driver, even i the second. Example: i = 3
    // gives number 103, the third day, odometer out 123750 and back 123850, so 100 km.
    const QDate first(2026, 12, 1);
    for (int i = 1; i <= 6; ++i) {
        set(dm.clPutevki, {{"Poradk_N", i},
                           {"Index_own", 1},
                           {"N_Car_List", 100 + i},
                           {"Date_Car_List", first.addDays(i - 1)},
                           {"Date_Car_Vozvr", first.addDays(i - 1)},
                           {"Gos_N", u(i % 2 ? "А123ВС35" : "Е777КХ35")},
                           {"Voditel", u(i % 2 ? "Иванов Иван Иванович" : "Константинопольский А.В.")},
                           {"Dispet4er", u("Петрова Мария Сергеевна")},
                           {"Mexanik", u("Смирнов С.С.")},
                           {"kod_zakaz", 1},
                           {"Whom_in_firma", u("Главный инженер")},
                           {"Spidometr_viezd", 123450 + 100 * i},
                           {"Spidometr_vozvrat", 123550 + 100 * i},
                           {"Time_Viezda", u("08:00")},
                           {"Time_Vozvrat", u("17:00")},
                           {"Flag_supper", true},
                           {"Time_begin_supper", u("12:00")},
                           {"Time_end_supper", u("13:00")},
                           {"Period", 0},
                           {"Seria_Car_List", u("ВЛГ")},
                           {"Vid_Tarifa", 0}});
        set(dm.clFuel_Benzin, {{"Poradk_N", i},
                               {"N_Fuel_list", u("1234")},
                               {"Fuel_Vidano", 20},
                               {"Ostatok_Fuel_viezd", 15},
                               {"Marka_Fuel", u("АИ-92")},
                               {"Kod_Fuel", u("2")}});
        // Two tasks per waybill. Task k = 1 goes from place 1 to place 2 (3 − k = 2); task k = 2
        // comes back from 2 to 1. Each is 50 km, which matches the 100 km between the waybill's
        // odometer readings.
        for (int k = 1; k <= 2; ++k)
            set(dm.clRez_Car, {{"Poradk_N", i},
                               {"Key_Rez", k},
                               {"Map_N_otkuda", k},
                               {"Mesto_otprav", u(k == 1 ? "Гараж, ул. Мира, 12" : "Областная больница")},
                               {"Map_N_kuda", 3 - k},
                               {"Mesto_Nazna4", u(k == 1 ? "Областная больница" : "Гараж, ул. Мира, 12")},
                               {"Time_ubit", u(k == 1 ? "08:30" : "12:40")},
                               {"Time_prib", u(k == 1 ? "09:10" : "13:20")},
                               {"Rasstoyanie", 50}});
    }
    set(dm.clTO, {{"Poradk_N", 1},
                  {"Date", QDateTime(QDate(2026, 11, 20), QTime(10, 0))},
                  {"Gos_N", u("А123ВС35")},
                  {"Spidometr_viezd", 123400},
                  {"N_work_katalog", u("ТО-2")},
                  {"Primechan", u("Замена масла и фильтров")},
                  {"Summa", 4500},
                  {"Flag_Next_Date", true},
                  {"Next_Date", QDateTime(QDate(2027, 5, 20), QTime(10, 0))},
                  {"Next_Spidometr", 138400}});
    // The open-file answer in main returns this same name under the program folder.
    data::SaveTableFile(&dm.clFirma_own, QStringLiteral("Base/Sprown_car.cds"));
}

// Each page of a tab widget in turn.
void shotTabs(QTabWidget *tabs, const QString &name)
{
    // Makes each page current in turn and shoots the whole window that holds the tab widget.
    // Pictures are numbered from 1, for example name_1, name_2.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        shot(tabs->window(), name + QStringLiteral("_%1").arg(i + 1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    platform::useRussianSystemLocale();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
    platform::useRussianLocale();
    platform::installQtTranslations();
    // Arguments are checked only after QApplication is built, since it takes its own options out
    // of argc and argv. Missing folders end the run with code 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: shots PROGRAM_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    platform::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    // Hiding or closing windows between shots must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // Logs the requested font family and size beside the family QFontInfo actually resolved, so a
    // substituted font on the virtual server shows in the report.
    report << "font: " << QApplication::font().family() << ' ' << QApplication::font().pointSizeF() << " -> "
           << QFontInfo(QApplication::font()).family() << Qt::endl;

    // Every box answered at once, and told.
    platform::setUiResponder([](const platform::UiRequest &r) {
        // Only the first 80 characters of the box's text are logged.
        report << "  (box) " << r.caption << ": " << r.text.left(80) << Qt::endl;
        platform::UiAnswer a;
        // Takes the first button offered, or Ok when none is listed. An open-file request gets the
        // own-firm table that fillData saved.
        a.button = r.buttons.isEmpty() ? platform::MessageButton::Ok : r.buttons.first();
        if (r.kind == platform::UiRequestKind::OpenFile)
            a.path = platform::programFolder() + QStringLiteral("/Base/Sprown_car.cds");
        return a;
    });

    // The data is filled only after the windows exist and the startup steps have run, on the data
    // module they set up.
    app::Program program;
    app::createWindows(program);
    app::runStartupSteps(app::StartupHooks{});
    data::TDM &dm = *program.dm;
    fillData(dm);
    TZurnal *zurnal = program.zurnal.get();
    // Marks column 0 for sorting and applies it, so the journal rows stand in a fixed order in the
    // first picture.
    zurnal->Grid_Zurnal->setSortMarker(0, true);
    zurnal->Grid_Zurnal->applySort();

    zurnal->show();
    shot(zurnal, QStringLiteral("01_journal"));
    // What the calendar writes for a range of days.
    zurnal->Grid_Zurnal->setFilterExpression(1, QStringLiteral(">=01.12.2026 and <=05.12.2026"));
    zurnal->Grid_Zurnal->applyFilter();
    shot(zurnal, QStringLiteral("02_journal_range"));

    // The reference books, every page.
    platform::setModalDriver([&](QDialog &d) {
        if (auto *books = qobject_cast<TSprav *>(&d))
            shotTabs(books->PageControl, QStringLiteral("10_books"));
        else if (auto *m = qobject_cast<data::TConvert_data *>(&d))
            shotTabs(m->bsSkinPageControl1, QStringLiteral("40_maintenance"));
        else
            shot(&d, QStringLiteral("99_dialog_") + d.objectName());
        d.reject();
    });
    // Opens the reference books through the driver above; the journal is shot again once that
    // returns.
    zurnal->btSpravo4nClick();
    settle();
    shot(zurnal, QStringLiteral("03_journal_after_books"));

    // The waybill page on a one-day waybill, each sheet, then as a period one.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    zurnal->Edit_PLExecute();
    TCarPage *page = program.carPage.get();
    shot(page, QStringLiteral("20_page_day"));
    // Each sheet is made current and shot; on the fuel and return sheets a button is pressed or
    // its handler called before the picture.
    page->PageControl1->setCurrentIndex(1);
    shot(page, QStringLiteral("21_page_tasks"));
    page->PageControl1->setCurrentIndex(2);
    page->make_popravka->click();
    shot(page, QStringLiteral("22_page_fuel"));
    page->PageControl1->setCurrentIndex(3);
    page->btCalcOstFuelClick();
    shot(page, QStringLiteral("23_page_return"));
    // Each tariff box is ticked in turn and shot.
    page->chTarif_km->setChecked(true);
    shot(page, QStringLiteral("24_page_tariff_km"));
    page->chTarif_4as->setChecked(true);
    shot(page, QStringLiteral("25_page_tariff_hours"));
    // The waybill printed on both blanks, as PDF files.
    for (const bool a4 : {false, true}) {
        data::writeSetting(*AppIni, data::settings::BlankA4, a4);
        page->btPrint->click();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        platform::setUpPrinter(page->frxReport1.preparedReport(), printer);
        printer.setOutputFileName(outDir + (a4 ? QStringLiteral("/waybill_A4.pdf") : QStringLiteral("/waybill_A5.pdf")));
        platform::printPages(page->frxReport1.preparedReport(), printer);
    }
    page->PageControl1->setCurrentIndex(0);
    // Switches the page to a period waybill and back, with a shot of each.
    page->Period_Yes->click();
    shot(page, QStringLiteral("26_page_period"));
    page->Period_No->click();
    shot(page, QStringLiteral("27_page_day_again"));

    // The questionnaire over the page.
    // The questionnaire over the page, along its three roads.
    page->hide();
    // Returns the first of the four step windows that is visible, or null when none is.
    const auto current = [] {
        for (QWidget *w : std::initializer_list<QWidget *>{fuel::F_1, fuel::F_2, fuel::F_3, fuel::F_4})
            if (w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    // Four runs, each starting with one road choice on step 1. The run named plain reuses the
    // za_gorodom button; it differs from the run before only in the choices made on steps 2 and 3.
    const std::pair<QRadioButton *, const char *> roads[] = {{fuel::F_1->v_gorode, "city"},
                                                             {fuel::F_1->v_prigorode, "suburb"},
                                                             {fuel::F_1->za_gorodom, "outside"},
                                                             {fuel::F_1->za_gorodom, "plain"}};
    for (const auto &[road, name] : roads) {
        const bool plain = QLatin1String(name) == QLatin1String("plain");
        // Car make and waybill number are set before the first step is shown.
        fuel::F_1->CarMake = u("ВАЗ-21074 Жигули");
        fuel::F_1->WaybillNumber = QStringLiteral("101");
        fuel::F_1->show();
        road->click();
        shot(fuel::F_1, QStringLiteral("30_step1_") + QLatin1String(name));
        // Up to three steps forward from whichever step window is visible. The loop stops after
        // step 4 has been shot.
        for (int step = 0; step < 3; ++step) {
            auto *s = static_cast<fuel::TQuestionnaireStep *>(current());
            s->Hand_rigthClick();
            QWidget *now = current();
            if (now == fuel::F_2) {
                (plain ? fuel::F_2->road1_3 : fuel::F_2->road4_5)->click();
                shot(now, QStringLiteral("31_step2_") + QLatin1String(name));
            } else if (now == fuel::F_3) {
                fuel::F_3->ch_Kondits_stoianka->click();
                fuel::F_3->ch_Obkatka->click();
                if (plain)
                    fuel::F_3->Visota_nad_morem->setCurrentIndex(1);
                shot(now, QStringLiteral("32_step3_") + QLatin1String(name));
            } else if (now == fuel::F_4) {
                shot(now, QStringLiteral("33_step4_") + QLatin1String(name));
                // The winter box is clicked once to shoot its fields and once more, so the next
                // run finds it as before.
                fuel::F_4->Zima->click();
                shot(now, QStringLiteral("34_step4_winter_") + QLatin1String(name));
                fuel::F_4->Zima->click();
                break;
            }
        }
        // Hides whichever step window is left visible after the run.
        if (QWidget *w = current())
            w->hide();
    }
    fuel::Find_Gorod->show();
    shot(fuel::Find_Gorod, QStringLiteral("35_find_city"));
    fuel::Find_Gorod->hide();
    fuel::Find_Zima->show();
    shot(fuel::Find_Zima, QStringLiteral("36_find_region"));
    fuel::Find_Zima->hide();
    Find_Gaz->show();
    shot(Find_Gaz, QStringLiteral("37_gas_kind"));
    Find_Gaz->hide();
    page->show();
    // The page's close button handler, the same button the keyboard road test presses to close the
    // page; the journal is shot afterwards.
    page->bsSkinSpeedButton9Click();
    settle();
    shot(zurnal, QStringLiteral("04_journal_after_page"));

    zurnal->btTOClick();
    shot(Remont_TO, QStringLiteral("50_service_log"));
    Remont_TO->btCloseFormClick();

    zurnal->btAnalizClick();
    shot(frmAnaliz, QStringLiteral("60_analysis"));
    frmAnaliz->chPreiod->click();
    shot(frmAnaliz, QStringLiteral("61_analysis_period"));
    // The ask window is shown with each of its four panels in turn and shot under the panel's
    // object name.
    for (QWidget *panel : {frmAskAnaliz->Panel_N_Car, frmAskAnaliz->Panel_Driver, frmAskAnaliz->Panel_Client,
                           frmAskAnaliz->Panel_Period}) {
        frmAskAnaliz->ShowPanel(panel);
        frmAskAnaliz->show();
        shot(frmAskAnaliz, QStringLiteral("62_ask_") + panel->objectName());
        frmAskAnaliz->hide();
    }
    frmAnaliz->btExitClick();

    // The journal is hidden so the batch window is shot on its own.
    zurnal->hide();
    SeveralDays->show();
    shot(SeveralDays, QStringLiteral("70_batch"));
    SeveralDays->btExitClick();

    // The maintenance window runs a loop of its own.
    QTimer::singleShot(300, [] {
        shotTabs(data::Convert_data->bsSkinPageControl1, QStringLiteral("40_maintenance"));
        data::Convert_data->reject();
    });
    zurnal->btArxivClick();

    AboutBox->show();
    shot(AboutBox, QStringLiteral("80_about"));
    AboutBox->hide();
    Tip_of_Day->show();
    shot(Tip_of_Day, QStringLiteral("81_tip"));
    Tip_of_Day->hide();
    shot(zurnal, QStringLiteral("05_journal_end"));
    zurnal->hide();

    {
        // The firm editor lives on the stack, so it is destroyed at the end of this block.
        TForm1 editor;
        editor.show();
        editor.Button1Click();
        shot(&editor, QStringLiteral("90_firm_editor"));
        editor.hide();
    }
    // Clears the driver and responder so nothing answers boxes or drives dialogs after this point.
    platform::setModalDriver({});
    platform::setUiResponder({});
    std::fflush(stdout);
    // std::_Exit runs no destructors or exit handlers, so nothing is saved back. Standard output
    // is flushed first, because _Exit need not flush open streams.
    std::_Exit(0); // the tables stay as they were on disk
}
