/*
 * Checks Translate_Progrev_Kondits, which builds report sentences from a popravka flag, a norm
 * percentage and a vector of key=value; pairs. Without popravka, only the percentage sentence
 * appears, and the vector is ignored. With popravka, nothing is written unless the vector has
 * answers. Hour values are copied as typed, with the leading space and the comma included.
 */
#include "fuel/reportfunctions.h"

#include <gtest/gtest.h>

namespace {

struct TranslateCase {
    const char *name;
    bool popravka;
    double percent;
    QString vector;
    QString text;
};

TEST(TranslateProgrevKonditsTest, Sentences)
{
    // The З4 hours are read only when З0=1 is present. A negative hour value suppresses its
    // sentence, and the other sentences in that case are suppressed as well.
    const TranslateCase cases[] = {
        {"nothing", false, 0, "", ""},
        {"increase only", false, 15, "А2=1;А3=2;", "Норма расх. топл. увеличена на 15 % "},
        {"decrease", false, -10, "", "Норма расх. топл. уменьшена на (-10 %) "},
        {"fractional percentage", false, 7.5, "", "Норма расх. топл. увеличена на 7,5 % "},
        {"air conditioning and loading", true, 0, "А2=1;А3=2;З2=1;",
         "Работа кондиционера на стоянке = 2 час. "
         "Простой с работающим двигателем во время погрузки / разгрузки = 1 час. "},
        {"all three, hours as typed", true, 25, "А2=1;А3=1,50;З0=1;З1=10;З4=2;З2= 3;",
         "Норма расх. топл. увеличена на 25 % "
         "Работа кондиционера на стоянке = 1,50 час. "
         "Прогрев/простой с работающим двигателем = 2 час. "
         "Простой с работающим двигателем во время погрузки / разгрузки =  3 час. "},
        {"warm-up outside winter is not read", true, 0, "З4=2;", ""},
        {"answers chosen but none given: the norm is plain", true, 10, "", ""},
        {"a negative hour value writes no sentence", true, 0, "А2=1;А3=2;З2=-1;", ""},
    };
    for (const TranslateCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fuel::Translate_Progrev_Kondits(c.popravka, c.percent, c.vector), c.text);
    }
}

} // namespace
