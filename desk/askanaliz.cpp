/*
 * Builds and runs the filter dialog of the analysis reports. The constructor makes three hidden
 * choice panels over the data module's cars, drivers and clients, plus a hidden period panel of
 * two date pickers, and registers itself in frmAskAnaliz. ShowModal resets the dates, then either
 * hands the dialog to an installed hook or centres it and runs the modal loop. Picking from a
 * list, the apply button, or Enter in the first date while the period panel is shown all accept
 * the dialog. done hides every panel on the way out, so each use starts with none shown.
 */
#include "desk/askanaliz.h"

#include "data/dm.h"
#include "platform/skin/messageboxes.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dateedit.h"
#include "platform/skin/schemestyle.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at that dialog.
TfrmAskAnaliz *frmAskAnaliz = nullptr;

namespace {

// One hook for every dialog of the run, held in a function-local static; an empty std::function
// means no hook.
TfrmAskAnaliz::ModalHook &modalHook()
{
    static TfrmAskAnaliz::ModalHook hook;
    return hook;
}

// A panel with a label and its choice box over one field of a list table.
QWidget *choicePanel(const QString &objectName, const QString &caption, platform::LookupCombo **combo,
                     const QString &comboName, const QString &hint, platform::DataSource *list,
                     const QString &field, const QList<platform::LookupColumn> &columns = {})
{
    auto *panel = new QFrame;
    panel->setObjectName(objectName);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    auto *label = new QLabel(caption);
    auto *box = new platform::LookupCombo;
    box->setObjectName(comboName);
    box->setToolTip(hint);
    box->setMinimumWidth(260);
    box->setListSource(list);
    box->setKeyField(field);
    box->setDropDownColumns(columns);
    box->setCurrentIndex(-1);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    // Panels start hidden; ShowPanel shows the one a caller needs.
    panel->hide();
    *combo = box;
    return panel;
}

QDateEdit *datePicker(const QString &objectName)
{
    auto *d = new platform::DateEdit;
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    // Dates are shown in the short date format of the default locale.
    d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return d;
}

} // namespace

TfrmAskAnaliz::TfrmAskAnaliz(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    frmAskAnaliz = this;
    setObjectName(QStringLiteral("frmAskAnaliz"));
    setWindowTitle(QStringLiteral("Параметры фильтрации"));
    setModal(true);

    // With no data module, the boxes get no list source.
    data::TDM *dm = data::DM;
    Panel_N_Car = choicePanel(QStringLiteral("Panel_N_Car"), QStringLiteral("Гос. № и марка авто"), &Gos_N_Combo,
                              QStringLiteral("Gos_N_Combo"), QStringLiteral("Фильтр по гос. номеру автомобиля"),
                              dm ? &dm->dsCars : nullptr, QStringLiteral("Gos_N"),
                              {{QStringLiteral("Gos_N"), QStringLiteral("Гос. №")},
                               {QStringLiteral("Marka_car"), QStringLiteral("Марка авто")}});
    Panel_Driver = choicePanel(QStringLiteral("Panel_Driver"), QStringLiteral("ФИО Водителя"), &Driver_Combo,
                               QStringLiteral("Driver_Combo"), QStringLiteral("Фильтр по ФИО водителя"),
                               dm ? &dm->dsVoditeli : nullptr, QStringLiteral("Voditel"));
    Panel_Client = choicePanel(QStringLiteral("Panel_Client"), QStringLiteral("Название организации"), &Client_Combo,
                               QStringLiteral("Client_Combo"),
                               QStringLiteral("Фильтр по названию организации - клиента"),
                               dm ? &dm->dsFirma : nullptr, QStringLiteral("Name_firma"));

    auto *period = new QGroupBox(QStringLiteral("Печать путевых листов"));
    period->setObjectName(QStringLiteral("Panel_Period"));
    auto *dates = new QHBoxLayout(period);
    Date_1 = datePicker(QStringLiteral("Date_1"));
    Date_2 = datePicker(QStringLiteral("Date_2"));
    auto *from = new QLabel(QStringLiteral("с"));
    auto *to = new QLabel(QStringLiteral("по"));
    from->setBuddy(Date_1);
    to->setBuddy(Date_2);
    dates->addWidget(from);
    dates->addWidget(Date_1);
    dates->addWidget(to);
    dates->addWidget(Date_2);
    period->hide();
    Panel_Period = period;
    // Only Date_1 is watched; its key presses reach Date_1KeyDown through eventFilter.
    Date_1->installEventFilter(this);

    btExit = new QToolButton;
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setIcon(platform::standardIcon(QStyle::SP_DialogApplyButton));
    btExit->setIconSize(QSize(24, 24));
    btExit->setToolTip(QStringLiteral("Применить фильтр"));
    btExit->setAccessibleName(QStringLiteral("Применить фильтр"));

    auto *layout = new QHBoxLayout(this);
    // The fixed size constraint sizes the dialog to the panels shown, which adjustSize in
    // ShowPanel relies on.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *panels = new QVBoxLayout;
    for (QWidget *p : {Panel_N_Car, Panel_Driver, Panel_Client, Panel_Period})
        panels->addWidget(p);
    layout->addLayout(panels, 1);
    layout->addWidget(btExit, 0, Qt::AlignVCenter);

    platform::connectHandler(btExit, &QToolButton::clicked, this, &TfrmAskAnaliz::btExitClick);
    // All three boxes share one close-up handler that accepts the dialog, so picking from any list
    // ends it.
    for (platform::LookupCombo *c : {Gos_N_Combo, Driver_Combo, Client_Combo})
        platform::connectHandler(c, &platform::LookupCombo::closeUp, this, &TfrmAskAnaliz::Gos_N_ComboCloseUp);
}

TfrmAskAnaliz::~TfrmAskAnaliz()
{
    if (frmAskAnaliz == this)
        frmAskAnaliz = nullptr;
}

void TfrmAskAnaliz::ShowPanel(QWidget *panel)
{
    panel->show();
    adjustSize();
}

int TfrmAskAnaliz::ShowModal()
{
    // The dates are reset on every run: today, and seven days later.
    FormShow();
    // With a hook the modal loop never runs; the hook acts on the dialog, and the result it leaves
    // is returned.
    if (const ModalHook &hook = modalHook()) {
        hook(*this);
        return result();
    }
    // Centred on the primary screen's available area; with no screen the dialog stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return exec();
}

void TfrmAskAnaliz::setModalHook(ModalHook hook)
{
    modalHook() = std::move(hook);
}

void TfrmAskAnaliz::FormShow()
{
    const QDate today = QDate::currentDate();
    Date_1->setDate(today);
    Date_2->setDate(today.addDays(7));
}

void TfrmAskAnaliz::FormClose()
{
    for (QWidget *p : {Panel_N_Car, Panel_Driver, Panel_Client, Panel_Period})
        p->hide();
}

void TfrmAskAnaliz::btExitClick()
{
    accept();
}

void TfrmAskAnaliz::Gos_N_ComboCloseUp()
{
    accept();
}

void TfrmAskAnaliz::Date_1KeyDown(int key)
{
    // Only Return or Enter counts, and only while the period panel is shown within the dialog.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !Panel_Period->isVisibleTo(this))
        return;
    // A typed date is taken first; a refused one keeps the dialog open.
    if (auto *date = qobject_cast<platform::DateEdit *>(Date_1); date && !date->commitText())
        return;
    accept();
}

void TfrmAskAnaliz::done(int result)
{
    // FormClose runs before the base closing, so the panels are hidden whether the dialog is
    // accepted or rejected.
    platform::runHandler([this] { FormClose(); });
    QDialog::done(result);
}

bool TfrmAskAnaliz::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Date_1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        platform::runHandler([&] { Date_1KeyDown(key); });
    }
    // The event is not consumed here, so the date edit still gets the key.
    return QDialog::eventFilter(watched, event);
}
