/*
 * Converts the table files of an older version's data set to the current structure and imports
 * them into Base. A list of conversions ties each older tag and file to a dataset of the import
 * data module, a list of fields to drop and a list of fields to add. ConvertAll keeps taking the
 * first .cds file of the source folder and, for each one, restructures it, copies it or leaves it
 * aside, then deletes it. The loop ends only when no .cds file remains. ImportDataSet runs all of
 * this in a staging folder and touches Base only after the converted files are checked and the
 * current data set is archived. OldDM must exist before any file is restructured.
 */
#include "data/convertbases.h"
#include "data/archive.h"
#include "data/tableschema.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/messageboxes.h"
#include "platform/system/errors.h"
#include "platform/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace data {

// The global data module of the import. TOldDM's constructor sets it, and its destructor clears it
// only while it still points at that object.
TOldDM *OldDM = nullptr;

namespace {

using platform::FieldDef;
using platform::FieldType;

// Builders for the conversion lists. Only string fields carry a size; every other kind gets 0.
FieldDef integer(const char *name)
{
    return {QLatin1String(name), FieldType::Integer, 0};
}
FieldDef real(const char *name)
{
    return {QLatin1String(name), FieldType::Float, 0};
}
FieldDef boolean(const char *name)
{
    return {QLatin1String(name), FieldType::Boolean, 0};
}
FieldDef string(const char *name, int size)
{
    return {QLatin1String(name), FieldType::String, size};
}
// A field of a drop list: only the name counts.
FieldDef named(const char *name)
{
    return {QLatin1String(name), FieldType::String, 0};
}

// The car table of the older versions.
QList<FieldDef> oldCarFields()
{
    // The same structure serves both cl_Old_Cars and cl_Old_Rez_Work_Car. Their fields are fixed
    // before the tables open.
    return {integer("Poradk_N"),          string("Marka_car", 40),     string("Gos_N", 20),
            string("N_avto_v_garaze", 20), real("Norma_rasx"),          string("L_karta", 20),
            string("L_karta_seria", 20),   string("L_karta_reg_N", 20), string("N_L_karta", 20),
            string("Marka_Fuel", 20),      string("Kod_Fuel", 20),      {QStringLiteral("date_izgot"), FieldType::Date, 0}};
}

// One restructured file of an older version.
struct Conversion {
    // The older version tag this entry applies to. It is compared exactly, while file is compared
    // without regard to case.
    QStringView tag;
    QStringView file;
    // Picks which dataset of TOldDM the old file is loaded into. It is resolved on OldDM only when
    // ConvertTable runs.
    platform::Dataset TOldDM::*container;
    QList<FieldDef> drop; // only the names count
    QList<FieldDef> add;
};

const QList<Conversion> &conversions()
{
    // Each tag and file pair occurs once here. "Б_6.1" has no entries, so for that tag every file
    // of the set is copied unchanged. The Firma_client entries drop kod_zakaz and add it back as
    // an integer field.
    static const QList<Conversion> list{
        {u"Б_5б", u"List_Cars.cds", &TOldDM::cl_Old_Putevki,
         {named("Doctor"), named("N_Fuel_list"), named("Fuel_Vidano"), named("Ostatok_Fuel_viezd"),
          named("Ostatok_Fuel_Vozvrat")},
         {integer("kod_zakaz"), string("Seria_Car_List", 15), real("Poprav_kf"), integer("Vid_Tarifa"), real("Tarif"),
          string("Taksirov", 44)}},
        {u"Б_5б", u"Spravka_Cars.cds", &TOldDM::cl_Old_Cars,
         {named("Marka_Fuel"), named("Kod_Fuel")},
         {real("Emkost_Baka"), boolean("Flag_Gaz"), string("Marka_Gaz", 20), real("Emkost_Ballon"),
          real("Norma_rasx_Gaz"), real("koeff_gaz")}},
        {u"Б_5б", u"Rez_Work_Car.cds", &TOldDM::cl_Old_Rez_Work_Car, {named("Name_Firma"), named("Kod_Zakaz")}, {}},
        {u"Б_5б", u"Firma_client.cds", &TOldDM::cl_Old_Putevki, {named("kod_zakaz")}, {integer("kod_zakaz")}},
        {u"Б_6", u"List_Cars.cds", &TOldDM::cl_Old_Putevki, {},
         {integer("Vid_Tarifa"), real("Tarif"), string("Taksirov", 44)}},
        {u"Б_6", u"Firma_client.cds", &TOldDM::cl_Old_Putevki, {named("kod_zakaz")}, {integer("kod_zakaz")}},
    };
    return list;
}

// The tags ConvertAll accepts; for any other tag it returns without touching a file.
const QStringList kOlderTags{QStringLiteral("Б_5б"), QStringLiteral("Б_6"), QStringLiteral("Б_6.1")};
// End marker of FindFirstTable. It has no .cds extension, so the *.cds listing can never return it
// as a file name.
const QString kNotFound = QStringLiteral("Файл не найден");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// cl_Old_Putevki gets no field definitions here, unlike the two car tables, which are opened empty
// with the old car structure. OldDM is set last, so it only ever points at a finished module.
TOldDM::TOldDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("OldDM"));
    cl_Old_Cars.setFieldDefs(oldCarFields());
    cl_Old_Rez_Work_Car.setFieldDefs(oldCarFields());
    cl_Old_Cars.open();
    cl_Old_Rez_Work_Car.open();
    OldDM = this;
}

TOldDM::~TOldDM()
{
    // The check keeps the destruction of an earlier module from clearing the pointer of a newer
    // one.
    if (OldDM == this)
        OldDM = nullptr;
}

namespace {
// The name of the table of the set a file holds, matched without regard to case; other
// files keep their own.
QString setName(const QString &fileName)
{
    // tableOfSet yields null for a file that belongs to no table of the set; such a file keeps its
    // own spelling.
    const TableSchema *table = tableOfSet(fileName);
    return table ? table->fileName : fileName;
}
} // namespace

bool TConvert_Bases::restructures(const QString &olderTag, const QString &fileName)
{
    // Matched against the set's name. For example, ("Б_6", "Spravka_Cars.cds") gives false, so
    // that file is copied as it is.
    return std::any_of(conversions().begin(), conversions().end(), [&](const Conversion &c) {
        return olderTag == c.tag && fileName.compare(c.file, Qt::CaseInsensitive) == 0;
    });
}

bool TConvert_Bases::leavesAside(const QString &olderTag, const QString &fileName)
{
    // These two files are neither restructured nor copied. ConvertAll still deletes them from the
    // source and counts them.
    return (olderTag == u"Б_5б" || olderTag == u"Б_6")
           && (fileName.compare(u"Spravka_Time.cds", Qt::CaseInsensitive) == 0
               || fileName.compare(u"LinkTable.cds", Qt::CaseInsensitive) == 0);
}

void TConvert_Bases::ConvertAll(const QString &olderTag)
{
    // An empty destination shows a message instead of throwing, and FileCount stays unchanged.
    if (DestFolder.isEmpty()) {
        platform::showMessage(QStringLiteral("Не указан путь к каталогу в который следует\n"
                                             "помещать импортируемые файлы."));
        return;
    }
    if (!kOlderTags.contains(olderTag))
        return;
    QStringList taken;
    // FindFirstTable is asked again after every file. The loop moves on only because the handled
    // file is deleted below, and a failed delete throws rather than looping forever.
    for (QString name = FindFirstTable(); name != kNotFound; name = FindFirstTable()) {
        const QString source = joinFolder(SourceFolder, name);
        const QString target = setName(name);
        // Two source files that map to one table name, for example differing only in letter case,
        // throw before the second one is written.
        if (taken.contains(target, Qt::CaseInsensitive))
            throw platform::AppError(QStringLiteral("В архиве два файла таблицы ") + target + QLatin1Char('.'));
        taken << target;
        if (restructures(olderTag, target))
            ConvertTable(name, olderTag);
        else if (!leavesAside(olderTag, target))
            CopyFileKeepDate(source, joinFolder(DestFolder, target));
        // The source is deleted only after its result is written. A throw during conversion
        // therefore leaves that file in the source folder for another attempt.
        if (!QFile::remove(source))
            throw platform::FileError(QStringLiteral("Не удалось удалить файл ") + native(source));
        // Counts every file taken from the source, including those left aside.
        setFileCount(FileCount() + 1);
    }
}

void TConvert_Bases::ConvertTable(const QString &fileName, const QString &olderTag)
{
    for (const Conversion &c : conversions()) {
        if (olderTag != c.tag || fileName.compare(c.file, Qt::CaseInsensitive) != 0)
            continue;
        // Restructuring needs the datasets of the module, so without a module it throws instead of
        // dereferencing null.
        if (!OldDM)
            throw platform::AppError(QStringLiteral("Нет модуля данных импорта"));
        platform::Dataset *container = &(OldDM->*c.container);
        QFile file(joinFolder(SourceFolder, fileName));
        if (!file.open(QIODevice::ReadOnly))
            throw platform::FileError(QStringLiteral("Не удалось прочитать файл ") + native(file.fileName()));
        try {
            // A parse or load failure becomes a FileError that names the table and carries the
            // original message.
            container->loadFromColumns(platform::parseTableColumns(file.readAll()));
        } catch (const platform::AppError &e) {
            throw platform::FileError(QStringLiteral("Таблица ") + fileName + QStringLiteral(" не загружается. ")
                                      + e.message());
        }
        setSourceTable(container);
        platform::Dataset target;
        // The guard clears the pointers to the local target and to the list entries on every way
        // out, including a throw from Run or SaveTarget. This keeps the base class from holding a
        // pointer to target after it is destroyed.
        const auto release = qScopeGuard([this] {
            setTargetTable(nullptr);
            setDropFields(nullptr);
            setAddFields(nullptr);
        });
        setTargetTable(&target);
        setDropFields(&c.drop);
        setAddFields(&c.add);
        Run();
        setTargetFolder(DestFolder);
        // The file is saved under the list's spelling of its name, whatever letter case the source
        // file had.
        setFileName(c.file.toString());
        SaveTarget();
    }
}

QString TConvert_Bases::FindFirstTable() const
{
    // An empty source folder reads as "no file", so ConvertAll's loop ends at once.
    if (SourceFolder.isEmpty())
        return kNotFound;
    const QDir folder(QString(SourceFolder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!folder.exists())
        throw platform::FileError(QStringLiteral("Каталог не найден: ") + native(folder.path()));
    // Hidden and system files are listed too, so no .cds file is missed. Sorting by name makes the
    // choice of the first file repeatable.
    const QStringList files = folder.entryList({QStringLiteral("*.cds")}, QDir::Files | QDir::Hidden | QDir::System,
                                               QDir::Name);
    return files.isEmpty() ? kNotFound : files.first();
}

void TConvert_Bases::CopyFileKeepDate(const QString &sourcePath, const QString &targetPath)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("Не удалось прочитать файл ") + native(sourcePath));
    // QSaveFile writes beside the target and replaces it only on commit, so a failed or short
    // write leaves the old target whole. An empty source passes, because 0 bytes written equals a
    // size of 0.
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size() || !out.commit())
        throw platform::FileError(QStringLiteral("Не удалось записать файл ") + native(targetPath));
    QFile written(targetPath);
    // The file is opened in Append mode so that it is not truncated; the date needs an open file.
    // If the file does not open, the date is left as the copy made it, without an error.
    if (written.open(QIODevice::Append))
        written.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
}

namespace {

// An empty table of the structure Base's file has (the table set's when it has none).
platform::TablePacket emptyTableLike(const QString &fileName)
{
    platform::TablePacket empty;
    try {
        // Takes the fields of Base's current file, with no rows. If that file does not read, it
        // falls back to the schema's fields.
        empty.fields = platform::readTableColumns(platform::programPath(QStringLiteral("Base/") + fileName)).fields();
    } catch (const platform::AppError &) {
        empty.fields = schemaFields(fileName);
    }
    return empty;
}

} // namespace

ImportResult ImportDataSet(const QString &zipPath, const QString &olderTag, platform::IniFile &settings,
                           const platform::ZipProgress &progress)
{
    // Checked before anything is extracted, so a refused archive leaves no files behind.
    const QStringList refused = platform::refusedEntries(zipPath);
    if (!refused.isEmpty())
        throw platform::FileError(QStringLiteral("В архиве есть записи, которые ведут за пределы каталога или не "
                                                 "являются файлами:\n")
                                  + refused.join(QLatin1Char('\n')));
    const std::unique_ptr<QTemporaryDir> staging = makeStagingFolder();
    const QString extracted = staging->filePath(QStringLiteral("old"));
    const QString converted = staging->filePath(QStringLiteral("new"));
    for (const QString &folder : {extracted, converted})
        if (!QDir().mkpath(folder))
            throw platform::FileError(QStringLiteral("Не удалось создать каталог ") + native(folder));

    ImportResult result;
    result.extracted = platform::extractAll(zipPath, extracted, progress).files;
    TConvert_Bases converter;
    converter.setSourceFolder(extracted + QLatin1Char('/'));
    converter.setDestFolder(converted + QLatin1Char('/'));
    converter.ConvertAll(olderTag);
    // The count of files ConvertAll took. The dialog weighs it against extracted to set its
    // progress bar.
    result.taken = converter.FileCount();

    result.tables = takeTablesOfSet(converted);
    if (result.tables.isEmpty())
        throw platform::AppError(QStringLiteral("В архиве нет таблиц, которые можно импортировать."));
    // The rows of the previous journal's waybills must not attach to the imported ones.
    if (result.tables.contains(QStringLiteral("List_Cars.cds"))) {
        for (const QString &detail : {QStringLiteral("Rez_Work_Car.cds"), QStringLiteral("Fuel_Benzin.cds"),
                                     QStringLiteral("Fuel_Gaz.cds")}) {
            if (result.tables.contains(detail))
                continue;
            platform::writeTableFile(joinFolder(converted, detail), emptyTableLike(detail));
            result.tables << detail;
        }
    }
    // The order matters. A failure while checking or archiving throws before replaceInBase, so
    // Base stays untouched.
    checkTableFiles(converted, result.tables);
    ArchiveBeforeImport(settings, QDate::currentDate());
    replaceInBase(converted, result.tables, ReplaceKind::Import);
    return result;
}

} // namespace data
