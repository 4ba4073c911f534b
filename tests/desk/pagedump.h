#pragma once

// Page dumps of prepared reports, compared with the checked-in references in
// tests/desk/reports. With KELVORAN_WRITE_DUMPS set the references are written instead.

#include "platform/report/preparedreport.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

namespace desktest {

// One line per printed item: page, object, position and size (whole pixels), colour
// and text. The date of printing is left out.
inline QString pageDump(const platform::PreparedReport &report)
{
    QString out;
    QTextStream s(&out);
    for (int p = 0; p < report.pageCount(); ++p)
        for (const platform::PreparedItem &it : report.pages[p].items) {
            if (it.name == QLatin1String("mPrinted"))
                continue;
            QString text = it.text;
            text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            s << p + 1 << ' ' << it.name << ' ' << qRound(it.rect.x()) << ',' << qRound(it.rect.y()) << ' '
              << qRound(it.rect.width()) << 'x' << qRound(it.rect.height());
            if (it.color != platform::clNone)
                s << " #" << QString::number(it.color, 16);
            s << " |" << text << "|\n";
        }
    return out;
}

// Compares the dump of a report with the reference `name`.txt; on a difference the dump
// is written beside `actualFolder` for a look and the first differing line is reported.
inline void expectPageDump(const platform::PreparedReport &report, const QString &name, const QString &actualFolder)
{
    const QString dump = pageDump(report);
    const QString reference = QStringLiteral(KELVORAN_DUMPS_DIR "/") + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIsSet("KELVORAN_WRITE_DUMPS")) {
        QFile f(reference);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dump.toUtf8());
        return;
    }
    QFile f(reference);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << reference.toStdString();
    const QString expected = QString::fromUtf8(f.readAll());
    if (dump == expected)
        return;
    QFile actual(actualFolder + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (actual.open(QIODevice::WriteOnly))
        actual.write(dump.toUtf8());
    const QStringList a = dump.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    int line = 0;
    while (line < a.size() && line < e.size() && a[line] == e[line])
        ++line;
    ADD_FAILURE() << name.toStdString() << ": first difference at line " << line + 1
                  << ":\n  expected: " << e.value(line).toStdString() << "\n  printed:  " << a.value(line).toStdString();
}

} // namespace desktest
