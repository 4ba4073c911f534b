#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Windows Cyrillic code page, used only at file boundaries.
QString fromCp1251(const char *data, qsizetype size);
inline QString fromCp1251(const QByteArray &bytes) { return fromCp1251(bytes.constData(), bytes.size()); }
// Characters outside the code page become '?'.
QByteArray toCp1251(const QString &text);
// Appends at most maxBytes characters of the text to out, encoded; returns how many.
qsizetype appendCp1251(QByteArray &out, QStringView text, qsizetype maxBytes);
// Number of bytes the text takes in cp1251 (one per character).
inline qsizetype cp1251Length(const QString &text) { return text.size(); }

} // namespace platform
