#pragma once

// A temporary program folder for the tests of windows: the settings file, Base/ and
// Reports/ live there while it lives. HOME points inside it too, since the journal's
// single-instance guard is per user and must not meet a copy run by a parallel test.

#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

// Copies the report templates of a folder into Reports/ of a program folder.
inline void installReports(const QString &sourceFolder, const QString &programFolder)
{
    QDir(programFolder).mkpath(QStringLiteral("Reports"));
    const QDir source(sourceFolder);
    for (const QString &name : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QFile::copy(source.filePath(name), QDir(programFolder).filePath(QStringLiteral("Reports/") + name));
}

class TempProgram {
public:
    TempProgram()
    {
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(m_dir.path());
        platform::resetTerminationRequest();
        QDir(m_dir.path()).mkpath(QStringLiteral("Base"));
    }
    ~TempProgram()
    {
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
        QApplication::setQuitOnLastWindowClosed(true);
        qputenv("HOME", m_home);
    }
    TempProgram(const TempProgram &) = delete;
    TempProgram &operator=(const TempProgram &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Copies the report templates of a folder into Reports/.
    void installReports(const QString &sourceFolder) const
    {
        testsupport::installReports(sourceFolder, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
};

} // namespace testsupport
