#pragma once

// Texts of the tests: written as UTF-8 literals, shown as texts in failure messages.

#include <QString>
#include <QVariant>

#include <ostream>
#include <string>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isValid() ? v.toString().toStdString() : std::string("(empty)"));
}

namespace fixtures {

inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace fixtures
