/*
 * Keeps one set of fuel-norm correction answers and turns it, through a single table of rows, into
 * three outputs: a text vector of "code=value;" entries, correction percentages and explanation
 * paragraphs. It also reads such a vector back into the answers. Each public coefficient method
 * finds its row by code and asks the row's shape function for the output its mode names; when the
 * mode text matches none of the known modes, that text is taken as a vector and passed to the
 * row's reader. A row's value function returns empty or "0" when its code does not apply, so one
 * condition drives every output. BuildVector, TotalPercent, AgePercent, AnswersPercent and
 * ParseVector walk the table in its order, which is also the vector's order.
 */
#include "fuel/printpopravka.h"

#include "platform/system/numfmt.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace fuel {
namespace {

using P = TPrintPopravka;

// Explanation paragraphs of the catalogue.
constexpr QStringView kA5_1 = u"    Для автомобилей, находящихся в эксплуатации более 5 лет, с общим пробегом более 100 тыс.км., норма расхода топлива может увеличиться до 5%.";
constexpr QStringView kA5_2 = u"    Для автомобилей, находящихся в эксплуатации более 8 лет, с общим пробегом более 150 тыс.км., норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kA1 = u"    При обкатке новых автомобилей и автомобилей вышедших из капитального ремонта, (пробег определяется производителем техники), норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kR1_1 = u"    При централизованном перегоне автомобилей своим ходом в одиночном состоянии или колонной, норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kR1_2 = u"    При перегоне - буксировке автомобилей в спаренном состоянии, норма расхода топлива может увеличиться до 15%.";
constexpr QStringView kR1_3 = u"    При перегоне - буксировке автомобилей в строенном состоянии, норма расхода топлива может увеличиться до 20%.";
// Like the other idle-hour paragraphs further down, this one ends open; idleHours appends the
// hours and the resulting percentage.
constexpr QStringView kA2 = u"    При использовании кондиционера или \"климат-контроля\" на стоянке (независимо от времени года), нормативный расход топлива устанавливается из расчета: за 1 час простоя с работающим двигателем до 10 проц. от базовой нормы => ";
constexpr QStringView kA4 = u"    При использовании кондиционера или установки \"климат-контроль\" при движении автомобиля, норма расхода топлива может увеличиться до 7%.";
constexpr QStringView kM2_1 = u"    В городах и поселках городского типа (при наличии светофоров и других знаков дорожного движения) с населением на 100 тысяч человек, норма расхода топлива может увеличиться до 5%.";
constexpr QStringView kM2_2 = u"    В городах с населением от 100 до 250 тысяч человек, норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kM2_3 = u"    В городах с населением от 250 тысяч до 1,0 миллиона человек, норма расхода топлива может увеличиться до 15%.";
constexpr QStringView kM2_4 = u"    В городах с населением от 1,0 до 3,0 миллионов человек норма, расхода топлива может увеличиться до 20%.";
constexpr QStringView kM2_5 = u"    В городах с населением свыше 3,0 миллионов человек, норма расхода топлива может увеличиться до 25%.";
constexpr QStringView kM3_2 = u"    При работе на дорогах I, II и III категорий, в горных местностях, при высоте над уровнем моря от 300 до 800 метров, норма расхода топлива может увеличиться до 5%.";
constexpr QStringView kM3_3 = u"    При работе на дорогах I, II и III категорий, в горных местностях, при высоте над уровнем моря от 801 до 2000 метров, норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kM3_4 = u"    При работе на дорогах I, II и III категорий, в горных местностях, при высоте над уровнем моря от 2001 до 3000 метров, норма расхода топлива может увеличиться до 15%.";
constexpr QStringView kM3_5 = u"    При работе на дорогах I, II и III категорий, в горных местностях, при высоте над уровнем моря свыше 3000 метров норма, расхода топлива может увеличиться до 20%.";
constexpr QStringView kM4_13 = u"    При работе на дорогах общего пользования I,II,III категорий (вне пределов городов и пригородных зон), где в среднем на 1км. пути имеется более пяти закруглений (поворотов) радиусом менее 40м., норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kM4_45 = u"    При работе авто на дорогах общего пользования IV и V категорий (вне пределов городов и пригородных зон), где в среднем на 1км. пути имеется более пяти закруглений (поворотов) радиусом менее 40м., норма расхода топлива может увеличиться до 30%.";
constexpr QStringView kR2 = u"    При работе требующей частых остановок, связанных с погрузкой и выгрузкой, посадкой и высадкой пассажиров (при наличии в среднем более чем одной остановки на 1 км пробега), норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kR0_1 = u"    Перевозка нестандартных крупногабаритных, тяжеловесных, опасных грузов, грузов в стекле и т.д., движение в колоннах и при сопровождении, и др. подобных случаях, с пониженной средней скоростью ниже 20 км/час, увеличивает норму расхода топлива до 35%.";
constexpr QStringView kR0_2 = u"    Перевозка нестандартных крупногабаритных, тяжеловесных, опасных грузов и т.д., движение в колоннах и при сопровождении, и других подобных случаях, с пониженной средней скоростью 20-40 км/час, увеличивает норму расхода топлива до 15%.";
constexpr QStringView kR4 = u"    При работе специальных авто (патрульных, киносъемочных, ремонтных, автовышек, автопогрузчиков и т.п.), при маневрировании на пониженных скоростях, при частых остановках, движении задним ходом и т.п., норма расхода топлива может увеличиться до 20%.";
constexpr QStringView kR5_1 = u"    При учебной езде на дорогах общего пользования, норма расхода топлива может увеличиться до 20%.";
constexpr QStringView kR5_2 = u"    При учебной езде на специально отведенных учебных площадках, при маневрировании на пониженных  скоростях,  при  частых  остановках  и  движении  задним  ходом,  норма расхода топлива может увеличиться до 40%.";
constexpr QStringView kM5 = u"    Норма расхода топлива при работе на дорогах общего пользования за пределами пригородной зоны на равнинной слабохолмистой местности (высота над уровнем моря на 300 м) на дорогах I, II и III категорий, может снижаться до 15%.";
constexpr QStringView kR6_1 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, в период сезонной распутицы для дорог I, II и III категорий, норма расхода топлива может увеличиться до 35%.";
constexpr QStringView kR6_2 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при снежных или песчаных заносах для дорог I, II и III категорий, норма расхода топлива может увеличиться до 35%.";
constexpr QStringView kR6_3 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при сильном снегопаде и гололедице для дорог I, II и III категорий, норма расхода топлива может увеличиться до 35%.";
constexpr QStringView kR6_4 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при наводнениях и других стихийных бедствиях для дорог I, II и III категорий, норма расхода топлива может увеличиться до 35%.";
constexpr QStringView kR7_1 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, в период сезонной распутицы для дорог IV и V категорий, норма расхода топлива может увеличиться до 50%.";
constexpr QStringView kR7_2 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при снежных или песчаных заносах для дорог IV и V категорий, норма расхода топлива может увеличиться до 50%.";
constexpr QStringView kR7_3 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при сильном снегопаде и гололедице для дорог IV и V категорий, норма расхода топлива может увеличиться до 50%.";
constexpr QStringView kR7_4 = u"    При работе в чрезвычайных климатических и тяжелых дорожных условиях, при наводнениях и других стихийных бедствиях для дорог IV и V категорий, норма расхода топлива может увеличиться до 50%.";
constexpr QStringView kR8_1 = u"    При работе в карьерах и т.п. на горизонтальных участках дорог IV и V категории, для АТС в снаряженном состоянии без груза, норма расхода топлива может увеличиться до 20%.";
constexpr QStringView kR8_2 = u"    При движении по и полю т.п. на горизонтальных участках дорог IV и V категории, для АТС в снаряженном состоянии без груза, норма расхода топлива может увеличиться до 20%.";
constexpr QStringView kR8_3 = u"    При вывозке леса и т.п. на горизонтальных участках дорог IV и V категории, для АТС в снаряженном состоянии без груза, норма расхода топлива может увеличиться до 20%.";
constexpr QStringView kR9_1 = u"    При работе в карьерах и т.п. на горизонтальных участках дорог IV и V категории, для АТС с полной или частичной загрузкой, норма расхода топлива может увеличиться до 40%";
constexpr QStringView kR9_2 = u"    При движении по полю т.п. на горизонтальных участках дорог IV и V категории, для АТС с полной или частичной загрузкой, норма расхода топлива может увеличиться до 40%";
constexpr QStringView kR9_3 = u"    При вывозке леса и т.п. на горизонтальных участках дорог IV и V категории, для АТС с полной или частичной загрузкой, норма расхода топлива может увеличиться до 40%";
// Ends open: surcharge appends the typed percentage and a percent sign.
constexpr QStringView kZ1 = u"    При работе автотранспорта в зимнее время года норма расхода топлива может увеличиться до  ";
constexpr QStringView kZ4 = u"    В зимнее/холодное время года на стоянках, при необходимости пуска и прогрева двигателя, а также в ожидании пассажиров, норм. расход топлива устанавливается из расчета: за 1 час стоянки (простоя) с работающим двигателем до 10 проц. от базовой нормы => ";
constexpr QStringView kZ2 = u"    При простоях под погрузкой / разгрузкой в пунктах, где запрещается выключать двигатель, а также в других случаях вынужденного простоя с включенным двигателем расход топлива устанавливается из расчета: за 1 час простоя до 10 проц. от базовой нормы => ";

// kNone is what a code that does not apply gives in vector and explain modes; kZero is its
// percent-mode answer, so totals add nothing for it.
const QString kNone;
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");

// Read covers any mode text that matches none of the three mode constants; that text is then the
// vector itself.
enum class Mode { Vector, Percent, Explain, Read };

Mode modeOf(QStringView mode)
{
    // Matching is exact, so any other text is later handed to a row reader as a vector.
    if (mode == kModeVector)
        return Mode::Vector;
    if (mode == kModePercent)
        return Mode::Percent;
    if (mode == kModeExplain)
        return Mode::Explain;
    return Mode::Read;
}

// A text answer is set when it is neither empty nor "0".
bool isSet(const QString &v)
{
    // Item setters store "-1" and "0" both as "0", and blank hours become "0", so this test covers
    // every stored form of an unanswered item.
    return !v.isEmpty() && v != QLatin1String("0");
}

// "-1" and "0" collapse to "0"; any other text, the empty one included, is kept as given, e.g. "3"
// stays "3".
QString itemText(const QString &v)
{
    return (v == QLatin1String("-1") || v == QLatin1String("0")) ? kZero : v;
}

// entry(u"М2", "3") gives "М2=3;"; the trailing semicolon is what VectorValue uses to end the
// value.
QString entry(QStringView code, const QString &value)
{
    return code.toString() + QLatin1Char('=') + value + QLatin1Char(';');
}

// ---- values: what a code writes into the vector when it applies, else empty ----

QString on(bool flag)
{
    // An off flag maps to kNone, so it writes no entry and counts as zero percent.
    return flag ? kOne : kNone;
}

QString when(bool condition, const QString &answer)
{
    // Lets a text answer count only under its condition, e.g. a typed city size is ignored when
    // the trip is not in a city.
    return condition ? answer : kNone;
}

// The number, counted from 1, of the last flag that is on.
QString lastOn(std::initializer_list<bool> flags)
{
    // Empty when no flag is on; {false, true, true} gives "3" because a later flag overwrites an
    // earlier one.
    QString value;
    int number = 0;
    for (const bool flag : flags) {
        ++number;
        if (flag)
            value = QString::number(number);
    }
    return value;
}

// Whole years between the manufacture and the waybill date; -1 without a manufacture date.
int carAgeYears(const P &p)
{
    // The zero date is handled exactly like a missing manufacture date.
    const QDate zero(1899, 12, 30);
    const QDate made = p.ManufactureDate();
    if (!made.isValid() || made == zero)
        return -1;
    // Without a valid waybill date the span is measured from the zero date instead; std::abs then
    // gives over a century for a car built after 1940, which ageClass maps to no class.
    const QDate waybill = p.WaybillDate().isValid() ? p.WaybillDate() : zero;
    const qint64 days = std::abs(waybill.toJulianDay() - made.toJulianDay());
    // Dividing by 365.25 averages leap years and trunc keeps whole years: 1 March 2015 to 1 March
    // 2021 is 2192 days, 2192 / 365.25 ≈ 6.001, so 6 years.
    return int(std::trunc(double(days) / 365.25));
}

// А5: "1" under 5 years; "2" and "3" for older cars with a high mileage.
QString ageClass(const P &p)
{
    // Traces: 3 years gives "1", which writes "А5=1;" but maps to 0% and no paragraph; 6 years
    // with 120000 km gives "2" (5%); 6 years with 90000 km, -1, or over 40 years gives kNone.
    const int years = carAgeYears(p);
    const double km = p.Mileage();
    if (years >= 0 && years <= 4)
        return kOne;
    if (years >= 5 && years <= 7)
        return km > 100000 ? QStringLiteral("2") : kNone;
    if (years >= 8 && years <= 40)
        return km > 150000 ? QStringLiteral("3") : km > 100000 ? QStringLiteral("2") : kNone;
    return kNone;
}

// ---- reading a vector: the code's value through the answer's setter ----

using Flag = bool (P::*)() const;
using SetFlag = void (P::*)(bool);
using SetText = void (P::*)(const QString &);

// A missing code reads as "0" through VectorValue, so the flag is switched off rather than left as
// it was.
template <SetFlag set>
void readFlag(P &p, QStringView code, QStringView vector)
{
    (p.*set)(platform::strToInt(P::VectorValue(code, vector)) != 0);
}

// A missing code reads as "0", which the item setters keep as "0", i.e. unanswered.
template <SetText set>
void readText(P &p, QStringView code, QStringView vector)
{
    (p.*set)(P::VectorValue(code, vector));
}

// Read only when the flag read before is on.
template <Flag flag, SetText set>
void readTextIf(P &p, QStringView code, QStringView vector)
{
    // Relies on ParseVector's order: the flag's own row must be read earlier, as З0 is before З1
    // and З4; otherwise the flag's previous value decides.
    if ((p.*flag)())
        readText<set>(p, code, vector);
}

// The value switches on the flag of that number, counted from 1; other values nothing.
template <SetFlag... set>
void switchOn(P &p, QStringView code, QStringView vector)
{
    // Only switches on: "0" or a number beyond the list leaves every flag as it was. E.g. Э=2
    // calls setInSuburb(true), which also turns roads I-III on.
    constexpr SetFlag setters[] = {set...};
    const int number = platform::strToInt(P::VectorValue(code, vector));
    if (number >= 1 && number <= int(std::size(setters)))
        (p.*setters[number - 1])(true);
}

// А2, then its hours (А3) only when it is on.
void readParkedAirCon(P &p, QStringView hoursCode, QStringView vector)
{
    // А2 has no row of its own, so the А3 row's reader reads the А2 flag first; without it
    // readTextIf would never find the flag on and the hours would not be read back.
    readFlag<&P::setParkedAirCon>(p, code::A2, vector);
    readTextIf<&P::ParkedAirCon, &P::setParkedAirConHours>(p, hoursCode, vector);
}

// ---- the catalogue ----

struct Row;
// The answer of a row in one asking mode; nullopt leaves the caller's result alone.
using Shape = std::optional<QString> (*)(const Row &row, const P &p, Mode mode);

// One value of an item answer: its percentage and its paragraph.
struct Choice {
    // An empty value marks an unused slot of Row::byValue; a null percent here only occurs in rows
    // that set their own fixed percent.
    QStringView value;
    QStringView percent;
    QStringView paragraph;
};

// One coefficient method (А2 and А3 share one).
struct Row {
    // The shape decides how the row answers each mode: situation, correction, surcharge or
    // idleHours.
    Shape shape;
    QStringView code;
    // The value of the code: its condition and answer; empty (or "0") when it does not apply.
    QString (*value)(const P &);
    // Sets the answer from a vector; none for А5, which is computed.
    void (*read)(P &, QStringView code, QStringView vector) = nullptr;
    // Null where the choice by value gives them.
    QStringView percent = {};
    // When non-null, percent and paragraph override the choice by value; correction tests isNull,
    // so the default {} means "take it from byValue".
    QStringView paragraph = {};
    // Five slots, as many as М2 and М3 fill; a key with no matching slot gets an all-null Choice.
    Choice byValue[5] = {};
    // What chooses instead of the value (М4: the road category).
    QStringView (*key)(const P &) = nullptr;
    // A flag written as "=1;" before the hours (А2 before А3).
    QStringView flagCode = {};
};

// The choice of a value; none for a value outside the list.
Choice choice(const Row &row, QStringView key)
{
    // Skipping empty values keeps unused default slots from ever matching.
    for (const Choice &c : row.byValue)
        if (!c.value.isEmpty() && c.value == key)
            return c;
    // In correction this all-null Choice yields an empty percentage and an empty paragraph.
    return {};
}

// Э, Д, З0 describe the situation: an entry, no percentage, no paragraph.
std::optional<QString> situation(const Row &row, const P &p, Mode mode)
{
    // In percent and explain modes the caller's result stays as it was, so TotalPercent counts
    // these rows as its preset "0".
    if (mode != Mode::Vector)
        return std::nullopt;
    const QString value = row.value(p);
    // E.g. Э with in-suburb and outside-towns both on gives "Э=3;".
    return isSet(value) ? entry(row.code, value) : kNone;
}

// A percentage and a paragraph, fixed or chosen by the value; a value outside the
// choices has an empty paragraph and, where the choice gives it, an empty percentage.
std::optional<QString> correction(const Row &row, const P &p, Mode mode)
{
    const QString value = row.value(p);
    // A code that does not apply gives "0" in percent mode, so totals add nothing, and empty in
    // vector and explain modes.
    if (!isSet(value))
        return mode == Mode::Percent ? kZero : kNone;
    if (mode == Mode::Vector)
        return entry(row.code, value);
    // Trace: М2 with in-city on and city size "3" gives "М2=3;", then "15", then the third city
    // paragraph. М4 chooses by road category instead of its value "1": roads IV-V give "30".
    const Choice c = choice(row, row.key ? row.key(p) : QStringView(value));
    if (mode == Mode::Percent)
        return (row.percent.isNull() ? c.percent : row.percent).toString();
    return (row.paragraph.isNull() ? c.paragraph : row.paragraph).toString();
}

// З1: the typed surcharge is the percentage and closes the paragraph.
std::optional<QString> surcharge(const Row &row, const P &p, Mode mode)
{
    const QString value = row.value(p);
    if (!isSet(value))
        return mode == Mode::Percent ? kZero : kNone;
    switch (mode) {
    case Mode::Vector:
        return entry(row.code, value);
    case Mode::Percent:
        // The typed text itself is the percentage, which TotalPercent converts with strToInt; e.g.
        // "12" adds 12 and explains as the winter paragraph followed by "12%".
        return value;
    default:
        return row.paragraph.toString() + value + QLatin1Char('%');
    }
}

// А2/А3, З4, З2: idle hours, a fuel term of their own and no percentage.
std::optional<QString> idleHours(const Row &row, const P &p, Mode mode)
{
    // Leaving result alone makes these rows count as the preset "0" in TotalPercent and percentOf.
    if (mode == Mode::Percent)
        return std::nullopt;
    const QString hours = row.value(p);
    if (!isSet(hours))
        return kNone;
    if (mode == Mode::Vector)
        return (row.flagCode.isNull() ? kNone : entry(row.flagCode, kOne)) + entry(row.code, hours);
    // Each hour counts as 10% of the base norm: "1.5" hours gives 1.5 * 10 = 15, formatted by
    // platform::formatGeneral and followed by " %".
    return row.paragraph.toString() + hours + QStringLiteral(" час. простоя = ")
        + platform::formatGeneral(platform::strToFloat(hours) * 10) + QStringLiteral(" %");
}

// One row per coefficient method, in the order of the vector: its shape, its code, its
// value (condition and answer), how it is read back from a vector, and its percentage
// and paragraph, fixed or by value.
constexpr Row kCatalogue[] = {
    {.shape = correction, .code = code::A5, .value = ageClass,
     .byValue = {{u"1", u"0", {}}, {u"2", u"5", kA5_1}, {u"3", u"10", kA5_2}}},
    {.shape = situation, .code = code::E,
     .value = [](const P &p) { return lastOn({p.InCity(), p.InSuburb(), p.OutsideTowns()}); },
     .read = switchOn<&P::setInCity, &P::setInSuburb, &P::setOutsideTowns>},
    {.shape = situation, .code = code::D, .value = [](const P &p) { return lastOn({p.Roads1_3(), p.Roads4_5()}); },
     .read = switchOn<&P::setRoads1_3, &P::setRoads4_5>},
    {.shape = correction, .code = code::A1, .value = [](const P &p) { return on(p.RunIn()); },
     .read = readFlag<&P::setRunIn>, .percent = u"10", .paragraph = kA1},
    {.shape = correction, .code = code::R1, .value = [](const P &p) { return when(!p.RunIn(), p.CarTransfer()); },
     .read = readText<&P::setCarTransfer>,
     .byValue = {{u"1", u"10", kR1_1}, {u"2", u"15", kR1_2}, {u"3", u"20", kR1_3}}},
    {.shape = idleHours, .code = code::A3,
     .value = [](const P &p) { return when(p.ParkedAirCon(), p.ParkedAirConHours()); },
     .read = readParkedAirCon, .paragraph = kA2, .flagCode = code::A2},
    {.shape = correction, .code = code::A4, .value = [](const P &p) { return on(p.MovingAirCon()); },
     .read = readFlag<&P::setMovingAirCon>, .percent = u"7", .paragraph = kA4},
    {.shape = correction, .code = code::M2, .value = [](const P &p) { return when(p.InCity(), p.CitySize()); },
     .read = readText<&P::setCitySize>,
     .byValue = {{u"1", u"5", kM2_1}, {u"2", u"10", kM2_2}, {u"3", u"15", kM2_3}, {u"4", u"20", kM2_4},
                 {u"5", u"25", kM2_5}}},
    {.shape = correction, .code = code::M3, .value = [](const P &p) { return when(!p.Roads4_5(), p.Altitude()); },
     .read = readText<&P::setAltitude>,
     .byValue = {{u"1", u"0", {}}, {u"2", u"5", kM3_2}, {u"3", u"10", kM3_3}, {u"4", u"15", kM3_4},
                 {u"5", u"20", kM3_5}}},
    {.shape = correction, .code = code::M4, .value = [](const P &p) { return on(p.OutsideTowns() && p.WindingRoads()); },
     .read = readFlag<&P::setWindingRoads>, .byValue = {{u"I-III", u"10", kM4_13}, {u"IV-V", u"30", kM4_45}},
     .key = [](const P &p) -> QStringView { return p.Roads4_5() ? u"IV-V" : u"I-III"; }},
    {.shape = correction, .code = code::R2, .value = [](const P &p) { return on(p.FrequentStops()); },
     .read = readFlag<&P::setFrequentStops>, .percent = u"10", .paragraph = kR2},
    {.shape = correction, .code = code::R0, .value = [](const P &p) { return p.LowSpeedMode(); },
     .read = readText<&P::setLowSpeedMode>, .byValue = {{u"1", u"35", kR0_1}, {u"2", u"15", kR0_2}}},
    {.shape = correction, .code = code::R4, .value = [](const P &p) { return on(p.SpecialVehicle()); },
     .read = readFlag<&P::setSpecialVehicle>, .percent = u"20", .paragraph = kR4},
    {.shape = correction, .code = code::R5, .value = [](const P &p) { return when(!p.OutsideTowns(), p.TrainingDrive()); },
     .read = readText<&P::setTrainingDrive>, .byValue = {{u"1", u"20", kR5_1}, {u"2", u"40", kR5_2}}},
    {.shape = correction, .code = code::M5,
     .value = [](const P &p) {
         // М5 needs all of these together: plain terrain, the altitude item "1" (the one that
         // carries 0% in М3), roads I-III and work outside towns.
         return on(p.PlainTerrain() && p.Altitude() == QLatin1String("1") && p.Roads1_3() && p.OutsideTowns());
     },
     .read = readFlag<&P::setPlainTerrain>, .percent = u"-15", .paragraph = kM5},
    {.shape = correction, .code = code::R6,
     .value = [](const P &p) { return when(!p.InCity() && !p.Roads4_5(), p.Extreme1_3()); },
     .read = readText<&P::setExtreme1_3>, .percent = u"35",
     .byValue = {{u"1", {}, kR6_1}, {u"2", {}, kR6_2}, {u"3", {}, kR6_3}, {u"4", {}, kR6_4}}},
    {.shape = correction, .code = code::R7,
     .value = [](const P &p) { return when(p.OutsideTowns() && p.Roads4_5(), p.Extreme4_5()); },
     .read = readText<&P::setExtreme4_5>, .percent = u"50",
     .byValue = {{u"1", {}, kR7_1}, {u"2", {}, kR7_2}, {u"3", {}, kR7_3}, {u"4", {}, kR7_4}}},
    {.shape = correction, .code = code::R8,
     .value = [](const P &p) { return when(p.OutsideTowns() && p.Roads4_5(), p.EmptyOffRoad()); },
     .read = readText<&P::setEmptyOffRoad>, .percent = u"20",
     .byValue = {{u"1", {}, kR8_1}, {u"2", {}, kR8_2}, {u"3", {}, kR8_3}}},
    {.shape = correction, .code = code::R9,
     .value = [](const P &p) { return when(p.OutsideTowns() && p.Roads4_5(), p.LoadedOffRoad()); },
     .read = readText<&P::setLoadedOffRoad>, .percent = u"40",
     .byValue = {{u"1", {}, kR9_1}, {u"2", {}, kR9_2}, {u"3", {}, kR9_3}}},
    {.shape = situation, .code = code::Z0, .value = [](const P &p) { return on(p.Winter()); },
     .read = readFlag<&P::setWinter>},
    {.shape = surcharge, .code = code::Z1, .value = [](const P &p) { return when(p.Winter(), p.WinterSurcharge()); },
     .read = readTextIf<&P::Winter, &P::setWinterSurcharge>, .paragraph = kZ1},
    {.shape = idleHours, .code = code::Z4, .value = [](const P &p) { return when(p.Winter(), p.WarmUpHours()); },
     .read = readTextIf<&P::Winter, &P::setWarmUpHours>, .paragraph = kZ4},
    {.shape = idleHours, .code = code::Z2, .value = [](const P &p) { return p.LoadingHours(); },
     .read = readText<&P::setLoadingHours>, .paragraph = kZ2},
};
// There are 23 rows for 24 codes because А2 and А3 share one row; adding a row changes this count,
// and moving А5 breaks AgePercent.
static_assert(std::size(kCatalogue) == 23);

void answer(const Row &row, const P &p, Mode mode, QString &result)
{
    // A shape returns nullopt for a mode it has no answer for, and the caller's preset result then
    // stays.
    if (std::optional<QString> a = row.shape(row, p, mode))
        result = *std::move(a);
}

// The percentage of a row; "0" for the codes without one.
int percentOf(const Row &row, const P &p)
{
    // The preset "0" makes rows without a percentage add nothing.
    QString percent = kZero;
    answer(row, p, Mode::Percent, percent);
    return platform::strToInt(percent);
}

// A coefficient method: the mode asks the row, or it is a vector to read.
void ask(QStringView code, P &p, QStringView mode, QString &result)
{
    // Linear lookup by code; each Coef method passes a code that has a row, and CoefA2A3 passes
    // А3.
    const Row &row = *std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                                   [code](const Row &r) { return r.code == code; });
    const Mode m = modeOf(mode);
    // In read mode the mode text is passed on as the vector; А5 has no reader, so reading leaves
    // the dates and mileage alone.
    if (m != Mode::Read)
        answer(row, p, m, result);
    else if (row.read)
        row.read(p, row.code, mode);
}

} // namespace

// A vector longer than 140 characters loses its trailing entries, and left() may cut an entry in
// the middle.
QString storedVector(const QString &vector)
{
    // One cp1251 byte per character in the stored field.
    return vector.left(kVectorFieldLength);
}

// ---- answers ----

void TPrintPopravka::setLowSpeedMode(const QString &v) { m_lowSpeedMode = itemText(v); }
void TPrintPopravka::setLoadedOffRoad(const QString &v) { m_loadedOffRoad = itemText(v); }
void TPrintPopravka::setTrainingDrive(const QString &v) { m_trainingDrive = itemText(v); }
void TPrintPopravka::setEmptyOffRoad(const QString &v) { m_emptyOffRoad = itemText(v); }
void TPrintPopravka::setExtreme4_5(const QString &v) { m_extreme4_5 = itemText(v); }
void TPrintPopravka::setExtreme1_3(const QString &v) { m_extreme1_3 = itemText(v); }
void TPrintPopravka::setCarTransfer(const QString &v) { m_carTransfer = itemText(v); }
void TPrintPopravka::setCitySize(const QString &v) { m_citySize = itemText(v); }
void TPrintPopravka::setAltitude(const QString &v) { m_altitude = itemText(v); }

void TPrintPopravka::setWinterSurcharge(const QString &v)
{
    const QString t = v.trimmed();
    // Trimming makes a blank answer "0" (unanswered) and stores " 12 " as "12", so the entry holds
    // the bare number.
    m_winterSurcharge = t.isEmpty() ? kZero : t;
}

void TPrintPopravka::setWarmUpHours(const QString &v)
{
    const QString t = v.trimmed();
    m_warmUpHours = t.isEmpty() ? kZero : t;
}

void TPrintPopravka::setParkedAirConHours(const QString &v)
{
    const QString t = v.trimmed();
    m_parkedAirConHours = t.isEmpty() ? kZero : t;
}

void TPrintPopravka::setLoadingHours(const QString &v)
{
    // Unlike the other hour setters, a non-blank value is kept untrimmed, so " 2" keeps its space
    // in the stored answer and in its vector entry.
    m_loadingHours = v.trimmed().isEmpty() ? kZero : v;
}

void TPrintPopravka::setInCity(bool v)
{
    // Roads I-III are switched on whatever v is, even when v is false.
    m_inCity = v;
    m_roads1_3 = true;
}

void TPrintPopravka::setInSuburb(bool v)
{
    m_inSuburb = v;
    m_roads1_3 = true;
}

// ---- coefficient methods ----

void TPrintPopravka::CoefA5(QStringView mode, QString &result) { ask(code::A5, *this, mode, result); }
void TPrintPopravka::CoefE(QStringView mode, QString &result) { ask(code::E, *this, mode, result); }
void TPrintPopravka::CoefD(QStringView mode, QString &result) { ask(code::D, *this, mode, result); }
void TPrintPopravka::CoefA1(QStringView mode, QString &result) { ask(code::A1, *this, mode, result); }
void TPrintPopravka::CoefR1(QStringView mode, QString &result) { ask(code::R1, *this, mode, result); }
// А2 has no row; asking А3 covers both, and its vector entry carries "А2=1;" as well.
void TPrintPopravka::CoefA2A3(QStringView mode, QString &result) { ask(code::A3, *this, mode, result); }
void TPrintPopravka::CoefA4(QStringView mode, QString &result) { ask(code::A4, *this, mode, result); }
void TPrintPopravka::CoefM2(QStringView mode, QString &result) { ask(code::M2, *this, mode, result); }
void TPrintPopravka::CoefM3(QStringView mode, QString &result) { ask(code::M3, *this, mode, result); }
void TPrintPopravka::CoefM4(QStringView mode, QString &result) { ask(code::M4, *this, mode, result); }
void TPrintPopravka::CoefR2(QStringView mode, QString &result) { ask(code::R2, *this, mode, result); }
void TPrintPopravka::CoefR0(QStringView mode, QString &result) { ask(code::R0, *this, mode, result); }
void TPrintPopravka::CoefR4(QStringView mode, QString &result) { ask(code::R4, *this, mode, result); }
void TPrintPopravka::CoefR5(QStringView mode, QString &result) { ask(code::R5, *this, mode, result); }
void TPrintPopravka::CoefM5(QStringView mode, QString &result) { ask(code::M5, *this, mode, result); }
void TPrintPopravka::CoefR6(QStringView mode, QString &result) { ask(code::R6, *this, mode, result); }
void TPrintPopravka::CoefR7(QStringView mode, QString &result) { ask(code::R7, *this, mode, result); }
void TPrintPopravka::CoefR8(QStringView mode, QString &result) { ask(code::R8, *this, mode, result); }
void TPrintPopravka::CoefR9(QStringView mode, QString &result) { ask(code::R9, *this, mode, result); }
void TPrintPopravka::CoefZ0(QStringView mode, QString &result) { ask(code::Z0, *this, mode, result); }
void TPrintPopravka::CoefZ1(QStringView mode, QString &result) { ask(code::Z1, *this, mode, result); }
void TPrintPopravka::CoefZ4(QStringView mode, QString &result) { ask(code::Z4, *this, mode, result); }
void TPrintPopravka::CoefZ2(QStringView mode, QString &result) { ask(code::Z2, *this, mode, result); }

// ---- vector ----

QString TPrintPopravka::BuildVector()
{
    // Example: a 3-year-old car in a city of size "2" gives "А5=1;Э=1;Д=1;М2=2;". Д is "1" because
    // setInCity switched roads I-III on.
    QString vector;
    for (const Row &row : kCatalogue) {
        QString result;
        answer(row, *this, Mode::Vector, result);
        vector += result;
    }
    return vector;
}

int TPrintPopravka::TotalPercent()
{
    // For the same answers the total is 0 (А5 "1") + 10 (М2 "2") = 10.
    int total = 0;
    for (const Row &row : kCatalogue) {
        QString percent = kZero; // left so by the codes without a percentage
        answer(row, *this, Mode::Percent, percent);
        total += platform::strToInt(percent);
    }
    return total;
}

// Index 0 ties this method to А5's place at the head of the table. AgePercent() + AnswersPercent()
// equals TotalPercent(), since both start each row at "0".
int TPrintPopravka::AgePercent() const
{
    return percentOf(kCatalogue[0], *this); // А5 leads the vector
}

int TPrintPopravka::AnswersPercent() const
{
    int total = 0;
    // Starts after the first row, leaving А5 to AgePercent.
    for (auto row = std::next(std::begin(kCatalogue)); row != std::end(kCatalogue); ++row)
        total += percentOf(*row, *this);
    return total;
}

void TPrintPopravka::ParseVector(const QString &vector)
{
    // Table order matters here: З0 sets Winter before З1 and З4 are read under it. The
    // number-chosen flags of Э and Д can only be switched on, so flags set before stay on.
    for (const Row &row : kCatalogue)
        if (row.read)
            row.read(*this, row.code, vector);
}

QString TPrintPopravka::VectorValue(QStringView code, QStringView vector)
{
    // The first occurrence of the code counts, and "=" is searched from there. For "А5=2;Э=1;"
    // with Э: at is 5, "=" is at 6, start is 7, the semicolon is at 8 and the value is "1".
    const qsizetype at = vector.indexOf(code);
    if (at < 0)
        return kZero;
    const qsizetype eq = vector.indexOf(QLatin1Char('='), at);
    // A code with no "=" after it, or with "=" as the last character, gives "0".
    if (eq < 0)
        return kZero;
    const qsizetype start = eq + 1;
    if (start >= vector.size())
        return kZero;
    // The first character after "=" always belongs to the value.
    const qsizetype semicolon = vector.indexOf(QLatin1Char(';'), start + 1);
    // Without a later semicolon the value runs to the end of the vector.
    const QStringView value = semicolon < 0 ? vector.mid(start) : vector.mid(start, semicolon - start);
    return value.isEmpty() ? kZero : value.toString();
}

} // namespace fuel
