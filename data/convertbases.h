#pragma once

#include "data/restructure.h"

#include "platform/dataset/dataset.h"
#include "platform/system/ziparchive.h"

#include <QObject>
#include <QString>

namespace platform {
class IniFile;
}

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
    // "Б_6" or "Б_6.1"; any other does nothing). A file of a table of the set, named in
    // any letter case, is written under the set's name; two files of one table throw.
    // Each file is written beside its destination and replaces it; the source file is
    // deleted only then. The first failure throws (the files handled stay moved, the
    // rest stays).
    void ConvertAll(const QString &olderTag);
    // Restructures one file by the lists of its older tag into DestFolder, under the
    // set's name; any other combination does nothing.
    void ConvertTable(const QString &fileName, const QString &olderTag);
    // A table file still in SourceFolder, or "Файл не найден". A SourceFolder that does
    // not exist throws.
    QString FindFirstTable() const;
    // Copies a file byte for byte with the source's date, replacing the target whole.
    // Throws platform::FileError.
    static void CopyFileKeepDate(const QString &sourcePath, const QString &targetPath);

    // Whether the older tag restructures the file, or leaves it aside (names without
    // regard to case).
    static bool restructures(const QString &olderTag, const QString &fileName);
    static bool leavesAside(const QString &olderTag, const QString &fileName);

private:
    QString SourceFolder;
    QString DestFolder;
    int m_fileCount = 0;
};

struct ImportResult {
    int extracted = 0;  // files extracted from the archive
    int taken = 0;      // table files the conversion took from them
    QStringList tables; // files of Base replaced
};

// Imports the data set of an older version (older tag as for ConvertAll) from an
// archive. Everything is done in a staging folder under Tmp: the archive is extracted
// (refused whole when an entry would leave the folder or is no plain file), converted,
// and every table of the set that it brings is checked to load with its table's fields;
// a journal brought without its tasks, petrol or gas rows empties those. Only then is
// the data set archived under an archive name of its own (ArchiveBeforeImport) and are
// those tables moved into Base, all or none; the tables it does not bring keep Base's
// files. Throws platform::AppError saying what failed (also when it brings no table of
// the set), platform::StorageError when the disk or the archive folder refused; Base is
// then as it was.
ImportResult ImportDataSet(const QString &zipPath, const QString &olderTag, platform::IniFile &settings,
                           const platform::ZipProgress &progress = {});

} // namespace data
