/*
 * Renders a VtWatermark into an offscreen ARGB image and checks, by the colours of its pixels,
 * where its frame, text and picture land. render paints the item into an image sized by its
 * bounding rect, so each test sets the size, text and picture before rendering. extentOf then
 * gives the bounding box of pixels near one colour, skipping a border inset so that the frame line
 * does not count. The expected positions assume a 10 px inner margin and a text band a quarter of
 * the inner height.
 */
#include "maps/VtWatermark.h"

#include "MapsTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
QImage render(VtWatermark& mark) {
    // The image takes its size from boundingRect, so a setSize call before rendering decides the
    // rendered size; the transparent fill means only what paint draws can match a tested colour.
    QImage image(mark.boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // paint is called with no style option and no widget, as a scene would never pass here.
    mark.paint(&painter, nullptr, nullptr);
    // Ending the painter before returning makes sure all drawing has reached the image that is
    // copied out.
    painter.end();
    return image;
}

// Rows of the image holding a pixel of the colour inside the frame.
QRect extentOf(const QImage& image, const QColor& colour, int inset = 10) {
    // r starts as a null QRect and grows to the bounding box of every matching pixel through the
    // 1x1 unions, so a colour found nowhere gives a null rect that the tests check with isNull;
    // the default inset of 10 keeps the frame out of the text scans, and the picture scans pass 0.
    QRect r;
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < image.width() - inset; ++x)
            if (rgbNear(colour, image.pixel(x, y), 60))
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

TEST(VtWatermark, EmptyWatermarkIsOnlyAWhiteDashedFrame) {
    VtWatermark mark;
    // Before any setSize call the item reports a 100 x 100 box.
    EXPECT_EQ(mark.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(mark.opacity(), 0.6);
    mark.setSize(QSizeF(300, 200));
    const QImage image = render(mark);
    EXPECT_TRUE(extentOf(image, Qt::black).isNull()) << "nothing dark inside the frame";
    // The centre of the 300 x 200 frame, pixel 150,100, is expected white, so the inner area is
    // filled and not left transparent.
    EXPECT_TRUE(colourNear(Qt::white, image.pixel(150, 100)));
    // Row 1 from x 20 to 279 holds 260 pixels; more than 40 dark ones means an outline is drawn,
    // fewer than 240 means it has gaps.
    int dark = 0;
    for (int x = 20; x < 280; ++x)
        dark += qGray(image.pixel(x, 1)) < 80;
    EXPECT_GT(dark, 40) << "dashed outline on top";
    EXPECT_LT(dark, 240) << "dashed, not solid";
}

TEST(VtWatermark, TextFillsTheInnerAreaOrTheTopQuarterAboveThePicture) {
    VtWatermark mark;
    mark.setSize(QSizeF(400, 400));
    mark.m_text = "Drop recording folders here to add them";
    const QRect alone = extentOf(render(mark), Qt::black);
    ASSERT_FALSE(alone.isNull());
    EXPECT_GT(alone.height(), 60) << "wrapped over several lines";
    // Alone, the wrapped text is expected about the centre of the 400 x 400 item, 200,200, within
    // 30 px each way.
    EXPECT_NEAR(alone.center().y(), 200, 30);
    EXPECT_NEAR(alone.center().x(), 200, 30);

    QPixmap picture(100, 50);
    picture.fill(Qt::red);
    mark.m_picture = picture;
    const QImage both = render(mark);
    const QRect text = extentOf(both, Qt::black);
    // The inner height is 400 - 20 = 380, so the quarter band runs from 10 to 10 + 95.
    EXPECT_LE(text.bottom(), 10 + 95) << "text within the top quarter of the inner area";
    const QRect red = extentOf(both, Qt::red, 0);
    // The picture band starts 10 below the text rectangle: 10 + 95 + 10.
    EXPECT_EQ(red.top(), 115);
    // The 100 x 50 picture is scaled to the full inner width, 400 - 20 = 380.
    EXPECT_EQ(red.width(), 380);
    EXPECT_EQ(red.left(), 10) << "centred, so its right edge is not cut";
}

TEST(VtWatermark, LongTextShrinksToStayInsideItsBandOnSmallMaps) {
    const QString text = "Drag and drop recordings or calibrations here";
    QPixmap picture(300, 60);
    picture.fill(Qt::red);
    // The sizes run from wide to small to taller than wide, so the text has to shrink differently
    // in each.
    for (const QSizeF size : {QSizeF(1000, 500), QSizeF(500, 300), QSizeF(300, 160), QSizeF(200, 240)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        VtWatermark mark;
        mark.setSize(size);
        mark.m_text = text;
        mark.m_picture = picture;
        const QImage image = render(mark);
        // An inset of 8 lets text reaching the 10 px inner edge count while skipping the outline.
        const QRect dark = extentOf(image, Qt::black, 8);
        ASSERT_FALSE(dark.isNull());
        // For 300 x 160 the band is 0.25 * 140 = 35, so dark pixels may reach down to row 46 with
        // the one-pixel allowance.
        const double band = 0.25 * (size.height() - 20);
        EXPECT_GE(dark.top(), 10);
        EXPECT_LE(dark.bottom(), 10 + band + 1);
        EXPECT_GE(dark.left(), 10);
        EXPECT_LE(dark.right(), size.width() - 10);
        const QRect red = extentOf(image, Qt::red, 0);
        // The gap left of the picture, red.left(), and the gap right of it, width - 1 -
        // red.right(), may differ by at most one pixel.
        EXPECT_NEAR(red.left(), size.width() - 1 - red.right(), 1) << "picture centred";
    }
}

TEST(VtWatermark, PictureAloneStartsAtTheInnerTop) {
    VtWatermark mark;
    mark.setSize(QSizeF(200, 300));
    QPixmap picture(50, 50);
    picture.fill(Qt::red);
    mark.m_picture = picture;
    const QRect red = extentOf(render(mark), Qt::red, 0);
    // With no text there is no band above, so the picture starts at the inner top.
    EXPECT_EQ(red.top(), 10);
    // The 50 x 50 picture is scaled to the inner width 200 - 20 = 180 and keeps its square shape.
    EXPECT_EQ(red.size(), QSize(180, 180));
}
