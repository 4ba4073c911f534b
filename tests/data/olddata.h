/*
 * Builds table files in the layouts of older data sets, tagged Б_5б, Б_6 and Б_6.1, for tests that
 * import them. Most layouts start from the current schema and then drop fields with without or
 * splice in extra ones at a place found by indexOf. row fills a row by field name, so one list of
 * values fits every layout. oldJournal and oldCarFields give the journal and the Б_5б car list,
 * and writeOldDataSet writes the whole set into a folder through write.
 */
#pragma once

// Hand-made data sets of the older versions: table files of their structures.

#include "tests/support/text.h"
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"

#include <QDate>
#include <QDir>
#include <QStringList>

namespace olddata {

using fixtures::u;

using platform::FieldDef;
using platform::FieldType;
using platform::Row;
using platform::TablePacket;

// The list comes by value, so the caller's copy is untouched; names missing from the list are
// ignored.
inline QList<FieldDef> without(QList<FieldDef> fields, const QStringList &names)
{
    fields.removeIf([&](const FieldDef &f) { return names.contains(f.name); });
    return fields;
}

// The first match wins, and -1 comes back when no field has that name.
inline int indexOf(const QList<FieldDef> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    return -1;
}

// A row of the given fields: named values, the rest empty.
inline Row row(const QList<FieldDef> &fields, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // Starts with one empty QVariant per field. Names absent from the layout are skipped, so
    // oldJournal can pass Б_5б-only fields such as Doctor to every tag. A name given twice keeps
    // its last value.
    Row r(size_t(fields.size()));
    for (const auto &[name, value] : values) {
        const int i = indexOf(fields, QString::fromUtf8(name));
        if (i >= 0)
            r[size_t(i)] = value;
    }
    return r;
}

// The journal of an older version: "Б_5б" has the five fuel columns after the mechanic
// and none of the six later fields; "Б_6" lacks only the three tariff fields; "Б_6.1" is
// the current one.
inline QList<FieldDef> oldJournalFields(const QString &tag)
{
    const QList<FieldDef> current = data::schemaFields(QStringLiteral("List_Cars.cds"));
    if (tag == QStringLiteral("Б_6"))
        return without(current, {QStringLiteral("Vid_Tarifa"), QStringLiteral("Tarif"), QStringLiteral("Taksirov")});
    // Б_6.1 and any other tag get the current layout unchanged.
    if (tag != QStringLiteral("Б_5б"))
        return current;
    QList<FieldDef> fields = without(current, {QStringLiteral("kod_zakaz"), QStringLiteral("Seria_Car_List"),
                                               QStringLiteral("Poprav_kf"), QStringLiteral("Vid_Tarifa"),
                                               QStringLiteral("Tarif"), QStringLiteral("Taksirov")});
    // The insert point is just past Mexanik: with Mexanik at index 9, at is 10 and the fuel block
    // fills indices 10 to 14. If Mexanik were absent, indexOf gives -1, at is 0 and the block goes
    // first.
    const int at = indexOf(fields, QStringLiteral("Mexanik")) + 1;
    const QList<FieldDef> fuel{{QStringLiteral("Doctor"), FieldType::String, 44},
                               {QStringLiteral("N_Fuel_list"), FieldType::String, 10},
                               {QStringLiteral("Fuel_Vidano"), FieldType::Float, 0},
                               {QStringLiteral("Ostatok_Fuel_viezd"), FieldType::Float, 0},
                               {QStringLiteral("Ostatok_Fuel_Vozvrat"), FieldType::Float, 0}};
    return fields.mid(0, at) + fuel + fields.mid(at);
}

// Rows are keyed 1 to count. For i = 2 they hold N_Car_List 102, the date 03.01.2007 (1 January
// plus 2 days), Gos_N "А2ВС" and Flag_vozvrat true for the even key. Values for fields the tag
// lacks are dropped by row.
inline TablePacket oldJournal(const QString &tag, int count)
{
    TablePacket p;
    p.fields = oldJournalFields(tag);
    p.rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        p.rows.push_back(row(p.fields, {{"Poradk_N", i},
                                        {"Index_own", 1},
                                        {"N_Car_List", 100 + i},
                                        {"Date_Car_List", QDate(2007, 1, 1).addDays(i % 365)},
                                        {"Gos_N", QStringLiteral("А%1ВС").arg(i % 50)},
                                        {"Voditel", QStringLiteral("Иванов И.И.")},
                                        {"Spidometr_viezd", 1000.5 + i},
                                        {"Flag_vozvrat", i % 2 == 0},
                                        {"Time_Viezda", QStringLiteral("08:00")},
                                        {"Mexanik", QStringLiteral("Петров")},
                                        {"Doctor", QStringLiteral("Врач")},
                                        {"N_Fuel_list", QStringLiteral("З%1").arg(i)},
                                        {"Fuel_Vidano", 40.5},
                                        {"Prostoi_v_puti", QStringLiteral("отметка %1").arg(i)},
                                        {"kod_zakaz", 7},
                                        {"Seria_Car_List", QStringLiteral("АБ")}}));
    return p;
}

// The twelve-field car list of Б_5б, written in place of the current Spravka_Cars layout.
inline QList<FieldDef> oldCarFields()
{
    return {{QStringLiteral("Poradk_N"), FieldType::Integer, 0},    {QStringLiteral("Marka_car"), FieldType::String, 40},
            {QStringLiteral("Gos_N"), FieldType::String, 20},       {QStringLiteral("N_avto_v_garaze"), FieldType::String, 20},
            {QStringLiteral("Norma_rasx"), FieldType::Float, 0},    {QStringLiteral("L_karta"), FieldType::String, 20},
            {QStringLiteral("L_karta_seria"), FieldType::String, 20}, {QStringLiteral("L_karta_reg_N"), FieldType::String, 20},
            {QStringLiteral("N_L_karta"), FieldType::String, 20},   {QStringLiteral("Marka_Fuel"), FieldType::String, 20},
            {QStringLiteral("Kod_Fuel"), FieldType::String, 20},    {QStringLiteral("date_izgot"), FieldType::Date, 0}};
}

inline void write(const QString &folder, const char *file, const TablePacket &p)
{
    platform::writeTableFile(QDir(folder).filePath(QString::fromUtf8(file)), p);
}

// A data set of the older tag in `folder`: three waybills with their tasks, a client,
// a car, a driver, a place, the tag's own time list and distance table.
inline void writeOldDataSet(const QString &folder, const QString &tag)
{
    // mkpath creates the folder and any missing parents, and succeeds if the folder already
    // exists.
    QDir().mkpath(folder);
    const bool b5 = tag == QStringLiteral("Б_5б");
    const bool b61 = tag == QStringLiteral("Б_6.1");
    write(folder, "List_Cars.cds", oldJournal(tag, 3));

    TablePacket firms;
    // Only Б_6.1 stores kod_zakaz as an integer; older tags store it as a string of size 10, so
    // the value 7 is given in the matching type. It matches the kod_zakaz 7 in the journal rows.
    firms.fields = {{QStringLiteral("kod_zakaz"), b61 ? FieldType::Integer : FieldType::String, b61 ? 0 : 10},
                    {QStringLiteral("Name_firma"), FieldType::String, 50},
                    {QStringLiteral("Adres"), FieldType::String, 200},
                    {QStringLiteral("Phone"), FieldType::String, 20}};
    firms.rows.push_back(row(firms.fields, {{"kod_zakaz", b61 ? QVariant(7) : QVariant(QStringLiteral("7"))},
                                            {"Name_firma", QStringLiteral("ООО Ромашка")}}));
    write(folder, "Firma_client.cds", firms);

    TablePacket cars;
    // Values such as Norma_rasx land in either layout; those a layout lacks are dropped.
    cars.fields = b5 ? oldCarFields() : data::schemaFields(QStringLiteral("Spravka_Cars.cds"));
    cars.rows.push_back(row(cars.fields, {{"Poradk_N", 1}, {"Marka_car", QStringLiteral("ГАЗ-31105")},
                                          {"Gos_N", QStringLiteral("А1ВС")}, {"Norma_rasx", 13.5},
                                          {"Marka_Fuel", QStringLiteral("АИ-92")}, {"date_izgot", QDate(2005, 6, 1)}}));
    write(folder, "Spravka_Cars.cds", cars);

    TablePacket tasks;
    tasks.fields = data::schemaFields(QStringLiteral("Rez_Work_Car.cds"));
    // Б_5б tasks carry the client name and code appended after the current fields; the Name_Firma
    // given below is kept only in this layout.
    if (b5)
        tasks.fields << FieldDef{QStringLiteral("Name_Firma"), FieldType::String, 50}
                     << FieldDef{QStringLiteral("Kod_Zakaz"), FieldType::Integer, 0};
    for (int i = 1; i <= 3; ++i)
        tasks.rows.push_back(row(tasks.fields, {{"Poradk_N", i}, {"Key_Rez", 1}, {"Mesto_otprav", QStringLiteral("Склад")},
                                                {"Rasstoyanie", 12.5}, {"Name_Firma", QStringLiteral("ООО Ромашка")}}));
    write(folder, "Rez_Work_Car.cds", tasks);

    TablePacket drivers{data::schemaFields(QStringLiteral("Spravka_Voditeli.cds")), {}};
    drivers.rows.push_back(row(drivers.fields, {{"Poradk_N", 1}, {"Voditel", QStringLiteral("Иванов И.И.")}}));
    write(folder, "Spravka_Voditeli.cds", drivers);
    TablePacket places{data::schemaFields(QStringLiteral("Spravka_Map.cds")), {}};
    places.rows.push_back(row(places.fields, {{"Map_N", 1}, {"Punkt_map", QStringLiteral("Склад")}}));
    write(folder, "Spravka_Map.cds", places);

    TablePacket times{data::schemaFields(QStringLiteral("Spravka_Time.cds")), {}};
    // A one-value row: only the first column gets a value.
    times.rows.push_back({QVariant(QStringLiteral("07:30"))});
    write(folder, "Spravka_Time.cds", times);
    // A copy of the shipped distance table with row 0, column 2 set to 5.0, so it differs from the
    // shipped one. The shipped table must have a row with at least three columns.
    TablePacket distances = data::shippedTable(QStringLiteral("LinkTable.cds"));
    distances.rows[0][2] = 5.0;
    write(folder, "LinkTable.cds", distances);
}

} // namespace olddata
