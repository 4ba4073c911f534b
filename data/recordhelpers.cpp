/*
 * Helpers that work on the dataset behind a data source. TCDS_inc adds a row whose integer key is
 * one above the largest present, and it deletes a row after emptying its detail datasets;
 * TCDS_detail numbers in master-then-key order; TCDS_copy also keeps a second counter and
 * duplicates a row with its detail rows. A numbered add first runs CheckSetup, switches off the
 * filter and remembers the current index. It then makes a temporary descending index current,
 * reads the largest value at the first row, puts the index back and inserts. TSort_and_Filter and
 * T_FindAvto save a table's filter and index and impose their own, and a later restore call on the
 * stored dataset pointer puts the saved ones back. A setup fault is shown through the message
 * handler and stops the operation.
 */
#include "data/recordhelpers.h"

#include "platform/skin/skinmessage.h"

namespace data {

using platform::Dataset;

QString quotedFilterValue(QString value)
{
    // Doubling each quote keeps the value as one literal, e.g. O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// ---------------------------------------------------------------- TCDS_inc

TCDS_inc::TCDS_inc(QObject *owner) : QObject(owner), m_deleteQuestion(QStringLiteral("Удалить запись?")) {}

TCDS_inc::~TCDS_inc()
{
    m_nextKey = 0;
    m_savedIndexPos = -1;
}

Dataset *TCDS_inc::table() const
{
    // m_dataSource is a QPointer, so a data source destroyed elsewhere reads as null here, and
    // callers see no table.
    return m_dataSource ? m_dataSource->dataset() : nullptr;
}

bool TCDS_inc::FieldExists(const QString &name) const
{
    // An empty name counts as present, so an unset optional field such as the master or number
    // field passes the check.
    if (name.isEmpty())
        return true;
    Dataset *t = table();
    if (!t)
        return false;
    for (const QString &f : t->fieldNames())
        if (f == name)
            return true;
    return false;
}

void TCDS_inc::showSetupError(const QString &text)
{
    m_messages.showMessage(text, platform::kCaptionError.toString(), platform::MessageKind::Warning);
}

QString TCDS_inc::missingFieldText(const QString &name) const
{
    // The data source's name is empty when none is set.
    return QStringLiteral("В БД ") + (m_dataSource ? m_dataSource->name() : QString())
           + QStringLiteral(" нет такого поля ") + name;
}

bool TCDS_inc::requireField(const QString &name)
{
    if (FieldExists(name))
        return true;
    showSetupError(missingFieldText(name));
    return false;
}

// Each failing check overwrites msg, so only the last one is shown. For example, an inactive
// dataset that also lacks the key field shows only the missing-field text.
bool TCDS_inc::CheckSetup()
{
    QString msg;
    if (!table())
        msg = QStringLiteral("ПРОБЛЕМА");
    // Without a data source, this message replaces the one set for a missing table.
    if (!m_dataSource) {
        msg = QStringLiteral("НЕ УКАЗАНА БАЗА ДАННЫХ В КОТОРУЮ НЕОБХОДИМО ДОБАВИТЬ НОВУЮ ЗАПИСЬ");
    } else {
        if (m_dataSource->state() == platform::DatasetState::Inactive)
            msg = QStringLiteral("База данных в неактивном состоянии, Active = False");
        if (table() && !FieldExists(m_keyField))
            msg = missingFieldText(m_keyField);
    }
    if (msg.isEmpty())
        return true;
    showSetupError(msg);
    return false;
}

void TCDS_inc::restoreIndexAfterAdd(const QString &tempIndex)
{
    Dataset *t = table();
    // When a named index was current, it becomes current again and the temporary definition stays
    // defined. Only when none was current is the temporary definition removed.
    if (!m_savedIndexName.isEmpty()) {
        t->setIndexName(m_savedIndexName);
    } else {
        // The table keeps the temporary order; only its definition goes.
        t->removeIndexDef(tempIndex);
    }
}

void TCDS_inc::rememberIndex()
{
    Dataset *t = table();
    m_savedIndexName = t->indexName();
    // The position is -1 when no index is current.
    m_savedIndexPos = m_savedIndexName.isEmpty() ? -1 : t->indexDefPosition(m_savedIndexName);
}

void TCDS_inc::insertWithNextKey()
{
    Dataset *t = table();
    t->insert();
    // With keepInserted set, the key becomes the insert's starting value and the row stays open.
    // Otherwise the row is edited, given the key and posted at once. A key of 0 or less leaves a
    // plain open insert.
    if (m_nextKey > 0 && m_keepInserted) {
        t->setStartingValue(m_keyField, m_nextKey);
    } else if (m_nextKey > 0) {
        t->edit();
        t->fieldByName(m_keyField)->setAsInteger(m_nextKey);
        t->post();
    }
}

bool TCDS_inc::beginNumberedAdd()
{
    if (!CheckSetup())
        return false;
    Dataset *t = table();
    // Without a key field, a plain insert is left open, and false tells the callers to stop.
    if (m_keyField.isEmpty()) {
        t->insert();
        return false;
    }
    // The row being typed is posted before the filter and the order change: a refusal
    // leaves both as they were.
    t->checkBrowseMode();
    // The saved filter is cleared, so a filter from an earlier call is never put back.
    m_savedFilter.clear();
    if (t->filtered()) {
        m_savedFilter = t->filter();
        t->setFiltered(false);
    }
    rememberIndex();
    return true;
}

int TCDS_inc::largestThrough(const QString &tempIndex, const QString &field)
{
    Dataset *t = table();
    t->addIndex(tempIndex, field, field);
    t->setIndexName(tempIndex);
    t->first();
    // The index is descending on the field, so the first row holds the largest value; an empty
    // table gives 0, so the first key becomes 1.
    return t->isEmpty() ? 0 : t->fieldByName(field)->asInteger();
}

void TCDS_inc::AddRecord()
{
    if (!beginNumberedAdd())
        return;
    Dataset *t = table();

    const QString temp = QStringLiteral("My_Index0");
    // For example, keys 3, 7 and 5 put 7 on the first row, so the next key is 8.
    m_nextKey = largestThrough(temp, m_keyField) + 1;
    restoreIndexAfterAdd(temp);

    // The filter goes back before the insert, so the new row is added to the filtered view.
    if (!m_savedFilter.isEmpty()) {
        t->setFilter(m_savedFilter);
        t->setFiltered(true);
    }
    insertWithNextKey();
}

void TCDS_inc::DeleteRecord()
{
    if (!CheckSetup())
        return;
    Dataset *t = table();
    if (t->isEmpty())
        return;
    // A DeleteQuestion equal to the literal text here switches the question off. Any other text,
    // an empty one included, is asked, and anything but OK cancels.
    if (m_deleteQuestion != QStringLiteral("нет")) {
        // The plain box asks its own question.
        if (m_messages.ask(m_deleteQuestion, platform::kCaptionQuestion.toString(), platform::MessageKind::Warning,
                           platform::MessageButtons::OkCancel, QStringLiteral("Удалить путевой лист?"))
            != platform::MessageButton::Ok)
            return;
    }
    for (Dataset *detail : t->detailDatasets()) {
        detail->first();
        // The count is read once, before deleting, so exactly that many rows are deleted starting
        // from the first.
        const int n = detail->recordCount();
        for (int i = 0; i < n; ++i)
            detail->deleteRecord();
    }
    // The master row is deleted only after every detail dataset has been emptied.
    t->deleteRecord();
}

// ---------------------------------------------------------------- TCDS_detail

bool TCDS_detail::CheckSetup()
{
    // The master field is checked first. A missing master field shows its own message and skips
    // the base checks; an empty name passes.
    return requireField(m_masterField) && TCDS_inc::CheckSetup();
}

void TCDS_detail::AddRecord()
{
    if (!CheckSetup())
        return;
    Dataset *t = table();
    if (m_keyField.isEmpty()) {
        t->insert();
        return;
    }
    // No filter is switched off here, so the largest key is taken among the rows the current
    // filter shows.
    rememberIndex();

    const QString temp = QStringLiteral("My_Index2");
    // The index is ascending on master then key, so the last row holds the largest key of the
    // largest master value shown. For example, rows (1,4), (2,3) and (2,9) give next key 10.
    t->addIndex(temp, m_masterField + QLatin1Char(';') + m_keyField);
    t->setIndexName(temp);
    t->last();
    m_nextKey = t->isEmpty() ? 1 : t->fieldByName(m_keyField)->asInteger() + 1;
    restoreIndexAfterAdd(temp);

    // The filter was never switched off, so nothing is put back.
    insertWithNextKey();
}

// ---------------------------------------------------------------- TCDS_copy

TCDS_copy::~TCDS_copy()
{
    m_numberField.clear();
}

bool TCDS_copy::CheckSetup()
{
    return requireField(m_numberField) && TCDS_inc::CheckSetup();
}

void TCDS_copy::AddNumberedRecord()
{
    if (!beginNumberedAdd())
        return;
    Dataset *t = table();

    // The temporary index names made in this call, kept so that they can be removed at the end.
    QStringList added;
    if (!m_numberField.isEmpty()) {
        const QString temp = QStringLiteral("My_Index_PutList");
        added << temp;
        // The filter is off here, so m_lastNumber is the largest number over all rows; the new row
        // gets one more.
        m_lastNumber = largestThrough(temp, m_numberField);
    }
    const QString temp0 = QStringLiteral("My_Index0");
    added << temp0;
    m_nextKey = largestThrough(temp0, m_keyField) + 1;

    // Both counters are stored and the row is posted at once. The filter switched off by
    // beginNumberedAdd stays off after this method.
    t->insert();
    t->edit();
    if (m_nextKey > 0)
        t->fieldByName(m_keyField)->setAsInteger(m_nextKey);
    if (!m_numberField.isEmpty())
        t->fieldByName(m_numberField)->setAsInteger(m_lastNumber + 1);
    t->post();

    // With a saved index, that index becomes current again and the cursor goes to the new row by
    // its number. Without one, both temporary definitions are removed.
    if (!m_savedIndexName.isEmpty()) {
        t->setIndexName(m_savedIndexName);
        if (!m_numberField.isEmpty())
            t->locate(m_numberField, QVariant(m_lastNumber + 1));
    } else {
        for (const QString &name : added)
            t->removeIndexDef(name);
    }
}

void TCDS_copy::CopyRecord()
{
    if (!CheckSetup())
        return;
    Dataset *t = table();
    if (t->isEmpty())
        return;

    // Holds one detail dataset with every row's values, in field order.
    struct Kept {
        Dataset *table;
        std::vector<std::vector<QVariant>> rows;
    };
    std::vector<Kept> details;
    // The detail rows and the source row are read before AddNumberedRecord, whose insert makes the
    // new row current.
    for (Dataset *d : t->detailDatasets()) {
        Kept k{d, {}};
        if (!d->isEmpty()) {
            d->first();
            while (!d->eof()) {
                std::vector<QVariant> values;
                for (int i = 0; i < d->fieldCount(); ++i)
                    values.push_back(d->field(i)->value());
                k.rows.push_back(std::move(values));
                d->next();
            }
        }
        details.push_back(std::move(k));
    }
    std::vector<QVariant> source;
    for (int i = 0; i < t->fieldCount(); ++i)
        source.push_back(t->field(i)->value());

    AddNumberedRecord();

    t->edit();
    // Every field is copied by position except lookups, the key and the number field, which keep
    // the values the add assigned.
    for (int i = 0; i < t->fieldCount(); ++i) {
        platform::Field *f = t->field(i);
        if (f->isLookup() || f->fieldName() == m_keyField || f->fieldName() == m_numberField)
            continue;
        f->setValue(source[i]);
    }
    if (!m_numberField.isEmpty())
        t->fieldByName(m_numberField)->setAsInteger(m_lastNumber + 1);
    t->post();

    for (const Kept &k : details) {
        for (const auto &values : k.rows) {
            k.table->insert();
            // Copying starts at field 1, so field 0 of each detail row is not copied. It stops at
            // the shorter of the field count and the saved values.
            for (int i = 1; i < k.table->fieldCount() && i < int(values.size()); ++i) {
                platform::Field *f = k.table->field(i);
                if (!f->isLookup())
                    f->setValue(values[i]);
            }
            k.table->post();
        }
    }

    // The saved filter goes back only after all detail rows are inserted.
    if (!m_savedFilter.isEmpty()) {
        t->setFilter(m_savedFilter);
        t->setFiltered(true);
    }
}

// ---------------------------------------------------------------- TSort_and_Filter

void TSort_and_Filter::ApplySortFilter()
{
    // The dataset is read again on every apply and kept for RestoreSortFilter.
    m_dataset = m_dataSource ? m_dataSource->dataset() : nullptr;
    if (!m_dataset)
        throw platform::DatasetError(platform::DatasetError::Inactive,
                                     QStringLiteral("Не указана таблица для сортировки и фильтрации."));
    Dataset *t = m_dataset;
    // An empty locate field or value defaults to the first field and its value in the current row,
    // read before the filter and order change. Once filled, it stays for later calls.
    if (m_locateField.isEmpty() && t->fieldCount() > 0)
        m_locateField = t->field(0)->fieldName();
    if (m_locateValue.isEmpty() && t->fieldCount() > 0 && !t->isEmpty())
        m_locateValue = t->field(0)->asString();
    m_savedFilter.clear();
    if (t->filtered()) {
        m_savedFilter = t->filter();
        t->setFiltered(false);
    }
    const QString current = t->indexName();
    m_savedIndexPos = current.isEmpty() ? -1 : t->indexDefPosition(current);
    // The name is read back from the definition list, so a current index without a definition
    // counts as none.
    m_savedIndexName = m_savedIndexPos < 0 ? QString() : t->indexDefs().at(m_savedIndexPos).name;
    if (!m_filterText.isEmpty()) {
        t->setFilter(m_filterText);
        t->setFiltered(true);
    }
    if (!m_sortFields.isEmpty()) {
        // The sort fields are descending only when m_descending is set.
        t->addIndex(QStringLiteral("My_IndexFS"), m_sortFields, m_descending ? m_sortFields : QString(), true);
        t->setIndexName(QStringLiteral("My_IndexFS"));
    }
    t->first();
}

void TSort_and_Filter::RestoreSortFilter()
{
    Dataset *t = m_dataset;
    if (!t)
        return;
    // The saved index becomes current before the temporary one is deleted.
    if (!m_savedIndexName.isEmpty())
        t->setIndexName(m_savedIndexName);
    if (!m_sortFields.isEmpty())
        t->deleteIndex(QStringLiteral("My_IndexFS"));
    // Filtering is switched on with the saved text, which is empty when no filter was on before.
    t->setFilter(m_savedFilter);
    t->setFiltered(true);
    // The cursor returns, case-insensitively, to the row remembered by ApplySortFilter.
    if (!m_locateValue.isEmpty())
        t->locate(m_locateField, QVariant(m_locateValue), platform::LocateCaseInsensitive);
}

// ---------------------------------------------------------------- T_FindAvto

bool T_FindAvto::CheckSetup()
{
    // Each failing check overwrites msg, so the last one wins. For example, a missing data source
    // together with Zna4_Key 0 shows only the Zna4_Key message, and a key value of 0 can never be
    // searched for.
    QString msg;
    Dataset *t = m_dataSource ? m_dataSource->dataset() : nullptr;
    if (!m_dataSource)
        msg = QStringLiteral("Не указана БАЗА ДАННЫХ в которой будет проводиться поиск\r\nинформации, или ТИП базы данных не TClientDataSet");
    else if (!t)
        msg = QStringLiteral("ПРОБЛЕМА");
    if (!m_dataSource)
        msg = QStringLiteral("НЕ УКАЗАНА БАЗА ДАННЫХ В КОТОРОЙ БУДЕТ ПРОВОДИТЬСЯ ПОИСК ИНФОРМАЦИИ");
    else if (m_dataSource->state() == platform::DatasetState::Inactive)
        msg = QStringLiteral("БАЗА ДАННЫХ в неактивном состоянии Active = False");
    if (m_fieldForIndexing.isEmpty())
        msg = QStringLiteral("Не указано поле (Field_For_Indexing),\r\nпо которому будет проиндексирована информация");
    if (m_fieldForFiltering.isEmpty())
        msg = QStringLiteral("Не указано поле (Field_For_Filtering),\r\nпо которому будет проводится поиск информации");
    if (m_whatToFilter.isEmpty())
        msg = QStringLiteral("Не указано значение (What_to_Filter),\r\nкоторое нужно отфильтровать в БД");
    if (m_keyField.isEmpty())
        msg = QStringLiteral("Не указано ключевое поле (Key_Field)");
    if (m_zna4Key == 0)
        msg = QStringLiteral("Не указано значение (Zna4_Key)\r\nключевого поля (Key_Field)");
    if (msg.isEmpty())
        return true;
    m_messages.showMessage(msg, platform::kCaptionError.toString(), platform::MessageKind::None);
    return false;
}

void T_FindAvto::FindPrevious()
{
    if (!CheckSetup())
        return;
    // The dataset is stored for RestoreFind.
    m_dataset = m_dataSource->dataset();
    Dataset *t = m_dataset;
    m_savedFilter.clear();
    if (t->filtered()) {
        m_savedFilter = t->filter();
        t->setFiltered(false);
    }
    const QString current = t->indexName();
    m_savedIndexPos = current.isEmpty() ? -1 : t->indexDefPosition(current);
    m_savedIndexName = m_savedIndexPos < 0 ? QString() : t->indexDefs().at(m_savedIndexPos).name;
    // The index is descending on m_fieldForIndexing.
    t->addIndex(QStringLiteral("My_Index3"), m_fieldForIndexing, m_fieldForIndexing, true);
    t->setIndexName(QStringLiteral("My_Index3"));
    // For example, field Num and value A'1 give the filter [Num]='A''1'.
    t->setFilter(QLatin1Char('[') + m_fieldForFiltering + QStringLiteral("]=") + quotedFilterValue(m_whatToFilter));
    t->setFiltered(true);
    t->first();
    // The cursor is placed on the key row, then moved one row on in the filtered, descending
    // order.
    t->locate(m_keyField, QVariant(m_zna4Key), platform::LocateCaseInsensitive);
    t->next();
}

void T_FindAvto::RestoreFind()
{
    Dataset *t = m_dataset;
    if (!t)
        return;
    // The filter first: the order put back then works through no filter of the search.
    if (!m_savedFilter.isEmpty()) {
        t->setFilter(m_savedFilter);
        t->setFiltered(true);
    } else {
        // With no saved filter, filtering is switched off rather than left with the search filter.
        t->setFiltered(false);
    }
    if (!m_savedIndexName.isEmpty())
        t->setIndexName(m_savedIndexName);
    t->deleteIndex(QStringLiteral("My_Index3"));
    t->first();
    // The cursor ends on the key row in the restored view.
    t->locate(m_keyField, QVariant(m_zna4Key), platform::LocateCaseInsensitive);
}

} // namespace data
