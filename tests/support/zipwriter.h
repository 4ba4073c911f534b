#pragma once

// Zip archives written entry by entry with the names stored as given, for archives no
// archiver of ours would write (links, paths that leave their folder, odd letter case).

#include <quacrc32.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace fixtures {

struct ZipEntry {
    QString name;
    QByteArray bytes;
    quint32 unixMode = 0; // 0: none stored
    const char *password = nullptr; // set: the entry is encrypted with it
};

inline void writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QDir().mkpath(QFileInfo(path).path());
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const ZipEntry &e : entries) {
        QuaZipNewInfo info(e.name);
        info.externalAttr = e.unixMode << 16;
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly, info, e.password, QuaCrc32().calculate(e.bytes)));
        out.write(e.bytes);
        out.close();
    }
    zip.close();
}

} // namespace fixtures
