#pragma once

#include "data/restructure.h"

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QString>

namespace data {

// The data module of the import: the tables into which old table files are loaded to
// be restructured. Nothing shows them.
class TOldDM : public QObject {
    Q_OBJECT
public:
    explicit TOldDM(QObject *parent = nullptr);
    ~TOldDM() override;

    platform::Dataset cl_Old_Putevki{QStringLiteral("cl_Old_Putevki")};
    platform::Dataset cl_Old_Cars{QStringLiteral("cl_Old_Cars")};
    platform::Dataset cl_Old_Rez_Work_Car{QStringLiteral("cl_Old_Rez_Work_Car")};

    platform::DataSource ds_Old_Putevki{QStringLiteral("ds_Old_Putevki"), &cl_Old_Putevki};
    platform::DataSource ds_Old_Cars{QStringLiteral("ds_Old_Cars"), &cl_Old_Cars};
    platform::DataSource ds_Old_Rez_Work_Car{QStringLiteral("ds_Old_Rez_Work_Car"), &cl_Old_Rez_Work_Car};
};

// The import's data module of the run; set by its constructor, cleared by its destructor.
extern TOldDM *OldDM;

// Moves the table files of an older version's data set from SourceFolder into
// DestFolder: the tables whose structure changed since that version are restructured,
// two tables of "Б_5б" and "Б_6" are not taken over, the others are copied as they are.
class TConvert_Bases : public TCDS_Modify {
    Q_OBJECT
public:
    using TCDS_Modify::TCDS_Modify;

    void setSourceFolder(const QString &folder) { SourceFolder = folder; }
    void setDestFolder(const QString &folder) { DestFolder = folder; }
    void setFileCount(int count) { m_fileCount = count; }
    int FileCount() const { return m_fileCount; }

    // Converts and moves every table file of SourceFolder for the older tag ("Б_5б",
    // "Б_6" or "Б_6.1"; any other does nothing, and so does a SourceFolder without table
    // files). First the writable tables that the old
    // set lacks or that are not taken over are reset in DestFolder to their shipped
    // state, so that nothing of the previous data attaches to the imported. Each file is
    // written beside its destination and replaces it; the source file is deleted only
    // then. The first failure throws (the files handled stay moved, the rest stays).
    void ConvertAll(const QString &olderTag);
    // Restructures one file by the lists of its older tag into DestFolder; any other
    // combination does nothing.
    void ConvertTable(const QString &fileName, const QString &olderTag);
    // A table file still in SourceFolder, or "Файл не найден". A SourceFolder that does
    // not exist throws.
    QString FindFirstTable() const;
    // Copies a file byte for byte with the source's date, replacing the target whole.
    // Throws platform::FileError.
    static void CopyFileKeepDate(const QString &sourcePath, const QString &targetPath);

    // Whether the older tag restructures the file, or leaves it aside.
    static bool restructures(const QString &olderTag, const QString &fileName);
    static bool leavesAside(const QString &olderTag, const QString &fileName);

private:
    void resetTablesNotTakenOver(const QString &olderTag);

    QString SourceFolder;
    QString DestFolder;
    int m_fileCount = 0;
};

} // namespace data
