#pragma once

// Zip archives written entry by entry with the names stored as given, for archives no
// archiver of ours would write (links, paths that leave their folder, odd letter case,
// encrypted entries); a stand-in for the writer of extracted files.

#include "platform/system/ziparchive.h"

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

// Stands a writer of extracted files in while it lives.
class ExtractWriteStandIn {
public:
    explicit ExtractWriteStandIn(platform::ExtractWrite write) : m_previous(platform::setExtractWrite(std::move(write))) {}
    ~ExtractWriteStandIn() { platform::setExtractWrite(m_previous); }
    ExtractWriteStandIn(const ExtractWriteStandIn &) = delete;
    ExtractWriteStandIn &operator=(const ExtractWriteStandIn &) = delete;

private:
    platform::ExtractWrite m_previous;
};

// A disk that takes the first bytes of an extracted file and then has no room left.
inline platform::ExtractWrite fullDisk()
{
    return [](QFileDevice &out, const QByteArray &bytes) {
        out.write(bytes.left(100));
        return QFileDevice::ResourceError;
    };
}

} // namespace fixtures
