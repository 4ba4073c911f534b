#pragma once

// A printer that stands for an office printer of the print service: it has A4 paper by
// default, needs margins of at least 4.23 mm (it refuses a layout inside them, as the
// service's printers do), and records the job it is given instead of printing it. It can
// be told to fail at the start or at the end of the job; its print service can be told
// to refuse jobs.

#include "platform/report/reportprint.h"

#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <QTextItem>
#include <vector>

namespace reporttest {

struct PrintJob {
    bool begun = false;
    bool ended = false;
    QString documentName;
    QPageLayout layout;            // as the job began
    std::vector<QStringList> pages; // the texts drawn on each sheet
    QPointF firstText;              // where the first text was drawn (device pixels)
};

class FakePrintEngine : public QPaintEngine, public QPrintEngine {
public:
    static constexpr double kMinMargin = 4.23; // mm
    static constexpr int kResolution = 300;

    explicit FakePrintEngine(PrintJob &job)
        : QPaintEngine(AllFeatures), m_job(job),
          m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, minMargins(), QPageLayout::Millimeter)
    {
    }

    bool failBegin = false;
    bool failEnd = false;

    // QPaintEngine
    bool begin(QPaintDevice *) override
    {
        if (failBegin)
            return false;
        m_job = PrintJob();
        m_job.begun = true;
        m_job.documentName = m_props.value(PPK_DocumentName).toString();
        m_job.layout = m_layout;
        m_job.pages.emplace_back();
        m_state = QPrinter::Active;
        return true;
    }
    bool end() override
    {
        m_state = QPrinter::Idle;
        m_job.ended = !failEnd;
        return !failEnd;
    }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        if (m_job.pages.size() == 1 && m_job.pages.back().isEmpty())
            m_job.firstText = state->transform().map(at);
        m_job.pages.back() << item.text();
    }
    Type type() const override { return User; }

    // QPrintEngine
    void setProperty(PrintEnginePropertyKey key, const QVariant &value) override
    {
        switch (key) {
        case PPK_QPageLayout: {
            const QPageLayout l = value.value<QPageLayout>();
            if (l.isValid() && fitsMargins(l.margins(QPageLayout::Millimeter)))
                m_layout = l;
            break;
        }
        case PPK_QPageSize:
            m_layout.setPageSize(value.value<QPageSize>(), minMargins());
            m_layout.setUnits(QPageLayout::Millimeter);
            break;
        case PPK_Orientation:
            m_layout.setOrientation(QPageLayout::Orientation(value.toInt()));
            break;
        case PPK_QPageMargins: {
            const auto m = value.value<QPair<QMarginsF, QPageLayout::Unit>>();
            QPageLayout l = m_layout;
            l.setUnits(m.second);
            l.setMargins(m.first);
            if (fitsMargins(l.margins(QPageLayout::Millimeter)))
                m_layout = l;
            break;
        }
        case PPK_OutputFileName: // a printer, not a file
            break;
        default:
            m_props.insert(key, value);
        }
    }
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout: return QVariant::fromValue(m_layout);
        case PPK_QPageSize: return QVariant::fromValue(m_layout.pageSize());
        case PPK_QPageMargins:
            return QVariant::fromValue(qMakePair(m_layout.margins(), m_layout.units()));
        case PPK_Orientation: return int(m_layout.orientation());
        case PPK_Resolution: return kResolution;
        case PPK_PaperRect: return m_layout.fullRectPixels(kResolution);
        case PPK_PageRect: return m_layout.paintRectPixels(kResolution);
        case PPK_OutputFileName: return QString();
        case PPK_CopyCount: return m_props.value(key, 1);
        case PPK_SupportsMultipleCopies: return true;
        default: return m_props.value(key);
        }
    }
    bool newPage() override
    {
        m_job.pages.emplace_back();
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric id) const override
    {
        const QRect r = m_props.value(PPK_FullPage).toBool() ? m_layout.fullRectPixels(kResolution)
                                                             : m_layout.paintRectPixels(kResolution);
        const QRectF mm = m_props.value(PPK_FullPage).toBool() ? m_layout.fullRect(QPageLayout::Millimeter)
                                                               : m_layout.paintRect(QPageLayout::Millimeter);
        switch (id) {
        case QPaintDevice::PdmWidth: return r.width();
        case QPaintDevice::PdmHeight: return r.height();
        case QPaintDevice::PdmWidthMM: return qRound(mm.width());
        case QPaintDevice::PdmHeightMM: return qRound(mm.height());
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return kResolution;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
    QPrinter::PrinterState printerState() const override { return m_state; }

private:
    static QMarginsF minMargins() { return QMarginsF(kMinMargin, kMinMargin, kMinMargin, kMinMargin); }
    static bool fitsMargins(const QMarginsF &m)
    {
        const double min = kMinMargin - 0.01;
        return m.left() >= min && m.top() >= min && m.right() >= min && m.bottom() >= min;
    }

    PrintJob &m_job;
    QPageLayout m_layout;
    QHash<int, QVariant> m_props;
    QPrinter::PrinterState m_state = QPrinter::Idle;
};

class FakePrinter : public QPrinter {
public:
    explicit FakePrinter(PrintJob &job) : QPrinter(QPrinter::HighResolution), m_engine(job)
    {
        setOutputFormat(QPrinter::PdfFormat); // the same on a machine with a print service
        setEngines(&m_engine, &m_engine);
    }
    FakePrintEngine &engine() { return m_engine; }

private:
    FakePrintEngine m_engine;
};

// The print service of the office printer. Out of service, its queue takes no jobs (and
// says so when asked); it can also refuse the job handed to it, as a queue taken out of
// service while the job was being made does.
struct FakePrintService : platform::PrintService {
    bool outOfService = false;
    bool refusesSentJob = false;
    bool takesJobs(const QPrinter &) override { return !outOfService; }
    bool tookLastJob(const QPrinter &) override { return !outOfService && !refusesSentJob; }
};

} // namespace reporttest
