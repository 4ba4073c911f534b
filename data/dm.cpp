#include "dm.h"
#include "tableschema.h"

#include "platform/system/errors.h"

namespace data {

TDM *DM = nullptr;

namespace {

struct TableFile {
    platform::Dataset TDM::*table;
    const char *file;
};

// Start-up load order.
const TableFile kLoadOrder[] = {
    {&TDM::clPutevki, "List_Cars.cds"},        {&TDM::clCars, "Spravka_Cars.cds"},
    {&TDM::clDispet4er, "Spravka_Dispet4er.cds"}, {&TDM::clFirma, "Firma_client.cds"},
    {&TDM::clFuel, "Spravka_Fuel.cds"},        {&TDM::clVoditeli, "Spravka_Voditeli.cds"},
    {&TDM::clFirma_own, "Sprown_car.cds"},     {&TDM::clMap, "Spravka_Map.cds"},
    {&TDM::clRez_Car, "Rez_Work_Car.cds"},     {&TDM::clTime, "Spravka_Time.cds"},
    {&TDM::clLinkTable, "LinkTable.cds"},      {&TDM::clGorod, "Naselenie.cds"},
    {&TDM::clZima, "Zima.cds"},                {&TDM::clFuel_Benzin, "Fuel_Benzin.cds"},
    {&TDM::clFuel_Gaz, "Fuel_Gaz.cds"},        {&TDM::clTO, "Spravka_TO.cds"},
};

// Written when the journal window closes, in this order.
const TableFile kJournalWrite[] = {
    {&TDM::clPutevki, "List_Cars.cds"},        {&TDM::clCars, "Spravka_Cars.cds"},
    {&TDM::clDispet4er, "Spravka_Dispet4er.cds"}, {&TDM::clFirma, "Firma_client.cds"},
    {&TDM::clFuel, "Spravka_Fuel.cds"},        {&TDM::clVoditeli, "Spravka_Voditeli.cds"},
    {&TDM::clFirma_own, "Sprown_car.cds"},     {&TDM::clMap, "Spravka_Map.cds"},
    {&TDM::clRez_Car, "Rez_Work_Car.cds"},     {&TDM::clLinkTable, "LinkTable.cds"},
    {&TDM::clFuel_Benzin, "Fuel_Benzin.cds"},  {&TDM::clFuel_Gaz, "Fuel_Gaz.cds"},
    {&TDM::clTO, "Spravka_TO.cds"},
};

const char *const kRezCarStored[] = {"Poradk_N", "Key_Rez", "Map_N_otkuda", "Mesto_otprav", "Mesto_Nazna4",
                                     "Map_N_kuda", "Time_prib", "Time_ubit", "Rasstoyanie"};

QString basePath(const char *file)
{
    return QStringLiteral("Base\\") + QLatin1String(file);
}

} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    defineTables();
    m_reportLinks = {
        {QStringLiteral("rpPutevki"), QStringLiteral("f3"), &clPutevki},
        {QStringLiteral("rpCars"), QStringLiteral("Car"), &clCars},
        {QStringLiteral("rpVoditeli"), QStringLiteral("Driver"), &clVoditeli},
        {QStringLiteral("rpFuel_Gaz"), QStringLiteral("Gaz"), &clFuel_Gaz},
        {QStringLiteral("rpFuel_Benzin"), QStringLiteral("Benzin"), &clFuel_Benzin},
        {QStringLiteral("rpFirma_own"), QStringLiteral("Own"), &clFirma_own},
        {QStringLiteral("rpFirma"), QStringLiteral("Client"), &clFirma},
        {QStringLiteral("rpRez_Car"), QStringLiteral("Rez"), &clRez_Car},
        {QStringLiteral("rpTO"), QStringLiteral("TO"), &clTO},
    };
    DM = this;
}

TDM::~TDM()
{
    // Details first, so that no link outlives its master.
    clRez_Car.setMasterSource(nullptr, QString(), QString());
    clFuel_Benzin.setMasterSource(nullptr, QString(), QString());
    clFuel_Gaz.setMasterSource(nullptr, QString(), QString());
    if (DM == this)
        DM = nullptr;
}

void TDM::defineTables()
{
    // Design contents: the shipped field lists, open and empty.
    for (const TableFile &tf : kLoadOrder) {
        platform::Dataset &t = this->*tf.table;
        t.setFieldDefs(schemaFields(QLatin1String(tf.file)));
    }
    clRez_Car.addLookupField(QStringLiteral("Time_prib_Look"), platform::FieldType::String, 5,
                             QStringLiteral("Time_prib"), &clTime, QStringLiteral("Spr_Time"),
                             QStringLiteral("Spr_Time"));
    clRez_Car.addLookupField(QStringLiteral("Time_ubit_Look"), platform::FieldType::String, 5,
                             QStringLiteral("Time_ubit"), &clTime, QStringLiteral("Spr_Time"),
                             QStringLiteral("Spr_Time"));
    for (const TableFile &tf : kLoadOrder)
        (this->*tf.table).open();

    clCars.addIndex(QStringLiteral("Index_Cars"), QStringLiteral("Marka_car"));
    clVoditeli.addIndex(QStringLiteral("Index_Voditel"), QStringLiteral("Voditel"));
    clDispet4er.addIndex(QStringLiteral("Index_Disp"), QStringLiteral("Sotrudnik"));
    clMap.addIndex(QStringLiteral("Ind_Map"), QStringLiteral("Punkt_map"), QString(), false, true);
    clLinkTable.addIndex(QStringLiteral("eIndex1"), QStringLiteral("0"));
    selectDefaultIndexes();

    for (platform::Dataset *detail : {&clRez_Car, &clFuel_Benzin, &clFuel_Gaz})
        detail->setMasterSource(&dsPutevki, QStringLiteral("Poradk_N"), QStringLiteral("Poradk_N"));

    clPutevki.setFilter(QString());
    clPutevki.setFiltered(true);
    clRez_Car.setFilter(QString());
    clRez_Car.setFiltered(true);
}

void TDM::selectDefaultIndexes()
{
    clCars.setIndexName(QStringLiteral("Index_Cars"));
    clVoditeli.setIndexName(QStringLiteral("Index_Voditel"));
    clDispet4er.setIndexName(QStringLiteral("Index_Disp"));
    clMap.setIndexName(QStringLiteral("Ind_Map"));
    clLinkTable.setIndexName(QStringLiteral("eIndex1"));
}

platform::Dataset *TDM::reportDataset(const QString &userName) const
{
    for (const ReportLink &l : m_reportLinks)
        if (l.userName.compare(userName, Qt::CaseInsensitive) == 0)
            return l.dataset;
    return nullptr;
}

QList<TableEntry> TDM::loadOrder()
{
    QList<TableEntry> out;
    for (const TableFile &tf : kLoadOrder)
        out.append({&(this->*tf.table), basePath(tf.file)});
    return out;
}

QList<TableEntry> TDM::journalWriteOrder()
{
    QList<TableEntry> out;
    for (const TableFile &tf : kJournalWrite)
        out.append({&(this->*tf.table), basePath(tf.file)});
    return out;
}

QString TDM::fileOf(const platform::Dataset *table) const
{
    for (const TableFile &tf : kLoadOrder)
        if (&(this->*tf.table) == table)
            return basePath(tf.file);
    return QString();
}

void TDM::checkRezCarFields(const QList<platform::FieldDef> &fields)
{
    const QList<platform::FieldDef> expected = schemaFields(QStringLiteral("Rez_Work_Car.cds"));
    for (const char *name : kRezCarStored) {
        const QString n = QLatin1String(name);
        platform::FieldType type = platform::FieldType::String;
        for (const auto &e : expected)
            if (e.name == n)
                type = e.type;
        bool found = false;
        for (const auto &f : fields) {
            if (f.name.compare(n, Qt::CaseInsensitive) == 0) {
                if (f.type != type)
                    throw platform::AppError(QStringLiteral("Поле %1 имеет другой тип.").arg(n));
                found = true;
                break;
            }
        }
        if (!found)
            throw platform::AppError(QStringLiteral("Поле %1 не найдено.").arg(n));
    }
}

} // namespace data
