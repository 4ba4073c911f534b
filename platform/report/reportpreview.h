#pragma once

#include <QDialog>
#include <QFlags>
#include <QMarginsF>
#include <QPageLayout>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QLabel;
class QPrinter;
class QScrollArea;

namespace platform {

class PreparedReport;

// The buttons a caller chooses for the preview.
enum class PreviewButton {
    Print = 0x01,     // print, with the printer dialog
    PageSetup = 0x02, // page setup of the printer
    Save = 0x04,      // save as PDF
    Export = 0x08,    // export to a spreadsheet (.xlsx), then open it
    Zoom = 0x10,
    Find = 0x20,
    Navigator = 0x40, // first, previous, next, last page and the page number
};
Q_DECLARE_FLAGS(PreviewButtons, PreviewButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(PreviewButtons)

inline PreviewButtons defaultPreviewButtons()
{
    return PreviewButton::Print | PreviewButton::PageSetup | PreviewButton::Save | PreviewButton::Zoom
        | PreviewButton::Find | PreviewButton::Navigator;
}

// Test seam. While a preview responder is set, showing a preview hands it the prepared
// pages and the buttons instead of opening the modal window. Otherwise, while a
// responder of the UI seam (platform/skin) is installed, the preview is a request of
// kind ReportPreview carrying the pages' texts. The engine's error box and the preview's
// messages and file dialogs always go through the UI seam, unless an error responder
// is set here, which then takes the error box; so do the print dialog and the page setup
// while a responder of the UI seam is installed (kinds PrintDialog and PageSetup). An empty function removes a responder.
using ReportPreviewResponder = std::function<void(const PreparedReport &report, PreviewButtons buttons)>;
void setReportPreviewResponder(ReportPreviewResponder responder);
using ReportErrorResponder = std::function<void(const QString &message)>;
void setReportErrorResponder(ReportErrorResponder responder);

// The modal preview (or a responder).
void showReportPreview(const PreparedReport &report, PreviewButtons buttons, QWidget *parent = nullptr);
// The engine's error box: caption "Ошибка", an error icon, one OK button.
void showReportError(const QString &message);

class ReportPageView;

// "Параметры страницы": the paper size, orientation and margins of the preview's printer.
// It opens on the printer's page (Qt's own page setup offers the first size of its list
// whatever the page is).
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const QPageLayout &layout, QWidget *parent = nullptr);
    QPageLayout pageLayout() const; // margins in millimetres

    QComboBox *sizeBox() const { return m_size; }
    QRadioButton *portraitButton() const { return m_portrait; }
    QRadioButton *landscapeButton() const { return m_landscape; }
    QDoubleSpinBox *marginBox(int side) const { return m_margins[side]; } // left, top, right, bottom

private:
    QList<QPageSize> m_sizes;
    QComboBox *m_size = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
};

// The preview window: one page at a time, scaled by the zoom.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const PreparedReport &report, PreviewButtons buttons, QWidget *parent = nullptr);
    ~ReportPreview() override;

    QAction *action(PreviewButton button) const; // nullptr for a button not offered
    int currentPage() const { return m_page; }   // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // Shows the next text (after the one found last) that holds `text`, ignoring case.
    bool findNext(const QString &text);

    // The printer of this preview: set up for the report when first asked for, then kept
    // with what the user chose in its print dialog and page setup.
    QPrinter &printer();

    bool saveToPdf(const QString &fileName, QString *error = nullptr);
    bool exportToSpreadsheet(const QString &fileName, bool open, QString *error = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void print();
    void pageSetup();
    void save();
    void exportSheet();
    void find();
    void updatePage();
    bool askPrintDialog(QPrinter &printer);

    const PreparedReport &m_report;
    PreviewButtons m_buttons;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_foundPage = -1;
    int m_foundItem = -1;
    QHash<int, QAction *> m_actions;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QMarginsF m_ownMargins; // the margins the printer was set up with (millimetres)
};

} // namespace platform
