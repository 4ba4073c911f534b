// The reference books' editing: adding and deleting rows, the keys of the grids and of
// the licence card, the gas columns of the cars.
#include "desk/sprav.h"

#include "desk/findgaz.h"

#include "data/dm.h"
#include "data/recordhelpers.h"
#include "platform/skin/skinmessage.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QKeyEvent>

namespace {

// The distance table holds the places numbered up to this.
constexpr int kLastPlaceNumber = 399;

const QColor kNoGasColor(0xC0, 0xC0, 0xC0);

platform::Field *fieldOf(platform::Dataset &t, const char *name)
{
    return t.fieldByName(QLatin1String(name));
}

// The largest number of a numbered key over the visible rows; 0 when none.
int largestKey(const platform::Dataset &t, const char *field)
{
    const int index = t.fieldByName(QLatin1String(field))->index();
    int largest = 0;
    for (int row = 0; row < t.recordCount(); ++row)
        largest = std::max(largest, t.valueAt(row, index).toInt());
    return largest;
}

// A record helper on a table of the data module, reporting in the module's box.
void setUp(data::TCDS_inc &helper, data::TDM &dm, platform::DataSource &source)
{
    helper.setDataSource(&source);
    helper.setSkinData(&dm.bsSkinData1);
    helper.setSkinMessage(&dm.bsSkinMessage1);
}

void showError(data::TDM &dm, const QString &text)
{
    dm.bsSkinMessage1.messageDlg(text, platform::kCaptionError.toString(), platform::MessageKind::Error,
                                 platform::MessageButtons::Ok);
}

bool isUpOrDown(const platform::ControlEvents *key)
{
    return key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
}

} // namespace

// --- adding and deleting ----------------------------------------------------------------

void TSprav::btAddClick()
{
    addRow(activePage());
}

void TSprav::addRow(int page)
{
    const desk::SpravPage &p = Pages()[page];
    platform::DataSource &source = m_dm->*p.source;
    platform::Dataset &table = *source.dataset();
    platform::DataGrid *grid = grids()[page];
    try {
        // The row being typed is posted first, a new one left untouched dropped.
        table.checkBrowseMode();
        if (page == PagePlaces && largestKey(table, p.keyField) + 1 > kLastPlaceNumber)
            m_dm->bsSkinMessage1.messageDlg(QStringLiteral("Эта версия программы допускает ввод не более\n\r"
                                                           "400 пунктов прибытия / убытия "),
                                            platform::kCaptionWarning.toString(), platform::MessageKind::Warning,
                                            platform::MessageButtons::Ok);
        if (p.readOnlyWhenEmpty)
            setPageReadOnly(page, false);

        data::TCDS_inc helper(this);
        setUp(helper, *m_dm, source);
        if (p.keyField) {
            // The new row waits for typing with its number: left untouched, it is dropped.
            helper.setKeyField(QLatin1String(p.keyField));
            helper.setKeepInserted(true);
        }
        helper.AddRecord();
        if (page == PageCars && table.state() == platform::DatasetState::Insert)
            table.setStartingValue(QStringLiteral("Flag_Gaz"), false);
    } catch (const platform::DatasetError &e) {
        if (e.code() == platform::DatasetError::KeyViolation)
            dropRefusedPlace();
        else
            showError(*m_dm, e.message());
    }
    grid->setCurrentColumn(grid->columnOfField(QLatin1String(p.firstField)));
    grid->setFocus();
}

void TSprav::dropRefusedPlace()
{
    // Only the places have a unique index: two places of one name, or two without one.
    platform::Dataset &places = m_dm->clMap;
    const QString text = fieldOf(places, "Punkt_map")->asString().isEmpty()
                             ? QStringLiteral("Введенная пустая строка будет удалена.")
                             : QStringLiteral("Такая строка уже есть в БД.\r\nДубликат будет удален из списка.");
    showError(*m_dm, text);
    // A place being renamed keeps its old name: legs and distances refer to it.
    if (places.state() != platform::DatasetState::Insert) {
        places.cancel();
        return;
    }
    data::TCDS_inc helper(this);
    setUp(helper, *m_dm, m_dm->dsMap);
    helper.setDeleteQuestion(QStringLiteral("нет"));
    helper.DeleteRecord();
}

void TSprav::btDelClick()
{
    const int page = activePage();
    const desk::SpravPage &p = Pages()[page];
    data::TCDS_inc helper(this);
    setUp(helper, *m_dm, m_dm->*p.source);
    helper.setDeleteQuestion(QString::fromUtf8(p.deleteQuestion));
    helper.DeleteRecord();
    if (p.readOnlyWhenEmpty && tableOf(page).isEmpty())
        setPageReadOnly(page, true);
    grids()[page]->setFocus();
}

// --- keys -----------------------------------------------------------------------------------

void TSprav::gridKey(int page, const char *lastField)
{
    platform::DataGrid *grid = grids()[page];
    platform::ControlEvents *key = grid->events();
    if (m_pickMode != 0) {
        pickKey(key);
        return;
    }
    if (isUpOrDown(key)) {
        key->swallow();
        return;
    }
    if (!key->isEnter())
        return;
    key->swallow();
    if (lastField && grid->currentColumn() != grid->columnOfField(QLatin1String(lastField))) {
        grid->moveToNextColumn();
        return;
    }
    addRow(page);
}

void TSprav::pickKey(platform::ControlEvents *key)
{
    // The arrows move along the rows; Enter picks the current row.
    if (key->isEnter() && !(key->modifiers() & ~Qt::KeypadModifier)) {
        key->swallow();
        closeOnPick();
    }
}

void TSprav::Grid_AvtoKeyDown()
{
    // The last column leads to the licence card, whose last field adds the car.
    platform::ControlEvents *key = Grid_Avto->events();
    if (key->isEnter() && m_pickMode == 0 && Grid_Avto->currentColumn() == Grid_Avto->columnOfField(QStringLiteral("Norma_rasx_Gaz"))) {
        key->swallow();
        cbVidL_kart->setFocus();
        return;
    }
    gridKey(PageCars, "Norma_rasx_Gaz");
}

void TSprav::Grid_DriverKeyDown()
{
    gridKey(PageDrivers, "N_udostov");
}

void TSprav::Grid_DispetKeyDown()
{
    gridKey(PageEmployees, "Dolzhnost");
}

void TSprav::Grid_FuelKeyDown()
{
    gridKey(PageFuel, "Kod_Fuel");
}

void TSprav::Grid_FirmaKeyDown()
{
    gridKey(PageClients, "Phone");
}

void TSprav::Grid_MapKeyDown()
{
    gridKey(PagePlaces, nullptr);
}

void TSprav::cbVidL_kartKeyDown()
{
    edReg_N_kart->setFocus();
}

void TSprav::edReg_N_kartKeyDown()
{
    edSer_Kart->setFocus();
}

void TSprav::edSer_KartKeyDown()
{
    edN_Kart->setFocus();
}

void TSprav::edN_KartKeyDown()
{
    addRow(PageCars);
}

// --- gas columns ------------------------------------------------------------------------------

void TSprav::Grid_AvtoColumns8EditButtonClick()
{
    platform::Dataset &cars = m_dm->clCars;
    if (fieldOf(cars, "Flag_Gaz")->asBoolean()) {
        if (Find_Gaz)
            Find_Gaz->ShowModal();
        return;
    }
    if (cars.isEmpty())
        return;
    cars.edit();
    fieldOf(cars, "Norma_rasx_Gaz")->setAsFloat(0);
    fieldOf(cars, "Marka_Gaz")->setAsString(QString());
    fieldOf(cars, "Emkost_Ballon")->setAsFloat(0);
    cars.post();
}

void TSprav::gasCell(int row, platform::CellParams &params)
{
    const platform::Dataset &cars = m_dm->clCars;
    if (cars.valueAt(row, cars.fieldByName(QStringLiteral("Flag_Gaz"))->index()).toBool())
        return;
    params.background = kNoGasColor;
    params.readOnly = true;
}

void TSprav::Grid_AvtoColumns8GetCellParams(int row, platform::CellParams &params)
{
    gasCell(row, params);
}

void TSprav::Grid_AvtoColumns9GetCellParams(int row, platform::CellParams &params)
{
    gasCell(row, params);
}

void TSprav::Grid_AvtoColumns10GetCellParams(int row, platform::CellParams &params)
{
    gasCell(row, params);
}
