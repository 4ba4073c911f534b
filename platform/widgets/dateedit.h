#pragma once

#include <QDateEdit>

namespace platform {

// A date edit that takes a typed date. Digits typed over a part of the shown date (the
// part selected, or the one at the cursor) fill that part and move on to the next when it
// is full, a separator moves on too; typing that goes past the last part or gives a part
// no date has (a month "14") is a whole date typed instead, so "14.12.2026", "14122026"
// or "5.1.27" give that date from any part. Typed over the whole text or an empty box,
// the text is typed freely. The text is taken when the edit is left (Tab after a typed
// date leaves it), Enter is pressed or an arrow key steps the date. A text that is no
// date ("31.02.2026") is reported as typed in the general error box and the edit shows
// its date again; an emptied text gives the date back without a word. The arrow keys
// step the part of the date at the cursor; the calendar drops down as in a plain date
// edit.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // True while the edit holds typed text not yet taken.
    bool isTyping() const { return m_typing; }
    // Takes the typed text now; false when it was refused (and reported).
    bool commitText();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Typing over the parts of the shown date.
    struct PartTyping {
        bool on = false;
        int part = 0;         // the part being filled
        QString digits;       // typed into that part so far
        bool full = false;    // the last part is full
        bool moved = false;   // the last key filled a part and moved on
        QString typed;        // every key taken, as typed
        QStringList values;   // the text of each part
        QList<Section> kinds; // day, month or year
        int yearWidth = 4;    // digits of a full year
        QStringList gaps;     // the text before each part, and after the last
    };

    void showDate();
    int sectionAtCursor() const;
    bool startPartTyping();
    bool typeIntoPart(QChar c);
    void showParts();

    bool m_typing = false;
    PartTyping m_parts;
};

} // namespace platform
