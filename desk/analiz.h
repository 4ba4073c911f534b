#pragma once

#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportdatasets.h"

#include <QDate>
#include <QWidget>

class QAction;
class QDateEdit;
class QRadioButton;
class QToolButton;

// One of the thirteen analysis reports: its template, the table it filters and sorts,
// the sort fields and the one item a report may be narrowed to.
struct AnalysisReport {
    enum class Table { Journal, ServiceLog };
    enum class Item { None, Car, Driver, Client };
    const char16_t *handler;
    const char16_t *templateFile; // relative to the program folder
    Table table;
    const char16_t *sortFields;
    Item item;
};

// The thirteen, in the order of the window's handlers.
const QList<AnalysisReport> &analysisReports();
const AnalysisReport &analysisReport(QStringView handler);

// The filter of a report: the period (when given) and the item condition, each value in
// single quotes with a quote inside doubled.
QString analysisFilter(const AnalysisReport &report, const QDate *from, const QDate *to, const QString &item);

// "Анализ работы автомобилей": the analysis reports over the journal and the service log.
// The journal hides itself and shows this window; closing it shows the journal.
class TfrmAnaliz : public QWidget {
    Q_OBJECT
public:
    // Created after the data module, whose tables the reports read.
    explicit TfrmAnaliz(QWidget *parent = nullptr);
    ~TfrmAnaliz() override;

    QRadioButton *chAll = nullptr;
    QRadioButton *chPreiod = nullptr;
    QWidget *Panel_Period = nullptr;
    QDateEdit *Date_1 = nullptr;
    QDateEdit *Date_2 = nullptr;
    QToolButton *repPutList = nullptr;
    QToolButton *repCar = nullptr;
    QToolButton *repFuel = nullptr;
    QToolButton *repDriver = nullptr;
    QToolButton *repClient = nullptr;
    QToolButton *repTO = nullptr;
    QToolButton *repTarif = nullptr;
    QToolButton *btExit = nullptr;
    QAction *itmCar1 = nullptr;
    QAction *itmCar2 = nullptr;
    QAction *itmFuel1 = nullptr;
    QAction *itmFuel2 = nullptr;
    QAction *itmDriver1 = nullptr;
    QAction *itmDriver2 = nullptr;
    QAction *itmClient1 = nullptr;
    QAction *itmClient2 = nullptr;
    QAction *itmTO1 = nullptr;
    QAction *itmTO2 = nullptr;
    QAction *itmTarif1 = nullptr;
    QAction *itmTarif2 = nullptr;

    // The report object of the window, also used by the journal's print of its list.
    platform::Report frxReport2;

    // --- handlers -----------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void chAllClick();
    void FormClose();
    void btExitClick();

    void repPutListClick();
    void repCarClick();
    void repFuelClick();
    void repDriverClick();
    void repClientClick();
    void repTOClick();
    void repTarifClick();
    void itmCar1Click();
    void itmCar2Click();
    void itmFuel1Click();
    void itmFuel2Click();
    void itmDriver1Click();
    void itmDriver2Click();
    void itmClient1Click();
    void itmClient2Click();
    void itmTO1Click();
    void itmTO2Click();
    void itmTarif1Click();
    void itmTarif2Click();

    // The steps every report handler runs.
    void RunAnalysisReport(const AnalysisReport &report);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void createControls();
    QToolButton *reportButton(const QString &name, const QString &hint, const QString &glyph, const QColor &colour);
    QAction *menuItem(QToolButton *button, const QString &name, const QString &caption, void (TfrmAnaliz::*handler)());
    // The chosen item's value; false when the choice is empty (nothing is printed).
    bool chooseItem(AnalysisReport::Item item, QString *value);
    // The waybill's car and client, following the journal's current row while a report runs.
    void linkWaybillRows(bool on);

    platform::ReportDatasets m_datasets;
    platform::Dataset m_waybillCar{QStringLiteral("WaybillCar")};
    platform::Dataset m_waybillClient{QStringLiteral("WaybillClient")};
};

// The analysis window of the run; set by its constructor, cleared by its destructor.
extern TfrmAnaliz *frmAnaliz;
