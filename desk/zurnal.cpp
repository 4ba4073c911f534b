/*
 * The main window of the waybill journal: a row of large buttons, a find strip above a read-only
 * filterable grid, and a tool column with a calendar filter and the add, change and print buttons.
 * The constructor sets the global Zurnal, builds the menus, then the controls, then runs
 * FormCreate. FormCreate claims the single-instance slot, opens AppIni and reads two settings into
 * check items. The grid has no data until AttachDataModule hands it the data module's sources,
 * filter lists and skin link. Settings submenus reread AppIni each time they open and write to it
 * when an item is clicked. The work buttons hide the journal and open other windows through their
 * globals, and closing writes the journal tables through the data module.
 */
#include "desk/zurnal.h"

#include "desk/about.h"
#include "desk/analiz.h"
#include "desk/menubutton.h"
#include "desk/mycalendar.h"
#include "desk/remont_to.h"
#include "desk/sprav.h"

#include "data/convertdata.h"
#include "data/loadfile.h"
#include "data/settings.h"
#include "platform/skin/hints.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/schemestyle.h"
#include "platform/skin/trayicon.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"
#include "platform/system/singleinstance.h"
#include "platform/system/terminate.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

TZurnal *Zurnal = nullptr;

namespace {

// Columns of the journal grid.
enum JournalColumn { ColNumber, ColDate, ColDriver, ColCar, ColSeries };

// The widths are those of the design's small font; `scale` widens them for the font in use.
QList<platform::GridColumn> journalColumns(platform::DataSource *drivers, platform::DataSource *cars, double scale)
{
    // Each width is scaled and rounded: at scale 1.2, 61 becomes int(73.2 + 0.5) = 73. The fixed
    // flag is copied into fixedWidth.
    const auto column = [scale](const char *field, const char *title, int width, bool fixed) {
        platform::GridColumn c = platform::gridColumn(field, title, int(width * scale + 0.5));
        c.fixedWidth = fixed;
        return c;
    };
    // The list order must match JournalColumn, because the lines below index it by ColDriver and
    // ColCar.
    QList<platform::GridColumn> cols{
        column("N_Car_List", "№ Путевки", 78, true),
        column("Date_Car_List", "Дата", 61, true),
        column("Voditel", "Водитель", 115, false),
        column("Gos_N", "Гос. номер авто", 99, true),
        column("Seria_Car_List", "Серия путевки", 97, false),
    };
    // The driver and car columns take their filter lists from the given sources. createControls
    // passes null for both, before any data module exists.
    cols[ColDriver].filterListSource = drivers;
    cols[ColDriver].filterListField = QStringLiteral("Voditel");
    cols[ColCar].filterListSource = cars;
    cols[ColCar].filterListField = QStringLiteral("Gos_N");
    return cols;
}

// The program's picture: a waybill form on a dark blue plate.
QIcon programIcon()
{
    QIcon icon;
    // One pixmap is made per size, each drawn in 64 units and scaled down; size 16 uses a factor
    // of 0.25.
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x23, 0x3a, 0x5e));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        p.setBrush(QColor(0xf4, 0xf6, 0xf8));
        QPainterPath sheet;
        sheet.moveTo(16, 10);
        sheet.lineTo(40, 10);
        sheet.lineTo(50, 20);
        sheet.lineTo(50, 54);
        sheet.lineTo(16, 54);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.setBrush(QColor(0xb8, 0xc4, 0xd2));
        p.drawPolygon(QPolygonF({QPointF(40, 10), QPointF(40, 20), QPointF(50, 20)}));
        p.setPen(QPen(QColor(0x5d, 0x78, 0x92), 3, Qt::SolidLine, Qt::RoundCap));
        // These are three text lines on the sheet; the last one stops at x 34 instead of 44.
        for (const int y : {26, 34, 42})
            p.drawLine(QPointF(22, y), QPointF(y == 42 ? 34 : 44, y));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A printer.
QIcon printerIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3c, 0x46, 0x52), 1.2));
    p.setBrush(QColor(0xfa, 0xfb, 0xfc));
    p.drawRect(QRectF(9.5, 3.5, 13, 10)); // paper fed in
    p.setBrush(QColor(0x8c, 0x99, 0xa8));
    p.drawRoundedRect(QRectF(3.5, 11.5, 25, 12), 2.5, 2.5); // body
    p.setBrush(QColor(0xfa, 0xfb, 0xfc));
    p.drawRect(QRectF(8.5, 19.5, 15, 9)); // printed sheet
    p.setPen(QPen(QColor(0x5d, 0x78, 0x92), 1.2));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(18, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xb0, 0x4c));
    p.drawEllipse(QPointF(24.5, 15.5), 1.5, 1.5);
    return QIcon(pixmap);
}

// Icons come from the colour scheme through platform::schemeIcon rather than straight from QStyle.
QIcon standardIcon(QStyle::StandardPixmap pixmap)
{
    return platform::schemeIcon(pixmap);
}

QToolButton *largeButton(const QString &objectName, const QString &text, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(QSize(180, 48));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

QToolButton *toolButton(const QString &objectName, const QString &text, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding width lets each tool button fill the width of the right-hand column.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(34);
    return b;
}

void setUpMenuButton(TMenuButton *b, const QString &objectName, const QString &hint)
{
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setIconSize(QSize(24, 24));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(34);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
}

// Items put in a QActionGroup are exclusive under the group's default policy. An item without a
// group toggles on its own.
QAction *checkItem(QMenu *menu, const QString &objectName, const QString &text, QActionGroup *group = nullptr)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(objectName);
    a->setCheckable(true);
    if (group)
        group->addAction(a);
    return a;
}

} // namespace

// Zurnal is set before anything else. The steps then run in this order because FormCreate sets the
// calendar and two check items, which createMenus and createControls create.
TZurnal::TZurnal(QWidget *parent) : QMainWindow(parent)
{
    Zurnal = this;
    setObjectName(QStringLiteral("Zurnal"));
    setWindowTitle(QStringLiteral("Журнал путевых листов"));
    setWindowIcon(programIcon());
    resize(1000, 680);
    createMenus();
    createControls();
    FormCreate();
}

TZurnal::~TZurnal()
{
    // FormDestroy does its work at most once, guarded by m_destroyed. The global is cleared only
    // if it still points at this window.
    FormDestroy();
    if (Zurnal == this)
        Zurnal = nullptr;
}

// --- building the window ----------------------------------------------------------

void TZurnal::createMenus()
{
    // Every handler runs inside the general error box's guard.
    const auto on = [this](QAction *action, void (TZurnal::*handler)()) {
        platform::connectHandler(action, &QAction::triggered, this, handler);
    };
    const auto onOpen = [this](QMenu *menu, void (TZurnal::*handler)()) {
        // aboutToShow fires each time the submenu opens, so its marks are reread from AppIni at
        // that moment.
        platform::connectHandler(menu, &QMenu::aboutToShow, this, handler);
    };
    const auto command = [&](QMenu *menu, const QString &objectName, const QString &text,
                             void (TZurnal::*handler)()) {
        // Creates, names and connects an action in one step, and returns it to be stored in its
        // member.
        QAction *a = menu->addAction(text);
        a->setObjectName(objectName);
        on(a, handler);
        return a;
    };

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    mnuProgram = bar->addMenu(QStringLiteral("&Программа"));
    // These menu commands share their handlers with the large buttons of the same name.
    mnuSpravo4n = command(mnuProgram, QStringLiteral("mnuSpravo4n"), QStringLiteral("Справочники"), &TZurnal::btSpravo4nClick);
    mnuTO = command(mnuProgram, QStringLiteral("mnuTO"), QStringLiteral("Обслуживание"), &TZurnal::btTOClick);
    mnuAnaliz = command(mnuProgram, QStringLiteral("mnuAnaliz"), QStringLiteral("Анализ работ"), &TZurnal::btAnalizClick);
    mnuProgram->addSeparator();
    mnuExit = command(mnuProgram, QStringLiteral("mnuExit"), QStringLiteral("Выход"), &TZurnal::btExitClick);

    mnuService = bar->addMenu(QStringLiteral("Сервис"));
    mnuArxiv = command(mnuService, QStringLiteral("mnuArxiv"), QStringLiteral("Архивация"), &TZurnal::btArxivClick);
    mnuImport = command(mnuService, QStringLiteral("mnuImport"), QStringLiteral("Импорт данных"), &TZurnal::mnuImportClick);

    mnuSettings = bar->addMenu(QStringLiteral("&Настройки"));
    mnuSelectSkin = command(mnuSettings, QStringLiteral("mnuSelectSkin"), QStringLiteral("Выбрать расцветку"),
                            &TZurnal::mnuSelectSkinClick);
    mnuSettings->addSeparator();

    mnuPower = mnuSettings->addMenu(QStringLiteral("Число знаков после запятой"));
    mnuPower->setObjectName(QStringLiteral("mnuPower"));
    m_powerGroup = new QActionGroup(this);
    mnuPower_0 = checkItem(mnuPower, QStringLiteral("mnuPower_0"), QStringLiteral("0"), m_powerGroup);
    mnuPower_1 = checkItem(mnuPower, QStringLiteral("mnuPower_1"), QStringLiteral("1"), m_powerGroup);
    mnuPower_2 = checkItem(mnuPower, QStringLiteral("mnuPower_2"), QStringLiteral("2"), m_powerGroup);
    mnuPower_3 = checkItem(mnuPower, QStringLiteral("mnuPower_3"), QStringLiteral("3"), m_powerGroup);
    mnuPower_4 = checkItem(mnuPower, QStringLiteral("mnuPower_4"), QStringLiteral("4"), m_powerGroup);
    // Starting marks, used until the submenu is first opened and reads AppIni.
    mnuPower_2->setChecked(true);
    on(mnuPower_0, &TZurnal::mnuPower_0Click);
    on(mnuPower_1, &TZurnal::mnuPower_1Click);
    on(mnuPower_2, &TZurnal::mnuPower_2Click);
    on(mnuPower_3, &TZurnal::mnuPower_3Click);
    on(mnuPower_4, &TZurnal::mnuPower_4Click);
    onOpen(mnuPower, &TZurnal::mnuPowerClick);

    mnuPrint = mnuSettings->addMenu(QStringLiteral("Печать"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    m_printGroup = new QActionGroup(this);
    mnuPrint_A5 = checkItem(mnuPrint, QStringLiteral("mnuPrint_A5"), QStringLiteral("На бланке А5"), m_printGroup);
    mnuPrint_A4 = checkItem(mnuPrint, QStringLiteral("mnuPrint_A4"), QStringLiteral("На бланке А4"), m_printGroup);
    // Not in a group, so the explanations flag toggles independently of the A5/A4 choice.
    mnuPrint_P = checkItem(mnuPrint, QStringLiteral("mnuPrint_P"), QStringLiteral("  Пояснения в отчетах"));
    mnuPrint_A5->setChecked(true);
    // FormCreate overwrites this from the stored PrintExplanations setting.
    mnuPrint_P->setChecked(true);
    on(mnuPrint_A5, &TZurnal::mnuPrint_A5Click);
    on(mnuPrint_A4, &TZurnal::mnuPrint_A4Click);
    on(mnuPrint_P, &TZurnal::mnuPrint_PClick);
    onOpen(mnuPrint, &TZurnal::mnuPrintClick);

    mnuPeriodArxiv = mnuSettings->addMenu(QStringLiteral("Период автоматической архивации"));
    mnuPeriodArxiv->setObjectName(QStringLiteral("mnuPeriodArxiv"));
    m_periodGroup = new QActionGroup(this);
    mnuPeriodArxiv_5 = checkItem(mnuPeriodArxiv, QStringLiteral("mnuPeriodArxiv_5"), QStringLiteral("раз в 5 дней"),
                                 m_periodGroup);
    mnuPeriodArxiv_10 = checkItem(mnuPeriodArxiv, QStringLiteral("mnuPeriodArxiv_10"),
                                  QStringLiteral("раз в 10 дней"), m_periodGroup);
    mnuPeriodArxiv_20 = checkItem(mnuPeriodArxiv, QStringLiteral("mnuPeriodArxiv_20"),
                                  QStringLiteral("раз в 20 дней"), m_periodGroup);
    // Ten days stays marked until mnuPeriodArxivClick reads the stored period.
    mnuPeriodArxiv_10->setChecked(true);
    on(mnuPeriodArxiv_5, &TZurnal::mnuPeriodArxiv_5Click);
    on(mnuPeriodArxiv_10, &TZurnal::mnuPeriodArxiv_10Click);
    on(mnuPeriodArxiv_20, &TZurnal::mnuPeriodArxiv_20Click);
    onOpen(mnuPeriodArxiv, &TZurnal::mnuPeriodArxivClick);

    mnuShowHide = mnuSettings->addMenu(QStringLiteral("Показать/скрыть"));
    mnuShowHide->setObjectName(QStringLiteral("mnuShowHide"));
    mnuShowHide_Podskaz = checkItem(mnuShowHide, QStringLiteral("mnuShowHide_Podskaz"), QStringLiteral("Подсказки в программе"));
    mnuShowHide_Podskaz->setChecked(true);
    mnuShowHide->setDefaultAction(mnuShowHide_Podskaz); // shown bold
    on(mnuShowHide_Podskaz, &TZurnal::mnuShowHide_PodskazClick);

    mnuHelp = bar->addMenu(QStringLiteral("П&омощь"));
    mnuAbout = command(mnuHelp, QStringLiteral("mnuAbout"), QStringLiteral("О программе"), &TZurnal::mnuAboutClick);
}

void TZurnal::createControls()
{
    auto *central = new QWidget;
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    // The four large buttons.
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("bsSkinPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(6, 6, 6, 6);
    btSpravo4n = largeButton(QStringLiteral("btSpravo4n"), QStringLiteral("СПРАВОЧНИКИ"),
                             QStringLiteral("Сведения об автомобилях, водителях, диспетчерах..."),
                             standardIcon(QStyle::SP_FileDialogContentsView));
    btTO = largeButton(QStringLiteral("btTO"), QStringLiteral("ОБСЛУЖИВАНИЕ"), QStringLiteral("Сведения о проведенном ТО"),
                       standardIcon(QStyle::SP_BrowserReload));
    btAnaliz = largeButton(QStringLiteral("btAnaliz"), QStringLiteral("АНАЛИЗ РАБОТ"),
                           QStringLiteral("Отчеты о работе легковых автомобилей"),
                           standardIcon(QStyle::SP_FileDialogDetailedView));
    btArxiv = largeButton(QStringLiteral("btArxiv"), QStringLiteral("АРХИВАЦИЯ"),
                          QStringLiteral("Сохранение / восстановление информации о путевых листах"),
                          standardIcon(QStyle::SP_DialogSaveButton));
    for (QToolButton *b : {btSpravo4n, btTO, btAnaliz, btArxiv})
        panelRow->addWidget(b);
    panelRow->addStretch();
    outer->addWidget(panel);

    auto *body = new QHBoxLayout;
    body->setSpacing(6);
    // Stretch 1 gives spare height to the grid and the tool column rather than to the button
    // panel.
    outer->addLayout(body, 1);

    // Main area: the find strip above the grid.
    auto *mainArea = new QVBoxLayout;
    mainArea->setSpacing(4);
    auto *findRow = new QHBoxLayout;
    Find_A = new QLineEdit;
    Find_A->setObjectName(QStringLiteral("Find_A"));
    Find_A->setToolTip(QStringLiteral("Введите в это поле первые цифры искомого номера путевого листа"));
    Find_A->setFixedWidth(160);
    Find_A->setAccessibleName(QStringLiteral("Номер путевого листа"));
    btFind_A = new QToolButton;
    btFind_A->setObjectName(QStringLiteral("btFind_A"));
    btFind_A->setToolTip(QStringLiteral("Поиск путевого листа по номеру"));
    btFind_A->setIcon(standardIcon(QStyle::SP_FileDialogContentsView));
    btFind_A->setToolButtonStyle(Qt::ToolButtonIconOnly);
    findRow->addWidget(Find_A);
    findRow->addWidget(btFind_A);
    findRow->addStretch();
    mainArea->addLayout(findRow);

    // Grid_Zurnal must exist before columnScale is called, because columnScale reads its font
    // metrics.
    Grid_Zurnal = new platform::DataGrid;
    Grid_Zurnal->setObjectName(QStringLiteral("Grid_Zurnal"));
    Grid_Zurnal->setAccessibleName(QStringLiteral("Журнал путевых листов"));
    // The columns have no filter lists for now; AttachDataModule sets them again with the module's
    // sources.
    Grid_Zurnal->setColumns(journalColumns(nullptr, nullptr, columnScale()));
    Grid_Zurnal->setReadOnly(true);
    Grid_Zurnal->setAutoFitColumns(true);
    Grid_Zurnal->setTitleSorting(true);
    Grid_Zurnal->setFilterRowVisible(true);
    Grid_Zurnal->setFindDialogEnabled(true);
    Grid_Zurnal->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    mainArea->addWidget(Grid_Zurnal, 1);
    body->addLayout(mainArea, 1);

    // The tool bar on the right.
    auto *tools = new QFrame;
    tools->setObjectName(QStringLiteral("bsSkinToolBar1"));
    tools->setFrameShape(QFrame::StyledPanel);
    auto *toolColumn = new QVBoxLayout(tools);
    toolColumn->setContentsMargins(6, 6, 6, 6);
    toolColumn->setSpacing(6);
    MyCalendar1 = new TMyCalendar;
    MyCalendar1->setObjectName(QStringLiteral("MyCalendar1"));
    MyCalendar1->setToolTip(QStringLiteral("Выберите в календаре день или, протянув мышью, несколько дней: "
                                           "в журнале останутся путевые листы, выписанные в эти дни.\n"
                                           "Кнопка «Очистить фильтр» отменяет фильтр."));
    MyCalendar1->setAccessibleName(QStringLiteral("Календарь"));
    // Each tab-stop part of the calendar gets an accessible name: spin boxes get the year's name,
    // and every other part gets the calendar's.
    for (QWidget *part : MyCalendar1->findChildren<QWidget *>())
        if (part->focusPolicy() & Qt::TabFocus)
            part->setAccessibleName(qobject_cast<QAbstractSpinBox *>(part) ? QStringLiteral("Год")
                                                                           : QStringLiteral("Календарь"));
    toolColumn->addWidget(MyCalendar1);
    bsSkinButton2 = toolButton(QStringLiteral("bsSkinButton2"), QStringLiteral("Очистить фильтр"),
                               QStringLiteral("Отмена фильтрации записей в журнале путевых листов"),
                               standardIcon(QStyle::SP_DialogResetButton));
    toolColumn->addWidget(bsSkinButton2);
    toolColumn->addSpacing(10);

    btAdd = new TMenuButton;
    setUpMenuButton(btAdd, QStringLiteral("btAdd"), QStringLiteral("Добавить/Копировать/Удалить путевой лист"));
    btAdd->addItem(QStringLiteral("ДОБАВИТЬ"), QStringLiteral("Добавление нового путевого листа"),
                   standardIcon(QStyle::SP_FileIcon));
    btAdd->addItem(QStringLiteral("КОПИРОВАТЬ"), QStringLiteral("Копирование путевого листа"),
                   standardIcon(QStyle::SP_FileLinkIcon));
    btAdd->addItem(QStringLiteral("УДАЛИТЬ"), QStringLiteral("Удаление путевого листа"),
                   standardIcon(QStyle::SP_TrashIcon));
    btChange = new TMenuButton;
    setUpMenuButton(btChange, QStringLiteral("btChange"),
                    QStringLiteral("Редактировать путевой лист/Печатать путевые листы на период"));
    btChange->addItem(QStringLiteral("ИЗМЕНИТЬ"), QStringLiteral("Редактирование информации в путевом листе"),
                      standardIcon(QStyle::SP_FileDialogInfoView));
    btChange->addItem(QStringLiteral("НА ПЕРИОД"),
                      QStringLiteral("Формирование путевых листов на несколько дней вперед"),
                      standardIcon(QStyle::SP_FileDialogListView));
    btPrn_Lst = new TMenuButton;
    setUpMenuButton(btPrn_Lst, QStringLiteral("btPrn_Lst"),
                    QStringLiteral("Печать группы путевых листов/Печать журнала путевых листов"));
    btPrn_Lst->addItem(QStringLiteral("ПЕЧАТЬ"), QString(), printerIcon());
    btPrn_Lst->addItem(QStringLiteral("ЖУРНАЛ"), QString(), standardIcon(QStyle::SP_FileDialogListView));
    for (TMenuButton *b : {btAdd, btChange, btPrn_Lst})
        toolColumn->addWidget(b);
    toolColumn->addStretch();
    btExit = toolButton(QStringLiteral("btExit"), QStringLiteral("ВЫХОД"), QStringLiteral("Выход из программы"),
                        standardIcon(QStyle::SP_DialogCloseButton));
    QFont bold = btExit->font();
    bold.setBold(true);
    btExit->setFont(bold);
    toolColumn->addWidget(btExit);
    // The column is as wide as the calendar asks for plus 14: the 6-pixel margins on both sides
    // and 2 more.
    tools->setFixedWidth(MyCalendar1->sizeHint().width() + 14);
    body->addWidget(tools);

    setCentralWidget(central);
    Grid_Zurnal->setFocus(); // the keyboard starts in the journal

    // An action with no menu item or button of its own. A double-click on the grid triggers it,
    // and Edit_PLExecute does the editing.
    Edit_PL = new QAction(this);
    Edit_PL->setObjectName(QStringLiteral("Edit_PL"));

    platform::connectHandler(btSpravo4n, &QToolButton::clicked, this, &TZurnal::btSpravo4nClick);
    platform::connectHandler(btTO, &QToolButton::clicked, this, &TZurnal::btTOClick);
    platform::connectHandler(btAnaliz, &QToolButton::clicked, this, &TZurnal::btAnalizClick);
    platform::connectHandler(btArxiv, &QToolButton::clicked, this, &TZurnal::btArxivClick);
    platform::connectHandler(btExit, &QToolButton::clicked, this, &TZurnal::btExitClick);
    // The calendar's OnClick applies its selection as the date filter.
    platform::connectHandler(MyCalendar1, &TMyCalendar::OnClick, this, &TZurnal::MyCalendar1Click);
    platform::connectHandler(bsSkinButton2, &QToolButton::clicked, this, &TZurnal::bsSkinButton1Click);
    platform::connectHandler(btFind_A, &QToolButton::clicked, this, &TZurnal::btFind_AClick);
    // Enter in the find box acts as the find button.
    platform::connectHandler(Find_A, &QLineEdit::returnPressed, this, &TZurnal::btFind_AClick);
    platform::connectHandler(btAdd, &QToolButton::clicked, this, &TZurnal::btAddClick);
    platform::connectHandler(btChange, &QToolButton::clicked, this, &TZurnal::btChangeClick);
    platform::connectHandler(btPrn_Lst, &QToolButton::clicked, this, &TZurnal::btPrn_LstClick);
    platform::connectHandler(Grid_Zurnal, &QAbstractItemView::doubleClicked, this, &TZurnal::Grid_ZurnalDblClick);
    // Key presses reach the handler through the grid's ControlEvents object.
    platform::connectHandler(Grid_Zurnal->events(), &platform::ControlEvents::keyDown, this,
                             &TZurnal::Grid_ZurnalKeyDown);
    platform::connectHandler(Edit_PL, &QAction::triggered, this, &TZurnal::Edit_PLExecute);
}

// Scales from the design's 61-pixel date column, which holds a date plus three average characters
// of cell margin. With a 60-pixel date and 7-pixel characters, 81 / 61 gives about 1.33. The scale
// never goes below 1, so rounded columns are never narrower than in the design.
double TZurnal::columnScale() const
{
    // The date column of the design holds a date and its cell margins.
    const QFontMetrics fm = Grid_Zurnal->fontMetrics();
    const int date = fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 3 * fm.averageCharWidth();
    return std::max(1.0, date / 61.0);
}

void TZurnal::AttachDataModule(data::TDM *dm)
{
    // The previous module's skin link is dropped first, so switching modules does not leave two
    // skinChanged connections to this window. With a null module, the method returns after that.
    if (m_dm)
        disconnect(&m_dm->bsSkinData1, nullptr, this, nullptr);
    m_dm = dm;
    if (!dm)
        return;
    // The columns are rebuilt so that the driver and car filter lists point at this module's
    // tables.
    Grid_Zurnal->setColumns(journalColumns(&dm->dsVoditeli, &dm->dsCars, columnScale()));
    Grid_Zurnal->setDataSource(&dm->dsPutevki);
    platform::connectHandler(&dm->bsSkinData1, &platform::SkinData::skinChanged, this,
                             &TZurnal::bsBusinessSkinZurnalChangeSkinData);
    // The tray icon takes the window's icon and the application title.
    dm->bsTrayIcon1.setIcon(windowIcon());
    dm->bsTrayIcon1.setToolTip(platform::applicationTitle());
    // Applies the current skin to the grid now rather than waiting for the next skinChanged.
    bsBusinessSkinZurnalChangeSkinData();
}

// --- form events -------------------------------------------------------------------

void TZurnal::FormCreate()
{
    // The single-instance check comes first. A second copy goes on building but is marked, so
    // setVisible never shows it.
    EnsureSingleInstance();
    // Lets the first WindowActivate show the tip window.
    m_firstActivation = true;
    // Any earlier settings object is deleted before a new one is opened at settingsFilePath;
    // deleting null does nothing.
    delete AppIni;
    AppIni = new platform::IniFile(platform::settingsFilePath());
    const QDate today = QDate::currentDate();
    // Start and end are both today, so the calendar's range is a single day.
    MyCalendar1->setDate(today);
    MyCalendar1->setEndDate(today);
    mnuPrint_P->setChecked(data::readSetting(*AppIni, data::settings::PrintExplanations));
    mnuShowHide_Podskaz->setChecked(data::readSetting(*AppIni, data::settings::Hints));
}

void TZurnal::FormActivate()
{
    // Without AppIni, the tip counts as switched on. The stored value is compared as text with
    // "true"; the tip window's FormClose overwrites it with "false".
    const QString tip = AppIni ? data::readSetting(*AppIni, data::settings::TipAtStart)
                               : QStringLiteral("true");
    const bool show = tip == QLatin1String("true") && m_firstActivation;
    // The flag is cleared on every activation, so only the first activation can show the tip, and
    // only through m_tipOfDay when it is set.
    m_firstActivation = false;
    if (show && m_tipOfDay)
        m_tipOfDay();
}

bool TZurnal::FormClose()
{
    // With no data module there is nothing to write, and the window may close.
    if (!m_dm)
        return true;
    // A failed write reaches the error box, stops here and keeps the window open; the
    // tables written before it stay written.
    return platform::runHandler([this] { m_dm->WriteTables(m_dm->journalTables()); });
}

void TZurnal::FormDestroy()
{
    // The destructor and any earlier call share the m_destroyed flag, so the cleanup runs once.
    if (m_destroyed)
        return;
    m_destroyed = true;
    delete AppIni;
    AppIni = nullptr;
    // Gives up the single-instance claim taken in EnsureSingleInstance.
    if (m_instance)
        m_instance->release();
}

void TZurnal::EnsureSingleInstance()
{
    const QString title = platform::applicationTitle();
    // The atom name is derived from the application title and stored.
    m_instanceAtomName = platform::SingleInstance::atomName(title);
    // The SingleInstance object is created only once. Its activation handler brings this copy
    // forward when another copy asks for it.
    if (!m_instance) {
        m_instance = new platform::SingleInstance(title, this);
        m_instance->setActivationHandler([this] { comeToFront(); });
    }
    // This copy is the primary one, so there is nothing more to do.
    if (m_instance->tryBecomePrimary())
        return;
    // Another copy runs and has been asked to come to the front: this one shows
    // nothing, writes nothing and ends when it reaches its message loop.
    m_secondCopy = true;
    platform::requestTerminate();
}

void TZurnal::comeToFront()
{
    // A window hidden in the notification area is restored, and nothing more is done.
    if (m_dm && m_dm->bsTrayIcon1.hiddenWindow()) {
        m_dm->bsTrayIcon1.restore();
        return;
    }
    // The journal, or the work window that hides it.
    QWidget *window = QApplication::activeModalWidget();
    // With no modal window, the journal itself is used if it is visible. A work window that is
    // open while the journal is hidden is found by the scan below.
    if (!window && isVisible())
        window = this;
    if (!window) {
        const QWidgetList all = QApplication::topLevelWidgets();
        // The first visible top-level plain window or dialog, in topLevelWidgets order, is taken.
        for (QWidget *w : all) {
            const Qt::WindowType type = w->windowType();
            if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
                window = w;
                break;
            }
        }
    }
    platform::bringToFront(window);
}

void TZurnal::setVisible(bool visible)
{
    // A second copy never becomes visible, whatever asks it to.
    if (visible && m_secondCopy)
        return;
    // The journal comes back where it was. A window manager places a window anew each time
    // it is shown unless the window asks for a place, and Qt asks only for a place set on
    // the window itself: the place it had is set there again.
    if (!visible && isVisible()) {
        m_place = geometry();
    } else if (visible && !isVisible() && m_place.isValid()) {
        setGeometry(m_place);
        // windowHandle is null before the window is first shown; in that case only the widget
        // geometry is set.
        if (QWindow *window = windowHandle())
            window->setGeometry(m_place);
    }
    QMainWindow::setVisible(visible);
}

bool TZurnal::event(QEvent *e)
{
    // Every activation goes through FormActivate inside runHandler before the base class handles
    // the event.
    if (e->type() == QEvent::WindowActivate)
        platform::runHandler([this] { FormActivate(); });
    return QMainWindow::event(e);
}

void TZurnal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Polishing the grid under the scheme's style sheet puts back the palette it had when
    // last polished: the colours again once it is polished.
    if (!m_colouredShown) {
        m_colouredShown = true;
        bsBusinessSkinZurnalChangeSkinData();
    }
    // Runs on every show, including the journal's return from the work windows.
    followFilterCells();
}

void TZurnal::followFilterCells()
{
    if (!m_dm)
        return;
    // A new waybill, a copy or a batch is made with the filter off: shown again, the
    // journal lists what its filter cells (and the calendar) say.
    QString cells;
    // filterTextFromCells throws AppError for a cell whose text was never applied; the journal is
    // then left as it is.
    try {
        cells = Grid_Zurnal->filterTextFromCells();
    } catch (const platform::AppError &) {
        return; // a cell that was never applied
    }
    const platform::Dataset &journal = m_dm->clPutevki;
    // An unfiltered dataset counts as an empty filter, so empty cells match it and nothing is
    // reapplied.
    const QString inForce = journal.filtered() ? journal.filter() : QString();
    // The filter is applied only when the two differ, so showing the journal with an unchanged
    // filter does not refilter it.
    if (inForce != cells)
        Grid_Zurnal->applyFilter();
}

void TZurnal::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // Minimising hides the program to the notification area, where there is one.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && m_dm)
        m_dm->bsTrayIcon1.minimizeToTray(this);
}

void TZurnal::closeEvent(QCloseEvent *e)
{
    // A second copy closes without writing anything. Otherwise the window closes only when
    // FormClose has written the tables.
    if (m_secondCopy || FormClose())
        e->accept();
    else
        e->ignore();
}

// --- work windows (their own windows fill these in) --------------------------------------

void TZurnal::btSpravo4nClick()
{
    // A null global window leaves the journal as it is.
    if (!Sprav)
        return;
    // The books show the journal again when they close.
    hide();
    Sprav->ShowModal();
}

void TZurnal::btTOClick()
{
    if (!Remont_TO)
        return;
    // The journal hides before the service window shows.
    hide();
    Remont_TO->show();
}
void TZurnal::btAnalizClick()
{
    if (!frmAnaliz)
        return;
    hide();
    frmAnaliz->show();
}
void TZurnal::btArxivClick()
{
    // The archive command opens page 0 of the maintenance window; import opens page 3.
    openMaintenance(0);
}

void TZurnal::mnuImportClick()
{
    openMaintenance(3);
}

void TZurnal::openMaintenance(int page)
{
    // Without that window, nothing happens and the journal stays shown.
    if (!data::Convert_data)
        return;
    hide();
    // Closing the window loaded the tables again: the journal in its start-up order.
    if (data::Convert_data->ShowModal(page)) {
        Grid_Zurnal->setSortMarker(0, true);
        Grid_Zurnal->applySort();
    }
    // The journal is shown again whatever ShowModal returned.
    show();
}

void TZurnal::mnuAboutClick()
{
    // exec blocks until the about box closes.
    if (AboutBox)
        AboutBox->exec();
}
void TZurnal::Grid_ZurnalDblClick()
{
    // A double-click takes the same path as triggering Edit_PL directly.
    Edit_PL->trigger();
}

// --- journal controls --------------------------------------------------------------

void TZurnal::btExitClick()
{
    // close goes through closeEvent, so either the tables are written or the window stays open.
    close();
}

void TZurnal::MyCalendar1Click()
{
    // Only the date cell gets the calendar's expression. The other cells keep theirs, and
    // applyFilter combines them.
    Grid_Zurnal->setFilterExpression(ColDate, MyCalendar1->Expr_for_Filter());
    Grid_Zurnal->applyFilter();
}

void TZurnal::bsSkinButton1Click()
{
    // The calendar returns to today with multi-select off during the change, then multi-select is
    // switched back on for later drags.
    MyCalendar1->setMultiSelect(false);
    MyCalendar1->setDate(QDate::currentDate());
    MyCalendar1->setMultiSelect(true);
    // The series cell keeps its expression.
    Grid_Zurnal->clearFilterExpressions({ColNumber, ColDate, ColDriver, ColCar});
    Grid_Zurnal->applyFilter();
    // The count is the model's row count after filtering, or 0 when there is no model.
    platform::announce(bsSkinButton2, QStringLiteral("Фильтр отменён. Путевых листов в журнале: %1")
                                          .arg(Grid_Zurnal->model() ? Grid_Zurnal->model()->rowCount() : 0));
}

void TZurnal::btFind_AClick()
{
    // An empty box opens no find dialog.
    if (Find_A->text().isEmpty())
        return;
    Grid_Zurnal->showFindDialog(Find_A->text());
}

// --- settings menu -------------------------------------------------------------------

void TZurnal::mnuSelectSkinClick()
{
    // An empty path changes nothing.
    const QString path = bsSelectSkinsFromFoldersDialog1.execute();
    if (path.isEmpty())
        return;
    // A scheme that does not read leaves the current one; its path is stored all the same.
    if (m_dm)
        m_dm->bsSkinData1.loadFromFile(path);
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::Skin, path);
}

void TZurnal::mnuPowerClick()
{
    if (!AppIni)
        return;
    // Index i in this list is the item for i digits.
    const QList<QAction *> items{mnuPower_0, mnuPower_1, mnuPower_2, mnuPower_3, mnuPower_4};
    const int digits = data::readSetting(*AppIni, data::settings::Precision);
    // A stored value outside 0 to 4 leaves the marks as they are. A value of 3 checks mnuPower_3,
    // and the group clears the rest.
    if (digits >= 0 && digits < items.size())
        items[digits]->setChecked(true);
}

void TZurnal::mnuPrintClick()
{
    if (!AppIni)
        return;
    const bool a4 = data::readSetting(*AppIni, data::settings::BlankA4);
    // A true BlankA4 checks A4 and clears A5; false does the reverse.
    mnuPrint_A4->setChecked(a4);
    mnuPrint_A5->setChecked(!a4);
}

void TZurnal::mnuPeriodArxivClick()
{
    if (!AppIni)
        return;
    switch (data::readSetting(*AppIni, data::settings::ArchivePeriod)) {
    case 5:
        mnuPeriodArxiv_5->setChecked(true);
        break;
    case 10:
        mnuPeriodArxiv_10->setChecked(true);
        break;
    case 20:
        mnuPeriodArxiv_20->setChecked(true);
        break;
    default:
        break; // the marks stay as they are
    }
}

void TZurnal::writePrecision(QAction *item, int digits)
{
    // The item is marked even when AppIni is null, so the menu shows the choice even though it is
    // not stored.
    item->setChecked(true);
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::Precision, digits);
}

void TZurnal::mnuPower_0Click() { writePrecision(mnuPower_0, 0); }
void TZurnal::mnuPower_1Click() { writePrecision(mnuPower_1, 1); }
void TZurnal::mnuPower_2Click() { writePrecision(mnuPower_2, 2); }
void TZurnal::mnuPower_3Click() { writePrecision(mnuPower_3, 3); }
void TZurnal::mnuPower_4Click() { writePrecision(mnuPower_4, 4); }

void TZurnal::mnuPrint_A5Click()
{
    mnuPrint_A5->setChecked(true);
    // The choice is stored as BlankA4 false; the A4 handler below stores true.
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::BlankA4, false);
}

void TZurnal::mnuPrint_A4Click()
{
    mnuPrint_A4->setChecked(true);
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::BlankA4, true);
}

void TZurnal::mnuPrint_PClick()
{
    // The check item has toggled itself.
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::PrintExplanations, mnuPrint_P->isChecked());
}

// Works as writePrecision does, for the archive period in days.
void TZurnal::writeArchivePeriod(QAction *item, int days)
{
    item->setChecked(true);
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::ArchivePeriod, days);
}

void TZurnal::mnuPeriodArxiv_5Click() { writeArchivePeriod(mnuPeriodArxiv_5, 5); }
void TZurnal::mnuPeriodArxiv_10Click() { writeArchivePeriod(mnuPeriodArxiv_10, 10); }
void TZurnal::mnuPeriodArxiv_20Click() { writeArchivePeriod(mnuPeriodArxiv_20, 20); }

void TZurnal::mnuShowHide_PodskazClick()
{
    const bool on = mnuShowHide_Podskaz->isChecked();
    if (AppIni)
        data::writeSetting(*AppIni, data::settings::Hints, on);
    // The setting takes effect at once, whether or not AppIni exists to store it.
    platform::setHintsEnabled(on);
}

void TZurnal::bsBusinessSkinZurnalChangeSkinData()
{
    // Called on skin changes, from AttachDataModule and on the first show; without a module,
    // nothing is applied.
    if (m_dm)
        platform::applySkinToGrid(Grid_Zurnal, m_dm->bsSkinData1);
}
