#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace platform {

// A numbered text style of a rich-text document.
struct TextStyle {
    QString name;
    QString fontFamily = QStringLiteral("Arial");
    qreal pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(0, 0, 0);
};

// A numbered paragraph style.
struct ParaStyle {
    QString name;
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal leftIndent = 0;  // points
    qreal rightIndent = 0;
    qreal firstIndent = 0;
    qreal spaceBefore = 0;
    qreal spaceAfter = 0;
};

// A style sheet: text and paragraph styles, numbered from 0 in list order.
struct RichStyles {
    QList<TextStyle> textStyles;
    QList<ParaStyle> paraStyles;
};

// Style sheet of the waybill page's two explanation views.
RichStyles waybillStyles();
// Style sheet of the correction questionnaire's views.
RichStyles questionnaireStyles();

} // namespace platform
