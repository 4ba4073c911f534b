// The waybill page's printing: the waybill on its blank, the correction explanation, and
// the showing of waybills that the journal's group print and the batch issue use too.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "desk/reportfunctions.h"

#include "data/dm.h"
#include "data/loadreport.h"
#include "data/recordhelpers.h"
#include "data/settings.h"
#include "platform/richtext/richview.h"
#include "platform/system/inifile.h"
#include "platform/widgets/dbcontrols.h"

#include <QFrame>

#include <array>

using desk::fieldOf;

namespace {

// While it lives, the car, driver and client tables stand on the rows of the journal's
// current waybill, wherever the report walks the journal; afterwards they are back on
// the rows they stood on. The waybill templates read those tables at their current rows.
class ReferenceRows {
public:
    explicit ReferenceRows(data::TDM &dm)
        : m_journal(dm.clPutevki),
          m_links{{{&dm.clCars, "Gos_N", -1}, {&dm.clVoditeli, "Voditel", -1}, {&dm.clFirma, "kod_zakaz", -1}}}
    {
        for (Link &l : m_links) {
            l.saved = l.table->bookmark();
            l.table->disableControls();
        }
        follow();
        m_connection = QObject::connect(&m_journal, &platform::Dataset::afterScroll, &m_journal, [this] { follow(); });
    }
    ~ReferenceRows()
    {
        QObject::disconnect(m_connection);
        for (Link &l : m_links) {
            if (l.table->bookmarkValid(l.saved))
                l.table->gotoBookmark(l.saved);
            l.table->enableControls();
        }
    }
    ReferenceRows(const ReferenceRows &) = delete;
    ReferenceRows &operator=(const ReferenceRows &) = delete;

private:
    struct Link {
        platform::Dataset *table;
        const char *field; // the same name in the journal and in the table
        platform::Dataset::Bookmark saved;
    };

    // A waybill without the value, or a value the table lacks, leaves the table where it
    // is: the template then prints the boxes of that table empty.
    void follow()
    {
        if (m_journal.isEmpty())
            return;
        for (const Link &l : m_links) {
            const QVariant value = fieldOf(m_journal, l.field)->value();
            if (!value.isNull())
                l.table->locate(QLatin1String(l.field), value);
        }
    }

    platform::Dataset &m_journal;
    std::array<Link, 3> m_links;
    QMetaObject::Connection m_connection;
};

} // namespace

void TCarPage::setUpReport()
{
    for (const data::ReportLink &link : m_dm->reportLinks())
        m_reportDatasets.add(link.userName, link.dataset);
    frxReport1.setDatasets(&m_reportDatasets);
    frxReport1.setOnUserFunction(desk::frxReport1UserFunction);
}

bool TCarPage::PrepareWaybillReport()
{
    const bool a4 = AppIni ? data::readSetting(*AppIni, data::settings::BlankA4) : data::settings::BlankA4.def;
    if (!data::LoadReportFile(&frxReport1, a4 ? QStringLiteral("Reports\\car_A4.fr3")
                                              : QStringLiteral("Reports\\car_A5.fr3")))
        return false;
    desk::registerWaybillReportFunctions(&frxReport1);
    return true;
}

void TCarPage::ShowWaybills(const QString &sortFields, const QString &filterText, const QString &documentName)
{
    frxReport1.setDocumentName(documentName);
    data::TSort_and_Filter sort;
    sort.setDataSource(&m_dm->dsPutevki);
    sort.setSortFields(sortFields);
    sort.setFilterText(filterText);
    sort.ApplySortFilter();
    {
        const ReferenceRows rows(*m_dm);
        frxReport1.showReport();
    }
    sort.RestoreSortFilter();
}

void TCarPage::btPrintClick()
{
    checkWaybillDates();
    for (platform::DataSource *source : {&m_dm->dsPutevki, &m_dm->dsRez_Car, &m_dm->dsFuel_Benzin, &m_dm->dsFuel_Gaz})
        if (source->state() == platform::DatasetState::Edit)
            source->dataset()->post();
    if (PrepareWaybillReport()) {
        desk::ApplyPrintPrecision(&frxReport1, QStringLiteral("Probeg"));
        frxReport1.setPreviewButtons(platform::defaultPreviewButtons());
        // By the key: two waybills may share a number.
        const QString key = fieldOf(m_dm->clPutevki, "Poradk_N")->asString();
        ShowWaybills(QString(), QStringLiteral("Poradk_N =") + data::quotedFilterValue(key),
                     QStringLiteral("Путевой лист ") + fieldOf(m_dm->clPutevki, "N_Car_List")->asString());
    }
    m_dm->clPutevki.edit();
    Panel_Bottom->setFocus();
}

void TCarPage::bsSkinButton4Click()
{
    if (!data::LoadReportFile(&frxReport1, QStringLiteral("Reports\\analiz_Popravki.fr3")))
        return;
    // The texts print as written: a bracket in them is no expression.
    platform::MemoView *caption = frxReport1.findMemo(QStringLiteral("myCaption2"));
    if (caption && !Gos_N_Combo->text().isEmpty() && locateCar()) {
        platform::Dataset &car = m_dm->clCars;
        caption->setText(QStringLiteral("автомобиля ") + fieldOf(car, "Marka_car")->asString()
                         + QStringLiteral(", гос.рег.знак № ") + fieldOf(car, "Gos_N")->asString());
        caption->setAllowExpressions(false);
    }
    if (platform::MemoView *body = frxReport1.findMemo(QStringLiteral("myMain_Text"))) {
        body->setText(RichView1->content().plainText());
        body->setAllowExpressions(false);
    }
    frxReport1.setDocumentName(QStringLiteral("Поправка к расходу топлива"));
    frxReport1.showReport();
}
