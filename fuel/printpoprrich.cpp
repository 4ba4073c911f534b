/*
 * Writes the explanation of a correction into a rich-text view. Each catalogue coefficient of the
 * answer set gives its explanation paragraph, and one of three line writers splits it into a plain
 * lead and a coloured figure. A separator and a summary follow: either a notice that consumption
 * is unchanged, or the signed total percentage plus the idling-hours surcharge. The view is
 * formatted at the end on both paths.
 */
#include "fuel/printpoprrich.h"

#include "platform/richtext/richdocument.h"
#include "platform/system/numfmt.h"

namespace fuel {
namespace {

// The numbers are the view's style indexes: kGreenBold colours the hours figures of coefficient
// lines, and kBigGreenBold colours the summary's hours surcharge.
enum TextStyle { kNormal = 0, kGreenBold = 1, kBlueBold = 2, kRedBold = 3, kBigRedBold = 6, kBigGreenBold = 9 };

// Head: the first (position of the first "%", counted from 1) - headCut characters;
// tail: the last tailSize characters.
void splitLine(const QString &text, int headCut, int tailSize, QString *head, QString *tail)
{
    // Without a '%', indexOf gives -1, so p is 0 and the head is empty while the tail is still
    // taken; for example, "Rate 15%" with headCut 3 and tailSize 4 has '%' at index 7, p = 8, head
    // "Rate " and tail " 15%".
    const qsizetype p = text.indexOf(QLatin1Char('%')) + 1;
    const qsizetype headSize = p - headCut;
    *head = headSize > 0 ? text.left(headSize) : QString();
    *tail = text.right(tailSize);
}

bool hourCounts(const QString &hours)
{
    // Only an empty text or exactly "0" means no hours, so "0.0" still counts.
    return !hours.isEmpty() && hours != QLatin1String("0");
}

} // namespace

void TPrintPoprRich::AddPercentLine(const QString &text, platform::RichDocument &view)
{
    // A coefficient whose trimmed paragraph is empty adds nothing to the view.
    if (text.isEmpty())
        return;
    QString head, tail;
    // The lead loses the three characters that end at '%', and the last four characters become the
    // blue figure.
    splitLine(text, 3, 4, &head, &tail);
    view.addParagraph(QStringLiteral("- ") + head, kNormal, 0);
    view.addText(QStringLiteral(" ") + tail, kBlueBold);
}

void TPrintPoprRich::AddHoursLine(const QString &text, platform::RichDocument &view)
{
    if (text.isEmpty())
        return;
    QString head, tail;
    // Hours paragraphs lose five characters ending at '%' from the lead and show their last five
    // characters in green, followed by a fixed phrase about the base norm.
    splitLine(text, 5, 5, &head, &tail);
    view.addParagraph(QStringLiteral("- ") + head, kNormal, 0);
    view.addText(QStringLiteral(" ") + tail + QStringLiteral(" от базовой нормы."), kGreenBold);
}

void TPrintPoprRich::AddReductionLine(const QString &text, platform::RichDocument &view)
{
    if (text.isEmpty())
        return;
    QString head, tail;
    splitLine(text, 3, 5, &head, &tail);
    view.addParagraph(QStringLiteral("- ") + head, kNormal, 0);
    view.addText(QStringLiteral(" ") + tail, kRedBold);
}

void TPrintPoprRich::ExplainToRichView(platform::RichDocument &view)
{
    using Method = void (TPrintPopravka::*)(QStringView, QString &);
    using Writer = void (TPrintPoprRich::*)(const QString &, platform::RichDocument &);
    struct Line {
        Method method;
        Writer writer;
    };
    // Row order is the order of the lines in the view; CoefA2A3, CoefZ4 and CoefZ2 go to the hours
    // writer, CoefM5 goes to the red reduction writer, and every other row goes to the percentage
    // writer.
    static const Line lines[] = {
        {&TPrintPopravka::CoefA5, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefA1, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR1, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefA2A3, &TPrintPoprRich::AddHoursLine},
        {&TPrintPopravka::CoefA4, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefM2, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefM3, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefM4, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR2, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR0, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR4, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR5, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefM5, &TPrintPoprRich::AddReductionLine},
        {&TPrintPopravka::CoefR6, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR7, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR8, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefR9, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefZ1, &TPrintPoprRich::AddPercentLine},
        {&TPrintPopravka::CoefZ4, &TPrintPoprRich::AddHoursLine},
        {&TPrintPopravka::CoefZ2, &TPrintPoprRich::AddHoursLine},
    };
    for (const Line &line : lines) {
        // Each row gets a fresh string, so a method that writes nothing leaves it empty and its
        // writer returns; trimming runs before the fixed-position split.
        QString paragraph;
        (this->*line.method)(kModeExplain, paragraph);
        (this->*line.writer)(paragraph.trimmed(), view);
    }

    const int total = TotalPercent();
    const QString &a = ParkedAirConHours();
    const QString &w = WarmUpHours();
    const QString &l = LoadingHours();
    const bool hasA = hourCounts(a);
    const bool hasW = hourCounts(w);
    const bool hasL = hourCounts(l);
    const QString separator(80, QLatin1Char('-'));

    // When nothing changed, the summary is only the separator and the red notice, and the method
    // ends early after formatting.
    if (total == 0 && !hasA && !hasW && !hasL) {
        view.addParagraph(separator, kNormal, 0);
        view.addParagraph(QStringLiteral("РАСХОД ТОПЛИВА НЕ ИЗМЕНИЛСЯ"), kRedBold, 0);
        view.format();
        return;
    }

    view.addParagraph(separator, kNormal, 0);
    // arg writes the total with its sign, so -5 shows as " -5%"; a total of 0 with some hours adds
    // no percentage line.
    if (total > 0) {
        view.addParagraph(QStringLiteral("РАСХОД ТОПЛИВА УВЕЛИЧИЛСЯ НА: "), kNormal, 0);
        view.addText(QStringLiteral(" %1%").arg(total), kBlueBold);
    } else if (total < 0) {
        view.addParagraph(QStringLiteral("РАСХОД ТОПЛИВА СНИЗИЛСЯ НА: "), kNormal, 0);
        view.addText(QStringLiteral(" %1%").arg(total), kBigRedBold);
    }

    if (hasA || hasW || hasL) {
        // Each hour kind adds ten percent per hour, e.g. warm-up "1.5" and loading "2" give 15 +
        // 20 = 35%.
        double sum = 0;
        if (hasA)
            sum += platform::strToFloat(a) * 10;
        if (hasW)
            sum += platform::strToFloat(w) * 10;
        if (hasL)
            sum += platform::strToFloat(l) * 10;
        QString closing;
        // Seven phrases cover every non-empty combination of the three hour kinds, and the final
        // else is reached only with parked air-conditioning hours alone; each phrase ends with
        // ')', which closes the " + (" paragraph.
        if (hasL && hasW && hasA)
            closing = QStringLiteral(" от базовой нормы расхода топлива на прогрев двигателя, работу кондиционера во время стоянки и на работу двигателя во время погрузки / разгрузки).");
        else if (hasL && hasW)
            closing = QStringLiteral(" от базовой нормы расхода топлива на прогрев двигателя и на работу двигателя во время погрузки / разгрузки).");
        else if (hasL && hasA)
            closing = QStringLiteral(" от базовой нормы расхода топлива на работу двигателя во время погрузки / разгрузки и работу кондиционера во время стоянки).");
        else if (hasL)
            closing = QStringLiteral(" от базовой нормы расхода топлива на работу двигателя во время погрузки / разгрузки).");
        else if (hasW && hasA)
            closing = QStringLiteral(" от базовой нормы расхода топлива на прогрев двигателя и работу кондиционера во время стоянки).");
        else if (hasW)
            closing = QStringLiteral(" от базовой нормы расхода топлива на прогрев двигателя).");
        else
            closing = QStringLiteral(" от базовой нормы расхода топлива на работу кондиционера во время стоянки).");
        view.addParagraph(QStringLiteral(" + ("), kNormal, 0);
        view.addText(platform::formatGeneral(sum) + QLatin1Char('%'), kBigGreenBold);
        view.addText(closing, kNormal);
    }
    view.format();
}

} // namespace fuel
