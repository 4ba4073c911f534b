// The journal's printing: the waybills of a period on their blank, and the journal list.
#include "desk/zurnal.h"

#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/menubutton.h"

#include "data/loadreport.h"
#include "data/recordhelpers.h"
#include "data/settings.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"

#include <QDateEdit>

void TZurnal::btPrn_LstClick()
{
    if (!m_dm)
        return;
    const QString item = btPrn_Lst->selectedCaption();
    if (item == u"ПЕЧАТЬ")
        printWaybillsOfPeriod();
    else if (item == u"ЖУРНАЛ")
        printJournal();
}

// Nothing is printed unless both the period dialog and the car page exist.
void TZurnal::printWaybillsOfPeriod()
{
    if (!frmAskAnaliz || !CarPage)
        return;
    // The dialog cannot be cancelled; its closing hides the panel again.
    frmAskAnaliz->ShowPanel(frmAskAnaliz->Panel_Period);
    // The call blocks until the dialog closes, so the two dates read next are the ones left in it.
    frmAskAnaliz->ShowModal();
    const QDate from = frmAskAnaliz->Date_1->date();
    const QDate to = frmAskAnaliz->Date_2->date();

    // The waybill table is written before the car page prepares its report.
    m_dm->WriteTables({&m_dm->clPutevki});
    if (!CarPage->PrepareWaybillReport())
        return;
    // The filter keeps the waybills dated from the first date to the second, both ends included,
    // shown in order of waybill number; when the first date is later than the second it matches no
    // waybill.
    CarPage->ShowWaybills(QStringLiteral("N_Car_List"),
                          QStringLiteral(" Date_Car_List>=") + data::quotedFilterValue(platform::shortDateText(from))
                              + QStringLiteral(" and Date_Car_List<=")
                              + data::quotedFilterValue(platform::shortDateText(to)),
                          QStringLiteral("Путевые листы с %1 по %2")
                              .arg(platform::shortDateText(from), platform::shortDateText(to)));
}

void TZurnal::printJournal()
{
    if (!frmAnaliz)
        return;
    platform::Report &report = frmAnaliz->frxReport2;
    // A report file that does not load ends the printing before the journal's order is touched.
    if (!data::LoadReportFile(&report, QStringLiteral("Reports\\Zurnal.fr3")))
        return;
    // The whole journal, whatever the calendar or the filter row shows.
    data::TSort_and_Filter sort;
    sort.setDataSource(&m_dm->dsPutevki);
    // Rows go by waybill number, then date, then registration number.
    sort.setSortFields(QStringLiteral("N_Car_List;Date_Car_List;Gos_N"));
    sort.ApplySortFilter();
    // Without the settings file the built-in default of the setting decides.
    const bool explanations = AppIni ? data::readSetting(*AppIni, data::settings::PrintExplanations)
                                     : data::settings::PrintExplanations.def;
    // With explanations off the MemSupport object is hidden; a report without that object prints
    // as it is.
    if (!explanations)
        if (platform::ReportComponent *support = report.findObject(QStringLiteral("MemSupport")))
            support->setVisible(false);
    // The title's text, with its runs of whitespace collapsed to single spaces, becomes the
    // document name of the shown report.
    if (const platform::MemoView *title = report.findMemo(QStringLiteral("mTitle")))
        report.setDocumentName(title->text().simplified());
    report.showReport();
    // The journal's own order and filter return only after the report has been shown from the
    // sorted rows.
    sort.RestoreSortFilter();
}
