/*
 * Supplies the extra functions that the waybill and analysis reports can call. It holds tables of
 * declaration, category and description for registering them with a report, and two dispatchers
 * that turn a called name and its loosely typed arguments into a call. Each argument goes through
 * the to… converters, which read an undefined or missing value as zero, false, empty text or the
 * zero date, and throw ConversionError for a type they cannot take. The waybill report gets seven
 * functions and the analysis report five, and each dispatcher answers the names its own list
 * registers. Three of the functions are defined here, together with the step that sets the number
 * formats of a report's memos from the precision setting.
 */
#include "desk/reportfunctions.h"

#include "data/dm.h"
#include "data/settings.h"
#include "fuel/reportfunctions.h"
#include "fuel/rounding.h"
#include "platform/report/displayformat.h"
#include "platform/report/report.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>
#include <cmath>

namespace desk {
namespace {

// --- registration table -------------------------------------------------------

const QString kCatDates = QStringLiteral("Даты прописью");
// The categories and descriptions are shared by both tables, so a function appears under the same
// category and description in either report.
const QString kCatDays = QStringLiteral("Число дней");
const QString kCatRound = QStringLiteral("Округление");
const QString kCatGas = QStringLiteral("Что использовать газ или бензин ?");
const QString kCatNorm = QStringLiteral("Нормативный расход топлива");
const QString kCatNotes = QStringLiteral("Пояснение о затратах топлива на прогрев и работу кондиционера");

const QString kDescMonth = QStringLiteral("Функция MyMonth_propis возвращает месяц прописью");
const QString kDescDays = QStringLiteral("Функция MyDaysBetween возвращает число дней между указанными датами");
const QString kDescRound = QStringLiteral("Функция RoundTo производит округление значения с заданной точностью");
const QString kDescGas = QStringLiteral(
    "Функция Is_Use_Gas определяет что использовать газ, или бензин, исходя из остатков топлива в баке");
const QString kDescBenzin = QStringLiteral(
    "Функция Report_NormRasx_Benzin вычисляет нормативный расход топлива с учетом поправочных коэффициентов");
const QString kDescGaz = QStringLiteral(
    "Функция Report_NormRasx_Gaz вычисляет нормативный расход топлива с учетом поправочных коэффициентов");
const QString kDescNotes = QStringLiteral("Функция Translate_Progrev_Kondits выводит в путевой лист пояснение о "
                                          "затратах топлива на прогрев и работу кондиционера");

// The two norm declarations differ only in their names; both list the twelve parameters in the
// order callNorm converts them.
const QString kDeclBenzin = QStringLiteral(
    "Function Report_NormRasx_Benzin(mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;"
    "myPopravka       : Boolean; myKoeff             : Real   ;myVector         : String ; "
    "myNorma_Benzin      : Real   ;myNorma_Gaz      : Real   ; myFlag_Gaz          : Boolean;"
    "date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel_Vidano    : Real   ; "
    "myOstatok_Fuel_viezd: Real      ) : Real;");
const QString kDeclGaz = QStringLiteral(
    "Function Report_NormRasx_Gaz   (mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;"
    "myPopravka       : Boolean; myKoeff             : Real   ;myVector         : String ; "
    "myNorma_Benzin      : Real   ;myNorma_Gaz      : Real   ; myFlag_Gaz          : Boolean;"
    "date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel_Vidano    : Real   ; "
    "myOstatok_Fuel_viezd: Real      ) : Real;");

// --- argument conversion ------------------------------------------------------

bool isNumber(const QVariant &v)
{
    // Only these six types count as numbers; a bool, or a text holding digits, takes its own
    // branch in each converter.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void cannotConvert(const QVariant &v, const QString &type)
{
    // The message quotes the value as text and names the target type in the scripts' terms, such
    // as Real or Integer.
    throw platform::ConversionError(
        QStringLiteral("Значение '%1' не преобразуется в тип %2").arg(v.toString(), type));
}

// An undefined value reads as 0, false, the empty text or the zero date.
double toReal(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double) // what the scripts pass for numbers
        return *static_cast<const double *>(v.constData());
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
        return platform::strToFloat(v.toString());
    // A date becomes its day number, so a date passed where a Real is declared arrives as that
    // count.
    case QMetaType::QDate:
        return platform::dayNumber(v.toDate());
    case QMetaType::QDateTime:
        return platform::dayNumber(v.toDateTime());
    default:
        // Any other type, such as a list, throws instead of reading as 0.
        cannotConvert(v, QStringLiteral("Real"));
    }
}

// A fraction goes to the nearest whole number, an exact half to the even one.
int toInteger(const QVariant &v)
{
    // Under the default rounding mode 2.5 gives 2, 3.5 gives 4 and −1.5 gives −2; a value outside
    // int's range, or NaN, fails the test below and throws.
    const double r = std::nearbyint(toReal(v));
    if (!(r >= double(INT_MIN) && r <= double(INT_MAX)))
        cannotConvert(v, QStringLiteral("Integer"));
    return int(r);
}

bool toBoolean(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return *static_cast<const bool *>(v.constData());
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    // '  TRUE ' gives true; otherwise text that reads as a number is true unless it is zero, so
    // '0' gives false, and text such as 'yes' throws.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double number = 0;
        if (platform::tryStrToFloat(text, &number))
            return number != 0;
    }
    // Dates and other non-numeric types end here and throw, even though toReal would take a date.
    cannotConvert(v, QStringLiteral("Boolean"));
}

QString toText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    if (!v.isValid() || v.isNull())
        return QString();
    // Every numeric type, integers included, goes through the formatter for doubles.
    if (isNumber(v))
        return platform::formatGeneral(v.toDouble());
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        // Capitalised True or False, which toBoolean reads back because it ignores case.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return platform::shortDateText(v.toDate());
    case QMetaType::QDateTime:
        // A date-time is written as the text of its day number, not as a short date like a plain
        // date.
        return platform::dayNumberText(platform::dayNumber(v.toDateTime()));
    default:
        cannotConvert(v, QStringLiteral("String"));
    }
}

// Dates cross as day numbers; a text is read as a short date.
QDate toDate(const QVariant &v)
{
    // Text goes to strToDate as it is; every other type goes through toReal to a day number.
    if (v.typeId() == QMetaType::QString)
        return platform::strToDate(v.toString());
    const double day = toReal(v);
    if (!(std::fabs(day) < 1e8)) // beyond any calendar date; also NaN
        cannotConvert(v, QStringLiteral("TDateTime"));
    return platform::dateFromDayNumber(day);
}

// --- dispatch -----------------------------------------------------------------

fuel::SkinObjects dataModuleSkin()
{
    // Without the data module, Is_Use_Gaz gets empty skin objects instead of pointers into it.
    if (!data::DM)
        return {};
    return {&data::DM->bsSkinMessage1, &data::DM->bsSkinData1, QCoreApplication::instance()};
}

using NormFunction = double (*)(double, double, bool, double, const QString &, double, double, bool,
                                const QDate &, const QDate &, double, double);

// A static empty value lets arg return a reference for a missing argument, so a call with too few
// arguments reads the rest as undefined instead of failing.
const QVariant kNoArgument;

// The argument at i, or an empty value past the end.
const QVariant &arg(const QVariantList &a, qsizetype i)
{
    // Example: a call with two arguments, asked for index 3, gets kNoArgument, which toReal reads
    // as 0.
    return i < a.size() ? a.at(i) : kNoArgument;
}

double callNorm(NormFunction f, const QVariantList &a)
{
    // Converted by position: indices 2 and 7 as Boolean, 4 as text, 8 and 9 as dates, all the
    // others as Real.
    return f(toReal(arg(a, 0)), toReal(arg(a, 1)), toBoolean(arg(a, 2)), toReal(arg(a, 3)), toText(arg(a, 4)),
             toReal(arg(a, 5)), toReal(arg(a, 6)), toBoolean(arg(a, 7)), toDate(arg(a, 8)), toDate(arg(a, 9)),
             toReal(arg(a, 10)), toReal(arg(a, 11)));
}

// Answers the five functions both reports know; an empty value for any other name.
QVariant dispatchCommon(const QString &name, const QVariantList &a)
{
    // Names are compared case-sensitively against upper-case text, so the caller must pass them
    // upper-cased; 'RoundTo' as written would fall through to the empty value.
    if (name == QLatin1String("MYMONTH_PROPIS"))
        return MyMonth_propis(toBoolean(arg(a, 0)), toDate(arg(a, 1)));
    if (name == QLatin1String("MYDAYSBETWEEN"))
        return MyDaysBetween(toReal(arg(a, 0)), toReal(arg(a, 1)));
    if (name == QLatin1String("ROUNDTO"))
        return RoundTo(toReal(arg(a, 0)), toInteger(arg(a, 1)));
    if (name == QLatin1String("REPORT_NORMRASX_BENZIN"))
        return callNorm(&fuel::Report_NormRasx_Benzin, a);
    if (name == QLatin1String("REPORT_NORMRASX_GAZ"))
        return callNorm(&fuel::Report_NormRasx_Gaz, a);
    // An unknown name gives an invalid QVariant rather than an error.
    return QVariant();
}

void registerAll(platform::Report *report, const QList<ReportFunctionEntry> &entries)
{
    // Entries go to the report in list order.
    for (const ReportFunctionEntry &e : entries)
        report->addFunction(e.declaration, e.category, e.description);
}

} // namespace

QList<ReportFunctionEntry> waybillReportFunctions()
{
    // Seven entries: the five both reports share, plus Is_Use_Gaz and Translate_Progrev_Kondits,
    // which only frxReport1UserFunction answers.
    return {
        {QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime       ): String ;"),
         kCatDates, kDescMonth},
        {QStringLiteral("Function MyDaysBetween(const ANow, AThen: TDateTime               ): Integer;"),
         kCatDays, kDescDays},
        {QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer      ): Double ;"),
         kCatRound, kDescRound},
        {QStringLiteral("Function Is_Use_Gaz( Fuel_ost_Gaz       : Real    ;  Fuel_Vidano_Gaz    : Real    ;  "
                        "Fuel_ost_Benzin    : Real    ;  Fuel_Vidano_Benzin : Real    ;  "
                        "Flag_Gaz           : Boolean ) : Boolean;"),
         kCatGas, kDescGas},
        {kDeclBenzin, kCatNorm, kDescBenzin},
        {kDeclGaz, kCatNorm, kDescGaz},
        {QStringLiteral("function Translate_Progrev_Kondits(myPopravka    : Boolean;                              "
                        ";myPoprav_kf   : Real; myVector : String   ) : String; "),
         kCatNotes, kDescNotes},
    };
}

QList<ReportFunctionEntry> analysisReportFunctions()
{
    // The same five that dispatchCommon answers, which are the only names frxReport2UserFunction
    // handles.
    return {
        {QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime ): String"), kCatDates,
         kDescMonth},
        {QStringLiteral("Function MyDaysBetween (const ANow, AThen: TDateTime        ): Integer;"), kCatDays,
         kDescDays},
        {QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer): Double ;"), kCatRound,
         kDescRound},
        {kDeclBenzin, kCatNorm, kDescBenzin},
        {kDeclGaz, kCatNorm, kDescGaz},
    };
}

void registerWaybillReportFunctions(platform::Report *report)
{
    registerAll(report, waybillReportFunctions());
}

void registerAnalysisReportFunctions(platform::Report *report)
{
    registerAll(report, analysisReportFunctions());
}

QVariant frxReport1UserFunction(const QString &name, const QVariantList &args)
{
    // The two waybill-only names are tried first and everything else falls to the shared five;
    // Is_Use_Gaz also gets the data module's skin objects.
    if (name == QLatin1String("IS_USE_GAZ"))
        return fuel::Is_Use_Gaz(toReal(arg(args, 0)), toReal(arg(args, 1)), toReal(arg(args, 2)),
                                toReal(arg(args, 3)), toBoolean(arg(args, 4)), dataModuleSkin());
    if (name == QLatin1String("TRANSLATE_PROGREV_KONDITS"))
        return fuel::Translate_Progrev_Kondits(toBoolean(arg(args, 0)), toReal(arg(args, 1)),
                                               toText(arg(args, 2)));
    return dispatchCommon(name, args);
}

QVariant frxReport2UserFunction(const QString &name, const QVariantList &args)
{
    return dispatchCommon(name, args);
}

QString MyMonth_propis(bool day_ok, const QDate &Present)
{
    // An invalid date throws here, before month() − 1 can index the table.
    if (!Present.isValid())
        throw platform::ConversionError(QStringLiteral("Неправильная дата"));
    static const char16_t *const months[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                             u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
    // For day 5 of the third month of year Y this gives 'марта  Y года', with two spaces before
    // the year; with day_ok it gives '5 марта  Y года'.
    const QString text = QString::fromUtf16(months[Present.month() - 1]) + QStringLiteral("  ")
        + QString::number(Present.year()) + QStringLiteral(" года");
    if (!day_ok)
        return text;
    return QString::number(Present.day()) + QLatin1Char(' ') + text;
}

int MyDaysBetween(double ANow, double AThen)
{
    // Half a millisecond keeps a difference of whole days that the day numbers' binary
    // fractions left a hair short from losing a day.
    constexpr double kHalfMs = 0.5 / 86400000.0;
    // Example: 3.0 and 1.0 give 2 in either order; a difference of 1.9999999999, less than half a
    // millisecond short, still gives 2; 1.75 gives 1.
    const double days = std::trunc(std::fabs(ANow - AThen) + kHalfMs);
    // A difference at or past INT_MAX days, and NaN, return INT_MAX instead of overflowing the
    // cast.
    return days < double(INT_MAX) ? int(days) : INT_MAX;
}

double RoundTo(double AValue, int ADigit)
{
    // Beyond this the step is already 0 or infinite in double.
    return fuel::roundToDigit(AValue, std::clamp(ADigit, -400, 400));
}

void ApplyPrintPrecision(platform::Report *report, const QString &fragment)
{
    // The settings file is re-read on each call, so a changed precision applies to the next report
    // this runs on.
    const platform::IniFile ini(platform::settingsFilePath());
    int precision = data::readSetting(ini, data::settings::Precision);
    // A stored precision outside 0..4, such as 7, falls back to the setting's default.
    if (precision < 0 || precision > 4)
        precision = data::settings::Precision.def;
    // With precision 2 this is '%2.2f'.
    const QString numeric = QStringLiteral("%2.") + QString::number(precision) + QLatin1Char('f');
    const QString whole = QStringLiteral("%2.0f");

    for (platform::ReportComponent *c : report->allObjects()) {
        // Only memos are handled, and the cast below relies on this check.
        if (c->kind() != platform::ReportComponent::Kind::Memo)
            continue;
        platform::DisplayFormat &format = static_cast<platform::MemoView *>(c)->editDisplayFormat();
        if (format.kind == platform::DisplayFormat::Numeric)
            format.formatStr = numeric;
        // Checked after the numeric rule, so the whole-number format wins on a memo that matches
        // both, whatever its kind; an empty fragment matches every name, as QString::contains does
        // for an empty string.
        if (c->name().contains(fragment, Qt::CaseSensitive))
            format.formatStr = whole;
    }
}

} // namespace desk
