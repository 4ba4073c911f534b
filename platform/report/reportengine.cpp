#include "platform/report/reportengine_p.h"

#include "platform/dataset/dataset.h"
#include "platform/report/reportdatasets.h"

namespace platform {

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

} // namespace

ReportEngine::ReportEngine(ReportTemplate *tpl, const ReportDatasets *datasets,
                           const QList<UserFunction> &functions, const UserFunctionHandler &handler)
    : m_tpl(tpl), m_datasets(datasets), m_script(tpl, datasets, functions, handler, *this)
{
}

ReportEngine::~ReportEngine() = default;

// --- what the script asks -----------------------------------------------------

int ReportEngine::pageNumber() const
{
    return m_pageIndex + 1;
}

int ReportEngine::lineNumber() const
{
    return m_lines.isEmpty() ? 0 : m_lines.last();
}

ReportBand *ReportEngine::sumDataBand(const ReportBand *container) const
{
    if (!container)
        return nullptr;
    if (container->bandType() == BandType::GroupFooter)
        return m_footerDataBand.value(container);
    if (container->bandType() == BandType::ReportSummary || container->bandType() == BandType::PageFooter) {
        const PagePlan *plan = m_planOf.value(static_cast<ReportPage *>(container->parentComponent()));
        if (plan && !plan->masters.empty())
            return plan->masters.front()->band;
    }
    return nullptr;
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
                node->conditions.append(m_script.compileCondition(h));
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
    m_script.resetAggregates(plan->footer);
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
    m_script.fire(plan->footer);
    if (plan->footer->isVisible())
        emitBand(plan->footer, 0,
                 px(state.reportPage->paperHeight - state.reportPage->bottomMargin) - plan->footer->height(), false);
    m_pageIndex = savedIndex;
    m_y = savedY;
}

void ReportEngine::showFixed(ReportBand *band)
{
    m_script.fire(band);
    if (!band->isVisible())
        return;
    emitBand(band, 0, m_y, false);
}

void ReportEngine::showBand(ReportBand *band, double x, bool firstInRun)
{
    m_script.fire(band);
    if (!band->isVisible())
        return;
    if (band->startNewPage && !firstInRun)
        newPage();
    else if (m_y + band->height() > bodyBottom() + 0.01 && m_y > m_states[m_pageIndex].bodyTop + 0.01)
        newPage();
    if (band->isDataBand())
        m_script.accumulate(band);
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
        m_script.fire(child);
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
        m_script.fire(sv);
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
        it.text = m_script.memoText(m, &it.value);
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
            for (int c : std::as_const(node.conditions))
                values.append(m_script.conditionValue(c, node.band->name() + QStringLiteral(": группа")));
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
                    m_script.resetAggregates(m_headerFooter.value(node.headers.at(g)));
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
    m_script.resetAggregates(plan->summary);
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
    m_script.resetAggregates(plan->summary);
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
    bool ok = true;
    try {
        m_script.start();
        buildPlans();
        for (const PagePlan &p : m_plans)
            for (const auto &m : p.masters)
                collectDatasets(*m);
        m_script.compileTexts();
        m_script.runScript();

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
