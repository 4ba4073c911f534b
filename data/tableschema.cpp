/*
 * Turns the schema text into per-file field lists and answers questions about the tables of the
 * data set. parseTableSchema reads the text line by line, and builtInSchema parses the compiled-in
 * resource once, replacing the distance table's fields with the 400 generated ones. schemaFields,
 * tableOfSet and shippedTable look tables up in that list by file name without regard to case.
 * checkTableFields compares a stored field list with the schema's, and checkTableTexts compares
 * loaded texts with field widths and the display limit; both throw platform::AppError at the first
 * mismatch.
 */
#include "data/tableschema.h"

#include "platform/system/errors.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace data {

QList<TableSchema> parseTableSchema(const QString &text)
{
    QList<TableSchema> out;
    // Splitting on '\n' alone leaves a '\r' at the end of Windows lines; the trimmed() below
    // removes it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // A '#' only makes a comment at the start of the trimmed line.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ List_Cars.cds ]" gives "List_Cars.cds": mid() drops the brackets and trimmed()
            // drops the inner spaces. Each section opens a new table with no fields. A repeated
            // name gives a second entry, and the lookups below find the first.
            out.append(TableSchema{line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // Parts are split on any run of whitespace, so "Name  String 40" gives three parts. The
        // trimmed line has no leading empty part.
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        auto fail = [&] {
            throw platform::AppError(QStringLiteral("Ошибка в описании таблиц, строка %1: %2").arg(i + 1).arg(line));
        };
        // A field line before any section has no table to join.
        if (out.isEmpty() || parts.size() < 2 || parts.size() > 3)
            fail();
        platform::FieldDef def;
        def.name = parts[0];
        const QString type = parts[1];
        // Type names are compared case-sensitively, so "string" fails.
        if (type == QLatin1String("Integer"))
            def.type = platform::FieldType::Integer;
        else if (type == QLatin1String("Boolean"))
            def.type = platform::FieldType::Boolean;
        else if (type == QLatin1String("Float"))
            def.type = platform::FieldType::Float;
        else if (type == QLatin1String("Date"))
            def.type = platform::FieldType::Date;
        else if (type == QLatin1String("DateTime"))
            def.type = platform::FieldType::DateTime;
        else if (type == QLatin1String("String"))
            def.type = platform::FieldType::String;
        else if (type == QLatin1String("Memo"))
            def.type = platform::FieldType::Memo;
        else
            fail();
        if (def.type == platform::FieldType::String) {
            bool ok = false;
            // "Name String 40" gives size 40. "Name String" leaves ok false, and "Name String abc"
            // fails toInt, so both fail; a size must be 1 to 255.
            def.size = parts.size() == 3 ? parts[2].toInt(&ok) : 0;
            if (!ok || def.size < 1 || def.size > 255)
                fail();
        } else if (parts.size() == 3) {
            // Only String takes a size, so "Count Integer 4" fails.
            fail();
        }
        // The field joins the most recent section.
        out.last().fields.append(def);
    }
    return out;
}

const QList<TableSchema> &builtInSchema()
{
    // The function-local static parses the resource once, on the first call. A resource that
    // cannot be opened gives an empty schema, so every lookup finds nothing. A parse error throws
    // out of the initialiser, and by the language rules the next call tries again.
    static const QList<TableSchema> schema = [] {
        QFile f(QStringLiteral(":/base/schema.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return QList<TableSchema>();
        QList<TableSchema> s = parseTableSchema(QString::fromUtf8(f.readAll()));
        for (TableSchema &t : s)
            if (t.fileName.compare(QLatin1String("LinkTable.cds"), Qt::CaseInsensitive) == 0)
                t.fields = linkTableFields();
        return s;
    }();
    return schema;
}

QList<platform::FieldDef> schemaFields(const QString &fileName)
{
    // Returns a copy of the first matching table's fields.
    for (const TableSchema &t : builtInSchema())
        if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return t.fields;
    return {};
}

const TableSchema *tableOfSet(const QString &fileName)
{
    // The pointer is into the static list, which is never changed after it is built, so it stays
    // valid for the run.
    for (const TableSchema &t : builtInSchema())
        if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

void checkTableFields(const TableSchema &table, const QList<platform::FieldDef> &fields)
{
    // Only the schema's fields are looked up, so extra stored fields never fail. The first stored
    // field with a matching name is the one checked.
    for (const platform::FieldDef &want : table.fields) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const platform::FieldDef &f) {
            return f.name.compare(want.name, Qt::CaseInsensitive) == 0;
        });
        if (found == fields.end())
            throw platform::AppError(QStringLiteral("В таблице %1 нет поля %2.").arg(table.fileName, want.name));
        if (found->type != want.type)
            throw platform::AppError(QStringLiteral("Поле %2 таблицы %1 имеет другой тип.").arg(table.fileName, want.name));
        // A narrower field would cut the texts of the set at the next write.
        if (want.type == platform::FieldType::String && found->size < want.size)
            throw platform::AppError(QStringLiteral("Поле %2 таблицы %1 уже, чем в наборе данных: ширина %3 вместо %4.")
                                         .arg(table.fileName, want.name)
                                         .arg(found->size)
                                         .arg(want.size));
    }
}

// Only String and Memo columns are checked. For example, a String field of width 40 whose longest
// live text is 45 fails the first check.
void checkTableTexts(const QString &fileName, const platform::TableColumns &columns)
{
    for (int f = 0; f < columns.fieldCount(); ++f) {
        const platform::TableColumns::Column &c = columns.column(f);
        if (c.def.type != platform::FieldType::String && c.def.type != platform::FieldType::Memo)
            continue;
        // Starting at 0, a column whose slots are all removed or null passes both checks.
        qsizetype longest = 0;
        for (int slot = 0; slot < columns.slotCount(); ++slot)
            if (!columns.removed(slot) && !c.isNull(slot))
                longest = std::max(longest, c.text(slot).size());
        if (c.def.type == platform::FieldType::String && longest > c.def.size)
            throw platform::AppError(QStringLiteral("Текст в поле %2 таблицы %1 длиннее поля: длина %3, ширина поля %4.")
                                         .arg(fileName, c.def.name)
                                         .arg(longest)
                                         .arg(c.def.size));
        // Memo texts have no width, so this limit is the only one they meet.
        if (longest > platform::kLongestShownText)
            throw platform::AppError(QStringLiteral("Текст в поле %2 таблицы %1 слишком длинный, программа не сможет его "
                                                    "показать: длина %3, наибольшая длина %4.")
                                         .arg(fileName, c.def.name)
                                         .arg(longest)
                                         .arg(platform::kLongestShownText));
    }
}

QList<platform::FieldDef> linkTableFields()
{
    QList<platform::FieldDef> fields;
    fields.reserve(400);
    for (int i = 0; i < 400; ++i)
        fields.append(platform::FieldDef{QString::number(i), platform::FieldType::Float, 0});
    return fields;
}

platform::TablePacket shippedTable(const TableSchema &table)
{
    const auto is = [&](const char *name) {
        return table.fileName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    platform::TablePacket packet;
    // The distance table always gets the generated fields, whatever table.fields holds.
    packet.fields = is("LinkTable.cds") ? linkTableFields() : table.fields;
    if (is("Spravka_Time.cds")) {
        // 1440 minutes in steps of 5 gives 288 one-value rows, from "00:00" to "23:55"; m = 125
        // gives "02:05".
        for (int m = 0; m < 24 * 60; m += 5)
            packet.rows.push_back({QVariant(QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0'))
                                                .arg(m % 60, 2, 10, QLatin1Char('0')))});
    } else if (is("LinkTable.cds")) {
        for (int k = 1; k <= 399; ++k) {
            platform::Row r(400);
            // Only value 0 is set, to k as a double; the other 399 values stay as the row was
            // created.
            r[0] = QVariant(double(k));
            packet.rows.push_back(std::move(r));
        }
    }
    return packet;
}

platform::TablePacket shippedTable(const QString &fileName)
{
    // A name the schema does not list gets no fields. The distance table still gets its fields and
    // rows, because the choice in shippedTable goes by file name.
    return shippedTable(TableSchema{fileName, schemaFields(fileName)});
}

QStringList cleanArchiveFiles()
{
    return {QStringLiteral("List_Cars.cds"), QStringLiteral("Rez_Work_Car.cds"), QStringLiteral("Fuel_Benzin.cds"),
            QStringLiteral("Fuel_Gaz.cds"), QStringLiteral("LinkTable.cds")};
}

} // namespace data
