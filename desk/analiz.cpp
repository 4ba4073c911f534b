/*
 * Builds the analysis window: a choice of all records or a period with two dates, seven report
 * buttons, and an exit button. Six of the report buttons carry a drop-down menu with two variants.
 * The constructor lays out and connects the controls, then runs FormCreate. FormCreate hooks the
 * report object to the window's dataset list, adds the data module's report links and two waybill
 * datasets shaped like the car and client tables, and sets the period to the last week. Each
 * showing re-applies the range choice, and closing shows the journal again. The global frmAnaliz
 * points at the latest window until it is destroyed.
 */
#include "desk/analiz.h"

#include "data/dm.h"
#include "desk/reportfunctions.h"
#include "desk/zurnal.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/dateedit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmAnaliz *frmAnaliz = nullptr;

namespace {

// A sheet with a large sign on it, the picture of a report button.
QIcon reportIcon(const QString &glyph, const QColor &colour)
{
    // The half-pixel coordinates of the sheet put its outline on pixel centres.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3c, 0x46, 0x52), 1.2));
    p.setBrush(QColor(0xfa, 0xfb, 0xfc));
    p.drawRect(QRectF(6.5, 2.5, 27, 35));
    p.setPen(QPen(QColor(0xb0, 0xb8, 0xc2), 1));
    // Draws two rule lines under the sign, at y = 28 and y = 33.
    for (int y = 28; y <= 33; y += 5)
        p.drawLine(QPointF(10, y), QPointF(30, y));
    QFont f = p.font();
    f.setBold(true);
    // Two-letter signs such as "ТО" get 13 px instead of 18 so they fit the sheet's width.
    f.setPixelSize(glyph.size() > 1 ? 13 : 18);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(6, 3, 28, 22), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QDateEdit *dateEdit(const QString &objectName, const QString &hint)
{
    auto *d = new platform::DateEdit;
    d->setObjectName(objectName);
    d->setToolTip(hint);
    d->setCalendarPopup(true);
    // The display follows the system locale's short date format.
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}

} // namespace

TfrmAnaliz::TfrmAnaliz(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The global is set before the controls and FormCreate exist, so code run during construction
    // already finds the window.
    frmAnaliz = this;
    setObjectName(QStringLiteral("frmAnaliz"));
    setWindowTitle(QStringLiteral("Анализ работы автомобилей"));
    createControls();
    platform::runHandler([this] { FormCreate(); });
}

TfrmAnaliz::~TfrmAnaliz()
{
    // Stops the waybill datasets following the journal before the window goes.
    linkWaybillRows(false);
    // An older window being destroyed leaves a newer window's global alone.
    if (frmAnaliz == this)
        frmAnaliz = nullptr;
}

QToolButton *TfrmAnaliz::reportButton(const QString &name, const QString &hint, const QString &glyph,
                                      const QColor &colour)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(reportIcon(glyph, colour));
    b->setIconSize(QSize(40, 40));
    b->setAutoRaise(false);
    return b;
}

QAction *TfrmAnaliz::menuItem(QToolButton *button, const QString &name, const QString &caption,
                              void (TfrmAnaliz::*handler)())
{
    QMenu *menu = button->menu();
    // The first item creates the menu, owned by the button. MenuButtonPopup then lets a click on
    // the main part emit clicked, while the arrow opens the menu.
    if (!menu) {
        menu = new QMenu(button);
        menu->setObjectName(button->objectName() + QStringLiteral("Menu"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    platform::connectHandler(a, &QAction::triggered, this, handler);
    return a;
}

void TfrmAnaliz::createControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    // The record range.
    auto *range = new QGroupBox(QStringLiteral("Выборка записей"));
    range->setObjectName(QStringLiteral("gbRange"));
    auto *rangeRow = new QHBoxLayout(range);
    chAll = new QRadioButton(QStringLiteral("Просмотр всех записей"));
    chAll->setObjectName(QStringLiteral("chAll"));
    chPreiod = new QRadioButton(QStringLiteral("Просмотр записей за период"));
    chPreiod->setObjectName(QStringLiteral("chPreiod"));
    auto *group = new QButtonGroup(this);
    group->addButton(chAll);
    group->addButton(chPreiod);
    // The button group makes the two choices exclusive. "All records" starts checked, so the
    // period panel is hidden at the first showing.
    chAll->setChecked(true);
    auto *choices = new QVBoxLayout;
    choices->addWidget(chAll);
    choices->addWidget(chPreiod);
    rangeRow->addLayout(choices);

    Panel_Period = new QFrame;
    Panel_Period->setObjectName(QStringLiteral("Panel_Period"));
    auto *periodRow = new QHBoxLayout(Panel_Period);
    periodRow->setContentsMargins(0, 0, 0, 0);
    Date_1 = dateEdit(QStringLiteral("Date_1"), QStringLiteral("Начальная дата выборки данных"));
    Date_2 = dateEdit(QStringLiteral("Date_2"), QStringLiteral("Конечная дата выборки данных"));
    auto *from = new QLabel(QStringLiteral("с"));
    auto *to = new QLabel(QStringLiteral("по"));
    from->setBuddy(Date_1);
    to->setBuddy(Date_2);
    periodRow->addWidget(from);
    periodRow->addWidget(Date_1);
    periodRow->addWidget(to);
    periodRow->addWidget(Date_2);
    rangeRow->addWidget(Panel_Period);
    rangeRow->addStretch();
    outer->addWidget(range);

    // The report buttons.
    auto *buttons = new QHBoxLayout;
    repPutList = reportButton(QStringLiteral("repPutList"), QStringLiteral("Отчет по путевым листам"), QStringLiteral("П"),
                              QColor(0x2b, 0x57, 0x9a));
    repCar = reportButton(QStringLiteral("repCar"), QStringLiteral("Отчет по автомобилям"), QStringLiteral("А"),
                          QColor(0x1e, 0x7b, 0x34));
    itmCar1 = menuItem(repCar, QStringLiteral("itmCar1"), QStringLiteral("Отчет по автомобилям"), &TfrmAnaliz::itmCar1Click);
    itmCar2 = menuItem(repCar, QStringLiteral("itmCar2"), QStringLiteral("Отчет по автомобилю"), &TfrmAnaliz::itmCar2Click);
    repFuel = reportButton(QStringLiteral("repFuel"), QStringLiteral("Отчет по топливу"), QStringLiteral("Т"),
                           QColor(0xc0, 0x6a, 0x00));
    itmFuel1 = menuItem(repFuel, QStringLiteral("itmFuel1"), QStringLiteral("Отчет по автомобилям"), &TfrmAnaliz::itmFuel1Click);
    itmFuel2 = menuItem(repFuel, QStringLiteral("itmFuel2"), QStringLiteral("Отчет по автомобилю"), &TfrmAnaliz::itmFuel2Click);
    repDriver = reportButton(QStringLiteral("repDriver"), QStringLiteral("Отчет по водителям"), QStringLiteral("В"),
                             QColor(0x6a, 0x1b, 0x9a));
    itmDriver1 = menuItem(repDriver, QStringLiteral("itmDriver1"), QStringLiteral("Отчет по водителям"), &TfrmAnaliz::itmDriver1Click);
    itmDriver2 = menuItem(repDriver, QStringLiteral("itmDriver2"), QStringLiteral("Отчет по водителю"), &TfrmAnaliz::itmDriver2Click);
    repClient = reportButton(QStringLiteral("repClient"), QStringLiteral("Отчет по клиентам"), QStringLiteral("К"),
                             QColor(0x00, 0x6d, 0x77));
    itmClient1 = menuItem(repClient, QStringLiteral("itmClient1"), QStringLiteral("Отчет по клиентам"), &TfrmAnaliz::itmClient1Click);
    itmClient2 = menuItem(repClient, QStringLiteral("itmClient2"), QStringLiteral("Отчет по клиенту"), &TfrmAnaliz::itmClient2Click);
    repTO = reportButton(QStringLiteral("repTO"), QStringLiteral("Отчет по ТО"), QStringLiteral("ТО"), QColor(0x9a, 0x1b, 0x1b));
    itmTO1 = menuItem(repTO, QStringLiteral("itmTO1"), QStringLiteral("Отчет по автомобилям"), &TfrmAnaliz::itmTO1Click);
    itmTO2 = menuItem(repTO, QStringLiteral("itmTO2"), QStringLiteral("Отчет по автомобилю"), &TfrmAnaliz::itmTO2Click);
    repTarif = reportButton(QStringLiteral("repTarif"), QStringLiteral("Отчет по тарификации работы водителей"),
                            QStringLiteral("₽"), QColor(0x8a, 0x6d, 0x00));
    itmTarif1 = menuItem(repTarif, QStringLiteral("itmTarif1"), QStringLiteral("Отчет по водителям"), &TfrmAnaliz::itmTarif1Click);
    itmTarif2 = menuItem(repTarif, QStringLiteral("itmTarif2"), QStringLiteral("Отчет по водителю"), &TfrmAnaliz::itmTarif2Click);
    // Built like a report button with an empty sign, then given the style's close icon at 32 px.
    btExit = reportButton(QStringLiteral("btExit"), QStringLiteral("Закрыть окно"), QString(), QColor());
    btExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btExit->setIconSize(QSize(32, 32));
    // repPutList has no menu, so a click always runs its single report.
    for (QToolButton *b : {repPutList, repCar, repFuel, repDriver, repClient, repTO, repTarif})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btExit);
    outer->addLayout(buttons);
    outer->addStretch();

    platform::connectHandler(chAll, &QRadioButton::clicked, this, &TfrmAnaliz::chAllClick);
    // Both choices share chAllClick, which reads chPreiod's state rather than the sender.
    platform::connectHandler(chPreiod, &QRadioButton::clicked, this, &TfrmAnaliz::chAllClick);
    platform::connectHandler(repPutList, &QToolButton::clicked, this, &TfrmAnaliz::repPutListClick);
    platform::connectHandler(repCar, &QToolButton::clicked, this, &TfrmAnaliz::repCarClick);
    platform::connectHandler(repFuel, &QToolButton::clicked, this, &TfrmAnaliz::repFuelClick);
    platform::connectHandler(repDriver, &QToolButton::clicked, this, &TfrmAnaliz::repDriverClick);
    platform::connectHandler(repClient, &QToolButton::clicked, this, &TfrmAnaliz::repClientClick);
    platform::connectHandler(repTO, &QToolButton::clicked, this, &TfrmAnaliz::repTOClick);
    platform::connectHandler(repTarif, &QToolButton::clicked, this, &TfrmAnaliz::repTarifClick);
    platform::connectHandler(btExit, &QToolButton::clicked, this, &TfrmAnaliz::btExitClick);
}

void TfrmAnaliz::FormCreate()
{
    // The user functions are registered before the report object is given its datasets.
    desk::registerAnalysisReportFunctions(&frxReport2);
    frxReport2.setOnUserFunction(desk::frxReport2UserFunction);
    frxReport2.setPreviewButtons(platform::defaultPreviewButtons() | platform::PreviewButton::Export);
    frxReport2.setDatasets(&m_datasets);
    // With no data module, only the two waybill datasets are added, unopened and without field
    // definitions.
    if (data::TDM *dm = data::DM) {
        for (const data::ReportLink &link : dm->reportLinks())
            m_datasets.add(link.userName, link.dataset);
        // The waybill datasets take the stored structure of the car and client tables before they
        // are opened.
        m_waybillCar.setFieldDefs(dm->clCars.storedFieldDefs());
        m_waybillClient.setFieldDefs(dm->clFirma.storedFieldDefs());
        m_waybillCar.open();
        m_waybillClient.open();
    }
    // The names come from the member initialisers, "WaybillCar" and "WaybillClient".
    m_datasets.add(m_waybillCar.name(), &m_waybillCar);
    m_datasets.add(m_waybillClient.name(), &m_waybillClient);
    const QDate today = QDate::currentDate();
    // The default period runs from seven days back to today, eight days counting both ends.
    Date_1->setDate(today.addDays(-7));
    Date_2->setDate(today);
}

void TfrmAnaliz::FormShow()
{
    // clicked is not emitted when a choice is set in code, so every showing re-applies the panel's
    // visibility here.
    chAllClick();
}

void TfrmAnaliz::chAllClick()
{
    Panel_Period->setVisible(chPreiod->isChecked());
}

void TfrmAnaliz::FormClose()
{
    // The journal may not exist, so it is checked before it is shown.
    if (Zurnal)
        Zurnal->show();
}

void TfrmAnaliz::btExitClick()
{
    close();
}

void TfrmAnaliz::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The base class runs first, then FormShow, on every showing including later ones.
    platform::runHandler([this] { FormShow(); });
}

void TfrmAnaliz::closeEvent(QCloseEvent *e)
{
    platform::runHandler([this] { FormClose(); });
    // The close is always accepted, after FormClose has run.
    e->accept();
}
