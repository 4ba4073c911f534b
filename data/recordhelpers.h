#pragma once

#include "platform/dataset/dataset.h"
#include "platform/skin/messagehandler.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace data {

// Adds a row with the next free integer key, deletes a row with its detail rows.
class TCDS_inc : public QObject {
    Q_OBJECT
public:
    explicit TCDS_inc(QObject *owner = nullptr);
    ~TCDS_inc() override;

    void setDataSource(platform::DataSource *ds) { m_dataSource = ds; }
    platform::DataSource *DataSource() const { return m_dataSource; }
    void setKeyField(const QString &name) { m_keyField = name.trimmed(); }
    QString KeyField() const { return m_keyField; }
    void setDeleteQuestion(const QString &q) { m_deleteQuestion = q; }
    QString DeleteQuestion() const { return m_deleteQuestion; }
    void setSkinMessage(platform::SkinMessage *m) { m_messages.setSkinMessage(m); }
    void setSkinData(platform::SkinData *d) { m_messages.setSkinData(d); }
    // The numbered row added stays in insert state with its key as a starting value, for
    // the user to type into: left untouched, it is dropped. By default it is posted at once.
    void setKeepInserted(bool keep) { m_keepInserted = keep; }
    void setNextKey(int k) { m_nextKey = k; }
    int NextKey() const { return m_nextKey; }

    virtual bool CheckSetup();
    void AddRecord();
    void DeleteRecord();
    // True when the name is empty or equals (letter case included) a field of the table.
    bool FieldExists(const QString &name) const;

protected:
    platform::Dataset *table() const;
    void showSetupError(const QString &text);
    QString missingFieldText(const QString &name) const;
    // Shows the missing-field message and returns false when the table lacks the field.
    bool requireField(const QString &name);
    // The common start of the numbered adds: the setup check; without a key field a plain
    // inserted row (false); otherwise the filter switched off and the index remembered.
    bool beginNumberedAdd();
    // The largest value of a field, through a temporary descending index made current.
    int largestThrough(const QString &tempIndex, const QString &field);
    // Remembers the index that is current by name (empty when none).
    void rememberIndex();
    // Inserts a row and stores NextKey in it when there is one.
    void insertWithNextKey();
    // Step "restore the index" of the add operations.
    void restoreIndexAfterAdd(const QString &tempIndex);
    // Where messages go, for descendants.
    const platform::MessageHandler &messages() const { return m_messages; }

    QString m_savedFilter;
    QString m_savedIndexName;
    int m_nextKey = 0;
    QString m_keyField;
    int m_savedIndexPos = -1;
    QPointer<platform::DataSource> m_dataSource;
    platform::MessageHandler m_messages;
    QString m_deleteQuestion;
    bool m_keepInserted = false;
};

// Numbers a key within the current master row.
class TCDS_detail : public TCDS_inc {
    Q_OBJECT
public:
    explicit TCDS_detail(QObject *owner = nullptr) : TCDS_inc(owner) {}

    void setMasterField(const QString &name) { m_masterField = name; }
    QString MasterField() const { return m_masterField; }

    bool CheckSetup() override;
    void AddRecord();

private:
    QString m_masterField;
};

// The journal's helper: a second counter, and copying a waybill with its detail rows.
class TCDS_copy : public TCDS_inc {
    Q_OBJECT
public:
    explicit TCDS_copy(QObject *owner = nullptr) : TCDS_inc(owner) {}
    ~TCDS_copy() override;

    void setNumberField(const QString &name) { m_numberField = name; }
    QString NumberField() const { return m_numberField; }
    void setLastNumber(int n) { m_lastNumber = n; }
    int LastNumber() const { return m_lastNumber; }

    bool CheckSetup() override;
    void AddNumberedRecord();
    void CopyRecord();

private:
    QString m_numberField;
    int m_lastNumber = 0;
};

// A value for a filter expression: in single quotes, a quote inside doubled.
QString quotedFilterValue(QString value);

// Temporary filter and sort on a table, then its own filter, index and row back.
class TSort_and_Filter {
public:
    TSort_and_Filter() = default;
    ~TSort_and_Filter() { m_dataset = nullptr; }

    void setDataSource(platform::DataSource *ds) { m_dataSource = ds; }
    void setSortFields(const QString &fields) { m_sortFields = fields; }
    void setFilterText(const QString &text) { m_filterText = text; }
    void setLocateField(const QString &f) { m_locateField = f; }
    void setLocateValue(const QString &v) { m_locateValue = v; }
    QString LocateField() const { return m_locateField; }
    QString LocateValue() const { return m_locateValue; }

    void ApplySortFilter();
    void RestoreSortFilter();

private:
    platform::Dataset *m_dataset = nullptr;
    platform::DataSource *m_dataSource = nullptr;
    QString m_savedIndexName;
    QString m_savedFilter;
    int m_savedIndexPos = -1;
    QString m_sortFields;
    QString m_filterText;
    bool m_descending = false;
    QString m_locateField;
    QString m_locateValue;
};

// Finds the record after a key record when the table is narrowed to one value of a
// field and ordered by another field, highest first.
class T_FindAvto {
public:
    T_FindAvto() = default;

    void setDataSource(platform::DataSource *ds) { m_dataSource = ds; }
    void setField_For_Indexing(const QString &f) { m_fieldForIndexing = f; }
    void setField_For_Filtering(const QString &f) { m_fieldForFiltering = f; }
    void setSkinData(platform::SkinData *d) { m_messages.setSkinData(d); }
    void setSkinMessage(platform::SkinMessage *m) { m_messages.setSkinMessage(m); }
    void setWhat_to_Filter(const QString &v) { m_whatToFilter = v; }
    void setKey_Field(const QString &f) { m_keyField = f; }
    void setZna4_Key(int v) { m_zna4Key = v; }

    bool CheckSetup();
    void FindPrevious();
    void RestoreFind();

private:
    platform::Dataset *m_dataset = nullptr;
    QString m_savedFilter;
    QString m_savedIndexName;
    int m_savedIndexPos = -1;
    platform::DataSource *m_dataSource = nullptr;
    platform::MessageHandler m_messages;
    QString m_fieldForFiltering;
    QString m_fieldForIndexing;
    QString m_whatToFilter;
    QString m_keyField;
    int m_zna4Key = 0;
};

} // namespace data
