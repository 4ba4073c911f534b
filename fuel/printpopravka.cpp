#include "printpopravka.h"

#include "platform/system/numfmt.h"

#include <cmath>
#include <optional>

namespace fuel {
namespace {

// Explanation paragraphs of the catalogue.
constexpr QStringView kA5_1 = u"    Для автомобилей, находящихся в эксплуатации более 5 лет, с общим пробегом более 100 тыс.км., норма расхода топлива может увеличиться до 5%.";
constexpr QStringView kA5_2 = u"    Для автомобилей, находящихся в эксплуатации более 8 лет, с общим пробегом более 150 тыс.км., норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kA1 = u"    При обкатке новых автомобилей и автомобилей вышедших из капитального ремонта, (пробег определяется производителем техники), норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kR1_1 = u"    При централизованном перегоне автомобилей своим ходом в одиночном состоянии или колонной, норма расхода топлива может увеличиться до 10%.";
constexpr QStringView kR1_2 = u"    При перегоне - буксировке автомобилей в спаренном состоянии, норма расхода топлива может увеличиться до 15%.";
constexpr QStringView kR1_3 = u"    При перегоне - буксировке автомобилей в строенном состоянии, норма расхода топлива может увеличиться до 20%.";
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
constexpr QStringView kZ1 = u"    При работе автотранспорта в зимнее время года норма расхода топлива может увеличиться до  ";
constexpr QStringView kZ4 = u"    В зимнее/холодное время года на стоянках, при необходимости пуска и прогрева двигателя, а также в ожидании пассажиров, норм. расход топлива устанавливается из расчета: за 1 час стоянки (простоя) с работающим двигателем до 10 проц. от базовой нормы => ";
constexpr QStringView kZ2 = u"    При простоях под погрузкой / разгрузкой в пунктах, где запрещается выключать двигатель, а также в других случаях вынужденного простоя с включенным двигателем расход топлива устанавливается из расчета: за 1 час простоя до 10 проц. от базовой нормы => ";

enum class Mode { Vector, Percent, Explain, Read };

Mode modeOf(QStringView mode)
{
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
    return !v.isEmpty() && v != QLatin1String("0");
}

QString itemText(const QString &v)
{
    return (v == QLatin1String("-1") || v == QLatin1String("0")) ? QStringLiteral("0") : v;
}

QString entry(QStringView code, const QString &value)
{
    return code.toString() + QLatin1Char('=') + value + QLatin1Char(';');
}

// A flag value of a vector: "1" on, "0" (or absent) off.
bool vectorFlag(const QString &value)
{
    return platform::strToInt(value) != 0;
}

struct Choice {
    const char *value;
    QStringView text;
};

// The text that belongs to an item value, empty for a value not listed.
QString pick(const QString &value, std::initializer_list<Choice> choices)
{
    for (const Choice &c : choices)
        if (value == QLatin1String(c.value))
            return c.text.toString();
    return QString();
}

QString hoursParagraph(QStringView text, const QString &hours)
{
    return text.toString() + hours + QStringLiteral(" час. простоя = ")
        + platform::formatGeneral(platform::strToFloat(hours) * 10) + QStringLiteral(" %");
}

// The answer of a coefficient method in one of the three asking modes. A code without
// a percentage passes no percent and leaves the result alone in that mode; so does a
// code without a paragraph.
void answer(Mode mode, QString &result, const QString &vectorEntry, std::optional<QString> percent,
            std::optional<QString> paragraph)
{
    switch (mode) {
    case Mode::Vector:
        result = vectorEntry;
        break;
    case Mode::Percent:
        if (percent)
            result = *percent;
        break;
    case Mode::Explain:
        if (paragraph)
            result = *paragraph;
        break;
    case Mode::Read:
        break;
    }
}

const QString kNone;
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");

} // namespace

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
    m_loadingHours = v.trimmed().isEmpty() ? kZero : v;
}

void TPrintPopravka::setInCity(bool v)
{
    m_inCity = v;
    m_roads1_3 = true;
}

void TPrintPopravka::setInSuburb(bool v)
{
    m_inSuburb = v;
    m_roads1_3 = true;
}

int TPrintPopravka::carAgeYears() const
{
    const QDate zero(1899, 12, 30);
    if (!m_manufactureDate.isValid() || m_manufactureDate == zero)
        return -1;
    const QDate waybill = m_waybillDate.isValid() ? m_waybillDate : zero;
    const qint64 days = std::abs(waybill.toJulianDay() - m_manufactureDate.toJulianDay());
    return int(std::trunc(double(days) / 365.25));
}

// ---- coefficient methods ----

void TPrintPopravka::CoefA5(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read)
        return; // computed from the dates and the mileage, never read
    QString e, percent = kZero, paragraph;
    const int years = carAgeYears();
    if (years >= 0 && years <= 4) {
        e = entry(code::A5, QStringLiteral("1"));
    } else if (years >= 5 && years <= 7) {
        if (m_mileage > 100000) {
            e = entry(code::A5, QStringLiteral("2"));
            percent = QStringLiteral("5");
            paragraph = kA5_1.toString();
        }
    } else if (years >= 8 && years <= 40) {
        if (m_mileage > 150000) {
            e = entry(code::A5, QStringLiteral("3"));
            percent = QStringLiteral("10");
            paragraph = kA5_2.toString();
        } else if (m_mileage > 100000) {
            e = entry(code::A5, QStringLiteral("2"));
            percent = QStringLiteral("5");
            paragraph = kA5_1.toString();
        }
    }
    answer(m, result, e, percent, paragraph);
}

void TPrintPopravka::CoefE(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        switch (platform::strToInt(VectorValue(code::E, mode))) {
        case 1:
            setInCity(true);
            break;
        case 2:
            setInSuburb(true);
            break;
        case 3:
            setOutsideTowns(true);
            break;
        default:
            break;
        }
        return;
    }
    QString e;
    if (m_inCity)
        e = entry(code::E, QStringLiteral("1"));
    if (m_inSuburb)
        e = entry(code::E, QStringLiteral("2"));
    if (m_outsideTowns)
        e = entry(code::E, QStringLiteral("3"));
    answer(m, result, e, std::nullopt, std::nullopt);
}

void TPrintPopravka::CoefD(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        switch (platform::strToInt(VectorValue(code::D, mode))) {
        case 1:
            setRoads1_3(true);
            break;
        case 2:
            setRoads4_5(true);
            break;
        default:
            break;
        }
        return;
    }
    QString e;
    if (m_roads1_3)
        e = entry(code::D, QStringLiteral("1"));
    if (m_roads4_5)
        e = entry(code::D, QStringLiteral("2"));
    answer(m, result, e, std::nullopt, std::nullopt);
}

void TPrintPopravka::CoefA1(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setRunIn(vectorFlag(VectorValue(code::A1, mode)));
        return;
    }
    const bool on = m_runIn;
    answer(m, result, on ? entry(code::A1, kOne) : kNone, on ? QStringLiteral("10") : kZero,
           on ? kA1.toString() : kNone);
}

void TPrintPopravka::CoefR1(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setCarTransfer(VectorValue(code::R1, mode));
        return;
    }
    const QString &v = m_carTransfer;
    const bool on = !m_runIn && isSet(v);
    if (!on) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R1, v), pick(v, {{"1", u"10"}, {"2", u"15"}, {"3", u"20"}}),
           pick(v, {{"1", kR1_1}, {"2", kR1_2}, {"3", kR1_3}}));
}

void TPrintPopravka::CoefA2A3(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setParkedAirCon(vectorFlag(VectorValue(code::A2, mode)));
        if (m_parkedAirCon)
            setParkedAirConHours(VectorValue(code::A3, mode));
        return;
    }
    const QString &hours = m_parkedAirConHours;
    const bool on = m_parkedAirCon && isSet(hours);
    if (!on) {
        answer(m, result, kNone, std::nullopt, kNone);
        return;
    }
    const QString e = entry(code::A2, kOne) + entry(code::A3, hours);
    if (m == Mode::Explain)
        result = hoursParagraph(kA2, hours);
    else
        answer(m, result, e, std::nullopt, std::nullopt);
}

void TPrintPopravka::CoefA4(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setMovingAirCon(vectorFlag(VectorValue(code::A4, mode)));
        return;
    }
    const bool on = m_movingAirCon;
    answer(m, result, on ? entry(code::A4, kOne) : kNone, on ? QStringLiteral("7") : kZero,
           on ? kA4.toString() : kNone);
}

void TPrintPopravka::CoefM2(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setCitySize(VectorValue(code::M2, mode));
        return;
    }
    const QString &v = m_citySize;
    if (!(m_inCity && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::M2, v),
           pick(v, {{"1", u"5"}, {"2", u"10"}, {"3", u"15"}, {"4", u"20"}, {"5", u"25"}}),
           pick(v, {{"1", kM2_1}, {"2", kM2_2}, {"3", kM2_3}, {"4", kM2_4}, {"5", kM2_5}}));
}

void TPrintPopravka::CoefM3(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setAltitude(VectorValue(code::M3, mode));
        return;
    }
    const QString &v = m_altitude;
    if (!(!m_roads4_5 && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::M3, v),
           pick(v, {{"1", u"0"}, {"2", u"5"}, {"3", u"10"}, {"4", u"15"}, {"5", u"20"}}),
           pick(v, {{"2", kM3_2}, {"3", kM3_3}, {"4", kM3_4}, {"5", kM3_5}}));
}

void TPrintPopravka::CoefM4(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setWindingRoads(vectorFlag(VectorValue(code::M4, mode)));
        return;
    }
    if (!(m_outsideTowns && m_windingRoads)) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::M4, kOne), m_roads4_5 ? QStringLiteral("30") : QStringLiteral("10"),
           (m_roads4_5 ? kM4_45 : kM4_13).toString());
}

void TPrintPopravka::CoefR2(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setFrequentStops(vectorFlag(VectorValue(code::R2, mode)));
        return;
    }
    const bool on = m_frequentStops;
    answer(m, result, on ? entry(code::R2, kOne) : kNone, on ? QStringLiteral("10") : kZero,
           on ? kR2.toString() : kNone);
}

void TPrintPopravka::CoefR0(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setLowSpeedMode(VectorValue(code::R0, mode));
        return;
    }
    const QString &v = m_lowSpeedMode;
    if (!isSet(v)) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R0, v), pick(v, {{"1", u"35"}, {"2", u"15"}}),
           pick(v, {{"1", kR0_1}, {"2", kR0_2}}));
}

void TPrintPopravka::CoefR4(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setSpecialVehicle(vectorFlag(VectorValue(code::R4, mode)));
        return;
    }
    const bool on = m_specialVehicle;
    answer(m, result, on ? entry(code::R4, kOne) : kNone, on ? QStringLiteral("20") : kZero,
           on ? kR4.toString() : kNone);
}

void TPrintPopravka::CoefR5(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setTrainingDrive(VectorValue(code::R5, mode));
        return;
    }
    const QString &v = m_trainingDrive;
    if (!(!m_outsideTowns && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R5, v), pick(v, {{"1", u"20"}, {"2", u"40"}}),
           pick(v, {{"1", kR5_1}, {"2", kR5_2}}));
}

void TPrintPopravka::CoefM5(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setPlainTerrain(vectorFlag(VectorValue(code::M5, mode)));
        return;
    }
    const bool on = m_plainTerrain && m_altitude == QLatin1String("1") && m_roads1_3 && m_outsideTowns;
    answer(m, result, on ? entry(code::M5, kOne) : kNone, on ? QStringLiteral("-15") : kZero,
           on ? kM5.toString() : kNone);
}

void TPrintPopravka::CoefR6(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setExtreme1_3(VectorValue(code::R6, mode));
        return;
    }
    const QString &v = m_extreme1_3;
    if (!(!m_inCity && !m_roads4_5 && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R6, v), QStringLiteral("35"),
           pick(v, {{"1", kR6_1}, {"2", kR6_2}, {"3", kR6_3}, {"4", kR6_4}}));
}

void TPrintPopravka::CoefR7(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setExtreme4_5(VectorValue(code::R7, mode));
        return;
    }
    const QString &v = m_extreme4_5;
    if (!(m_outsideTowns && m_roads4_5 && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R7, v), QStringLiteral("50"),
           pick(v, {{"1", kR7_1}, {"2", kR7_2}, {"3", kR7_3}, {"4", kR7_4}}));
}

void TPrintPopravka::CoefR8(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setEmptyOffRoad(VectorValue(code::R8, mode));
        return;
    }
    const QString &v = m_emptyOffRoad;
    if (!(m_outsideTowns && m_roads4_5 && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R8, v), QStringLiteral("20"),
           pick(v, {{"1", kR8_1}, {"2", kR8_2}, {"3", kR8_3}}));
}

void TPrintPopravka::CoefR9(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setLoadedOffRoad(VectorValue(code::R9, mode));
        return;
    }
    const QString &v = m_loadedOffRoad;
    if (!(m_outsideTowns && m_roads4_5 && isSet(v))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::R9, v), QStringLiteral("40"),
           pick(v, {{"1", kR9_1}, {"2", kR9_2}, {"3", kR9_3}}));
}

void TPrintPopravka::CoefZ0(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setWinter(vectorFlag(VectorValue(code::Z0, mode)));
        return;
    }
    answer(m, result, m_winter ? entry(code::Z0, kOne) : kNone, std::nullopt, std::nullopt);
}

void TPrintPopravka::CoefZ1(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        if (m_winter)
            setWinterSurcharge(VectorValue(code::Z1, mode));
        return;
    }
    const QString &v = m_winterSurcharge;
    if (!(m_winter && isSet(v.trimmed()))) {
        answer(m, result, kNone, kZero, kNone);
        return;
    }
    answer(m, result, entry(code::Z1, v), v, kZ1.toString() + v + QLatin1Char('%'));
}

void TPrintPopravka::CoefZ4(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        if (m_winter)
            setWarmUpHours(VectorValue(code::Z4, mode));
        return;
    }
    const QString &hours = m_warmUpHours;
    if (!(m_winter && isSet(hours))) {
        answer(m, result, kNone, std::nullopt, kNone);
        return;
    }
    if (m == Mode::Explain)
        result = hoursParagraph(kZ4, hours);
    else
        answer(m, result, entry(code::Z4, hours), std::nullopt, std::nullopt);
}

void TPrintPopravka::CoefZ2(QStringView mode, QString &result)
{
    const Mode m = modeOf(mode);
    if (m == Mode::Read) {
        setLoadingHours(VectorValue(code::Z2, mode));
        return;
    }
    const QString &hours = m_loadingHours;
    if (!isSet(hours)) {
        answer(m, result, kNone, std::nullopt, kNone);
        return;
    }
    if (m == Mode::Explain)
        result = hoursParagraph(kZ2, hours);
    else
        answer(m, result, entry(code::Z2, hours), std::nullopt, std::nullopt);
}

// ---- vector ----

const std::array<TPrintPopravka::Method, 23> &TPrintPopravka::methods()
{
    static const std::array<Method, 23> list = {
        &TPrintPopravka::CoefA5, &TPrintPopravka::CoefE,  &TPrintPopravka::CoefD,
        &TPrintPopravka::CoefA1, &TPrintPopravka::CoefR1, &TPrintPopravka::CoefA2A3,
        &TPrintPopravka::CoefA4, &TPrintPopravka::CoefM2, &TPrintPopravka::CoefM3,
        &TPrintPopravka::CoefM4, &TPrintPopravka::CoefR2, &TPrintPopravka::CoefR0,
        &TPrintPopravka::CoefR4, &TPrintPopravka::CoefR5, &TPrintPopravka::CoefM5,
        &TPrintPopravka::CoefR6, &TPrintPopravka::CoefR7, &TPrintPopravka::CoefR8,
        &TPrintPopravka::CoefR9, &TPrintPopravka::CoefZ0, &TPrintPopravka::CoefZ1,
        &TPrintPopravka::CoefZ4, &TPrintPopravka::CoefZ2,
    };
    return list;
}

QString TPrintPopravka::BuildVector()
{
    QString vector;
    for (const Method method : methods()) {
        QString result;
        (this->*method)(kModeVector, result);
        vector += result;
    }
    return vector;
}

int TPrintPopravka::TotalPercent()
{
    static const std::array<Method, 17> withPercent = {
        &TPrintPopravka::CoefA5, &TPrintPopravka::CoefA1, &TPrintPopravka::CoefR1,
        &TPrintPopravka::CoefA4, &TPrintPopravka::CoefM2, &TPrintPopravka::CoefM3,
        &TPrintPopravka::CoefM4, &TPrintPopravka::CoefR2, &TPrintPopravka::CoefR0,
        &TPrintPopravka::CoefR4, &TPrintPopravka::CoefR5, &TPrintPopravka::CoefM5,
        &TPrintPopravka::CoefR6, &TPrintPopravka::CoefR7, &TPrintPopravka::CoefR8,
        &TPrintPopravka::CoefR9, &TPrintPopravka::CoefZ1,
    };
    int total = 0;
    for (const Method method : withPercent) {
        QString result;
        (this->*method)(kModePercent, result);
        total += platform::strToInt(result);
    }
    return total;
}

void TPrintPopravka::ParseVector(const QString &vector)
{
    for (const Method method : methods()) {
        QString unused;
        (this->*method)(vector, unused);
    }
}

QString TPrintPopravka::VectorValue(QStringView code, QStringView vector)
{
    const qsizetype at = vector.indexOf(code);
    if (at < 0)
        return kZero;
    const qsizetype eq = vector.indexOf(QLatin1Char('='), at);
    if (eq < 0)
        return kZero;
    const qsizetype start = eq + 1;
    if (start >= vector.size())
        return kZero;
    // The first character after "=" always belongs to the value.
    const qsizetype semicolon = vector.indexOf(QLatin1Char(';'), start + 1);
    const QStringView value = semicolon < 0 ? vector.mid(start) : vector.mid(start, semicolon - start);
    return value.isEmpty() ? kZero : value.toString();
}

} // namespace fuel
