#include "data/convertbases.h"
#include "data/archive.h"
#include "data/tableschema.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/messageboxes.h"
#include "platform/system/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace data {

TOldDM *OldDM = nullptr;

namespace {

using platform::FieldDef;
using platform::FieldType;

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
    return {integer("Poradk_N"),          string("Marka_car", 40),     string("Gos_N", 20),
            string("N_avto_v_garaze", 20), real("Norma_rasx"),          string("L_karta", 20),
            string("L_karta_seria", 20),   string("L_karta_reg_N", 20), string("N_L_karta", 20),
            string("Marka_Fuel", 20),      string("Kod_Fuel", 20),      {QStringLiteral("date_izgot"), FieldType::Date, 0}};
}

// One restructured file of an older version.
struct Conversion {
    QStringView tag;
    QStringView file;
    platform::Dataset TOldDM::*container;
    QList<FieldDef> drop; // only the names count
    QList<FieldDef> add;
};

const QList<Conversion> &conversions()
{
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

const QStringList kOlderTags{QStringLiteral("Б_5б"), QStringLiteral("Б_6"), QStringLiteral("Б_6.1")};
// The read-only lists, never written by the program.
const QStringList kReadOnlyFiles{QStringLiteral("Spravka_Time.cds"), QStringLiteral("Naselenie.cds"),
                                 QStringLiteral("Zima.cds")};
const QString kNotFound = QStringLiteral("Файл не найден");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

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
    if (OldDM == this)
        OldDM = nullptr;
}

bool TConvert_Bases::restructures(const QString &olderTag, const QString &fileName)
{
    return std::any_of(conversions().begin(), conversions().end(), [&](const Conversion &c) {
        return olderTag == c.tag && fileName == c.file;
    });
}

bool TConvert_Bases::leavesAside(const QString &olderTag, const QString &fileName)
{
    return (olderTag == u"Б_5б" || olderTag == u"Б_6")
           && (fileName == u"Spravka_Time.cds" || fileName == u"LinkTable.cds");
}

void TConvert_Bases::ConvertAll(const QString &olderTag)
{
    if (DestFolder.isEmpty()) {
        platform::showMessage(QStringLiteral("Не указан путь к каталогу в который следует\n"
                                             "помещать импортируемые файлы."));
        return;
    }
    // A set without table files changes nothing.
    if (!kOlderTags.contains(olderTag) || FindFirstTable() == kNotFound)
        return;
    resetTablesNotTakenOver(olderTag);
    for (QString name = FindFirstTable(); name != kNotFound; name = FindFirstTable()) {
        const QString source = joinFolder(SourceFolder, name);
        if (restructures(olderTag, name))
            ConvertTable(name, olderTag);
        else if (!leavesAside(olderTag, name))
            CopyFileKeepDate(source, joinFolder(DestFolder, name));
        if (!QFile::remove(source))
            throw platform::FileError(QStringLiteral("Не удалось удалить файл ") + native(source));
        setFileCount(FileCount() + 1);
    }
}

void TConvert_Bases::resetTablesNotTakenOver(const QString &olderTag)
{
    for (const TableSchema &t : builtInSchema()) {
        if (kReadOnlyFiles.contains(t.fileName))
            continue;
        if (QFileInfo::exists(joinFolder(SourceFolder, t.fileName)) && !leavesAside(olderTag, t.fileName))
            continue;
        platform::writeTableFile(joinFolder(DestFolder, t.fileName), shippedTable(t));
    }
}

void TConvert_Bases::ConvertTable(const QString &fileName, const QString &olderTag)
{
    for (const Conversion &c : conversions()) {
        if (olderTag != c.tag || fileName != c.file)
            continue;
        if (!OldDM)
            throw platform::AppError(QStringLiteral("Нет модуля данных импорта"));
        platform::Dataset *container = &(OldDM->*c.container);
        container->loadFromFile(joinFolder(SourceFolder, fileName));
        setSourceTable(container);
        platform::Dataset target;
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
        setFileName(fileName);
        SaveTarget();
    }
}

QString TConvert_Bases::FindFirstTable() const
{
    if (SourceFolder.isEmpty())
        return kNotFound;
    const QDir folder(QString(SourceFolder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!folder.exists())
        throw platform::FileError(QStringLiteral("Каталог не найден: ") + native(folder.path()));
    const QStringList files = folder.entryList({QStringLiteral("*.cds")}, QDir::Files | QDir::Hidden | QDir::System,
                                               QDir::Name);
    return files.isEmpty() ? kNotFound : files.first();
}

void TConvert_Bases::CopyFileKeepDate(const QString &sourcePath, const QString &targetPath)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("Не удалось прочитать файл ") + native(sourcePath));
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size() || !out.commit())
        throw platform::FileError(QStringLiteral("Не удалось записать файл ") + native(targetPath));
    QFile written(targetPath);
    if (written.open(QIODevice::Append))
        written.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
}

} // namespace data
