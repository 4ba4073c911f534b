// Writes the tables shipped in Base/ from the schema text, for every table file that
// is missing there; an existing file is never touched.
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_base <schema.txt> <Base folder>\n");
        return 2;
    }
    try {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly))
            throw platform::FileError(QStringLiteral("cannot read %1").arg(f.fileName()));
        QList<data::TableSchema> schema = data::parseTableSchema(QString::fromUtf8(f.readAll()));
        const QDir out(QString::fromLocal8Bit(argv[2]));
        if (!out.exists() && !QDir().mkpath(out.path()))
            throw platform::FileError(QStringLiteral("cannot create %1").arg(out.path()));
        for (data::TableSchema &t : schema) {
            const QString path = out.filePath(t.fileName);
            if (QFile::exists(path))
                continue;
            platform::TablePacket packet;
            packet.fields = t.fileName.compare(QLatin1String("LinkTable.cds"), Qt::CaseInsensitive) == 0
                                ? data::linkTableFields()
                                : t.fields;
            packet.rows = data::shippedRows(t.fileName);
            platform::writeTableFile(path, packet);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base: %s\n", e.what());
        return 1;
    }
    return 0;
}
