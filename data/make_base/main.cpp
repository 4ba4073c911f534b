// Writes the tables shipped in Base/ from the schema text. A missing table file is
// written; of the existing ones only the three read-only lists are written again, and
// only when their shipped content changed. Every other existing file is never touched.
//
// Rows: Spravka_Time and LinkTable by rule; a table with a text source "<name>.csv"
// beside the schema (UTF-8, ";"-separated, a header of the field names in schema order,
// numbers with a decimal point, an empty value for null) takes its rows from it.
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <cstdio>

namespace {

bool named(const QString &fileName, const char *name)
{
    return fileName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The lists the program reads and never writes.
bool readOnlyList(const QString &fileName)
{
    return named(fileName, "Spravka_Time.cds") || named(fileName, "Naselenie.cds") || named(fileName, "Zima.cds");
}

[[noreturn]] void fail(const QString &text)
{
    throw platform::FileError(text);
}

QVariant csvValue(const QString &text, const platform::FieldDef &field, const QString &where)
{
    if (text.isEmpty())
        return QVariant();
    bool ok = true;
    QVariant value;
    switch (field.type) {
    case platform::FieldType::String:
    case platform::FieldType::Memo: {
        QStringEncoder cp1251("windows-1251");
        const QByteArray bytes = cp1251(text);
        ok = !cp1251.hasError() && (field.size == 0 || bytes.size() <= field.size);
        value = text;
        break;
    }
    case platform::FieldType::Float:
        value = text.toDouble(&ok);
        break;
    case platform::FieldType::Integer:
        value = text.toInt(&ok);
        break;
    default:
        ok = false;
        break;
    }
    if (!ok)
        fail(QStringLiteral("%1: value \"%2\" does not fit field %3").arg(where, text, field.name));
    return value;
}

std::vector<platform::Row> csvRows(const QString &path, const QList<platform::FieldDef> &fields)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList names;
    for (const platform::FieldDef &d : fields)
        names << d.name;
    if (lines.isEmpty() || lines.first().trimmed() != names.join(QLatin1Char(';')))
        fail(QStringLiteral("%1: the header must be %2").arg(path, names.join(QLatin1Char(';'))));
    std::vector<platform::Row> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString where = QStringLiteral("%1, line %2").arg(path).arg(i + 1);
        const QStringList values = lines[i].trimmed().split(QLatin1Char(';'));
        if (values.size() != fields.size())
            fail(QStringLiteral("%1: %2 values, %3 expected").arg(where).arg(values.size()).arg(fields.size()));
        platform::Row row;
        for (qsizetype c = 0; c < fields.size(); ++c)
            row.push_back(csvValue(values[c], fields[c], where));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<platform::Row> shippedRows(const data::TableSchema &t, const QDir &sources)
{
    std::vector<platform::Row> rows;
    if (named(t.fileName, "Spravka_Time.cds")) {
        for (int m = 0; m < 24 * 60; m += 5)
            rows.push_back({QVariant(QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0'))
                                         .arg(m % 60, 2, 10, QLatin1Char('0')))});
    } else if (named(t.fileName, "LinkTable.cds")) {
        for (int k = 1; k <= 399; ++k) {
            platform::Row r(400);
            r[0] = QVariant(double(k));
            rows.push_back(std::move(r));
        }
    } else {
        const QString csv = sources.filePath(QFileInfo(t.fileName).completeBaseName() + QStringLiteral(".csv"));
        if (QFile::exists(csv))
            rows = csvRows(csv, t.fields);
    }
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        const QString schemaPath = QString::fromLocal8Bit(argv[1]);
        QFile f(schemaPath);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        QList<data::TableSchema> schema = data::parseTableSchema(QString::fromUtf8(f.readAll()));
        const QDir sources = QFileInfo(schemaPath).absoluteDir();
        const QDir out(QString::fromLocal8Bit(argv[2]));
        if (!out.exists() && !QDir().mkpath(out.path()))
            fail(QStringLiteral("cannot create %1").arg(out.path()));
        for (data::TableSchema &t : schema) {
            const QString path = out.filePath(t.fileName);
            const bool exists = QFile::exists(path);
            if (exists && !readOnlyList(t.fileName))
                continue;
            platform::TablePacket packet;
            packet.fields = named(t.fileName, "LinkTable.cds") ? data::linkTableFields() : t.fields;
            packet.rows = shippedRows(t, sources);
            const QByteArray bytes = platform::buildTablePacket(packet);
            if (exists && fileBytes(path) == bytes)
                continue;
            platform::writeTableFile(path, packet);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base: %s\n", e.what());
        return 1;
    }
    return 0;
}
