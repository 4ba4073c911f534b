/*
 * Runs the analysis reports of the journal and the service log. Each menu handler looks up its row
 * in a fixed table (template file, source table, sort fields, and the one item the report is
 * narrowed to), and RunAnalysisReport drives the run. The run commits typed dates and asks the
 * filter dialog for a car, driver or client where the row needs one. It then loads the template
 * and builds a filter from the period box and that item. It applies sort and filter to the chosen
 * source, links car and client copies to the waybill rows and shows the report, then drops the
 * links and restores the sort and filter.
 */
#include "desk/analiz.h"

#include "data/dm.h"
#include "data/loadreport.h"
#include "data/recordhelpers.h"
#include "data/settings.h"
#include "desk/askanaliz.h"
#include "desk/reportfunctions.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/dbcontrols.h"

#include <QDateEdit>
#include <QRadioButton>

namespace {

using Table = AnalysisReport::Table;
using Item = AnalysisReport::Item;

// Each row pairs a handler name with its report. The 1 and 2 handlers of a menu share template and
// sort fields and differ only in the item, where None means every car, driver or client. Only the
// TO rows read the service log. Sort fields are separated by semicolons.
const QList<AnalysisReport> kReports = {
    {u"repPutListClick", u"Reports\\analiz_Car_putev.fr3", Table::Journal, u"N_Car_List", Item::None},
    {u"itmCar1Click", u"Reports\\analiz_Car.fr3", Table::Journal, u"Gos_N;N_Car_List", Item::None},
    {u"itmCar2Click", u"Reports\\analiz_Car.fr3", Table::Journal, u"Gos_N;N_Car_List", Item::Car},
    {u"itmFuel1Click", u"Reports\\analiz_Car_fuel.fr3", Table::Journal, u"Gos_N;N_Car_List", Item::None},
    {u"itmFuel2Click", u"Reports\\analiz_Car_fuel.fr3", Table::Journal, u"Gos_N;N_Car_List", Item::Car},
    {u"itmDriver1Click", u"Reports\\analiz_Car_driver.fr3", Table::Journal, u"Voditel;N_Car_List", Item::None},
    {u"itmDriver2Click", u"Reports\\analiz_Car_driver.fr3", Table::Journal, u"Voditel;N_Car_List", Item::Driver},
    {u"itmClient1Click", u"Reports\\analiz_Car_client.fr3", Table::Journal, u"Kod_zakaz;N_Car_List", Item::None},
    {u"itmClient2Click", u"Reports\\analiz_Car_client.fr3", Table::Journal, u"Kod_zakaz;N_Car_List", Item::Client},
    {u"itmTO1Click", u"Reports\\analiz_TO.fr3", Table::ServiceLog, u"Date;Gos_N", Item::None},
    {u"itmTO2Click", u"Reports\\analiz_TO.fr3", Table::ServiceLog, u"Date;Gos_N", Item::Car},
    {u"itmTarif1Click", u"Reports\\analiz_Car_tarif.fr3", Table::Journal, u"Voditel;N_Car_List", Item::None},
    {u"itmTarif2Click", u"Reports\\analiz_Car_tarif.fr3", Table::Journal, u"Voditel;N_Car_List", Item::Driver},
};

// The item conditions as they stand alone and after a period.
QString itemCondition(Item item, bool afterPeriod)
{
    // The joining " and " is added only when a period condition already stands before the item
    // condition; the caller appends the quoted value right after the returned text.
    const QString prefix = afterPeriod ? QStringLiteral(" and ") : QString();
    switch (item) {
    case Item::Car: return prefix + QStringLiteral("Gos_N =");
    case Item::Driver: return prefix + QStringLiteral("Voditel =");
    case Item::Client: return prefix + QStringLiteral("Kod_zakaz = ");
    case Item::None: break;
    }
    return QString();
}

} // namespace

const QList<AnalysisReport> &analysisReports()
{
    return kReports;
}

// Linear search by handler name. The name must be in the table, because a missing one reaches
// Q_UNREACHABLE. Each click handler below passes its own function name.
const AnalysisReport &analysisReport(QStringView handler)
{
    for (const AnalysisReport &r : kReports)
        if (handler == QStringView(r.handler))
            return r;
    Q_UNREACHABLE();
}

// The period counts only when both dates are given, on Date_Car_List for the journal and Date for
// the service log. Example, a journal report with Item::Car, dates d1, d2 and item A1:
// Date_Car_List>=q(d1) and Date_Car_List<=q(d2) and Gos_N =q(A1), where q is quotedFilterValue of
// the short date text or the item. With no dates it gives Gos_N =q(A1). A None report with no
// dates gives an empty filter.
QString analysisFilter(const AnalysisReport &report, const QDate *from, const QDate *to, const QString &item)
{
    QString filter;
    if (from && to) {
        const QString field = report.table == Table::Journal ? QStringLiteral("Date_Car_List") : QStringLiteral("Date");
        filter = field + QStringLiteral(">=") + data::quotedFilterValue(platform::shortDateText(*from)) + QStringLiteral(" and ") + field
            + QStringLiteral("<=") + data::quotedFilterValue(platform::shortDateText(*to));
    }
    if (report.item != Item::None)
        filter += itemCondition(report.item, !filter.isEmpty()) + data::quotedFilterValue(item);
    return filter;
}

void TfrmAnaliz::repPutListClick() { RunAnalysisReport(analysisReport(u"repPutListClick")); }
void TfrmAnaliz::itmCar1Click() { RunAnalysisReport(analysisReport(u"itmCar1Click")); }
void TfrmAnaliz::itmCar2Click() { RunAnalysisReport(analysisReport(u"itmCar2Click")); }
void TfrmAnaliz::itmFuel1Click() { RunAnalysisReport(analysisReport(u"itmFuel1Click")); }
void TfrmAnaliz::itmFuel2Click() { RunAnalysisReport(analysisReport(u"itmFuel2Click")); }
void TfrmAnaliz::itmDriver1Click() { RunAnalysisReport(analysisReport(u"itmDriver1Click")); }
void TfrmAnaliz::itmDriver2Click() { RunAnalysisReport(analysisReport(u"itmDriver2Click")); }
void TfrmAnaliz::itmClient1Click() { RunAnalysisReport(analysisReport(u"itmClient1Click")); }
void TfrmAnaliz::itmClient2Click() { RunAnalysisReport(analysisReport(u"itmClient2Click")); }
void TfrmAnaliz::itmTO1Click() { RunAnalysisReport(analysisReport(u"itmTO1Click")); }
void TfrmAnaliz::itmTO2Click() { RunAnalysisReport(analysisReport(u"itmTO2Click")); }
void TfrmAnaliz::itmTarif1Click() { RunAnalysisReport(analysisReport(u"itmTarif1Click")); }
void TfrmAnaliz::itmTarif2Click() { RunAnalysisReport(analysisReport(u"itmTarif2Click")); }

// The button faces run the first item of their menu.
void TfrmAnaliz::repCarClick() { itmCar1Click(); }
void TfrmAnaliz::repFuelClick() { itmFuel1Click(); }
void TfrmAnaliz::repDriverClick() { itmDriver1Click(); }
void TfrmAnaliz::repClientClick() { itmClient1Click(); }
void TfrmAnaliz::repTOClick() { itmTO1Click(); }
void TfrmAnaliz::repTarifClick() { itmTarif1Click(); }

// True lets the report run. None needs no choice and returns true with value untouched. The
// dialog's result is not read: however it closes, the box's text is taken, and an empty text stops
// the report. A client name is turned into its code. A name the clients table lacks gives an empty
// value and so false.
bool TfrmAnaliz::chooseItem(AnalysisReport::Item item, QString *value)
{
    TfrmAskAnaliz *ask = frmAskAnaliz;
    platform::LookupCombo *combo = nullptr;
    QWidget *panel = nullptr;
    switch (item) {
    case Item::Car: combo = ask->Gos_N_Combo; panel = ask->Panel_N_Car; break;
    case Item::Driver: combo = ask->Driver_Combo; panel = ask->Panel_Driver; break;
    case Item::Client: combo = ask->Client_Combo; panel = ask->Panel_Client; break;
    case Item::None: return true;
    }
    // The dialog's closing hides every panel again, so each use shows only this one.
    ask->ShowPanel(panel);
    ask->ShowModal();
    *value = combo->text();
    if (!value->isEmpty() && item == Item::Client) {
        // The code of the client named in the box, whatever row the clients table is on now.
        const QVariant code = data::DM->clFirma.lookup(QStringLiteral("Name_firma"), {*value}, QStringLiteral("kod_zakaz"));
        *value = code.isNull() ? QString() : code.toString();
    }
    return !value->isEmpty();
}

// With on, copies of the cars and clients tables are loaded anew and each is tied to the journal
// source through a field pair, so the report can read the car and client of each waybill row. Off,
// or no data module, unties both and loads nothing.
void TfrmAnaliz::linkWaybillRows(bool on)
{
    data::TDM *dm = data::DM;
    if (!on || !dm) {
        m_waybillCar.setMasterSource(nullptr, QString(), QString());
        m_waybillClient.setMasterSource(nullptr, QString(), QString());
        return;
    }
    m_waybillCar.loadFromPacket(dm->clCars.toPacket());
    m_waybillClient.loadFromPacket(dm->clFirma.toPacket());
    m_waybillCar.setMasterSource(&dm->dsPutevki, QStringLiteral("Gos_N"), QStringLiteral("Gos_N"));
    m_waybillClient.setMasterSource(&dm->dsPutevki, QStringLiteral("kod_zakaz"), QStringLiteral("kod_zakaz"));
}

// Every step that can refuse (dates, item choice, template) comes before any change to the data
// source, so an early return leaves the source's sort and filter as they were.
void TfrmAnaliz::RunAnalysisReport(const AnalysisReport &report)
{
    // A date still being typed is taken first (a report button takes no focus); a refused
    // one stops the report.
    for (QDateEdit *date : {Date_1, Date_2})
        if (auto *typed = qobject_cast<platform::DateEdit *>(date); typed && !typed->commitText())
            return;
    QString item;
    if (!chooseItem(report.item, &item))
        return;
    if (!data::LoadReportFile(&frxReport2, QString::fromUtf16(report.templateFile)))
        return;
    desk::ApplyPrintPrecision(&frxReport2, QStringLiteral("Probeg"));

    data::TDM *dm = data::DM;
    data::TSort_and_Filter sort;
    sort.setDataSource(report.table == Table::Journal ? &dm->dsPutevki : &dm->dsTO);
    sort.setSortFields(QString::fromUtf16(report.sortFields));
    // With no settings object, the setting's default decides whether the support memo is printed.
    const bool explanations = AppIni ? data::readSetting(*AppIni, data::settings::PrintExplanations)
                                     : data::settings::PrintExplanations.def;
    if (!explanations)
        if (platform::ReportComponent *support = frxReport2.findObject(QStringLiteral("MemSupport")))
            support->setVisible(false);
    // Unchecked, the dates take no part and only the item condition filters.
    if (chPreiod->isChecked()) {
        const QDate from = Date_1->date();
        const QDate to = Date_2->date();
        sort.setFilterText(analysisFilter(report, &from, &to, item));
        if (platform::MemoView *period = frxReport2.findMemo(QStringLiteral("memPeriod")))
            period->setText(QStringLiteral("за период с %1 г. по %2 г.")
                                .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))));
    } else {
        sort.setFilterText(analysisFilter(report, nullptr, nullptr, item));
    }

    if (const platform::MemoView *title = frxReport2.findMemo(QStringLiteral("mTitle")))
        frxReport2.setDocumentName(title->text().simplified());

    // The waybill links exist only while the report is shown. RestoreSortFilter comes last, after
    // the links are dropped, so the source gets back its own sort and filter.
    sort.ApplySortFilter();
    linkWaybillRows(true);
    frxReport2.showReport();
    linkWaybillRows(false);
    sort.RestoreSortFilter();
}
