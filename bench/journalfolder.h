/*
 * Builds the benchmark program folder once and reuses it afterwards. ensureFolder runs make_base
 * into Base, then writeReferenceBooks and writeJournal fill it. Each table is collected by a
 * TableFile, which keeps rows in schema column order, takes values by field name and writes them
 * out in one go. Every value comes from a row index, alone or hashed through mix with a
 * per-purpose salt, so each build produces the same folder. Shape sets the counts.
 */
#pragma once

// A program folder as a user's after years of work, for the benchmarks that run the
// program as started: the shipped tables (make_base), then reference books and a journal
// of generated waybills with three legs and a petrol row each, and a gas row on the cars
// on gas, written as the program's table files.

#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

namespace journalfolder {

// The counts are divisors and moduli below (cars, drivers, places, clients, gasEvery, waybills),
// so none may be zero.
struct Shape {
    int waybills = 50000;
    int cars = 20;
    int drivers = 30;
    int legsPerWaybill = 3;
    int places = 400;
    int clients = 50;
    int staff = 20;
    int gasEvery = 10; // every tenth car runs on gas as well
    // Dates of the journal are spread over years * 365 days from 2015-01-01.
    int years = 10;
};

inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A fixed pseudo-random number of a row and a purpose.
inline quint32 mix(quint32 row, quint32 salt)
{
    // Multiply and xor-shift hash: the same row and salt always give the same number, and
    // different salts give unrelated choices for one waybill.
    quint32 h = row * 0x9E3779B1u ^ (salt + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline QString pick(const std::initializer_list<const char *> &list, quint32 n)
{
    // Any n is valid because it is taken modulo the list size; the list must not be empty.
    return u(list.begin()[n % list.size()]);
}

// The surname is i mod 30, the first initial (i/30) mod 16 and the second (i/30/16 + i) mod 16.
// For i = 31 that is surname 1, initials 1 and 15. Every i below 480 gives a distinct name.
inline QString person(int i)
{
    static const std::initializer_list<const char *> surnames{
        "Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев", "Соколов", "Михайлов",
        "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов",
        "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев",
        "Соловьёв", "Борисов", "Яковлев"};
    static const QString initials = u("АБВГДЕИКЛМНОПРСТ");
    const int n = int(surnames.size());
    return QStringLiteral("%1 %2.%3.")
        .arg(pick(surnames, quint32(i)), initials[(i / n) % initials.size()],
             initials[(i / n / initials.size() + i) % initials.size()]);
}

// One letter, the digits 100 + (i*37) mod 900, two more letters and region 77 when i is divisible
// by 3, else 177. The journal calls this with the same index, so its Gos_N matches a car in the
// reference book.
inline QString carNumber(int i)
{
    static const QString letters = u("АВЕКМНОРСТУХ");
    const auto letter = [](int k) { return letters[k % letters.size()]; };
    return QStringLiteral("%1%2%3%4%5")
        .arg(letter(i))
        .arg(100 + (i * 37) % 900)
        .arg(letter(i / 7))
        .arg(letter(i / 3 + 5))
        .arg(i % 3 == 0 ? u("77") : u("177"));
}

inline QString place(int i)
{
    static const std::initializer_list<const char *> streets{
        "ул. Ленина", "пр. Мира", "ул. Садовая", "ул. Гагарина", "Ленинградское ш.", "ул. Пушкина",
        "ул. Советская", "наб. Космонавтов", "ул. Заводская", "пл. Победы", "ул. Лесная", "Кольцевая ул."};
    // The street is i mod 12 and the house is i/12 + 1. For example, i = 25 gives street 1, house
    // 3. No two indexes give the same address.
    return QStringLiteral("г. Москва, %1, д. %2").arg(pick(streets, quint32(i))).arg(i / 12 + 1);
}

inline QString clock5(int minutes)
{
    // Rounds down to five minutes and wraps past midnight: 1447 minutes gives 1445 mod 1440 = 5,
    // printed as "00:05".
    const int m = (minutes / 5 * 5) % (24 * 60);
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// Rows of one table of the shipped schema, given by field name; fields not named stay
// empty.
class TableFile {
public:
    // Aborts when the schema knows no fields for this file name. Otherwise it maps each field name
    // to its column.
    explicit TableFile(const char *file) : m_file(u(file))
    {
        m_packet.fields = data::schemaFields(m_file);
        if (m_packet.fields.isEmpty())
            fail("no such table");
        for (qsizetype i = 0; i < m_packet.fields.size(); ++i)
            m_at[m_packet.fields[i].name.toStdString()] = size_t(i);
    }

    // Fields not named keep an empty QVariant. An unknown name aborts, so a misspelt field stops
    // the build instead of losing the value.
    void add(std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        platform::Row row(size_t(m_packet.fields.size()));
        for (const auto &[name, value] : values) {
            const auto it = m_at.find(name);
            if (it == m_at.end())
                fail(name);
            row[it->second] = value;
        }
        m_packet.rows.push_back(std::move(row));
    }

    void write(const QDir &base) const { platform::writeTableFile(base.filePath(m_file), m_packet); }

private:
    [[noreturn]] void fail(const char *what) const
    {
        std::fprintf(stderr, "journalfolder: %s: %s\n", qPrintable(m_file), what);
        std::abort();
    }

    QString m_file;
    platform::TablePacket m_packet;
    std::unordered_map<std::string, size_t> m_at;
};

inline void writeReferenceBooks(const QDir &base, const Shape &s)
{
    TableFile cars("Spravka_Cars.cds");
    for (int i = 0; i < s.cars; ++i) {
        // Cars 0, 10, 20 … run on gas as well. The gas-only fields stay empty on the rest, and
        // writeJournal repeats this test to add gas rows.
        const bool gas = i % s.gasEvery == 0;
        cars.add({{"Poradk_N", i + 1}, {"Gos_N", carNumber(i)},
                  {"Marka_car", pick({"ГАЗ-31105", "Лада Ларгус", "Шкода Октавия", "Тойота Камри", "УАЗ Патриот"},
                                     quint32(i))},
                  {"date_izgot", QDate(2008 + i % 10, 1 + i % 12, 1)}, {"N_avto_v_garaze", QString::number(i + 1)},
                  {"Emkost_Baka", 55.0 + i % 3 * 5}, {"Norma_rasx", 8.5 + (i % 7) * 0.5}, {"Flag_Gaz", gas},
                  {"Marka_Gaz", gas ? u("Пропан") : QVariant()}, {"Emkost_Ballon", gas ? QVariant(50.0) : QVariant()},
                  {"Norma_rasx_Gaz", gas ? QVariant(11.2) : QVariant()}, {"N_L_karta", QString::number(5000 + i)},
                  {"L_karta", u("Лицензионная карточка")}, {"L_karta_seria", u("АА")},
                  {"L_karta_reg_N", QString::number(770000 + i)}, {"koeff_gaz", gas ? QVariant(1.2) : QVariant()}});
    }
    cars.write(base);

    TableFile drivers("Spravka_Voditeli.cds");
    for (int i = 0; i < s.drivers; ++i)
        drivers.add({{"Poradk_N", i + 1}, {"Voditel", person(i)}, {"N_udostov", QStringLiteral("77 ОА %1").arg(100000 + i * 13)},
                     {"Klass", pick({"B", "B, C", "B, C, D"}, quint32(i))}, {"N_Tabel", QString::number(1000 + i)}});
    drivers.write(base);

    TableFile staff("Spravka_Dispet4er.cds");
    for (int i = 0; i < s.staff; ++i)
        staff.add({{"Sotrudnik", person(s.drivers + i)},
                   {"Dolzhnost", pick({"Диспетчер", "Механик", "Начальник гаража"}, quint32(i))}});
    staff.write(base);

    TableFile clients("Firma_client.cds");
    for (int i = 0; i < s.clients; ++i)
        clients.add({{"kod_zakaz", i + 1}, {"Name_firma", QStringLiteral("ООО «Заказчик %1»").arg(i + 1)},
                     {"Adres", place(i * 7)}, {"Phone", QStringLiteral("+7 495 %1-%2").arg(100 + i).arg(1000 + i * 3)}});
    clients.write(base);

    TableFile fuels("Spravka_Fuel.cds");
    for (const char *name : {"АИ-80", "АИ-92", "АИ-95", "АИ-98", "ДТ"})
        fuels.add({{"Marka_Fuel", u(name)}, {"Kod_Fuel", u(name).left(2)}});
    fuels.write(base);

    TableFile places("Spravka_Map.cds");
    for (int i = 0; i < s.places; ++i)
        places.add({{"Map_N", i + 1}, {"Punkt_map", place(i)}});
    places.write(base);

    TableFile own("Sprown_car.cds");
    // The single owner row, Index_own 1, is the one every waybill refers to.
    own.add({{"Index_own", 1}, {"Firma_own_car", u("ГУП «Автобаза № 1»")}, {"Adres_car", place(3)},
             {"Phone_car", u("+7 495 123-45-67")}, {"OKPO_car", u("12345678")}});
    own.write(base);
}

inline void writeJournal(const QDir &base, const Shape &s)
{
    TableFile journal("List_Cars.cds");
    TableFile legs("Rez_Work_Car.cds");
    TableFile petrol("Fuel_Benzin.cds");
    TableFile gas("Fuel_Gaz.cds");
    const int days = s.years * 365;
    for (int r = 0; r < s.waybills; ++r) {
        const int key = r + 1;
        const int car = int(mix(r, 1) % quint32(s.cars));
        // The row is scaled to the span in 64 bits so larger shapes cannot overflow. With the
        // defaults, r = 25000 gives 25000*3650/50000 = 1825 days, which is 2019-12-31.
        const QDate date = QDate(2015, 1, 1).addDays(int(qint64(r) * days / s.waybills));
        // Departure falls between 07:00 and 09:55; the return comes 6 to 11 hours later. Time_reis
        // keeps only whole hours of that span.
        const int start = 7 * 60 + int(mix(r, 3) % 180);
        const int back = start + 6 * 60 + int(mix(r, 4) % 300);
        // The departure reading rises 3.5 per waybill across the whole journal, and the return
        // adds 40 to 239 km.
        const double km = 10000.0 + r * 3.5;
        const double run = 40 + mix(r, 5) % 200;
        // About two waybills in three record a lunch break.
        const bool supper = mix(r, 6) % 3 != 0;
        const int tariff = int(mix(r, 20) % 3);
        // The dispatcher is one of the first five staff and the mechanic one of staff 5 to 7.
        // Whom_in_firma draws from 60 people past drivers and staff, so none of them is in a
        // reference book. popravka, Calc_kf and Poprav_kf share mix(r, 13), so the flag and its
        // coefficients always agree. The series changes every 20000 waybills.
        journal.add({{"Poradk_N", key}, {"Index_own", 1}, {"N_Car_List", key}, {"Date_Car_List", date},
                     {"Gos_N", carNumber(car)}, {"Voditel", person(int(mix(r, 2) % quint32(s.drivers)))},
                     {"Spidometr_viezd", km}, {"Spidometr_vozvrat", km + run}, {"Flag_vozvrat", true},
                     {"Date_Car_Vozvr", date}, {"Time_Vozvrat", clock5(back)}, {"Time_Viezda", clock5(start)},
                     {"Time_reis", (back - start) / 60}, {"Dispet4er", person(s.drivers + int(mix(r, 7) % 5))},
                     {"Mexanik", person(s.drivers + 5 + int(mix(r, 8) % 3))},
                     {"Whom_in_firma", person(s.drivers + s.staff + int(mix(r, 9) % 60))},
                     {"kod_zakaz", int(mix(r, 10) % quint32(s.clients)) + 1},
                     {"Prostoi_v_puti", mix(r, 12) % 10 == 0 ? QVariant(u("Простой у заказчика 2 ч.")) : QVariant()},
                     {"Period", 0}, {"Flag_supper", supper},
                     {"Time_begin_supper", supper ? QVariant(u("12:00")) : QVariant()},
                     {"Time_end_supper", supper ? QVariant(u("13:00")) : QVariant()}, {"popravka", mix(r, 13) % 4 == 0},
                     {"Calc_kf", mix(r, 13) % 4 == 0 ? QVariant(u("Город: +10%; зима: +7%")) : QVariant()},
                     {"Poprav_kf", mix(r, 13) % 4 == 0 ? QVariant(17.0) : QVariant()},
                     {"Seria_Car_List", pick({"АА", "АБ", "ВК"}, quint32(r / 20000))}, {"Vid_Tarifa", tariff},
                     {"Tarif", tariff ? QVariant(250.0) : QVariant()}});
        for (int k = 0; k < s.legsPerWaybill; ++k) {
            // Hashing r*legs + k gives every leg its own endpoints. Map numbers are the place
            // index plus one, matching Spravka_Map.
            const int from = int(mix(r * s.legsPerWaybill + k, 14) % quint32(s.places));
            const int to = int(mix(r * s.legsPerWaybill + k, 15) % quint32(s.places));
            // Legs are 90 minutes apart, each with 50 minutes between arrival and departure. The
            // run is split evenly among them.
            legs.add({{"Poradk_N", key}, {"Key_Rez", k + 1}, {"Map_N_otkuda", from + 1}, {"Mesto_otprav", place(from)},
                      {"Mesto_Nazna4", place(to)}, {"Map_N_kuda", to + 1}, {"Time_prib", clock5(start + 30 + k * 90)},
                      {"Time_ubit", clock5(start + 80 + k * 90)}, {"Rasstoyanie", run / s.legsPerWaybill}});
        }
        petrol.add({{"Poradk_N", key}, {"N_Fuel_list", QString::number(200000 + r)},
                    {"Fuel_Vidano", double(mix(r, 16) % 4 * 10)}, {"Ostatok_Fuel_viezd", 20.0 + mix(r, 17) % 30},
                    {"Ostatok_Fuel_Vozvrat", 12.0 + mix(r, 18) % 20}, {"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")},
                    {"Benzin_Progrev", mix(r, 19) % 5 == 0}});
        if (car % s.gasEvery == 0)
            gas.add({{"Poradk_N", key}, {"N_Fuel_list", QString::number(900000 + r)}, {"Fuel_Vidano", 30.0},
                     {"Ostatok_Fuel_viezd", 15.0}, {"Ostatok_Fuel_Vozvrat", 9.5}, {"Marka_Fuel", u("Пропан")},
                     {"Kod_Fuel", u("ПБ")}});
    }
    // Nothing is written until every waybill is built, so the journal file appears only with its
    // legs and fuel rows complete.
    journal.write(base);
    legs.write(base);
    petrol.write(base);
    gas.write(base);
}

// Writes the folder unless its Base already holds a journal; false when make_base failed.
inline bool ensureFolder(const QString &path, const QString &makeBase, const QString &schema, const Shape &s)
{
    const QDir base(QDir(path).filePath(QStringLiteral("Base")));
    // The journal file marks a finished folder. A build stopped earlier finds it missing and
    // starts again with make_base.
    if (base.exists(QStringLiteral("List_Cars.cds")))
        return true;
    // execute returns the exit code, and a negative one when the program cannot start or crashes,
    // so any nonzero result fails here.
    if (QProcess::execute(makeBase, {schema, base.path()}) != 0)
        return false;
    writeReferenceBooks(base, s);
    writeJournal(base, s);
    return true;
}

} // namespace journalfolder
