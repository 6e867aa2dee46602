#include "viewers/ThumbnailPixels.h"

namespace {
// Mean of each 8-bit channel of two packed pixels, rounded down: p + q = 2 (p & q) + (p ^ q), and
// the mask drops the bit that the shift would carry into the next channel.
inline quint32 average(quint32 p, quint32 q) {
    return (((p ^ q) >> 1) & 0x7F7F7F7Fu) + (p & q);
}
} // namespace

QImage loadImage(const QImage& image) {
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull())
        return QImage();
    const int width = converted.width() & ~1;
    const int height = converted.height() & ~1;
    if (width == converted.width() && height == converted.height())
        return halfSized(converted);
    return halfSized(converted.copy(0, 0, width, height));
}

QImage halfSized(const QImage& image) {
    Q_ASSERT_X(image.format() == QImage::Format_ARGB32_Premultiplied, "halfSized",
               "needs premultiplied 32-bit pixels");
    Q_ASSERT_X(image.width() % 2 == 0 && image.height() % 2 == 0, "halfSized", "needs even sides");
    const int width = image.width() / 2;
    const int height = image.height() / 2;
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    for (int y = 0; y < height; ++y) {
        const auto* top = reinterpret_cast<const quint32*>(image.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const quint32*>(image.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = average(average(top[2 * x], top[2 * x + 1]), average(bottom[2 * x], bottom[2 * x + 1]));
    }
    return result;
}
