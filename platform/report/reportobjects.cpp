/*
 * Builds, copies and searches the tree of template objects, converts template colours, and lets
 * one printing of a band undo what scripts change. Every setter of a band or view calls
 * changing(). If the object's band has a printing open and the object is not yet recorded in it,
 * record() saves the object's printable state. close() writes those saved states back in reverse
 * order and hands the emptied list to a per-thread pool that later printings reuse. Cloning goes
 * through copyBaseTo, which clones the children and attaches them with addChild, so each copy gets
 * the same owning bands as the original.
 */
#include "platform/report/reportobjects.h"

#include <QColor>
#include <utility>

namespace platform {

QColor toQColor(int c)
{
    // clNone and any value with bits above the low 24, such as system colours, give an invalid
    // QColor.
    if (c == clNone || c < 0 || c > 0xFFFFFF)
        return QColor();
    // The bytes run 0x00BBGGRR, so clRed 0x0000FF gives r=255, g=0, b=0.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int fromRgb(int r, int g, int b)
{
    // Each channel is masked to one byte, so fromRgb(255, 128, 0) is 0x0080FF and fromRgb(256, 0,
    // 0) is 0.
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// --- ReportComponent ----------------------------------------------------------

void ReportComponent::addChild(ReportComponent *child)
{
    // The QObject parent owns and frees the child; m_parent is the tree link that
    // parentComponent() returns.
    child->setParent(this);
    child->m_parent = this;
    // A band keeps itself as owner, set in its constructor. A view gets its band as owner only
    // when it is added straight to a band; otherwise it gets none, and no printing puts it back.
    if (child->kind() != Kind::Band)
        child->m_owner = kind() == Kind::Band ? static_cast<ReportBand *>(this) : nullptr;
    m_children.append(child);
}

void ReportComponent::changing(bool look)
{
    if (look)
        ++m_lookRevision;
    // Recording happens only once per printing: m_recordedIn holds the serial of the last printing
    // that recorded this object, so later changes in the same printing add nothing.
    if (m_owner && m_owner->m_printing && m_recordedIn != m_owner->m_printing->m_serial)
        m_owner->m_printing->record(this);
}

// --- BandPrinting -------------------------------------------------------------

BandPrinting::BandPrinting(ReportBand *band) : m_band(band), m_outer(band->m_printing)
{
    // The counter is shared by all bands, so each printing gets its own serial.
    static quint32 serials = 0;
    m_serial = ++serials;
    // Serial 0 is skipped when the counter wraps, because a component's m_recordedIn starts at 0
    // and must never match a real printing.
    if (m_serial == 0) // 0 is no printing's
        m_serial = ++serials;
    band->m_printing = this;
}

namespace {

// Emptied record lists of closed printings, kept for the next ones.
template <typename State>
std::vector<std::vector<State>> &spareRecords()
{
    thread_local std::vector<std::vector<State>> spare;
    return spare;
}

} // namespace

void BandPrinting::record(ReportComponent *c)
{
    c->m_recordedIn = m_serial;
    // Zero capacity means the list has never held records, so it borrows a spare list and keeps
    // that list's buffer.
    if (m_recorded.capacity() == 0) {
        auto &spare = spareRecords<State>();
        if (!spare.empty()) {
            m_recorded.swap(spare.back());
            spare.pop_back();
        }
    }
    State &st = m_recorded.emplace_back();
    st.object = c;
    st.rect = c->m_rect;
    st.visible = c->m_visible;
    const ReportComponent::Kind kind = c->kind();
    // Pages and bands have only a rect and visibility; a view adds colour and frame, and a memo
    // adds its text fields.
    if (kind != ReportComponent::Kind::Band && kind != ReportComponent::Kind::Page) {
        auto *v = static_cast<ReportView *>(c);
        st.color = v->m_color;
        st.frame = v->m_frame;
        if (kind == ReportComponent::Kind::Memo) {
            auto *m = static_cast<MemoView *>(v);
            st.text = m->m_text;
            st.font = m->m_font;
            st.format = m->m_format;
            st.hAlign = m->m_hAlign;
            st.vAlign = m->m_vAlign;
            st.wordWrap = m->m_wordWrap;
        }
    }
}

// Written past the setters, so that no printing records the putting back.
void BandPrinting::putBack(const State &st)
{
    ReportComponent *c = st.object;
    c->m_rect = st.rect;
    c->m_visible = st.visible;
    // A band or page ends here because it has no view fields.
    if (c->kind() == ReportComponent::Kind::Band || c->kind() == ReportComponent::Kind::Page)
        return;
    auto *v = static_cast<ReportView *>(c);
    v->m_color = st.color;
    // Only frame, format, alignment and word wrap count as the look. Colour, text and font are
    // restored without raising lookRevision, which matches what changing(true) counts.
    bool lookChanged = !(v->m_frame == st.frame);
    v->m_frame = st.frame;
    if (v->kind() == ReportComponent::Kind::Memo) {
        auto *m = static_cast<MemoView *>(v);
        m->m_text = st.text;
        m->m_font = st.font;
        lookChanged = lookChanged || !(m->m_format == st.format) || m->m_hAlign != st.hAlign
            || m->m_vAlign != st.vAlign || m->m_wordWrap != st.wordWrap;
        m->m_format = st.format;
        m->m_hAlign = st.hAlign;
        m->m_vAlign = st.vAlign;
        m->m_wordWrap = st.wordWrap;
    }
    if (lookChanged)
        ++c->m_lookRevision;
}

// The latest records first: the earliest of one object is what it was when the printing began.
void BandPrinting::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The outer printing becomes current again, so changes made after close are recorded there.
    m_band->m_printing = m_outer;
    // An object can be recorded twice in one printing. If a nested printing of the same band
    // records it, its m_recordedIn then holds the inner serial, and a later change in the outer
    // printing records it again. Putting records back from last to first leaves the earliest one
    // in place.
    for (auto it = m_recorded.rbegin(); it != m_recorded.rend(); ++it)
        putBack(*it);
    // clear() keeps the buffer, so the list can go to the pool with its capacity.
    m_recorded.clear();
    constexpr size_t kSpareLists = 16;
    auto &spare = spareRecords<State>();
    // At most 16 lists are kept per thread; a list that never grew is not kept.
    if (m_recorded.capacity() > 0 && spare.size() < kSpareLists) {
        spare.emplace_back();
        spare.back().swap(m_recorded);
    }
}

void ReportComponent::copyBaseTo(ReportComponent *other) const
{
    // The look revision and the recording state are not carried over, so a copy starts outside any
    // printing.
    other->setObjectName(objectName());
    other->m_rect = m_rect;
    other->m_visible = m_visible;
    other->m_onBeforePrint = m_onBeforePrint;
    other->m_onAfterPrint = m_onAfterPrint;
    // Each child is cloned deeply, and addChild gives the copy its own band as owner.
    for (const ReportComponent *c : m_children)
        other->addChild(c->clone());
}

// --- pages and bands ----------------------------------------------------------

ReportComponent *ReportPage::clone() const
{
    auto *p = new ReportPage;
    copyBaseTo(p);
    p->paperWidth = paperWidth;
    p->paperHeight = paperHeight;
    p->leftMargin = leftMargin;
    p->rightMargin = rightMargin;
    p->topMargin = topMargin;
    p->bottomMargin = bottomMargin;
    p->landscape = landscape;
    p->titleBeforeHeader = titleBeforeHeader;
    return p;
}

QList<ReportBand *> ReportPage::bands() const
{
    QList<ReportBand *> out;
    // Only direct children are listed, so bands nested under other objects are left out.
    for (ReportComponent *c : childComponents())
        if (c->kind() == Kind::Band)
            out.append(static_cast<ReportBand *>(c));
    return out;
}

QString ReportBand::typeName() const
{
    switch (m_type) {
    case BandType::ReportTitle: return QStringLiteral("TfrxReportTitle");
    case BandType::ReportSummary: return QStringLiteral("TfrxReportSummary");
    case BandType::PageHeader: return QStringLiteral("TfrxPageHeader");
    case BandType::PageFooter: return QStringLiteral("TfrxPageFooter");
    case BandType::MasterData: return QStringLiteral("TfrxMasterData");
    case BandType::DetailData: return QStringLiteral("TfrxDetailData");
    case BandType::SubdetailData: return QStringLiteral("TfrxSubdetailData");
    case BandType::GroupHeader: return QStringLiteral("TfrxGroupHeader");
    case BandType::GroupFooter: return QStringLiteral("TfrxGroupFooter");
    case BandType::Header: return QStringLiteral("TfrxHeader");
    case BandType::Footer: return QStringLiteral("TfrxFooter");
    case BandType::Child: return QStringLiteral("TfrxChild");
    }
    // Reached only for a value outside the listed band types; the result is an empty name.
    return QString();
}

ReportComponent *ReportBand::clone() const
{
    auto *b = new ReportBand(m_type);
    copyBaseTo(b);
    b->dataSetName = dataSetName;
    b->rowCount = rowCount;
    b->condition = condition;
    b->startNewPage = startNewPage;
    b->stretched = stretched;
    b->childName = childName;
    b->printChildIfInvisible = printChildIfInvisible;
    b->reprintOnNewPage = reprintOnNewPage;
    b->printOnFirstPage = printOnFirstPage;
    b->printOnLastPage = printOnLastPage;
    return b;
}

// --- views --------------------------------------------------------------------

ReportBand *ReportView::band() const
{
    // The search starts at the parent, so a view's band is its nearest band ancestor, or null if
    // it has none.
    for (ReportComponent *p = parentComponent(); p; p = p->parentComponent())
        if (p->kind() == Kind::Band)
            return static_cast<ReportBand *>(p);
    return nullptr;
}

void ReportView::copyViewTo(ReportView *other) const
{
    copyBaseTo(other);
    other->shift = shift;
    other->m_color = m_color;
    other->m_frame = m_frame;
}

ReportFontObject::ReportFontObject(MemoView *memo) : QObject(memo), m_memo(memo) {}
// Reading through the const memo uses font() and not editFont(), so a script that only reads never
// triggers recording.
QString ReportFontObject::fontName() const { return std::as_const(*m_memo).font().name; }
// Every write goes through editFont(), which records the memo but does not raise its look
// revision.
void ReportFontObject::setFontName(const QString &v) { m_memo->editFont().name = v; }
double ReportFontObject::size() const { return std::as_const(*m_memo).font().pointSize(); }
void ReportFontObject::setSize(double v) { m_memo->editFont().setPointSize(v); }
int ReportFontObject::fontHeight() const { return std::as_const(*m_memo).font().height; }
void ReportFontObject::setFontHeight(int v) { m_memo->editFont().height = v; }
int ReportFontObject::fontColor() const { return std::as_const(*m_memo).font().color; }
void ReportFontObject::setFontColor(int v) { m_memo->editFont().color = v; }
int ReportFontObject::style() const { return std::as_const(*m_memo).font().style; }
void ReportFontObject::setStyle(int v) { m_memo->editFont().style = v; }

DisplayFormatObject::DisplayFormatObject(MemoView *memo) : QObject(memo), m_memo(memo) {}
int DisplayFormatObject::formatKind() const { return int(std::as_const(*m_memo).displayFormat().kind); }
void DisplayFormatObject::setFormatKind(int v)
{
    // Out-of-range kinds are clamped to 0..3, so 7 becomes 3 and -1 becomes 0.
    m_memo->editDisplayFormat().kind = DisplayFormat::Kind(std::clamp(v, 0, 3));
}
QString DisplayFormatObject::formatStr() const { return std::as_const(*m_memo).displayFormat().formatStr; }
void DisplayFormatObject::setFormatStr(const QString &v) { m_memo->editDisplayFormat().formatStr = v; }

MemoView::MemoView()
    : m_fontObject(new ReportFontObject(this)), m_formatObject(new DisplayFormatObject(this))
{
}

void MemoView::setTextValue(const QVariant &v)
{
    // Called before any branch, so the old text is recorded even when the date path returns early.
    changing();
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
        // A map with "__day" is written as its day number; any other map, or any other value, goes
        // through the default display format.
        if (map.contains(QStringLiteral("__day"))) { // a date of the script engine
            m_text = dayNumberText(map.value(QStringLiteral("__day")).toDouble());
            return;
        }
    }
    m_text = formatDisplayValue(v, DisplayFormat());
}

ReportComponent *MemoView::clone() const
{
    auto *m = new MemoView;
    copyViewTo(m);
    m->m_text = m_text;
    m->m_font = m_font;
    m->m_format = m_format;
    m->m_hAlign = m_hAlign;
    m->m_vAlign = m_vAlign;
    m->m_wordWrap = m_wordWrap;
    m->m_allowExpressions = m_allowExpressions;
    m->gapX = gapX;
    m->gapY = gapY;
    m->stretch = stretch;
    return m;
}

ReportComponent *LineView::clone() const
{
    auto *l = new LineView;
    copyViewTo(l);
    l->diagonal = diagonal;
    return l;
}

ReportComponent *ShapeView::clone() const
{
    auto *s = new ShapeView;
    copyViewTo(s);
    s->shape = shape;
    return s;
}

ReportComponent *PictureView::clone() const
{
    auto *p = new PictureView;
    copyViewTo(p);
    p->picture = picture;
    p->stretched = stretched;
    p->keepAspectRatio = keepAspectRatio;
    p->center = center;
    return p;
}

ReportComponent *SubreportView::clone() const
{
    auto *s = new SubreportView;
    copyViewTo(s);
    s->pageName = pageName;
    return s;
}

// --- ReportTemplate -----------------------------------------------------------

ReportTemplate *ReportTemplate::clone() const
{
    auto *t = new ReportTemplate;
    t->scriptLanguage = scriptLanguage;
    t->scriptText = scriptText;
    t->doublePass = doublePass;
    // addPage makes the new template the QObject parent of each cloned page.
    for (const ReportPage *p : pages)
        t->addPage(static_cast<ReportPage *>(p->clone()));
    return t;
}

void ReportTemplate::addPage(ReportPage *page)
{
    page->setParent(this);
    pages.append(page);
}

ReportPage *ReportTemplate::findPage(const QString &name) const
{
    for (ReportPage *p : pages)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

static void collect(ReportComponent *c, QList<ReportComponent *> &out)
{
    // Pre-order: a parent comes before its children, and the children keep their insertion order.
    out.append(c);
    for (ReportComponent *child : c->childComponents())
        collect(child, out);
}

QList<ReportComponent *> ReportTemplate::allObjects() const
{
    QList<ReportComponent *> out;
    for (ReportPage *p : pages)
        collect(p, out);
    return out;
}

ReportComponent *ReportTemplate::findObject(const QString &name) const
{
    // Unnamed objects have an empty objectName, so without this check an empty name would match
    // the first of them.
    if (name.isEmpty())
        return nullptr;
    for (ReportComponent *c : allObjects())
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

} // namespace platform
