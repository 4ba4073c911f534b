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

namespace {

std::vector<platform::Row> ruleRows(const QString &fileName)
{
    std::vector<platform::Row> rows;
    if (fileName.compare(QLatin1String("Spravka_Time.cds"), Qt::CaseInsensitive) == 0) {
        for (int m = 0; m < 24 * 60; m += 5)
            rows.push_back({QVariant(QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0'))
                                         .arg(m % 60, 2, 10, QLatin1Char('0')))});
    } else if (fileName.compare(QLatin1String("LinkTable.cds"), Qt::CaseInsensitive) == 0) {
        for (int k = 1; k <= 399; ++k) {
            platform::Row r(400);
            r[0] = QVariant(double(k));
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

} // namespace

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
            packet.rows = ruleRows(t.fileName);
            platform::writeTableFile(path, packet);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base: %s\n", e.what());
        return 1;
    }
    return 0;
}
