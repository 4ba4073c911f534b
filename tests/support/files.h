#pragma once

// The bytes of files, to compare folders before and after an operation, and archives
// of files made for a test.

#include "platform/system/ziparchive.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace fixtures {

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names and bytes of every file under a folder.
inline QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(folder).relativeFilePath(path)] = bytesOf(path);
    }
    return out;
}

// An archive named `name` in the folder in/ of `dir`, of the files `fill` writes.
inline QString zipOf(const QTemporaryDir &dir, const QString &name, const std::function<void(const QString &)> &fill)
{
    QTemporaryDir content;
    fill(content.path());
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    const QString path = dir.filePath(QStringLiteral("in/") + name);
    platform::zipFolder(content.path(), path);
    return path;
}

} // namespace fixtures
