#include "platform/widgets/dateedit.h"

#include "platform/skin/messageboxes.h"
#include "platform/system/errors.h"
#include "platform/system/numfmt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace platform {

namespace {

// The characters a typed date is made of.
bool dateCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('/')
        || c == QLatin1Char('-') || c == QLatin1Char(' ');
}

// The runs of digits of a text: start and length of each.
QList<std::pair<int, int>> digitRuns(const QString &text)
{
    QList<std::pair<int, int>> runs;
    for (int i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit())
            continue;
        if (i > 0 && text.at(i - 1).isDigit())
            ++runs.last().second;
        else
            runs.append({i, 1});
    }
    return runs;
}

// Whether a part of a date can hold these digits, and whether they fill it (no further
// digit could follow).
bool partTakes(QDateTimeEdit::Section kind, int yearWidth, const QString &digits)
{
    const int n = digits.toInt();
    switch (kind) {
    case QDateTimeEdit::DaySection:
        return digits.size() <= 2 && n <= 31 && (digits.size() < 2 || n > 0);
    case QDateTimeEdit::MonthSection:
        return digits.size() <= 2 && n <= 12 && (digits.size() < 2 || n > 0);
    default:
        return digits.size() <= yearWidth;
    }
}

bool partFull(QDateTimeEdit::Section kind, int yearWidth, const QString &digits)
{
    const int n = digits.toInt();
    switch (kind) {
    case QDateTimeEdit::DaySection:
        return digits.size() == 2 || n * 10 > 31;
    case QDateTimeEdit::MonthSection:
        return digits.size() == 2 || n * 10 > 12;
    default:
        return digits.size() == yearWidth;
    }
}

// A key that changes the typed text rather than the date.
bool typingKey(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo))
        return true;
    const QString text = e->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

// A date typed as digits alone ("14122026", "141226", "1412") gets the separators of the
// locale's short format between its parts; another text is kept as typed.
QString withSeparators(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() != 4 && t.size() != 6 && t.size() != 8)
        return text;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return text;
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator = QLatin1Char('.');
    for (const QChar c : format) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) {
            if (!order.contains(l))
                order += l;
        } else if (order.size() == 1 && !c.isLetter()) {
            separator = c;
        }
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QStringList parts;
    int at = 0;
    for (const QChar part : order) {
        if (part == QLatin1Char('y') && t.size() == 4)
            continue; // day and month of this year
        const int length = part == QLatin1Char('y') && t.size() == 8 ? 4 : 2;
        parts << t.mid(at, length);
        at += length;
    }
    return parts.join(separator);
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setCalendarPopup(true);
    // The typed text is taken as a whole, never part by part while it is typed: the
    // date edit's own reaction to the cursor moving between the parts would put the
    // date back over a text being typed.
    setKeyboardTracking(false);
    QObject::disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typing = true; });
    connect(this, &QDateEdit::dateChanged, this, [this] {
        m_typing = false;
        m_parts.on = false;
    });
}

QValidator::State DateEdit::validate(QString &input, int &) const
{
    if (!specialValueText().isEmpty() && input == specialValueText())
        return QValidator::Acceptable;
    if (input.size() > 20)
        return QValidator::Invalid;
    for (const QChar c : input)
        if (!dateCharacter(c))
            return QValidator::Invalid;
    QDate d;
    if (tryStrToDate(withSeparators(input), &d) && d >= minimumDate() && d <= maximumDate())
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

void DateEdit::fixup(QString &) const {}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    QDate d;
    if (!tryStrToDate(withSeparators(text), &d))
        return dateTime();
    return QDateTime(d, time());
}

bool DateEdit::commitText()
{
    m_parts.on = false;
    if (!m_typing)
        return true;
    m_typing = false;
    const QString text = lineEdit()->text().trimmed();
    bool ok = true;
    if (!text.isEmpty() && text != specialValueText().trimmed()) {
        ok = runHandler([&] {
            QDate d;
            if (!tryStrToDate(withSeparators(text), &d) || d < minimumDate() || d > maximumDate())
                throw ConversionError(QStringLiteral("'%1' не является правильной датой.").arg(text));
            setDate(d);
        });
    }
    showDate();
    return ok;
}

void DateEdit::showDate()
{
    m_typing = false;
    m_parts.on = false;
    const bool special = !specialValueText().isEmpty() && date() == minimumDate();
    const QString shown = special ? specialValueText() : textFromDateTime(dateTime());
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

int DateEdit::sectionAtCursor() const
{
    // The parts are the runs of digits of the text, in the order of the display format.
    const QString text = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    int section = -1;
    bool inDigits = false;
    for (int i = 0; i < text.size(); ++i) {
        const bool digit = text.at(i).isDigit();
        if (digit && !inDigits)
            ++section;
        inDigits = digit;
        if (i >= cursor && section >= 0)
            break;
    }
    return std::clamp(section, 0, std::max(sectionCount() - 1, 0));
}

bool DateEdit::startPartTyping()
{
    if (isReadOnly())
        return false;
    const QString text = lineEdit()->text();
    if (!specialValueText().isEmpty() && text == specialValueText())
        return false;
    const QList<std::pair<int, int>> runs = digitRuns(text);
    if (runs.isEmpty() || runs.size() != sectionCount())
        return false;
    PartTyping p;
    int end = 0;
    for (int i = 0; i < runs.size(); ++i) {
        const Section kind = sectionAt(i);
        if (kind != DaySection && kind != MonthSection && kind != YearSection)
            return false;
        const auto [start, length] = runs[i];
        p.kinds << kind;
        p.gaps << text.mid(end, start - end);
        p.values << text.mid(start, length);
        if (kind == YearSection)
            p.yearWidth = length;
        end = start + length;
    }
    p.gaps << text.mid(end);

    // The part selected or at the cursor; a selection over more than one part is typed
    // over as a whole.
    const QLineEdit *edit = lineEdit();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    p.part = static_cast<int>(runs.size()) - 1;
    for (int i = 0; i < runs.size(); ++i) {
        if (at <= runs[i].first + runs[i].second) {
            p.part = i;
            break;
        }
    }
    if (edit->hasSelectedText()
        && (at < runs[p.part].first || edit->selectionEnd() > runs[p.part].first + runs[p.part].second))
        return false;
    p.on = true;
    m_parts = p;
    return true;
}

bool DateEdit::typeIntoPart(QChar c)
{
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!dateCharacter(c))
        return false;
    if (!m_parts.on && (m_typing || !startPartTyping()))
        return false;
    PartTyping &p = m_parts;
    const int last = static_cast<int>(p.values.size()) - 1;
    const auto typedWhole = [&] {
        // Past what the parts hold: the keys typed so far are a whole date.
        p.on = false;
        m_typing = true;
        lineEdit()->setText(p.typed + c);
        lineEdit()->end(false);
    };
    if (digit) {
        const QString digits = p.digits + c;
        if (p.full || !partTakes(p.kinds[p.part], p.yearWidth, digits)) {
            typedWhole();
            return true;
        }
        p.digits = digits;
        p.values[p.part] = digits;
        p.moved = false;
        if (partFull(p.kinds[p.part], p.yearWidth, digits)) {
            if (p.part < last) {
                ++p.part;
                p.digits.clear();
                p.moved = true;
            } else {
                p.full = true;
            }
        }
    } else if (p.moved) {
        p.moved = false; // the separator after a part that moved on by itself
    } else if (p.part < last) {
        ++p.part;
        p.digits.clear();
    } else if (!p.digits.isEmpty()) {
        typedWhole();
        return true;
    } else {
        if (p.typed.isEmpty())
            p.on = false; // nothing to move on to
        return true;
    }
    p.typed += c;
    m_typing = true;
    showParts();
    return true;
}

void DateEdit::showParts()
{
    const PartTyping &p = m_parts;
    QString text;
    int start = 0;
    for (int i = 0; i < p.values.size(); ++i) {
        text += p.gaps[i];
        if (i == p.part)
            start = static_cast<int>(text.size());
        text += p.values[i];
    }
    text += p.gaps.last();
    lineEdit()->setText(text);
    if (p.digits.isEmpty())
        lineEdit()->setSelection(start, static_cast<int>(p.values[p.part].size()));
    else
        lineEdit()->setCursorPosition(start + static_cast<int>(p.digits.size()));
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitText();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (event->modifiers() & Qt::AltModifier)
            break; // the calendar
        if (!commitText()) {
            event->accept();
            return;
        }
        // The date edit's own follow-up of the cursor, off while typing, picks the part.
        QMetaObject::invokeMethod(this, "_q_editorCursorPositionChanged", Q_ARG(int, -1),
                                  Q_ARG(int, lineEdit()->cursorPosition()));
        break;
    default:
        if (typingKey(event)) {
            if (event->text().size() == 1 && typeIntoPart(event->text().at(0))) {
                event->accept();
                return;
            }
            // Straight to the text, past the date edit's stepping through the parts.
            m_parts.on = false;
            QCoreApplication::sendEvent(lineEdit(), event);
            return;
        }
        break;
    }
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        break;
    default:
        m_parts.on = false; // another key ends the typing over the parts
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    commitText();
    QDateEdit::focusOutEvent(event);
}

void DateEdit::hideEvent(QHideEvent *event)
{
    commitText();
    QDateEdit::hideEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // After a typed date Tab leaves the edit; otherwise it steps through the parts first.
    const bool typed = m_typing;
    if (!commitText())
        return true;
    if (typed)
        return QWidget::focusNextPrevChild(next);
    // The date edit no longer follows the cursor from part to part, so its own stepping
    // would start from the same part each time: step from the part at the cursor here.
    const QList<std::pair<int, int>> parts = digitRuns(lineEdit()->text());
    const int to = sectionAtCursor() + (next ? 1 : -1);
    if (to < 0 || to >= parts.size())
        return QWidget::focusNextPrevChild(next);
    lineEdit()->setSelection(parts[to].first, parts[to].second);
    return true;
}

} // namespace platform
