/*
 * Binds a table to its file path and stores the table's change count at each construction, load or
 * save; changed() compares the current count with that stored one.
 */
#include "platform/dataset/tabledocument.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"

namespace platform {

TableDocument::TableDocument(Dataset *table, QString path) : m_table(table), m_path(std::move(path))
{
    m_onDisk = m_table->changeCount();
}

void TableDocument::load(const std::function<void(const QList<FieldDef> &)> &check)
{
    load(readTableColumns(m_path), check);
}

void TableDocument::load(TableColumns columns, const std::function<void(const QList<FieldDef> &)> &check)
{
    // The check runs before loadFromColumns, so if it throws, the table is left untouched.
    if (check)
        check(columns.fields());
    m_table->loadFromColumns(std::move(columns));
    m_onDisk = m_table->changeCount();
}

void TableDocument::save()
{
    m_table->saveToFile(m_path);
    m_onDisk = m_table->changeCount();
}

bool TableDocument::changed() const
{
    // A modified row still being edited also counts as a change.
    return m_table->changeCount() != m_onDisk
           || (m_table->state() != DatasetState::Browse && m_table->state() != DatasetState::Inactive
               && m_table->modified());
}

} // namespace platform
