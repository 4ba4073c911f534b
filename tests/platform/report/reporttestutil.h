/*
 * Helpers for the report tests that build report inputs and read back what a report produced.
 * pagesOf makes a prepared report of numbered pages on one paper size, and Tables fills an
 * in-memory waybill journal with its route legs, links them and registers both under report names.
 * templateXml wraps bands and a script into a one-page template. textsOf and itemsOf collect what
 * the prepared report holds under an object name, and UiRecorder captures error boxes and previews
 * while it lives.
 */
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportdatasets.h"
#include "tests/support/xlsxreader.h"

#include <QDate>
#include <QStringList>

namespace reporttest {

using namespace platform;

using xlsxtest::kSanitized;

inline QString dataPath(const QString &name)
{
    // The path is the REPORT_TEST_DATA build macro, a slash and the name, with no check that the
    // file exists.
    return QStringLiteral(REPORT_TEST_DATA "/") + name;
}

// Pages of the given paper, each printing "Страница N".
inline PreparedReport pagesOf(double widthMm, double heightMm, int count, const QString &name = QString())
{
    PreparedReport r;
    r.documentName = name;
    // A count of zero or less gives a report with the document name but no pages.
    for (int i = 1; i <= count; ++i) {
        PreparedPage page;
        page.paperWidth = widthMm;
        page.paperHeight = heightMm;
        // Orientation follows the sizes: pagesOf(297, 210, 2) gives two landscape pages, while
        // equal width and height count as portrait.
        page.landscape = widthMm > heightMm;
        PreparedItem text;
        text.name = QStringLiteral("mPage");
        text.rect = QRectF(20, 20, 200, 30);
        text.text = QStringLiteral("Страница %1").arg(i);
        text.font.name = QStringLiteral("Arial");
        text.font.height = -13;
        page.items.push_back(text);
        r.pages.push_back(page);
    }
    return r;
}

// A journal "f3" of three waybills of two cars and its route legs "Rez", linked by
// Poradk_N as the program links them.
struct Tables {
    Dataset f3{QStringLiteral("clPutevki")};
    Dataset rez{QStringLiteral("clRez_Car")};
    DataSource dsPutevki{QStringLiteral("dsPutevki"), &f3};
    ReportDatasets datasets;

    Tables()
    {
        f3.setFieldDefs({{QStringLiteral("Poradk_N"), FieldType::Integer},
                         {QStringLiteral("N_Car_List"), FieldType::Integer},
                         {QStringLiteral("Gos_N"), FieldType::String, 12},
                         {QStringLiteral("Date_Car_List"), FieldType::Date},
                         {QStringLiteral("Spidometr_viezd"), FieldType::Float},
                         {QStringLiteral("Spidometr_vozvrat"), FieldType::Float}});
        f3.open();
        addWaybill(1, QStringLiteral("А111АА"), QDate(2008, 3, 5), 100, 150.5);
        // Waybill 1 runs 150.5 - 100 = 50.5 km, the sum of its legs 10 + 20.5 + 20. Waybill 2 has
        // equal readings, so it has zero distance and no legs. Waybill 3 runs 260 - 200 = 60 km,
        // matching its one leg.
        addWaybill(2, QStringLiteral("А111АА"), QDate(2008, 3, 6), 150.5, 150.5);
        addWaybill(3, QStringLiteral("В222ВВ"), QDate(2008, 3, 7), 200, 260);

        rez.setFieldDefs({{QStringLiteral("Poradk_N"), FieldType::Integer},
                          {QStringLiteral("Punkt"), FieldType::String, 40},
                          {QStringLiteral("Rasstoyanie"), FieldType::Float}});
        rez.open();
        addLeg(1, QStringLiteral("Гараж - Склад"), 10);
        addLeg(1, QStringLiteral("Склад - Завод"), 20.5);
        addLeg(1, QStringLiteral("Завод - Гараж"), 20);
        addLeg(3, QStringLiteral("Гараж - Аэропорт"), 60);
        // Rez's Poradk_N is matched to f3's Poradk_N through dsPutevki, so the legs follow the
        // waybill that f3 is on.
        rez.setMasterSource(&dsPutevki, QStringLiteral("Poradk_N"), QStringLiteral("Poradk_N"));
        f3.first();

        // The report names "f3" and "Rez" differ from the datasets' own names.
        datasets.add(QStringLiteral("f3"), &f3);
        datasets.add(QStringLiteral("Rez"), &rez);
    }

    void addWaybill(int n, const QString &car, const QDate &date, double out, double back)
    {
        f3.append();
        f3.fieldByName(QStringLiteral("Poradk_N"))->setValue(n);
        f3.fieldByName(QStringLiteral("N_Car_List"))->setValue(n);
        f3.fieldByName(QStringLiteral("Gos_N"))->setValue(car);
        f3.fieldByName(QStringLiteral("Date_Car_List"))->setValue(date);
        f3.fieldByName(QStringLiteral("Spidometr_viezd"))->setValue(out);
        f3.fieldByName(QStringLiteral("Spidometr_vozvrat"))->setValue(back);
        f3.post();
    }

    void addLeg(int key, const QString &place, double km)
    {
        rez.append();
        rez.fieldByName(QStringLiteral("Poradk_N"))->setValue(key);
        rez.fieldByName(QStringLiteral("Punkt"))->setValue(place);
        rez.fieldByName(QStringLiteral("Rasstoyanie"))->setValue(km);
        rez.post();
    }
};

inline QStringList textsOf(const Report &report, const QString &name)
{
    QStringList out;
    // The order and any empty result come from the prepared report's textsOf.
    for (const PreparedText &t : report.preparedReport().textsOf(name))
        out << t.text;
    return out;
}

inline QList<const PreparedItem *> itemsOf(const Report &report, const QString &name)
{
    QList<const PreparedItem *> out;
    // Items come page by page in page order. The list holds addresses of the prepared items, not
    // copies.
    for (const PreparedPage &page : report.preparedReport().pages)
        for (const PreparedItem &it : page.items)
            if (it.name == name)
                out << &it;
    return out;
}

// A template with one page (A5, margins 5 mm), the given script and bands.
inline QByteArray templateXml(const QString &bands, const QString &script = QString(),
                              const QString &extraPages = QString())
{
    // Escaping keeps quotes, ampersands and angle brackets inside the attribute, and newlines
    // become CR LF references, so "a<b\nc" is written as "a&lt;b&#13;&#10;c".
    QString s = script.toHtmlEscaped();
    s.replace(QLatin1Char('\n'), QLatin1String("&#13;&#10;"));
    // Page 1 is 148 by 210 mm, and extraPages is placed after it inside TfrxReport.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.0" ScriptLanguage="JScript" ScriptText.Text="%1">
  <TfrxReportPage Name="Page1" PaperWidth="148" PaperHeight="210" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
%2
  </TfrxReportPage>
%3
</TfrxReport>
)")
        .arg(s, bands, extraPages)
        .toUtf8();
}

// Records what the engine's error box and the preview were given while it lives.
struct UiRecorder {
    QStringList errors;
    int previews = 0;
    PreviewButtons lastButtons;
    // -1 means that no preview has been shown yet.
    int lastPageCount = -1;

    UiRecorder()
    {
        // The lambdas capture this, so the destructor must clear them. It sets them empty rather
        // than restoring earlier ones, so only one recorder should live at a time.
        setReportErrorResponder([this](const QString &m) { errors << m; });
        setReportPreviewResponder([this](const PreparedReport &r, PreviewButtons b) {
            ++previews;
            lastButtons = b;
            lastPageCount = r.pageCount();
        });
    }
    ~UiRecorder()
    {
        setReportErrorResponder({});
        setReportPreviewResponder({});
    }
};

} // namespace reporttest
