// The build tool of the shipped tables.
//   make_base <schema.txt> <Base folder>: writes every table file of the schema that is
//     missing there, and writes the three read-only lists again when their shipped
//     content changed; every other existing file is never touched.
//   make_base --clean <schema.txt> <archive>: writes the empty-tables archive.
//
// A table with a text source "<name>.csv" beside the schema (UTF-8, ";"-separated, a
// header of the field names in schema order, numbers with a decimal point, an empty
// value for null) ships the rows of that file.
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/errors.h"
#include "platform/system/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Every failure of the tool throws platform::FileError carrying its text, which main prints.
[[noreturn]] void fail(const QString &text)
{
    throw platform::FileError(text);
}

QList<data::TableSchema> readSchema(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return data::parseTableSchema(QString::fromUtf8(f.readAll()));
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create %1").arg(path));
}

// The lists the program reads and never writes.
bool readOnlyList(const QString &fileName)
{
    // The compare ignores case, so "zima.cds" in a schema also counts as a read-only list.
    for (const char *name : {"Spravka_Time.cds", "Naselenie.cds", "Zima.cds"})
        if (fileName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant csvValue(const QString &text, const platform::FieldDef &field, const QString &where)
{
    // An empty value is null whatever the field type.
    if (text.isEmpty())
        return QVariant();
    bool ok = true;
    QVariant value;
    switch (field.type) {
    case platform::FieldType::String:
    case platform::FieldType::Memo: {
        // A text must encode to windows-1251 and its encoded size must fit the field, 0 meaning no
        // limit: with size 5, "Москва" gives six bytes and fails.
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
    // Fields of any other type cannot take a value from a text source.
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
    // Lines are split on '\n' alone; a '\r' before it goes with the trimmed() calls below. Only
    // one trailing empty line is dropped.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList names;
    for (const platform::FieldDef &d : fields)
        names << d.name;
    // The header is matched exactly and with case: for fields A and B it must read "A;B".
    if (lines.isEmpty() || lines.first().trimmed() != names.join(QLatin1Char(';')))
        fail(QStringLiteral("%1: the header must be %2").arg(path, names.join(QLatin1Char(';'))));
    std::vector<platform::Row> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString where = QStringLiteral("%1, line %2").arg(path).arg(i + 1);
        // Trimming strips the whole line only; spaces around a value inside stay part of it, and a
        // blank line in the middle gives one empty value and fails the count unless the table has
        // one field.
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

// A table as it ships: the rows of its text source when it has one.
platform::TablePacket shippedPacket(const data::TableSchema &t, const QDir &sources)
{
    platform::TablePacket packet = data::shippedTable(t);
    // The source sits beside the schema under the table's base name: "Zima.cds" is read from
    // "Zima.csv".
    const QString csv = sources.filePath(QFileInfo(t.fileName).completeBaseName() + QStringLiteral(".csv"));
    if (QFile::exists(csv))
        packet.rows = csvRows(csv, packet.fields);
    return packet;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, which then count as different from any built packet.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeTables(const QList<data::TableSchema> &schema, const QDir &sources, const QString &folder)
{
    makeFolder(folder);
    for (const data::TableSchema &t : schema) {
        const QString path = QDir(folder).filePath(t.fileName);
        const bool exists = QFile::exists(path);
        // An existing file that is not a read-only list is skipped before its packet is even
        // built.
        if (exists && !readOnlyList(t.fileName))
            continue;
        const platform::TablePacket packet = shippedPacket(t, sources);
        // A read-only list is rewritten only when its bytes differ from the packet built now.
        if (exists && fileBytes(path) == platform::buildTablePacket(packet))
            continue;
        platform::writeTableFile(path, packet);
    }
}

void writeCleanArchive(const QList<data::TableSchema> &schema, const QString &zipPath)
{
    // The temporary folder and the tables in it are removed when it goes out of scope, after the
    // archive is zipped.
    QTemporaryDir tables;
    if (!tables.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Only schema tables whose file name is in this list, matched exactly, go into the archive,
    // with their shipped content and no text source rows.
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
    // "--clean" counts only with exactly three arguments; with two, the first is taken as the
    // schema path whatever it says.
    const bool clean = args.size() == 3 && args.first() == QLatin1String("--clean");
    if (args.size() != 2 && !clean) {
        std::fprintf(stderr, "usage: make_base <schema.txt> <Base folder>\n"
                             "       make_base --clean <schema.txt> <archive.zip>\n");
        // Exit codes: 2 for wrong use, 1 for a failure caught below, 0 for success.
        return 2;
    }
    try {
        if (clean)
            writeCleanArchive(readSchema(args.at(1)), args.at(2));
        else
            writeTables(readSchema(args.at(0)), QFileInfo(args.at(0)).absoluteDir(), args.at(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_base: %s\n", e.what());
        return 1;
    }
    return 0;
}
