// The widths of the data grid's columns: what each column needs to show its title, its
// filter expression and its cells in the fonts in use, and how a grid that fits its
// columns to its width shares the width out.
#include "platform/widgets/datagrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <cmath>
#include <numeric>

namespace platform {

namespace {

// Rows measured for the widths of the cells.
constexpr int MeasuredRows = 1000;
// The room a sort marker takes at the right end of a title (two or more markers).
constexpr int MarkerRoom = 20;
// What the ellipsis button of an edited cell takes, as the delegate draws it.
constexpr int EditButtonRoom = 16;

// The narrowest width in which a text wraps onto at most `lines` lines.
int measureWrapped(const QFontMetrics &fm, const QString &text, int lines)
{
    const int whole = fm.horizontalAdvance(text);
    if (lines <= 1 || whole == 0)
        return whole;
    const auto fits = [&](int width) {
        const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        return r.width() <= width && r.height() <= lines * fm.lineSpacing();
    };
    int low = 1;
    int high = whole;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (fits(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

// measureWrapped in the font, remembered: the titles are laid out again on every resize.
int wrappedWidth(const QFont &font, const QString &text, int lines)
{
    static QHash<QString, int> known;
    const QString key = font.key() + QChar(u'\x1f') + QString::number(lines) + QChar(u'\x1f') + text;
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    const int width = measureWrapped(QFontMetrics(font), text, lines);
    known.insert(key, width);
    return width;
}

// Widths in proportion to `design` that add up to `room`, none below its `need`. When the
// needs alone take more than the room, the longest contents give way first: each column
// keeps at most a common width, never less than its `floor`.
QList<int> shareOut(int room, const QList<int> &design, const QList<int> &need, const QList<int> &floor)
{
    const qsizetype n = design.size();
    QList<int> out(n, 0);
    const int needed = std::accumulate(need.begin(), need.end(), 0);
    if (needed >= room) {
        const auto capped = [&](int cap) {
            int total = 0;
            for (qsizetype i = 0; i < n; ++i)
                total += std::min(need[i], std::max(floor[i], cap));
            return total;
        };
        int low = 0;
        int high = *std::max_element(need.begin(), need.end());
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            if (capped(mid) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        int left = room - capped(low);
        for (qsizetype i = 0; i < n; ++i) {
            out[i] = std::min(need[i], std::max(floor[i], low));
            if (left > 0 && out[i] < need[i]) { // the pixels the common width leaves
                ++out[i];
                --left;
            }
        }
        return out;
    }
    // Columns whose share would be below their need take their need; the others share
    // the rest in proportion to their design.
    QList<bool> held(n, false);
    bool changed = true;
    while (changed) {
        changed = false;
        int left = room;
        double weight = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (held[i])
                left -= need[i];
            else
                weight += std::max(design[i], 1);
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (!held[i] && weight > 0 && std::max(design[i], 1) * left / weight < need[i]) {
                held[i] = true;
                changed = true;
            }
        }
    }
    int left = room;
    double weight = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (held[i]) {
            out[i] = need[i];
            left -= need[i];
        } else {
            weight += std::max(design[i], 1);
            last = i;
        }
    }
    const int share = left;
    for (qsizetype i = 0; i < n; ++i) {
        if (held[i])
            continue;
        out[i] = i == last ? left : int(std::lround(std::max(design[i], 1) * share / weight));
        left -= out[i];
    }
    return out;
}

} // namespace

void DataGrid::fitColumnsToTitles()
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_columns[i].width = std::max(m_columns[i].width, titleWidth(int(i)));
    rebuildColumns();
}

void DataGrid::setFitContents(bool on)
{
    m_fitContents = on;
    m_contentDirty = true;
    layoutColumns();
}

int DataGrid::titleWidth(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    QStyleOptionHeader opt;
    opt.initFrom(m_header);
    const int margin = m_header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, m_header);
    const int text = wrappedWidth(m_header->font(), m_columns[column].title, m_header->titleLines());
    return text + 2 * margin + (m_titleSorting ? MarkerRoom : 0) + 2;
}

int DataGrid::filterWidth(int column) const
{
    QWidget *cell = m_header->isFilterRowVisible() ? filterCell(column) : nullptr;
    if (!cell || filterExpression(column).isEmpty())
        return 0;
    // The cell's own margins and buttons stay as they are at its present width.
    return cell->width() + GridHeader::filterTextOverflow(cell);
}

int DataGrid::contentWidth(int column) const
{
    if (!m_fitContents || column < 0 || column >= m_columns.size())
        return 0;
    if (m_contentDirty && !isVisible()) {
        // A hidden grid's cells are measured once it is shown, not on every change before.
        m_measureOnShow = true;
        return 0;
    }
    if (m_contentDirty) {
        m_contentDirty = false;
        m_contentWidths = QList<int>(m_columns.size(), 0);
        const QFontMetrics fm = fontMetrics();
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        // The item's text keeps the focus frame's margin and a pixel on each side, the grid
        // line takes one, and a text laid out may come out a pixel wider than measured.
        const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, this) + 1) + 1 + 2;
        const int rows = std::min(m_model->rowCount(), MeasuredRows);
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const GridColumn &col = m_columns[c];
            int widest = 0;
            if (col.checkBox) {
                widest = style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this);
            } else {
                for (int r = 0; r < rows; ++r)
                    widest = std::max(widest, fm.horizontalAdvance(
                                                  m_model->data(m_model->index(r, int(c)), Qt::DisplayRole).toString()));
            }
            if (col.footer != FooterKind::None) {
                QFont bold = font();
                bold.setBold(col.footerBold);
                widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(footerText(int(c))));
            }
            m_contentWidths[c] = widest > 0 ? widest + margin + (col.editButton ? EditButtonRoom : 0) : 0;
        }
    }
    return m_contentWidths.value(column);
}

int DataGrid::neededWidth(int column) const
{
    return std::max({titleWidth(column), filterWidth(column), contentWidth(column)});
}

void DataGrid::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    if (m_measureOnShow) {
        m_measureOnShow = false;
        layoutColumns();
    }
}

void DataGrid::relayoutColumnsLater()
{
    m_contentDirty = true;
    if (!m_fitContents)
        return;
    if (!isVisible()) {
        m_measureOnShow = true;
        return;
    }
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relayoutPending = false;
            layoutColumns();
        },
        Qt::QueuedConnection);
}

void DataGrid::layoutColumns()
{
    if (m_layingOut || m_columns.isEmpty())
        return;
    m_layingOut = true;
    const qsizetype n = m_columns.size();
    QList<int> title(n, 0);
    QList<int> need(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
        if (!m_columns[i].visible)
            continue;
        title[i] = std::max(titleWidth(int(i)), filterWidth(int(i)));
        need[i] = std::max(title[i], contentWidth(int(i)));
    }
    // A group title over its columns: they widen together, each by its share of the design.
    QStyleOptionHeader opt;
    opt.initFrom(m_header);
    const int margin = std::max(2 * m_header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, m_header) + 2, 6);
    for (qsizetype first = 0; first < n;) {
        qsizetype last = first;
        while (last + 1 < n && m_columns[last + 1].group == m_columns[first].group)
            ++last;
        if (!m_columns[first].group.isEmpty()) {
            int has = 0;
            int weight = 0;
            for (qsizetype i = first; i <= last; ++i) {
                if (m_columns[i].visible) {
                    has += title[i];
                    weight += std::max(m_columns[i].width, 1);
                }
            }
            int lack = wrappedWidth(m_header->font(), m_columns[first].group, m_header->titleLines()) + margin
                - has;
            for (qsizetype i = first; i <= last && lack > 0 && weight > 0; ++i) {
                if (!m_columns[i].visible)
                    continue;
                const int w = std::max(m_columns[i].width, 1);
                const int add = int(std::ceil(double(lack) * w / weight));
                title[i] += add;
                need[i] = std::max(need[i], title[i]);
                lack -= add;
                weight -= w;
            }
        }
        first = last + 1;
    }

    QList<int> stretch;
    QList<int> design;
    QList<int> stretchNeed;
    QList<int> floor;
    int fixed = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const GridColumn &c = m_columns[i];
        if (!c.visible)
            continue;
        if (!m_autoFit || c.fixedWidth) {
            const int w = std::max(c.width, need[i]);
            m_header->resizeSection(int(i), w);
            fixed += w;
            continue;
        }
        stretch << int(i);
        design << c.width;
        stretchNeed << need[i];
        floor << title[i];
    }
    if (m_autoFit && !stretch.isEmpty()) {
        const QList<int> widths = shareOut(viewport()->width() - fixed, design, stretchNeed, floor);
        for (qsizetype i = 0; i < stretch.size(); ++i)
            m_header->resizeSection(stretch[i], widths[i]);
    }
    m_layingOut = false;
}

} // namespace platform
