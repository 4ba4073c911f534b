#include "platform/report/reportobjects.h"

#include <QColor>

namespace platform {

QColor toQColor(int c)
{
    if (c == clNone || c < 0 || c > 0xFFFFFF)
        return QColor();
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int fromRgb(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// --- ReportComponent ----------------------------------------------------------

void ReportComponent::addChild(ReportComponent *child)
{
    child->setParent(this);
    child->m_parent = this;
    m_children.append(child);
}

void ReportComponent::copyBaseTo(ReportComponent *other) const
{
    other->setObjectName(objectName());
    other->m_rect = m_rect;
    other->m_visible = m_visible;
    other->m_onBeforePrint = m_onBeforePrint;
    other->m_onAfterPrint = m_onAfterPrint;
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
QString ReportFontObject::fontName() const { return m_memo->font().name; }
void ReportFontObject::setFontName(const QString &v) { m_memo->font().name = v; }
double ReportFontObject::size() const { return m_memo->font().pointSize(); }
void ReportFontObject::setSize(double v) { m_memo->font().setPointSize(v); }
int ReportFontObject::fontHeight() const { return m_memo->font().height; }
void ReportFontObject::setFontHeight(int v) { m_memo->font().height = v; }
int ReportFontObject::fontColor() const { return m_memo->font().color; }
void ReportFontObject::setFontColor(int v) { m_memo->font().color = v; }
int ReportFontObject::style() const { return m_memo->font().style; }
void ReportFontObject::setStyle(int v) { m_memo->font().style = v; }

DisplayFormatObject::DisplayFormatObject(MemoView *memo) : QObject(memo), m_memo(memo) {}
int DisplayFormatObject::formatKind() const { return int(m_memo->displayFormat().kind); }
void DisplayFormatObject::setFormatKind(int v)
{
    m_memo->displayFormat().kind = DisplayFormat::Kind(std::clamp(v, 0, 3));
}
QString DisplayFormatObject::formatStr() const { return m_memo->displayFormat().formatStr; }
void DisplayFormatObject::setFormatStr(const QString &v) { m_memo->displayFormat().formatStr = v; }

MemoView::MemoView()
    : m_fontObject(new ReportFontObject(this)), m_formatObject(new DisplayFormatObject(this))
{
}

void MemoView::setTextValue(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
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
    if (name.isEmpty())
        return nullptr;
    for (ReportComponent *c : allObjects())
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

} // namespace platform
