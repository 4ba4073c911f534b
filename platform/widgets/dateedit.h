#pragma once

#include <QDateEdit>

namespace platform {

// A date edit that takes a typed date. Digits and separators are typed freely (the
// date's parts are not stepped through as they are typed); the text is taken when the
// edit is left (Tab after a typed date leaves it), Enter is pressed or an arrow key steps
// the date. A text that is no date
// ("31.02.2026") is reported in the general error box and the edit shows its date again;
// an emptied text gives the date back without a word. The arrow keys step the part of
// the date at the cursor; the calendar drops down as in a plain date edit.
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
    void showDate();
    int sectionAtCursor() const;

    bool m_typing = false;
};

} // namespace platform
