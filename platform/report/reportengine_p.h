#pragma once

#include "platform/report/functiondecl.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportscript_p.h"

#include <QHash>
#include <QPointer>
#include <memory>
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
        QList<ReportBand *> headers; // outermost first
        QList<ReportBand *> footers; // innermost first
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

    int pageNumber() const override;
    int lineNumber() const override;
    ReportBand *sumDataBand(const ReportBand *container) const override;

    void buildPlans();
    void collectDatasets(const DataNode &node);
    void restoreDatasets();
    Dataset *datasetOf(const ReportBand *band) const;

    double px(double mm) const;
    double bodyBottom() const;
    void runReportPage(ReportPage *page);
    void startPage(bool first);
    void newPage();
    void finishPage(int index);
    void showFixed(ReportBand *band);
    void showBand(ReportBand *band, double x, bool firstInRun);
    void emitBand(ReportBand *band, double x, double y, bool withSubreports);
    void emitView(ReportComponent *view, double bandX, double y);
    void runNode(DataNode &node, double x);
    void printFooters(DataNode &node, int innermost, int outermost, double x);
    void runSubreport(SubreportView *sv, double x);

    ReportTemplate *m_tpl;
    const ReportDatasets *m_datasets;
    ReportScript m_script;

    std::vector<PagePlan> m_plans;
    QHash<ReportPage *, PagePlan *> m_planOf;
    QHash<const ReportBand *, ReportBand *> m_footerDataBand; // group footer -> its data band
    QHash<ReportBand *, ReportBand *> m_headerFooter;         // group header -> its footer
    QList<SavedRow> m_saved;

    PreparedReport *m_out = nullptr;
    ReportPage *m_reportPage = nullptr;
    std::vector<PageState> m_states;
    int m_pageIndex = -1;
    double m_y = 0;
    QList<int> m_lines;
    int m_subreportDepth = 0;
};

} // namespace platform
