#pragma once

#include <QCheckBox>

namespace platform {

// A check box whose caption wraps onto as many lines as its width needs; a click anywhere
// on it toggles it.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // Width taken by the indicator and the gap before the caption.
    int indicatorSpace() const;
    QRect captionRect(const QRect &within) const;
};

} // namespace platform
