// Feeds any text to the filter of a small table with a field of every type: a text that
// does not parse must end in DatasetError; one that parses must filter and move the cursor
// without a crash.
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdint>

namespace {

platform::Dataset &table()
{
    // Built once, on the first input. The application and the table are allocated and never freed,
    // so every input runs against the same six rows.
    static platform::Dataset *t = [] {
        // These are static because the application needs its argument count and vector to stay
        // valid for its whole life.
        static int argc = 1;
        static char name[] = "fuzz_filter";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        auto *d = new platform::Dataset(QStringLiteral("clFuzz"));
        using platform::FieldType;
        d->setFieldDefs({{QStringLiteral("N_Car_List"), FieldType::Integer},
                         {QStringLiteral("popravka"), FieldType::Boolean},
                         {QStringLiteral("Poprav_kf"), FieldType::Float},
                         {QStringLiteral("Date_Car_List"), FieldType::Date},
                         {QStringLiteral("Date"), FieldType::DateTime},
                         {QStringLiteral("Gos_N"), FieldType::String, 20},
                         {QStringLiteral("Prostoi_v_puti"), FieldType::Memo}});
        d->open();
        // Each field type gets varied values: integers 0 to 35 in steps of 7, alternating
        // booleans, floats 0 to 7.5 and dates on consecutive days.
        for (int i = 0; i < 6; ++i) {
            d->append();
            d->field(0)->setValue(i * 7);
            d->field(1)->setValue(i % 2 == 0);
            d->field(2)->setValue(i * 1.5);
            d->field(3)->setValue(QDate(2008, 3, 1 + i));
            d->field(4)->setValue(QDateTime(QDate(2008, 3, 1 + i), QTime(i, 30)));
            // Row 3 gets no plate text, giving the filter one row with an unset string.
            if (i != 3)
                d->field(5)->setValue(QStringLiteral("А%1ВС").arg(i));
            // The apostrophe puts a quote character inside the memo data.
            d->field(6)->setValue(QStringLiteral("О'Нил"));
            d->post();
        }
        return d;
    }();
    return *t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    platform::Dataset &t = table();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only DatasetError is expected from a bad filter; anything else escapes and counts as a
    // crash.
    try {
        // Unfiltering first drops the previous input's filter before the new text is set.
        t.setFiltered(false);
        t.setFilter(text);
        t.setFiltered(true);
        // Walking the cursor reads the string field of each visible row, including the unset one
        // when it passes the filter.
        for (t.first(); !t.eof(); t.next())
            (void)t.field(5)->asString();
    } catch (const platform::DatasetError &) {
    }
    return 0;
}
