#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

// The logos are drawn over maps and in the entry window with whatever fonts the machine has; nothing
// of the picture may leave its own dark box, nor touch the box's edge.
TEST(LogoPicture, EverythingStaysInsideTheDarkBox) {
    const struct {
        const char* file;
        QRectF box; // the dark rounded box, in the picture's own units
    } logos[] = {
        {":/img/vgl_logo.svg", QRectF(4, 4, 392, 152)},
        {":/img/vgl_logo3.svg", QRectF(2, 2, 116, 86)},
    };
    for (const auto& logo : logos) {
        SCOPED_TRACE(logo.file);
        QSvgRenderer renderer(QString::fromLatin1(logo.file));
        ASSERT_TRUE(renderer.isValid());
        // Rendered with a margin around the picture's own area (the renderer may still clip at the
        // picture's edge, so the band inside the box's edge is checked too); two pixels a unit.
        const double margin = 80, scale = 2;
        const QRectF area = renderer.viewBoxF().adjusted(-margin, -margin, margin, margin);
        renderer.setViewBox(area);
        QImage image((area.size() * scale).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            renderer.render(&painter);
        }
        const auto toPixels = [&](const QRectF& r) {
            return QRectF((r.topLeft() - area.topLeft()) * scale, r.size() * scale);
        };
        const QRectF box = toPixels(logo.box);
        // A band just inside the box edge: only the box's own dark blue (or its rounded corners).
        const QRectF inner = box.adjusted(4 * scale, 4 * scale, -4 * scale, -4 * scale);
        int outside = 0, onEdge = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                const QColor c = image.pixelColor(x, y);
                if (!box.adjusted(-1, -1, 1, 1).contains(centre))
                    outside += c.alpha() > 0;
                else if (!inner.contains(centre))
                    onEdge += c.red() > 0x40; // the word, the subtitle and the curve are all light
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(onEdge, 0);
    }
}
