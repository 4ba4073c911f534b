/*
 * Loads and saves table files under the program folder. A table of the module goes through its own
 * TableDocument, so the module can later tell whether it changed since its file; any other table
 * uses a document made for the call. While a TablesReadAhead lives, g_readAhead points at its
 * prefetch, and LoadTableFile takes a prefetched file instead of reading it again. A load that
 * fails shows the fatal message, asks the program to end and returns false to the caller.
 */
#include "data/loadfile.h"
#include "data/dm.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tabledocument.h"
#include "platform/dataset/tableprefetch.h"
#include "platform/skin/messageboxes.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QDir>
#include <QFileInfo>

namespace data {

QString fatalLoadMessage(const QString &firstLine, const QString &path)
{
    const QChar cr(13);
    // The native separators show the path with backslashes whatever form programPath returned.
    return firstLine + cr + QDir::toNativeSeparators(path) + cr
           + QStringLiteral("Выполнение программы будет остановлено.") + cr
           + QStringLiteral("Возможно потребуется перезагрузка компьютера.");
}

namespace {
void tableLoadFailed(const QString &path)
{
    platform::showMessage(fatalLoadMessage(QStringLiteral("Ошибка при загрузке файла базы данных:"), path));
    // Only asks to terminate; control returns to the caller, which reports false and goes on.
    platform::requestTerminate();
}
} // namespace

void reportLoadFailed(const QString &path)
{
    platform::showMessage(fatalLoadMessage(QStringLiteral("Ошибка при загрузке файла отчета:"), path));
    platform::requestTerminate();
}

namespace {
platform::TablePrefetch *g_readAhead = nullptr;
} // namespace

TablesReadAhead::TablesReadAhead()
{
    QStringList paths;
    for (const QString &file : TDM::loadFiles())
        paths.append(platform::programPath(file));
    // The paths are built with programPath exactly as LoadTableFile builds them, so holds()
    // matches each prefetched file to its load.
    m_prefetch = std::make_unique<platform::TablePrefetch>(paths);
    g_readAhead = m_prefetch.get();
}

TablesReadAhead::~TablesReadAhead()
{
    // Cleared only when it still points at this prefetch, so a newer read-ahead stays reachable.
    if (g_readAhead == m_prefetch.get())
        g_readAhead = nullptr;
}

namespace {
// A table of the data module is loaded and saved through its document, which notes the
// file's state; any other table through `own`.
platform::TableDocument &documentFor(platform::Dataset *table, platform::TableDocument &own)
{
    platform::TableDocument *doc = DM ? DM->documentOf(table) : nullptr;
    return doc ? *doc : own;
}
} // namespace

bool LoadTableFile(platform::Dataset *table, const QString &relativeName)
{
    const QString path = platform::programPath(relativeName);
    if (!QFileInfo(path).isFile()) {
        tableLoadFailed(path);
        return false;
    }
    // own is declared in this scope because documentFor may return a reference to it, which must
    // outlive the load.
    platform::TableDocument own(table);
    platform::TableDocument &doc = documentFor(table, own);
    doc.setPath(path);
    // Given to the load with the field list read; only the module's clRez_Car is checked.
    const auto check = [table](const QList<platform::FieldDef> &fields) {
        if (DM && table == &DM->clRez_Car)
            TDM::checkRezCarFields(fields);
    };
    try {
        if (g_readAhead && g_readAhead->holds(path))
            doc.load(g_readAhead->take(path), check);
        else
            doc.load(check);
    } catch (const std::exception &) {
        tableLoadFailed(path);
        return false;
    }
    return true;
}

void SaveTableFile(platform::Dataset *table, const QString &relativeName)
{
    platform::TableDocument own(table);
    platform::TableDocument &doc = documentFor(table, own);
    doc.setPath(platform::programPath(relativeName));
    // Nothing is caught here; a failed save reaches the caller, such as WriteTables.
    doc.save();
}

} // namespace data
