/*
 * Checks the thumbnail pixel helpers on raw 32-bit pixel words. halfSized must average each 2x2
 * block per byte channel, flooring the mean of each row pair and then the mean of the two results.
 * loadImage must convert to premultiplied ARGB32, drop an odd last column or row, and then halve
 * the image. Pixels are read and written through scanlines, so the tests compare exact bytes, not
 * converted colours.
 */
#include "viewers/ThumbnailPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {
// Reads pixel (x, y) as the raw 32-bit word of a 32-bit-per-pixel image; x must lie inside the
// row.
quint32 word(const QImage& image, int x, int y) {
    return reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

void setWord(QImage& image, int x, int y, quint32 value) {
    reinterpret_cast<quint32*>(image.scanLine(y))[x] = value;
}
} // namespace

TEST(ThumbnailPixels, ChannelMeanIsRoundedDownForEveryPairOfBytes) {
    // Block (a, b) holds a on its left and b on its right column, in every channel.
    QImage image = blank(512, 512);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int row = 0; row < 2; ++row) {
                // Multiplying by 0x01010101 copies byte a into all four channels of the word.
                setWord(image, 2 * a, 2 * b + row, 0x01010101u * a);
                setWord(image, 2 * a + 1, 2 * b + row, 0x01010101u * b);
            }
    // Both rows of a block are equal, so the expected value is the floored mean of the pair: a = 3
    // and b = 4 give 3 in every channel.
    const QImage half = halfSized(image);
    ASSERT_EQ(half.size(), QSize(256, 256));
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(word(half, a, b), 0x01010101u * ((a + b) / 2)) << "a " << a << " b " << b;
}

TEST(ThumbnailPixels, BoxMeanOfRandomImagesMatchesAPerChannelReference) {
    unsigned seed = std::random_device{}();
    if (const char* env = std::getenv("ORV_TEST_SEED"))
        seed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    // The seed is printed so a failing run can be repeated with the same random images.
    std::cout << "seed " << seed << " (set ORV_TEST_SEED to repeat)\n";
    std::mt19937 rng(seed);
    // 2x2 gives one output pixel and 130x2 a single output row, besides a general 64x38 case.
    for (const QSize size : {QSize(2, 2), QSize(64, 38), QSize(130, 2)}) {
        QImage image = blank(size.width(), size.height());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                setWord(image, x, y, static_cast<quint32>(rng()));
        const QImage half = halfSized(image);
        ASSERT_EQ(half.size(), size / 2);
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    auto ch = [&](int px, int py) { return (word(image, px, py) >> shift) & 0xFFu; };
                    // Floors each row mean before their mean: channels 1, 2 over 3, 4 give top 1,
                    // bottom 3 and result 2.
                    const unsigned top = (ch(2 * x, 2 * y) + ch(2 * x + 1, 2 * y)) / 2;
                    const unsigned bottom = (ch(2 * x, 2 * y + 1) + ch(2 * x + 1, 2 * y + 1)) / 2;
                    ASSERT_EQ((word(half, x, y) >> shift) & 0xFFu, (top + bottom) / 2)
                        << "seed " << seed << " pixel " << x << "," << y << " shift " << shift;
                }
    }
}

TEST(ThumbnailPixels, LoadImageConvertsCropsOddSidesAndHalves) {
    QImage rgb(7, 5, QImage::Format_RGB888);
    rgb.fill(QColor(200, 100, 50));
    // 7x5 is cropped to 6x4 and halved to 3x2, and a uniform opaque colour comes through
    // unchanged.
    const QImage thumb = loadImage(rgb);
    EXPECT_EQ(thumb.size(), QSize(3, 2));
    EXPECT_EQ(thumb.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(thumb.pixel(2, 1), qRgb(200, 100, 50));

    // The dropped last column must not leak into the result.
    QImage striped = blank(3, 2);
    for (int y = 0; y < 2; ++y)
        setWord(striped, 2, y, 0xFFFFFFFFu);
    // The 3x2 image is cropped to 2x2 and halved from its two zero columns only, so the white
    // column must not show.
    EXPECT_EQ(word(loadImage(striped), 0, 0), 0u);

    EXPECT_TRUE(loadImage(QImage()).isNull());
    // A 1x1 image crops to nothing, so the result may be null or just empty.
    EXPECT_TRUE(loadImage(blank(1, 1)).isNull() || loadImage(blank(1, 1)).size().isEmpty());
}
