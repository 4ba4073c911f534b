/*
 * Builds the service log window around a grid bound to the data module's log table, and wires its
 * buttons to handlers that add, delete, search and fill rows. The constructor creates the
 * controls, sizes the window from the grid's visible columns, connects the handlers and registers
 * the window in Remont_TO. Each showing runs FormShow before Qt shows the window, and FormShow
 * locks the grid on an empty log; adding a row unlocks it. The car column's button runs the car
 * pick, then copies the departure odometer of the car's last waybill up to the service date into
 * the row. Closing goes through FormClose, which can keep the window open.
 */
#include "desk/remont_to.h"

#include "desk/carpage_p.h"
#include "desk/zurnal.h"

#include "data/dm.h"
#include "data/recordhelpers.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/schemestyle.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/gridfilter.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Cleared only by the window it points at, so an older window's destructor cannot clear a newer
// window's entry.
TRemont_TO *Remont_TO = nullptr;

using desk::fieldOf;

namespace {

const QString kTitle = QStringLiteral("Сведения об обслуживании автомобилей");

// Columns of the log's grid; the car column is the third.
enum LogColumn { ColNumber, ColDate, ColCar, ColOdometer, ColWork, ColNote, ColSum };

// The LogColumn values index this list, so a column moved here must move in the enum too; the
// three reminder columns come after the enum's seven.
QList<platform::GridColumn> logColumns()
{
    // Wraps gridColumn to set visibility; a column is shown unless false is passed.
    const auto column = [](const char *field, const char *title, int width, bool visible = true) {
        platform::GridColumn c = platform::gridColumn(field, title, width);
        c.visible = visible;
        return c;
    };
    QList<platform::GridColumn> cols{
        column("Poradk_N", "№ п.п.", 40, false),
        column("Date", "Дата", 80),
        column("Gos_N", "Гос. номер авто", 110),
        column("Spidometr_viezd", "Пробег авто (км.)", 110),
        column("N_work_katalog", "№ работы (запчасти) по каталогу", 150),
        column("Primechan", "Описание проведенных мероприятий", 230),
        column("Summa", "Сумма", 80),
        // Reminders: kept in the table, not used by the log.
        column("Flag_Next_Date", "Напомнить", 60, false),
        column("Next_Date", "Дата", 80, false),
        column("Next_Spidometr", "Спидометр", 80, false),
    };
    // The car cell is read-only and greyed, so typing cannot change it; the car comes through its
    // edit button instead. The sum column totals in the footer.
    cols[ColDate].fixedWidth = true;
    cols[ColCar].readOnly = true;
    cols[ColCar].color = QColor(0xee, 0xee, 0xee);
    cols[ColCar].editButton = true;
    cols[ColSum].footer = platform::FooterKind::Sum;
    return cols;
}

// The numbered-record helper on the log's table, asking through the module's skinned box.
void onTheLog(data::TCDS_inc &helper, data::TDM &dm)
{
    // Every helper made for an add or a delete is set up here, so both act on dsTO and ask through
    // the same skinned message box.
    helper.setDataSource(&dm.dsTO);
    helper.setSkinData(&dm.bsSkinData1);
    helper.setSkinMessage(&dm.bsSkinMessage1);
}

} // namespace

TRemont_TO::TRemont_TO(data::TDM *dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Remont_TO"));
    setWindowTitle(kTitle);
    createControls();
    // Wider when the titles need it.
    int columns = 0;
    // Only visible columns count. At their declared widths they sum to 80+110+110+150+230+80 =
    // 760, which already passes the 733 floor before the frame, the scroll bar and the margins are
    // added.
    for (const platform::GridColumn &c : grRemont->gridColumns())
        columns += c.visible ? c.width : 0;
    // Both frame edges plus the width of a vertical scroll bar; the left margin is then counted
    // twice, once for each side.
    const int frame = grRemont->frameWidth() * 2 + grRemont->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(std::max(733, columns + frame + layout()->contentsMargins().left() * 2), 540);

    platform::connectHandler(btAdd, &QToolButton::clicked, this, &TRemont_TO::btAddClick);
    platform::connectHandler(btDel, &QToolButton::clicked, this, &TRemont_TO::btDelClick);
    platform::connectHandler(btCloseForm, &QPushButton::clicked, this, &TRemont_TO::btCloseFormClick);
    platform::connectHandler(btFind_Remont, &QToolButton::clicked, this, &TRemont_TO::btFind_RemontClick);
    platform::connectHandler(Find_Remont, &QLineEdit::returnPressed, this, &TRemont_TO::Find_RemontKeyDown);
    // Only the car column has a button.
    platform::connectHandler(grRemont, &platform::DataGrid::editButtonClicked, this,
                             &TRemont_TO::grRemontColumns2EditButtonClick);
    // The grid is reskinned on every skin change, and once right away so that it starts with the
    // current skin.
    platform::connectHandler(&m_dm->bsSkinData1, &platform::SkinData::skinChanged, this,
                             &TRemont_TO::bsBusinessSkinForm1ChangeSkinData);
    bsBusinessSkinForm1ChangeSkinData();
    // Registered only after the controls and connections exist, so code that finds the window
    // through Remont_TO meets it fully built.
    Remont_TO = this;
}

TRemont_TO::~TRemont_TO()
{
    if (Remont_TO == this)
        Remont_TO = nullptr;
}

void TRemont_TO::createControls()
{
    // Clicking a button takes the focus, so that a cell being typed is written first.
    struct Picture {
        // A reference to the member pointer, so the loop below stores each new button straight
        // into btFind_Remont, btAdd or btDel.
        QToolButton *&button;
        const char *name;
        const char *hint;
        QStyle::StandardPixmap picture;
    };
    const Picture pictures[] = {
        {btFind_Remont, "btFind_Remont", "Поиск информации в базе данных", QStyle::SP_FileDialogContentsView},
        {btAdd, "btAdd", "Добавить запись.", QStyle::SP_FileIcon},
        {btDel, "btDel", "Удалить запись.", QStyle::SP_TrashIcon},
    };
    // This loop only creates and styles the buttons; the panels below add them, so it must run
    // first or they would add null pointers.
    for (const Picture &p : pictures) {
        p.button = new QToolButton;
        p.button->setObjectName(QLatin1String(p.name));
        p.button->setToolTip(QString::fromUtf8(p.hint));
        p.button->setAccessibleName(p.button->toolTip());
        p.button->setIcon(platform::schemeIcon(p.picture));
        p.button->setIconSize(QSize(24, 24));
        p.button->setFocusPolicy(Qt::StrongFocus);
    }

    // Search panel on top, the grid taking all extra height through stretch 1, and the button
    // panel at the bottom.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);

    auto *top = new QFrame;
    top->setObjectName(QStringLiteral("Panel_Top"));
    top->setFrameShape(QFrame::StyledPanel);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(4, 4, 4, 4);
    Find_Remont = new QLineEdit;
    Find_Remont->setObjectName(QStringLiteral("Find_Remont"));
    Find_Remont->setToolTip(QStringLiteral("Поле поиска информации"));
    Find_Remont->setAccessibleName(Find_Remont->toolTip());
    Find_Remont->setFixedWidth(200);
    topRow->addWidget(Find_Remont);
    topRow->addWidget(btFind_Remont);
    topRow->addStretch();
    column->addWidget(top);

    grRemont = new platform::DataGrid;
    grRemont->setObjectName(QStringLiteral("grRemont"));
    grRemont->setAccessibleName(kTitle);
    grRemont->setColumns(logColumns());
    grRemont->setAutoFitColumns(true);
    grRemont->setFitContents(true);
    grRemont->gridHeader()->setTitleLines(2); // the long titles wrap
    grRemont->setTitleSorting(true);
    grRemont->setFindDialogEnabled(true);
    // Runs after setColumns, since it works on the columns just set.
    grRemont->fitColumnsToTitles();
    grRemont->setDataSource(&m_dm->dsTO);
    column->addWidget(grRemont, 1);

    auto *bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("Panel_Bottom"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(4, 4, 4, 4);
    btCloseForm = new QPushButton(platform::schemeIcon(QStyle::SP_DialogCloseButton), QStringLiteral(" Выход"));
    btCloseForm->setObjectName(QStringLiteral("btCloseForm"));
    btCloseForm->setToolTip(QStringLiteral("Закрыть форму"));
    // Add and delete sit at the left of the bottom row and Exit at the right, with the stretch
    // between them.
    bottomRow->addWidget(btAdd);
    bottomRow->addWidget(btDel);
    bottomRow->addStretch();
    bottomRow->addWidget(btCloseForm);
    column->addWidget(bottom);
}

bool TRemont_TO::logEmpty() const
{
    // Reads whatever row is current, so a current row numbered 0 also counts as an empty log.
    return fieldOf(m_dm->clTO, "Poradk_N")->asInteger() == 0;
}

void TRemont_TO::setVisible(bool visible)
{
    // Only a change from hidden to shown runs this; hiding the window, or showing one that is
    // already visible, goes straight to QWidget.
    if (visible && !isVisible()) {
        // The window is centred on the primary screen only the first time it is shown; later
        // showings keep its position. rect() already has the size set in the constructor.
        if (!m_placed) {
            m_placed = true;
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
        // FormShow runs through runHandler before QWidget::setVisible actually shows the window.
        platform::runHandler([this] { FormShow(); });
    }
    QWidget::setVisible(visible);
}

void TRemont_TO::closeEvent(QCloseEvent *e)
{
    if (FormClose())
        e->accept();
    else
        e->ignore();
}

void TRemont_TO::FormShow()
{
    Find_Remont->setFocus();
    // Only locks the grid; unlocking happens in btAddClick.
    if (logEmpty())
        grRemont->setReadOnly(true);
}

bool TRemont_TO::FormClose()
{
    // Both steps run inside one runHandler, whose result is the bool returned here; the journal is
    // shown only after WriteTables returns, and only when a journal exists.
    return platform::runHandler([this] {
        m_dm->WriteTables({&m_dm->clTO});
        if (Zurnal)
            Zurnal->show();
    });
}

void TRemont_TO::btCloseFormClick()
{
    // Goes through close(), so closeEvent applies the same FormClose check as for any other close.
    close();
}

void TRemont_TO::btAddClick()
{
    // Unlocked first, because an empty log leaves the grid read-only.
    grRemont->setReadOnly(false);
    {
        // The helper lives only for the add; after it is gone, the row current after AddRecord
        // gets today's date in an edit and post of its own.
        data::TCDS_inc helper(this);
        onTheLog(helper, *m_dm);
        // The helper numbers rows by Poradk_N, the same field logEmpty reads.
        helper.setKeyField(QStringLiteral("Poradk_N"));
        helper.AddRecord();
    }
    platform::Dataset &log = m_dm->clTO;
    log.edit();
    fieldOf(log, "Date")->setAsDate(QDate::currentDate());
    log.post();
    grRemont->setFocus();
}

void TRemont_TO::btDelClick()
{
    {
        data::TCDS_inc helper(this);
        onTheLog(helper, *m_dm);
        helper.setDeleteQuestion(QStringLiteral("Удалить запись?"));
        helper.DeleteRecord();
    }
    // Checked after the helper is gone, on whichever row is current after the delete.
    if (logEmpty())
        grRemont->setReadOnly(true);
}

void TRemont_TO::btFind_RemontClick()
{
    // Empty search text opens no dialog; the focus goes to the grid either way.
    if (!Find_Remont->text().isEmpty())
        grRemont->showFindDialog(Find_Remont->text(), true);
    grRemont->setFocus();
}

void TRemont_TO::Find_RemontKeyDown()
{
    // Enter in the search field does exactly what the search button does.
    btFind_RemontClick();
}

void TRemont_TO::grRemontColumns2EditButtonClick()
{
    platform::Dataset &log = m_dm->clTO;
    // The pick runs only when the log has a row and a pick is set; in every case the odometer step
    // below then runs on the current row.
    if (!logEmpty() && m_carPick) {
        m_carPick();
        grRemont->setFocus();
    }
    // Read after the pick, so if the pick has already written a car through ReceiveCar, this is
    // that car.
    const QString car = fieldOf(log, "Gos_N")->asString();
    const QString date = fieldOf(log, "Date")->asString();
    // Both go into the journal's filter: without either there is no waybill to look for.
    if (car.isEmpty() || date.isEmpty())
        return;

    // The car's waybills up to the service date, latest last; the journal gets its
    // filter, order and current row back before the row is written.
    data::TSort_and_Filter lastWaybill;
    lastWaybill.setDataSource(&m_dm->dsPutevki);
    lastWaybill.setSortFields(QStringLiteral("Date_Car_List;Gos_N"));
    // Example: for a car with waybills on the 1st, 5th and 10th of a month and a service on the
    // 7th, the filter keeps the 1st and the 5th, the sort puts the 5th last, and that waybill's
    // departure reading is taken.
    lastWaybill.setFilterText(QStringLiteral("Date_Car_List<=") + platform::quotedFilterLiteral(date)
                              + QStringLiteral(" and Gos_N =") + platform::quotedFilterLiteral(car));
    platform::Dataset &journal = m_dm->clPutevki;
    double odometer = 0;
    lastWaybill.ApplySortFilter();
    // The journal's sort and filter are restored even when moving or reading throws, and the error
    // is then passed on; the log is written only on success.
    try {
        journal.last();
        odometer = fieldOf(journal, "Spidometr_viezd")->asFloat();
    } catch (...) {
        lastWaybill.RestoreSortFilter();
        throw;
    }
    lastWaybill.RestoreSortFilter();

    // Any reading already in the row is overwritten.
    log.edit();
    fieldOf(log, "Spidometr_viezd")->setAsFloat(odometer);
    log.post();
}

void TRemont_TO::ReceiveCar(const QString &registration)
{
    platform::Dataset &log = m_dm->clTO;
    // An empty registration is written as it is, which clears the row's car.
    log.edit();
    fieldOf(log, "Gos_N")->setAsString(registration);
    log.post();
}

void TRemont_TO::bsBusinessSkinForm1ChangeSkinData()
{
    platform::applySkinToGrid(grRemont, m_dm->bsSkinData1);
}
