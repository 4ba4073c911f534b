#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Report;
}

namespace desk {

// A function of the program as it is made known to a report.
struct ReportFunctionEntry {
    QString declaration; // read by the report engine as it stands, runs of blanks included
    QString category;
    QString description;
};

// The registration tables, in the order of registration: the seven functions of the
// waybill page's report and the five of the analysis window's report.
QList<ReportFunctionEntry> waybillReportFunctions();
QList<ReportFunctionEntry> analysisReportFunctions();

// Register the functions of the table on a report; registering again is harmless. The
// waybill page does it after loading the waybill template, before every print of
// waybills; the analysis window once, when it is created (the functions stay through
// every template loaded later). The answering handler is installed by the window:
//   report->setOnUserFunction(desk::frxReport1UserFunction);
void registerWaybillReportFunctions(platform::Report *report);
void registerAnalysisReportFunctions(platform::Report *report);

// Handlers of the two reports: the function's name in upper case and the argument
// values in declaration order (numbers, Booleans, texts, dates as day numbers). Each
// argument is converted to its parameter's type; a value that cannot be converted
// (a text that is no number, ...) throws platform::ConversionError, which the report
// engine reports as a script error. A name not answered gives an empty (invalid) value.
// The waybill report's handler answers all seven names; the analysis report's handler
// answers its five and gives an empty value for IS_USE_GAZ and TRANSLATE_PROGREV_KONDITS.
// IS_USE_GAZ may ask the gas question in the data module's skinned box.
QVariant frxReport1UserFunction(const QString &name, const QVariantList &args);
QVariant frxReport2UserFunction(const QString &name, const QVariantList &args);

// The month in words (genitive) and the year: "марта  2008 года" (two blanks before the
// year); with day_ok the day goes in front: "5 марта  2008 года".
QString MyMonth_propis(bool day_ok, const QDate &Present);

// Whole days between two day numbers (time of day as the fraction), in either order.
int MyDaysBetween(double ANow, double AThen);

// The nearest multiple of 10^ADigit, an exact half going to the even neighbour:
// RoundTo(1.236, -2) = 1.24, RoundTo(25, 1) = 20.
double RoundTo(double AValue, int ADigit);

// Sets the number of decimals of the numeric text boxes of a loaded template from
// [Печать] "Точность" of the settings file (0 to 4, default 2; another value read from
// a hand-edited file gives the default too): each numeric box gets "%2.<n>f", in the
// report's object order; then every text box whose name contains `fragment` (letter
// case counts) gets "%2.0f", whatever its kind.
void ApplyPrintPrecision(platform::Report *report, const QString &fragment);

} // namespace desk
