// Construction of the waybill page: its controls, their fields and lists, their handlers.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "data/dm.h"
#include "platform/richtext/richview.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/pagekeys.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/skin/schemestyle.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using data::TDM;
using desk::PageBinding;
using desk::PageList;

namespace {

// Which control edits which field of which table; the caption announces the control.
const PageBinding kBindings[] = {
    // top strip
    {"N_put_list", &TDM::dsPutevki, "N_Car_List", "Путевой лист №"},
    {"ser_put_list", &TDM::dsPutevki, "Seria_Car_List", "Серия"},
    {"Firma_Combo", &TDM::dsPutevki, "Index_own", "Организация-владелец"},
    // middle strip
    {"DatTim_viezd", &TDM::dsPutevki, "Date_Car_List", "Выезд"},
    {"TimeViezd", &TDM::dsPutevki, "Time_Viezda", "Время выезда"},
    {"DatTim_vozvr", &TDM::dsPutevki, "Date_Car_Vozvr", "Возврат"},
    {"TimeVozvrat", &TDM::dsPutevki, "Time_Vozvrat", "Время возврата"},
    {"Flag_vozvrat", &TDM::dsPutevki, "Flag_vozvrat", "Х"},
    {"dbTime_reis", &TDM::dsPutevki, "Time_reis", "Часов в рейсе"},
    {"Flag_supper", &TDM::dsPutevki, "Flag_supper", "ОБЕД"},
    {"Begin_supper", &TDM::dsPutevki, "Time_begin_supper", "Начало"},
    {"End_supper", &TDM::dsPutevki, "Time_end_supper", "Конец"},
    // departure
    {"Whom", &TDM::dsPutevki, "kod_zakaz", "для организации"},
    {"btRasporaz", &TDM::dsPutevki, "Whom_in_firma", "В распоряжение"},
    {"Gos_N_Combo", &TDM::dsPutevki, "Gos_N", "Гос. № и марка авто"},
    {"dbSpid_Viezd", &TDM::dsPutevki, "Spidometr_viezd", "Показание спидометра"},
    {"Benzin_Combo", &TDM::dsFuel_Benzin, "Marka_Fuel", "Марка бензина"},
    {"edList_Benzin", &TDM::dsFuel_Benzin, "N_Fuel_list", "Заправочный лист №"},
    {"edVidano_Benzin", &TDM::dsFuel_Benzin, "Fuel_Vidano", "Выдано бензина"},
    {"edOst_Benzin", &TDM::dsFuel_Benzin, "Ostatok_Fuel_viezd", "Остаток бензина"},
    {"edList_Gaz", &TDM::dsFuel_Gaz, "N_Fuel_list", "Заправочный лист № (газ)"},
    {"edVidano_Gaz", &TDM::dsFuel_Gaz, "Fuel_Vidano", "Выдано газа"},
    {"edOst_Gaz", &TDM::dsFuel_Gaz, "Ostatok_Fuel_viezd", "Остаток газа"},
    {"Vodit_Combo", &TDM::dsPutevki, "Voditel", "Водитель"},
    {"Dispet_Combo", &TDM::dsPutevki, "Dispet4er", "Диспетчер"},
    {"Mexanik_Combo", &TDM::dsPutevki, "Mexanik", "Механик"},
    // tasks
    {"Grid_Zadanie", &TDM::dsRez_Car, nullptr, "Задание водителю"},
    // fuel consumption
    {"make_popravka", &TDM::dsPutevki, "popravka", "Уточнить поправку к норме расхода топлива"},
    {"ed_Koeff", &TDM::dsPutevki, "Poprav_kf", "Поправка (%):"},
    // return
    {"dbSpidVozvr", &TDM::dsPutevki, "Spidometr_vozvrat", "Показание спидометра при возвращении"},
    {"ost_benzin_vozvr", &TDM::dsFuel_Benzin, "Ostatok_Fuel_Vozvrat", "Остаток бензина при возвращении"},
    {"ost_gaz_vozvr", &TDM::dsFuel_Gaz, "Ostatok_Fuel_Vozvrat", "Остаток газа при возвращении"},
    {"DBMemo2", &TDM::dsPutevki, "Prostoi_v_puti", "Опоздание, ожидания, простой в пути"},
    {"edTarif", &TDM::dsPutevki, "Tarif", "Тариф (руб.)"},
    {"Taksir_Combo", &TDM::dsPutevki, "Taksirov", "Таксировщик"},
};

// The rows the lookup controls offer.
const PageList kLists[] = {
    {"Firma_Combo", &TDM::dsFirma_own, "Index_own", "Firma_own_car", {}},
    {"TimeViezd", &TDM::dsTime, "Spr_Time", "Spr_Time", {}},
    {"TimeVozvrat", &TDM::dsTime, "Spr_Time", "Spr_Time", {}},
    {"Begin_supper", &TDM::dsTime, "Spr_Time", "Spr_Time", {}},
    {"End_supper", &TDM::dsTime, "Spr_Time", "Spr_Time", {}},
    {"Whom", &TDM::dsFirma, "kod_zakaz", "Name_firma", {}},
    {"Gos_N_Combo", &TDM::dsCars, "Gos_N", "Gos_N", {{"Gos_N", "Гос. №"}, {"Marka_car", "Марка авто"}}},
    {"Benzin_Combo", &TDM::dsFuel, "Marka_Fuel", "Marka_Fuel", {}},
    {"Vodit_Combo", &TDM::dsVoditeli, "Voditel", "Voditel", {}},
    {"Dispet_Combo", &TDM::dsDispet, "Sotrudnik", "Sotrudnik", {{"Sotrudnik", "Сотрудник"}, {"Dolzhnost", "Должность"}}},
    {"Mexanik_Combo", &TDM::dsDispet, "Sotrudnik", "Sotrudnik", {{"Sotrudnik", "Сотрудник"}, {"Dolzhnost", "Должность"}}},
    {"Taksir_Combo", &TDM::dsDispet, "Sotrudnik", "Sotrudnik", {{"Sotrudnik", "Сотрудник"}, {"Dolzhnost", "Должность"}}},
};

// The binding and list tables hold their captions as UTF-8 byte strings; this turns one into a
// QString.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

QString captionOf(const QString &control)
{
    // Linear scan of kBindings by object name; the first matching entry wins, and a name with no
    // entry gives an empty caption.
    for (const PageBinding &b : kBindings)
        if (control == QLatin1String(b.control))
            return u(b.caption);
    return QString();
}

// The object name set here is the key by which captionOf finds the caption and bindControls finds
// the control, so it must match the table's control name exactly, or the control gets neither
// caption nor binding.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QFrame *panel(const char *name)
{
    // Every titled panel of the page is a styled frame with its object name set.
    auto *f = named(new QFrame, name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// The label that announces a bound control, with the caption of the binding table.
QLabel *captionFor(QWidget *control)
{
    // The caption is looked up by object name, so the control must be named before this is called;
    // the buddy ties the label to its control.
    auto *l = new QLabel(captionOf(control->objectName()));
    l->setBuddy(control);
    return l;
}

// A control without a label of its own is announced by the caption of the table.
template <typename W>
W *announced(W *w)
{
    // Used for controls whose visible text is not a label of their own (the time combos under
    // column headings, the check boxes, the grid), so a screen reader still hears the table's
    // caption.
    w->setAccessibleName(captionOf(w->objectName()));
    return w;
}

// A picture-only button, announced by its hint.
QToolButton *pictureButton(const char *name, const char *hint, QStyle::StandardPixmap picture)
{
    // The button shows only its picture, so the hint is used both as the tooltip and as the
    // accessible name.
    auto *b = named(new QToolButton, name);
    b->setIcon(platform::standardIcon(picture));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(u(hint));
    b->setAccessibleName(u(hint));
    return b;
}

QToolButton *findButton(const char *name, const char *hint)
{
    // All the lookup search buttons share one standard picture and differ only in their hint.
    return pictureButton(name, hint, QStyle::SP_FileDialogContentsView);
}

// One row of a form grid: the label, the control and, when given, its button.
void addRow(QGridLayout *grid, int row, QWidget *control, QWidget *button = nullptr, int column = 0)
{
    // A row takes three grid columns starting at column: label at column, control at column + 1,
    // button at column + 2. For example addRow(top, 0, btRasporaz, nullptr, 3) puts the label in
    // column 3 and the edit in column 4.
    grid->addWidget(captionFor(control), row, column);
    grid->addWidget(control, row, column + 1);
    if (button)
        grid->addWidget(button, row, column + 2);
}

QList<platform::GridColumn> taskColumns()
{
    // Columns are addressed by position below (0 to 6), so the order of this list and the indices
    // that follow must change together.
    const auto column = platform::gridColumn;
    QList<platform::GridColumn> cols{
        column("Poradk_N", "", 40),
        column("Key_Rez", "№ п.п.", 44),
        column("Time_ubit_Look", "Время убытия на маршрут", 96),
        column("Mesto_otprav", "Место отправления (начало маршрута)", 210),
        column("Time_prib_Look", "Время прибытия с маршрута", 96),
        column("Mesto_Nazna4", "Место назначения (конец маршрута)", 210),
        column("Rasstoyanie", "Расст.", 64),
    };
    // Column 0 is a hidden, read-only field; column 1 is read-only with a fixed width.
    cols[0].visible = false;
    cols[0].readOnly = true;
    cols[1].readOnly = true;
    cols[1].fixedWidth = true;
    for (const int time : {2, 4})
        cols[time].inputMask = QStringLiteral("09:99"); // "hh:mm", the first digit optional
    // The two place columns cannot be typed into; their edit buttons are the only way to change
    // them, connected in connectHandlers to the Columns3 and Columns5 handlers.
    for (const int place : {3, 5}) {
        cols[place].readOnly = true;
        cols[place].editButton = true;
    }
    // The distance column shows its sum, in bold, in the grid footer.
    cols[6].footer = platform::FooterKind::Sum;
    cols[6].footerBold = true;
    return cols;
}

} // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const PageBinding> TCarPage::Bindings()
{
    return kBindings;
}

std::span<const PageList> TCarPage::Lists()
{
    return kLists;
}

void TCarPage::createControls()
{
    // Strips and tabs stack top to bottom; only the tab widget gets a stretch of 1, so it alone
    // takes the extra height.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    outer->addWidget(createTopStrip());
    outer->addWidget(createMiddleStrip());

    PageControl1 = named(new QTabWidget, "PageControl1");
    // Tab indices follow the order of addTab: departure, tasks, fuel, return.
    PageControl1->addTab(createDepartureSheet(), QStringLiteral("При выезде из гаража"));
    PageControl1->addTab(createTasksSheet(), QStringLiteral("Задание водителю"));
    PageControl1->addTab(createFuelSheet(), QStringLiteral("Расход топлива"));
    PageControl1->addTab(createReturnSheet(), QStringLiteral("При возвращении в гараж"));
    outer->addWidget(PageControl1, 1);
    outer->addWidget(createBottomStrip());
    // The page keys are installed only after all four sheets are in the tab widget.
    platform::installPageKeys(PageControl1, this);

    resize(806, 543);
    // The page is centred on the available area of its screen; with no screen known it keeps the
    // 806 by 543 size at its default position.
    if (const QScreen *s = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
}

QWidget *TCarPage::createTopStrip()
{
    Panel_Top = panel("Panel_Top");
    auto *row = new QHBoxLayout(Panel_Top);
    row->setContentsMargins(6, 4, 6, 4);
    N_put_list = named(new platform::DBEdit, "N_put_list");
    N_put_list->setFixedWidth(90);
    ser_put_list = named(new platform::DBEdit, "ser_put_list");
    ser_put_list->setFixedWidth(90);
    Firma_Combo = announced(named(new platform::DBLookupCombo, "Firma_Combo"));
    Firma_Combo->setMinimumWidth(300);
    // A bold copy of the page font, applied only to the number's label.
    QFont bold = font();
    bold.setBold(true);
    QLabel *number = captionFor(N_put_list);
    number->setFont(bold);
    row->addWidget(number);
    row->addWidget(N_put_list);
    row->addSpacing(12);
    row->addWidget(captionFor(ser_put_list));
    row->addWidget(ser_put_list);
    row->addStretch();
    // The owner firm's caption; the label makes it heard as well.
    auto *firm = new QLabel(QStringLiteral("Организация:"));
    firm->setBuddy(Firma_Combo);
    row->addWidget(firm);
    row->addWidget(Firma_Combo);
    return Panel_Top;
}

QWidget *TCarPage::createMiddleStrip()
{
    // The middle strip holds four panels side by side: period, times, hours in trip and lunch;
    // only the hours and lunch panels stretch.
    Panel_Middle = panel("Panel_Middle");
    auto *row = new QHBoxLayout(Panel_Middle);
    row->setContentsMargins(4, 2, 4, 2);

    Panel_Period = panel("Panel_Period");
    Panel_Period->setFixedWidth(190);
    auto *period = new QVBoxLayout(Panel_Period);
    period->addWidget(new QLabel(QStringLiteral("Путевой лист выписан:")));
    // The two period radio buttons become children of Panel_Period through its layout, which makes
    // them exclusive of each other.
    Period_No = named(new QRadioButton(QStringLiteral("на 1 день")), "Period_No");
    Period_Yes = named(new QRadioButton(QStringLiteral("на период")), "Period_Yes");
    period->addWidget(Period_No);
    period->addWidget(Period_Yes);
    row->addWidget(Panel_Period);

    Panel_Time = panel("Panel_Time");
    auto *time = new QGridLayout(Panel_Time);
    time->setVerticalSpacing(2);
    DatTim_viezd = named(new platform::DBDateEdit, "DatTim_viezd");
    DatTim_vozvr = named(new platform::DBDateEdit, "DatTim_vozvr");
    // The time combos sit under the column headings instead of beside a label, so they are
    // announced from the table.
    TimeViezd = announced(named(new platform::DBLookupCombo, "TimeViezd"));
    TimeVozvrat = announced(named(new platform::DBLookupCombo, "TimeVozvrat"));
    Flag_vozvrat = announced(named(new platform::DBCheckBox(QStringLiteral("Х")), "Flag_vozvrat"));
    Flag_vozvrat->setToolTip(QStringLiteral("Не печатать время возврата автомобиля в гараж в путевом листе"));
    // The tooltip is also given as the accessible description, so the meaning of the one-letter
    // box is heard as well as seen.
    Flag_vozvrat->setAccessibleDescription(Flag_vozvrat->toolTip());
    // Row 0 holds the column headings over columns 1 and 2; rows 1 and 2 hold label, date and time
    // for departure and return, and the flag sits in column 3 of the return row only.
    time->addWidget(new QLabel(QStringLiteral("Дата")), 0, 1, Qt::AlignHCenter);
    time->addWidget(new QLabel(QStringLiteral("Час.Мин.")), 0, 2, Qt::AlignHCenter);
    time->addWidget(captionFor(DatTim_viezd), 1, 0);
    time->addWidget(DatTim_viezd, 1, 1);
    time->addWidget(TimeViezd, 1, 2);
    time->addWidget(captionFor(DatTim_vozvr), 2, 0);
    time->addWidget(DatTim_vozvr, 2, 1);
    time->addWidget(TimeVozvrat, 2, 2);
    time->addWidget(Flag_vozvrat, 2, 3);
    row->addWidget(Panel_Time);

    Panel_4asov = panel("Panel_4asov");
    auto *hours = new QHBoxLayout(Panel_4asov);
    dbTime_reis = named(new platform::DBEdit, "dbTime_reis");
    dbTime_reis->setFixedWidth(60);
    hours->addWidget(captionFor(dbTime_reis));
    hours->addWidget(dbTime_reis);
    hours->addStretch();
    row->addWidget(Panel_4asov, 1);

    Panel_Obed = panel("Panel_Obed");
    auto *lunch = new QGridLayout(Panel_Obed);
    lunch->setVerticalSpacing(2);
    Flag_supper = announced(named(new platform::DBCheckBox(QStringLiteral("ОБЕД")), "Flag_supper"));
    Begin_supper = named(new platform::DBLookupCombo, "Begin_supper");
    End_supper = named(new platform::DBLookupCombo, "End_supper");
    lunch->addWidget(Flag_supper, 0, 0, 1, 2);
    addRow(lunch, 1, Begin_supper);
    addRow(lunch, 2, End_supper);
    // Column 2 of the lunch grid holds nothing, since addRow without a button fills only columns 0
    // and 1, so the spare width goes there and the label and combo keep their natural width.
    lunch->setColumnStretch(2, 1);
    row->addWidget(Panel_Obed, 1);
    return Panel_Middle;
}

QWidget *TCarPage::createDepartureSheet()
{
    Sheet_Viezd = named(new QWidget, "Sheet_Viezd");
    auto *column = new QVBoxLayout(Sheet_Viezd);

    auto *top = new QGridLayout;
    Whom = named(new platform::DBLookupCombo, "Whom");
    btFind_Client = findButton("btFind_Client", "Поиск названия организации в базе данных");
    btRasporaz = named(new platform::DBEdit, "btRasporaz");
    Gos_N_Combo = named(new platform::DBLookupCombo, "Gos_N_Combo");
    btFind_Avto = findButton("btFind_Avto", "Поиск гос. номера автомобиля в базе данных");
    dbSpid_Viezd = named(new platform::DBEdit, "dbSpid_Viezd");
    Vodit_Combo = named(new platform::DBLookupCombo, "Vodit_Combo");
    btFind_Voditel = findButton("btFind_Voditel", "Поиск ФИО водителя в базе данных");
    Dispet_Combo = named(new platform::DBLookupCombo, "Dispet_Combo");
    btFind_Dispet = findButton("btFind_Dispet", "Поиск ФИО диспетчера в базе данных");
    Mexanik_Combo = named(new platform::DBLookupCombo, "Mexanik_Combo");
    btFind_Mexan = findButton("btFind_Mexan", "Поиск ФИО механика в базе данных");
    // Two forms share one grid: the left fills columns 0 to 2 (Whom, Gos_N_Combo, dbSpid_Viezd),
    // the right columns 3 to 5 (btRasporaz and the three staff combos).
    addRow(top, 0, Whom, btFind_Client);
    addRow(top, 0, btRasporaz, nullptr, 3);
    addRow(top, 1, Gos_N_Combo, btFind_Avto);
    addRow(top, 1, Vodit_Combo, btFind_Voditel, 3);
    addRow(top, 2, dbSpid_Viezd);
    addRow(top, 2, Dispet_Combo, btFind_Dispet, 3);
    addRow(top, 3, Mexanik_Combo, btFind_Mexan, 3);
    // Only the control columns, 1 and 4, stretch; the 90-pixel minimum keeps the right-hand labels
    // from being squeezed.
    top->setColumnStretch(1, 1);
    top->setColumnStretch(4, 1);
    top->setColumnMinimumWidth(3, 90);
    column->addLayout(top);

    auto *fuel = new QHBoxLayout;
    panel_Benzin = panel("panel_Benzin");
    auto *petrol = new QGridLayout(panel_Benzin);
    Benzin_Combo = named(new platform::DBLookupCombo, "Benzin_Combo");
    btFind_Fuel = findButton("btFind_Fuel", "Поиск марки бензина в базе данных");
    edList_Benzin = named(new platform::DBEdit, "edList_Benzin");
    edVidano_Benzin = named(new platform::DBEdit, "edVidano_Benzin");
    edOst_Benzin = named(new platform::DBEdit, "edOst_Benzin");
    addRow(petrol, 0, Benzin_Combo, btFind_Fuel);
    addRow(petrol, 1, edList_Benzin);
    addRow(petrol, 2, edVidano_Benzin);
    addRow(petrol, 3, edOst_Benzin);
    // The petrol and gas panels share the width equally; the Enter handlers choose their path by
    // whether panel_GAZ is hidden.
    fuel->addWidget(panel_Benzin, 1);

    panel_GAZ = panel("panel_GAZ");
    auto *gas = new QGridLayout(panel_GAZ);
    // A plain bold label bound to no field; nothing in this file gives it text.
    lbMarka_Gaza = named(new QLabel, "lbMarka_Gaza");
    QFont bold = lbMarka_Gaza->font();
    bold.setBold(true);
    lbMarka_Gaza->setFont(bold);
    edList_Gaz = named(new platform::DBEdit, "edList_Gaz");
    edVidano_Gaz = named(new platform::DBEdit, "edVidano_Gaz");
    edOst_Gaz = named(new platform::DBEdit, "edOst_Gaz");
    gas->addWidget(new QLabel(QStringLiteral("Марка газа")), 0, 0);
    gas->addWidget(lbMarka_Gaza, 0, 1);
    addRow(gas, 1, edList_Gaz);
    addRow(gas, 2, edVidano_Gaz);
    addRow(gas, 3, edOst_Gaz);
    fuel->addWidget(panel_GAZ, 1);
    column->addLayout(fuel);

    // Hidden at the start; the event filter installed on the remainder fields at the end of
    // connectHandlers deals with the overflow label.
    ErrPereliv = named(new QLabel, "ErrPereliv");
    ErrPereliv->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    ErrPereliv->setWordWrap(true);
    ErrPereliv->hide();
    column->addWidget(ErrPereliv);
    column->addStretch();
    return Sheet_Viezd;
}

QWidget *TCarPage::createTasksSheet()
{
    Sheet_Zadanie = named(new QWidget, "Sheet_Zadanie");
    auto *row = new QHBoxLayout(Sheet_Zadanie);
    Grid_Zadanie = announced(named(new platform::DataGrid, "Grid_Zadanie"));
    Grid_Zadanie->setColumns(taskColumns());
    // Cells become editable, but the per-column read-only flags from taskColumns still hold for
    // columns 0, 1, 3 and 5.
    Grid_Zadanie->setReadOnly(false);
    Grid_Zadanie->setRowIndicator(true);
    Grid_Zadanie->setAutoFitColumns(true);
    Grid_Zadanie->setFitContents(true);
    // Two title lines leave room for the long column headings.
    Grid_Zadanie->gridHeader()->setTitleLines(2);
    row->addWidget(Grid_Zadanie, 1);
    auto *buttons = new QVBoxLayout;
    btAdd_Z = pictureButton("btAdd_Z", "Добавить задание водителю", QStyle::SP_FileIcon);
    btDel_Z = pictureButton("btDel_Z", "Удалить задание водителю", QStyle::SP_TrashIcon);
    buttons->addWidget(btAdd_Z);
    buttons->addWidget(btDel_Z);
    buttons->addStretch();
    row->addLayout(buttons);
    return Sheet_Zadanie;
}

QWidget *TCarPage::createFuelSheet()
{
    Sheet_RasxTopl = named(new QWidget, "Sheet_RasxTopl");
    auto *column = new QVBoxLayout(Sheet_RasxTopl);
    auto *row = new QHBoxLayout;
    // The leading spaces are only in the visible text; the accessible name comes from the table
    // without them.
    make_popravka = announced(named(
        new platform::DBCheckBox(QStringLiteral("   Уточнить поправку к норме расхода топлива")), "make_popravka"));
    // Whether ed_Koeff can be typed into follows make_popravka, set in connectHandlers.
    ed_Koeff = named(new platform::DBEdit, "ed_Koeff");
    ed_Koeff->setFixedWidth(70);
    btKanistra = pictureButton("btKanistra", "Калькулятор поправок к расходу топлива",
                               QStyle::SP_FileDialogDetailedView);
    bsSkinButton4 = named(new QPushButton(QStringLiteral("Печать расчетов")), "bsSkinButton4");
    bsSkinButton4->setToolTip(QStringLiteral("Просмотр и печать значения поправки к расходу топлива"));
    row->addWidget(make_popravka);
    row->addSpacing(12);
    row->addWidget(captionFor(ed_Koeff));
    row->addWidget(ed_Koeff);
    row->addWidget(btKanistra);
    row->addStretch();
    row->addWidget(bsSkinButton4);
    column->addLayout(row);
    // Both rich views of the page are built with the same waybill styles.
    RichView1 = named(new platform::RichView(platform::waybillStyles()), "RichView1");
    RichView1->setAccessibleName(QStringLiteral("Пояснение поправки к норме расхода топлива"));
    column->addWidget(RichView1, 1);
    return Sheet_RasxTopl;
}

QWidget *TCarPage::createReturnSheet()
{
    Sheet_Vozvrat = named(new QWidget, "Sheet_Vozvrat");
    auto *row = new QHBoxLayout(Sheet_Vozvrat);
    auto *left = new QVBoxLayout;

    auto *odometer = new QGridLayout;
    dbSpidVozvr = named(new platform::DBEdit, "dbSpidVozvr");
    ost_benzin_vozvr = named(new platform::DBEdit, "ost_benzin_vozvr");
    addRow(odometer, 0, dbSpidVozvr);
    addRow(odometer, 1, ost_benzin_vozvr);
    left->addLayout(odometer);
    // The gas remainder at return has its own frame with no margins; the fixed width of 110 set
    // below keeps its edit the same width as the two above it in the other grid.
    Panel_Ostatok_GAZ = named(new QFrame, "Panel_Ostatok_GAZ");
    auto *gas = new QGridLayout(Panel_Ostatok_GAZ);
    gas->setContentsMargins(0, 0, 0, 0);
    ost_gaz_vozvr = named(new platform::DBEdit, "ost_gaz_vozvr");
    addRow(gas, 0, ost_gaz_vozvr);
    left->addWidget(Panel_Ostatok_GAZ);
    for (platform::DBEdit *e : {dbSpidVozvr, ost_benzin_vozvr, ost_gaz_vozvr})
        e->setFixedWidth(110);

    Panel_CountFuel = named(new QFrame, "Panel_CountFuel");
    // Takes the focus from code (ending a field's editing before the computation), never
    // by Tab.
    Panel_CountFuel->setFocusPolicy(Qt::ClickFocus);
    Panel_CountFuel->setAccessibleName(QStringLiteral("Остаток топлива"));
    auto *count = new QHBoxLayout(Panel_CountFuel);
    count->setContentsMargins(0, 0, 0, 0);
    btCalcOstFuel = named(new QPushButton(QStringLiteral("Остаток топлива")), "btCalcOstFuel");
    count->addWidget(btCalcOstFuel);
    count->addStretch();
    // The expected reading beside the button, its value after its second line.
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(Panel_CountFuel, 0, Qt::AlignTop);
    // Hidden at the start; it sits beside the count panel, aligned to its top, and takes the spare
    // width of that row.
    Ozidaem_pokaz_spidom = panel("Ozidaem_pokaz_spidom");
    auto *expected = new QGridLayout(Ozidaem_pokaz_spidom);
    expected->setContentsMargins(6, 2, 6, 2);
    expected->setVerticalSpacing(0);
    expected->addWidget(new QLabel(QStringLiteral("Ожидаемое показание")), 0, 0);
    expected->addWidget(new QLabel(QStringLiteral("спидометра возврата:")), 1, 0);
    SummSpidVozvr1 = named(new QLabel, "SummSpidVozvr1");
    expected->addWidget(SummSpidVozvr1, 1, 1);
    expected->setColumnStretch(1, 1);
    Ozidaem_pokaz_spidom->hide();
    countRow->addWidget(Ozidaem_pokaz_spidom, 1);
    left->addLayout(countRow);

    // A memo of fixed height, with its caption above it instead of beside it.
    DBMemo2 = named(new platform::DBMemo, "DBMemo2");
    DBMemo2->setFixedHeight(54);
    left->addWidget(captionFor(DBMemo2));
    left->addWidget(DBMemo2);

    // The three tariff kinds are children of the group box and so exclude each other; chTarif_No
    // is the one checked to begin with.
    Sheet_Tarif = named(new QGroupBox(QStringLiteral("Тарификация")), "Sheet_Tarif");
    auto *tariff = new QGridLayout(Sheet_Tarif);
    chTarif_No = named(new QRadioButton(QStringLiteral("Нет")), "chTarif_No");
    chTarif_No->setToolTip(QStringLiteral("Не указывать расчет тарифа на обратной стороне путевого листа"));
    chTarif_4as = named(new QRadioButton(QStringLiteral("Почасовая")), "chTarif_4as");
    chTarif_4as->setToolTip(
        QStringLiteral("Указать на обратной стороне путевого листа расчет тарифа за почасовую работу"));
    chTarif_km = named(new QRadioButton(QStringLiteral("За километраж")), "chTarif_km");
    chTarif_km->setToolTip(
        QStringLiteral("Указать на обратной стороне путевого листа расчет тарифа за пройденное расстояние"));
    chTarif_No->setChecked(true);
    auto *kinds = new QHBoxLayout;
    for (QRadioButton *r : {chTarif_No, chTarif_4as, chTarif_km})
        kinds->addWidget(r);
    kinds->addStretch();
    tariff->addLayout(kinds, 0, 0, 1, 3);
    edTarif = named(new platform::DBEdit, "edTarif");
    // The tariff and clerk labels are kept as members and given their own names so they can be
    // hidden and shown together with their controls.
    lbTarif = named(captionFor(edTarif), "lbTarif");
    Taksir_Combo = named(new platform::DBLookupCombo, "Taksir_Combo");
    lbTaksir = named(captionFor(Taksir_Combo), "lbTaksir");
    btTaksir = findButton("btTaksir", "Поиск ФИО таксировщика в базе данных");
    tariff->addWidget(lbTarif, 1, 0);
    tariff->addWidget(edTarif, 1, 1);
    tariff->addWidget(lbTaksir, 2, 0);
    tariff->addWidget(Taksir_Combo, 2, 1);
    tariff->addWidget(btTaksir, 2, 2);
    // No tariff at first: no value and no clerk.
    for (QWidget *w : std::initializer_list<QWidget *>{lbTarif, edTarif, lbTaksir, Taksir_Combo, btTaksir})
        w->hide();
    left->addWidget(Sheet_Tarif);
    left->addStretch();
    row->addLayout(left);

    // The explanation view fills the right side of the return sheet next to the form column.
    RichView = named(new platform::RichView(platform::waybillStyles()), "RichView");
    RichView->setAccessibleName(QStringLiteral("Пояснение расчета остатка топлива"));
    row->addWidget(RichView, 1);
    return Sheet_Vozvrat;
}

QWidget *TCarPage::createBottomStrip()
{
    Panel_Bottom = panel("Panel_Bottom");
    auto *row = new QHBoxLayout(Panel_Bottom);
    row->setContentsMargins(6, 4, 6, 4);
    btPrint = named(new QPushButton(QStringLiteral("Печать путевки")), "btPrint");
    btPrint->setToolTip(QStringLiteral("Просмотр и печать путевого листа"));
    btPrint->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    bsSkinSpeedButton9 = pictureButton("bsSkinSpeedButton9", "Закрыть редактор путевого листа",
                                       QStyle::SP_DialogCloseButton);
    // The close button alone is given a 24 by 24 picture.
    bsSkinSpeedButton9->setIconSize(QSize(24, 24));
    row->addWidget(btPrint);
    row->addStretch();
    row->addWidget(bsSkinSpeedButton9);
    // The strip shows no focus and has no name: the focus given to it (after a print)
    // goes to its print button.
    Panel_Bottom->setFocusProxy(btPrint);
    return Panel_Bottom;
}

// Needs createControls to have run: every control is found again by its object name, and the
// pointer to member in the table picks the data source of m_dm.
void TCarPage::bindControls()
{
    for (const PageBinding &b : kBindings) {
        // A name with no child gives null; qobject_cast of null is null, so such an entry falls
        // through every branch and nothing is bound.
        QWidget *w = findChild<QWidget *>(QLatin1String(b.control));
        platform::DataSource *source = &(m_dm->*b.source);
        // Only Grid_Zadanie has no field, and the grid branch uses the source alone.
        const QString field = b.field ? QLatin1String(b.field) : QString();
        // A widget of a type not tried below gets no source at all.
        if (auto *e = qobject_cast<platform::DBEdit *>(w)) {
            e->setDataSource(source);
            e->setDataField(field);
        } else if (auto *c = qobject_cast<platform::DBLookupCombo *>(w)) {
            c->setDataSource(source);
            c->setDataField(field);
        } else if (auto *x = qobject_cast<platform::DBCheckBox *>(w)) {
            x->setDataSource(source);
            x->setDataField(field);
        } else if (auto *d = qobject_cast<platform::DBDateEdit *>(w)) {
            d->setDataSource(source);
            d->setDataField(field);
        } else if (auto *m = qobject_cast<platform::DBMemo *>(w)) {
            m->setDataSource(source);
            m->setDataField(field);
        } else if (auto *g = qobject_cast<platform::DataGrid *>(w)) {
            g->setDataSource(source);
        }
    }
    // Each name in kLists must be a DBLookupCombo child, since the found pointer is used directly.
    for (const PageList &l : kLists) {
        auto *c = findChild<platform::DBLookupCombo *>(QLatin1String(l.control));
        QList<platform::LookupColumn> columns;
        // Entries with a null field are skipped, so an empty list such as Whom's gives the combo
        // no drop-down columns, while Gos_N_Combo gets two.
        for (const desk::PageListColumn &col : l.columns)
            if (col.field)
                columns.append({QLatin1String(col.field), u(col.title)});
        // Key field and shown field are taken as the table gives them; for Whom they differ
        // (kod_zakaz and Name_firma), for most others they are the same field.
        c->setListSource(&(m_dm->*l.source));
        c->setKeyField(QLatin1String(l.keyField));
        c->setListField(QLatin1String(l.shownField));
        c->setDropDownColumns(columns);
    }
}

void TCarPage::connectHandlers()
{
    using platform::connectHandler;
    connectHandler(Period_No, &QRadioButton::clicked, this, &TCarPage::Period_NoClick);
    connectHandler(Period_Yes, &QRadioButton::clicked, this, &TCarPage::Period_YesClick);
    connectHandler(Flag_vozvrat, &QCheckBox::clicked, this, &TCarPage::Flag_vozvratClick);
    // Also when the box follows the row.
    connectHandler(Flag_supper, &QCheckBox::toggled, this, &TCarPage::Flag_supperClick);
    connectHandler(bsSkinSpeedButton9, &QToolButton::clicked, this, &TCarPage::bsSkinSpeedButton9Click);
    connectHandler(DatTim_viezd, &platform::DBDateEdit::changed, this, &TCarPage::DatTim_viezdChange);
    // The date checks are given as callbacks that hand the chosen date to checkDeparture and
    // checkReturn.
    DatTim_viezd->setDateCheck([this](const QDate &d) { checkDeparture(d); });
    DatTim_vozvr->setDateCheck([this](const QDate &d) { checkReturn(d); });
    connectHandler(&m_dm->bsSkinData1, &platform::SkinData::skinChanged, this,
                   &TCarPage::bsBusinessSkinForm1ChangeSkinData);

    connectHandler(Gos_N_Combo, &platform::LookupCombo::closeUp, this, &TCarPage::Gos_N_ComboCloseUp);
    connectHandler(Benzin_Combo, &platform::LookupCombo::closeUp, this, &TCarPage::Benzin_ComboCloseUp);
    connectHandler(btFind_Avto, &QToolButton::clicked, this, &TCarPage::btFind_AvtoClick);
    connectHandler(btFind_Voditel, &QToolButton::clicked, this, &TCarPage::btFind_VoditelClick);
    connectHandler(btFind_Dispet, &QToolButton::clicked, this, &TCarPage::btFind_DispetClick);
    connectHandler(btFind_Mexan, &QToolButton::clicked, this, &TCarPage::btFind_MexanClick);
    connectHandler(btFind_Client, &QToolButton::clicked, this, &TCarPage::btFind_ClientClick);
    connectHandler(btTaksir, &QToolButton::clicked, this, &TCarPage::btTaksirClick);
    connectHandler(btFind_Fuel, &QToolButton::clicked, this, &TCarPage::btFind_FuelClick);

    connectHandler(btCalcOstFuel, &QPushButton::clicked, this, &TCarPage::btCalcOstFuelClick);
    // A plain connect, not connectHandler: nameGasRow runs before each post of clFuel_Gaz.
    connect(&m_dm->clFuel_Gaz, &platform::Dataset::beforePost, this, &TCarPage::nameGasRow);
    // These two return fields react to returnPressed of the line edit instead of going through the
    // keyDown table below.
    connectHandler(ost_benzin_vozvr, &QLineEdit::returnPressed, this, &TCarPage::ost_benzin_vozvrKeyDown);
    connectHandler(ost_gaz_vozvr, &QLineEdit::returnPressed, this, &TCarPage::ost_gaz_vozvrKeyDown);
    connectHandler(make_popravka, &QCheckBox::clicked, this, &TCarPage::make_popravkaClick);
    // With the box ticked the percentage is the answers' total, not typed.
    connect(make_popravka, &QCheckBox::toggled, ed_Koeff, &platform::DBEdit::setFieldReadOnly);
    // toggled fires only on a change, so the current state is copied once here.
    ed_Koeff->setFieldReadOnly(make_popravka->isChecked());
    connectHandler(btKanistra, &QToolButton::clicked, this, &TCarPage::btKanistraClick);
    connectHandler(bsSkinButton4, &QPushButton::clicked, this, &TCarPage::bsSkinButton4Click);
    connectHandler(btPrint, &QPushButton::clicked, this, &TCarPage::btPrintClick);

    connectHandler(btAdd_Z, &QToolButton::clicked, this, &TCarPage::btAdd_ZClick);
    connectHandler(btDel_Z, &QToolButton::clicked, this, &TCarPage::btDel_ZClick);
    connectHandler(platform::ControlEvents::of(Sheet_Zadanie), &platform::ControlEvents::shown, this,
                   &TCarPage::Sheet_ZadanieShow);
    connectHandler(Grid_Zadanie->events(), &platform::ControlEvents::keyDown, this, &TCarPage::Grid_ZadanieKeyDown);
    // The grid's column events are taken by the desk column constants, not by position.
    connectHandler(Grid_Zadanie->columnEvents(desk::TaskDeparture), &platform::GridColumnEvents::editButtonClick,
                   this, &TCarPage::Grid_ZadanieColumns3EditButtonClick);
    connectHandler(Grid_Zadanie->columnEvents(desk::TaskDestination), &platform::GridColumnEvents::editButtonClick,
                   this, &TCarPage::Grid_ZadanieColumns5EditButtonClick);
    connectHandler(Grid_Zadanie->columnEvents(desk::TaskDistance), &platform::GridColumnEvents::updateData, this,
                   &TCarPage::Grid_ZadanieColumns6UpdateData);

    // Enter through the page; leaving the number and the times; the tariff boxes, also
    // when checked by code; the return sheet shown.
    using platform::ControlEvents;
    const std::pair<QWidget *, void (TCarPage::*)()> keyDowns[] = {
        {DatTim_viezd, &TCarPage::DatTim_viezdKeyDown},     {btRasporaz, &TCarPage::btRasporazKeyDown},
        {Whom, &TCarPage::WhomKeyDown},                     {Gos_N_Combo, &TCarPage::Gos_N_ComboKeyDown},
        {dbSpid_Viezd, &TCarPage::dbSpid_ViezdKeyDown},     {Benzin_Combo, &TCarPage::Benzin_ComboKeyDown},
        {edList_Benzin, &TCarPage::edList_BenzinKeyDown},   {edVidano_Benzin, &TCarPage::edVidano_BenzinKeyDown},
        {edOst_Benzin, &TCarPage::edOst_BenzinKeyDown},     {edList_Gaz, &TCarPage::edList_GazKeyDown},
        {edVidano_Gaz, &TCarPage::edVidano_GazKeyDown},     {edOst_Gaz, &TCarPage::edOst_GazKeyDown},
        {Vodit_Combo, &TCarPage::Vodit_ComboKeyDown},       {Dispet_Combo, &TCarPage::Dispet_ComboKeyDown},
        {Mexanik_Combo, &TCarPage::Mexanik_ComboKeyDown},   {dbSpidVozvr, &TCarPage::dbSpidVozvrKeyDown},
    };
    // Each pair connects the control's keyDown to its handler; the handlers themselves test for
    // Enter.
    for (const auto &[control, handler] : keyDowns)
        connectHandler(ControlEvents::of(control), &ControlEvents::keyDown, this, handler);
    const std::pair<QWidget *, void (TCarPage::*)()> exits[] = {
        {N_put_list, &TCarPage::N_put_listExit},     {TimeViezd, &TCarPage::TimeViezdExit},
        {TimeVozvrat, &TCarPage::TimeVozvratExit},   {Begin_supper, &TCarPage::Begin_supperExit},
        {End_supper, &TCarPage::End_supperExit},
    };
    for (const auto &[control, handler] : exits)
        connectHandler(ControlEvents::of(control), &ControlEvents::exit, this, handler);
    const std::pair<QRadioButton *, void (TCarPage::*)()> tariffs[] = {
        {chTarif_No, &TCarPage::chTarif_NoClick},
        {chTarif_4as, &TCarPage::chTarif_4asClick},
        {chTarif_km, &TCarPage::chTarif_kmClick},
    };
    // Changing the checked tariff kind toggles two buttons; the isChecked test lets only the newly
    // checked one run its handler, and the lambda keeps its own copy of the button and handler of
    // that pair.
    for (const auto &[box, handler] : tariffs)
        connectHandler(box, &QRadioButton::toggled, this, [this, box, handler] {
            if (box->isChecked())
                (this->*handler)();
        });
    connectHandler(ControlEvents::of(Sheet_Vozvrat), &ControlEvents::shown, this, &TCarPage::Sheet_VozvratShow);

    // Entering, leaving or hovering: the overflow label, the colour of the remaining petrol;
    // the fuel sheet shown: the correction box.
    for (QWidget *w : {static_cast<QWidget *>(edOst_Gaz), static_cast<QWidget *>(edOst_Benzin),
                       static_cast<QWidget *>(ost_benzin_vozvr), Sheet_RasxTopl})
        w->installEventFilter(this);
}
