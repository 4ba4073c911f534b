/*
 * Declares the engine that turns a report template and its tables into a prepared, paged report.
 * It keeps the script machinery together: one JavaScript engine, cached wrappers for components,
 * compiled memo texts, and registered aggregates. It also builds a plan per template page, which
 * holds the fixed bands and a tree of data bands. Finally, it keeps the running layout state: the
 * current output page, the vertical position and the depth of nested subreports.
 */
#pragma once

#include "functiondecl.h"
#include "preparedreport.h"
#include "reportobjects.h"
#include "scripttranslate.h"

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace platform {

class Dataset;
class Field;
class ReportDatasets;

// One preparation of a report: runs the bands of a template (a copy, which scripts may
// change) over the tables, with its script in a fresh script engine, and lays the
// output out on pages. The methods marked invokable are what the script sees as __r.
class ReportEngine : public QObject {
    Q_OBJECT
public:
    // The template and table set are held as raw pointers, so both must outlive the engine.
    ReportEngine(ReportTemplate *tpl, const ReportDatasets *datasets,
                 const QList<UserFunction> &functions, const UserFunctionHandler &handler);
    ~ReportEngine() override;

    // False with the message on a script, template or table error (the output is then
    // incomplete). The tables walked get their current rows back in either case.
    bool run(PreparedReport *out, QString *error);

    Q_INVOKABLE QJSValue field(const QString &dataset, const QString &field);
    Q_INVOKABLE QJSValue sys(const QString &name);
    Q_INVOKABLE double agg(int id) const;
    Q_INVOKABLE QJSValue callUser(const QString &name, const QJSValue &args);
    Q_INVOKABLE QString dateText(double day) const;
    Q_INVOKABLE QString formatFloat(const QString &mask, double value) const;
    Q_INVOKABLE QString floatToStr(double value) const;
    Q_INVOKABLE QString formatDateTime(const QString &mask, double day) const;

private:
    // Holds either literal text or, when expression is set, a compiled script function whose
    // result replaces it.
    struct Segment {
        bool expression = false;
        QString literal;
        QJSValue fn;
    };
    // Keeps the source next to its split segments; results are cached per memo in m_texts.
    struct CompiledText {
        QString source;
        QList<Segment> segments;
    };
    // Holds the script function for the value, the data band whose rows feed it, and the band that
    // scopes it for resetAggregates; sum is the running total.
    struct Aggregate {
        QJSValue fn;
        ReportBand *dataBand = nullptr;
        ReportBand *container = nullptr;
        double sum = 0;
    };
    // One node per data band, with nested detail bands as owned children, so a page plan owns its
    // whole tree.
    struct DataNode {
        ReportBand *band = nullptr;
        QList<ReportBand *> headers; // outermost first
        QList<ReportBand *> footers; // innermost first
        QList<QJSValue> conditions;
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
    // There is one entry per output page in m_states; footerDone marks that the page footer has
    // already been placed.
    struct PageState {
        double bodyTop = 0;
        bool footerDone = false;
        ReportPage *reportPage = nullptr;
    };
    // The QPointer becomes null if the table is destroyed in the meantime, so a vanished table can
    // be skipped when rows are restored.
    struct SavedRow {
        QPointer<Dataset> dataset;
        qint64 bookmark;
    };

    void setUpScript();
    QJSValue compile(const QString &code, const QString &context);
    QJSValue call(const QJSValue &fn, const QString &context, const QJSValueList &args = {});
    QJSValue wrapper(ReportComponent *c);
    void fire(ReportComponent *c);
    QJSValue makeDate(double day);
    QJSValue fieldValue(const Field *f);
    QJSValue variantToJs(const QVariant &v);
    QVariant jsToVariant(const QJSValue &v) const;

    void buildPlans();
    void collectDatasets(const DataNode &node);
    void restoreDatasets();
    Dataset *datasetOf(const ReportBand *band) const;

    const CompiledText &compiledText(MemoView *memo);
    int registerAggregate(MemoView *memo, const AggregateCall &call);
    void resetAggregates(const ReportBand *container);
    void accumulate(ReportBand *dataBand);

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
    QList<UserFunction> m_functions;
    UserFunctionHandler m_handler;

    // Members declared after the engine, including every cached QJSValue, are destroyed before it,
    // following the reverse declaration order of C++.
    QJSEngine m_js;
    QJSValue m_mkdate;
    QJSValue m_call;
    QHash<ReportComponent *, QJSValue> m_wrappers;
    QHash<MemoView *, CompiledText> m_texts;
    std::vector<Aggregate> m_aggregates;
    QHash<ReportBand *, QList<int>> m_aggregatesByBand;
    QHash<QString, QPair<QPointer<Dataset>, Field *>> m_fields;

    std::vector<PagePlan> m_plans;
    // Points into m_plans, so it must be filled only once that vector stops growing; a
    // reallocation would leave these pointers dangling.
    QHash<ReportPage *, PagePlan *> m_planOf;
    QHash<ReportBand *, ReportBand *> m_footerDataBand; // group footer -> its data band
    QHash<ReportBand *, ReportBand *> m_headerFooter;   // group header -> its footer
    QList<SavedRow> m_saved;

    PreparedReport *m_out = nullptr;
    ReportPage *m_reportPage = nullptr;
    std::vector<PageState> m_states;
    // Starts at -1, which is below any valid index into m_states.
    int m_pageIndex = -1;
    double m_y = 0;
    QList<int> m_lines;
    int m_subreportDepth = 0;
    QDateTime m_start;
};

} // namespace platform
