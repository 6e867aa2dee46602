// Push button with an HTML label.
#include "PlotTestSupport.h"

#include "plots/RichTextPushButton.h"

#include <QPainter>

namespace {
// Filling white first gives unpainted areas a known background. Rendering also runs the paint
// code, whose palette changes the test checks afterwards.
QImage grab(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

// Leftmost column holding a pixel close to the colour.
int leftmostColumn(const QImage& image, const QColor& colour) {
    // Scans column by column from the left, each column top to bottom, within a colour distance of
    // 40. Returns −1 if no pixel matches.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (colourNear(colour, image.pixel(x, y), 40))
                return x;
    return -1;
}
} // namespace

TEST(RichTextPushButtonTest, PlainAndRichTexts) {
    RichTextPushButton plain;
    plain.setText("Go");
    EXPECT_EQ(plain.plainText(), "Go");
    EXPECT_FALSE(plain.isRichText);
    plain.resize(80, 30);
    // The rendered image is discarded; the call only makes the paint code run before the palette
    // is checked.
    grab(plain);
    EXPECT_EQ(plain.palette().color(QPalette::Active, QPalette::ButtonText), QColor(120, 120, 120));

    RichTextPushButton rich;
    rich.setHtml("<b>A</b>");
    EXPECT_EQ(rich.text(), "A");
    EXPECT_EQ(rich.plainText(), "A");
    rich.resize(80, 30);
    grab(rich);
    // In rich mode the ordinary button text is fully transparent, so only the HTML label is
    // visible.
    EXPECT_EQ(rich.palette().color(QPalette::Active, QPalette::ButtonText).alpha(), 0);

    rich.setDisabled(true);
    grab(rich);
    // While disabled, the text turns grey. Re-enabling makes it transparent again.
    EXPECT_EQ(rich.palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(120, 120, 120));
    rich.setDisabled(false);
    EXPECT_EQ(rich.palette().color(QPalette::Active, QPalette::ButtonText).alpha(), 0);
}

TEST(RichTextPushButtonTest, RichLabelIsDrawnAndShiftedByTheIcon) {
    RichTextPushButton button;
    button.setHtml("<span style='color:#ff0000'>XX</span>");
    button.resize(160, 40);
    const int plainLeft = leftmostColumn(grab(button), Qt::red);
    ASSERT_GE(plainLeft, 0) << "the rich label is not drawn";

    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    button.setIcon(QIcon(icon));
    button.setIconSize(QSize(16, 16));
    const int iconLeft = leftmostColumn(grab(button), Qt::red);
    // Centre moves from width/2 - 1 to width/2 + 16/2 + 2.
    EXPECT_EQ(iconLeft - plainLeft, 11);
    // richLabelLeft(20) is 80 + 8 + 2 − 10 = 80: the centre of 90 minus half the label's width of
    // 20.
    EXPECT_EQ(button.richLabelLeft(20) + 1, 160 / 2 + 8 + 2 - 10 + 1);
}
