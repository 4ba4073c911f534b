#pragma once

#include "platform/report/functiondecl.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportscript_p.h"
#include "platform/report/textmeasure_p.h"

#include <QHash>
#include <QPointer>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

class Dataset;
class ReportDatasets;

// One preparation of a report: runs the bands of a template (a copy, which scripts may
// change) over the tables, with its script in a fresh script host, and lays the output
// out on pages.
class ReportEngine : private ReportScriptContext {
public:
    ReportEngine(ReportTemplate *tpl, const ReportDatasets *datasets,
                 const QList<UserFunction> &functions, const UserFunctionHandler &handler);
    ~ReportEngine();

    // False with the message on a script, template or table error (the output is then
    // incomplete). The tables walked get their current rows back in either case.
    bool run(PreparedReport *out, QString *error);

private:
    struct DataNode {
        ReportBand *band = nullptr;
        ReportBand *header = nullptr; // column titles, before the first row
        ReportBand *footer = nullptr; // after the last row
        QList<ReportBand *> headers; // group headers, outermost first
        QList<ReportBand *> footers; // group footers, innermost first
        QList<int> conditions;       // of the headers, compiled in the script host
        std::vector<std::unique_ptr<DataNode>> children;
    };
    struct PagePlan {
        ReportPage *page = nullptr;
        ReportBand *title = nullptr;
        ReportBand *summary = nullptr;
        ReportBand *header = nullptr;
        ReportBand *footer = nullptr;
        std::vector<std::unique_ptr<DataNode>> masters;
    };
    struct PageState {
        double bodyTop = 0;
        bool footerDone = false;
        ReportPage *reportPage = nullptr;
    };
    struct SavedRow {
        QPointer<Dataset> dataset;
        qint64 bookmark;
    };
    // A band laid out at the top of the paper's left edge: its printed items, its height
    // after stretching and the sub-reports to run at their places. The items are laid out
    // at the end of the page the band is printed on, from `first`, and moved only when the
    // band goes to a new page.
    struct BandImage {
        double height = 0;
        std::vector<PreparedItem> *items = nullptr; // none in a pass whose pages are dropped
        size_t first = 0;
        QList<SubreportView *> subreports;
    };
    enum class Placement { Flow, Fixed, Bottom };
    // The look of a view's last item, and the view's look revision and plain settings it
    // was taken at.
    struct KnownLook {
        std::shared_ptr<const PreparedItem::Look> look;
        quint32 revision = 0;
        double gapX = 0;
        double gapY = 0;
        int shape = 0;
        qint64 picture = 0;
        bool stretched = false;
        bool keepAspectRatio = false;
        bool center = false;
        bool operator==(const KnownLook &o) const
        {
            return revision == o.revision && gapX == o.gapX && gapY == o.gapY && shape == o.shape
                && picture == o.picture && stretched == o.stretched && keepAspectRatio == o.keepAspectRatio
                && center == o.center;
        }
    };
    // What the layout keeps of a view of a band between its printings.
    struct ViewInfo {
        ReportView *view = nullptr;
        ReportComponent::Kind kind = ReportComponent::Kind::Memo; // of the view, which keeps it
        QString name;
        KnownLook known;
        TextMeasure::FontRef font;
    };
    // What the layout keeps of a band: its views in the band's order.
    struct BandInfo {
        std::vector<ViewInfo> views;
        ReportBand *child = nullptr; // the child band printed after it
    };
    // A view laid out: its height after stretching and how far it moves down.
    struct Placed {
        ViewInfo *info;
        double height;
        double shift;
    };

    int pageNumber() const override;
    int lineNumber() const override;
    bool finalPass() const override { return m_finalPass; }
    ReportBand *sumDataBand(const ReportBand *container) const override;

    void buildPlans();
    void collectDatasets(const DataNode &node);
    void restoreDatasets();
    Dataset *datasetOf(const ReportBand *band) const;

    double px(double mm) const;
    double bodyBottom() const;
    void runReportPage(ReportPage *page);
    void startPage(bool first, size_t itemsExpected = 0);
    void newPage();
    void finishPage(int index, bool last);
    // Prints a band: its script, its views laid out and stretched, a new page first when
    // a flowing band does not fit, its sums, its sub-reports, then its child band.
    void printBand(ReportBand *band, double x, Placement placement, bool firstInRun = false);
    void layoutBand(ReportBand *band, BandInfo &info, double bandX, BandImage &image);
    // Lays a visible view out into `item`, or in a pass whose pages are dropped only finds
    // its height (without an item); false for a view that prints nothing.
    bool layoutView(ViewInfo &info, bool measure, double bandX, PreparedItem *item, double *height);
    BandInfo &bandInfo(const ReportBand *band);
    std::shared_ptr<const PreparedItem::Look> lookOf(ViewInfo &info);
    void runSubreports(const BandImage &image, double x, double y);
    void runNode(DataNode &node, double x);
    void printFooters(DataNode &node, int innermost, int outermost, double x);
    void runSubreport(SubreportView *sv, double x);

    ReportTemplate *m_tpl;
    const ReportDatasets *m_datasets;
    ReportScript m_script;
    TextMeasure m_measure;
    std::unordered_map<const ReportBand *, BandInfo> m_bands;
    std::vector<Placed> m_placed; // of the band being laid out
    std::vector<size_t> m_order;
    std::vector<PreparedItem> m_movedItems; // of a band going to a new page

    std::vector<PagePlan> m_plans;
    QHash<ReportPage *, PagePlan *> m_planOf;
    QHash<const ReportBand *, ReportBand *> m_footerDataBand; // group footer -> its data band
    QHash<ReportBand *, ReportBand *> m_headerFooter;         // group header -> its footer
    QHash<const ReportBand *, ReportBand *> m_child;          // band -> its child band
    QList<SavedRow> m_saved;
    // What a band's dataset name and a sub-report's page name were found to be.
    mutable QHash<const ReportBand *, QPair<QString, QPointer<Dataset>>> m_datasetOf;
    QHash<const SubreportView *, QPair<QString, ReportPage *>> m_pageOf;

    PreparedReport *m_out = nullptr;
    ReportPage *m_reportPage = nullptr;
    const PagePlan *m_reportPlan = nullptr; // of m_reportPage
    std::vector<PageState> m_states;
    int m_pageIndex = -1;
    double m_y = 0;
    QList<int> m_lines;
    QList<QPair<ReportBand *, double>> m_reprint; // data headers repeated on new pages
    int m_subreportDepth = 0;
    bool m_finalPass = true;
};

} // namespace platform
