#pragma once

// Binary data-packet table files: one packet per file, no prefix or trailer. Numbers are
// little-endian, texts cp1251. "R:" is what the reader does with a field, "W:" what the
// writer puts there; damage throws TableFileError.
//
// Header, 24 bytes
//   Off  Size  Field
//   0    4     signature 96 19 E0 BD                     R: must match
//   4    4     version                                   R: ignored            W: 1
//   8    4     header length                             R: must be 24         W: 24
//   12   2     field count F                             R: at most one field per 10 bytes left
//   14   4     row image count R                         R: at most one image per 1 + ceil(F/4) bytes left
//   18   4     3; 1 when the length at 22 does not fit   R: ignored            W: 3 or 1
//   22   2     offset of the first row image, or 0       R: ignored (found by parsing)
//
// Field descriptor, F times from offset 24 (n = name length)
//   +0   1     n                                         R: 0 is damage
//   +1   n     name                                      R: "" or a repeat (any letter case) is damage
//   +1+n 2     value size: width of a fixed type or of   R: must be the type's own
//              the length prefix of a text
//   +3+n 2     type (bit 0x40: variable length)          R: another type is damage
//                0x01 Integer, size 4    0x03 Boolean, 2    0x04 Float, 8    0x06 Date, 4
//                0x08 DateTime, 8        0x49 String, 1     0x4B Memo, 4
//   +5+n 2     attributes                                R: ignored            W: 0
//   +7+n 2     property count, then the field properties:
//              "WIDTH" of a String field, its size       R: required, L 1, 2 or 4, 1 to 65,535
//                                                        W: L 2, T 2
//              "SUBTYPE" of a Memo                       R: skipped            W: T 0x49, L 2, "Text\0"
//              any other                                 R: skipped
//
// Property (n = name length)
//   +0   1     n
//   +1   n     name
//   +1+n 2     L
//   +3+n 2     T: bit 0x80 array, bit 0x40 variable value, low bits a type code
//   +5+n       the value: T & 0x80: 4-byte count c, then c elements of L bytes;
//              T & 0x40: an L-byte length m (L 1, 2 or 4), then m bytes; otherwise L bytes
//
// Table properties, after the last descriptor (R: none when the packet ends there)
//   +0   2     property count, then the table properties:
//              "DEFAULT_ORDER" array of 16-bit elements  R: skipped            W: T 0x82, L 2, count 0
//              "CHANGE_LOG" array of 32-bit elements, 3 per entry: the image a change produced
//              (1-based), the image it replaces (0 = none), the kind of change
//                                                        R: L 4, count a multiple of 3, images 1 to R,
//                                                           a second log is damage; kind ignored
//                                                        W: never written
//              any other                                 R: skipped
//
// Row image, R times (k = ceil(F / 4)); R: bytes after the last image are damage
//   +0   1     status: 1 older image, 2 deleted,         R: current = neither 1 nor 2   W: 0
//              4 inserted, 8 modified
//   +1   k     null flags, 2 bits per field from the     R: 0 value follows, 1 or 2 null, 3 damage
//              low bits of the first byte                W: 0 or 1
//   +1+k       the values of the fields whose flag is 0, in field order:
//                Integer   4  signed
//                Boolean   2  R: non-zero is True      W: 1 or 0
//                Float     8  IEEE, kept bit for bit (NaN and infinities too)
//                Date      4  day number, 1 January 0001 = 1
//                DateTime  8  float milliseconds, day number x 86,400,000 + milliseconds of the day
//                String    1-byte length m, then m bytes (R: one zero byte is ""; W: cut to 255
//                          bytes and to the field's size, then one zero byte written as "")
//                Memo      4-byte length m, then m bytes (R and W: one zero byte is "", as above)
//
// Choices where the packet format leaves room:
// - DateTime: no zone is stored: a value is read as local time with the stored wall-clock date
//   and time, and written from the value's own date() and time(). A stored value is rounded
//   to the whole millisecond.
// - Date and DateTime values lie between 1 January 0001 and 31 December 9999. A stored Date
//   or DateTime outside that range, or a DateTime that is not finite, makes the packet
//   damaged; the writer writes such a value (and an invalid date) as null.
// - The writer writes every current row with status 0 and no change log. Offset 22 holds the
//   length of header, descriptors and table properties; 0 (and offset 18 holds 1) when that
//   length exceeds 65,535.
// - Current rows on reading: a modified image takes the file position of the image it
//   replaces, following chains of "replaces" links; a link to an image that is not an older
//   image, or a chain that runs in a circle, is ignored and the image stays at its own
//   position. Other status bits are ignored.

#include "platform/dataset/tablefile.h"

#include "platform/system/numfmt.h"

#include <QString>

#include <optional>

// The layout constants and small helpers shared by the reader and the writer.
namespace platform::tablefile {

constexpr quint32 kSignature = 0xBDE01996; // bytes 96 19 E0 BD
constexpr int kHeaderSize = 24;
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kJulianDayZero = 1'721'425; // the day before 1 January 0001
constexpr int kFirstDay = 1;                  // 1 January 0001
constexpr int kLastDay = 3'652'059;           // 31 December 9999

enum : quint16 {
    kTypeInteger = 0x01,
    kTypeBoolean = 0x03,
    kTypeFloat = 0x04,
    kTypeDate = 0x06,
    kTypeDateTime = 0x08,
    kTypeString = 0x49,
    kTypeMemo = 0x4B,
};
constexpr quint16 kPropArray = 0x80;
constexpr quint16 kPropVariable = 0x40;

enum : quint8 { kStatusOlder = 1, kStatusDeleted = 2 };

inline QString num(qint64 n)
{
    return formatGeneral(double(n));
}

inline QString quoted(const QString &s)
{
    return QStringLiteral("«%1»").arg(s);
}

struct FieldLayout {
    FieldType type;
    int size; // in the file
};

inline std::optional<FieldLayout> layoutOf(quint16 type)
{
    switch (type) {
    case kTypeInteger: return FieldLayout{FieldType::Integer, 4};
    case kTypeBoolean: return FieldLayout{FieldType::Boolean, 2};
    case kTypeFloat: return FieldLayout{FieldType::Float, 8};
    case kTypeDate: return FieldLayout{FieldType::Date, 4};
    case kTypeDateTime: return FieldLayout{FieldType::DateTime, 8};
    case kTypeString: return FieldLayout{FieldType::String, 1};
    case kTypeMemo: return FieldLayout{FieldType::Memo, 4};
    }
    return std::nullopt;
}

} // namespace platform::tablefile
