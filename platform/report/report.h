#pragma once

#include "platform/report/functiondecl.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportobjects.h"
#include "platform/report/reportpreview.h"
#include "platform/system/freememory.h"

#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class ReportDatasets;

// A report object: holds one template at a time, the program's user functions and the
// handler that answers them, prepares pages from the tables and shows them.
//
// Scripts and the expressions in [...] are JScript. They reach table fields as
// <ds."Field"> or ds."Field" (the current row of the table named ds in the datasets;
// empty values read as 0, false, "" or the zero date), the named objects of the
// template with their properties, the system variables Page, TotalPages (for display
// only), Line, Date and Time, the user functions, and IIF, FormatFloat, FloatToStr,
// DateToStr, DateTimeToStr, FormatDateTime, Engine.FinalPass (false in the first run of
// a two-pass report), and in the texts SUM, MIN, MAX, AVG(expr[, DataBand]) and
// COUNT(DataBand).
// Dates are objects that compare and subtract as day numbers and join texts as the
// short date: test the zero date with +d == 0 or DateToStr(d) == "30.12.1899".
class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // --- template ---------------------------------------------------------------
    // Reads a template; on failure the report is left empty and errorText() says why.
    // Registered functions, the datasets and the handler are kept.
    bool loadFromFile(const QString &fileName);
    bool loadFromData(const QByteArray &data);
    void clear();
    QString fileName() const { return m_fileName; }
    QString errorText() const { return m_error; }
    // The name of what the template prints ("Путевой лист 57"): the print job's name and
    // the default name of a file printed to. Loading a template clears it.
    void setDocumentName(const QString &name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

    ReportTemplate *reportTemplate() const { return m_template.get(); }
    // Every page, band and view of the template, depth first in template order.
    QList<ReportComponent *> allObjects() const;
    ReportComponent *findObject(const QString &name) const; // nullptr when absent
    MemoView *findMemo(const QString &name) const;          // nullptr when absent or not a text box

    // --- data and functions -----------------------------------------------------
    void setDatasets(const ReportDatasets *datasets) { m_datasets = datasets; }
    const ReportDatasets *datasets() const { return m_datasets; }

    // Makes a function of the program known to scripts. Registering a name already
    // known replaces its declaration. Throws ReportError for an unreadable declaration.
    void addFunction(const QString &declaration, const QString &category = QString(),
                     const QString &description = QString());
    const QList<UserFunction> &functions() const { return m_functions; }
    void setOnUserFunction(UserFunctionHandler handler) { m_handler = std::move(handler); }

    // --- preparing and showing --------------------------------------------------
    // Prepares the pages anew. A script, template or table error stops the
    // preparation, is shown in the engine's error box and gives false.
    bool prepareReport();
    const PreparedReport &preparedReport() const { return m_prepared; }

    void setPreviewButtons(PreviewButtons buttons) { m_buttons = buttons; }
    PreviewButtons previewButtons() const { return m_buttons; }
    // Prepares and shows the modal preview (or hands the pages to the preview
    // responder). False when the preparation failed; nothing is shown then. The pages
    // are released when the preview closes: preparedReport() is empty afterwards.
    bool showReport();
    void showPreparedReport();

private:
    std::unique_ptr<ReportTemplate> m_template;
    QString m_fileName;
    QString m_error;
    QString m_documentName;
    const ReportDatasets *m_datasets = nullptr;
    QList<UserFunction> m_functions;
    UserFunctionHandler m_handler;
    PreparedReport m_prepared;
    PreviewButtons m_buttons = defaultPreviewButtons();
};

} // namespace platform
