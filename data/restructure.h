#pragma once

#include "platform/dataset/tablepacket.h"

#include <QList>
#include <QObject>
#include <QString>

namespace platform {
class Dataset;
}

namespace data {

// Builds a new table from an open one: the source's fields, every record copied field by
// field in position, and writes the result to a table file. The tables are the caller's.
class TCDS_Maik : public QObject {
    Q_OBJECT
public:
    explicit TCDS_Maik(QObject *owner = nullptr);

    void setSourceTable(platform::Dataset *table) { SourceTable = table; }
    void setTargetTable(platform::Dataset *table) { TargetTable = table; }
    void setTargetFolder(const QString &folder) { TargetFolder = folder; }
    void setFileName(const QString &name) { FileName = name; }

    // Builds the target's structure, then copies the records. A source that is not open,
    // a value that does not convert or a field named twice throws the dataset layer's
    // error.
    void Run();
    // Writes the target to TargetFolder + FileName. Without a folder or a name: a
    // message, nothing written. A failed write: a message, and the error goes on to the
    // caller (the previous file stays whole).
    void SaveTarget();

protected:
    virtual void BuildStructure();
    virtual void CopyRecords();

    // Appends rows of the target's fields: each takes, for every (source, target) pair of
    // field positions, the source's value converted to the target field's type.
    void copyRows(const QList<std::pair<int, int>> &fieldPairs);

    platform::Dataset *SourceTable = nullptr;
    platform::Dataset *TargetTable = nullptr;
    QString TargetFolder;
    QString FileName;
};

// The same, leaving out the source fields named in DropFields (exact names) and
// appending the fields of AddFields; values are copied by exact field name.
class TCDS_Modify : public TCDS_Maik {
    Q_OBJECT
public:
    using TCDS_Maik::TCDS_Maik;

    void setAddFields(const QList<platform::FieldDef> *fields) { AddFields = fields; }
    void setDropFields(const QList<platform::FieldDef> *fields) { DropFields = fields; }

protected:
    void BuildStructure() override;
    void CopyRecords() override;

    const QList<platform::FieldDef> *AddFields = nullptr;
    const QList<platform::FieldDef> *DropFields = nullptr;
};

} // namespace data
