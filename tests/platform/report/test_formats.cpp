/*
 * Tests display formatting and template-script translation. Expected numbers use a comma as the
 * decimal separator and a non-breaking space between thousands. Most tests list their cases in a
 * table and check them in a loop, with SCOPED_TRACE naming the case that fails. One test checks
 * that the quick paths of formatPrintf and formatDateTimeMask write the same text as their General
 * counterparts over tens of thousands of generated values. The ScriptTranslation tests cover field
 * and system-name rewriting, the finding of top-level functions that are only ever called, the
 * handing of aggregate calls to a callback, and the splitting of text around bracketed
 * expressions.
 */
#include "platform/report/displayformat.h"
#include "platform/report/displayformat_p.h"
#include "platform/report/scripttranslate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace platform;

namespace {
// The thousands separator expected from "%n" and from "#,##0" masks, built once so that the
// expected texts can be concatenated around it.
const QString nbsp(QChar(0x00A0));
}

TEST(DisplayFormat, PrintfNumbers)
{
    // The format is a UTF-8 C string because some formats carry Cyrillic suffixes. Each case
    // converts it with fromUtf8 before the call.
    struct Case {
        const char *format;
        double value;
        QString text;
    };
    // Worked examples: "%d" takes a double and is expected to round it, so 7.6 gives "8". "%n"
    // groups thousands and keeps two decimals, so 1234567.891 gives "1 234 567,89" with
    // non-breaking spaces. "%-6.1f|" pads on the right to six characters before the literal bar.
    const Case cases[] = {
        {"%2.2f", 18, QStringLiteral("18,00")},
        {"%2.0f", 5, QStringLiteral(" 5")}, // at least two characters wide
        {"%2.0f", 2.5, QStringLiteral(" 3")}, // a half is rounded away from zero
        {"%2.1f", 0.25, QStringLiteral("0,3")},
        {"%2.2f", 1.005, QStringLiteral("1,00")}, // 1.005 is a little less than that
        {"%2.4f", 1.23456, QStringLiteral("1,2346")},
        {"%2.2f", -0.001, QStringLiteral("0,00")}, // no "-0,00"
        {"%2.2f", -20.7, QStringLiteral("-20,70")},
        {"%g", 20.7, QStringLiteral("20,7")},
        {"%g", 18, QStringLiteral("18")},
        {"%.3g", 3.14159, QStringLiteral("3,14")},
        {"%n", 1234567.891, QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")},
        {"%d", 7.6, QStringLiteral("8")},
        {"%.1f км", 12.25, QStringLiteral("12,3 км")},
        {"%-6.1f|", 1.5, QStringLiteral("1,5   |")},
        {"", 0.1 + 0.2, QStringLiteral("0,3")}, // no format: the general number format
        // no digits to round: read past the end of the number's text before
        {"%2.2f", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("nan")},
        {"%2.0f", -std::numeric_limits<double>::infinity(), QStringLiteral("-inf")},
        {"%n", std::numeric_limits<double>::infinity(), QStringLiteral("inf")},
    };
    for (const Case &c : cases) {
        // Several cases share a format, so the trace names the format and the expected text comes
        // from the failure message itself.
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatPrintf(QString::fromUtf8(c.format), c.value), c.text);
    }
}

TEST(DisplayFormat, ValuesByKind)
{
    using K = DisplayFormat;
    struct Case {
        DisplayFormat format;
        QVariant value;
        QString text;
    };
    // A numeric format given text leaves the text unchanged. The Text kind writes true as "True"
    // and a date as dd.mm.yyyy. A DateTime format given a number reads it as a day number, so
    // 39512 is 5 March 2008. The Boolean format string holds the false text, then the true text,
    // and 0.0 counts as false. A null QVariant gives an empty string.
    const Case cases[] = {
        {{K::Numeric, QStringLiteral("%2.2f")}, 18.0, QStringLiteral("18,00")},
        {{K::Numeric, QStringLiteral("%2.2f")}, QStringLiteral("нет"), QStringLiteral("нет")},
        {{K::Numeric, QString()}, 20.75, QStringLiteral("20,75")},
        {{K::Text, QString()}, 20.7, QStringLiteral("20,7")},
        {{K::Text, QString()}, 57, QStringLiteral("57")},
        {{K::Text, QString()}, true, QStringLiteral("True")},
        {{K::Text, QString()}, QDate(2008, 3, 5), QStringLiteral("05.03.2008")},
        {{K::DateTime, QStringLiteral("dd.mm.yyyy")}, QDate(2008, 3, 5), QStringLiteral("05.03.2008")},
        {{K::DateTime, QString()}, QDateTime(QDate(2008, 3, 5), QTime(14, 30)), QStringLiteral("05.03.2008 14:30:00")},
        {{K::DateTime, QStringLiteral("d mmmm yyyy")}, 39512.0, QStringLiteral("5 марта 2008")},
        {{K::Boolean, QStringLiteral("Нет,Да")}, true, QStringLiteral("Да")},
        {{K::Boolean, QStringLiteral("Нет,Да")}, 0.0, QStringLiteral("Нет")},
        {{K::Numeric, QStringLiteral("%2.2f")}, QVariant(), QString()},
    };
    for (const Case &c : cases) {
        // The trace uses the expected text because the format here is a struct, not a single
        // string.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(formatDisplayValue(c.value, c.format), c.text);
    }
}

// The quick roads of the numeric formats and date masks write what the general ones write:
// every format of the templates and of the print precision, over values that round in every
// way, and formats that only the general road takes.
TEST(DisplayFormat, QuickFormatsWriteAsTheGeneralOnes)
{
    // Hand-picked edges: decimal ties that are not exact in binary (1.005, 2.675), a subnormal,
    // very large magnitudes up to 1e300, negative zero, NaN and both infinities.
    std::vector<double> values = {0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.05, 0.005, 1.005, 2.675, 1.0005, 0.125,
                                  0.0625, 1e-10, -1e-10, 5e-324, 1e-300, 0.1 + 0.2, 999.995, 9.995, 99.5,
                                  1e15, 1e16 + 2, 9.0e18, 9.2e18, 1e19, 1e300, -1e300, 4503599627370495.5,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    // Each k adds nine values, so 3001 values of k give 27009. They are exact halves, tenths
    // through twenty-thousandths, and the two neighbours of every half.
    for (int k = -1500; k <= 1500; ++k) {
        values.push_back(k);
        values.push_back(k + 0.5);
        values.push_back(k / 100.0);
        values.push_back(k / 1000.0);
        values.push_back(k / 2000.0);  // halves of the third decimal
        values.push_back(k / 20000.0); // and of the fourth
        // These are one step above and one step below k + 0.5, so rounding is checked on both
        // sides of each tie.
        values.push_back(std::nextafter(k + 0.5, 1e9));
        values.push_back(std::nextafter(k + 0.5, -1e9));
        values.push_back(k * 0.1);
    }
    // The fixed seed makes every run draw the same values, so a failure reproduces.
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 20);
    std::uniform_int_distribution<quint64> bits;
    for (int i = 0; i < 6000; ++i) {
        // A mantissa in [1, 10) times a power of ten from -12 to 20 gives every decimal magnitude
        // in that range. The sign alternates with the parity of i.
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1));
        const quint64 b = bits(random);
        double any;
        // Copying 64 random bits into a double reaches NaN payloads, infinities, subnormals and
        // every exponent. memcpy does this without the aliasing problem of a pointer cast.
        std::memcpy(&any, &b, sizeof any);
        values.push_back(any);
    }
    // The formats include an upper-case F, zero width, a missing precision, left justification, a
    // literal suffix, %g, %d, %n and the empty format.
    const char *const formats[] = {"%2.0f", "%2.1f", "%2.2f", "%2.3f", "%2.4f", "%f", "%.9f", "%.10f", "%12.2f",
                                   "%2.2F", "%0.2f", "%2.f", "%-6.1f", "%.1f км", "%g", "%.3g", "%d", "%n", ""};
    for (const char *format : formats) {
        const QString f = QString::fromUtf8(format);
        // ASSERT_EQ stops this test at the first mismatch instead of reporting thousands. The
        // message names the format and the value.
        for (double v : values)
            ASSERT_EQ(formatPrintf(f, v), formatPrintfGeneral(f, v)) << format << " " << v;
    }

    // The masks include upper-case letters, quoted literals, an unknown letter x, three-letter
    // runs, milliseconds and an empty mask.
    const char *const masks[] = {"dd.mm", "dd.mm.yyyy", "hh:nn", "hh:mm", "dd.mm.yyyy hh:nn", "d.m.yy h:n:s",
                                 "yyyy-mm-dd hh:nn:ss", "yyy hhh mmm", "dd/mm/yyyy", "d mmmm yyyy", "ddd", "hh:nn:ss.zzz",
                                 "dd 'г.' mm", "HH:NN", "x-dd", ""};
    // The days include negative days with fractions, a fraction just below one, very large and
    // very negative days, and NaN.
    std::vector<double> days = {0, -1, -1.25, 0.5, 0.75, 0.999999999, 39512, 39512.5, 39512.999999, 2958465.5,
                                -693593, -700000, 1e9, std::numeric_limits<double>::quiet_NaN()};
    std::uniform_real_distribution<double> anyDay(-10000, 80000);
    for (int i = 0; i < 3000; ++i) {
        days.push_back(anyDay(random));
        // A whole day plus (i % 1440) / 1440 gives an exact minute. For example i = 90 adds 0.0625
        // of a day, which is 01:30.
        days.push_back(std::trunc(anyDay(random)) + (i % 1440) / 1440.0);
    }
    for (const char *mask : masks) {
        const QString m = QString::fromUtf8(mask);
        for (double day : days)
            ASSERT_EQ(formatDateTimeMask(m, day), formatDateTimeMaskGeneral(m, day)) << mask << " " << day;
    }
}

TEST(DisplayFormat, DayNumbers)
{
    // Day 0 is 30.12.1899, which fixes 39512 as 5 March 2008. The .75 fraction is three quarters
    // of a day, so 18:00.
    EXPECT_EQ(dayNumber(QDate(2008, 3, 5)), 39512);
    EXPECT_EQ(dayNumberText(0), QStringLiteral("30.12.1899"));
    EXPECT_EQ(dateTimeFromDayNumber(39512.75), QDateTime(QDate(2008, 3, 5), QTime(18, 0)));
    EXPECT_EQ(dateFromDayNumber(39512.75), QDate(2008, 3, 5));
    // The date comes from -1, the integer part toward zero. That is 29.12.1899. Flooring to -2
    // would give the 28th.
    EXPECT_EQ(dateFromDayNumber(-1.25), QDate(1899, 12, 29)); // the fraction is the time of that day
    EXPECT_EQ(dayNumberText(0.5), QStringLiteral("12:00:00")); // a time alone
}

TEST(DisplayFormat, DateAndNumberMasks)
{
    // The .5 fraction prints as 12:00.
    EXPECT_EQ(formatDateTimeMask(QStringLiteral("dd.mm.yyyy hh:nn"), 39512.5), QStringLiteral("05.03.2008 12:00"));
    EXPECT_EQ(formatDateTimeMask(QStringLiteral("hh:mm"), 0.75), QStringLiteral("18:00")); // m after h: minutes
    // The slash in the mask is written as a dot, and the quoted 'г.' is copied as it stands.
    EXPECT_EQ(formatDateTimeMask(QStringLiteral("dd/mm/yy 'г.'"), 39512), QStringLiteral("05.03.08 г."));

    // "0" forces a digit and "#" drops a digit that is not needed. A comma in the integer part
    // turns on grouping, which is written as a non-breaking space.
    EXPECT_EQ(formatFloatMask(QStringLiteral("0.00"), 3.14159), QStringLiteral("3,14"));
    EXPECT_EQ(formatFloatMask(QStringLiteral("#,##0.##"), 1234.5), QStringLiteral("1") + nbsp + QStringLiteral("234,5"));
    EXPECT_EQ(formatFloatMask(QStringLiteral("0"), 2.5), QStringLiteral("3"));
    // Sections split by ";" are positive;negative;zero. In the three-section case, 0.01 rounds to
    // 0,0 at one decimal, so the zero section 'ноль' is chosen.
    EXPECT_EQ(formatFloatMask(QStringLiteral("0.00;(0.00)"), -1.5), QStringLiteral("(1,50)"));
    EXPECT_EQ(formatFloatMask(QStringLiteral("0.0;-0.0;'ноль'"), 0.01), QStringLiteral("ноль"));
    EXPECT_EQ(formatFloatMask(QStringLiteral("0.0 л"), 12.34), QStringLiteral("12,3 л"));
    // With one section, -0.001 rounds to zero and prints without a minus sign.
    EXPECT_EQ(formatFloatMask(QStringLiteral("0.00"), -0.001), QStringLiteral("0,00"));
}

TEST(ScriptTranslation, TemplateFormsBecomeCalls)
{
    struct Case {
        const char *code;
        const char *js;
    };
    // Field references, with or without angle brackets and with spaces around the dot, become
    // __r.field calls. The system names Page, Line, TotalPages and bare Date become __r.sys calls,
    // and the Page# form drops the #. Member access, new Date() and Date.now() stay as they are,
    // and so do text inside strings and comments.
    const Case cases[] = {
        {R"(<f3."N_Car_List"> + 1)", R"(__r.field("f3", "N_Car_List") + 1)"},
        {R"(f3."Gos_N")", R"(__r.field("f3", "Gos_N"))"},
        {R"(< Rez . "Punkt" >)", R"(__r.field("Rez", "Punkt"))"},
        {R"('<f3."X">' + "f3.""")", R"('<f3."X">' + "f3.""")"}, // strings stay
        {R"(a < b && c > d)", R"(a < b && c > d)"},
        {R"([Page#] <Line#> TotalPages)", R"([__r.sys("Page")] __r.sys("Line") __r.sys("TotalPages"))"},
        {R"(x.Page + new Date() + Date.now() + Date)", R"(x.Page + new Date() + Date.now() + __r.sys("Date"))"},
        {R"(var Line = 1; // <f3."X">)", R"(var Line = 1; // <f3."X">)"},
        {R"(IIF(Line == 1, Page, 0))", R"(IIF(__r.sys("Line") == 1, __r.sys("Page"), 0))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(translateScript(QString::fromUtf8(c.code)), QString::fromUtf8(c.js));
    }
}

// Only a function that the script never touches but to call it may be compiled again
// in its place; everything else stays as the script declared it.
TEST(ScriptTranslation, CallOnlyTopLevelFunctionsAreFoundAndNothingElse)
{
    struct Case {
        const char *what;
        const char *code;
        QStringList names; // the functions found, in order
    };
    // Each case lists the expected names in declaration order. A function is dropped when the
    // script uses its name as a value, an argument, a spread or an assignment target, or declares
    // the name again. Any unclosed string, bracket or template yields no names at all, and so does
    // a 'use strict' script.
    const Case cases[] = {
        {"declarations, called from anywhere",
         "var x = 0;\nfunction a(p) { return b(p) + 1; }\nfunction b(q) { if (q) { return a(q - 1); } return x; }\nx = a(2);",
         {"a", "b"}},
        {"a statement after the end of a line", "var x = 1\nfunction a() {}\na()", {"a"}},
        {"used as a value", "function a() {} var v = a; function b() {} b.apply(null, []); function c() {} typeof c;",
         {}},
        {"passed spread or as an argument", "function a() {} f(...a); function b() {} f(b);", {}},
        {"assigned or declared again", "function a() {} a = 1; function b() {} var b; function c() {} function c() {}",
         {}},
        {"a parameter, property or inner function of the same name",
         "function a() {} function u(a) {} function b() {} var o = { b: 1 }; function c() {} function w() { function c() {} }",
         {"u", "w"}},
        {"member names of the same name do not count", "function a() {} o.a = 1; o.a(); x?.a;", {"a"}},
        {"not at the top level", "function o() { function inner() {} inner(); }\nif (x) { function blk() {} }\n"
                                  "if (x) function cond() {}\nvar e = function named() {};\n(function iife() {})();",
         {"o"}},
        {"texts, comments and regular expressions hide brackets and words",
         "var s = 'function z() {' + \"}\" + `${ '{' }`; /* function c() { */ // function d() {\n"
         "var r = /[}]\\/{/g; function a() { return s.replace(r, '}'); }",
         {"a"}},
        {"division is no regular expression", "var h = (1) / 2 / 3; function a() {}", {"a"}},
        {"strict scripts are left alone", "'use strict';\nfunction a() {}", {}},
        {"an unclosed string", "function a() {} var s = 'abc;", {}},
        {"an unclosed bracket", "function a() { if (x) {}", {}},
        {"an unclosed template", "function a() {} var s = `${x}", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names;
        // Only the names are compared here. The text of a function is checked separately below.
        for (const TopLevelFunction &f : callOnlyTopLevelFunctions(QString::fromUtf8(c.code)))
            names << f.name;
        EXPECT_EQ(names, c.names);
    }

    // The text runs from "function" to the closing brace of the body.
    const QList<TopLevelFunction> f =
        callOnlyTopLevelFunctions(QStringLiteral("var n = 1;\nfunction hm(m) { return { h: m / 60 }; } // note\nhm(n);"));
    ASSERT_EQ(f.size(), 1);
    // The braces of the object literal inside the body are balanced, so the text ends at the
    // body's own closing brace. The trailing comment is left out.
    EXPECT_EQ(f[0].text, QStringLiteral("function hm(m) { return { h: m / 60 }; }"));
}

TEST(ScriptTranslation, AggregatesAndBracketExpressions)
{
    QList<AggregateCall> calls;
    // The callback receives each aggregate call and returns the index written into __r.agg(i).
    // Here that index is the call's position in calls. SUM and Sum are both recognised. The
    // optional second argument becomes bandName, and the field reference in the expression is
    // already translated.
    const QString js = translateScript(QStringLiteral(R"(SUM(<Rez."Rasstoyanie">, DetailData1) + Sum(IIF(x, 1, 2)))"),
                                       [&](const AggregateCall &c) {
                                           calls << c;
                                           return int(calls.size()) - 1;
                                       });
    EXPECT_EQ(js, QStringLiteral("__r.agg(0) + __r.agg(1)"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].expression, QStringLiteral(R"(__r.field("Rez", "Rasstoyanie"))"));
    EXPECT_EQ(calls[0].bandName, QStringLiteral("DetailData1"));
    EXPECT_EQ(calls[1].expression, QStringLiteral("IIF(x, 1, 2)"));
    EXPECT_TRUE(calls[1].bandName.isEmpty());

    // The bracket inside a[1] and the quoted ']' do not end the expression. The final '[' has no
    // closing bracket, so it stays in the trailing text segment.
    const QList<TextSegment> segs = splitExpressions(QStringLiteral(R"(Итого: [a[1] + ']'] км [не закрыта)"));
    ASSERT_EQ(segs.size(), 3);
    EXPECT_EQ(segs[0].text, QStringLiteral("Итого: "));
    EXPECT_TRUE(segs[1].isExpression);
    EXPECT_EQ(segs[1].text, QStringLiteral("a[1] + ']'"));
    EXPECT_EQ(segs[2].text, QStringLiteral(" км [не закрыта"));
}
