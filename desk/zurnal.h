#pragma once

#include "data/dm.h"
#include "platform/skin/skinfolderdialog.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;
class QToolButton;
class TMenuButton;
class TMyCalendar;

namespace data {
class TCDS_copy;
}

namespace platform {
class DataGrid;
class SingleInstance;
} // namespace platform

// The journal of waybills, the main window of Kelvoran. It is created before the data
// module, so its creation touches no table; the start-up attaches it to the module.
class TZurnal : public QMainWindow {
    Q_OBJECT
public:
    explicit TZurnal(QWidget *parent = nullptr);
    ~TZurnal() override;

    // Binds the grid to the journal table and its filter lists to the drivers and cars,
    // follows the colour scheme and the tray icon of the module.
    void AttachDataModule(data::TDM *dm);

    // True in a copy that found another copy running: it shows nothing and ends.
    bool IsSecondCopy() const { return m_secondCopy; }
    // Name of the single-instance guard.
    const QString &InstanceAtomName() const { return m_instanceAtomName; }

    // Shows the tip of the day; run at most once, on the first activation.
    void setTipOfDayHook(std::function<void()> hook) { m_tipOfDay = std::move(hook); }

    // --- controls -------------------------------------------------------------------
    QToolButton *btSpravo4n = nullptr;
    QToolButton *btTO = nullptr;
    QToolButton *btAnaliz = nullptr;
    QToolButton *btArxiv = nullptr;
    TMyCalendar *MyCalendar1 = nullptr;
    QToolButton *bsSkinButton2 = nullptr;
    TMenuButton *btAdd = nullptr;
    TMenuButton *btChange = nullptr;
    TMenuButton *btPrn_Lst = nullptr;
    QToolButton *btExit = nullptr;
    QLineEdit *Find_A = nullptr;
    QToolButton *btFind_A = nullptr;
    platform::DataGrid *Grid_Zurnal = nullptr;
    QAction *Edit_PL = nullptr;

    // --- main menu ------------------------------------------------------------------
    QMenu *mnuProgram = nullptr;
    QAction *mnuSpravo4n = nullptr;
    QAction *mnuTO = nullptr;
    QAction *mnuAnaliz = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuService = nullptr;
    QAction *mnuArxiv = nullptr;
    QAction *mnuImport = nullptr;
    QMenu *mnuSettings = nullptr;
    QAction *mnuSelectSkin = nullptr;
    QMenu *mnuPower = nullptr;
    QAction *mnuPower_0 = nullptr;
    QAction *mnuPower_1 = nullptr;
    QAction *mnuPower_2 = nullptr;
    QAction *mnuPower_3 = nullptr;
    QAction *mnuPower_4 = nullptr;
    QMenu *mnuPrint = nullptr;
    QAction *mnuPrint_A5 = nullptr;
    QAction *mnuPrint_A4 = nullptr;
    QAction *mnuPrint_P = nullptr;
    QMenu *mnuPeriodArxiv = nullptr;
    QAction *mnuPeriodArxiv_5 = nullptr;
    QAction *mnuPeriodArxiv_10 = nullptr;
    QAction *mnuPeriodArxiv_20 = nullptr;
    QMenu *mnuShowHide = nullptr;
    QAction *mnuShowHide_Podskaz = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;

    platform::SkinFolderDialog bsSelectSkinsFromFoldersDialog1;

    // --- handlers -------------------------------------------------------------------
    void EnsureSingleInstance();
    void FormActivate();
    // Writes the tables; false when a write failed and the window stays open.
    bool FormClose();
    void FormDestroy();

    // Open the work windows (filled in with those windows).
    void btSpravo4nClick();
    void btTOClick();
    void btAnalizClick();
    // The maintenance window on its save page, or on its import page.
    void btArxivClick();
    void mnuImportClick();
    void mnuAboutClick();
    // Act by the caption of the selected item of each menu button.
    void btAddClick();
    void btChangeClick();
    void btPrn_LstClick();
    void Grid_ZurnalDblClick();
    // Enter and F2 on a row open it as "ИЗМЕНИТЬ" does, Insert adds a waybill as
    // "ДОБАВИТЬ" does.
    void Grid_ZurnalKeyDown();
    void Edit_PLExecute();

    void btExitClick();
    void MyCalendar1Click();
    void bsSkinButton1Click();
    void btFind_AClick();

    void mnuSelectSkinClick();
    void mnuPowerClick();
    void mnuPrintClick();
    void mnuPeriodArxivClick();
    void mnuPower_0Click();
    void mnuPower_1Click();
    void mnuPower_2Click();
    void mnuPower_3Click();
    void mnuPower_4Click();
    void mnuPrint_A5Click();
    void mnuPrint_A4Click();
    void mnuPrint_PClick();
    void mnuPeriodArxiv_5Click();
    void mnuPeriodArxiv_10Click();
    void mnuPeriodArxiv_20Click();
    void mnuShowHide_PodskazClick();
    void bsBusinessSkinZurnalChangeSkinData();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    void createMenus();
    void createControls();
    double columnScale() const;
    void comeToFront();
    // Puts the filter of the filter cells in force when the journal's table has another.
    void followFilterCells();
    void writePrecision(QAction *item, int digits);
    void writeArchivePeriod(QAction *item, int days);
    // "ДОБАВИТЬ": a new waybill with the next number, opened on its page.
    void addWaybill();
    // Hides the journal and shows the maintenance window on the page.
    void openMaintenance(int page);
    // The two items of btPrn_Lst (zurnal_print.cpp): the waybills of a period on their
    // blank, and the list of the whole journal.
    void printWaybillsOfPeriod();
    void printJournal();

    QActionGroup *m_powerGroup = nullptr;
    QActionGroup *m_printGroup = nullptr;
    QActionGroup *m_periodGroup = nullptr;
    QPointer<data::TDM> m_dm;
    platform::SingleInstance *m_instance = nullptr;
    QString m_instanceAtomName;
    bool m_secondCopy = false;
    bool m_firstActivation = true;
    bool m_destroyed = false;
    bool m_colouredShown = false;
    QRect m_place; // the geometry the journal had when last hidden
    std::function<void()> m_tipOfDay;
};

// The journal window of the run; set by its constructor, cleared by its destructor.
extern TZurnal *Zurnal;

// Writes the working and lunch times of the settings into the current journal row, which
// is being edited or inserted; an empty setting gives the default time.
void FillDefaultTimes();

// Sets a record helper on the journal: each new row gets the next key and the next
// waybill number.
void setUpWaybillCopy(data::TCDS_copy &helper, data::TDM &dm);
