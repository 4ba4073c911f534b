#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/tabledocument.h"
#include "platform/skin/skindata.h"
#include "platform/skin/skinmessage.h"
#include "platform/skin/trayicon.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace data {

// A table made available to report templates under a name ("f3", "Car", ...).
struct ReportLink {
    QString component;  // "rpPutevki"
    QString userName;   // "f3"
    platform::Dataset *dataset;
};

// One table of the data module with its file.
struct TableEntry {
    platform::Dataset *table;
    QString fileName; // "Base\\List_Cars.cds"
};

// The data module: owns, for the whole run, the 16 tables, a data source for each,
// the report dataset links and the shared message box.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    platform::Dataset clPutevki{QStringLiteral("clPutevki")};
    platform::Dataset clRez_Car{QStringLiteral("clRez_Car")};
    platform::Dataset clFuel_Benzin{QStringLiteral("clFuel_Benzin")};
    platform::Dataset clFuel_Gaz{QStringLiteral("clFuel_Gaz")};
    platform::Dataset clCars{QStringLiteral("clCars")};
    platform::Dataset clVoditeli{QStringLiteral("clVoditeli")};
    platform::Dataset clDispet4er{QStringLiteral("clDispet4er")};
    platform::Dataset clFirma{QStringLiteral("clFirma")};
    platform::Dataset clFuel{QStringLiteral("clFuel")};
    platform::Dataset clMap{QStringLiteral("clMap")};
    platform::Dataset clLinkTable{QStringLiteral("clLinkTable")};
    platform::Dataset clFirma_own{QStringLiteral("clFirma_own")};
    platform::Dataset clTime{QStringLiteral("clTime")};
    platform::Dataset clGorod{QStringLiteral("clGorod")};
    platform::Dataset clZima{QStringLiteral("clZima")};
    platform::Dataset clTO{QStringLiteral("clTO")};

    platform::DataSource dsPutevki{QStringLiteral("dsPutevki"), &clPutevki};
    platform::DataSource dsRez_Car{QStringLiteral("dsRez_Car"), &clRez_Car};
    platform::DataSource dsFuel_Benzin{QStringLiteral("dsFuel_Benzin"), &clFuel_Benzin};
    platform::DataSource dsFuel_Gaz{QStringLiteral("dsFuel_Gaz"), &clFuel_Gaz};
    platform::DataSource dsCars{QStringLiteral("dsCars"), &clCars};
    platform::DataSource dsVoditeli{QStringLiteral("dsVoditeli"), &clVoditeli};
    platform::DataSource dsDispet{QStringLiteral("dsDispet"), &clDispet4er};
    platform::DataSource dsFirma{QStringLiteral("dsFirma"), &clFirma};
    platform::DataSource dsFuel{QStringLiteral("dsFuel"), &clFuel};
    platform::DataSource dsMap{QStringLiteral("dsMap"), &clMap};
    platform::DataSource dsLinkTable{QStringLiteral("dsLinkTable"), &clLinkTable};
    platform::DataSource dsFirma_own{QStringLiteral("dsFirma_own"), &clFirma_own};
    platform::DataSource dsTime{QStringLiteral("dsTime"), &clTime};
    platform::DataSource dsGorod{QStringLiteral("dsGorod"), &clGorod};
    platform::DataSource dsZima{QStringLiteral("dsZima"), &clZima};
    platform::DataSource dsTO{QStringLiteral("dsTO"), &clTO};

    // Shared visual resources: the colour scheme, the skinned message box and the
    // notification-area icon.
    platform::SkinData bsSkinData1;
    platform::SkinMessage bsSkinMessage1;
    platform::TrayIcon bsTrayIcon1;

    // The nine report dataset links, in the order of the module.
    const QList<ReportLink> &reportLinks() const { return m_reportLinks; }
    platform::Dataset *reportDataset(const QString &userName) const;

    // --- the table set ---------------------------------------------------------------
    // The 16 tables in start-up load order, with their files.
    QList<TableEntry> loadOrder() const;
    // Their files, in that order.
    static QStringList loadFiles();
    // Loads the 16 tables in that order; every one that fails shows its own fatal message
    // and asks the program to end. True when all loaded. The heap freed meanwhile goes
    // back to the system.
    bool LoadAll();
    // The tables the journal writes when it closes, in that order (13; the owner firms,
    // which the firm editor may change meanwhile, only when they changed here).
    QList<platform::Dataset *> journalTables();
    // The five tables the waybill page writes when it closes, in that order.
    QList<platform::Dataset *> pageTables();
    // Writes the tables in the order given. The first failed write throws
    // platform::FileError: the tables before it stay written, the rest are not. The heap
    // the writes took goes back to the system.
    void WriteTables(const QList<platform::Dataset *> &tables);
    // The table changed since its file was last read or written.
    bool ChangedSinceFile(const platform::Dataset *table) const;
    // File of a table ("Base\\List_Cars.cds"); empty for a foreign table.
    QString fileOf(const platform::Dataset *table) const;
    // The table with its file, for loading and saving; null for a foreign table.
    platform::TableDocument *documentOf(const platform::Dataset *table);

    // Makes the module's own named indexes current again (after a table was reopened).
    void selectDefaultIndexes();

    // Checks that a packet meant for clRez_Car holds its nine stored fields with their
    // types; throws platform::AppError otherwise.
    static void checkRezCarFields(const QList<platform::FieldDef> &fields);

private:
    void defineTables();
    QList<ReportLink> m_reportLinks;
    std::vector<platform::TableDocument> m_documents; // in load order
};

// The data module of the run; set by its constructor, cleared by its destructor.
extern TDM *DM;

} // namespace data
