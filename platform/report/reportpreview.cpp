/*
 * Shows a prepared report in a modal preview dialog, or hands it to an installed preview responder
 * or to the UI seam when one of those is present. ReportPreview builds its toolbar from the
 * PreviewButtons flags and puts a ReportPageView inside a ReportPageArea scroll area. Every page
 * turn, zoom change or search hit goes through updatePage, which redraws the view, renames the
 * area and refreshes the page label. The page area presents each page to accessibility clients as
 * a PageAccessible child through PageAreaAccessible, whose factory is installed once. Printing,
 * page setup, PDF saving and spreadsheet export all work on the same report, and printing and page
 * setup share one printer that is created on first use; PageSetupDialog edits a page layout for
 * that printer.
 */
#include "platform/report/reportpreview.h"

#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"
#include "platform/report/reportprint.h"
#include "platform/report/savedfiles.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/uiseam.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QPageRanges>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {

// Both captions are shared: the preview caption titles the dialog and the seam request, and the
// error caption titles every error box in this file.
constexpr QStringView kPreviewCaption = u"Предварительный просмотр";
constexpr QStringView kErrorCaption = u"Ошибка";

// A function-local static, so the responder exists from its first use. It starts
// default-constructed, and while it tests false showReportPreview falls back to the seam or the
// dialog.
ReportPreviewResponder &previewResponder()
{
    static ReportPreviewResponder r;
    return r;
}

ReportErrorResponder &errorResponder()
{
    static ReportErrorResponder r;
    return r;
}

} // namespace

// Replaces the preview responder. A responder that tests false brings back the seam or dialog
// path.
void setReportPreviewResponder(ReportPreviewResponder responder)
{
    previewResponder() = std::move(responder);
}

void setReportErrorResponder(ReportErrorResponder responder)
{
    errorResponder() = std::move(responder);
}

// Precedence is the installed responder first, then a UI seam request, then a modal ReportPreview
// parented to `parent` or else the active window. The seam request carries the report's text
// items, page count, document name and button flags, and the answer from askUser is not used.
void showReportPreview(const PreparedReport &report, PreviewButtons buttons, QWidget *parent)
{
    if (previewResponder()) {
        previewResponder()(report, buttons);
        return;
    }
    if (hasUiResponder()) {
        UiRequest request;
        request.kind = UiRequestKind::ReportPreview;
        request.caption = kPreviewCaption.toString();
        for (const PreparedText &t : report.textItems())
            request.reportTexts.append({t.page, t.name, t.text});
        request.reportPages = report.pageCount();
        request.print.documentName = report.documentName;
        request.reportButtons = int(buttons.toInt());
        askUser(request);
        return;
    }
    ReportPreview preview(report, buttons, parent ? parent : QApplication::activeWindow());
    preview.exec();
}

// Follows the same precedence as showReportPreview: the error responder if set, otherwise an error
// message box.
void showReportError(const QString &message)
{
    if (errorResponder()) {
        errorResponder()(message);
        return;
    }
    showMessageBox(MessageSource::ReportEngine, kErrorCaption.toString(), message, MessageKind::Error);
}

// --- the page widget ----------------------------------------------------------

class ReportPageView : public QWidget {
public:
    // Keeps only a reference, so the report must outlive the view.
    ReportPageView(const PreparedReport &report, QWidget *parent) : QWidget(parent), m_report(report) {}

    // `page` is not range-checked here; callers clamp it first in setCurrentPage. `mark` is in
    // unscaled page pixels. For example, an 800×1100 page at zoom 0.75 becomes 600×825, plus 2×10
    // margin, for a fixed size of 620×845. An empty report gets a 100×100 placeholder and no page
    // is indexed.
    void show(int page, double zoom, const QRectF &mark)
    {
        m_page = page;
        m_zoom = zoom;
        m_mark = mark;
        const QSizeF size = m_report.isEmpty() ? QSizeF(100, 100) : m_report.pages[page].sizePixels() * zoom;
        setFixedSize(size.toSize() + QSize(2 * kMargin, 2 * kMargin));
        update();
    }

protected:
    // The dark fill shows through as the margin around the page. The page is drawn on white inside
    // the margins, and the found item's mark is scaled by the zoom and offset by the margin.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        if (m_report.isEmpty())
            return;
        const QRectF target(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
        p.fillRect(target, Qt::white);
        m_report.renderPage(m_page, p, target);
        if (!m_mark.isNull()) {
            p.setPen(QPen(QColor(255, 128, 0), 2));
            p.setBrush(QColor(255, 255, 0, 60));
            // For example, an item at (40,60) of size 100×20 at zoom 2 is outlined at (90,130)
            // with size 200×40.
            p.drawRect(QRectF(target.topLeft() + m_mark.topLeft() * m_zoom, m_mark.size() * m_zoom));
        }
    }

private:
    static constexpr int kMargin = 10;
    const PreparedReport &m_report;
    int m_page = 0;
    double m_zoom = 1;
    QRectF m_mark;
};

class ReportPageArea;

// One page of the report over the accessibility bus, a child of the page area. Turning
// the page moves the focus to the page now shown, which a screen reader then says (a
// change of the area's own name is not read out).
class PageAccessible : public QAccessibleInterface {
public:
    // The area is held through a QPointer, so the interface reports itself invalid once the area
    // is destroyed.
    PageAccessible(ReportPageArea *area, int page) : m_area(area), m_page(page) {}

    bool isValid() const override { return !m_area.isNull(); }
    // A page has no QObject of its own, so its window, parent, rectangle and state are all taken
    // from the area.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Client; }
    QAccessible::State state() const override;

private:
    QPointer<ReportPageArea> m_area;
    int m_page;
};

// The page area: a stop of its own, named by the page it shows. Page Up and Page Down
// turn the page; an arrow scrolls while there is more of the page that way, then turns
// the page (Up to the end of the page before).
class ReportPageArea : public QScrollArea {
public:
    // Set by ReportPreview to move the current page by `step`. turnTo checks that it is set before
    // calling it.
    std::function<void(int step)> turn; // by `step` pages

    explicit ReportPageArea(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("pageArea"));
        // StrongFocus lets the area take the keyboard, both by Tab and by click.
        setFocusPolicy(Qt::StrongFocus);
        // Room inside the frame for the whole two-pixel focus frame, which the pages
        // would cover.
        setViewportMargins(1, 1, 1, 1);
    }
    // Unregisters every page interface that was registered on demand by pageInterface.
    ~ReportPageArea() override
    {
        for (QAccessible::Id id : std::as_const(m_pageIds))
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    // Pages are 0-based inside the code and shown 1-based, so page 0 of 5 reads as the first of
    // five.
    static QString pageName(int page, int count) { return QStringLiteral("Страница %1 из %2").arg(page + 1).arg(count); }

    // Shows page `page` (0-based) of `count`.
    void showPage(int page, int count)
    {
        // `turned` is computed before the fields change. A new count unregisters all page
        // interfaces and refills the id list with `count` zeros, so an id never outlives the
        // numbering it was made for. A negative count leaves the list empty.
        const bool turned = page != m_page || count != m_count;
        if (count != m_count) {
            for (QAccessible::Id id : std::as_const(m_pageIds))
                if (id)
                    QAccessible::deleteAccessibleInterface(id);
            m_pageIds = QList<QAccessible::Id>(std::max(0, count), 0);
        }
        m_page = page;
        m_count = count;
        setAccessibleName(pageName(page, count));
        // The focus event is sent only on a real turn, only while the area has focus, and only
        // when an accessibility client is active. pageInterface registers the page interface if it
        // does not exist yet.
        if (turned && hasFocus() && QAccessible::isActive())
            if (QAccessibleInterface *shown = pageInterface(page)) {
                QAccessibleEvent event(shown, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
    }
    int shownPage() const { return m_page; }
    int pageCount() const { return m_count; }

    // Registers a PageAccessible the first time a page is asked for; ownership then passes to Qt's
    // accessibility registry. An out-of-range page yields null.
    QAccessibleInterface *pageInterface(int page)
    {
        if (page < 0 || page >= m_pageIds.size())
            return nullptr;
        if (!m_pageIds[page])
            m_pageIds[page] = QAccessible::registerAccessibleInterface(new PageAccessible(this, page));
        return QAccessible::accessibleInterface(m_pageIds[page]);
    }
    // A linear search over the registered pages. It returns -1 for null or for an interface that
    // is not one of the pages.
    int indexOfPage(const QAccessibleInterface *iface) const
    {
        for (qsizetype i = 0; iface && i < m_pageIds.size(); ++i)
            if (m_pageIds[i] && QAccessible::accessibleInterface(m_pageIds[i]) == iface)
                return int(i);
        return -1;
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Only the keypad modifier is ignored, so keypad arrows and page keys behave like the main
        // ones. Any other modifier, such as Ctrl+Down, keeps QScrollArea's own handling.
        if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QScrollArea::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_PageUp:
            turnTo(-1, false);
            return;
        case Qt::Key_PageDown:
            turnTo(1, false);
            return;
        case Qt::Key_Up:
            scrollOrTurn(-1, verticalScrollBar());
            return;
        case Qt::Key_Down:
            scrollOrTurn(1, verticalScrollBar());
            return;
        case Qt::Key_Left:
            scrollOrTurn(-1, horizontalScrollBar());
            return;
        case Qt::Key_Right:
            scrollOrTurn(1, horizontalScrollBar());
            return;
        default:
            QScrollArea::keyPressEvent(e);
        }
    }

private:
    // Scrolls one step while the bar can still move that way; at the edge it turns the page. Only
    // Up lands at the bottom of the page before; Left at the left edge turns back but lands at the
    // top.
    void scrollOrTurn(int step, QScrollBar *bar)
    {
        if (step < 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum())
            bar->triggerAction(step < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        else
            turnTo(step, step < 0 && bar == verticalScrollBar());
    }
    // The turn runs first and the vertical bar is reset afterwards. This happens even when
    // setCurrentPage clamps at the first or last page, so Page Up on page 1 just scrolls to the
    // top.
    void turnTo(int step, bool atEnd)
    {
        if (turn)
            turn(step);
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(atEnd ? bar->maximum() : bar->minimum());
    }

    // Starting at -1 makes the first showPage count as a turn and size the id list.
    int m_page = -1;
    int m_count = -1;
    QList<QAccessible::Id> m_pageIds; // registered on first use
};

// The page lives in the window that holds the area.
QWindow *PageAccessible::window() const
{
    return m_area ? m_area->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PageAccessible::parent() const
{
    return m_area ? QAccessible::queryAccessibleInterface(m_area.data()) : nullptr;
}

QString PageAccessible::text(QAccessible::Text t) const
{
    return m_area && t == QAccessible::Name ? ReportPageArea::pageName(m_page, m_area->pageCount()) : QString();
}

// Only the shown page has a rectangle, and it is the viewport's rectangle in global coordinates.
// Every other page reports an empty rectangle.
QRect PageAccessible::rect() const
{
    if (!m_area || m_page != m_area->shownPage())
        return {};
    const QWidget *port = m_area->viewport();
    return QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
}

// Every page is focusable. Only the shown page can be focused or visible, and only while the area
// has focus or is visible respectively.
QAccessible::State PageAccessible::state() const
{
    QAccessible::State s;
    s.focusable = true;
    const bool shown = m_area && m_page == m_area->shownPage();
    s.focused = shown && m_area->hasFocus();
    s.invisible = !shown || !m_area->isVisible();
    s.offscreen = s.invisible;
    return s;
}

// The page area with its pages after Qt's own children (viewport, scroll bars).
class PageAreaAccessible : public QAccessibleWidget {
public:
    explicit PageAreaAccessible(ReportPageArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    // Pages come after Qt's own children. If Qt reports 3 children of its own, child(5) is page 2
    // and childCount is 3 plus the page count.
    int childCount() const override { return QAccessibleWidget::childCount() + area()->pageCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        return index < own ? QAccessibleWidget::child(index) : area()->pageInterface(index - own);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int page = area()->indexOfPage(child);
        // This is the inverse of child(). An interface that is not a page falls through to
        // QAccessibleWidget's own lookup.
        return page < 0 ? QAccessibleWidget::indexOfChild(child) : QAccessibleWidget::childCount() + page;
    }

private:
    ReportPageArea *area() const { return static_cast<ReportPageArea *>(widget()); }
};

// Answers only for ReportPageArea; returning null leaves every other object to Qt's default
// interfaces.
QAccessibleInterface *pageAreaFactory(const QString &, QObject *object)
{
    if (auto *area = dynamic_cast<ReportPageArea *>(object))
        return new PageAreaAccessible(area);
    return nullptr;
}

// --- the window ---------------------------------------------------------------

ReportPreview::ReportPreview(const PreparedReport &report, PreviewButtons buttons, QWidget *parent)
    : QDialog(parent), m_report(report), m_buttons(buttons)
{
    // The caption is shared with the seam request in showReportPreview.
    setWindowTitle(kPreviewCaption.toString());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto *bar = new QToolBar(this);
    // Creates an action wired to `slot`, gives it a tooltip and records it under the button's
    // value so action() can find it. The action is returned so a shortcut can be chained onto it.
    auto add = [&](PreviewButton b, const QString &text, const QString &tip, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setToolTip(tip);
        m_actions.insert(int(b), a);
        return a;
    };
    if (buttons & PreviewButton::Print)
        add(PreviewButton::Print, QStringLiteral("Печать"), QStringLiteral("Печать отчета"), &ReportPreview::print)
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    if (buttons & PreviewButton::PageSetup)
        add(PreviewButton::PageSetup, QStringLiteral("Параметры страницы"), QStringLiteral("Параметры страницы"),
            &ReportPreview::pageSetup);
    if (buttons & PreviewButton::Save)
        add(PreviewButton::Save, QStringLiteral("Сохранить"), QStringLiteral("Сохранить в PDF"), &ReportPreview::save)
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    if (buttons & PreviewButton::Export)
        add(PreviewButton::Export, QStringLiteral("Экспорт"), QStringLiteral("Экспорт в Excel"),
            &ReportPreview::exportSheet);
    // Each entry carries its factor as item data, and index 2 is the 100% entry. `activated` fires
    // only on a user choice, not on setCurrentIndex.
    if (buttons & PreviewButton::Zoom) {
        bar->addSeparator();
        m_zoomBox = new QComboBox(bar);
        for (int z : {50, 75, 100, 125, 150, 200})
            m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
        m_zoomBox->setCurrentIndex(2);
        m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
        m_zoomBox->setToolTip(QStringLiteral("Масштаб"));
        m_zoomBox->setAccessibleName(QStringLiteral("Масштаб"));
        connect(m_zoomBox, &QComboBox::activated, this,
                [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
        // For Zoom, and later for Navigator, the recorded action is the toolbar's widget action
        // for the combo box or the label.
        m_actions.insert(int(PreviewButton::Zoom), bar->addWidget(m_zoomBox));
    }
    if (buttons & PreviewButton::Find) {
        bar->addSeparator();
        m_findEdit = new QLineEdit(bar);
        m_findEdit->setObjectName(QStringLiteral("findEdit"));
        m_findEdit->setPlaceholderText(QStringLiteral("Найти"));
        m_findEdit->setAccessibleName(QStringLiteral("Найти"));
        m_findEdit->setMaximumWidth(160);
        connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::find);
        bar->addWidget(m_findEdit);
        // The Find button and Enter in the edit both call find. The Ctrl+F action is added to the
        // dialog itself, so it reaches the edit from any focused widget in the window.
        add(PreviewButton::Find, QStringLiteral("Найти"), QStringLiteral("Найти текст"), &ReportPreview::find);
        auto *findKey = new QAction(this);
        findKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        connect(findKey, &QAction::triggered, this, [this] {
            m_findEdit->setFocus(Qt::ShortcutFocusReason);
            m_findEdit->selectAll();
        });
        addAction(findKey);
    }
    // The page arrows are named by their hints.
    auto arrow = [&](const QString &text, const QString &name, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setToolTip(name);
        bar->widgetForAction(a)->setAccessibleName(name);
    };
    if (buttons & PreviewButton::Navigator) {
        bar->addSeparator();
        // These lambdas rely on setCurrentPage clamping, so "<" on the first page stays on page 0.
        arrow(QStringLiteral("|<"), QStringLiteral("Первая страница"), [this] { setCurrentPage(0); });
        arrow(QStringLiteral("<"), QStringLiteral("Предыдущая страница"), [this] { setCurrentPage(m_page - 1); });
        m_pageLabel = new QLabel(bar);
        m_actions.insert(int(PreviewButton::Navigator), bar->addWidget(m_pageLabel));
        arrow(QStringLiteral(">"), QStringLiteral("Следующая страница"), [this] { setCurrentPage(m_page + 1); });
        arrow(QStringLiteral(">|"), QStringLiteral("Последняя страница"),
              [this] { setCurrentPage(m_report.pageCount() - 1); });
    }
    bar->addSeparator();
    bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);
    // The bar's buttons take the focus like any other button, and Enter presses them as
    // Space does.
    for (QAction *a : bar->actions())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a))) {
            button->setFocusPolicy(Qt::StrongFocus);
            button->installEventFilter(this);
        }

    m_view = new ReportPageView(report, this);
    // The static initialiser installs the factory once per process, before the first
    // ReportPageArea is created, so the area gets its accessible interface from the factory.
    static const bool pagesOnTheBus = [] {
        QAccessible::installFactory(pageAreaFactory);
        return true;
    }();
    Q_UNUSED(pagesOnTheBus);
    auto *area = new ReportPageArea(this);
    // Page keys and arrows at an edge move by `step` pages through the clamped setCurrentPage.
    area->turn = [this](int step) { setCurrentPage(m_page + step); };
    m_scroll = area;
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocus();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll);
    // Fills the view, the area's accessible name and the page label before the first show.
    updatePage();
    // Wide enough for the whole bar: a button folded into its overflow menu takes no focus.
    resize(std::max(900, bar->sizeHint().width()), 700);
}

ReportPreview::~ReportPreview() = default;

// Returns null for a button left out of the flags, and also for Close and the page arrows.
QAction *ReportPreview::action(PreviewButton button) const
{
    return m_actions.value(int(button));
}

// With 5 pages, 7 becomes 4 and -1 becomes 0. An empty report always stays at page 0.
void ReportPreview::setCurrentPage(int page)
{
    m_page = std::clamp(page, 0, std::max(0, m_report.pageCount() - 1));
    updatePage();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    updatePage();
}

// The mark appears only while the found item's page is shown. It comes back when the user returns
// to that page, because the found position is kept.
void ReportPreview::updatePage()
{
    QRectF mark;
    if (m_foundPage == m_page && m_foundItem >= 0)
        mark = m_report.pages[m_page].items[m_foundItem].rect;
    m_view->show(m_page, m_zoom, mark);
    static_cast<ReportPageArea *>(m_scroll)->showPage(m_page, m_report.pageCount());
    if (m_pageLabel)
        m_pageLabel->setText(u' ' + ReportPageArea::pageName(m_page, m_report.pageCount()) + u' ');
}

// Plain Enter or keypad Enter on a watched tool button clicks it and consumes the key. Every other
// event takes QDialog's route.
bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            if (auto *button = qobject_cast<QToolButton *>(watched)) {
                button->click();
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// The search resumes after the last hit, or from the start of the current page when nothing has
// been found yet. It walks the pages cyclically for pages+1 passes, so the starting page is read
// again from its first item. For example, with 3 pages and a hit at page 1, item 4, it scans page
// 1 from item 5, then pages 2 and 0, then page 1 from item 0. Only Text items match, by
// case-insensitive substring, and the hit is scrolled into view at zoomed coordinates. The
// position is not reset when the search text changes.
bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || m_report.isEmpty())
        return false;
    int page = m_foundPage < 0 ? m_page : m_foundPage;
    int item = m_foundPage < 0 ? -1 : m_foundItem;
    const int pages = m_report.pageCount();
    for (int step = 0; step <= pages; ++step) {
        const auto &items = m_report.pages[page].items;
        for (int i = item + 1; i < int(items.size()); ++i) {
            if (items[i].kind == PreparedItem::Kind::Text && items[i].text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundItem = i;
                m_page = page;
                updatePage();
                m_scroll->ensureVisible(int(items[i].rect.center().x() * m_zoom), int(items[i].rect.center().y() * m_zoom));
                return true;
            }
        }
        page = (page + 1) % pages;
        item = -1;
    }
    return false;
}

// With no edit or an empty text, findNext fails silently; the "not found" box appears only for a
// non-empty text.
void ReportPreview::find()
{
    const QString text = m_findEdit ? m_findEdit->text() : QString();
    if (!findNext(text) && !text.isEmpty())
        showMessageBox(MessageSource::ReportEngine, QStringLiteral("Поиск"), QStringLiteral("Текст не найден."),
                       MessageKind::Information);
}

// The printer is created and set up from the report on first use. Its margins at that point are
// kept in m_ownMargins, which print compares against to choose the page placement.
QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        m_printer = createPrinter();
        setUpPrinter(m_report, *m_printer);
        m_ownMargins = m_printer->pageLayout().margins(QPageLayout::Millimeter);
    }
    return *m_printer;
}

namespace {

// Packs the printer state for a seam request. The output file is included only for PDF output,
// lastPage is at least 1, and a page range is sent only when the printer is set to PageRange.
UiPrintSettings printSettings(QPrinter &printer, int pages)
{
    UiPrintSettings s;
    s.pageLayout = printer.pageLayout();
    s.documentName = printer.docName();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        s.outputFileName = printer.outputFileName();
    s.lastPage = std::max(1, pages);
    // Qt's dialog offers a printer's page list as the range from its first page to its last.
    if (printer.printRange() == QPrinter::PageRange)
        s.pageRanges = QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage());
    s.reverse = printer.pageOrder() == QPrinter::LastPageFirst;
    s.copies = printer.copyCount();
    return s;
}

// Qt's print dialog offers the size of the printer's own default instead of the
// printer's page, unless the user chose one in its printer properties: the page set up
// before stays then.
bool propertiesAccepted(const QPrintDialog &dialog)
{
    // The properties dialog is matched by class name among the print dialog's children. Any
    // accepted one counts.
    for (const QDialog *d : dialog.findChildren<QDialog *>())
        if (QLatin1String(d->metaObject()->className()) == QLatin1String("QPrintPropertiesDialog")
            && d->result() == QDialog::Accepted)
            return true;
    return false;
}

} // namespace

// The print dialog on the printer. It opens on every page: a page list kept from the last
// print would be offered widened to a range. Qt's dialog needs the printer to carry a
// page range all the same, or it refuses every page list typed into it ("Страницы").
bool ReportPreview::askPrintDialog(QPrinter &printer)
{
    // Even an empty report is offered one page, so the range 1–pages is never empty.
    const int pages = std::max(1, m_report.pageCount());
    printer.setFromTo(1, pages);
    printer.setPrintRange(QPrinter::AllPages);
    // On the seam path, the chosen layout is applied only if it differs from the current one, and
    // a file name only if one was given. Copies are held at 1 or more.
    if (hasUiResponder()) {
        UiRequest request;
        request.kind = UiRequestKind::PrintDialog;
        request.caption = QStringLiteral("Печать");
        request.print = printSettings(printer, pages);
        const UiAnswer answer = askUser(request);
        if (answer.button != MessageButton::Ok)
            return false;
        const UiPrintSettings &chosen = answer.print;
        if (!chosen.pageLayout.isEquivalentTo(printer.pageLayout()))
            applyPageLayout(printer, chosen.pageLayout);
        if (!chosen.outputFileName.isEmpty())
            printer.setOutputFileName(chosen.outputFileName);
        // A string such as "2-3,5" becomes a PageRange with those pages. An empty or unparsable
        // string gives empty ranges and therefore all pages.
        const QPageRanges ranges = QPageRanges::fromString(chosen.pageRanges);
        printer.setPrintRange(ranges.isEmpty() ? QPrinter::AllPages : QPrinter::PageRange);
        printer.setPageRanges(ranges.isEmpty() ? QPageRanges() : ranges);
        printer.setPageOrder(chosen.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        printer.setCopyCount(std::max(1, chosen.copies));
        return true;
    }
    // Kept so the layout can be restored when the dialog changed the page without the user
    // choosing one in the properties dialog.
    const QPageLayout before = printer.pageLayout();
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pages);
    // The file printed to by default takes the document's name: Qt's dialog would cut
    // it at its first dot ("по 07.03.2026").
    if (printer.outputFileName().isEmpty()) {
        const QString fileName = printFileName(printer.docName(), QDir::homePath());
        // The zero timer runs once the dialog's own event loop has started, after the dialog has
        // filled in its default file name. The edit is found by its object name, and nothing
        // happens if it is absent. The timer is bound to the dialog, so it cannot fire after the
        // dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, fileName] {
            if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
                edit->setText(fileName);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!propertiesAccepted(dialog))
        applyPageLayout(printer, before);
    return true;
}

// The destination is read after the dialog, since the dialog can switch it. Margins left as the
// report set them give PaperCorner placement; changed margins give Margins placement. A
// confirmation appears only for printing to a PDF file.
void ReportPreview::print()
{
    QPrinter &p = printer();
    if (!askPrintDialog(p))
        return;
    const bool toFile = p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty();
    const bool ownMargins = p.pageLayout().margins(QPageLayout::Millimeter) == m_ownMargins;
    QString error;
    if (!printPages(m_report, p, ownMargins ? PagePlacement::PaperCorner : PagePlacement::Margins, &error)) {
        showMessageBox(MessageSource::ReportEngine, kErrorCaption.toString(), error, MessageKind::Error);
        return;
    }
    if (toFile)
        showMessageBox(MessageSource::ReportEngine, QStringLiteral("Печать"),
                       QStringLiteral("Отчет напечатан в файл %1").arg(QDir::toNativeSeparators(p.outputFileName())),
                       MessageKind::Information);
}

// Page setup goes through the seam or through PageSetupDialog, and only the page layout of an OK
// answer is applied to the printer.
void ReportPreview::pageSetup()
{
    QPrinter &p = printer();
    if (hasUiResponder()) {
        UiRequest request;
        request.kind = UiRequestKind::PageSetup;
        request.caption = QStringLiteral("Параметры страницы");
        request.print = printSettings(p, m_report.pageCount());
        const UiAnswer answer = askUser(request);
        if (answer.button == MessageButton::Ok)
            applyPageLayout(p, answer.print.pageLayout);
        return;
    }
    PageSetupDialog dialog(p.pageLayout(), this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageLayout(p, dialog.pageLayout());
}

// --- page setup -------------------------------------------------------------------

PageSetupDialog::PageSetupDialog(const QPageLayout &layout, QWidget *parent) : QDialog(parent)
{
    // The loop has no break, so the last equivalent size wins. A valid size outside the list is
    // appended and selected. An invalid one falls back to index 0, the first entry.
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::B5,
                                     QPageSize::Letter, QPageSize::Legal})
        m_sizes << QPageSize(id);
    const QPageSize current = layout.pageSize();
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_sizes.size(); ++i)
        if (m_sizes[i].isEquivalentTo(current))
            at = i;
    if (at < 0 && current.isValid()) {
        m_sizes << current;
        at = m_sizes.size() - 1;
    }
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("pageSize"));
    for (const QPageSize &s : m_sizes) {
        const QSizeF mm = s.size(QPageSize::Millimeter);
        // Each entry shows its name and rounded size in millimetres, so A4 reads with 210 × 297.
        m_size->addItem(QStringLiteral("%1 (%2 × %3 мм)").arg(s.name()).arg(qRound(mm.width())).arg(qRound(mm.height())));
    }
    m_size->setCurrentIndex(int(std::max<qsizetype>(at, 0)));

    m_portrait = new QRadioButton(QStringLiteral("Книжная"), this);
    m_landscape = new QRadioButton(QStringLiteral("Альбомная"), this);
    (layout.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    auto *orientation = new QGroupBox(QStringLiteral("Ориентация"), this);
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    auto *margins = new QGroupBox(QStringLiteral("Поля, мм"), this);
    auto *marginsLayout = new QFormLayout(margins);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // The order left, top, right, bottom is the index order that pageLayout reads m_margins back
    // in. The 0–100 spin range clamps any larger margin that comes in.
    const double values[4] = {m.left(), m.top(), m.right(), m.bottom()};
    const char16_t *captions[4] = {u"Левое:", u"Верхнее:", u"Правое:", u"Нижнее:"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(margins);
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setSingleStep(0.5);
        m_margins[i]->setValue(values[i]);
        auto *label = new QLabel(QString::fromUtf16(captions[i]), margins);
        label->setBuddy(m_margins[i]);
        marginsLayout->addRow(label, m_margins[i]);
    }

    auto *sizeLabel = new QLabel(QStringLiteral("Размер страницы:"), this);
    sizeLabel->setBuddy(m_size);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *box = new QVBoxLayout(this);
    box->addWidget(sizeLabel);
    box->addWidget(m_size);
    box->addWidget(orientation);
    box->addWidget(margins);
    box->addWidget(buttons);
}

// m_sizes.value falls back to A4 for an index outside the list. The margins are in millimetres,
// like the spin boxes.
QPageLayout PageSetupDialog::pageLayout() const
{
    const QMarginsF margins(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value());
    return QPageLayout(m_sizes.value(m_size->currentIndex(), QPageSize(QPageSize::A4)),
                       m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}

bool ReportPreview::saveToPdf(const QString &fileName, QString *error)
{
    return exportToPdf(m_report, fileName, error);
}

// The file is opened only when `open` is set and the export succeeded; a failed export returns
// false and leaves `error` filled in by exportToXlsx.
bool ReportPreview::exportToSpreadsheet(const QString &fileName, bool open, QString *error)
{
    if (!exportToXlsx(m_report, fileName, error))
        return false;
    if (open)
        openWrittenFile(fileName);
    return true;
}

// An empty name means the user cancelled, so nothing is written.
void ReportPreview::save()
{
    const QString fileName = askSavePath(QStringLiteral("Сохранить в PDF"), QStringLiteral("Файлы PDF (*.pdf)"),
                                         m_report.documentName, QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return;
    QString error;
    if (!saveToPdf(fileName, &error))
        showMessageBox(MessageSource::ReportEngine, kErrorCaption.toString(), error, MessageKind::Error);
}

// Unlike save, a successful export opens the written workbook.
void ReportPreview::exportSheet()
{
    const QString fileName = askSavePath(QStringLiteral("Экспорт в Excel"), QStringLiteral("Книги Excel (*.xlsx)"),
                                         m_report.documentName, QStringLiteral("xlsx"));
    if (fileName.isEmpty())
        return;
    QString error;
    if (!exportToSpreadsheet(fileName, true, &error))
        showMessageBox(MessageSource::ReportEngine, kErrorCaption.toString(), error, MessageKind::Error);
}

} // namespace platform
