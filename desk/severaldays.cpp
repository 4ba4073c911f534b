// The batch issue: its window, the picks from the reference books, and the issue of one
// waybill per day, saved and printed when asked.
#include "desk/severaldays.h"

#include "desk/carpage.h"
#include "desk/carpage_p.h"
#include "desk/referencepicker.h"
#include "desk/zurnal.h"

#include "data/dm.h"
#include "data/recordhelpers.h"
#include "data/settings.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/dateedit.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/skin/schemestyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

// Other windows reach the batch window through this pointer. The destructor clears it only while
// it still points to this window, so an older window's destructor leaves a newer one's pointer
// alone.
TSeveralDays *SeveralDays = nullptr;

using desk::fieldOf;

namespace {

// Captions and hints are Cyrillic UTF-8 literals, so they go through fromUtf8. Object names are
// plain ASCII and use QLatin1String.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// The combo offers the rows of `list` and knows a row by `keyField`. The hint also serves as the
// accessible description. The minimum width of 120 keeps short values readable in the grid cells.
platform::LookupCombo *lookup(const char *name, const char *hint, platform::DataSource *list, const char *keyField,
                              const QList<platform::LookupColumn> &columns = {})
{
    auto *c = new platform::LookupCombo;
    c->setObjectName(QLatin1String(name));
    c->setToolTip(u(hint));
    c->setAccessibleDescription(c->toolTip());
    c->setListSource(list);
    c->setKeyField(QLatin1String(keyField));
    c->setDropDownColumns(columns);
    c->setMinimumWidth(120);
    return c;
}

// Each date shows in the current locale's short date format, with a calendar to drop down.
QDateEdit *datePicker(const char *name, const char *hint)
{
    auto *d = new platform::DateEdit;
    d->setObjectName(QLatin1String(name));
    d->setToolTip(u(hint));
    d->setAccessibleDescription(d->toolTip());
    d->setCalendarPopup(true);
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}

// A picture-only button that picks from the reference books, announced by its hint.
QToolButton *findButton(const char *name, const char *hint)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(platform::standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(u(hint));
    b->setAccessibleName(b->toolTip());
    return b;
}

// The caption is what the user reads on the button. The hint doubles as the accessible
// description.
QPushButton *button(const char *name, const char *caption, const char *hint)
{
    auto *b = new QPushButton(u(caption));
    b->setObjectName(QLatin1String(name));
    b->setToolTip(u(hint));
    b->setAccessibleDescription(b->toolTip());
    return b;
}

} // namespace

// CustomizeWindowHint together with WindowTitleHint alone gives a title bar without the usual
// system buttons on most platforms, so leaving goes through ВЫХОД. The controls must exist before
// connectHandlers uses their pointers.
TSeveralDays::TSeveralDays(data::TDM *dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("SeveralDays"));
    setWindowTitle(QStringLiteral("Пакетная выписка путевых листов"));
    createControls();
    connectHandlers();
    SeveralDays = this;
}

TSeveralDays::~TSeveralDays()
{
    if (SeveralDays == this)
        SeveralDays = nullptr;
}

// The firm combo shows Firma_own_car but keeps Index_own as its key. Both time lists offer the
// same dsTime values. The dispatcher and mechanic both pick from dsDispet with the same columns,
// because they are chosen from one employee list.
void TSeveralDays::createControls()
{
    using platform::LookupColumn;
    Firma_Combo = lookup("Firma_Combo", "Организация - владелец транспортного средства", &m_dm->dsFirma_own, "Index_own");
    Firma_Combo->setListField(QStringLiteral("Firma_own_car"));
    Date_1 = datePicker("Date_1", "Дата первого создаваемого путевого листа");
    Date_2 = datePicker("Date_2", "Дата последнего создаваемого путевого листа");
    TimeViezd = lookup("TimeViezd", "Время (часы, минуты) выезда автомобиля из гаража", &m_dm->dsTime, "Spr_Time");
    TimeVozvrat = lookup("TimeVozvrat", "Время (часы, минуты) возврата автомобиля в гараж", &m_dm->dsTime, "Spr_Time");
    Gos_N_Combo = lookup("Gos_N_Combo", "Гос. номер и марка автомобиля, на который выписывается путевой лист",
                         &m_dm->dsCars, "Gos_N",
                         {LookupColumn{QStringLiteral("Gos_N"), QStringLiteral("Гос. №")},
                          LookupColumn{QStringLiteral("Marka_car"), QStringLiteral("Марка авто")}});
    Vodit_Combo = lookup("Vodit_Combo", "Фамилия и инициалы водителя", &m_dm->dsVoditeli, "Voditel");
    const QList<LookupColumn> staff{LookupColumn{QStringLiteral("Sotrudnik"), QStringLiteral("Сотрудник")},
                                    LookupColumn{QStringLiteral("Dolzhnost"), QStringLiteral("Должность")}};
    Dispet_Combo = lookup("Dispet_Combo", "Фамилия и инициалы диспетчера", &m_dm->dsDispet, "Sotrudnik", staff);
    Mexanik_Combo = lookup("Mexanik_Combo", "Фамилия и инициалы механика", &m_dm->dsDispet, "Sotrudnik", staff);
    btFind_Avto = findButton("btFind_Avto", "Поиск гос. номера автомобиля в базе данных");
    btFind_Voditel = findButton("btFind_Voditel", "Поиск ФИО водителя в базе данных");
    btFind_Dispet = findButton("btFind_Dispet", "Поиск ФИО диспетчера в базе данных");
    btFind_Mexan = findButton("btFind_Mexan", "Поиск ФИО механика в базе данных");
    Print_PL = new QCheckBox(QStringLiteral("Печатать путевые листы"));
    Print_PL->setObjectName(QStringLiteral("Print_PL"));
    Print_PL->setToolTip(QStringLiteral("Включить / выключить предварительный просмотр формируемых путевых листов"));
    Print_PL->setAccessibleDescription(Print_PL->toolTip());
    btPrnPeriod = button("btPrnPeriod", "СФОРМИРОВАТЬ", "Формирование путевых листов");
    btExit = button("btExit", "ВЫХОД", "Закрыть форму");

    // The firm row sits on top. In the group's grid, column 0 holds the captions and columns 1 and
    // 2 hold the date and time; the crew lists span both of those, with their pick button in
    // column 3.
    auto *outer = new QVBoxLayout(this);
    auto *firmRow = new QHBoxLayout;
    auto *firmLabel = new QLabel(QStringLiteral("Организация"));
    firmLabel->setBuddy(Firma_Combo);
    firmRow->addWidget(firmLabel);
    firmRow->addWidget(Firma_Combo, 1);
    outer->addLayout(firmRow);

    auto *group = new QGroupBox(QStringLiteral("ВЫПИСАТЬ ПУТЕВЫЕ ЛИСТЫ"));
    group->setObjectName(QStringLiteral("gbVipisat"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Дата")), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Время")), 0, 2, Qt::AlignHCenter);
    // The date and time of a row are announced by the row's and the column's captions.
    const struct {
        const char *caption;
        QDateEdit *date;
        platform::LookupCombo *time;
    } range[] = {{"с", Date_1, TimeViezd}, {"по", Date_2, TimeVozvrat}};
    // Row 0 holds the Дата/Время headers, so the date rows are 1 and 2 and the crew rows follow at
    // 3 to 6.
    int row = 1;
    for (const auto &r : range) {
        grid->addWidget(new QLabel(u(r.caption)), row, 0);
        grid->addWidget(r.date, row, 1);
        grid->addWidget(r.time, row, 2);
        r.date->setAccessibleName(QStringLiteral("Дата ") + u(r.caption));
        r.time->setAccessibleName(QStringLiteral("Время ") + u(r.caption));
        ++row;
    }
    const struct {
        const char *caption;
        platform::LookupCombo *list;
        QToolButton *pick;
    } crew[] = {{"Гос. № и марка авто", Gos_N_Combo, btFind_Avto},
                {"Водитель", Vodit_Combo, btFind_Voditel},
                {"Диспетчер", Dispet_Combo, btFind_Dispet},
                {"Механик", Mexanik_Combo, btFind_Mexan}};
    for (const auto &c : crew) {
        auto *label = new QLabel(u(c.caption));
        label->setBuddy(c.list);
        grid->addWidget(label, row, 0);
        grid->addWidget(c.list, row, 1, 1, 2);
        grid->addWidget(c.pick, row, 3);
        ++row;
    }
    outer->addWidget(group);
    outer->addWidget(Print_PL);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPrnPeriod);
    buttons->addStretch();
    buttons->addWidget(btExit);
    outer->addLayout(buttons);
}

void TSeveralDays::connectHandlers()
{
    using platform::connectHandler;
    connectHandler(btPrnPeriod, &QPushButton::clicked, this, &TSeveralDays::btPrnPeriodClick);
    connectHandler(btExit, &QPushButton::clicked, this, &TSeveralDays::btExitClick);
    connectHandler(Print_PL, &QCheckBox::clicked, this, &TSeveralDays::Print_PLClick);
    connectHandler(btFind_Avto, &QToolButton::clicked, this, &TSeveralDays::btFind_AvtoClick);
    connectHandler(btFind_Voditel, &QToolButton::clicked, this, &TSeveralDays::btFind_VoditelClick);
    connectHandler(btFind_Dispet, &QToolButton::clicked, this, &TSeveralDays::btFind_DispetClick);
    connectHandler(btFind_Mexan, &QToolButton::clicked, this, &TSeveralDays::btFind_MexanClick);
}

// Each pick mode writes the chosen row's field into its combo's text: the car by Gos_N, the crew
// by name, with the dispatcher and mechanic both taking Sotrudnik. An empty table leaves the text
// as it was, and show() brings this window back either way. m_picker is stored before the null
// check, so passing null makes pick() do nothing.
void TSeveralDays::setReferencePicker(desk::ReferencePicker *picker)
{
    using Picker = desk::ReferencePicker;
    const struct {
        int mode;
        platform::LookupCombo *list;
        const char *field;
    } receivers[] = {{Picker::PickBatchCar, Gos_N_Combo, "Gos_N"},
                     {Picker::PickBatchDriver, Vodit_Combo, "Voditel"},
                     {Picker::PickBatchDispatcher, Dispet_Combo, "Sotrudnik"},
                     {Picker::PickBatchMechanic, Mexanik_Combo, "Sotrudnik"}};
    m_picker = picker;
    if (!picker)
        return;
    for (const auto &r : receivers)
        picker->setPickReceiver(r.mode, [this, list = r.list, field = r.field](platform::Dataset &table) {
            if (!table.isEmpty())
                list->setText(fieldOf(table, field)->asString());
            show();
        });
}

// FormShow runs only on the change from hidden to visible, before Qt shows the window. Its dates,
// times and size are therefore in place when it appears, and a repeated show() does not reset what
// was typed.
void TSeveralDays::setVisible(bool visible)
{
    if (visible && !isVisible())
        platform::runHandler([this] { FormShow(); });
    QWidget::setVisible(visible);
}

// The event is accepted whatever FormClose does, so the window always closes and the journal comes
// back.
void TSeveralDays::closeEvent(QCloseEvent *e)
{
    platform::runHandler([this] { FormClose(); });
    e->accept();
}

// Showing the window resets the dates every time: today to today + 7, which is eight waybills by
// default. The firm gets key 1 only when none is chosen yet. The car and crew keep their text from
// the last opening.
void TSeveralDays::FormShow()
{
    if (Firma_Combo->keyValue().isNull())
        Firma_Combo->setKeyValue(1);
    const QDate today = QDate::currentDate();
    Date_1->setDate(today);
    Date_2->setDate(today.addDays(7));
    // With no settings file loaded, the setting's default text is used.
    const auto setting = [](const data::TextSetting &s) {
        return AppIni ? data::readSetting(*AppIni, s) : s.def.toString();
    };
    TimeViezd->setText(setting(data::settings::WorkStart));
    TimeVozvrat->setText(setting(data::settings::WorkEnd));
    // This brings the button's caption in line with the check box, whose state also carries over
    // between openings.
    Print_PLClick();
    // The window is sized to its contents first, so that centring on the available area of its
    // screen uses the final size.
    adjustSize();
    if (const QScreen *s = screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()).topLeft());
}

void TSeveralDays::FormClose()
{
    if (Zurnal)
        Zurnal->show();
}

void TSeveralDays::Print_PLClick()
{
    btPrnPeriod->setText(Print_PL->isChecked() ? QStringLiteral("ПЕЧАТАТЬ") : QStringLiteral("СФОРМИРОВАТЬ"));
}

void TSeveralDays::btExitClick()
{
    close();
}

// The winId() calls create native windows, so windowHandle() is not null for either window. The
// books' previous transient parent is restored once pick returns; TSprav's pick returns only when
// the modal books close. A picker that is not a widget is used without this reparenting.
void TSeveralDays::pick(int mode)
{
    if (!m_picker)
        return;
    // The books open above this window, which stays above all the others: for the pick
    // they belong to it.
    auto *books = dynamic_cast<QWidget *>(m_picker);
    QWindow *owner = nullptr;
    if (books) {
        books->winId();
        winId();
        owner = books->windowHandle()->transientParent();
        books->windowHandle()->setTransientParent(windowHandle());
    }
    m_picker->pick(mode);
    if (books)
        books->windowHandle()->setTransientParent(owner);
}

void TSeveralDays::btFind_AvtoClick()
{
    pick(desk::ReferencePicker::PickBatchCar);
}

void TSeveralDays::btFind_VoditelClick()
{
    pick(desk::ReferencePicker::PickBatchDriver);
}

void TSeveralDays::btFind_DispetClick()
{
    pick(desk::ReferencePicker::PickBatchDispatcher);
}

void TSeveralDays::btFind_MexanClick()
{
    pick(desk::ReferencePicker::PickBatchMechanic);
}

// The count is the absolute day difference, but days always run forward from Date_1. For example,
// Date_1 on the 10th and Date_2 on the 7th give n = 3, and waybills for the 10th through the 13th.
void TSeveralDays::btPrnPeriodClick()
{
    const QDate first = Date_1->date();
    const int n = std::abs(first.daysTo(Date_2->date()));
    platform::Dataset &journal = m_dm->clPutevki;
    {
        data::TCDS_copy helper(this);
        setUpWaybillCopy(helper, *m_dm);
        // The loop runs n + 1 times, so equal dates still give one waybill.
        for (int i = 0; i <= n; ++i) {
            helper.AddNumberedRecord();
            journal.edit();
            // The fields set below come after FillDefaultTimes, so they overwrite any value it
            // gave them.
            FillDefaultTimes();
            const QDate day = first.addDays(i);
            // Each waybill leaves and returns on the same day.
            fieldOf(journal, "Date_Car_List")->setAsDate(day);
            fieldOf(journal, "Date_Car_Vozvr")->setAsDate(day);
            fieldOf(journal, "Time_Viezda")->setAsString(TimeViezd->text());
            fieldOf(journal, "Time_Vozvrat")->setAsString(TimeVozvrat->text());
            // A firm combo with no key gives 0 here.
            fieldOf(journal, "Index_own")->setAsInteger(Firma_Combo->keyValue().toInt());
            fieldOf(journal, "Period")->setAsInteger(0);
            fieldOf(journal, "popravka")->setAsBoolean(false);
            fieldOf(journal, "Gos_N")->setAsString(Gos_N_Combo->text());
            fieldOf(journal, "Voditel")->setAsString(Vodit_Combo->text());
            fieldOf(journal, "Dispet4er")->setAsString(Dispet_Combo->text());
            fieldOf(journal, "Mexanik")->setAsString(Mexanik_Combo->text());
            journal.post();
        }
    }
    // The journal is written once, after every new row has been posted.
    m_dm->WriteTables({&journal});

    if (Print_PL->isChecked() && CarPage && CarPage->PrepareWaybillReport()) {
        // The new waybills have the keys K - n to K: each took the largest key plus one.
        const int last = fieldOf(journal, "Poradk_N")->asInteger();
        CarPage->ShowWaybills(QStringLiteral("N_Car_List"),
                              QStringLiteral(" Poradk_N>=") + data::quotedFilterValue(QString::number(last - n))
                                  + QStringLiteral(" and Poradk_N<=") + data::quotedFilterValue(QString::number(last)),
                              QStringLiteral("Путевые листы с %1 по %2")
                                  .arg(platform::shortDateText(first), platform::shortDateText(first.addDays(n))));
    }
    // Closing runs FormClose, which shows the journal again.
    close();
}
