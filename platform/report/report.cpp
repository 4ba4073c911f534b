/*
 * Holds one template, the registered user functions and the prepared pages. Loading replaces the
 * template and drops the prepared pages and the document name. Preparing runs a ReportEngine on a
 * clone of the template, so changes that scripts make never reach the template. showReport()
 * prepares the pages, shows them and then frees them.
 */
#include "platform/report/report.h"

#include "platform/report/fr3reader_p.h"
#include "platform/report/reportengine_p.h"

#include <QFile>

namespace platform {

Report::Report(QObject *parent) : QObject(parent), m_template(std::make_unique<ReportTemplate>()) {}

Report::~Report() = default;

bool Report::loadFromFile(const QString &fileName)
{
    // The name is kept even when loading fails, so fileName() gives the last file tried.
    m_fileName = fileName;
    QFile file(fileName);
    if (!file.exists()) {
        clear();
        m_error = QStringLiteral("Файл не найден: %1").arg(fileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        m_error = QStringLiteral("Файл не открыт: %1 (%2)").arg(fileName, file.errorString());
        return false;
    }
    const bool ok = loadFromData(file.readAll());
    // On failure, the message that loadFromData left gets the file name put in front of it.
    if (!ok)
        m_error = QStringLiteral("%1: %2").arg(fileName, m_error);
    return ok;
}

bool Report::loadFromData(const QByteArray &data)
{
    m_prepared.clear();
    m_documentName.clear();
    try {
        m_template = readFr3(data);
        m_error.clear();
        return true;
    } catch (const AppError &e) {
        m_template = std::make_unique<ReportTemplate>();
        m_error = e.message();
        return false;
    }
}

void Report::clear()
{
    m_template = std::make_unique<ReportTemplate>();
    m_documentName.clear();
    m_prepared.clear();
    m_error.clear();
}

QList<ReportComponent *> Report::allObjects() const
{
    return m_template->allObjects();
}

ReportComponent *Report::findObject(const QString &name) const
{
    return m_template->findObject(name);
}

MemoView *Report::findMemo(const QString &name) const
{
    ReportComponent *c = findObject(name);
    return c && c->kind() == ReportComponent::Kind::Memo ? static_cast<MemoView *>(c) : nullptr;
}

void Report::addFunction(const QString &declaration, const QString &category, const QString &description)
{
    // The declaration is parsed before the list is searched, so an unreadable one throws and
    // leaves the list unchanged.
    UserFunction f{declaration, parseFunctionDeclaration(declaration), category, description};
    // Names are compared without regard to case: registering "max" after "Max" replaces the entry
    // where it stands.
    for (UserFunction &known : m_functions)
        if (known.declaration.name.compare(f.declaration.name, Qt::CaseInsensitive) == 0) {
            known = f;
            return;
        }
    m_functions.append(f);
}

bool Report::prepareReport()
{
    // Scripts change the objects they print; they work on a copy, so every preparation
    // starts from the template as the program left it.
    std::unique_ptr<ReportTemplate> copy(m_template->clone());
    QString error;
    bool ok;
    {
        // The engine lives only in this block and works on the copy, which outlives it.
        ReportEngine engine(copy.get(), m_datasets, m_functions, m_handler);
        ok = engine.run(&m_prepared, &error);
    }
    m_prepared.documentName = m_documentName;
    // On failure, clear() empties the pages and also the document name set just above.
    if (!ok) {
        m_prepared.clear();
        m_error = error;
        showReportError(error);
    }
    return ok;
}

bool Report::showReport()
{
    if (!prepareReport())
        return false;
    showPreparedReport();
    // Nothing looks at the pages once the preview is closed: they go, and the heap they
    // took goes back to the system.
    m_prepared = PreparedReport();
    releaseFreeMemory();
    return true;
}

void Report::showPreparedReport()
{
    showReportPreview(m_prepared, m_buttons);
}

} // namespace platform
