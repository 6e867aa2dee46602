#pragma once

// How the timeline draws its labels and lines, shared by the parts that build them.
#include <QFont>
#include <QPen>
#include <QString>

namespace TimelineLook {

inline const QString& labelHtml() {
    static const QString html = QStringLiteral("<div style='background-color: #ffffff;'>%1</div>");
    return html;
}

inline QPen tickPen(Qt::PenStyle style) {
    QPen pen;
    pen.setCosmetic(true);
    pen.setStyle(style);
    return pen;
}

inline QFont boldLabelFont(QFont font) {
    font.setWeight(75);
    return font;
}

inline QPen trackPen() {
    QPen pen(Qt::gray);
    pen.setStyle(Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}

} // namespace TimelineLook
