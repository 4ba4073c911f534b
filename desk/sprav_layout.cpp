// Construction of the reference books: the pages with their grids and columns, the
// licence card of the cars, the panels and the handlers.
#include "desk/sprav.h"

#include "data/dm.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/skin/schemestyle.h"
#include "platform/widgets/pagekeys.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using data::TDM;
using desk::SpravPage;

namespace {

// Builds the reference-books form from two static tables: kPages, with one entry per tab, and
// kColumns, which lists the grid columns of every page, each tagged with its page number.
// createControls lays out the search row, the tab widget with one sheet per kPages entry beside a
// panel of page buttons, and the add/delete row. createPage turns each entry into a sheet whose
// grid is built by columnsOf and bound to the entry's data-module source; the cars sheet also gets
// the licence card group. connectHandlers wires the widgets those builders stored to the form's
// handlers by page index, so it has to run after createControls. An entry's position in kPages is
// its page number, and every slot array and handler list below lists the pages in this same order:
// cars, drivers, employees, fuel, clients, places.
const SpravPage kPages[] = {
    {"Sheet_Avto", "Автомобили", "Grid_Avto", &TDM::dsCars, "btAvto", " Автомобили", "Poradk_N", "Gos_N", true,
     "Удалить запись об автомобиле?", "Добавить запись об автомобиле.", "Удалить запись об автомобиле?",
     "Введите в это поле первые буквы и цифры искомого гос.номера автомобиля.", "Поиск гос.номера автомобиля."},
    {"Sheet_Driver", "Водители", "Grid_Driver", &TDM::dsVoditeli, "btDriver", "Водители", "Poradk_N", "Voditel", true,
     "Удалить запись о водителе?", "Добавить запись о водителе.", "Удалить запись о водителе?",
     "Введите в это поле первые буквы искомой фамилии водителя.", "Поиск информации о водителе."},
    {"Sheet_Sotr", "Сотрудники", "Grid_Dispet", &TDM::dsDispet, "btSotr", " Сотрудники", nullptr, "Sotrudnik", false,
     "Удалить запись о дисптечере?", "Добавить запись о сотруднике.", "Удалить запись о сотруднике?",
     "Введите в это поле первые буквы искомой фамилии сотрудника.", "Поиск информации о сотруднике."},
    {"Sheet_Fuel", "Горючее", "Grid_Fuel", &TDM::dsFuel, "btFuel", "Горючее", nullptr, "Marka_Fuel", false,
     "Удалить запись о горючем?", "Добавить запись о горючем.", "Удалить запись о горючем?",
     "Введите в это поле первые буквы искомой марки горючего.", "Поиск информации о горючем."},
    {"Sheet_Client", "Клиенты", "Grid_Firma", &TDM::dsFirma, "btClient", " Клиенты", "kod_zakaz", "Name_firma", true,
     "Удалить запись об организации?", "Добавить запись об организации - клиенте.",
     "Удалить запись об организации - клиенте?",
     "Введите в это поле первые буквы названия искомой организации - клиента.",
     "Поиск информации об организации - клиенте."},
    {"bSheet_Map", "Маршруты", "Grid_Map", &TDM::dsMap, "btMap", " Маршруты", "Map_N", "Punkt_map", true,
     "Удалить запись о маршруте?", "Добавить запись о пункте отправления/назначения.",
     "Удалить запись о пункте отправления/назначения?",
     "Введите в это поле первые буквы наименования искомого пункта отправления/назначения.",
     "Поиск информации о пункте отправления/назначения."},
};

// Bit values combined with `|` in SpravColumn::flags. columnsOf maps each bit to one GridColumn
// property, with Hidden inverted into `visible`.
enum ColumnFlag { Hidden = 1, ReadOnly = 2, Check = 4, EditButton = 8, Fixed = 16 };

// A column of a page's grid.
struct SpravColumn {
    // The page number the column belongs to. columnsOf keeps only the entries of the page it
    // builds, so a page's columns appear in their order in this table.
    int page;
    const char *field;
    const char *title;
    int width;
    int flags;
    // The title shared by the columns under one group heading, or null for a column without a
    // group; the cars grid gets two title lines so these group headings fit.
    const char *group;
};

const char *const kPetrolGroup = "Бензиновое/ДТ оборудование";
const char *const kGasGroup = "Газовое оборудовнаие";

// Within a page, the order here is the grid's column order. On the cars page, counting the hidden
// Poradk_N as 0, Marka_Gaz is at 8, Emkost_Ballon at 9 and Norma_rasx_Gaz at 10. Those are exactly
// the numbers connectHandlers compares for the edit button and the greyed gas cells, so a cars
// column added or moved before them shifts every one of those checks.
const SpravColumn kColumns[] = {
    {TSprav::PageCars, "Poradk_N", "№ п.п.", 40, Hidden | ReadOnly, nullptr},
    {TSprav::PageCars, "Gos_N", "Гос. номер", 62, 0, nullptr},
    {TSprav::PageCars, "Marka_car", "Марка автомобиля", 82, 0, nullptr},
    {TSprav::PageCars, "date_izgot", "Дата выпуска", 62, 0, nullptr},
    {TSprav::PageCars, "N_avto_v_garaze", "Гаражный №", 72, 0, nullptr},
    {TSprav::PageCars, "Emkost_Baka", "Емкость бака", 96, 0, kPetrolGroup},
    {TSprav::PageCars, "Norma_rasx", "Норма л/100км.", 112, 0, kPetrolGroup},
    {TSprav::PageCars, "Flag_Gaz", "Учет газа", 44, Check, nullptr},
    {TSprav::PageCars, "Marka_Gaz", "Марка газа", 60, ReadOnly | EditButton, kGasGroup},
    {TSprav::PageCars, "Emkost_Ballon", "Емкость баллонов", 70, 0, kGasGroup},
    {TSprav::PageCars, "Norma_rasx_Gaz", "Норма л/100км.", 70, 0, kGasGroup},
    {TSprav::PageDrivers, "Poradk_N", "№ п.п.", 40, Hidden | ReadOnly, nullptr},
    {TSprav::PageDrivers, "Voditel", "ФИО водителя", 220, 0, nullptr},
    {TSprav::PageDrivers, "Klass", "Класс", 60, 0, nullptr},
    {TSprav::PageDrivers, "N_Tabel", "Табельный номер", 110, 0, nullptr},
    {TSprav::PageDrivers, "N_udostov", "Водительское удостоверение №", 190, 0, nullptr},
    {TSprav::PageEmployees, "Sotrudnik", "ФИО диспетчера", 260, 0, nullptr},
    {TSprav::PageEmployees, "Dolzhnost", "Должность", 200, 0, nullptr},
    {TSprav::PageFuel, "Marka_Fuel", "Марка горючего", 200, 0, nullptr},
    {TSprav::PageFuel, "Kod_Fuel", "Код горючего", 200, 0, nullptr},
    {TSprav::PageClients, "kod_zakaz", "№ п.п.", 50, Fixed, nullptr},
    {TSprav::PageClients, "Name_firma", "Наименование", 220, 0, nullptr},
    {TSprav::PageClients, "Adres", "Адрес", 240, 0, nullptr},
    {TSprav::PageClients, "Phone", "Телефон", 100, 0, nullptr},
    {TSprav::PagePlaces, "Map_N", "№ п.п.", 50, ReadOnly | Fixed, nullptr},
    {TSprav::PagePlaces, "Punkt_map", "Наименование места отправления (назначения)", 400, 0, nullptr},
};

// The check boxes of the gas column on green.
const QColor kGasFlagColor(0x00, 0x80, 0x00);

// The tables keep their Cyrillic text as UTF-8 byte strings; this turns each one into a QString
// where a title or caption is needed.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression; the names come from kPages or are literals.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Builds the grid columns of one page by filtering kColumns. For example, PagePlaces yields two
// columns: Map_N, read-only with a fixed width, and the editable Punkt_map.
QList<platform::GridColumn> columnsOf(int page)
{
    QList<platform::GridColumn> out;
    for (const SpravColumn &s : kColumns) {
        if (s.page != page)
            continue;
        platform::GridColumn c;
        c.field = QLatin1String(s.field);
        c.title = u(s.title);
        c.width = s.width;
        c.visible = !(s.flags & Hidden);
        c.readOnly = s.flags & ReadOnly;
        c.checkBox = s.flags & Check;
        c.editButton = s.flags & EditButton;
        c.fixedWidth = s.flags & Fixed;
        if (s.group)
            c.group = u(s.group);
        // Only check-box columns are coloured, and Flag_Gaz on the cars page is the only one in
        // the table.
        if (c.checkBox)
            c.color = kGasFlagColor;
        out << c;
    }
    return out;
}

// A picture-only button, announced by its first hint; the hint of the page describes it.
QToolButton *pictureButton(const char *name, const char *hint, QStyle::StandardPixmap picture)
{
    // The button shows no text, so the hint serves as both its tooltip and its accessible name.
    auto *b = named(new QToolButton, name);
    b->setIcon(platform::standardIcon(picture));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(u(hint));
    b->setAccessibleName(u(hint));
    return b;
}

} // namespace

// A view over the static array; it stays valid for the life of the program, and the editing code
// indexes it by page number.
std::span<const SpravPage> TSprav::Pages()
{
    return kPages;
}

void TSprav::createControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    Find_A = named(new QLineEdit, "Find_A");
    Find_A->setAccessibleName(QStringLiteral("Поиск"));
    btFind_A = pictureButton("btFind_A", "Найти", QStyle::SP_FileDialogContentsView);
    top->addWidget(Find_A, 1);
    top->addWidget(btFind_A);
    top->addStretch(1);
    outer->addLayout(top);

    auto *middle = new QHBoxLayout;
    PageControl = named(new QTabWidget, "PageControl");
    // Tabs are added in kPages order, so a tab's index equals its page number, which the
    // currentChanged handler in connectHandlers relies on.
    for (int page = 0; page < int(std::size(kPages)); ++page)
        PageControl->addTab(createPage(page), u(kPages[page].caption));
    middle->addWidget(PageControl, 1);
    middle->addWidget(createRightPanel());
    platform::installPageKeys(PageControl, this);
    outer->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    btAdd = pictureButton("btAdd", "Добавить запись.", QStyle::SP_FileIcon);
    btDel = pictureButton("btDel", "Удалить запись.", QStyle::SP_TrashIcon);
    bottom->addWidget(btAdd);
    bottom->addWidget(btDel);
    bottom->addStretch();
    outer->addLayout(bottom);

    resize(839, 605);
}

// Builds one sheet: the page's grid, editable and bound to the data source named by the entry,
// plus the licence card under it on the cars page. It also stores the sheet and the grid into the
// form members for that page.
QWidget *TSprav::createPage(int page)
{
    const SpravPage &p = kPages[page];
    auto *sheet = named(new QWidget, p.sheet);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(2, 2, 2, 2);
    auto *grid = named(new platform::DataGrid, p.grid);
    grid->setAccessibleName(u(p.caption));
    grid->setColumns(columnsOf(page));
    grid->setDataSource(&(m_dm->*p.source));
    grid->setReadOnly(false);
    grid->setRowIndicator(true);
    grid->setAutoFitColumns(true);
    grid->setFitContents(true);
    grid->setFindDialogEnabled(true);
    if (page == PageCars)
        grid->gridHeader()->setTitleLines(2); // the titles under the group titles wrap
    column->addWidget(grid, 1);

    // The entries follow kPages order, and `page` selects which form member receives the new
    // widget; a page added to kPages needs a slot here too, or the index runs past these arrays.
    platform::DataGrid **gridSlots[] = {&Grid_Avto, &Grid_Driver, &Grid_Dispet, &Grid_Fuel, &Grid_Firma, &Grid_Map};
    QWidget **sheetSlots[] = {&Sheet_Avto, &Sheet_Driver, &Sheet_Sotr, &Sheet_Fuel, &Sheet_Client, &bSheet_Map};
    *gridSlots[page] = grid;
    *sheetSlots[page] = sheet;
    // Only the cars sheet carries the licence card, below its grid.
    if (page == PageCars)
        column->addWidget(createCardGroup());
    return sheet;
}

// Lays the four licence-card controls out two per row, each one after its label. Position `at`
// gives row at/2 and label column (at%2)*2; for example, edN_Kart at 3 lands in row 1, with its
// label in column 2 and the edit in column 3.
QWidget *TSprav::createCardGroup()
{
    gbKarta = named(new QGroupBox(QStringLiteral("Дополнительные сведения о:")), "gbKarta");
    auto *form = new QGridLayout(gbKarta);
    cbVidL_kart = named(new platform::DBComboBox, "cbVidL_kart");
    cbVidL_kart->addItems({QStringLiteral("СТАНДАРТНАЯ"), QStringLiteral("ОГРАНИЧЕННАЯ"), QStringLiteral("НЕТ")});
    edReg_N_kart = named(new platform::DBEdit, "edReg_N_kart");
    edSer_Kart = named(new platform::DBEdit, "edSer_Kart");
    edN_Kart = named(new platform::DBEdit, "edN_Kart");
    const struct {
        QWidget *control;
        const char *caption;
        const char *field;
    } card[] = {
        {cbVidL_kart, "Вид лицензионной карты", "L_karta"},
        {edReg_N_kart, "Рег. номер лицензионной карты", "L_karta_reg_N"},
        {edSer_Kart, "Серия карты", "L_karta_seria"},
        {edN_Kart, "Номер карты", "N_L_karta"},
    };
    int at = 0;
    for (const auto &c : card) {
        auto *label = new QLabel(u(c.caption));
        // The buddy lets the label's mnemonic move focus to its control.
        label->setBuddy(c.control);
        form->addWidget(label, at / 2, (at % 2) * 2);
        form->addWidget(c.control, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    // The combo is bound apart from the others because it is a DBComboBox. The loop below starts
    // at 1 and casts entries 1 to 3 to DBEdit, so those entries have to stay edits.
    cbVidL_kart->setDataSource(&m_dm->dsCars);
    cbVidL_kart->setDataField(QStringLiteral("L_karta"));
    for (int i = 1; i < int(std::size(card)); ++i) {
        auto *edit = static_cast<platform::DBEdit *>(card[i].control);
        edit->setDataSource(&m_dm->dsCars);
        edit->setDataField(QLatin1String(card[i].field));
    }
    // Only the control columns 1 and 3 stretch; the label columns keep their natural width.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    return gbKarta;
}

// Builds one button per page in kPages order, with the close button pushed to the bottom by the
// stretch.
QWidget *TSprav::createRightPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 22, 0, 0);
    QPushButton **buttonSlots[] = {&btAvto, &btDriver, &btSotr, &btFuel, &btClient, &btMap};
    for (int page = 0; page < int(std::size(kPages)); ++page) {
        auto *b = named(new QPushButton(u(kPages[page].buttonCaption)), kPages[page].button);
        // Keeps these buttons from turning into auto-default buttons that Enter could press while
        // they have focus.
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        column->addWidget(b);
        *buttonSlots[page] = b;
    }
    column->addStretch();
    btCloseForm = named(new QPushButton(QStringLiteral(" Выход")), "btCloseForm");
    btCloseForm->setAutoDefault(false);
    btCloseForm->setToolTip(QStringLiteral("Закрыть форму"));
    btCloseForm->setAccessibleDescription(btCloseForm->toolTip());
    btCloseForm->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    column->addWidget(btCloseForm);
    return panel;
}

// The three per-page lists must match kPages order; the loop pairs the list entry at `page` with
// the grid and button of the same page.
void TSprav::connectHandlers()
{
    using platform::connectHandler;
    const QList<void (TSprav::*)()> pageClicks = {&TSprav::btAvtoClick,  &TSprav::btDriverClick,
                                                  &TSprav::btSotrClick,  &TSprav::btFuelClick,
                                                  &TSprav::btClientClick, &TSprav::btMapClick};
    const QList<void (TSprav::*)()> doubleClicks = {&TSprav::Grid_AvtoDblClick,  &TSprav::Grid_DriverDblClick,
                                                    &TSprav::Grid_DispetDblClick, &TSprav::Grid_FuelDblClick,
                                                    &TSprav::Grid_FirmaDblClick,  &TSprav::Grid_MapDblClick};
    const QList<void (TSprav::*)()> keys = {&TSprav::Grid_AvtoKeyDown,  &TSprav::Grid_DriverKeyDown,
                                                       &TSprav::Grid_DispetKeyDown, &TSprav::Grid_FuelKeyDown,
                                                       &TSprav::Grid_FirmaKeyDown,  &TSprav::Grid_MapKeyDown};
    const QList<platform::DataGrid *> pageGrids = grids();
    const QList<QPushButton *> buttons = pageButtons();
    for (int page = 0; page < pageGrids.size(); ++page) {
        connectHandler(buttons[page], &QPushButton::clicked, this, pageClicks[page]);
        connectHandler(pageGrids[page], &QAbstractItemView::doubleClicked, this, doubleClicks[page]);
        connectHandler(pageGrids[page]->events(), &platform::ControlEvents::keyDown, this, keys[page]);
    }
    const QList<void (TSprav::*)()> shows = {&TSprav::Sheet_AvtoShow,  &TSprav::Sheet_DriverShow,
                                             &TSprav::Sheet_SotrShow,  &TSprav::Sheet_FuelShow,
                                             &TSprav::Sheet_ClientShow, &TSprav::bSheet_MapShow};
    // The index is checked because currentChanged can report -1 when there is no current tab, and
    // an index past the list has no handler.
    connect(PageControl, &QTabWidget::currentChanged, this, [this, shows](int page) {
        if (page >= 0 && page < shows.size())
            platform::runHandler([&] { (this->*shows[page])(); });
    });
    connectHandler(btCloseForm, &QPushButton::clicked, this, &TSprav::btCloseFormClick);
    connectHandler(btAdd, &QToolButton::clicked, this, &TSprav::btAddClick);
    connectHandler(btDel, &QToolButton::clicked, this, &TSprav::btDelClick);
    connectHandler(btFind_A, &QToolButton::clicked, this, &TSprav::btFind_AClick);
    connectHandler(Find_A, &QLineEdit::returnPressed, this, &TSprav::Find_AKeyDown);
    connectHandler(cbVidL_kart->lineEdit(), &QLineEdit::returnPressed, this, &TSprav::cbVidL_kartKeyDown);
    connectHandler(edReg_N_kart, &QLineEdit::returnPressed, this, &TSprav::edReg_N_kartKeyDown);
    connectHandler(edSer_Kart, &QLineEdit::returnPressed, this, &TSprav::edSer_KartKeyDown);
    connectHandler(edN_Kart, &QLineEdit::returnPressed, this, &TSprav::edN_KartKeyDown);
    // Column 8 is Marka_Gaz, the only column given an edit button in kColumns.
    connect(Grid_Avto, &platform::DataGrid::editButtonClicked, this, [this](int column) {
        if (column == 8)
            platform::runHandler([this] { Grid_AvtoColumns8EditButtonClick(); });
    });
    // Columns 8 to 10 are the three gas columns of kColumns; every other column keeps its default
    // cell parameters.
    Grid_Avto->setCellParamsHandler([this](int row, int column, platform::CellParams &params) {
        if (column == 8)
            Grid_AvtoColumns8GetCellParams(row, params);
        else if (column == 9)
            Grid_AvtoColumns9GetCellParams(row, params);
        else if (column == 10)
            Grid_AvtoColumns10GetCellParams(row, params);
    });
    connectHandler(&m_dm->bsSkinData1, &platform::SkinData::skinChanged, this,
                   &TSprav::bsBusinessSkinForm1ChangeSkinData);
    // Routes the events of these four widgets through this form's eventFilter before the widgets
    // receive them.
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btDel), static_cast<QWidget *>(Find_A),
                       static_cast<QWidget *>(btFind_A)})
        w->installEventFilter(this);
}
