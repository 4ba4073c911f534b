/*
 * Lays a template out into prepared pages. run() builds one plan per template page: its title,
 * header, footer, summary and a tree of data nodes with their group headers and footers. It then
 * saves the tables' positions, compiles and runs the script, and walks every top-level page once,
 * or twice for a two-pass report. runNode() goes through the rows and prints headers, group
 * headers, data bands, child nodes and footers through printBand(), which fires the scripts, lays
 * the views out, moves a band that does not fit onto a new page and places it at m_y. The page
 * state (m_pageIndex, m_y, m_states) is shared by all of them and is saved and restored around
 * page footers and sub-reports.
 */
#include "platform/report/reportengine_p.h"

#include "platform/dataset/dataset.h"
#include "platform/report/reportdatasets.h"

#include <QHash>
#include <iterator>
#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr double kPxPerMm = 96.0 / 25.4;

// Whether a printed text may hold the stand-in of the page count; a short one is looked
// through at once.
bool mayHoldTotalPages(const QString &text)
{
    // Only the first character of the page-count mark is looked for, and callers still check for
    // the whole mark. A text of more than 32 characters goes to QString::contains; a shorter one
    // is scanned in a plain loop.
    const QChar mark = kTotalPagesMark.front();
    if (text.size() > 32)
        return text.contains(mark);
    for (QChar c : text)
        if (c == mark)
            return true;
    return false;
}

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
    // m_pageIndex counts from 0, so index 0 is page 1; before the first page (-1) this gives 0.
    return m_pageIndex + 1;
}

int ReportEngine::lineNumber() const
{
    // m_lines holds one row counter for each data node being run, the innermost last. The line
    // number is the innermost one's row, and 0 outside every data band.
    return m_lines.isEmpty() ? 0 : m_lines.last();
}

// Gives the data band whose rows an aggregate in `container` counts. A data or group footer gives
// the data band it was attached to in buildPlans(); a summary or page footer gives the first
// master band of its page; any other band gives nullptr.
ReportBand *ReportEngine::sumDataBand(const ReportBand *container) const
{
    if (!container)
        return nullptr;
    if (container->bandType() == BandType::GroupFooter || container->bandType() == BandType::Footer)
        return m_footerDataBand.value(container);
    if (container->bandType() == BandType::ReportSummary || container->bandType() == BandType::PageFooter) {
        // The parent of a summary or page footer is taken to be a report page.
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
        // Bands are handled from top to bottom; the stable sort keeps template order for bands
        // with the same top.
        std::stable_sort(bands.begin(), bands.end(),
                         [](const ReportBand *a, const ReportBand *b) { return a->top() < b->top(); });
        QList<ReportBand *> pendingHeaders;
        ReportBand *pendingHeader = nullptr;
        DataNode *lastMaster = nullptr;
        DataNode *lastDetail = nullptr;
        std::vector<DataNode *> created;
        // A new node takes over the waiting data header and group headers, and compiles one group
        // condition for each header, in order from outer to inner.
        auto newNode = [&](ReportBand *b) {
            auto node = std::make_unique<DataNode>();
            node->band = b;
            node->header = std::exchange(pendingHeader, nullptr);
            node->headers = pendingHeaders;
            pendingHeaders.clear();
            for (ReportBand *h : node->headers)
                node->conditions.append(m_script.compileCondition(h));
            created.push_back(node.get());
            return node;
        };
        for (ReportBand *b : bands) {
            switch (b->bandType()) {
            // Only the first band of each of these kinds on a page is used; later ones are passed
            // over.
            case BandType::ReportTitle: if (!plan.title) plan.title = b; break;
            case BandType::ReportSummary: if (!plan.summary) plan.summary = b; break;
            case BandType::PageHeader: if (!plan.header) plan.header = b; break;
            case BandType::PageFooter: if (!plan.footer) plan.footer = b; break;
            case BandType::GroupHeader: pendingHeaders.append(b); break;
            case BandType::Header:
                // A data header must stand directly above its data band. A Header after a
                // GroupHeader that is still waiting, or two Headers in a row, throws.
                if (pendingHeader || !pendingHeaders.isEmpty())
                    throw PrepareError{QStringLiteral("%1: заголовок данных без бэнда данных ниже").arg(b->name())};
                pendingHeader = b;
                break;
            case BandType::Footer:
                // A data footer belongs to the data band created last, and each data band takes at
                // most one.
                if (created.empty() || created.back()->footer)
                    throw PrepareError{QStringLiteral("%1: подвал данных без бэнда данных выше").arg(b->name())};
                created.back()->footer = b;
                m_footerDataBand.insert(b, created.back()->band);
                break;
            case BandType::Child: break;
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
                // A group footer belongs to the latest node that still has more group headers than
                // footers, and footers close headers from the inside out. With headers G1 and G2,
                // the first footer gets index 2-1-0 = 1 (G2) and the second gets 2-1-1 = 0 (G1).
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
        if (pendingHeader)
            throw PrepareError{QStringLiteral("%1: заголовок данных без бэнда данных ниже").arg(pendingHeader->name())};
        // Child links are looked up only after every band of the page has been seen. A name that
        // is missing, or that names something other than a Child band, throws.
        for (ReportBand *b : std::as_const(bands)) {
            if (b->childName.isEmpty())
                continue;
            ReportComponent *c = m_tpl->findObject(b->childName);
            if (!c || c->kind() != ReportComponent::Kind::Band
                || static_cast<ReportBand *>(c)->bandType() != BandType::Child)
                throw PrepareError{QStringLiteral("%1: нет дочернего бэнда \"%2\"").arg(b->name(), b->childName)};
            m_child.insert(b, static_cast<ReportBand *>(c));
        }
    }
    // The pointers are taken only once m_plans is complete, so no later growth of the vector can
    // move what they point to.
    for (PagePlan &p : m_plans)
        m_planOf.insert(p.page, &p);
}

Dataset *ReportEngine::datasetOf(const ReportBand *band) const
{
    if (band->dataSetName.isEmpty())
        return nullptr;
    // The cache keeps the table together with the name it was found under. A band whose
    // dataSetName was changed, or whose cached table is null, is looked up again, and an unknown
    // name throws.
    const auto known = m_datasetOf.constFind(band);
    if (known != m_datasetOf.constEnd() && known->second && known->first == band->dataSetName)
        return known->second;
    Dataset *ds = m_datasets ? m_datasets->dataset(band->dataSetName) : nullptr;
    if (!ds)
        throw PrepareError{QStringLiteral("%1: нет набора данных \"%2\"").arg(band->name(), band->dataSetName)};
    m_datasetOf.insert(band, {band->dataSetName, ds});
    return ds;
}

void ReportEngine::collectDatasets(const DataNode &node)
{
    if (Dataset *ds = datasetOf(node.band)) {
        bool known = false;
        for (const SavedRow &s : m_saved)
            known = known || s.dataset == ds;
        if (!known) {
            // Each table is saved once, even when several bands use it. An inactive table saves
            // -1, which restoreDatasets() skips.
            m_saved.append({ds, ds->active() ? ds->bookmark() : -1});
            ds->beginWalk(); // the windows on the table and its details do not follow the walk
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
        // If going back to the bookmark throws, the exception is swallowed and the other tables
        // are still restored.
        try {
            if (s.dataset->active() && s.dataset->bookmarkValid(s.bookmark))
                s.dataset->gotoBookmark(s.bookmark);
        } catch (const std::exception &) {
            // the row is gone: the table stays where the walk left it
        }
    }
    // endWalk() is called for every saved table, and only after all the bookmarks have been gone
    // back to.
    for (const SavedRow &s : m_saved)
        if (s.dataset)
            s.dataset->endWalk();
    m_saved.clear();
}

// --- layout -------------------------------------------------------------------

double ReportEngine::px(double mm) const
{
    return mm * kPxPerMm;
}

double ReportEngine::bodyBottom() const
{
    const PagePlan *plan = m_reportPlan;
    // The body ends at the bottom margin, less the height of the page footer when that footer is
    // visible.
    double bottom = px(m_reportPage->paperHeight - m_reportPage->bottomMargin);
    if (plan && plan->footer && plan->footer->isVisible())
        bottom -= plan->footer->height();
    return bottom;
}

void ReportEngine::startPage(bool first, size_t itemsExpected)
{
    PreparedPage page;
    page.paperWidth = m_reportPage->paperWidth;
    page.paperHeight = m_reportPage->paperHeight;
    page.landscape = m_reportPage->landscape;
    page.margins = QMarginsF(m_reportPage->leftMargin, m_reportPage->topMargin, m_reportPage->rightMargin,
                             m_reportPage->bottomMargin);
    page.items.reserve(itemsExpected);
    m_out->pages.push_back(std::move(page));
    // A new page state starts with bodyTop 0, its footer not yet printed, and the template page it
    // comes from.
    m_states.push_back({0, false, m_reportPage});
    m_pageIndex = m_out->pageCount() - 1;
    m_y = px(m_reportPage->topMargin);

    const PagePlan *plan = m_planOf.value(m_reportPage);
    m_script.resetAggregates(plan->footer);
    // titleBeforeHeader chooses whether the title prints before or after the page header on the
    // first page.
    if (first && plan->title && m_reportPage->titleBeforeHeader)
        printBand(plan->title, 0, Placement::Fixed);
    if (plan->header && (!first || plan->header->printOnFirstPage))
        printBand(plan->header, 0, Placement::Fixed);
    if (first && plan->title && !m_reportPage->titleBeforeHeader)
        printBand(plan->title, 0, Placement::Fixed);
    // On the pages after the first, the data headers that asked to be reprinted on a new page
    // print again at their x offsets.
    if (!first)
        for (const auto &[header, x] : std::as_const(m_reprint))
            printBand(header, x, Placement::Fixed);
    // bodyTop marks where the body starts below the bands at the top. toNewPage() checks against
    // it, so a band that starts the body is never moved on.
    m_states[m_pageIndex].bodyTop = m_y;
}

void ReportEngine::newPage()
{
    // A sub-report may already have made the next page; the flow goes on there from that page's
    // body top instead of making another page.
    if (m_pageIndex + 1 < m_out->pageCount()) { // a page made by a sub-report beside this one
        ++m_pageIndex;
        m_y = m_states[m_pageIndex].bodyTop;
        return;
    }
    finishPage(m_pageIndex, false);
    // The pages are kept to their size and a new one starts with room for as many items.
    std::vector<PreparedItem> &done = m_out->pages[m_pageIndex].items;
    done.shrink_to_fit();
    // The new page reserves room for as many items as the finished page holds.
    const size_t itemsBefore = done.size();
    startPage(false, itemsBefore);
}

void ReportEngine::finishPage(int index, bool last)
{
    PageState &state = m_states[index];
    // Each page's footer prints once, although finishPage() is called both from newPage() and at
    // the end of runReportPage().
    if (state.footerDone)
        return;
    state.footerDone = true;
    const PagePlan *plan = m_planOf.value(state.reportPage);
    ReportBand *footer = plan->footer;
    // Index 0 is the first page of the whole output; `last` is set by runReportPage() for the
    // final page of its template page.
    if (!footer || (index == 0 && !footer->printOnFirstPage) || (last && !footer->printOnLastPage))
        return;
    const int savedIndex = m_pageIndex;
    const double savedY = m_y;
    m_pageIndex = index;
    // The footer is placed upward from the bottom margin. The page index and m_y are saved around
    // it, so the flow carries on from where it was.
    m_y = px(state.reportPage->paperHeight - state.reportPage->bottomMargin);
    printBand(footer, 0, Placement::Bottom);
    m_pageIndex = savedIndex;
    m_y = savedY;
}

// The look of an item printed from the view: the one of its last item while the view looks
// the same.
std::shared_ptr<const PreparedItem::Look> ReportEngine::lookOf(ViewInfo &info)
{
    const ReportView *v = info.view;
    KnownLook &known = info.known;
    // Fast path for a text box: if the view's look revision and gaps match what its last item saw,
    // that look is reused.
    if (known.look && info.kind == ReportComponent::Kind::Memo && known.revision == v->lookRevision()
        && known.gapX == static_cast<const MemoView *>(v)->gapX && known.gapY == static_cast<const MemoView *>(v)->gapY)
        return known.look; // a text box of the look its last item took
    // The key holds what the look depends on for this kind of view. If it equals the stored key,
    // the stored look is reused without being rebuilt.
    KnownLook key;
    key.revision = v->lookRevision();
    switch (info.kind) {
    case ReportComponent::Kind::Memo:
        key.gapX = static_cast<const MemoView *>(v)->gapX;
        key.gapY = static_cast<const MemoView *>(v)->gapY;
        break;
    case ReportComponent::Kind::Shape:
        key.shape = int(static_cast<const ShapeView *>(v)->shape);
        break;
    case ReportComponent::Kind::Picture: {
        auto *p = static_cast<const PictureView *>(v);
        key.picture = p->picture.cacheKey();
        key.stretched = p->stretched;
        key.keepAspectRatio = p->keepAspectRatio;
        key.center = p->center;
        break;
    }
    default:
        break;
    }
    if (known.look && known == key)
        return known.look;

    PreparedItem::Look look;
    look.frame = v->frame();
    switch (info.kind) {
    case ReportComponent::Kind::Memo: {
        auto *m = static_cast<const MemoView *>(v);
        look.format = m->displayFormat();
        look.hAlign = m->hAlign();
        look.vAlign = m->vAlign();
        look.wordWrap = m->wordWrap();
        look.gapX = m->gapX;
        look.gapY = m->gapY;
        break;
    }
    case ReportComponent::Kind::Shape:
        look.shape = static_cast<const ShapeView *>(v)->shape;
        break;
    case ReportComponent::Kind::Picture: {
        auto *p = static_cast<const PictureView *>(v);
        look.picture = p->picture;
        look.stretched = p->stretched;
        look.keepAspectRatio = p->keepAspectRatio;
        look.center = p->center;
        break;
    }
    default:
        break;
    }
    // Even when the key changed, a look equal to the previous one reuses that object, so the items
    // of a view share one look for as long as the values match.
    if (!known.look || !(*known.look == look))
        key.look = std::make_shared<const PreparedItem::Look>(std::move(look));
    else
        key.look = std::move(known.look);
    known = std::move(key);
    return known.look;
}

ReportEngine::BandInfo &ReportEngine::bandInfo(const ReportBand *band)
{
    const auto known = m_bands.find(band);
    // A band's info is made once, together with its child band from m_child. The per-view list is
    // cleared and resized whenever the band's number of children changes.
    BandInfo &info = known != m_bands.end() ? known->second : m_bands.emplace(band, BandInfo{{}, m_child.value(band)}).first->second;
    const QList<ReportComponent *> &children = band->childComponents();
    if (info.views.size() != size_t(children.size())) {
        info.views.clear();
        info.views.resize(size_t(children.size()));
    }
    return info;
}

bool ReportEngine::layoutView(ViewInfo &info, bool measure, double bandX, PreparedItem *item, double *height)
{
    ReportView *v = info.view;
    PreparedItem::Kind kind;
    switch (info.kind) {
    case ReportComponent::Kind::Memo: kind = PreparedItem::Kind::Text; break;
    case ReportComponent::Kind::Line: kind = PreparedItem::Kind::Line; break;
    case ReportComponent::Kind::Shape: kind = PreparedItem::Kind::Shape; break;
    case ReportComponent::Kind::Picture: kind = PreparedItem::Kind::Picture; break;
    default: return false;
    }
    *height = v->height();
    // With no item, only the height is wanted. A view of any other kind keeps its design height.
    if (!item) { // the pass's pages are dropped: what the script runs, and the height
        if (kind != PreparedItem::Kind::Text)
            return true;
        auto *m = static_cast<MemoView *>(v);
        // A text box that is not measured still runs its text, because the script may have effects
        // that the later passes rely on.
        if (!measure || m->stretch == MemoView::Stretch::DontStretch) {
            m_script.memoText(m, nullptr, nullptr, ReportScript::TextUse::EffectsOnly);
            return true;
        }
        const QString text = m_script.memoText(m, nullptr, nullptr, ReportScript::TextUse::Measure);
        if (!text.isEmpty()) {
            // The width is at least 1 pixel: a 3-pixel box with gapX 2 gives -1, which becomes 1.
            const double width = std::max(1.0, v->width() - 2 * m->gapX);
            // The height is the measured text plus the top and bottom gaps, and never less than
            // the design height: text of 30 with gapY 1 gives 32, over a design height of 20.
            const double h = m_measure.height(info.font, m->font(), text, width, m->wordWrap()) + 2 * m->gapY;
            *height = std::max(v->height(), h);
        }
        return true;
    }
    PreparedItem &it = *item;
    it.kind = kind;
    it.name = info.name;
    // The rectangle is relative to the band's top; printBand() adds the page y later.
    it.rect = QRectF(bandX + v->left(), v->top(), v->width(), v->height());
    it.color = v->color();
    it.look = lookOf(info);
    if (it.kind == PreparedItem::Kind::Text) {
        auto *m = static_cast<MemoView *>(v);
        const PreparedItem::Look &look = *it.look;
        it.font = m->font();
        it.text = m_script.memoText(m, &it.value, &it.dayValue);
        if (m->stretch != MemoView::Stretch::DontStretch && !it.text.isEmpty()) {
            const double width = std::max(1.0, it.rect.width() - 2 * look.gapX);
            const double h = m_measure.height(info.font, it.font, it.text, width, look.wordWrap) + 2 * look.gapY;
            it.rect.setHeight(std::max(v->height(), h));
        }
        *height = it.rect.height();
    }
    return true;
}

void ReportEngine::layoutBand(ReportBand *band, BandInfo &info, double bandX, BandImage &image)
{
    // In a pass whose pages are dropped only the band's height is wanted: no items, and no
    // text measured in a band that keeps its height.
    const bool build = image.items != nullptr;
    const bool measure = band->stretched;
    const QList<ReportComponent *> &children = band->childComponents();
    // m_placed is reused from call to call and holds one entry for each view that prints, in child
    // order.
    m_placed.clear();
    std::vector<PreparedItem> *items = image.items;
    const size_t first = image.first;
    bool grown = false;
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto *v = static_cast<ReportView *>(children[i]);
        ViewInfo &vi = info.views[size_t(i)];
        // The cached view info is reset when a different view stands at this index.
        if (vi.view != v) {
            vi = ViewInfo();
            vi.view = v;
            vi.kind = v->kind();
            vi.name = v->name();
        }
        // Sub-reports print nothing here; they are collected and run after the band has been
        // placed.
        if (vi.kind == ReportComponent::Kind::Subreport) {
            image.subreports.append(static_cast<SubreportView *>(v));
            continue;
        }
        // The event fires before the visibility check, so a script can hide the view or show it
        // again.
        if (!v->onBeforePrint().isEmpty()) // most boxes have no event: no call for them
            m_script.fire(v);
        if (!v->isVisible())
            continue;
        double height = 0;
        if (build) {
            // The item is added in place and taken away again when the view is of a kind that does
            // not print.
            PreparedItem &it = items->emplace_back();
            if (!layoutView(vi, measure, bandX, &it, &height)) {
                items->pop_back();
                continue;
            }
        } else if (!layoutView(vi, measure, bandX, nullptr, &height)) {
            continue;
        }
        // If no view grew, no view moves, and the shifting below is skipped.
        grown = grown || height - v->height() > 0;
        m_placed.push_back({&vi, height, 0.0});
    }

    // A view moves down by the growth of the stretched views above it that share its columns.
    if (grown) {
        m_order.resize(m_placed.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        // The stable sort keeps child order for views with the same top.
        std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
            return m_placed[a].info->view->top() < m_placed[b].info->view->top();
        });
        for (size_t oi = 0; oi < m_order.size(); ++oi) {
            Placed &p = m_placed[m_order[oi]];
            const ReportView *v = p.info->view;
            if (v->shift == ReportView::Shift::Never)
                continue;
            for (size_t oj = 0; oj < oi; ++oj) {
                const Placed &q = m_placed[m_order[oj]];
                const ReportView *above = q.info->view;
                const double grownAbove = (q.height - above->height()) + q.shift;
                // Example: A at top 0 with height 20 grows to 50, a growth of 30. B at top 25
                // overlaps A's columns, so it moves down by 30. A view below B that shares B's
                // columns moves down by B's own growth plus its shift of 30.
                if (grownAbove > 0 && above->top() + above->height() <= v->top() + 0.01
                    && above->left() < v->left() + v->width() && v->left() < above->left() + above->width())
                    p.shift = std::max(p.shift, grownAbove);
            }
        }
    }

    // A band is never shorter than its design height. A stretched band grows to the lowest bottom
    // of its views after they have moved.
    image.height = band->height();
    if (!build) {
        if (band->stretched)
            for (const Placed &p : m_placed)
                image.height = std::max(image.height, p.info->view->top() + p.shift + p.height);
        return;
    }
    // Entry i of m_placed matches items[first + i], because both are added in the same order and
    // skipped together.
    for (size_t i = 0; i < m_placed.size(); ++i) {
        PreparedItem &it = (*items)[first + i];
        it.rect.translate(0, m_placed[i].shift);
        if (band->stretched)
            image.height = std::max(image.height, it.rect.bottom());
    }
    if (!band->stretched)
        return;
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const ReportView *v = m_placed[i].info->view;
        PreparedItem &it = (*items)[first + i];
        // MaxHeight text boxes are drawn down to the bottom of the stretched band.
        if (m_placed[i].info->kind == ReportComponent::Kind::Memo
            && static_cast<const MemoView *>(v)->stretch == MemoView::Stretch::MaxHeight)
            it.rect.setHeight(std::max(it.rect.height(), image.height - it.rect.top()));
    }
}

void ReportEngine::printBand(ReportBand *band, double x, Placement placement, bool firstInRun)
{
    BandPrinting printing(band);
    BandInfo &info = bandInfo(band);
    m_script.fire(band);
    if (!band->isVisible()) {
        printing.close();
        // An invisible band prints its child only when printChildIfInvisible is set.
        if (band->printChildIfInvisible && info.child)
            printBand(info.child, x, placement);
        return;
    }
    // A band that cannot fit where it is goes to a new page: its items are laid out apart.
    auto toNewPage = [&](double height) {
        // Only flowing bands move. A band moves when it asks for a new page and is not the first
        // of its run, or when it would pass the body bottom and the page already holds something
        // below the body top. A band taller than the whole body therefore prints where it is
        // instead of moving from page to page.
        return placement == Placement::Flow
            && ((band->startNewPage && !firstInRun)
                || (m_y + height > bodyBottom() + 0.01 && m_y > m_states[m_pageIndex].bodyTop + 0.01));
    };
    BandImage image;
    // In a pass that is not final, image.items stays null and layoutBand() works out only the
    // height.
    if (m_finalPass) {
        // This first guess uses the design height. If even that does not fit, the items are laid
        // out in m_movedItems and never enter the page's vector.
        if (toNewPage(band->height())) {
            m_movedItems.clear();
            image.items = &m_movedItems;
        } else {
            image.items = &m_out->pages[size_t(m_pageIndex)].items;
        }
        image.first = image.items->size();
    }
    try {
        layoutBand(band, info, px(m_reportPage->leftMargin) + x + band->left(), image);
    } catch (...) { // a band not laid out prints nothing
        // Items laid out before an exception are removed, so a failed band leaves nothing on the
        // page.
        if (image.items)
            image.items->erase(image.items->begin() + std::ptrdiff_t(image.first), image.items->end());
        throw;
    }

    if (placement == Placement::Flow) {
        // The items laid out on the page go with the band to the next one, after what the
        // page's end prints there.
        auto moveToNextPage = [&] {
            // Items laid out on the page are taken off it before newPage() prints the page footer
            // there. This also keeps image.items from pointing into m_out->pages while newPage()
            // adds a page to it.
            if (image.items && image.items != &m_movedItems) {
                std::vector<PreparedItem> &laid = *image.items;
                m_movedItems.clear();
                m_movedItems.insert(m_movedItems.end(), std::make_move_iterator(laid.begin() + std::ptrdiff_t(image.first)),
                                    std::make_move_iterator(laid.end()));
                laid.erase(laid.begin() + std::ptrdiff_t(image.first), laid.end());
                image.items = &m_movedItems;
                image.first = 0;
            }
            newPage();
        };
        if (toNewPage(image.height))
            moveToNextPage();
        // Aggregates take the row only after the band's page has been decided, once for each row
        // printed.
        if (band->isDataBand())
            m_script.accumulate(band);
    }
    // With Bottom placement, m_y is the lower edge and the band goes above it.
    const double y = placement == Placement::Bottom ? m_y - image.height : m_y;
    if (image.items) {
        std::vector<PreparedItem> &laid = *image.items;
        for (size_t i = image.first; i < laid.size(); ++i)
            laid[i].rect.translate(0, y);
        // Moved items are offset like the others and then added to the page the band ended on.
        if (image.items == &m_movedItems) {
            auto &items = m_out->pages[size_t(m_pageIndex)].items;
            items.insert(items.end(), std::make_move_iterator(laid.begin()), std::make_move_iterator(laid.end()));
            m_movedItems.clear();
        }
        image.items = nullptr; // the pages may grow from here on
    }
    m_y = y + image.height;
    // Sub-reports run only for flowing bands, starting from the band's top.
    if (placement == Placement::Flow && !image.subreports.isEmpty())
        runSubreports(image, x + band->left(), y);

    // The script after printing sees the height the band took.
    band->setHeight(image.height);
    m_script.fireAfter(band);
    printing.close();
    // The child band prints directly below, with the same placement.
    if (info.child)
        printBand(info.child, x, placement);
}

// Sub-reports start at their places; the band ends below the longest of them.
void ReportEngine::runSubreports(const BandImage &image, double x, double y)
{
    // Every sub-report starts on the same page at the band's y plus its own top. The band ends at
    // the furthest point reached: a later page wins, and on the same page the larger y wins.
    const int startIndex = m_pageIndex;
    int endIndex = m_pageIndex;
    double endY = m_y;
    for (SubreportView *sv : image.subreports) {
        m_script.fire(sv);
        if (!sv->isVisible())
            continue;
        m_pageIndex = startIndex;
        m_y = y + sv->top();
        runSubreport(sv, x + sv->left());
        if (m_pageIndex > endIndex || (m_pageIndex == endIndex && m_y > endY)) {
            endIndex = m_pageIndex;
            endY = m_y;
        }
    }
    m_pageIndex = endIndex;
    m_y = endY;
}

void ReportEngine::printFooters(DataNode &node, int innermost, int outermost, double x)
{
    const int n = int(node.headers.size());
    for (int g = innermost; g >= outermost; --g) {
        // Group g's footer is footers[n-1-g]: with 3 headers, g = 2 gives footer 0. A group
        // without a footer is skipped.
        const int f = n - 1 - g;
        if (f < node.footers.size())
            printBand(node.footers.at(f), x, Placement::Flow);
    }
}

void ReportEngine::runNode(DataNode &node, double x)
{
    Dataset *ds = datasetOf(node.band);
    const int rowCount = node.band->rowCount;
    const int groups = int(node.headers.size());
    QVariantList last;
    int row = 0;
    // This node's row counter is pushed onto m_lines and popped again at the end.
    m_lines.append(0);
    m_script.resetAggregates(node.footer);
    if (ds && ds->active())
        ds->first();
    // With a table, the rows end at eof, or at once when the table is inactive or empty. Without a
    // table, the band prints rowCount times.
    auto atEnd = [&] { return ds ? (!ds->active() || ds->isEmpty() || ds->eof()) : row >= rowCount; };
    while (!atEnd()) {
        m_lines.last() = row + 1;
        // The data header prints only before the first row; if it reprints on new pages, it is
        // recorded until the node ends.
        if (row == 0 && node.header) {
            printBand(node.header, x, Placement::Flow, true);
            if (node.header->reprintOnNewPage)
                m_reprint.append({node.header, x});
        }
        if (groups > 0) {
            QVariantList values;
            for (int c : std::as_const(node.conditions))
                values.append(m_script.conditionValue(c, node.band->name()));
            int changed = -1;
            // The outermost group whose value changed starts over together with every group inside
            // it. With groups (X, N), going from (a, 1) to (a, 2) gives changed = 1, so only the
            // inner footer and header print.
            for (int g = 0; g < groups && changed < 0; ++g)
                if (row == 0 || values.at(g) != last.at(g))
                    changed = g;
            if (changed >= 0) {
                if (row > 0) { // the footers belong to the previous row
                    // The table steps back one row so the footers see the last row of the group
                    // that is closing, then steps forward again.
                    if (ds)
                        ds->prior();
                    printFooters(node, groups - 1, changed, x);
                    if (ds)
                        ds->next();
                }
                for (int g = changed; g < groups; ++g) {
                    // Each group that starts over resets the aggregates of its own footer before
                    // its header prints.
                    m_script.resetAggregates(m_headerFooter.value(node.headers.at(g)));
                    printBand(node.headers.at(g), x, Placement::Flow, row == 0);
                }
                last = values;
            }
        }
        printBand(node.band, x, Placement::Flow, row == 0);
        for (auto &child : node.children)
            runNode(*child, x);
        ++row;
        if (ds)
            ds->next();
    }
    if (row > 0) {
        // After the walk the table is past its end; it goes back to the last row so the footers
        // read that row.
        if (groups > 0 || node.footer) { // the footers see the last row
            if (ds)
                ds->last();
        }
        if (groups > 0)
            printFooters(node, groups - 1, 0, x);
        // The header recorded for reprinting is dropped once its node has finished.
        if (node.header && node.header->reprintOnNewPage)
            m_reprint.removeLast();
        if (node.footer)
            printBand(node.footer, x, Placement::Flow);
    }
    m_lines.removeLast();
}

void ReportEngine::runSubreport(SubreportView *sv, double x)
{
    // The page a sub-report names is looked up once and kept with that name; a changed name is
    // looked up again.
    auto known = m_pageOf.find(sv);
    if (known == m_pageOf.end() || known->first != sv->pageName)
        known = m_pageOf.insert(sv, {sv->pageName, m_tpl->findPage(sv->pageName)});
    ReportPage *page = known->second;
    const PagePlan *plan = page ? m_planOf.value(page) : nullptr;
    if (!plan)
        throw PrepareError{QStringLiteral("%1: нет страницы \"%2\"").arg(sv->name(), sv->pageName)};
    // Nesting beyond 16 sub-reports is taken as a sub-report that leads back to itself, and
    // throws.
    if (++m_subreportDepth > 16)
        throw PrepareError{QStringLiteral("%1: вложенный отчет ссылается сам на себя").arg(sv->name())};
    m_script.resetAggregates(plan->summary);
    if (plan->title)
        printBand(plan->title, x, Placement::Flow, true);
    for (const auto &master : plan->masters)
        runNode(*master, x);
    if (plan->summary)
        printBand(plan->summary, x, Placement::Flow, true);
    --m_subreportDepth;
}

void ReportEngine::runReportPage(ReportPage *page)
{
    m_reportPage = page;
    m_reportPlan = m_planOf.value(page);
    const PagePlan *plan = m_planOf.value(page);
    m_script.resetAggregates(plan->summary);
    startPage(true);
    for (const auto &master : plan->masters)
        runNode(*master, 0);
    if (plan->summary)
        printBand(plan->summary, 0, Placement::Flow);
    // The last output page made from this template page gets the last-page footer rule. Every page
    // made from it has its footer finished in page order.
    int last = -1;
    for (int i = 0; i < m_out->pageCount(); ++i)
        if (m_states[i].reportPage == page)
            last = i;
    for (int i = 0; i <= last; ++i)
        if (m_states[i].reportPage == page)
            finishPage(i, i == last);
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

        // Pages that a sub-report names are not run on their own; names are matched in lower case.
        QSet<QString> subreportPages;
        for (ReportComponent *c : m_tpl->allObjects())
            if (c->kind() == ReportComponent::Kind::Subreport)
                subreportPages.insert(static_cast<SubreportView *>(c)->pageName.toLower());
        // In a two-pass report the first pass keeps no items (m_finalPass is false) and only runs
        // the scripts and heights; the second pass builds the pages.
        const int passes = m_tpl->doublePass ? 2 : 1;
        for (int pass = 1; pass <= passes; ++pass) {
            m_finalPass = pass == passes;
            // Every pass starts from empty output and from cleared page, reprint, line and
            // aggregate state.
            m_out->clear();
            m_states.clear();
            m_reprint.clear();
            m_lines.clear();
            m_pageIndex = -1;
            m_script.resetAllAggregates();
            for (ReportPage *page : m_tpl->pages)
                if (!subreportPages.contains(page->name().toLower()))
                    runReportPage(page);
        }
    } catch (const PrepareError &e) {
        ok = false;
        if (error)
            *error = e.message;
    } catch (const std::exception &e) {
        ok = false;
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    // Table positions are restored whether preparation succeeded or failed.
    restoreDatasets();

    // The final page count replaces the page-count mark in each text.
    const QString total = QString::number(m_out->pageCount());
    for (PreparedPage &page : m_out->pages)
        for (PreparedItem &it : page.items)
            if (mayHoldTotalPages(it.text) && it.text.contains(kTotalPagesMark))
                it.text.replace(kTotalPagesMark, total);
    return ok;
}

} // namespace platform
