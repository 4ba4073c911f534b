/*
 * Gives each UTF-16 code unit a packed weight word and uses those words to compare texts, to test
 * prefixes and to build byte sort keys. The table of 65536 words is filled on first use and then
 * only read. compareText walks both texts once. It returns at the first primary difference and
 * otherwise keeps the first accent, case and code-unit differences, which break ties after length.
 * appendTextSortKey writes the same levels one after another, so comparing keys byte by byte gives
 * the same order.
 */
#include "platform/dataset/collation.h"

#include <QChar>
#include <QString>
#include <memory>

namespace platform {

namespace {

// One entry per UTF-16 code unit: bits 0-19 primary weight, bits 20-27 accent
// (secondary) weight, bit 28 set for an uppercase letter.
constexpr quint32 PrimaryMask = 0xFFFFF;
constexpr int SecondaryShift = 20;
constexpr quint32 SecondaryMask = 0xFF;
constexpr quint32 UpperBit = 1u << 28;

// Symbol weights are the code unit plus one, so they run up to 0x10000, just below DigitBase. For
// example, a space (0x20) weighs 0x21, and every non-digit symbol comes before every digit.
constexpr quint32 SymbolBase = 1;          // 1 .. 0x10000: by code unit
constexpr quint32 DigitBase = 0x10001;     // 0 .. 9
constexpr quint32 LatinBase = 0x10100;     // a .. z
// Adding a code unit (below 0x10000) keeps every other Latin letter below CyrillicBase.
constexpr quint32 LatinOther = 0x20000;    // other Latin letters, by lowercase code
constexpr quint32 CyrillicBase = 0x30000;  // а .. я with ё after е
constexpr quint32 CyrillicOther = 0x30100; // other Cyrillic letters
constexpr quint32 OtherLetters = 0x40000;  // other scripts

// A letter's position in this string is its rank. ё sits at index 6, so е=5, ё=6 and ж=7.
const char16_t RussianAlphabet[] = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";

class WeightTable {
public:
    // Fills all 65536 entries at once (256 KiB), so later lookups never compute anything.
    WeightTable() : m_w(new quint32[0x10000])
    {
        for (quint32 c = 0; c < 0x10000; ++c)
            m_w[c] = compute(char16_t(c));
    }
    quint32 operator[](char16_t c) const { return m_w[c]; }

private:
    static quint32 compute(char16_t c)
    {
        const QChar ch(c);
        if (ch.isSurrogate() || !ch.isLetter()) {
            // Any decimal digit, in any script, weighs by its digit value. An Arabic-Indic three
            // gets the same primary as '3'.
            if (ch.category() == QChar::Number_DecimalDigit)
                return DigitBase + quint32(ch.digitValue());
            return SymbolBase + c;
        }
        const char16_t lower = ch.toLower().unicode();
        // The case bit is set only when lowercasing changes the unit. An uppercase letter with no
        // lowercase mapping gets no bit.
        const quint32 upper = (lower != c && ch.isUpper()) ? UpperBit : 0;
        quint32 primary = 0;
        quint32 secondary = 0;
        switch (ch.script()) {
        case QChar::Script_Latin: {
            char16_t base = lower;
            // An accented letter with a canonical decomposition onto an ASCII base shares that
            // base's primary. é (U+00E9) decomposes to e + U+0301, so it gets e's primary and
            // secondary 0x301-0x2FF = 2. A mark outside U+0300..U+03FE gives 0xFF, and unaccented
            // letters keep 0.
            if (base > 0x7F) {
                const QString dec = QChar(lower).decomposition();
                if (QChar(lower).decompositionTag() == QChar::Canonical && dec.size() >= 2
                    && dec.at(0).unicode() < 0x80) {
                    base = dec.at(0).toLower().unicode();
                    const char16_t mark = dec.at(1).unicode();
                    secondary = (mark >= 0x300 && mark < 0x3FF) ? quint32(mark - 0x2FF) : 0xFF;
                }
            }
            if (base >= u'a' && base <= u'z')
                primary = LatinBase + quint32(base - u'a');
            else
                primary = LatinOther + lower;
            break;
        }
        case QChar::Script_Cyrillic: {
            // A Cyrillic letter outside the Russian alphabet falls back to CyrillicOther plus its
            // lowercase code. Russian letters are then overridden with their rank.
            primary = CyrillicOther + lower;
            for (int i = 0; RussianAlphabet[i]; ++i) {
                if (RussianAlphabet[i] == lower) {
                    primary = CyrillicBase + quint32(i);
                    break;
                }
            }
            break;
        }
        default:
            primary = OtherLetters + lower;
            break;
        }
        return primary | (secondary << SecondaryShift) | upper;
    }

    std::unique_ptr<quint32[]> m_w;
};

const WeightTable &weights()
{
    // A function-local static, so the table is built on the first call only.
    static const WeightTable table;
    return table;
}

} // namespace

quint32 primaryWeight(char16_t c)
{
    return weights()[c] & PrimaryMask;
}

int compareText(QStringView a, QStringView b, bool caseInsensitive)
{
    const WeightTable &w = weights();
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    const qsizetype n = la < lb ? la : lb;
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    int accentDiff = 0;
    int caseDiff = 0;
    int codeDiff = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = pa[i];
        const char16_t cb = pb[i];
        // Identical units add nothing at any level, so they are skipped.
        if (ca == cb)
            continue;
        const quint32 wa = w[ca];
        const quint32 wb = w[cb];
        const quint32 prA = wa & PrimaryMask;
        const quint32 prB = wb & PrimaryMask;
        // The first primary difference decides, even before length: "ab" against "b" gives -1.
        if (prA != prB)
            return prA < prB ? -1 : 1;
        // Only the first accent difference counts; later ones are ignored.
        if (!accentDiff) {
            const quint32 sa = (wa >> SecondaryShift) & SecondaryMask;
            const quint32 sb = (wb >> SecondaryShift) & SecondaryMask;
            if (sa != sb)
                accentDiff = sa < sb ? -1 : 1;
        }
        if (!caseDiff && (wa & UpperBit) != (wb & UpperBit))
            caseDiff = (wa & UpperBit) ? 1 : -1;
        // This is set at the first differing unit of any kind, so a case-sensitive comparison of
        // different texts of equal length is never 0.
        if (!codeDiff)
            codeDiff = ca < cb ? -1 : 1;
    }
    // Length is compared only after the common part has equal primaries. "Ab" against "abc" gives
    // -1 whatever the case.
    if (la != lb)
        return la < lb ? -1 : 1;
    if (accentDiff)
        return accentDiff;
    // Case-insensitive comparison still counts accents: "E" against "e" gives 0, but "e" against
    // "é" does not.
    if (caseInsensitive)
        return 0;
    if (caseDiff)
        return caseDiff;
    return codeDiff;
}

bool textStartsWith(QStringView text, QStringView prefix, bool caseInsensitive)
{
    if (prefix.size() > text.size())
        return false;
    const QStringView head = text.first(prefix.size());
    // The case-sensitive prefix test is plain code-unit equality.
    if (!caseInsensitive)
        return head == prefix;
    return compareText(head, prefix, true) == 0;
}

void appendTextSortKey(std::vector<unsigned char> &out, QStringView s, bool caseInsensitive)
{
    const WeightTable &w = weights();
    const qsizetype n = s.size();
    const char16_t *p = s.utf16();
    const size_t start = out.size();
    // Each unit takes 3 primary bytes and 1 accent byte, plus 1 case byte and 2 code bytes when
    // case-sensitive, and 3 more bytes terminate the primaries. For example, "ab" case-sensitive
    // takes 2*7+3 = 17 bytes.
    out.resize(start + size_t(n) * (caseInsensitive ? 4 : 7) + 3);
    unsigned char *o = out.data() + start;
    // primary weights (3 bytes each, never 0), then a zero terminator: shorter first
    for (qsizetype i = 0; i < n; ++i) {
        // A primary is below 2^20 and written big-endian in 3 bytes, so byte order follows numeric
        // order. No primary is 0, so the zero terminator puts a shorter text first.
        const quint32 pr = w[p[i]] & PrimaryMask;
        *o++ = (unsigned char)(pr >> 16);
        *o++ = (unsigned char)(pr >> 8);
        *o++ = (unsigned char)pr;
    }
    *o++ = 0;
    *o++ = 0;
    *o++ = 0;
    for (qsizetype i = 0; i < n; ++i)
        *o++ = (unsigned char)((w[p[i]] >> SecondaryShift) & SecondaryMask);
    if (!caseInsensitive) {
        for (qsizetype i = 0; i < n; ++i)
            *o++ = (w[p[i]] & UpperBit) ? 1 : 0;
        for (qsizetype i = 0; i < n; ++i) {
            *o++ = (unsigned char)(p[i] >> 8);
            *o++ = (unsigned char)p[i];
        }
    }
}

} // namespace platform
