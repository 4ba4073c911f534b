#include "reportengine.h"

#include "reportdatasets.h"
#include "scripttranslate.h"
#include "../dataset/dataset.h"
#include "../system/numfmt.h"

#include <cmath>

namespace platform {

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;
const QString kTotalPagesMark = QStringLiteral("\uE000TotalPages\uE000");

// Stops the preparation; caught by run().
struct PrepareError {
    QString message;
};

const char *kPrelude = R"JS(
var clNone = 0x1FFFFFFF, clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000,
    clOlive = 0x008080, clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000,
    clGray = 0x808080, clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00,
    clYellow = 0x00FFFF, clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF;
var fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
var ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8;
var fkText = 0, fkNumeric = 1, fkDateTime = 2, fkBoolean = 3;
var haLeft = 0, haRight = 1, haCenter = 2, haBlock = 3, vaTop = 0, vaBottom = 1, vaCenter = 2;
function __RD(n) { this.__day = n; Object.freeze(this); }
__RD.prototype[Symbol.toPrimitive] = function (hint) {
    return hint === 'number' ? this.__day : __r.dateText(this.__day);
};
__RD.prototype.toString = function () { return __r.dateText(this.__day); };
__RD.prototype.valueOf = function () { return this.__day; };
var __dates = new Map();
function __mkdate(n) {
    var d = __dates.get(n);
    if (d === undefined) { d = new __RD(n); __dates.set(n, d); }
    return d;
}
function __err(e) { return (e instanceof Error) ? e : new Error(String(e)); }
function __call(fn, sender) { try { return fn(sender); } catch (e) { throw __err(e); } }
function IIF(c, a, b) { return c ? a : b; }
function FormatFloat(mask, v) { return __r.formatFloat(String(mask), +v); }
function FloatToStr(v) { return __r.floatToStr(+v); }
function DateToStr(v) { return __r.dateText(Math.trunc(+v)); }
function DateTimeToStr(v) { return __r.dateText(+v); }
function FormatDateTime(mask, v) { return __r.formatDateTime(String(mask), +v); }
)JS";

QString quoteJs(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

bool isReportDate(const QJSValue &v)
{
    return v.isObject() && v.property(QStringLiteral("__day")).isNumber();
}

} // namespace

ReportEngine::ReportEngine(ReportTemplate *tpl, const ReportDatasets *datasets,
                           const QList<UserFunction> &functions, const UserFunctionHandler &handler)
    : m_tpl(tpl), m_datasets(datasets), m_functions(functions), m_handler(handler)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ReportEngine::~ReportEngine() = default;

// --- script plumbing ----------------------------------------------------------

QJSValue ReportEngine::compile(const QString &code, const QString &context)
{
    const QString src = QStringLiteral("(function () { try { return (%1\n); } catch (e) { throw __err(e); } })").arg(code);
    QJSValue fn = m_js.evaluate(src);
    if (fn.isError() || !fn.isCallable())
        throw PrepareError{QStringLiteral("%1: %2").arg(context, fn.toString())};
    return fn;
}

QJSValue ReportEngine::call(const QJSValue &fn, const QString &context, const QJSValueList &args)
{
    QJSValue r = QJSValue(fn).call(args);
    if (r.isError() || m_js.hasError()) {
        const QJSValue e = m_js.hasError() ? m_js.catchError() : r;
        throw PrepareError{QStringLiteral("%1: %2").arg(context, e.toString())};
    }
    return r;
}

QJSValue ReportEngine::wrapper(ReportComponent *c)
{
    auto it = m_wrappers.find(c);
    if (it == m_wrappers.end()) {
        QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
        it = m_wrappers.insert(c, m_js.newQObject(c));
    }
    return *it;
}

void ReportEngine::fire(ReportComponent *c)
{
    const QString handler = c->onBeforePrint();
    if (handler.isEmpty())
        return;
    const QJSValue fn = m_js.globalObject().property(handler);
    if (!fn.isCallable())
        throw PrepareError{QStringLiteral("%1: нет функции %2 сценария").arg(c->name(), handler)};
    call(m_call, c->name() + QStringLiteral(".OnBeforePrint"), {fn, wrapper(c)});
}

QJSValue ReportEngine::makeDate(double day)
{
    return m_mkdate.call({QJSValue(day)});
}

QJSValue ReportEngine::variantToJs(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJSValue(QJSValue::UndefinedValue);
    switch (v.typeId()) {
    case QMetaType::Bool: return QJSValue(v.toBool());
    case QMetaType::QString: return QJSValue(v.toString());
    case QMetaType::QDate: return makeDate(dayNumber(v.toDate()));
    case QMetaType::QDateTime: return makeDate(dayNumber(v.toDateTime()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return QJSValue(v.toDouble());
    default:
        return m_js.toScriptValue(v);
    }
}

// Values for the program and for display: day numbers become QDateTime only for display,
// so this gives dates as QDateTime; callers that want day numbers convert.
QVariant ReportEngine::jsToVariant(const QJSValue &v) const
{
    if (v.isUndefined() || v.isNull())
        return QVariant();
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toNumber();
    if (v.isString())
        return v.toString();
    if (isReportDate(v))
        return dateTimeFromDayNumber(v.property(QStringLiteral("__day")).toNumber());
    if (v.isDate())
        return v.toDateTime();
    return v.toString();
}

void ReportEngine::setUpScript()
{
    m_js.globalObject().setProperty(QStringLiteral("__r"), m_js.newQObject(this));
    QJSValue r = m_js.evaluate(QString::fromUtf8(kPrelude));
    if (r.isError())
        throw PrepareError{r.toString()};
    m_mkdate = m_js.globalObject().property(QStringLiteral("__mkdate"));
    m_call = m_js.globalObject().property(QStringLiteral("__call"));

    for (const UserFunction &f : m_functions) {
        const QString &name = f.declaration.name;
        r = m_js.evaluate(QStringLiteral("function %1() { return __r.callUser(%2, Array.prototype.slice.call(arguments)); }")
                              .arg(name, quoteJs(name)));
        if (r.isError())
            throw PrepareError{r.toString()};
    }
    for (ReportComponent *c : m_tpl->allObjects())
        if (!c->name().isEmpty())
            m_js.globalObject().setProperty(c->name(), wrapper(c));
}

// --- what scripts call --------------------------------------------------------

QJSValue ReportEngine::field(const QString &dataset, const QString &fieldName)
{
    const QString key = dataset.toLower() + QChar(0x1F) + fieldName.toLower();
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !it->first) {
        Dataset *ds = m_datasets ? m_datasets->dataset(dataset) : nullptr;
        if (!ds) {
            m_js.throwError(QStringLiteral("нет набора данных \"%1\"").arg(dataset));
            return QJSValue();
        }
        Field *f = ds->findField(fieldName);
        if (!f) {
            m_js.throwError(QStringLiteral("нет поля \"%1\" в наборе данных \"%2\"").arg(fieldName, dataset));
            return QJSValue();
        }
        it = m_fields.insert(key, {ds, f});
    }
    try {
        return fieldValue(it->second);
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    } catch (...) {
        m_js.throwError(QStringLiteral("поле \"%1\" не прочитано").arg(fieldName));
    }
    return QJSValue();
}

// Empty values read as 0, false, the empty text or the zero date.
QJSValue ReportEngine::fieldValue(const Field *f)
{
    const QVariant v = f->value();
    switch (f->dataType()) {
    case FieldType::Integer:
    case FieldType::Float:
        return QJSValue(v.isNull() ? 0.0 : v.toDouble());
    case FieldType::Boolean:
        return QJSValue(v.isNull() ? false : v.toBool());
    case FieldType::Date:
        return makeDate(v.isNull() ? 0.0 : dayNumber(v.toDate()));
    case FieldType::DateTime:
        return makeDate(v.isNull() ? 0.0 : dayNumber(v.toDateTime()));
    case FieldType::String:
    case FieldType::Memo:
        return QJSValue(v.isNull() ? QString() : v.toString());
    }
    return QJSValue();
}

QJSValue ReportEngine::sys(const QString &name)
{
    if (name == QLatin1String("Page"))
        return QJSValue(m_pageIndex + 1);
    if (name == QLatin1String("TotalPages"))
        return QJSValue(kTotalPagesMark);
    if (name == QLatin1String("Line"))
        return QJSValue(m_lines.isEmpty() ? 0 : m_lines.last());
    const double now = dayNumber(m_start);
    if (name == QLatin1String("Date"))
        return makeDate(std::trunc(now));
    if (name == QLatin1String("Time"))
        return makeDate(now - std::trunc(now));
    m_js.throwError(QStringLiteral("нет переменной %1").arg(name));
    return QJSValue();
}

double ReportEngine::agg(int id) const
{
    return id >= 0 && id < int(m_aggregates.size()) ? m_aggregates[id].sum : 0;
}

QJSValue ReportEngine::callUser(const QString &name, const QJSValue &args)
{
    const UserFunction *fn = nullptr;
    for (const UserFunction &f : m_functions)
        if (f.declaration.name.compare(name, Qt::CaseInsensitive) == 0)
            fn = &f;
    if (!fn) {
        m_js.throwError(QStringLiteral("нет функции %1").arg(name));
        return QJSValue();
    }
    const int count = args.property(QStringLiteral("length")).toInt();
    const int expected = int(fn->declaration.parameters.size());
    if (count != expected) {
        m_js.throwError(QStringLiteral("функция %1 ожидает параметров: %2, передано: %3")
                            .arg(fn->declaration.name).arg(expected).arg(count));
        return QJSValue();
    }
    QVariantList values;
    for (int i = 0; i < count; ++i) {
        const QJSValue a = args.property(quint32(i));
        if (isReportDate(a))
            values << a.property(QStringLiteral("__day")).toNumber();
        else if (a.isDate())
            values << dayNumber(a.toDateTime());
        else
            values << jsToVariant(a);
    }
    if (!m_handler)
        return QJSValue(QJSValue::UndefinedValue);
    try {
        return variantToJs(m_handler(fn->declaration.name.toUpper(), values));
    } catch (const AppError &e) {
        m_js.throwError(e.message());
    } catch (const std::exception &e) {
        m_js.throwError(QString::fromUtf8(e.what()));
    } catch (...) { // nothing may cross the script engine's frames
        m_js.throwError(QStringLiteral("ошибка в функции %1").arg(fn->declaration.name));
    }
    return QJSValue();
}

QString ReportEngine::dateText(double day) const { return dayNumberText(day); }
QString ReportEngine::formatFloat(const QString &mask, double value) const { return formatFloatMask(mask, value); }
QString ReportEngine::floatToStr(double value) const { return formatGeneral(value); }
QString ReportEngine::formatDateTime(const QString &mask, double day) const { return formatDateTimeMask(mask, day); }

// --- texts and aggregates -----------------------------------------------------

const ReportEngine::CompiledText &ReportEngine::compiledText(MemoView *memo)
{
    auto it = m_texts.find(memo);
    if (it != m_texts.end() && it->source == memo->text())
        return *it;
    CompiledText ct;
    ct.source = memo->text();
    for (const TextSegment &seg : splitExpressions(ct.source)) {
        Segment s;
        s.expression = seg.isExpression;
        if (!seg.isExpression) {
            s.literal = seg.text;
        } else {
            if (seg.text.trimmed().isEmpty())
                continue;
            const QString code = translateScript(seg.text, [&](const AggregateCall &c) {
                return registerAggregate(memo, c);
            });
            s.fn = compile(code, QStringLiteral("%1: [%2]").arg(memo->name(), seg.text));
        }
        ct.segments.append(s);
    }
    return *m_texts.insert(memo, ct);
}

int ReportEngine::registerAggregate(MemoView *memo, const AggregateCall &c)
{
    ReportBand *container = memo->band();
    ReportBand *dataBand = nullptr;
    if (!c.bandName.isEmpty()) {
        ReportComponent *b = m_tpl->findObject(c.bandName);
        if (!b || b->kind() != ReportComponent::Kind::Band || !static_cast<ReportBand *>(b)->isDataBand())
            throw PrepareError{QStringLiteral("%1: SUM: нет бэнда данных \"%2\"").arg(memo->name(), c.bandName)};
        dataBand = static_cast<ReportBand *>(b);
    } else if (container && container->bandType() == BandType::GroupFooter) {
        dataBand = m_footerDataBand.value(container);
    } else if (container && (container->bandType() == BandType::ReportSummary
                             || container->bandType() == BandType::PageFooter)) {
        const PagePlan *plan = m_planOf.value(static_cast<ReportPage *>(container->parentComponent()));
        if (plan && !plan->masters.empty())
            dataBand = plan->masters.front()->band;
    }
    if (!dataBand)
        throw PrepareError{QStringLiteral("%1: SUM: не указан бэнд данных").arg(memo->name())};
    Aggregate a;
    a.fn = compile(c.expression, QStringLiteral("%1: SUM(%2)").arg(memo->name(), c.expression));
    a.dataBand = dataBand;
    a.container = container;
    m_aggregates.push_back(a);
    const int id = int(m_aggregates.size()) - 1;
    m_aggregatesByBand[dataBand].append(id);
    return id;
}

void ReportEngine::resetAggregates(const ReportBand *container)
{
    if (!container)
        return;
    for (Aggregate &a : m_aggregates)
        if (a.container == container)
            a.sum = 0;
}

void ReportEngine::accumulate(ReportBand *dataBand)
{
    const auto it = m_aggregatesByBand.constFind(dataBand);
    if (it == m_aggregatesByBand.constEnd())
        return;
    for (int id : *it) {
        Aggregate &a = m_aggregates[id];
        const double v = call(a.fn, QStringLiteral("SUM")).toNumber();
        if (std::isfinite(v))
            a.sum += v;
    }
}

// --- plans and tables ---------------------------------------------------------

void ReportEngine::buildPlans()
{
    m_plans.clear();
    m_plans.reserve(m_tpl->pages.size());
    for (ReportPage *page : m_tpl->pages) {
        m_plans.emplace_back();
        PagePlan &plan = m_plans.back();
        plan.page = page;
        QList<ReportBand *> bands = page->bands();
        std::stable_sort(bands.begin(), bands.end(),
                         [](const ReportBand *a, const ReportBand *b) { return a->top() < b->top(); });
        QList<ReportBand *> pendingHeaders;
        DataNode *lastMaster = nullptr;
        DataNode *lastDetail = nullptr;
        std::vector<DataNode *> created;
        auto newNode = [&](ReportBand *b) {
            auto node = std::make_unique<DataNode>();
            node->band = b;
            node->headers = pendingHeaders;
            pendingHeaders.clear();
            for (ReportBand *h : node->headers)
                node->conditions.append(compile(translateScript(h->condition),
                                                QStringLiteral("%1.Condition").arg(h->name())));
            created.push_back(node.get());
            return node;
        };
        for (ReportBand *b : bands) {
            switch (b->bandType()) {
            case BandType::ReportTitle: if (!plan.title) plan.title = b; break;
            case BandType::ReportSummary: if (!plan.summary) plan.summary = b; break;
            case BandType::PageHeader: if (!plan.header) plan.header = b; break;
            case BandType::PageFooter: if (!plan.footer) plan.footer = b; break;
            case BandType::GroupHeader: pendingHeaders.append(b); break;
            case BandType::MasterData:
                plan.masters.push_back(newNode(b));
                lastMaster = plan.masters.back().get();
                lastDetail = nullptr;
                break;
            case BandType::DetailData:
                if (!lastMaster)
                    throw PrepareError{QStringLiteral("%1: нет главного бэнда данных выше").arg(b->name())};
                lastMaster->children.push_back(newNode(b));
                lastDetail = lastMaster->children.back().get();
                break;
            case BandType::SubdetailData:
                if (!lastDetail)
                    throw PrepareError{QStringLiteral("%1: нет подчиненного бэнда данных выше").arg(b->name())};
                lastDetail->children.push_back(newNode(b));
                break;
            case BandType::GroupFooter: {
                DataNode *owner = nullptr;
                for (auto it = created.rbegin(); it != created.rend() && !owner; ++it)
                    if ((*it)->footers.size() < (*it)->headers.size())
                        owner = *it;
                if (!owner)
                    throw PrepareError{QStringLiteral("%1: подвал группы без заголовка группы").arg(b->name())};
                const int headerIndex = int(owner->headers.size() - 1 - owner->footers.size());
                owner->footers.append(b);
                m_footerDataBand.insert(b, owner->band);
                m_headerFooter.insert(owner->headers.at(headerIndex), b);
                break;
            }
            }
        }
        if (!pendingHeaders.isEmpty())
            throw PrepareError{QStringLiteral("%1: заголовок группы без бэнда данных").arg(pendingHeaders.first()->name())};
    }
    for (PagePlan &p : m_plans)
        m_planOf.insert(p.page, &p);
}

Dataset *ReportEngine::datasetOf(const ReportBand *band) const
{
    if (band->dataSetName.isEmpty())
        return nullptr;
    Dataset *ds = m_datasets ? m_datasets->dataset(band->dataSetName) : nullptr;
    if (!ds)
        throw PrepareError{QStringLiteral("%1: нет набора данных \"%2\"").arg(band->name(), band->dataSetName)};
    return ds;
}

void ReportEngine::collectDatasets(const DataNode &node)
{
    if (Dataset *ds = datasetOf(node.band)) {
        bool known = false;
        for (const SavedRow &s : m_saved)
            known = known || s.dataset == ds;
        if (!known) {
            m_saved.append({ds, ds->active() ? ds->bookmark() : -1});
            ds->disableControls(); // the windows on the table do not follow the walk
        }
    }
    for (const auto &child : node.children)
        collectDatasets(*child);
}

void ReportEngine::restoreDatasets()
{
    for (const SavedRow &s : m_saved) {
        if (!s.dataset || s.bookmark < 0)
            continue;
        try {
            if (s.dataset->active() && s.dataset->bookmarkValid(s.bookmark))
                s.dataset->gotoBookmark(s.bookmark);
        } catch (const std::exception &) {
            // the row is gone: the table stays where the walk left it
        }
    }
    for (const SavedRow &s : m_saved)
        if (s.dataset)
            s.dataset->enableControls();
    m_saved.clear();
}

// --- layout -------------------------------------------------------------------

double ReportEngine::px(double mm) const
{
    return mm * kPxPerMm;
}

double ReportEngine::bodyBottom() const
{
    const PagePlan *plan = m_planOf.value(m_reportPage);
    double bottom = px(m_reportPage->paperHeight - m_reportPage->bottomMargin);
    if (plan && plan->footer && plan->footer->isVisible())
        bottom -= plan->footer->height();
    return bottom;
}

void ReportEngine::startPage(bool first)
{
    PreparedPage page;
    page.paperWidth = m_reportPage->paperWidth;
    page.paperHeight = m_reportPage->paperHeight;
    page.landscape = m_reportPage->landscape;
    m_out->pages.push_back(std::move(page));
    m_states.push_back({0, false, m_reportPage});
    m_pageIndex = m_out->pageCount() - 1;
    m_y = px(m_reportPage->topMargin);

    const PagePlan *plan = m_planOf.value(m_reportPage);
    resetAggregates(plan->footer);
    if (first && plan->title && m_reportPage->titleBeforeHeader)
        showFixed(plan->title);
    if (plan->header)
        showFixed(plan->header);
    if (first && plan->title && !m_reportPage->titleBeforeHeader)
        showFixed(plan->title);
    m_states[m_pageIndex].bodyTop = m_y;
}

void ReportEngine::newPage()
{
    if (m_pageIndex + 1 < m_out->pageCount()) { // a page made by a sub-report beside this one
        ++m_pageIndex;
        m_y = m_states[m_pageIndex].bodyTop;
        return;
    }
    finishPage(m_pageIndex);
    startPage(false);
}

void ReportEngine::finishPage(int index)
{
    PageState &state = m_states[index];
    if (state.footerDone)
        return;
    state.footerDone = true;
    const PagePlan *plan = m_planOf.value(state.reportPage);
    if (!plan->footer)
        return;
    const int savedIndex = m_pageIndex;
    const double savedY = m_y;
    m_pageIndex = index;
    fire(plan->footer);
    if (plan->footer->isVisible())
        emitBand(plan->footer, 0,
                 px(state.reportPage->paperHeight - state.reportPage->bottomMargin) - plan->footer->height(), false);
    m_pageIndex = savedIndex;
    m_y = savedY;
}

void ReportEngine::showFixed(ReportBand *band)
{
    fire(band);
    if (!band->isVisible())
        return;
    emitBand(band, 0, m_y, false);
}

void ReportEngine::showBand(ReportBand *band, double x, bool firstInRun)
{
    fire(band);
    if (!band->isVisible())
        return;
    if (band->startNewPage && !firstInRun)
        newPage();
    else if (m_y + band->height() > bodyBottom() + 0.01 && m_y > m_states[m_pageIndex].bodyTop + 0.01)
        newPage();
    if (band->isDataBand())
        accumulate(band);
    emitBand(band, x, m_y, true);
}

void ReportEngine::emitBand(ReportBand *band, double x, double y, bool withSubreports)
{
    const double bandX = px(m_reportPage->leftMargin) + x + band->left();
    QList<SubreportView *> subreports;
    for (ReportComponent *child : band->childComponents()) {
        if (child->kind() == ReportComponent::Kind::Subreport) {
            subreports.append(static_cast<SubreportView *>(child));
            continue;
        }
        fire(child);
        if (child->isVisible())
            emitView(child, bandX, y);
    }
    m_y = y + band->height();
    if (!withSubreports || subreports.isEmpty())
        return;

    // Sub-reports start at their places; the band ends below the longest of them.
    const int startIndex = m_pageIndex;
    int endIndex = m_pageIndex;
    double endY = m_y;
    for (SubreportView *sv : subreports) {
        fire(sv);
        if (!sv->isVisible())
            continue;
        m_pageIndex = startIndex;
        m_y = y + sv->top();
        runSubreport(sv, x + band->left() + sv->left());
        if (m_pageIndex > endIndex || (m_pageIndex == endIndex && m_y > endY)) {
            endIndex = m_pageIndex;
            endY = m_y;
        }
    }
    m_pageIndex = endIndex;
    m_y = endY;
}

void ReportEngine::emitView(ReportComponent *view, double bandX, double y)
{
    auto *v = static_cast<ReportView *>(view);
    PreparedItem it;
    it.name = v->name();
    it.rect = QRectF(bandX + v->left(), y + v->top(), v->width(), v->height());
    it.color = v->color();
    it.frame = v->frame();
    switch (v->kind()) {
    case ReportComponent::Kind::Memo: {
        auto *m = static_cast<MemoView *>(v);
        it.kind = PreparedItem::Kind::Text;
        it.font = m->font();
        it.format = m->displayFormat();
        it.hAlign = m->hAlign();
        it.vAlign = m->vAlign();
        it.wordWrap = m->wordWrap();
        it.gapX = m->gapX;
        it.gapY = m->gapY;
        if (!m->allowExpressions()) {
            it.text = m->text();
            break;
        }
        const CompiledText &ct = compiledText(m);
        for (const Segment &s : ct.segments) {
            if (!s.expression) {
                it.text += s.literal;
                continue;
            }
            const QVariant value = jsToVariant(call(s.fn, m->name()));
            if (ct.segments.size() == 1 && value.typeId() == QMetaType::Double)
                it.value = value;
            it.text += formatDisplayValue(value, m->displayFormat());
        }
        break;
    }
    case ReportComponent::Kind::Line: {
        it.kind = PreparedItem::Kind::Line;
        it.line = QLineF(it.rect.topLeft(), it.rect.bottomRight());
        break;
    }
    case ReportComponent::Kind::Shape:
        it.kind = PreparedItem::Kind::Shape;
        it.shape = static_cast<ShapeView *>(v)->shape;
        break;
    case ReportComponent::Kind::Picture: {
        auto *p = static_cast<PictureView *>(v);
        it.kind = PreparedItem::Kind::Picture;
        it.picture = p->picture;
        it.stretched = p->stretched;
        it.keepAspectRatio = p->keepAspectRatio;
        it.center = p->center;
        break;
    }
    default:
        return;
    }
    m_out->pages[m_pageIndex].items.push_back(std::move(it));
}

void ReportEngine::printFooters(DataNode &node, int innermost, int outermost, double x)
{
    const int n = int(node.headers.size());
    for (int g = innermost; g >= outermost; --g) {
        const int f = n - 1 - g;
        if (f < node.footers.size())
            showBand(node.footers.at(f), x, false);
    }
}

void ReportEngine::runNode(DataNode &node, double x)
{
    Dataset *ds = datasetOf(node.band);
    const int rowCount = node.band->rowCount;
    const int groups = int(node.headers.size());
    QVariantList last;
    int row = 0;
    m_lines.append(0);
    if (ds && ds->active())
        ds->first();
    auto atEnd = [&] { return ds ? (!ds->active() || ds->isEmpty() || ds->eof()) : row >= rowCount; };
    while (!atEnd()) {
        m_lines.last() = row + 1;
        if (groups > 0) {
            QVariantList values;
            for (const QJSValue &c : std::as_const(node.conditions))
                values.append(jsToVariant(call(c, node.band->name() + QStringLiteral(": группа"))));
            int changed = -1;
            for (int g = 0; g < groups && changed < 0; ++g)
                if (row == 0 || values.at(g) != last.at(g))
                    changed = g;
            if (changed >= 0) {
                if (row > 0) { // the footers belong to the previous row
                    if (ds)
                        ds->prior();
                    printFooters(node, groups - 1, changed, x);
                    if (ds)
                        ds->next();
                }
                for (int g = changed; g < groups; ++g) {
                    resetAggregates(m_headerFooter.value(node.headers.at(g)));
                    showBand(node.headers.at(g), x, row == 0);
                }
                last = values;
            }
        }
        showBand(node.band, x, row == 0);
        for (auto &child : node.children)
            runNode(*child, x);
        ++row;
        if (ds)
            ds->next();
    }
    if (row > 0 && groups > 0)
        printFooters(node, groups - 1, 0, x);
    m_lines.removeLast();
}

void ReportEngine::runSubreport(SubreportView *sv, double x)
{
    ReportPage *page = m_tpl->findPage(sv->pageName);
    const PagePlan *plan = page ? m_planOf.value(page) : nullptr;
    if (!plan)
        throw PrepareError{QStringLiteral("%1: нет страницы \"%2\"").arg(sv->name(), sv->pageName)};
    if (++m_subreportDepth > 16)
        throw PrepareError{QStringLiteral("%1: вложенный отчет ссылается сам на себя").arg(sv->name())};
    resetAggregates(plan->summary);
    if (plan->title)
        showBand(plan->title, x, true);
    for (const auto &master : plan->masters)
        runNode(*master, x);
    if (plan->summary)
        showBand(plan->summary, x, true);
    --m_subreportDepth;
}

void ReportEngine::runReportPage(ReportPage *page)
{
    m_reportPage = page;
    const PagePlan *plan = m_planOf.value(page);
    resetAggregates(plan->summary);
    startPage(true);
    for (const auto &master : plan->masters)
        runNode(*master, 0);
    if (plan->summary)
        showBand(plan->summary, 0, false);
    for (int i = 0; i < m_out->pageCount(); ++i)
        if (m_states[i].reportPage == page)
            finishPage(i);
}

bool ReportEngine::run(PreparedReport *out, QString *error)
{
    m_out = out;
    m_out->clear();
    m_start = QDateTime::currentDateTime();
    bool ok = true;
    try {
        setUpScript();
        buildPlans();
        for (const PagePlan &p : m_plans)
            for (const auto &m : p.masters)
                collectDatasets(*m);
        // Every text is read before anything prints, so that each SUM knows its rows.
        for (ReportComponent *c : m_tpl->allObjects())
            if (c->kind() == ReportComponent::Kind::Memo && static_cast<MemoView *>(c)->allowExpressions())
                compiledText(static_cast<MemoView *>(c));

        QStringList trace;
        const QJSValue r = m_js.evaluate(translateScript(m_tpl->scriptText), QStringLiteral("script"), 1, &trace);
        if (r.isError() || !trace.isEmpty())
            throw PrepareError{QStringLiteral("Сценарий: %1").arg(r.toString())};

        QSet<QString> subreportPages;
        for (ReportComponent *c : m_tpl->allObjects())
            if (c->kind() == ReportComponent::Kind::Subreport)
                subreportPages.insert(static_cast<SubreportView *>(c)->pageName.toLower());
        for (ReportPage *page : m_tpl->pages)
            if (!subreportPages.contains(page->name().toLower()))
                runReportPage(page);
    } catch (const PrepareError &e) {
        ok = false;
        if (error)
            *error = e.message;
    } catch (const std::exception &e) {
        ok = false;
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    restoreDatasets();

    const QString total = QString::number(m_out->pageCount());
    for (PreparedPage &page : m_out->pages)
        for (PreparedItem &it : page.items)
            if (it.text.contains(kTotalPagesMark))
                it.text.replace(kTotalPagesMark, total);
    return ok;
}

} // namespace platform
