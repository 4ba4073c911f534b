#pragma once

#include <QString>

#include <memory>

class QProgressDialog;

namespace platform {

// The skin pack's progress window: a caption (none: a window without a title bar), a
// text, a range and a position; no cancel or close button. It is not modal, optionally
// stays on top, opens centred on the screen, and paints itself at once whenever it is
// shown or changed, so it stays current while the caller works on the GUI thread.
class ProgressWindow {
public:
    ProgressWindow();
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    void setCaption(const QString &caption);
    void setText(const QString &text);
    void setRange(int minimum, int maximum);
    void setPosition(int position);
    void setStayOnTop(bool onTop);

    const QString &caption() const { return m_caption; }
    const QString &text() const { return m_text; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }

    void show();
    void close();
    bool isShown() const;

    // The window while it is shown, null otherwise.
    QProgressDialog *dialog() const { return m_dialog.get(); }

private:
    void refresh();

    QString m_caption;
    QString m_text;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    bool m_onTop = false;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace platform
