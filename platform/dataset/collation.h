#pragma once

#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace platform {

// Dictionary order of texts, used by indexes, filters and locate.
//
// Characters compare first by a primary weight that ignores case and accents:
// blanks, punctuation and symbols, then digits, then Latin letters, then Cyrillic
// letters (the Russian alphabet with "ё" right after "е"), then other scripts; a
// shorter text comes before a longer one with the same beginning. Equal primary
// weights are then told apart by accent; a case-sensitive comparison finally breaks
// ties by letter case (lowercase first) and by code unit, so it is 0 only for
// identical texts.
int compareText(QStringView a, QStringView b, bool caseInsensitive);

// The text begins with the prefix (case-insensitive: compared as compareText does).
bool textStartsWith(QStringView text, QStringView prefix, bool caseInsensitive);

// Primary weight of one UTF-16 code unit; at least 1, below 2^20.
quint32 primaryWeight(char16_t c);

// Appends a sort key of the text: byte strings compared with memcmp order texts as
// compareText does, and no key is a proper prefix of another.
void appendTextSortKey(std::vector<unsigned char> &out, QStringView s, bool caseInsensitive);

} // namespace platform
