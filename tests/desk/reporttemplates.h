#pragma once

// Small templates and a temporary program folder for the tests of the report functions.

#include "platform/system/programfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace desktest {

// A text box; `attrs` adds attributes such as a display format.
inline QString memo(const QString &name, const QString &text, const QString &attrs = QString())
{
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="0" Top="0" Width="500" Height="18" %2 Text="%3"/>)")
        .arg(name, attrs, text.toHtmlEscaped());
}

// A template whose one page prints `views` once, in a report title band; `extraPages`
// are further pages as XML.
inline QByteArray templateXml(const QString &views, const QString &script = QString(),
                              const QString &extraPages = QString())
{
    QString s = script.toHtmlEscaped();
    s.replace(QLatin1Char('\n'), QLatin1String("&#13;&#10;"));
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.0" ScriptLanguage="JScript" ScriptText.Text="%1">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="ReportTitle1" Left="0" Top="0" Width="700" Height="400">
%2
    </TfrxReportTitle>
  </TfrxReportPage>
%3
</TfrxReport>
)")
        .arg(s, views, extraPages)
        .toUtf8();
}

// Points the program folder (and with it the settings file) at a fresh temporary folder
// while it lives.
struct TempProgramFolder {
    QTemporaryDir dir;
    TempProgramFolder() { platform::setProgramFolder(dir.path()); }
    ~TempProgramFolder() { platform::setProgramFolder(QString()); }
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace desktest
