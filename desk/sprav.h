#pragma once

#include "desk/referencepicker.h"

#include <QDialog>
#include <QList>
#include <QMap>

#include <span>

class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace data {
class TDM;
}

namespace platform {
class ControlEvents;
class DataGrid;
class DataSource;
class Dataset;
class DBComboBox;
class DBEdit;
struct CellParams;
} // namespace platform

namespace desk {

// One page of the reference books: its sheet, grid and table, the button that shows it,
// and how rows are added and deleted.
struct SpravPage {
    const char *sheet;
    const char *caption;
    const char *grid;
    platform::DataSource data::TDM::*source;
    const char *button;
    const char *buttonCaption;
    const char *keyField;       // numbered key of an added row; nullptr: none
    const char *firstField;     // the column an added row is typed into first
    bool readOnlyWhenEmpty;     // an empty table is not typed into
    const char *deleteQuestion;
    // Hints of the add and delete buttons, the find box and the find button.
    const char *addHint;
    const char *deleteHint;
    const char *findHint;
    const char *findButtonHint;
};

} // namespace desk

// The reference books: cars, drivers, employees, fuel brands, client firms and places,
// each on a page with its editable grid. Always shown modally: from the journal to keep
// the tables, or by another window to pick a row (PickMode), which the books hand over
// when they close.
class TSprav : public QDialog, public desk::ReferencePicker {
    Q_OBJECT
public:
    enum Page { PageCars, PageDrivers, PageEmployees, PageFuel, PageClients, PagePlaces };

    explicit TSprav(data::TDM *dm, QWidget *parent = nullptr);
    ~TSprav() override;

    static std::span<const desk::SpravPage> Pages();

    int PickMode() const { return m_pickMode; }
    void setPickMode(int mode) { m_pickMode = mode; }
    void ShowModal();

    // ReferencePicker: the mode set, the books shown modally.
    void setPickReceiver(int mode, Receiver receiver) override;
    void pick(int mode) override;

    // The page a mode opens on; -1: the page active last.
    static int PageOfMode(int mode);

    // --- controls -------------------------------------------------------------------
    QLineEdit *Find_A = nullptr;
    QToolButton *btFind_A = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *Sheet_Avto = nullptr;
    QWidget *Sheet_Driver = nullptr;
    QWidget *Sheet_Sotr = nullptr;
    QWidget *Sheet_Fuel = nullptr;
    QWidget *Sheet_Client = nullptr;
    QWidget *bSheet_Map = nullptr;
    platform::DataGrid *Grid_Avto = nullptr;
    platform::DataGrid *Grid_Driver = nullptr;
    platform::DataGrid *Grid_Dispet = nullptr;
    platform::DataGrid *Grid_Fuel = nullptr;
    platform::DataGrid *Grid_Firma = nullptr;
    platform::DataGrid *Grid_Map = nullptr;
    QGroupBox *gbKarta = nullptr;
    platform::DBComboBox *cbVidL_kart = nullptr;
    platform::DBEdit *edReg_N_kart = nullptr;
    platform::DBEdit *edSer_Kart = nullptr;
    platform::DBEdit *edN_Kart = nullptr;
    QPushButton *btAvto = nullptr;
    QPushButton *btDriver = nullptr;
    QPushButton *btSotr = nullptr;
    QPushButton *btFuel = nullptr;
    QPushButton *btClient = nullptr;
    QPushButton *btMap = nullptr;
    QPushButton *btCloseForm = nullptr;
    QToolButton *btAdd = nullptr;
    QToolButton *btDel = nullptr;

    // The grid, sheet and button of a page, in page order.
    QList<platform::DataGrid *> grids() const;
    QList<QWidget *> sheets() const;
    QList<QPushButton *> pageButtons() const;

    // --- handlers: showing, closing, pages, hints, find (sprav.cpp) -------------------
    void FormShow();
    // Posts the grids being edited and the new numbered rows typed into (drops those left
    // untouched; a place named as another goes with its message), hands the row over by
    // the mode and shows the caller; PickMode back to 0. Throws when a row cannot be
    // posted (the books stay open).
    void FormClose();
    void btAvtoClick();
    void btDriverClick();
    void btSotrClick();
    void btFuelClick();
    void btClientClick();
    void btMapClick();
    void btCloseFormClick();
    void Sheet_AvtoShow();
    void Sheet_DriverShow();
    void Sheet_SotrShow();
    void Sheet_FuelShow();
    void Sheet_ClientShow();
    void bSheet_MapShow();
    void btAddMouseEnter();
    void btDelMouseEnter();
    void Find_AMouseEnter();
    void btFind_AMouseEnter();
    void btFind_AClick();
    void Find_AKeyDown();
    void Grid_AvtoDblClick();
    void Grid_DriverDblClick();
    void Grid_DispetDblClick();
    void Grid_FuelDblClick();
    void Grid_FirmaDblClick();
    void Grid_MapDblClick();
    void bsBusinessSkinForm1ChangeSkinData();

    // --- handlers: adding, deleting, keys, gas columns (sprav_edit.cpp) ---------------
    void btAddClick();
    void btDelClick();
    // The grids' keys; true when the key was handled (or swallowed).
    void Grid_AvtoKeyDown();
    void Grid_DriverKeyDown();
    void Grid_DispetKeyDown();
    void Grid_FuelKeyDown();
    void Grid_FirmaKeyDown();
    void Grid_MapKeyDown();
    void cbVidL_kartKeyDown();
    void edReg_N_kartKeyDown();
    void edSer_KartKeyDown();
    void edN_KartKeyDown();
    void Grid_AvtoColumns8EditButtonClick();
    void Grid_AvtoColumns8GetCellParams(int row, platform::CellParams &params);
    void Grid_AvtoColumns9GetCellParams(int row, platform::CellParams &params);
    void Grid_AvtoColumns10GetCellParams(int row, platform::CellParams &params);

    // Showing the hidden books runs FormShow first.
    void setVisible(bool visible) override;

protected:
    // Every close runs FormClose; a close it refused leaves the books open.
    void done(int result) override;
    // Escape and Enter do not close the books.
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Construction (sprav_layout.cpp).
    void createControls();
    QWidget *createPage(int page);
    QWidget *createCardGroup();
    QWidget *createRightPanel();
    void connectHandlers();
    // The hand-over to the waybill page (sprav_pick.cpp).
    void receiveOnWaybillPage();

    int activePage() const;
    platform::Dataset &tableOf(int page) const;
    // A sheet shown: the find box emptied, the focus on the page's button.
    void sheetShown(int page);
    // A double click: the books close in a pick mode.
    void closeOnPick();
    // The grid and, for the cars, the licence card read-only or editable.
    void setPageReadOnly(int page, bool readOnly);
    // Adds a row on the page (btAddClick on that page): the new row is current, with
    // the page's first field as the current column, whatever column was current.
    void addRow(int page);
    // A key violation while adding, from the places' unique names: the message; a row
    // being inserted goes, a row being edited gets its old values back.
    void dropRefusedPlace();
    // Enter moves one column right; in `lastField` (any column when none) it adds a row.
    // Up and Down are swallowed. In a pick mode the keys of pickKey instead.
    void gridKey(int page, const char *lastField);
    // A grid's key in a pick mode: the arrows move along the rows, Enter picks the row.
    void pickKey(platform::ControlEvents *key);
    // In a pick mode: the grid of the active page takes the focus.
    void focusPickGrid();
    // Silver and read-only gas cells of a car without gas.
    void gasCell(int row, platform::CellParams &params);

    data::TDM *m_dm;
    int m_pickMode = 0;
    QMap<int, Receiver> m_receivers;
};

// The reference books of the run; set by their constructor, cleared by their destructor.
extern TSprav *Sprav;
