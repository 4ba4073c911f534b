#pragma once

#include "platform/report/report.h"
#include "platform/report/reportdatasets.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace data {
class TDM;
}

namespace platform {
class DataGrid;
class DataSource;
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBMemo;
class Dataset;
class RichView;
} // namespace platform

namespace desk {

class ReferencePicker;

// A control of the waybill page and the field of the current row it edits.
struct PageBinding {
    const char *control;                       // object name
    platform::DataSource data::TDM::*source;   // data source of the table
    const char *field;
    // The caption of the control's label, by which it is announced; for a control
    // without a label of its own, the name it is announced by.
    const char *caption;
};

// A drop-down column of a lookup control of the page.
struct PageListColumn {
    const char *field;
    const char *title;
};

// The list a lookup control of the page offers: rows of a table, their key and the field
// shown; drop-down columns where the list shows more than the shown field.
struct PageList {
    const char *control;
    platform::DataSource data::TDM::*source;
    const char *keyField;
    const char *shownField;
    PageListColumn columns[2];
};

} // namespace desk

// The waybill page: one waybill of the journal with its tasks, petrol row and gas row,
// shown without blocking the program. It works on the current rows of the data module's
// tables and holds no data of its own.
class TCarPage : public QWidget {
    Q_OBJECT
public:
    explicit TCarPage(data::TDM *dm, QWidget *parent = nullptr);
    ~TCarPage() override;

    // The layout as data: which control edits which field, and the lists of the lookups.
    static std::span<const desk::PageBinding> Bindings();
    static std::span<const desk::PageList> Lists();

    // The reference books, for the pick buttons; none: the buttons do nothing.
    void setReferencePicker(desk::ReferencePicker *picker) { m_picker = picker; }
    // Opens the correction questionnaire for a car make and a waybill number; none: the
    // correction button does nothing.
    void setQuestionnaireHook(std::function<void(const QString &carMake, const QString &waybillNumber)> hook)
    {
        m_questionnaire = std::move(hook);
    }

    // --- top strip ------------------------------------------------------------------
    QFrame *Panel_Top = nullptr;
    platform::DBEdit *N_put_list = nullptr;
    platform::DBEdit *ser_put_list = nullptr;
    platform::DBLookupCombo *Firma_Combo = nullptr;

    // --- middle strip ---------------------------------------------------------------
    QFrame *Panel_Middle = nullptr;
    QFrame *Panel_Period = nullptr;
    QRadioButton *Period_No = nullptr;
    QRadioButton *Period_Yes = nullptr;
    QFrame *Panel_Time = nullptr;
    platform::DBDateEdit *DatTim_viezd = nullptr;
    platform::DBDateEdit *DatTim_vozvr = nullptr;
    platform::DBLookupCombo *TimeViezd = nullptr;
    platform::DBLookupCombo *TimeVozvrat = nullptr;
    platform::DBCheckBox *Flag_vozvrat = nullptr;
    QFrame *Panel_4asov = nullptr;
    platform::DBEdit *dbTime_reis = nullptr;
    QFrame *Panel_Obed = nullptr;
    platform::DBCheckBox *Flag_supper = nullptr;
    platform::DBLookupCombo *Begin_supper = nullptr;
    platform::DBLookupCombo *End_supper = nullptr;

    // --- sheets ---------------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    QWidget *Sheet_Viezd = nullptr;    // index 0
    QWidget *Sheet_Zadanie = nullptr;  // index 1
    QWidget *Sheet_RasxTopl = nullptr; // index 2
    QWidget *Sheet_Vozvrat = nullptr;  // index 3

    // Departure: client, car, crew, fuel.
    platform::DBLookupCombo *Whom = nullptr;
    QToolButton *btFind_Client = nullptr;
    platform::DBEdit *btRasporaz = nullptr;
    platform::DBLookupCombo *Gos_N_Combo = nullptr;
    QToolButton *btFind_Avto = nullptr;
    platform::DBEdit *dbSpid_Viezd = nullptr;
    QFrame *panel_Benzin = nullptr;
    platform::DBLookupCombo *Benzin_Combo = nullptr;
    QToolButton *btFind_Fuel = nullptr;
    platform::DBEdit *edList_Benzin = nullptr;
    platform::DBEdit *edVidano_Benzin = nullptr;
    platform::DBEdit *edOst_Benzin = nullptr;
    QFrame *panel_GAZ = nullptr;
    QLabel *lbMarka_Gaza = nullptr;
    platform::DBEdit *edList_Gaz = nullptr;
    platform::DBEdit *edVidano_Gaz = nullptr;
    platform::DBEdit *edOst_Gaz = nullptr;
    QLabel *ErrPereliv = nullptr;
    platform::DBLookupCombo *Vodit_Combo = nullptr;
    QToolButton *btFind_Voditel = nullptr;
    platform::DBLookupCombo *Dispet_Combo = nullptr;
    QToolButton *btFind_Dispet = nullptr;
    platform::DBLookupCombo *Mexanik_Combo = nullptr;
    QToolButton *btFind_Mexan = nullptr;

    // Tasks.
    platform::DataGrid *Grid_Zadanie = nullptr;
    QToolButton *btAdd_Z = nullptr;
    QToolButton *btDel_Z = nullptr;

    // Fuel consumption and its correction.
    platform::DBCheckBox *make_popravka = nullptr;
    platform::DBEdit *ed_Koeff = nullptr;
    QToolButton *btKanistra = nullptr;
    QPushButton *bsSkinButton4 = nullptr;
    platform::RichView *RichView1 = nullptr;

    // Return: odometer, fuel left, the computation, notes, tariff.
    platform::DBEdit *dbSpidVozvr = nullptr;
    platform::DBEdit *ost_benzin_vozvr = nullptr;
    QFrame *Panel_Ostatok_GAZ = nullptr;
    platform::DBEdit *ost_gaz_vozvr = nullptr;
    QFrame *Panel_CountFuel = nullptr;
    QPushButton *btCalcOstFuel = nullptr;
    platform::RichView *RichView = nullptr;
    platform::DBMemo *DBMemo2 = nullptr;
    QGroupBox *Sheet_Tarif = nullptr;
    QRadioButton *chTarif_No = nullptr;
    QRadioButton *chTarif_4as = nullptr;
    QRadioButton *chTarif_km = nullptr;
    QLabel *lbTarif = nullptr;
    platform::DBEdit *edTarif = nullptr;
    QLabel *lbTaksir = nullptr;
    platform::DBLookupCombo *Taksir_Combo = nullptr;
    QToolButton *btTaksir = nullptr;
    QFrame *Ozidaem_pokaz_spidom = nullptr;
    QLabel *SummSpidVozvr1 = nullptr;

    // --- bottom strip ---------------------------------------------------------------
    QFrame *Panel_Bottom = nullptr;
    QPushButton *btPrint = nullptr;
    QToolButton *bsSkinSpeedButton9 = nullptr;

    // The page's report: the waybill on its blank and the correction explanation. The
    // journal's group print and the batch issue print their waybills through it too.
    platform::Report frxReport1;

    // --- printing (carpage_print.cpp) -------------------------------------------------
    // Loads the waybill template of the paper setting and registers the report functions;
    // false when the template could not be loaded (the program has been asked to end).
    bool PrepareWaybillReport();
    // Shows frxReport1, prepared anew, over the journal rows of the filter in the order of
    // the sort fields (either may be empty); the journal's own filter, order and current
    // row come back afterwards. Each printed waybill reads its own car, driver and client.
    // `documentName` names the print job ("Путевой лист 57").
    void ShowWaybills(const QString &sortFields, const QString &filterText, const QString &documentName);
    void btPrintClick();
    void bsSkinButton4Click();

    // --- handlers: layout and lifecycle (carpage.cpp) ---------------------------------
    void FormShow();
    void Period();
    void Period_NoClick();
    void Period_YesClick();
    void Flag_vozvratClick();
    void Flag_supperClick();
    // The departure date written by the user: a one-day waybill returns the same day.
    void DatTim_viezdChange();
    void bsSkinSpeedButton9Click();
    // Saves the settings and the five tables and shows the journal; false when a write
    // failed (the page stays open).
    bool FormClose();
    void bsBusinessSkinForm1ChangeSkinData();

    // --- handlers: the car and the pickers (carpage_car.cpp) --------------------------
    void Gos_N_ComboCloseUp();
    void Benzin_ComboCloseUp();
    void btFind_AvtoClick();
    void btFind_VoditelClick();
    void btFind_DispetClick();
    void btFind_MexanClick();
    void btFind_ClientClick();
    void btTaksirClick();
    void btFind_FuelClick();

    // --- handlers: fuel (carpage_fuel.cpp) --------------------------------------------
    void btCalcOstFuelClick();
    void ost_benzin_vozvrKeyDown();
    void ost_gaz_vozvrKeyDown();
    void make_popravkaClick();
    void Sheet_RasxToplShow();
    void btKanistraClick();
    void CheckOverflow();
    void ost_benzin_vozvrEnter();

    // --- handlers: tasks and distances (carpage_tasks.cpp) ----------------------------
    void btAdd_ZClick();
    void btDel_ZClick();
    void Sheet_ZadanieShow();
    void Grid_ZadanieColumns3EditButtonClick();
    void Grid_ZadanieColumns5EditButtonClick();
    void Grid_ZadanieColumns6UpdateData();
    void Grid_ZadanieKeyDown();

    // --- handlers: Enter through the page (carpage_keys.cpp) --------------------------
    void DatTim_viezdKeyDown();
    void btRasporazKeyDown();
    void WhomKeyDown();
    void Gos_N_ComboKeyDown();
    void dbSpid_ViezdKeyDown();
    void Benzin_ComboKeyDown();
    void edList_BenzinKeyDown();
    void edVidano_BenzinKeyDown();
    void edOst_BenzinKeyDown();
    void edList_GazKeyDown();
    void edVidano_GazKeyDown();
    void edOst_GazKeyDown();
    void Vodit_ComboKeyDown();
    void Dispet_ComboKeyDown();
    void Mexanik_ComboKeyDown();
    void dbSpidVozvrKeyDown();

    // --- handlers: number check, tariff, times, return sheet (carpage_checks.cpp) -----
    void N_put_listExit();
    void chTarif_NoClick();
    void chTarif_4asClick();
    void chTarif_kmClick();
    void TimeViezdExit();
    void TimeVozvratExit();
    void Begin_supperExit();
    void End_supperExit();
    void Sheet_VozvratShow();

    // Showing a hidden page runs FormShow first, as each showing of the page asks.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Fixes the page's size when it is first shown (carpage.cpp).
    void keepSize();
    bool m_sizeKept = false;
    // Construction (carpage_layout.cpp).
    void createControls();
    QWidget *createTopStrip();
    QWidget *createMiddleStrip();
    QWidget *createDepartureSheet();
    QWidget *createTasksSheet();
    QWidget *createFuelSheet();
    QWidget *createReturnSheet();
    QWidget *createBottomStrip();
    void bindControls();
    void connectHandlers();
    // The report's tables and the answers to its functions (carpage_print.cpp).
    void setUpReport();

    // The journal's filter is off while the page is open, so that the waybill stays the
    // current row whatever is changed in it; closing gives the filter back.
    void holdJournalFilter();
    void giveBackJournalFilter();
    // The dates of the waybill: the return date of a one-day waybill is its departure
    // date; a period waybill never returns before it departs (the checks throw AppError).
    void returnFollowsDeparture();
    // Before the waybill is saved or printed: the one-day return date put right, a period
    // waybill that returns before it departs refused.
    void checkWaybillDates();
    void checkDeparture(const QDate &departure);
    void checkReturn(const QDate &returnDate);

    // Makes the page's car the current row of clCars (found by its number, whatever the
    // letter case); false when the page has no car or the list has no such car.
    bool locateCar();
    // The current car of clCars runs on gas: the flag set and a gas kind given.
    bool gasCar() const;
    // The gas panels shown, with the gas kind of the current car, or hidden.
    void setGasPanels(bool shown);
    // Before the open page posts its gas row: the row names the gas kind of the page's gas
    // car and, when it has no code, the code of that kind in the fuel list.
    void nameGasRow();
    // A fuel row for the waybill when it has none, posted at once.
    void addFuelRowIfMissing(platform::DataSource &fuel);
    void pick(int mode);
    // The correction box (make_popravkaClick); fromClick: the user has just clicked it.
    void applyCorrectionBox(bool fromClick);
    void explainNoCorrection(const QString &reason);
    // The reverse computation for petrol (0) or gas (1).
    void explainTypedRemaining(int useGaz);
    // Writes the "no car" message and its four lines into the explanation.
    void reportNoCar();
    // An error in the data module's box, with one OK button.
    void showError(const QString &text);
    // The overflow text of a fuel row against a capacity of the current car.
    QString overflowText(platform::Dataset &fuel, const char *capacity, int useGaz);
    // The number of the current task; 0 when the waybill has none.
    int taskKey() const;
    // The current task's distance is empty or 0: the distance table did not know it.
    bool distanceUnknown() const;
    // Picks a place of the current task from the reference books and reads its distance.
    void pickPlace(int mode);
    // Another waybill of the journal has the number; an empty number is reported.
    bool numberTaken(const QString &number);
    // Shows the tariff's value and clerk unless there is no tariff, and records its kind.
    void setTariffKind(int kind);

    data::TDM *m_dm;
    platform::ReportDatasets m_reportDatasets;
    desk::ReferencePicker *m_picker = nullptr;
    struct JournalFilter {
        bool on;
        QString text;
    };
    std::optional<JournalFilter> m_journalFilter;
    std::function<void(const QString &, const QString &)> m_questionnaire;
};

// The waybill page of the run; set by its constructor, cleared by its destructor.
extern TCarPage *CarPage;
