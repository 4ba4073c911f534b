#pragma once

// The waybill desk and the reference books with the shipped report templates, the analysis
// window and its filter dialog, as the start-up builds them. The previews are caught: each records the prepared
// pages and the journal as it stood while the preview was open.

#include "tests/support/referencebooks.h"
#include "tests/support/tempprogram.h"

#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "platform/dataset/tablefile.h"
#include "platform/report/reportpreview.h"


namespace fixtures {

// What a preview saw.
struct Preview {
    platform::PreparedReport pages;
    QString filter;
    bool filtered = false;
    QList<int> numbers;   // N_Car_List of the journal rows shown, in table order
    size_t rowsOnDisk = 0; // rows of Base/List_Cars.cds
};

class PrintDesk : public ReferenceBooksDesk {
protected:
    void SetUp() override
    {
        ReferenceBooksDesk::SetUp();
        testsupport::installReports(QStringLiteral(KELVORAN_REPORTS_DIR), dir.path());
        analiz = std::make_unique<TfrmAnaliz>();
        ask = std::make_unique<TfrmAskAnaliz>();
        platform::setReportPreviewResponder([this](const platform::PreparedReport &r, platform::PreviewButtons) {
            Preview p;
            p.pages = r;
            p.filter = dm->clPutevki.filter();
            p.filtered = dm->clPutevki.filtered();
            p.numbers = intColumn(dm->clPutevki, "N_Car_List");
            p.rowsOnDisk = platform::readTableFile(base(QStringLiteral("List_Cars.cds"))).rows.size();
            previews << p;
        });
        platform::setReportErrorResponder([this](const QString &m) { errors << m; });
    }
    void TearDown() override
    {
        platform::setReportPreviewResponder({});
        platform::setReportErrorResponder({});
        TfrmAskAnaliz::setModalHook({});
        ask.reset();
        analiz.reset();
        ReferenceBooksDesk::TearDown();
    }

    // The texts printed from a box of the template in the last preview, in print order.
    QStringList printed(const char *box) const
    {
        QStringList out;
        for (const platform::PreparedText &t : previews.last().pages.textsOf(QLatin1String(box)))
            out << t.text;
        return out;
    }
    // The first item printed from a box in the last preview.
    const platform::PreparedItem *item(const char *box) const
    {
        for (const platform::PreparedPage &page : previews.last().pages.pages)
            for (const platform::PreparedItem &it : page.items)
                if (it.name == QLatin1String(box))
                    return &it;
        return nullptr;
    }

    std::unique_ptr<TfrmAnaliz> analiz;
    std::unique_ptr<TfrmAskAnaliz> ask;
    QList<Preview> previews;
    QStringList errors;
};

} // namespace fixtures
