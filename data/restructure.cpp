/*
 * Copies an open table into a new one. BuildStructure gives the target the source's stored field
 * definitions and opens it. CopyRecords pairs field positions, and copyRows appends the converted
 * rows in one packet load. Run calls these steps in that order, because the target must be open
 * with its definitions before rows go in. TCDS_Modify edits the definition list and pairs fields
 * by name, and falls back to the base steps when neither list is set.
 */
#include "data/restructure.h"
#include "data/archive.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/messageboxes.h"

#include <QDir>

namespace data {

namespace {

void requireOpen(const platform::Dataset *table)
{
    // A null table and a closed one both throw.
    if (!table || !table->active())
        throw platform::DatasetError(platform::DatasetError::Inactive,
                                     QStringLiteral("Исходная таблица конвертации не открыта"));
}

} // namespace

TCDS_Maik::TCDS_Maik(QObject *owner) : QObject(owner) {}

void TCDS_Maik::Run()
{
    BuildStructure();
    CopyRecords();
}

void TCDS_Maik::BuildStructure()
{
    requireOpen(SourceTable);
    TargetTable->setFieldDefs(SourceTable->storedFieldDefs());
    TargetTable->open();
}

void TCDS_Maik::CopyRecords()
{
    requireOpen(SourceTable);
    QList<std::pair<int, int>> pairs;
    // Positions are paired up to the shorter definition list. For example, 5 source fields and 3
    // target fields give (0,0), (1,1) and (2,2).
    const int count = int(std::min(SourceTable->storedFieldDefs().size(), TargetTable->storedFieldDefs().size()));
    for (int i = 0; i < count; ++i)
        pairs.append({i, i});
    copyRows(pairs);
}

void TCDS_Maik::copyRows(const QList<std::pair<int, int>> &fieldPairs)
{
    // An empty source leaves the target untouched.
    if (SourceTable->isEmpty())
        return;
    const platform::TablePacket source = SourceTable->toPacket();
    // The target's existing rows are kept, and the new rows are appended after them.
    platform::TablePacket target = TargetTable->toPacket();
    const QList<platform::FieldDef> sourceDefs = SourceTable->storedFieldDefs();
    const size_t width = size_t(target.fields.size());
    target.rows.reserve(target.rows.size() + source.rows.size());
    for (const platform::Row &from : source.rows) {
        // Each new row has the target's width, and a target field without a pair keeps a null
        // QVariant.
        platform::Row row(width);
        for (const auto &[s, t] : fieldPairs) {
            const QVariant &v = from[size_t(s)];
            // A value of the same type is copied as is; otherwise the target field converts it.
            row[size_t(t)] = sourceDefs[s].type == target.fields[t].type ? v : TargetTable->field(t)->convert(v);
        }
        target.rows.push_back(std::move(row));
    }
    TargetTable->loadFromPacket(std::move(target));
}

void TCDS_Maik::SaveTarget()
{
    // The plain concatenation is used only in messages; the file path itself is built by
    // joinFolder.
    const QString shown = TargetFolder + FileName;
    if (TargetFolder.isEmpty() || FileName.isEmpty()) {
        platform::showMessage(QStringLiteral("Результат конвертации не сохранен в файле по причине:\n"
                                             "Не указан путь, или имя файла: ")
                              + shown);
        return;
    }
    try {
        platform::writeTableFile(joinFolder(TargetFolder, FileName), TargetTable->toPacket());
    } catch (const platform::FileError &) {
        platform::showMessage(QStringLiteral("Не удалось сохранить файл ") + shown);
        // After the message, the same error is rethrown to the caller.
        throw;
    }
}

void TCDS_Modify::BuildStructure()
{
    if (!AddFields && !DropFields) {
        TCDS_Maik::BuildStructure();
        return;
    }
    requireOpen(SourceTable);
    QList<platform::FieldDef> defs;
    for (const platform::FieldDef &f : SourceTable->storedFieldDefs()) {
        // Only exact names are compared; the other definition data in DropFields is not used.
        const bool dropped = DropFields && std::any_of(DropFields->begin(), DropFields->end(),
                                                       [&](const platform::FieldDef &d) { return d.name == f.name; });
        if (!dropped)
            defs.append(f);
    }
    // Added fields come after all the kept source fields.
    if (AddFields)
        defs.append(*AddFields);
    TargetTable->setFieldDefs(defs);
    TargetTable->open();
}

void TCDS_Modify::CopyRecords()
{
    if (!AddFields && !DropFields) {
        TCDS_Maik::CopyRecords();
        return;
    }
    requireOpen(SourceTable);
    const QList<platform::FieldDef> source = SourceTable->storedFieldDefs();
    const QList<platform::FieldDef> target = TargetTable->storedFieldDefs();
    QList<std::pair<int, int>> pairs;
    // Every name match makes a pair. For example, source A, B, C with B dropped and D added gives
    // target A, C, D and the pairs (0,0) and (2,1), while D stays null.
    for (int s = 0; s < source.size(); ++s)
        for (int t = 0; t < target.size(); ++t)
            if (source[s].name == target[t].name)
                pairs.append({s, t});
    copyRows(pairs);
}

} // namespace data
