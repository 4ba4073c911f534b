/*
 * Checks that parseFunctionDeclaration turns Pascal-style declaration texts into a
 * FunctionDeclaration with a name, parameters, a result type and a function-or-procedure flag, and
 * that it throws ReportError on malformed text. The tests feed each text to the parser and compare
 * the fields it fills. The signature helper flattens the parameter list, so a whole list compares
 * as one string.
 */
#include "platform/report/functiondecl.h"
#include "tests/platform/report/reporttestutil.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Joins each parameter as name:type with single blanks between them, so "const ANow, AThen:
// TDateTime" compares as "ANow:TDateTime AThen:TDateTime". Modifiers are left out, and a
// declaration without parameters gives the empty string.
QString signature(const FunctionDeclaration &d)
{
    QStringList parts;
    for (const FunctionParameter &p : d.parameters)
        parts << p.name + QLatin1Char(':') + p.type;
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The declarations the program registers, exactly as it writes them: runs of blanks,
// "const", names sharing a type, a blank before "(", a missing ";" and the empty
// parameter place of Translate_Progrev_Kondits.
TEST(FunctionDeclaration, ReadsTheProgramsDeclarations)
{
    // One row of the table: the declaration text, and the name, flattened parameters and result
    // type the parser must produce from it.
    struct Case {
        QString text;
        const char *name;
        const char *parameters;
        const char *result;
    };
    // The cases come in pairs that differ only in blanks, a blank before "(" or a trailing ";",
    // and both texts of a pair must give the same result. In the last case the empty slot between
    // two ";" yields no parameter.
    const Case cases[] = {
        {QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime       ): String ;"),
         "MyMonth_propis", "day_ok:Boolean Present:TDateTime", "String"},
        {QStringLiteral("Function MyMonth_propis(day_ok: Boolean; Present: TDateTime ): String"),
         "MyMonth_propis", "day_ok:Boolean Present:TDateTime", "String"},
        {QStringLiteral("Function MyDaysBetween(const ANow, AThen: TDateTime               ): Integer;"),
         "MyDaysBetween", "ANow:TDateTime AThen:TDateTime", "Integer"},
        {QStringLiteral("Function MyDaysBetween (const ANow, AThen: TDateTime        ): Integer;"),
         "MyDaysBetween", "ANow:TDateTime AThen:TDateTime", "Integer"},
        {QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer      ): Double ;"),
         "RoundTo", "AValue:Double ADigit:Integer", "Double"},
        {QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer): Double ;"),
         "RoundTo", "AValue:Double ADigit:Integer", "Double"},
        {QStringLiteral("Function Is_Use_Gaz( Fuel_ost_Gaz       : Real    ;  Fuel_Vidano_Gaz    : Real    ;  Fuel_ost_Benzin    : Real    ;  Fuel_Vidano_Benzin : Real    ;  Flag_Gaz           : Boolean ) : Boolean;"),
         "Is_Use_Gaz", "Fuel_ost_Gaz:Real Fuel_Vidano_Gaz:Real Fuel_ost_Benzin:Real Fuel_Vidano_Benzin:Real Flag_Gaz:Boolean", "Boolean"},
        {QStringLiteral("Function Report_NormRasx_Benzin(mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;myPopravka       : Boolean; myKoeff             : Real   ;myVector         : String ; myNorma_Benzin      : Real   ;myNorma_Gaz      : Real   ; myFlag_Gaz          : Boolean;date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel_Vidano    : Real   ; myOstatok_Fuel_viezd: Real      ) : Real;"),
         "Report_NormRasx_Benzin", "mySpidometr_Viezd:Real mySpidometr_Vozvrat:Real myPopravka:Boolean myKoeff:Real myVector:String myNorma_Benzin:Real myNorma_Gaz:Real myFlag_Gaz:Boolean date_izgot_Avto:TDate myDate_Car_List:TDate myFuel_Vidano:Real myOstatok_Fuel_viezd:Real", "Real"},
        {QStringLiteral("Function Report_NormRasx_Gaz   (mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;myPopravka       : Boolean; myKoeff             : Real   ;myVector         : String ; myNorma_Benzin      : Real   ;myNorma_Gaz      : Real   ; myFlag_Gaz          : Boolean;date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel_Vidano    : Real   ; myOstatok_Fuel_viezd: Real      ) : Real;"),
         "Report_NormRasx_Gaz", "mySpidometr_Viezd:Real mySpidometr_Vozvrat:Real myPopravka:Boolean myKoeff:Real myVector:String myNorma_Benzin:Real myNorma_Gaz:Real myFlag_Gaz:Boolean date_izgot_Avto:TDate myDate_Car_List:TDate myFuel_Vidano:Real myOstatok_Fuel_viezd:Real", "Real"},
        {QStringLiteral("function Translate_Progrev_Kondits(myPopravka    : Boolean;                              ;myPoprav_kf   : Real; myVector : String   ) : String; "),
         "Translate_Progrev_Kondits", "myPopravka:Boolean myPoprav_kf:Real myVector:String", "String"},
    };
    for (const Case &c : cases) {
        // Attaches the declaration text to any failed expectation, because the loop itself does
        // not say which case failed.
        SCOPED_TRACE(c.text.toStdString());
        const FunctionDeclaration d = parseFunctionDeclaration(c.text);
        EXPECT_EQ(d.name, QLatin1String(c.name));
        EXPECT_EQ(signature(d), QString::fromUtf8(c.parameters));
        EXPECT_EQ(d.resultType, QLatin1String(c.result));
        EXPECT_TRUE(d.isFunction);
    }
}

TEST(FunctionDeclaration, KeepsModifiersAndReadsProcedures)
{
    // B and C share the out modifier and the type String through their name list. The default
    // value 'x' must not become part of the type, so index 2 (C) carries "out" and "String".
    const FunctionDeclaration f = parseFunctionDeclaration(QStringLiteral("function F(var A: Integer; out B, C: String = 'x'): Variant"));
    ASSERT_EQ(f.parameters.size(), 3);
    EXPECT_EQ(f.parameters[0].modifier, QLatin1String("var"));
    EXPECT_EQ(f.parameters[2].modifier, QLatin1String("out"));
    EXPECT_EQ(f.parameters[2].type, QLatin1String("String"));

    // A procedure without brackets has no parameters and no result type, and isFunction is false.
    const FunctionDeclaration p = parseFunctionDeclaration(QStringLiteral("procedure Beep;"));
    EXPECT_FALSE(p.isFunction);
    EXPECT_TRUE(p.parameters.isEmpty());
    EXPECT_TRUE(p.resultType.isEmpty());
}

TEST(FunctionDeclaration, RefusesWhatIsNoDeclaration)
{
    // Each text breaks one rule. The parser must throw ReportError for it instead of returning a
    // partial declaration; trailing text after the final ";" counts as a break too.
    const char *bad[] = {
        "",
        "MyFunc(a: Real): Real;",              // no keyword
        "Function (a: Real): Real;",           // no name
        "Function F(a: Real: Real;",           // no closing bracket
        "Function F(a, : Real): Real;",        // empty name in a list
        "Function F(a): Real;",                // no type
        "Function F(a: Real);",                // function without result
        "Procedure P(a: Real): Real;",         // procedure with result
        "Function F(a: Real): Real; extra",    // text after the end
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseFunctionDeclaration(QString::fromUtf8(text)), ReportError);
    }
}
