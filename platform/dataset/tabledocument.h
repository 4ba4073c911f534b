#pragma once

#include "platform/dataset/tablecolumns.h"

#include <QString>
#include <functional>

namespace platform {

class Dataset;

// A table and its file: loads the table from the file, writes it back whole, and tells
// whether the table changed since it was last read from or written to the file.
class TableDocument {
public:
    explicit TableDocument(Dataset *table, QString path = QString());

    Dataset *table() const { return m_table; }
    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Replaces the table's fields and rows with the file's. `check` may refuse the
    // file's fields by throwing before the table is touched. Throws TableFileError
    // (missing or damaged file) or what `check` throws; the table stays as it was then.
    void load(const std::function<void(const QList<FieldDef> &)> &check = {});
    // The same with the file's columns read already (TablePrefetch).
    void load(TableColumns columns, const std::function<void(const QList<FieldDef> &)> &check = {});
    // Writes the table whole (a pending edit ends first). Throws FileError; the previous
    // file stays whole and the table counts as changed still.
    void save();

    // Rows were posted or deleted since the last load or save, or a changed row is being
    // edited.
    bool changed() const;

private:
    Dataset *m_table;
    QString m_path;
    quint64 m_onDisk = 0;
};

} // namespace platform
