#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// One thumbnail; the empty value (no path, null image, size -1 x -1) stands for a failed one.
struct ImageStruct {
    QString path;
    QImage image; // premultiplied 32-bit ARGB
    QSize size = QSize(-1, -1); // the icon size it was made for
};
