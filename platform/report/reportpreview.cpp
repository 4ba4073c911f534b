#include "platform/report/reportpreview.h"

#include "platform/report/preparedreport.h"
#include "platform/report/reportexport.h"
#include "platform/report/savedfiles.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/uiseam.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {

constexpr QStringView kPreviewCaption = u"Предварительный просмотр";
constexpr QStringView kErrorCaption = u"Ошибка";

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

void setReportPreviewResponder(ReportPreviewResponder responder)
{
    previewResponder() = std::move(responder);
}

void setReportErrorResponder(ReportErrorResponder responder)
{
    errorResponder() = std::move(responder);
}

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
        request.reportButtons = int(buttons.toInt());
        askUser(request);
        return;
    }
    ReportPreview preview(report, buttons, parent ? parent : QApplication::activeWindow());
    preview.exec();
}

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
    ReportPageView(const PreparedReport &report, QWidget *parent) : QWidget(parent), m_report(report) {}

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

// --- the window ---------------------------------------------------------------

ReportPreview::ReportPreview(const PreparedReport &report, PreviewButtons buttons, QWidget *parent)
    : QDialog(parent), m_report(report), m_buttons(buttons)
{
    setWindowTitle(kPreviewCaption.toString());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 700);

    auto *bar = new QToolBar(this);
    auto add = [&](PreviewButton b, const QString &text, const QString &tip, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setToolTip(tip);
        m_actions.insert(int(b), a);
        return a;
    };
    if (buttons & PreviewButton::Print)
        add(PreviewButton::Print, QStringLiteral("Печать"), QStringLiteral("Печать отчета"), &ReportPreview::print);
    if (buttons & PreviewButton::PageSetup)
        add(PreviewButton::PageSetup, QStringLiteral("Параметры страницы"), QStringLiteral("Параметры страницы"),
            &ReportPreview::pageSetup);
    if (buttons & PreviewButton::Save)
        add(PreviewButton::Save, QStringLiteral("Сохранить"), QStringLiteral("Сохранить в PDF"), &ReportPreview::save);
    if (buttons & PreviewButton::Export)
        add(PreviewButton::Export, QStringLiteral("Экспорт"), QStringLiteral("Экспорт в Excel"),
            &ReportPreview::exportSheet);
    if (buttons & PreviewButton::Zoom) {
        bar->addSeparator();
        m_zoomBox = new QComboBox(bar);
        for (int z : {50, 75, 100, 125, 150, 200})
            m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
        m_zoomBox->setCurrentIndex(2);
        m_zoomBox->setToolTip(QStringLiteral("Масштаб"));
        connect(m_zoomBox, &QComboBox::activated, this,
                [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
        m_actions.insert(int(PreviewButton::Zoom), bar->addWidget(m_zoomBox));
    }
    if (buttons & PreviewButton::Find) {
        bar->addSeparator();
        m_findEdit = new QLineEdit(bar);
        m_findEdit->setPlaceholderText(QStringLiteral("Найти"));
        m_findEdit->setMaximumWidth(160);
        connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::find);
        bar->addWidget(m_findEdit);
        add(PreviewButton::Find, QStringLiteral("Найти"), QStringLiteral("Найти текст"), &ReportPreview::find);
    }
    if (buttons & PreviewButton::Navigator) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("|<"), this, [this] { setCurrentPage(0); })->setToolTip(QStringLiteral("Первая страница"));
        bar->addAction(QStringLiteral("<"), this, [this] { setCurrentPage(m_page - 1); })->setToolTip(QStringLiteral("Предыдущая страница"));
        m_pageLabel = new QLabel(bar);
        m_actions.insert(int(PreviewButton::Navigator), bar->addWidget(m_pageLabel));
        bar->addAction(QStringLiteral(">"), this, [this] { setCurrentPage(m_page + 1); })->setToolTip(QStringLiteral("Следующая страница"));
        bar->addAction(QStringLiteral(">|"), this, [this] { setCurrentPage(m_report.pageCount() - 1); })->setToolTip(QStringLiteral("Последняя страница"));
    }
    bar->addSeparator();
    bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::accept);

    m_view = new ReportPageView(report, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll);
    updatePage();
}

ReportPreview::~ReportPreview() = default;

QAction *ReportPreview::action(PreviewButton button) const
{
    return m_actions.value(int(button));
}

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

void ReportPreview::updatePage()
{
    QRectF mark;
    if (m_foundPage == m_page && m_foundItem >= 0)
        mark = m_report.pages[m_page].items[m_foundItem].rect;
    m_view->show(m_page, m_zoom, mark);
    if (m_pageLabel)
        m_pageLabel->setText(QStringLiteral(" Страница %1 из %2 ").arg(m_page + 1).arg(m_report.pageCount()));
}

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

void ReportPreview::find()
{
    const QString text = m_findEdit ? m_findEdit->text() : QString();
    if (!findNext(text) && !text.isEmpty())
        showMessageBox(MessageSource::ReportEngine, QStringLiteral("Поиск"), QStringLiteral("Текст не найден."),
                       MessageKind::Information);
}

QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        setPrinterPaper(m_report, *m_printer);
    }
    return *m_printer;
}

void ReportPreview::print()
{
    QPrintDialog dialog(&printer(), this);
    dialog.setMinMax(1, std::max(1, m_report.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printReport(m_report, printer()))
        showMessageBox(MessageSource::ReportEngine, kErrorCaption.toString(),
                       QStringLiteral("Не удалось напечатать отчет."), MessageKind::Error);
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

bool ReportPreview::saveToPdf(const QString &fileName, QString *error)
{
    return exportToPdf(m_report, fileName, error);
}

bool ReportPreview::exportToSpreadsheet(const QString &fileName, bool open, QString *error)
{
    if (!exportToXlsx(m_report, fileName, error))
        return false;
    if (open)
        openWrittenFile(fileName);
    return true;
}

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
