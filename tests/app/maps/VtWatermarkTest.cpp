#include "maps/VtWatermark.h"

#include "MapsTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
QImage render(VtWatermark& mark) {
    QImage image(mark.boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    mark.paint(&painter, nullptr, nullptr);
    painter.end();
    return image;
}

// Rows of the image holding a pixel of the colour inside the frame.
QRect extentOf(const QImage& image, const QColor& colour, int inset = 10) {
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
    EXPECT_EQ(mark.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(mark.opacity(), 0.6);
    mark.setSize(QSizeF(300, 200));
    const QImage image = render(mark);
    EXPECT_TRUE(extentOf(image, Qt::black).isNull()) << "nothing dark inside the frame";
    EXPECT_TRUE(colourNear(Qt::white, image.pixel(150, 100)));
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
    EXPECT_NEAR(alone.center().y(), 200, 30);
    EXPECT_NEAR(alone.center().x(), 200, 30);

    QPixmap picture(100, 50);
    picture.fill(Qt::red);
    mark.m_picture = picture;
    const QImage both = render(mark);
    const QRect text = extentOf(both, Qt::black);
    EXPECT_LE(text.bottom(), 10 + 95) << "text within the top quarter of the inner area";
    const QRect red = extentOf(both, Qt::red, 0);
    // The picture band starts 10 below the text rectangle: 10 + 95 + 10.
    EXPECT_EQ(red.top(), 115);
    EXPECT_EQ(red.width(), 380);
    EXPECT_EQ(red.left(), 20);
}

TEST(VtWatermark, PictureAloneStartsAtTheInnerTop) {
    VtWatermark mark;
    mark.setSize(QSizeF(200, 300));
    QPixmap picture(50, 50);
    picture.fill(Qt::red);
    mark.m_picture = picture;
    const QRect red = extentOf(render(mark), Qt::red, 0);
    EXPECT_EQ(red.top(), 10);
    EXPECT_EQ(red.size(), QSize(180, 180));
}
