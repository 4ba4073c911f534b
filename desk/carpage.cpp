// The waybill page's lifecycle: showing, the one-day or period layout, closing.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "desk/zurnal.h"

#include "data/dm.h"
#include "data/settings.h"
#include "platform/richtext/richview.h"
#include "platform/skin/messageboxes.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/dbcontrols.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>

// Cleared by the destructor only while it still points at this page.
TCarPage *CarPage = nullptr;

using desk::fieldOf;

namespace {

// A time kept for the next waybill, written only when it changed.
void keepTime(platform::IniFile &ini, const data::TextSetting &setting, const QString &time)
{
    // Compares with the stored text so that an unchanged time causes no write.
    if (time != data::readSetting(ini, setting))
        data::writeSetting(ini, setting, time);
}

// The two refusals, thrown as AppError by checkReturn and checkDeparture.
const QString ReturnBeforeDeparture = QStringLiteral("Дата возвращения не может быть раньше даты выезда.");
const QString DepartureAfterReturn = QStringLiteral("Дата выезда не может быть позже даты возвращения.");

// Checks the box of the value (0 the first); another value leaves the boxes as they are.
void checkByValue(std::initializer_list<QRadioButton *> boxes, int value)
{
    // Example: value 1 over {Period_No, Period_Yes} checks Period_Yes; -1 or 2 checks nothing,
    // leaving the previous choice.
    if (value >= 0 && value < int(boxes.size()))
        boxes.begin()[value]->setChecked(true);
}

} // namespace

TCarPage::TCarPage(data::TDM *dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("CarPage"));
    setWindowTitle(QStringLiteral("Оформление путевого листа"));
    // Controls are created before they are bound and connected, and the report is set up after
    // them; CarPage is set only once all of this has run.
    createControls();
    bindControls();
    connectHandlers();
    setUpReport();
    bsBusinessSkinForm1ChangeSkinData();
    CarPage = this;
}

TCarPage::~TCarPage()
{
    if (CarPage == this)
        CarPage = nullptr;
}

void TCarPage::setVisible(bool visible)
{
    // FormShow runs only when a hidden page is being shown, and before keepSize, so the part
    // states FormShow sets are the ones keepSize restores.
    if (visible && !isVisible()) {
        platform::runHandler([this] { FormShow(); });
        keepSize();
    }
    QWidget::setVisible(visible);
}

void TCarPage::keepSize()
{
    if (m_sizeKept)
        return;
    // The page keeps the size it first takes, in the fonts and scheme in force: its design
    // size, or what it needs with every part shown that filling in a waybill may show.
    const QList<QWidget *> parts{DatTim_vozvr, TimeVozvrat, panel_GAZ, ErrPereliv, Panel_Ostatok_GAZ,
                                 Ozidaem_pokaz_spidom, lbTarif, edTarif, lbTaksir, Taksir_Combo,
                                 btTaksir, btKanistra};
    QList<bool> hidden;
    for (QWidget *w : parts) {
        hidden << w->isHidden();
        w->setVisible(true);
    }
    layout()->activate();
    // Example: a minimum size hint of 850×500 gives 850×543. Only a size other than the design
    // size moves the page, to the centre of the screen's available area.
    const QSize size = QSize(806, 543).expandedTo(minimumSizeHint());
    // Each part gets back its hidden state, and the layout is activated again before the size is
    // fixed.
    for (qsizetype i = 0; i < parts.size(); ++i)
        parts[i]->setHidden(hidden[i]);
    layout()->activate();
    setFixedSize(size);
    if (const QScreen *s = screen(); s && size != QSize(806, 543))
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, s->availableGeometry()).topLeft());
    m_sizeKept = true;
}

void TCarPage::changeEvent(QEvent *e)
{
    // Another scheme or font: the page takes its size again when next shown.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
        // Lifting the fixed size lets keepSize measure the page anew under the new scheme or font.
        m_sizeKept = false;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QWidget::changeEvent(e);
}

void TCarPage::closeEvent(QCloseEvent *e)
{
    // A false FormClose ignores the event, so the page stays open.
    if (FormClose())
        e->accept();
    else
        e->ignore();
}

void TCarPage::holdJournalFilter()
{
    // Shown again after the questionnaire, the page holds the filter already.
    if (m_journalFilter)
        return;
    platform::Dataset &journal = m_dm->clPutevki;
    // Stored even when the journal is unfiltered, so giveBackJournalFilter always has a state to
    // restore.
    m_journalFilter = JournalFilter{journal.filtered(), journal.filter()};
    if (!journal.filtered())
        return;
    // Turning the filter off can move the current row, so the waybill's Poradk_N is read first and
    // located again afterwards.
    const QVariant key = fieldOf(journal, "Poradk_N")->value();
    journal.setFiltered(false);
    journal.locate(QStringLiteral("Poradk_N"), key);
}

void TCarPage::giveBackJournalFilter()
{
    if (!m_journalFilter)
        return;
    platform::Dataset &journal = m_dm->clPutevki;
    // The text is restored before the filtered flag, and the held state is dropped so the next
    // showing holds the filter anew.
    journal.setFilter(m_journalFilter->text);
    journal.setFiltered(m_journalFilter->on);
    m_journalFilter.reset();
}

void TCarPage::FormShow()
{
    // Held first, so the reads and writes below work on the waybill's row.
    holdJournalFilter();
    platform::Dataset &waybill = m_dm->clPutevki;
    // The period boxes follow the stored Period; Period() then lays out the page and writes the
    // value back.
    checkByValue({Period_No, Period_Yes}, fieldOf(waybill, "Period")->asInteger());
    Period();

    RichView->content().clear();
    CheckOverflow();

    // No car hides the gas panels; a car the list lacks leaves them as they are.
    if (Gos_N_Combo->text().isEmpty())
        setGasPanels(false);
    else if (locateCar())
        setGasPanels(gasCar());

    checkByValue({chTarif_No, chTarif_4as, chTarif_km}, fieldOf(waybill, "Vid_Tarifa")->asInteger());

    PageControl1->setCurrentIndex(0);
    DatTim_viezd->setFocus();
}

void TCarPage::Period()
{
    const bool oneDay = Period_No->isChecked();
    // One day shows the lunch panel and a period shows the hours panel; the shown one sets the
    // period panel's width.
    QFrame *fill = oneDay ? Panel_Obed : Panel_4asov;
    Panel_Obed->setVisible(oneDay);
    Panel_4asov->setVisible(!oneDay);
    // The panel just shown is laid out before its width is read.
    Panel_Middle->layout()->invalidate();
    layout()->activate();
    // Half the width the filling panel has now, and 176; a half to the even neighbour.
    Panel_Period->setFixedWidth(int(std::nearbyint(fill->width() / 2.0 + 176)));

    platform::Dataset &waybill = m_dm->clPutevki;
    // Period is written 0 for one day and 1 for a period; a one-day waybill's return date is set
    // to its departure date before the row is posted.
    waybill.edit();
    fieldOf(waybill, "Period")->setAsInteger(oneDay ? 0 : 1);
    if (oneDay)
        returnFollowsDeparture();
    waybill.post();

    // The return time hides while Flag_vozvrat is checked, the return date shows only for a
    // period, and the lunch times follow their box.
    TimeVozvrat->setVisible(!Flag_vozvrat->isChecked());
    DatTim_vozvr->setVisible(Period_Yes->isChecked());
    Flag_supperClick();
}

void TCarPage::Period_NoClick()
{
    Period();
}

void TCarPage::Period_YesClick()
{
    Period();
}

void TCarPage::Flag_vozvratClick()
{
    TimeVozvrat->setVisible(!Flag_vozvrat->isChecked());
}

void TCarPage::Flag_supperClick()
{
    const bool lunch = Flag_supper->isChecked();
    Begin_supper->setEnabled(lunch);
    End_supper->setEnabled(lunch);
}

void TCarPage::DatTim_viezdChange()
{
    // Reads the stored Period field, not the boxes; the row is left in edit.
    if (fieldOf(m_dm->clPutevki, "Period")->asInteger() == 0)
        returnFollowsDeparture();
}

void TCarPage::returnFollowsDeparture()
{
    platform::Dataset &waybill = m_dm->clPutevki;
    const platform::Field *departure = fieldOf(waybill, "Date_Car_List");
    platform::Field *returnDate = fieldOf(waybill, "Date_Car_Vozvr");
    // Nothing is done without a departure date, or when the return date already equals it, so no
    // edit is started then.
    if (departure->isNull() || (!returnDate->isNull() && returnDate->asDate() == departure->asDate()))
        return;
    waybill.edit();
    returnDate->setAsDate(departure->asDate());
}

void TCarPage::checkWaybillDates()
{
    platform::Dataset &waybill = m_dm->clPutevki;
    // A one-day waybill is put right silently; only a period waybill can be refused.
    if (fieldOf(waybill, "Period")->asInteger() == 0) {
        returnFollowsDeparture();
        return;
    }
    // A copy dated today keeps the return date of the waybill copied.
    const platform::Field *returnDate = fieldOf(waybill, "Date_Car_Vozvr");
    // A period return date before departure takes the focus and throws through checkReturn; a null
    // return date passes.
    if (!returnDate->isNull() && returnDate->asDate() < fieldOf(waybill, "Date_Car_List")->asDate()) {
        DatTim_vozvr->setFocus();
        checkReturn(returnDate->asDate());
    }
}

void TCarPage::checkDeparture(const QDate &departure)
{
    // A one-day waybill's return date follows; a period waybill's stays after it.
    const platform::Dataset &waybill = m_dm->clPutevki;
    const platform::Field *returnDate = waybill.fieldByName(QStringLiteral("Date_Car_Vozvr"));
    if (waybill.fieldByName(QStringLiteral("Period"))->asInteger() != 0 && !returnDate->isNull()
        && departure > returnDate->asDate())
        throw platform::AppError(DepartureAfterReturn);
}

void TCarPage::checkReturn(const QDate &returnDate)
{
    const platform::Field *departure = m_dm->clPutevki.fieldByName(QStringLiteral("Date_Car_List"));
    // A waybill without a departure date is never refused.
    if (!departure->isNull() && returnDate < departure->asDate())
        throw platform::AppError(ReturnBeforeDeparture);
}

void TCarPage::bsSkinSpeedButton9Click()
{
    close();
}

bool TCarPage::FormClose()
{
    // A failed write reaches the error box and keeps the page open; the tables written
    // before it stay written.
    return platform::runHandler([this] {
        platform::Dataset &waybill = m_dm->clPutevki;
        // If checkWaybillDates throws, the rest of the body does not run: no settings are kept,
        // nothing is posted or written, and the journal filter stays held.
        waybill.edit();
        checkWaybillDates();
        // The times and the lunch flag are kept only when the settings object exists.
        if (AppIni) {
            keepTime(*AppIni, data::settings::WorkStart, TimeViezd->text());
            keepTime(*AppIni, data::settings::WorkEnd, TimeVozvrat->text());
            keepTime(*AppIni, data::settings::LunchStart, Begin_supper->text());
            keepTime(*AppIni, data::settings::LunchEnd, End_supper->text());
            data::writeSetting(*AppIni, data::settings::LunchDeducted, Flag_supper->isChecked());
        }
        waybill.post();
        // The waybill row is posted before the page's tables are written.
        m_dm->WriteTables(m_dm->pageTables());
        RichView1->content().clear();
        RichView1->content().format();
        // Reached only after the writes, so the journal gets its filter back only then.
        giveBackJournalFilter();
        if (Zurnal)
            Zurnal->show();
    });
}

void TCarPage::bsBusinessSkinForm1ChangeSkinData()
{
    platform::applySkinToGrid(Grid_Zadanie, m_dm->bsSkinData1);
}

bool TCarPage::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
        // Focus or hover over either fuel-left edit rechecks the overflow; any of these four
        // events on ost_benzin_vozvr runs its enter handler.
        if (watched == edOst_Gaz || watched == edOst_Benzin)
            platform::runHandler([this] { CheckOverflow(); });
        else if (watched == ost_benzin_vozvr)
            platform::runHandler([this] { ost_benzin_vozvrEnter(); });
        break;
    case QEvent::Show:
        // Only a show the program causes runs the fuel sheet handler; spontaneous shows from the
        // window system do not.
        if (watched == Sheet_RasxTopl && !e->spontaneous())
            platform::runHandler([this] { Sheet_RasxToplShow(); });
        break;
    default:
        break;
    }
    // Events are never consumed here.
    return QWidget::eventFilter(watched, e);
}
