/*
 * Builds the data module from one list, kLoadOrder, which gives the 16 tables, their files, their
 * schema entries and the order of their TableDocuments; kJournalWrite and kPageWrite pick the
 * subsets written on closing. The constructor defines and opens every table empty, adds lookups,
 * indexes and master-detail links, and only then publishes itself in DM. LoadAll and WriteTables
 * go through LoadTableFile and SaveTableFile, which find each table's document through
 * DM->documentOf, so DM must be set before any load. ChangedSinceFile reads the changed flag that
 * those documents keep.
 */
#include "data/dm.h"
#include "data/loadfile.h"
#include "data/tableschema.h"

#include "platform/system/errors.h"
#include "platform/system/freememory.h"

namespace data {

TDM *DM = nullptr;

namespace {

// Pairs a pointer to a TDM member with its file name, so the same list serves any TDM instance
// through this->*table.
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

// Written when the journal window closes (and when the maintenance window opens).
platform::Dataset TDM::*const kJournalWrite[] = {
    &TDM::clPutevki, &TDM::clCars,  &TDM::clDispet4er, &TDM::clFirma,       &TDM::clFuel,
    &TDM::clVoditeli, &TDM::clFirma_own, &TDM::clMap, &TDM::clRez_Car,      &TDM::clLinkTable,
    &TDM::clFuel_Benzin, &TDM::clFuel_Gaz, &TDM::clTO,
};

// Written when the waybill page closes.
platform::Dataset TDM::*const kPageWrite[] = {&TDM::clPutevki, &TDM::clRez_Car, &TDM::clLinkTable,
                                              &TDM::clFuel_Benzin, &TDM::clFuel_Gaz};

// The stored fields a clRez_Car file must hold; the two lookup fields added in defineTables are
// not among them.
const char *const kRezCarStored[] = {"Poradk_N", "Key_Rez", "Map_N_otkuda", "Mesto_otprav", "Mesto_Nazna4",
                                     "Map_N_kuda", "Time_prib", "Time_ubit", "Rasstoyanie"};

// Gives a path relative to the program folder, e.g. "List_Cars.cds" becomes "Base\\List_Cars.cds";
// callers resolve it with programPath.
QString basePath(const char *file)
{
    return QStringLiteral("Base\\") + QLatin1String(file);
}

} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    defineTables();
    // Sized to the 16 entries and never grown after the constructor, so the pointers that
    // documentOf hands out into the vector stay valid for the whole run.
    m_documents.reserve(std::size(kLoadOrder));
    for (const TableFile &tf : kLoadOrder)
        m_documents.emplace_back(&(this->*tf.table));
    // reportDataset matches the second string, the user name, without regard to case.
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
    // Set last, once every table is defined and open, because LoadTableFile reaches the documents
    // through DM.
    DM = this;
}

// Members are destroyed in reverse declaration order, so dsPutevki goes before clRez_Car,
// clFuel_Benzin and clFuel_Gaz; their links to it are cleared here first.
TDM::~TDM()
{
    // Details first, so that no link outlives its master.
    clRez_Car.setMasterSource(nullptr, QString(), QString());
    clFuel_Benzin.setMasterSource(nullptr, QString(), QString());
    clFuel_Gaz.setMasterSource(nullptr, QString(), QString());
    // Cleared only when it still points here, so a module made later is not unset.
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
    // Both lookups are added while the tables are still closed, before the open loop below; each
    // reads clTime through its field Spr_Time, keyed by the stored time field.
    clRez_Car.addLookupField(QStringLiteral("Time_prib_Look"), platform::FieldType::String, 5,
                             QStringLiteral("Time_prib"), &clTime, QStringLiteral("Spr_Time"),
                             QStringLiteral("Spr_Time"));
    clRez_Car.addLookupField(QStringLiteral("Time_ubit_Look"), platform::FieldType::String, 5,
                             QStringLiteral("Time_ubit"), &clTime, QStringLiteral("Spr_Time"),
                             QStringLiteral("Spr_Time"));
    for (const TableFile &tf : kLoadOrder)
        (this->*tf.table).open();

    // Indexes need open tables, so they are added after the open loop and then made current by
    // selectDefaultIndexes.
    clCars.addIndex(QStringLiteral("Index_Cars"), QStringLiteral("Marka_car"));
    clVoditeli.addIndex(QStringLiteral("Index_Voditel"), QStringLiteral("Voditel"));
    clDispet4er.addIndex(QStringLiteral("Index_Disp"), QStringLiteral("Sotrudnik"));
    clMap.addIndex(QStringLiteral("Ind_Map"), QStringLiteral("Punkt_map"), QString(), false, true);
    // clLinkTable is ordered by its field named "0".
    clLinkTable.addIndex(QStringLiteral("eIndex1"), QStringLiteral("0"));
    selectDefaultIndexes();

    // The three detail tables show only the rows whose Poradk_N matches the current row of
    // clPutevki seen through dsPutevki.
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

// A linear search over the nine links; "F3" finds the same dataset as "f3", and an unknown name
// gives null.
platform::Dataset *TDM::reportDataset(const QString &userName) const
{
    for (const ReportLink &l : m_reportLinks)
        if (l.userName.compare(userName, Qt::CaseInsensitive) == 0)
            return l.dataset;
    return nullptr;
}

QList<TableEntry> TDM::loadOrder() const
{
    QList<TableEntry> out;
    for (const TableFile &tf : kLoadOrder)
        out.append({const_cast<platform::Dataset *>(&(this->*tf.table)), basePath(tf.file)});
    return out;
}

// Static because it needs only the file names, so TablesReadAhead can call it without a module.
QStringList TDM::loadFiles()
{
    QStringList out;
    for (const TableFile &tf : kLoadOrder)
        out.append(basePath(tf.file));
    return out;
}

bool TDM::LoadAll()
{
    bool all = true;
    for (const TableEntry &e : loadOrder())
        all = LoadTableFile(e.table, e.fileName) && all;
    // The tables loaded before and the files read are freed in the middle of the heap.
    platform::releaseFreeMemory();
    return all;
}

QList<platform::Dataset *> TDM::journalTables()
{
    QList<platform::Dataset *> out;
    for (platform::Dataset TDM::*table : kJournalWrite) {
        platform::Dataset *t = &(this->*table);
        // clFirma_own is written only when its document says it changed; the other twelve always
        // are.
        if (t != &clFirma_own || ChangedSinceFile(t))
            out.append(t);
    }
    return out;
}

QList<platform::Dataset *> TDM::pageTables()
{
    QList<platform::Dataset *> out;
    for (platform::Dataset TDM::*table : kPageWrite)
        out.append(&(this->*table));
    return out;
}

void TDM::WriteTables(const QList<platform::Dataset *> &tables)
{
    // A throwing save leaves this loop and also skips the memory release below.
    for (platform::Dataset *t : tables)
        SaveTableFile(t, fileOf(t));
    // The images of the files, as big as the files, are freed.
    platform::releaseFreeMemory();
}

bool TDM::ChangedSinceFile(const platform::Dataset *table) const
{
    // Goes by the module's own documents; a foreign table counts as unchanged.
    for (const platform::TableDocument &doc : m_documents)
        if (doc.table() == table)
            return doc.changed();
    return false;
}

QString TDM::fileOf(const platform::Dataset *table) const
{
    for (const TableFile &tf : kLoadOrder)
        if (&(this->*tf.table) == table)
            return basePath(tf.file);
    return QString();
}

platform::TableDocument *TDM::documentOf(const platform::Dataset *table)
{
    for (platform::TableDocument &doc : m_documents)
        if (doc.table() == table)
            return &doc;
    return nullptr;
}

void TDM::checkRezCarFields(const QList<platform::FieldDef> &fields)
{
    // The expected type of each stored field comes from the shipped schema and stays String when
    // the schema lacks that name.
    const QList<platform::FieldDef> expected = schemaFields(QStringLiteral("Rez_Work_Car.cds"));
    for (const char *name : kRezCarStored) {
        const QString n = QLatin1String(name);
        platform::FieldType type = platform::FieldType::String;
        for (const auto &e : expected)
            if (e.name == n)
                type = e.type;
        bool found = false;
        // The first field whose name matches regardless of case decides: a different type throws
        // at once, and a name never matched throws after the loop.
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
