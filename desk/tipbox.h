#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A card that paints a heading beside a small picture and, under them, a word-wrapped
// text cut off at the card's lower margin. It takes no focus and does not scroll; it is
// announced by its heading, with the text as its description, and read as a static text
// (heading and text).
class TCustomTipBox : public QWidget {
    Q_OBJECT
public:
    explicit TCustomTipBox(QWidget *owner = nullptr);
    ~TCustomTipBox() override;

    const QString &Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    const QString &Text() const { return m_text; }
    // Repaints and raises OnChange.
    void setText(const QString &text);
    // The text's font is the widget's own font.
    const QFont &CapFont() const { return m_capFont; }
    void setCapFont(const QFont &font);
    bool Border() const { return m_border; }
    void setBorder(bool border);

    // Drawn at (10, 10), the colour of its bottom-left pixel transparent.
    const QPixmap &picture() const { return m_picture; }
    // The heading is centred vertically on this line.
    int captionCentre() const { return m_captionCentre; }
    // Where the text is wrapped; what does not fit is cut off.
    QRect textRect() const;

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *e) override;
    virtual void Change();

private:
    QString m_caption = QStringLiteral("Do You Know...");
    QPixmap m_picture;
    QString m_text;
    QFont m_capFont;
    bool m_border = true;
    int m_captionCentre = 0;
};

// The card with its settable properties published.
class TTipBox : public TCustomTipBox {
    Q_OBJECT
    Q_PROPERTY(bool Border READ Border WRITE setBorder)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QFont CapFont READ CapFont WRITE setCapFont)
public:
    using TCustomTipBox::TCustomTipBox;
};
