#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QVariant>

// Cell texts and fonts shared by the site and workbench rows of the processed-data tree.
namespace SiteNodeText {
inline QString minuteText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}
inline QString addressText(const void* p) {
    return QStringLiteral("0x%1").arg(quintptr(p), 16, 16, QLatin1Char('0'));
}
inline QFont rowFont(bool bold) {
    QFont font;
    if (bold)
        font.setWeight(75);
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 2);
    return font;
}
// Start, stop and duration of a site over its processed time range (columns 13 to 15).
QVariant timeCell(const QDateTime& start, const QDateTime& stop, int column, int role);
} // namespace SiteNodeText
