/*
 * Writes the trip calculations of TKoeffRichV as styled rich text. ExplainNorm sets out the input
 * data, the norm consumption with its idling terms and percentage, the average consumption and the
 * fuel left. ExplainActual gives only the fuel before the trip, the distance and the average
 * consumption. Both validate the trip first and, when validation fails, show only the red message.
 * A figure at or below its threshold gets a big red style in place of its usual one, and each page
 * ends with view.format() once every paragraph and text run is added.
 */
#include "fuel/koeffrichv.h"
#include "fuel/rounding.h"

#include "platform/richtext/richdocument.h"
#include "platform/system/numfmt.h"

namespace fuel {
namespace {

// Text styles of the waybill page.
enum TextStyle {
    // The style number is passed with each paragraph and run of text added to the RichDocument.
    kNormal = 0,
    kGreenBold = 1,
    kBigBlueBold = 2,
    kRedBold = 3,
    kItalic = 4,
    kGray = 5,
    kBigRedBold = 6,
    kBlueItalic = 7,
    kBigPurpleBold = 8,
};

// Every figure on the page goes through formatGeneral, so all numbers share one format.
QString num(double v)
{
    return platform::formatGeneral(v);
}

void section(platform::RichDocument &view, const QString &title)
{
    // 106 dashes: the rule drawn above and below each section title and again before the average
    // consumption.
    const QString separator(106, QLatin1Char('-'));
    view.addParagraph(separator, kGreenBold);
    view.addParagraph(title, kGreenBold);
    view.addParagraph(separator, kGreenBold);
}

} // namespace

bool TKoeffRichV::explainInvalid(platform::RichDocument &view)
{
    QString message;
    // kCheckExplain makes ValidateTrip put its explanation into message; an empty message means
    // the trip passed.
    ValidateTrip(kCheckExplain, message);
    if (message.isEmpty())
        return false;
    // Line breaks are joined with spaces so the whole message stays one red paragraph.
    message.replace(QLatin1String("\r\n"), QLatin1String(" "));
    view.addParagraph(message, kRedBold);
    view.format();
    return true;
}

void TKoeffRichV::ExplainNorm(platform::RichDocument &view)
{
    if (explainInvalid(view))
        return;
    // Only m_useGaz == 1 names gas; any other value names petrol. The spaces around each word let
    // it sit between the other parts of a label.
    const QString f = m_useGaz == 1 ? QStringLiteral(" газа ") : QStringLiteral(" бензина ");

    section(view, QStringLiteral("ИСХОДНЫЕ ДАННЫЕ:"));
    view.addParagraph(QStringLiteral("Остаток") + f + QStringLiteral("с прошлого рейса = "), kGray);
    // The value is added to the paragraph above, so label and value share one line; a balance of 0
    // or less shows in big red.
    view.addText(num(m_fuelAtDeparture) + QStringLiteral(" л."), m_fuelAtDeparture > 0 ? kGray : kBigRedBold);
    view.addParagraph(QStringLiteral("Заправлено") + f + QStringLiteral("перед выездом = ") + num(m_fuelIssued)
                          + QStringLiteral(" л."),
                      kGray);
    view.addParagraph(QStringLiteral("Число литров") + f + QStringLiteral("перед выездом =  "), kNormal);
    view.addText(QStringLiteral("(остаток") + f + QStringLiteral("с прошлого рейса + число заправленных литров") + f
                     + QStringLiteral(") = "),
                 kItalic);
    view.addText(num(FuelBeforeTrip()) + QStringLiteral(" л."), FuelBeforeTrip() > 0 ? kBigBlueBold : kBigRedBold);
    view.addParagraph(QStringLiteral("Норма расхода") + f + QStringLiteral("(литров на 100 км.) = "), kNormal);
    view.addText(num(m_normRate) + QStringLiteral(" л."), kBigPurpleBold);
    view.addParagraph(QStringLiteral("Пробег автомобиля за рейс = "), kNormal);
    // Distance is rounded to 0.1 km only for display; 0.1 km or less counts as no mileage and
    // shows in red.
    view.addText(num(roundTo01(Distance())) + QStringLiteral(" км."), Distance() > 0.1 ? kBigBlueBold : kBigRedBold);

    section(view, QStringLiteral("РАСЧЕТ РАСХОДА ТОПЛИВА НА АВТОМОБИЛЬ:"));
    // In vector mode this takes the idling hours and the percentage from the vector.
    NormConsumption();

    // Read after NormConsumption, so in vector mode these are the vector's hours. Each kind of
    // idling gets a line only when its hours are above 0.
    if (m_parkedAirConHours > 0) {
        view.addParagraph(QStringLiteral("Расход") + f + QStringLiteral("за "), kNormal);
        view.addText(num(m_parkedAirConHours) + QStringLiteral(" час."), kBlueItalic);
        view.addText(QStringLiteral(" работы кондиционера во время стоянки составил: "), kNormal);
        view.addText(num(ParkedAirConFuel()) + QStringLiteral(" л."), kBlueItalic);
    }
    if (m_warmUpHours > 0) {
        view.addParagraph(QStringLiteral("Расход") + f
                              + QStringLiteral("на прогрев (простой с работающим двигателем) за время "),
                          kNormal);
        view.addText(num(m_warmUpHours) + QStringLiteral(" час."), kBlueItalic);
        view.addText(QStringLiteral(", составил: "), kNormal);
        view.addText(num(WarmUpFuel()) + QStringLiteral(" л."), kBlueItalic);
    }
    if (m_loadingHours > 0) {
        view.addParagraph(QStringLiteral("Расход") + f
                              + QStringLiteral("на работу двигателя (при погрузке / разгрузке) за время "),
                          kNormal);
        view.addText(num(m_loadingHours) + QStringLiteral(" час."), kBlueItalic);
        view.addText(QStringLiteral(", составил: "), kNormal);
        view.addText(num(LoadingFuel()) + QStringLiteral(" л."), kBlueItalic);
    }

    view.addParagraph(QStringLiteral("Расход") + f + QStringLiteral("за рейс = "), kNormal);
    const QString airCon = QStringLiteral("на работу кондиционера во время стоянки + ");
    const QString warmUp = QStringLiteral("на прогрев (простой с работающим двигателем) + ");
    const QString loading = QStringLiteral("на работу двигателя (при погрузке / разгрузке) + ");
    QStringList terms;
    const double a = m_parkedAirConHours, w = m_warmUpHours, l = m_loadingHours;
    // No term is listed when any hours are negative. The order depends on which terms are present:
    // with warm-up and air conditioning only, warm-up comes first, while with all three air
    // conditioning leads. Example: a = 2, w = 0, l = 1.5 gives air conditioning, then loading.
    if (a >= 0 && w >= 0 && l >= 0) {
        const bool hasA = a > 0, hasW = w > 0, hasL = l > 0;
        if (hasL && hasW && hasA)
            terms = {airCon, warmUp, loading};
        else if (hasL && hasW)
            terms = {warmUp, loading};
        else if (hasL && hasA)
            terms = {airCon, loading};
        else if (hasL)
            terms = {loading};
        else if (hasW && hasA)
            terms = {warmUp, airCon};
        else if (hasW)
            terms = {warmUp};
        else if (hasA)
            terms = {airCon};
    }
    for (const QString &term : terms)
        view.addText(QStringLiteral("Расход") + f + term, kItalic);
    // This is the percentage NormConsumption left, which is 0 for an empty vector in vector mode.
    // Example: 10 gives "(Увеличенная на 10% " before the formula; 0 gives only "(".
    const double percent = m_correctionPercent;
    if (percent > 0)
        view.addText(QStringLiteral("(Увеличенная на "), kItalic);
    else if (percent < 0)
        view.addText(QStringLiteral("(Уменьшенная на "), kItalic);
    if (percent != 0)
        view.addText(num(percent) + QStringLiteral("% "), kBlueItalic);
    else
        view.addText(QStringLiteral("("), kItalic);
    view.addText(QStringLiteral("норма расхода") + f + QStringLiteral("* Пробег авто / 100) = "), kItalic);
    view.addText(NormConsumptionText() + QStringLiteral(" л."), kBigBlueBold);

    // The average consumption is shown only when fuel remains.
    if (RemainingFuel() > 0) {
        view.addParagraph(QString(106, QLatin1Char('-')), kGreenBold);
        view.addParagraph(QStringLiteral("Средний расход") + f + QStringLiteral("(литров на 100 км.) составил: "),
                          kItalic);
        const double average = AverageConsumption();
        view.addText(num(roundTo001(average)) + QStringLiteral(" л."), average > 0 ? kBigPurpleBold : kBigRedBold);
    }

    section(view, QStringLiteral("ВЫЧИСЛЕНИЕ ПРИМЕРНОГО ОСТАТКА ТОПЛИВА В БАКЕ АВТО:"));
    view.addParagraph(QStringLiteral("Примерный остаток") + f + QStringLiteral("после возврата в гараж = "), kNormal);
    view.addText(QStringLiteral("(Число литров") + f
                     + QStringLiteral("перед выездом - число израсходованных литров газа) = "),
                 kItalic);
    const QString remainingText = RemainingFuelText();
    view.addText(remainingText + QStringLiteral(" л."), RemainingFuel() > 0 ? kBigBlueBold : kBigRedBold);
    view.format();
}

void TKoeffRichV::ExplainActual(platform::RichDocument &view)
{
    if (explainInvalid(view))
        return;
    const QString f = m_useGaz == 1 ? QStringLiteral(" газа ") : QStringLiteral(" бензина ");
    // Unlike ExplainNorm, this page has no section titles and no NormConsumption call, so the
    // idling hours and the percentage are neither read nor shown.
    view.addParagraph(QStringLiteral("Число литров") + f + QStringLiteral("перед выездом =  "), kNormal);
    view.addText(QStringLiteral("(остаток") + f + QStringLiteral("с прошлого рейса + число заправленных литров") + f
                     + QStringLiteral(") = "),
                 kItalic);
    view.addText(num(FuelBeforeTrip()) + QStringLiteral(" л."), FuelBeforeTrip() > 0 ? kBigBlueBold : kBigRedBold);
    view.addParagraph(QStringLiteral("Пробег автомобиля за рейс = "), kNormal);
    view.addText(num(roundTo01(Distance())) + QStringLiteral(" км."), Distance() > 0.1 ? kBigBlueBold : kBigRedBold);
    view.addParagraph(QStringLiteral("Расход") + f + QStringLiteral("(литров на 100 км.) = "), kNormal);
    view.addText(num(roundTo001(AverageConsumption())) + QStringLiteral(" л."), kBigPurpleBold);
    view.format();
}

} // namespace fuel
