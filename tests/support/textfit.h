/*
 * Reports texts clipped by the widget or grid column that shows them. cutTexts walks the window
 * and every descendant, skips hidden or zero-width widgets, and hands each one to the first
 * checker whose type matches. Each checker measures the text with the widget's font metrics, after
 * shownText removes mnemonic marks, against the rectangle the widget's style gives for it. When
 * the text does not fit, the checker appends a CutText that names the widget by pathOf and gives
 * pixels needed against pixels available. describe turns the list into a failure message.
 */
#pragma once

// Texts that their widget or grid column is too narrow (or too low) for, in the fonts in
// use: labels, buttons, check boxes, group titles, tabs, grid titles and, when asked,
// the values of edit fields and combo boxes. Only what is visible is looked at.

#include "platform/widgets/datagrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace fixtures {

// Height entries carry " (height)" after the text, and their needed and room are heights.
struct CutText {
    QString where; // object names from the window down
    QString text;
    int needed = 0; // pixels the text needs
    int room = 0;   // pixels it has
};

// Unnamed widgets between w and the window are left out, so a label inside frame "box" of window
// "dlg" gives "dlg/box (QLabel)". A window without a name is named by its class.
inline QString pathOf(const QWidget *w, const QWidget *window)
{
    QStringList names;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            names.prepend(p->objectName());
    names.prepend(window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                 : window->objectName());
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className())
           + QLatin1Char(')');
}

// A caption as drawn: the mnemonic marks gone.
inline QString shownText(QString text)
{
    // "&&" stands for a literal ampersand, so it is parked as \x01 while single marks are removed,
    // then restored: "Save && &Close" becomes "Save & Close".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A multi-line text needs the width of its widest line: "a\nbbb" measures as "bbb".
inline int textWidth(const QFontMetrics &fm, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The widest word of a text, for texts that wrap.
inline int widestWord(const QFontMetrics &fm, const QString &text)
{
    // A wrapping text can shrink to its longest word but no narrower, so that word is the least
    // width it needs.
    int w = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        w = std::max(w, fm.horizontalAdvance(word));
    return w;
}

inline void checkLabel(const QLabel *l, const QWidget *window, QList<CutText> &out)
{
    const QString text = l->text();
    // Rich text is skipped, since plain font metrics cannot measure it.
    if (text.isEmpty() || Qt::mightBeRichText(text))
        return;
    // Mnemonic marks are stripped only for a label with a buddy; without one the text is measured
    // as written.
    const QString shown = l->buddy() ? shownText(text) : text;
    const QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm = l->fontMetrics();
    const int indent = std::max(0, l->indent());
    if (l->wordWrap()) {
        // A wrapped label is checked twice: its widest word against the width, then the height it
        // asks for at its current width against its actual height, with one pixel of slack.
        const int word = widestWord(fm, shown) + indent;
        if (word > area.width())
            out.append({pathOf(l, window), text, word, area.width()});
        const int height = l->heightForWidth(l->width());
        if (height > l->height() + 1)
            out.append({pathOf(l, window), text + QStringLiteral(" (height)"), height, l->height()});
        return;
    }
    const int needed = textWidth(fm, shown) + indent;
    if (needed > area.width())
        out.append({pathOf(l, window), text, needed, area.width()});
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    // For two lines with a line spacing of 16 and a font height of 15, this gives 16 + 15 = 31
    // pixels.
    const int height = (lines - 1) * fm.lineSpacing() + fm.height();
    if (height > area.height() + 1)
        out.append({pathOf(l, window), text + QStringLiteral(" (height)"), height, area.height()});
}

inline void checkButton(const QAbstractButton *b, const QWidget *window, QList<CutText> &out)
{
    const QString text = shownText(b->text());
    if (text.isEmpty())
        return;
    const QFontMetrics fm = b->fontMetrics();
    int needed = textWidth(fm, text);
    int room = 0;
    if (auto *tool = qobject_cast<const QToolButton *>(b)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        // A tool button is judged by its size hint, which takes in icon and padding, against its
        // whole width.
        needed = tool->sizeHint().width();
        room = tool->width();
    } else if (auto *push = qobject_cast<const QPushButton *>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        // The default and auto-default states go into the option before the style is asked for the
        // contents rectangle.
        opt.features = push->isDefault() || push->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                                  : QStyleOptionButton::None;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width();
        // An icon adds its width plus 4 pixels of spacing, and a menu adds the width of the
        // style's indicator.
        if (!push->icon().isNull())
            needed += push->iconSize().width() + 4;
        if (push->menu())
            needed += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, push);
    } else if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        // A caption that wraps is checked only for height, and its width is not measured.
        if (b->hasHeightForWidth()) { // a caption that wraps
            if (b->heightForWidth(b->width()) > b->height() + 1)
                out.append({pathOf(b, window), text + QStringLiteral(" (height)"), b->heightForWidth(b->width()),
                            b->height()});
            return;
        }
        QStyleOptionButton opt;
        opt.initFrom(b);
        const bool check = qobject_cast<const QCheckBox *>(b);
        room = b->style()
                   ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b)
                   .width();
        if (!b->icon().isNull())
            needed += b->iconSize().width() + 4;
    } else {
        // Other kinds of button are not checked.
        return;
    }
    if (needed > room)
        out.append({pathOf(b, window), text, needed, room});
}

inline void checkGroupBox(const QGroupBox *g, const QWidget *window, QList<CutText> &out)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // The title starts where the style places its label, so a title at x=8 that is 120 pixels wide
    // needs 128, and is reported in a box 125 pixels wide.
    const int needed = label.left() + g->fontMetrics().horizontalAdvance(shownText(g->title()));
    if (needed > g->width())
        out.append({pathOf(g, window), g->title(), needed, g->width()});
}

inline void checkTabs(const QTabBar *bar, const QWidget *window, QList<CutText> &out)
{
    for (int i = 0; i < bar->count(); ++i) {
        // Hidden tabs are skipped; each visible tab's text is measured against the text rectangle
        // the style derives from that tab's own rectangle.
        if (!bar->isTabVisible(i))
            continue;
        QStyleOptionTab opt;
        opt.initFrom(bar);
        opt.text = bar->tabText(i);
        opt.rect = bar->tabRect(i);
        const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
        const int needed = bar->fontMetrics().horizontalAdvance(shownText(bar->tabText(i)));
        if (needed > text.width())
            out.append({pathOf(bar, window) + QStringLiteral(" tab"), bar->tabText(i), needed, text.width()});
    }
}

// Titles of a table's visible columns. `marker` is the room a sort marker takes; `lines`
// the lines a title may wrap onto within `titleHeight` (0: the header's height).
inline void checkHeader(const QHeaderView *h, const QWidget *window, QList<CutText> &out, int marker = 0,
                        int lines = 1, int titleHeight = 0)
{
    const QAbstractItemModel *model = h->model();
    if (!model)
        return;
    QStyleOptionHeader opt;
    opt.initFrom(h);
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, h);
    const QFontMetrics fm = h->fontMetrics();
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s))
            continue;
        const QString title = model->headerData(s, h->orientation(), Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        // With a margin of 3 and a marker of 12, a 99-pixel section leaves 99 - 6 - 12 = 81
        // pixels.
        const int room = h->sectionSize(s) - 2 * margin - marker;
        const QString where = pathOf(h, window) + QStringLiteral(" column %1").arg(s);
        if (lines <= 1) {
            const int needed = fm.horizontalAdvance(title);
            if (needed > room)
                out.append({where, title, needed, room});
            continue;
        }
        const int word = widestWord(fm, title);
        if (word > room) {
            out.append({where, title, word, room});
            continue;
        }
        // The bound of 10000 lets the text grow downward freely, so only its wrapped height is
        // measured.
        const int height = fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, title).height();
        const int available = std::min((titleHeight > 0 ? titleHeight : h->height()) - 2, lines * fm.lineSpacing());
        if (height > available)
            out.append({where, title + QStringLiteral(" (height)"), height, available});
    }
}

inline void checkLineEdit(const QLineEdit *e, const QWidget *window, QList<CutText> &out)
{
    // Empty texts are skipped, and so are texts not echoed as typed, because the shown characters
    // differ from text().
    if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    // Subtracting the text margins shrinks the style's contents rectangle on each side.
    const QRect area = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e) - e->textMargins();
    // The line edit keeps 2 pixels on each side of its text.
    const int needed = e->fontMetrics().horizontalAdvance(e->text()) + 2 * 2;
    if (needed > area.width())
        out.append({pathOf(e, window), e->text(), needed, area.width()});
}

inline void checkCombo(const QComboBox *c, const QWidget *window, QList<CutText> &out)
{
    if (c->isEditable() || c->currentText().isEmpty())
        return; // an editable box is its line edit
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    // editable is forced false so the style returns the field as a non-editable box lays it out.
    opt.editable = false;
    opt.frame = c->hasFrame();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int needed = c->fontMetrics().horizontalAdvance(c->currentText());
    if (needed > field.width())
        out.append({pathOf(c, window), c->currentText(), needed, field.width()});
}

// Chooses whether cutTexts also measures values in line edits and combo boxes.
enum class FitValues { No, Yes };

// The group titles over a data grid's columns.
inline void checkGroups(const platform::DataGrid *grid, const QWidget *window, QList<CutText> &out)
{
    const QList<platform::GridColumn> &cols = grid->gridColumns();
    const QHeaderView *h = grid->horizontalHeader();
    for (qsizetype i = 0; i < cols.size(); ++i) {
        // A group title is measured once, at the first column of a run of adjacent columns with
        // the same group. The same name further on, after a different group, starts a new run.
        if (cols[i].group.isEmpty() || (i > 0 && cols[i - 1].group == cols[i].group))
            continue;
        int span = 0;
        // The span adds the widths of the run's visible sections, with hidden ones counting 0:
        // groups "", "A", "A" give column 1 plus column 2.
        for (qsizetype j = i; j < cols.size() && cols[j].group == cols[i].group; ++j)
            span += h->isSectionHidden(int(j)) ? 0 : h->sectionSize(int(j));
        const QFontMetrics fm = h->fontMetrics();
        const int lines = grid->gridHeader()->titleLines();
        // Six pixels of the span are kept as padding. The text wraps within the rest, and needed
        // is its wrapped width or, on a single title line, its unwrapped width. A title that needs
        // more lines than the header shows is reported as well.
        const QRect text = fm.boundingRect(QRect(0, 0, span - 6, 1 << 20), Qt::TextWordWrap, cols[i].group);
        const int needed = lines > 1 ? text.width() + 6 : fm.horizontalAdvance(cols[i].group) + 6;
        if (needed > span || text.height() > lines * fm.lineSpacing())
            out.append({pathOf(grid, window) + QStringLiteral(" group"), cols[i].group, needed, span});
    }
}

// Every visible text of the window that does not fit; with FitValues::Yes also the values
// shown in edit fields and combo boxes.
inline QList<CutText> cutTexts(const QWidget *window, FitValues values = FitValues::No)
{
    QList<CutText> out;
    // The window itself comes first, so its own text is checked too.
    QList<const QWidget *> all{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        all.append(w);
    for (const QWidget *w : std::as_const(all)) {
        // isVisible() is also false under a hidden ancestor, so whole hidden pages are skipped.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto *l = qobject_cast<const QLabel *>(w)) {
            checkLabel(l, window, out);
        } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
            checkButton(b, window, out);
        } else if (auto *g = qobject_cast<const QGroupBox *>(w)) {
            checkGroupBox(g, window, out);
        } else if (auto *t = qobject_cast<const QTabBar *>(w)) {
            checkTabs(t, window, out);
        } else if (auto *grid = qobject_cast<const platform::DataGrid *>(w)) {
            if (grid->horizontalHeader()->isVisible()) {
                const platform::GridHeader *h = grid->gridHeader();
                // A sortable grid keeps 12 pixels for the sort marker. The titles get the header's
                // title height less the group row above them.
                checkHeader(h, window, out, grid->titleSorting() ? 12 : 0, h->titleLines(),
                            h->titleHeight() - h->groupRowHeight());
                checkGroups(grid, window, out);
            }
        } else if (auto *v = qobject_cast<const QTableView *>(w)) {
            if (v->horizontalHeader()->isVisible())
                checkHeader(v->horizontalHeader(), window, out);
        } else if (values == FitValues::Yes) {
            if (auto *e = qobject_cast<const QLineEdit *>(w))
                checkLineEdit(e, window, out);
            else if (auto *c = qobject_cast<const QComboBox *>(w))
                checkCombo(c, window, out);
        }
    }
    return out;
}

// One line per cut, as: dlg/ok (QPushButton): "OK" needs 40, has 32.
inline QString describe(const QList<CutText> &cuts)
{
    QString s;
    for (const CutText &c : cuts)
        s += QStringLiteral("%1: \"%2\" needs %3, has %4\n").arg(c.where, c.text).arg(c.needed).arg(c.room);
    return s;
}

} // namespace fixtures
