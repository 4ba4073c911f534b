#pragma once

// Helpers on field values of the table engine: comparison, key hashing, conversion.

#include "platform/dataset/tablepacket.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <vector>

namespace platform::values {

// Kinds that compare with each other: numbers (Integer, Float, Boolean), moments
// (Date, DateTime) and texts (String, Memo).
enum class Kind { Null, Number, Moment, Text, Other };

Kind kindOf(const QVariant &v);
Kind kindOf(FieldType t);

inline const QString &textOf(const QVariant &v) { return *static_cast<const QString *>(v.constData()); }
double numberOf(const QVariant &v);  // int, double or bool
qint64 momentOf(const QVariant &v);  // QDate or QDateTime: milliseconds from a fixed day
qint64 momentOf(const QDate &d);
qint64 momentOf(const QDateTime &dt);

// Order of two values: null first, then by kind; numbers by value (NaN last), moments
// by time, texts by compareText.
int compare(const QVariant &a, const QVariant &b, bool caseInsensitive);

// Equality of key values for links and lookups: exact texts; 5 and 5.0 are equal; a
// date equals the date-time at its midnight; null equals null. Lists compare by element.
bool keysEqual(const QVariant &a, const QVariant &b);
std::size_t keyHash(const QVariant &v);

struct KeyHash {
    std::size_t operator()(const QVariant &v) const { return keyHash(v); }
};
struct KeyEqual {
    bool operator()(const QVariant &a, const QVariant &b) const { return keysEqual(a, b); }
};

// Appends a sort key of the value: keys compared with memcmp order values as
// compare() does (reversed when descending), and no key is a proper prefix of another,
// so the keys of several fields can be joined.
void appendSortKey(std::vector<unsigned char> &out, const QVariant &v, bool caseInsensitive, bool descending);
// The same for a null, a number and a moment (momentOf); and for a text by its rank among
// the texts sorted together (equal texts, equal ranks). The put forms write the key at p,
// which has room for kMaxFixedKey bytes, and give its end.
constexpr size_t kMaxFixedKey = 9;
unsigned char *putNullKey(unsigned char *p, bool descending);
unsigned char *putNumberKey(unsigned char *p, double d, bool descending);
unsigned char *putMomentKey(unsigned char *p, qint64 moment, bool descending);
unsigned char *putTextRankKey(unsigned char *p, quint32 rank, bool descending);
void appendNullKey(std::vector<unsigned char> &out, bool descending);
void appendNumberKey(std::vector<unsigned char> &out, double d, bool descending);
void appendMomentKey(std::vector<unsigned char> &out, qint64 moment, bool descending);
void appendTextRankKey(std::vector<unsigned char> &out, quint32 rank, bool descending);

// Converts a value to a field type (see Field::convert). Throws ConversionError.
QVariant convert(const QVariant &v, FieldType type, int size);

// "dd.mm.yyyy" in the locale's short date format, optionally followed by blanks and a
// time "h:mm" or "h:mm:ss". False when the text is not such a date.
bool parseDateTime(const QString &text, QDateTime *out, bool *hasTime = nullptr);

// Display text of a value of a field type (empty for null).
QString displayText(const QVariant &v, FieldType type);

} // namespace platform::values
