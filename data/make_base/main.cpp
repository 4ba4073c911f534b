// The build tool of the shipped tables.
//   make_base <schema.txt> <Base folder>: writes every table file of the schema that is
//     missing there; an existing file is never touched.
//   make_base --clean <schema.txt> <archive>: writes the empty-tables archive.
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/errors.h"
#include "platform/system/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QList<data::TableSchema> readSchema(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::FileError(QStringLiteral("cannot read %1").arg(path));
    return data::parseTableSchema(QString::fromUtf8(f.readAll()));
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw platform::FileError(QStringLiteral("cannot create %1").arg(path));
}

void writeMissingTables(const QList<data::TableSchema> &schema, const QString &folder)
{
    makeFolder(folder);
    for (const data::TableSchema &t : schema) {
        const QString path = QDir(folder).filePath(t.fileName);
        if (!QFile::exists(path))
            platform::writeTableFile(path, data::shippedTable(t));
    }
}

void writeCleanArchive(const QList<data::TableSchema> &schema, const QString &zipPath)
{
    QTemporaryDir tables;
    if (!tables.isValid())
        throw platform::FileError(QStringLiteral("no temporary folder"));
    const QStringList files = data::cleanArchiveFiles();
    for (const data::TableSchema &t : schema)
        if (files.contains(t.fileName))
            platform::writeTableFile(tables.filePath(t.fileName), data::shippedTable(t));
    makeFolder(QFileInfo(zipPath).path());
    platform::zipFolder(tables.path(), zipPath);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool clean = args.size() == 3 && args.first() == QLatin1String("--clean");
    if (args.size() != 2 && !clean) {
        std::fprintf(stderr, "usage: make_base <schema.txt> <Base folder>\n"
                             "       make_base --clean <schema.txt> <archive.zip>\n");
        return 2;
    }
    try {
        if (clean)
            writeCleanArchive(readSchema(args.at(1)), args.at(2));
        else
            writeMissingTables(readSchema(args.at(0)), args.at(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base: %s\n", e.what());
        return 1;
    }
    return 0;
}
