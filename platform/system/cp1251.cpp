/*
 * Converts between cp1251 bytes and QString using two tables built once. toUnicode maps every
 * byte; cyr maps code points below 0x500 back to bytes. Decoding is a straight lookup per byte.
 * Encoding tries ASCII, then cyr, then searches kHigh for the few higher code points.
 */
#include "platform/system/cp1251.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// Upper half of cp1251 (0x80..0xBF); 0xC0..0xFF map to U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 0x500> cyr{}; // U+0000..U+04FF -> byte, 0 = none
    Tables()
    {
        for (int i = 0; i < 0x80; ++i)
            toUnicode[i] = char16_t(i);
        for (int i = 0; i < 64; ++i)
            toUnicode[0x80 + i] = kHigh[i];
        // Byte 0xC0 + i decodes to U+0410 + i, so 0xC3 decodes to U+0413.
        for (int i = 0; i < 64; ++i)
            toUnicode[0xC0 + i] = char16_t(0x0410 + i);
        // Only the upper half needs reverse entries. Bytes whose code point is 0x500 or above stay
        // out of cyr and are found by the search in encode.
        for (int b = 0x80; b < 0x100; ++b)
            if (toUnicode[b] < 0x500)
                cyr[toUnicode[b]] = (unsigned char)b;
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fromCp1251(const char *data, qsizetype size)
{
    const auto &t = tables();
    // The size is checked before data is read, so a null pointer with size 0 is accepted.
    if (size <= 0)
        return QString(QLatin1String("")); // empty, not null
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(t.toUnicode[(unsigned char)data[i]]);
    return out;
}

namespace {
void encode(const QChar *src, qsizetype n, char *dst)
{
    const auto &t = tables();
    for (qsizetype i = 0; i < n; ++i) {
        // One byte per UTF-16 unit, so each half of a surrogate pair becomes '?'.
        const char16_t u = src[i].unicode();
        unsigned char b = '?';
        if (u < 0x80) {
            b = (unsigned char)u;
        } else if (u < 0x500 && t.cyr[u]) {
            b = t.cyr[u];
        } else {
            for (int k = 0; k < 64; ++k)
                if (kHigh[k] == u) {
                    b = (unsigned char)(0x80 + k);
                    break;
                }
        }
        dst[i] = char(b);
    }
}
} // namespace

QByteArray toCp1251(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    encode(text.constData(), text.size(), out.data());
    return out;
}

qsizetype appendCp1251(QByteArray &out, QStringView text, qsizetype maxBytes)
{
    // A negative maxBytes appends nothing; a 10-character text with maxBytes 4 appends 4 bytes and
    // returns 4.
    const qsizetype n = std::min(text.size(), std::max<qsizetype>(maxBytes, 0));
    const qsizetype at = out.size();
    out.resize(at + n);
    encode(text.data(), n, out.data() + at);
    return n;
}

} // namespace platform
