// The reference books' lifecycle: showing on the page of the pick mode, closing with the
// hand-over, the pages, the hints and the find box.
#include "desk/sprav.h"

#include "desk/zurnal.h"

#include "data/dm.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/modalwindow.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/finddialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

// The destructor clears the pointer only while it still points to this instance.
TSprav *Sprav = nullptr;

namespace {

// The hint of a control, which also describes it to assistive technology.
void setHint(QWidget *control, const char *hint)
{
    control->setToolTip(QString::fromUtf8(hint));
    control->setAccessibleDescription(control->toolTip());
}

} // namespace

// receiveOnWaybillPage registers the hand-overs before any pick can happen. The skin is applied at
// construction, so the grids are styled before their first showing.
TSprav::TSprav(data::TDM *dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Sprav"));
    setWindowTitle(QStringLiteral("Справочник"));
    createControls();
    connectHandlers();
    receiveOnWaybillPage();
    bsBusinessSkinForm1ChangeSkinData();
    Sprav = this;
}

TSprav::~TSprav()
{
    if (Sprav == this)
        Sprav = nullptr;
}

// The list order matches the Page enum and Pages(), so grids()[page] and tableOf(page) describe
// the same page.
QList<platform::DataGrid *> TSprav::grids() const
{
    return {Grid_Avto, Grid_Driver, Grid_Dispet, Grid_Fuel, Grid_Firma, Grid_Map};
}

QList<QWidget *> TSprav::sheets() const
{
    return {Sheet_Avto, Sheet_Driver, Sheet_Sotr, Sheet_Fuel, Sheet_Client, bSheet_Map};
}

QList<QPushButton *> TSprav::pageButtons() const
{
    return {btAvto, btDriver, btSotr, btFuel, btClient, btMap};
}

int TSprav::activePage() const
{
    return PageControl->currentIndex();
}

// Pages()[page].source is a member pointer into the data module. `page` must lie in 0 to 5.
platform::Dataset &TSprav::tableOf(int page) const
{
    return *(m_dm->*Pages()[page].source).dataset();
}

// Examples: mode 3 gives page 0 (cars), mode 7 gives page 1, and modes 10 and 13 both give page 2
// (employees). Mode 0, the showing without a pick, also falls in [0, 6) and opens the cars page.
// Only modes below 0 or from 27 up give -1.
int TSprav::PageOfMode(int mode)
{
    // The first mode of each page, in page order.
    static const int firstModes[] = {0, 6, 9, 15, 18, 21, 27};
    for (int page = 0; page + 1 < int(std::size(firstModes)); ++page)
        if (mode >= firstModes[page] && mode < firstModes[page + 1])
            return page;
    return -1;
}

// An empty receiver removes the mode's entry. Registering a mode again replaces the earlier
// receiver.
void TSprav::setPickReceiver(int mode, Receiver receiver)
{
    if (receiver)
        m_receivers.insert(mode, std::move(receiver));
    else
        m_receivers.remove(mode);
}

// The mode is set before the showing, so FormShow opens the page of that mode.
void TSprav::pick(int mode)
{
    setPickMode(mode);
    ShowModal();
}

// The books are centred on their screen at each showing, and execModal returns only when they
// close.
void TSprav::ShowModal()
{
    if (const QScreen *s = screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()).topLeft());
    platform::execModal(*this);
}

// The pick grid takes the focus only after the base call has made the dialog visible.
void TSprav::setVisible(bool visible)
{
    const bool showing = visible && !isVisible();
    if (showing)
        platform::runHandler([this] { FormShow(); });
    QDialog::setVisible(visible);
    if (showing)
        focusPickGrid();
}

void TSprav::focusPickGrid()
{
    if (m_pickMode == 0)
        return;
    platform::DataGrid *grid = grids()[activePage()];
    grid->setFocus();
    if (!grid->currentIndex().isValid())
        grid->setCurrentColumn(grid->currentColumn());
}

// Every way of closing passes through done. When the handler fails, the base done is skipped, so
// the books stay open with their rows unposted.
void TSprav::done(int result)
{
    if (!platform::runHandler([this] { FormClose(); }))
        return;
    QDialog::done(result);
}

// QDialog would reject on Escape and press the default button on Enter. Swallowing these keys
// leaves closing to the close button and to double clicks in a pick.
void TSprav::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Entering one of the four controls refreshes its hint from the active page, just before the
// tooltip shows. The base result is returned, so the event still goes on.
bool TSprav::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Enter) {
        platform::runHandler([&] {
            if (watched == btAdd)
                btAddMouseEnter();
            else if (watched == btDel)
                btDelMouseEnter();
            else if (watched == Find_A)
                Find_AMouseEnter();
            else if (watched == btFind_A)
                btFind_AMouseEnter();
        });
    }
    return QDialog::eventFilter(watched, e);
}

// --- showing and closing ------------------------------------------------------------

void TSprav::FormShow()
{
    const int page = PageOfMode(m_pickMode);
    if (page >= 0) {
        // The sheet of the page shows with the window, below.
        const QSignalBlocker block(PageControl);
        PageControl->setCurrentIndex(page);
    }
    // An empty table is not typed into: its first row comes from the add button.
    for (int p = 0; p < int(Pages().size()); ++p)
        if (Pages()[p].readOnlyWhenEmpty)
            setPageReadOnly(p, tableOf(p).isEmpty());
    sheetShown(activePage());
}

// Only a key violation is turned into dropRefusedPlace. Any other error leaves FormClose, and done
// then keeps the books open. An insert on a page without a numbered key is left as it is.
void TSprav::FormClose()
{
    for (int page = 0; page < int(Pages().size()); ++page) {
        platform::Dataset &table = tableOf(page);
        if (table.state() == platform::DatasetState::Edit) {
            table.post();
        } else if (table.state() == platform::DatasetState::Insert && Pages()[page].keyField) {
            // A new numbered row: posted when typed into, dropped when left untouched.
            try {
                table.checkBrowseMode();
            } catch (const platform::DatasetError &e) {
                if (e.code() != platform::DatasetError::KeyViolation)
                    throw;
                dropRefusedPlace();
            }
        }
    }
    // With no pick, the journal comes back. Otherwise the receiver gets the mode's table,
    // positioned on the row the user left current; a mode without a receiver hands over nothing.
    if (m_pickMode == 0) {
        if (Zurnal)
            Zurnal->show();
    } else if (const Receiver receiver = m_receivers.value(m_pickMode)) {
        receiver(tableOf(PageOfMode(m_pickMode)));
    }
    // The mode is reset last, so the next showing without a pick opens as a journal showing.
    m_pickMode = 0;
}

void TSprav::btCloseFormClick()
{
    close();
}

// Outside a pick, a double click leaves the books open for editing.
void TSprav::closeOnPick()
{
    if (m_pickMode != 0)
        close();
}

void TSprav::Grid_AvtoDblClick()
{
    closeOnPick();
}

void TSprav::Grid_DriverDblClick()
{
    closeOnPick();
}

void TSprav::Grid_DispetDblClick()
{
    closeOnPick();
}

void TSprav::Grid_FuelDblClick()
{
    closeOnPick();
}

void TSprav::Grid_FirmaDblClick()
{
    closeOnPick();
}

void TSprav::Grid_MapDblClick()
{
    closeOnPick();
}

// --- pages ----------------------------------------------------------------------------

void TSprav::btAvtoClick()
{
    PageControl->setCurrentIndex(PageCars);
}

void TSprav::btDriverClick()
{
    PageControl->setCurrentIndex(PageDrivers);
}

void TSprav::btSotrClick()
{
    PageControl->setCurrentIndex(PageEmployees);
}

void TSprav::btFuelClick()
{
    PageControl->setCurrentIndex(PageFuel);
}

void TSprav::btClientClick()
{
    PageControl->setCurrentIndex(PageClients);
}

void TSprav::btMapClick()
{
    PageControl->setCurrentIndex(PagePlaces);
}

// Clearing the find box keeps a search typed on one page from being carried to the next.
void TSprav::sheetShown(int page)
{
    Find_A->clear();
    pageButtons()[page]->setFocus();
    // The hints of the page, for assistive technology before any mouse comes.
    btAddMouseEnter();
    btDelMouseEnter();
    Find_AMouseEnter();
    btFind_AMouseEnter();
}

void TSprav::Sheet_AvtoShow()
{
    sheetShown(PageCars);
}

void TSprav::Sheet_DriverShow()
{
    sheetShown(PageDrivers);
}

void TSprav::Sheet_SotrShow()
{
    sheetShown(PageEmployees);
}

void TSprav::Sheet_FuelShow()
{
    sheetShown(PageFuel);
}

void TSprav::Sheet_ClientShow()
{
    sheetShown(PageClients);
}

void TSprav::bSheet_MapShow()
{
    sheetShown(PagePlaces);
}

// Only the cars page has the licence card controls, so the other pages stop after setting the
// grid.
void TSprav::setPageReadOnly(int page, bool readOnly)
{
    grids()[page]->setReadOnly(readOnly);
    if (page != PageCars)
        return;
    cbVidL_kart->setFieldReadOnly(readOnly);
    for (platform::DBEdit *e : {edReg_N_kart, edSer_Kart, edN_Kart})
        e->setFieldReadOnly(readOnly);
}

// --- hints and find ---------------------------------------------------------------------

void TSprav::btAddMouseEnter()
{
    setHint(btAdd, Pages()[activePage()].addHint);
}

void TSprav::btDelMouseEnter()
{
    setHint(btDel, Pages()[activePage()].deleteHint);
}

void TSprav::Find_AMouseEnter()
{
    setHint(Find_A, Pages()[activePage()].findHint);
}

void TSprav::btFind_AMouseEnter()
{
    setHint(btFind_A, Pages()[activePage()].findButtonHint);
}

// An empty find box opens no find dialog.
void TSprav::btFind_AClick()
{
    const QString text = Find_A->text();
    if (!text.isEmpty())
        grids()[activePage()]->showFindDialog(text, true);
}

// Outside a pick this acts like the find button. In a pick, the FindDialog is never shown and
// searches every column. The grid takes the focus only when a row is found, so after a miss the
// typing stays in the box.
void TSprav::Find_AKeyDown()
{
    if (m_pickMode == 0) {
        btFind_AClick();
        return;
    }
    // A pick goes on in the grid: the row with the text found as the find window
    // would find it, without the window.
    const QString text = Find_A->text();
    platform::DataGrid *grid = grids()[activePage()];
    if (text.isEmpty()) {
        grid->setFocus();
        return;
    }
    platform::FindDialog find(grid, this);
    find.setText(text);
    find.setAllColumns(true);
    if (find.findNext())
        grid->setFocus();
}

// Each of the six grids takes the data module's current skin.
void TSprav::bsBusinessSkinForm1ChangeSkinData()
{
    for (platform::DataGrid *grid : grids())
        platform::applySkinToGrid(grid, m_dm->bsSkinData1);
}
