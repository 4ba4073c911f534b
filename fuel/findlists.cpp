/*
 * Builds the two lookup windows of the questionnaire, a city list and a region list, on one common
 * window. TFindList lays out a search edit with its button, a read-only sortable grid over a data
 * source of data::DM, and choose and close buttons. Each subclass passes its texts, columns and
 * searched field, and wires its own named handlers to the shared search, key and choose steps.
 * Choosing runs the subclass's choose, which writes one answer into a questionnaire step, and then
 * hides the window. Each constructor registers its window in a global pointer, which its
 * destructor clears.
 */
#include "fuel/findlists.h"

#include "fuel/questionnaire_p.h"
#include "fuel/rounding.h"

#include "data/dm.h"
#include "platform/skin/messageboxes.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/datagrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace fuel {

// Set by each lookup's constructor and cleared by its destructor only while it still points at
// that lookup, so destroying an older instance does not clear a newer one.
TFind_Gorod *Find_Gorod = nullptr;
TFind_Zima *Find_Zima = nullptr;

namespace {

// Hands the keys pressed in a control to a handler; the control still gets them.
class KeyDownFilter : public QObject {
public:
    // The filter is parented to the control, so it is deleted with the control and the caller
    // keeps no pointer to it.
    KeyDownFilter(QWidget *control, std::function<void(int)> handler)
        : QObject(control), m_handler(std::move(handler))
    {
        control->installEventFilter(this);
    }

protected:
    // Returning false lets every event, key presses included, go on to the control, so typing
    // still edits and arrow keys still move in the grid. The handler runs through
    // platform::runHandler.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            platform::runHandler([&] { m_handler(key); });
        }
        return false;
    }

private:
    std::function<void(int)> m_handler;
};

// Both the main Return key and the keypad Enter count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

platform::GridColumn column(const char *field, const char *title, int width)
{
    platform::GridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

} // namespace

// --- the common lookup ---------------------------------------------------------------

TFindList::TFindList(const Texts &texts, platform::DataSource *source, const QList<platform::GridColumn> &columns,
                     const QString &searchedField)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_searchedField(searchedField)
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.title);
    // While this window is shown, the program's other windows take no input; show() still returns
    // at once, so the choice is written by choose rather than returned.
    setWindowModality(Qt::ApplicationModal);
    resize(560, 380);

    m_find = new QLineEdit;
    m_find->setObjectName(texts.findName);
    m_find->setToolTip(texts.findHint);
    m_find->setAccessibleName(texts.findHint);
    m_findButton = questionnaire::pictureButton(texts.findButtonName, texts.findButtonHint, QStyle::SP_FileDialogContentsView);
    m_grid = new platform::DataGrid;
    m_grid->setObjectName(texts.gridName);
    m_grid->setAccessibleName(texts.title);
    m_grid->setColumns(columns);
    m_grid->setDataSource(source);
    m_grid->setReadOnly(true);
    m_grid->setAutoFitColumns(true);
    m_grid->setFitContents(true);
    m_grid->setTitleSorting(true);
    m_grid->setFindDialogEnabled(true);
    btSave = questionnaire::pictureButton(QStringLiteral("btSave"), texts.saveHint, QStyle::SP_DialogApplyButton);
    btExit = questionnaire::pictureButton(QStringLiteral("btExit"), texts.exitHint, QStyle::SP_DialogCloseButton);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_find, 1);
    searchRow->addWidget(m_findButton);
    auto *left = new QVBoxLayout;
    left->addLayout(searchRow);
    left->addWidget(m_grid, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(btSave);
    right->addStretch();
    right->addWidget(btExit);
    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(right);

    platform::connectHandler(btSave, &QToolButton::clicked, this, &TFindList::btSaveClick);
    platform::connectHandler(btExit, &QToolButton::clicked, this, &TFindList::btExitClick);
    // Without the data module there is no skin to follow, and the call below then does nothing;
    // the subclasses also give the grid no data source in that case.
    if (data::DM)
        platform::connectHandler(&data::DM->bsSkinData1, &platform::SkinData::skinChanged, this,
                                 &TFindList::bsBusinessSkinForm1ChangeSkinData);
    // Applied once here so the grid matches the current skin before the first skinChanged.
    bsBusinessSkinForm1ChangeSkinData();
}

TFindList::~TFindList() = default;

void TFindList::ShowModal()
{
    show();
    raise();
    activateWindow();
}

void TFindList::showEvent(QShowEvent *e)
{
    // Only shows the program asks for, such as through ShowModal, recentre and re-sort. A
    // spontaneous show, such as restoring from minimised, keeps the position, order and row the
    // user left.
    if (!e->spontaneous()) {
        questionnaire::centreOnScreen(this);
        platform::runHandler([this] { FormShow(); });
    }
    QWidget::showEvent(e);
}

void TFindList::FormShow()
{
    // Old markers are cleared first, so only the first column's marker is set when the sort is
    // applied.
    m_grid->clearSortMarkers();
    m_grid->setSortMarker(0, false);
    m_grid->applySort();
    m_find->setFocus();
}

void TFindList::search()
{
    const QString text = m_find->text();
    // An empty search or a grid without a dataset leaves the row where it is. Focus still moves to
    // the grid, so a following Enter chooses the row found.
    if (!text.isEmpty() && m_grid->dataset())
        m_grid->dataset()->locate(m_searchedField, text, platform::LocateCaseInsensitive | platform::LocatePartialKey);
    m_grid->setFocus();
}

void TFindList::searchKeyDown(int key)
{
    // Clicks the button rather than calling search, so the subclass's button handler runs just as
    // for a mouse click.
    if (isEnter(key))
        m_findButton->click();
}

void TFindList::gridKeyDown(int key)
{
    if (isEnter(key))
        btSaveClick();
}

void TFindList::btSaveClick()
{
    // An empty list has no row to choose from.
    const platform::Dataset *list = m_grid->dataset();
    // currentPosition is negative when the list has no current row. The window hides either way,
    // so Save on an empty list acts as Exit.
    if (list && list->currentPosition() >= 0)
        choose(*list);
    hide();
}

void TFindList::btExitClick()
{
    hide();
}

void TFindList::bsBusinessSkinForm1ChangeSkinData()
{
    if (data::DM)
        platform::applySkinToGrid(m_grid, data::DM->bsSkinData1);
}

// --- cities --------------------------------------------------------------------------

TFind_Gorod::TFind_Gorod()
    : TFindList({.objectName = QStringLiteral("Find_Gorod"),
                 .title = QStringLiteral("Поиск названия города"),
                 .findName = QStringLiteral("Find_G"),
                 .findHint = QStringLiteral("Введите в это поле первые буквы названия искомого города"),
                 .findButtonName = QStringLiteral("btFind_G"),
                 .findButtonHint = QStringLiteral("Поиск названия города в базе данных"),
                 .gridName = QStringLiteral("grGorod"),
                 .saveHint = QStringLiteral("Подтвердить выбор названия города"),
                 .exitHint = QStringLiteral("Не выбирать название города. Закрыть форму")},
                data::DM ? &data::DM->dsGorod : nullptr,
                {column("Gorod", "Город", 160), column("Oblast", "Область", 200), column("Naselenie", "Тыс. чел.", 70)},
                QStringLiteral("Gorod"))
{
    // The aliases below point at the base's widgets under the names the rest of the questionnaire
    // uses; they are not separate controls.
    Find_Gorod = this;
    Find_G = m_find;
    btFind_G = m_findButton;
    grGorod = m_grid;
    platform::connectHandler(btFind_G, &QToolButton::clicked, this, &TFind_Gorod::btFind_GClick);
    platform::connectHandler(grGorod, &QAbstractItemView::doubleClicked, this, &TFind_Gorod::grGorodDblClick);
    // Enter in the edit searches and Enter in the grid chooses, through the base's key handlers.
    new KeyDownFilter(Find_G, [this](int key) { Find_GKeyDown(key); });
    new KeyDownFilter(grGorod, [this](int key) { grGorodKeyDown(key); });
}

TFind_Gorod::~TFind_Gorod()
{
    if (Find_Gorod == this)
        Find_Gorod = nullptr;
}

int TFind_Gorod::PopulationClass(const QVariant &thousands)
{
    // A missing value counts as 0 and so falls in class 1. Example: 250 is not below 250 but is
    // below 1000, giving class 3; 3000 gives 5; 15001 gives -1.
    const double n = roundToStep(thousands.isValid() ? thousands.toDouble() : 0.0, 1);
    if (n < 0 || n > 15000)
        return -1;
    if (n < 100)
        return 1;
    if (n < 250)
        return 2;
    if (n < 1000)
        return 3;
    if (n < 3000)
        return 4;
    return 5;
}

void TFind_Gorod::choose(const platform::Dataset &list)
{
    const int item = PopulationClass(list.fieldByName(QStringLiteral("Naselenie"))->value());
    // -1 is the only result not above 0, so a population out of range leaves the step 3 item as it
    // was. Classes 1 to 5 are used directly as combo indices.
    if (item > 0)
        F_3->Urban->setCurrentIndex(item);
}

// --- regions -------------------------------------------------------------------------

TFind_Zima::TFind_Zima()
    : TFindList({.objectName = QStringLiteral("Find_Zima"),
                 .title = QStringLiteral("Поиск наименования региона России"),
                 .findName = QStringLiteral("Find_R"),
                 .findHint = QStringLiteral("Введите в это поле первые буквы наименования искомого региона"),
                 .findButtonName = QStringLiteral("btFind_R"),
                 .findButtonHint = QStringLiteral("Поиск наименования региона в базе"),
                 .gridName = QStringLiteral("grRegion"),
                 .saveHint = QStringLiteral("Подтвердить выбор наименования региона"),
                 .exitHint = QStringLiteral("Не выбирать наименование региона. Закрыть форму")},
                data::DM ? &data::DM->dsZima : nullptr,
                {column("Oblast", "Наименование региона", 240), column("Months", "Зима от и ... до", 120),
                 column("Koeff", "Надбавка %", 80)},
                QStringLiteral("Oblast"))
{
    // Registers this window as the global region lookup and names the base widgets as the region
    // controls, as the city lookup does.
    Find_Zima = this;
    Find_R = m_find;
    btFind_R = m_findButton;
    grRegion = m_grid;
    platform::connectHandler(btFind_R, &QToolButton::clicked, this, &TFind_Zima::btFind_RClick);
    platform::connectHandler(grRegion, &QAbstractItemView::doubleClicked, this, &TFind_Zima::grRegionDblClick);
    new KeyDownFilter(Find_R, [this](int key) { Find_RKeyDown(key); });
    new KeyDownFilter(grRegion, [this](int key) { grRegionKeyDown(key); });
}

TFind_Zima::~TFind_Zima()
{
    if (Find_Zima == this)
        Find_Zima = nullptr;
}

void TFind_Zima::choose(const platform::Dataset &list)
{
    // The two-digit surcharge edit takes a whole number up to 99; another value would be
    // cut to what the edit holds, so it is not written.
    const QVariant koeff = list.fieldByName(QStringLiteral("Koeff"))->value();
    // A null surcharge empties the edit, whereas a value that cannot be used leaves the edit
    // unchanged.
    if (!koeff.isValid()) {
        F_4->Nadbavka->clear();
        return;
    }
    const double surcharge = koeff.toDouble();
    // Example: 15 is written as the text of 15, while 12.5 or 120 are skipped and the edit keeps
    // its earlier text.
    if (surcharge >= 0 && surcharge <= 99 && surcharge == std::trunc(surcharge))
        F_4->Nadbavka->setText(platform::formatGeneral(surcharge));
}

} // namespace fuel
