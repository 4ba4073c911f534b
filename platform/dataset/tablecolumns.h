#pragma once

#include "platform/dataset/tablepacket.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace platform {

// The rows of a table kept by field, as the table engine holds them: one typed array per
// field and a null bit per value; the texts of a field in a list of its own that rows refer
// to by number, so that a repeated text is kept once.
//
// A row number is a slot: removing a row leaves an empty slot and the other rows keep
// their numbers. The values given to append and replace are of the fields' types (int,
// bool, double, QDate, QDateTime, QString) or null (an invalid QVariant, an invalid date).
class TableColumns {
public:
    // The values of one field by slot; only the array of the field's type is used.
    struct Column {
        FieldDef def;
        std::vector<quint64> nulls;   // a bit per slot, set when the value is null
        std::vector<qint32> ints;     // Integer, Boolean (0 or 1), String and Memo (index into texts)
        std::vector<double> reals;    // Float
        std::vector<QDate> dates;     // Date
        std::vector<QDateTime> times; // DateTime
        std::vector<QString> texts;   // String and Memo

        explicit Column(FieldDef d) : def(std::move(d)) {}
        bool isNull(int slot) const { return (nulls[size_t(slot) >> 6] >> (slot & 63)) & 1; }
        const QString &text(int slot) const { return texts[size_t(ints[size_t(slot)])]; }

        // Appending by the reader: a value or null to every column, row by row, then
        // TableColumns::appended().
        void addNull();
        void addInt(qint32 v) { ints.push_back(v); }
        void addReal(double v) { reals.push_back(v); }
        void addDate(QDate v) { dates.push_back(v); }
        void addTime(const QDateTime &v) { times.push_back(v); }
        // A slot referring to the text at index (from addText).
        void addTextRef(qint32 index) { ints.push_back(index); }
        qint32 addText(QString text)
        {
            texts.push_back(std::move(text));
            return qint32(texts.size() - 1);
        }

    private:
        friend class TableColumns;
        void reserve(size_t n);
        // known: the column's texts by content, to share a repeated text.
        void set(int slot, const QVariant &v, QHash<QString, qint32> *known = nullptr);
    };

    TableColumns() = default;
    explicit TableColumns(const QList<FieldDef> &fields);

    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_columns.size()); }
    int slotCount() const { return m_slots; }
    int rowCount() const { return m_slots - m_removedCount; }
    bool removed(int slot) const { return !m_removed.empty() && m_removed[size_t(slot)]; }

    const Column &column(int field) const { return m_columns[size_t(field)]; }
    Column &column(int field) { return m_columns[size_t(field)]; }

    bool isNull(int slot, int field) const { return column(field).isNull(slot); }
    QVariant value(int slot, int field) const; // an invalid QVariant when null
    // A String or Memo value without a copy; nullptr when null or another type.
    const QString *text(int slot, int field) const;
    // An Integer, Float or Boolean value as a number, a Date or DateTime value as a moment
    // (values::momentOf); false when null or another type.
    bool number(int slot, int field, double *out) const;
    bool moment(int slot, int field, qint64 *out) const;
    Row row(int slot) const;
    // The rows that are not removed, in slot order.
    std::vector<Row> rows() const;

    void reserve(qsizetype n);
    void append(const Row &row);
    // Appends rows, a text repeated among them kept once.
    void append(const std::vector<Row> &rows);
    void replace(int slot, const Row &row);
    void remove(int slot);
    // Counts the rows whose values were added to every column (Column::add...).
    void appended(int rows);
    // Puts the slots in the given order: slot i becomes old slot order[i]. For a table
    // without removed slots.
    void reorder(const std::vector<int> &order);
    // Makes a String field `size` characters wide.
    void setFieldSize(int field, int size)
    {
        m_fields[field].size = size;
        m_columns[size_t(field)].def.size = size;
    }

private:
    QList<FieldDef> m_fields;
    std::vector<Column> m_columns;
    int m_slots = 0;
    std::vector<quint8> m_removed; // empty until a slot is removed
    int m_removedCount = 0;
};

} // namespace platform
