/*
 * Checks TimelineItem, the scene bar for one recording, both through its state accessors and by
 * rendering a scene into a white image and counting pixels. props() gives every bar the same id,
 * green fill and tooltip, and varies only the warning flags and the ongoing flag. The tests cover
 * the dashed outline for warnings, the fill and size under enabled, selected and hovered states,
 * and the fading gradient of ongoing bars. They also cover the label text and where it is drawn,
 * and that a Control-click does not select.
 */
#include "recordings/TimelineItem.h"

#include "recordings/TimelineTextItem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLinearGradient>
#include <QTextBlock>
#include <QTextDocument>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reference fill colour that rendered pixels and currentFill() are compared against.
const QColor Fill(0, 160, 0);

TimelineItemProperties props(int warningFlags = 0, bool ongoing = false) {
    TimelineItemProperties p;
    p.uuid = "100_a";
    p.brush = QBrush(Fill);
    p.warningFlags = warningFlags;
    p.ongoing = ongoing;
    p.toolTip = "tip";
    return p;
}

// Renders the scene rectangle around the bar 1:1 (or at xScale) into an image with a white ground.
QImage render(QGraphicsScene& scene, const QRectF& source, double xScale = 1.0) {
    // Width scales by xScale while height stays 1:1. For example, a two-day bar 172800 scene units
    // wide at 0.002 becomes a 345-pixel image, and IgnoreAspectRatio lets the source stretch into
    // it.
    QImage image(static_cast<int>(source.width() * xScale), static_cast<int>(source.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), source, Qt::IgnoreAspectRatio);
    return image;
}

// Counts pixels on row y, for x in the half-open range [x0, x1), whose colour differs from from.
// For example, 15..195 tests 180 pixels.
int differingPixels(const QImage& image, int y, int x0, int x1, const QColor& from) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += QColor(image.pixel(x, y)) != from;
    return n;
}

} // namespace

TEST(TimelineItem, OutlineIsDashedForWarningsAndStaysSo) {
    QGraphicsScene scene;
    auto* solid = new TimelineItem(props(0), 0, 0, 200, 20);
    auto* dashed = new TimelineItem(props(TimelineItemProperties::DASHED_OUTLINE_WARNING), 0, 40, 200, 20);
    scene.addItem(solid);
    scene.addItem(dashed);
    EXPECT_EQ(solid->outlineStyle(), Qt::SolidLine);
    EXPECT_EQ(dashed->outlineStyle(), Qt::DashLine);
    // An update without the warning flag leaves the dash in place, so once set, the dashed style
    // is not cleared by later metadata.
    dashed->updateMetadata(props(0));
    EXPECT_EQ(dashed->outlineStyle(), Qt::DashLine);

    const QImage image = render(scene, QRectF(-5, -5, 210, 70));
    // The bottom edge (no label glyphs there): every pixel touched when solid, gaps when dashed.
    const int solidEdge = differingPixels(image, 5 + 20, 15, 195, Qt::white);
    const int dashedEdge = differingPixels(image, 45 + 20, 15, 195, Qt::white);
    EXPECT_GT(solidEdge, 175);
    EXPECT_LT(dashedEdge, 150);
    EXPECT_GT(dashedEdge, 30);
}

TEST(TimelineItem, LooksFollowEnabledOngoingSelectedAndHovered) {
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto* bar = new TimelineItem(props(), 0, 0, 200, 20);
    scene.addItem(bar);
    bar->setFlag(QGraphicsItem::ItemIsSelectable, true);
    EXPECT_EQ(bar->currentFill().color(), Fill);
    EXPECT_EQ(bar->toolTip(), "tip");

    bar->setItemEnabled(false);
    EXPECT_EQ(bar->currentFill().color(), QColor(Qt::gray));
    // Pixel (100, 12) lies inside the 200x20 bar and away from its outline, so it shows the fill
    // itself.
    EXPECT_EQ(QColor(render(scene, QRectF(0, 0, 200, 20)).pixel(100, 12)), QColor(Qt::gray));
    bar->setItemEnabled(true);
    EXPECT_EQ(QColor(render(scene, QRectF(0, 0, 200, 20)).pixel(100, 12)), Fill);

    // Selected: 4-pixel outline, 1.5 times as high about the centre.
    bar->setSelected(true);
    EXPECT_DOUBLE_EQ(bar->outlineWidth(), 4.0);
    // m22 is the vertical scale factor. The centre mapping back to scene y 10 shows the
    // enlargement is about the bar's mid-height, not its top.
    EXPECT_DOUBLE_EQ(bar->transform().m22(), 1.5);
    EXPECT_DOUBLE_EQ(bar->sceneTransform().map(bar->centre()).y(), 10.0);
    // Leaving the hover of a selected bar keeps it enlarged.
    bar->setHovered(true);
    bar->setHovered(false);
    EXPECT_DOUBLE_EQ(bar->transform().m22(), 1.5);
    // Deselecting through the scene resets both the outline width and the enlargement.
    scene.clearSelection();
    EXPECT_DOUBLE_EQ(bar->outlineWidth(), 0.0);
    EXPECT_TRUE(bar->transform().isIdentity());

    // Hovered: enlarged, outline unchanged.
    bar->setHovered(true);
    EXPECT_DOUBLE_EQ(bar->transform().m22(), 1.5);
    EXPECT_DOUBLE_EQ(bar->outlineWidth(), 0.0);
    // With the bar not selected, leaving the hover restores the identity transform.
    bar->setHovered(false);
    EXPECT_TRUE(bar->transform().isIdentity());
}

TEST(TimelineItem, OngoingBarsFadeOverTheirLastDayAtMost) {
    struct Case {
        double width;
        bool enabled;
        double gradientStart;
        QColor from;
    };
    // Widths are in seconds. The two-hour bar fades over its whole width from 0, while the two-day
    // bar starts its gradient at 86400, one day before its end at 172800. A disabled bar fades
    // from grey instead of the fill.
    for (const Case& c : {Case{7200, true, 0, Fill}, Case{172800, true, 86400, Fill}, Case{7200, false, 0, QColor(Qt::gray)}}) {
        QGraphicsScene scene;
        auto* bar = new TimelineItem(props(0, true), 0, 0, c.width, 20);
        scene.addItem(bar);
        bar->setItemEnabled(c.enabled);
        const QBrush fill = bar->currentFill();
        ASSERT_NE(fill.gradient(), nullptr);
        const auto* g = static_cast<const QLinearGradient*>(fill.gradient());
        EXPECT_DOUBLE_EQ(g->start().x(), c.gradientStart) << c.width;
        EXPECT_DOUBLE_EQ(g->finalStop().x(), c.width);
        // The gradient's first stop takes the current colour and its last is white, so the open
        // end of an ongoing bar fades out.
        EXPECT_EQ(g->stops().first().second, c.from);
        EXPECT_EQ(g->stops().last().second, QColor(Qt::white));
    }
    // Rendered: a two-day bar is plain in its first day and near white at its open end.
    QGraphicsScene scene;
    scene.addItem(new TimelineItem(props(0, true), 0, 0, 172800, 20));
    const double scale = 0.002;
    // At scale 0.002, scene x 40000 lands on pixel 80, inside the plain first day, and 170000 on
    // pixel 340, near the white end.
    const QImage image = render(scene, QRectF(0, 0, 172800, 20), scale);
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(40000 * scale), 12)), Fill);
    EXPECT_GT(QColor(image.pixel(static_cast<int>(170000 * scale), 12)).red(), 200);
}

TEST(TimelineItem, LabelKeepsItsStartTimeAndFitsTheBarsWidth) {
    TimelineItemProperties p = props();
    p.primaryText = "ST-01";
    p.startTime = QDateTime(QDate(2021, 6, 1), QTime(23, 0), Qt::UTC);
    TimelineItem bar(p, 0, 0, 100, 20);
    TimelineTextItem* label = bar.label();
    EXPECT_EQ(label->secondaryTexts(), QStringList{"2021-06-01 23:00:00"});
    // Whether the start time fits into 100 pixels depends on the platform font, so the expected
    // text is derived from that font's own metrics rather than fixed.
    label->updateGlobalWidth(100);
    const QFontMetricsF metrics(label->document()->firstBlock().charFormat().font());
    const bool fits = metrics.horizontalAdvance(" ST-01 - 2021-06-01 23:00:00") < 100;
    EXPECT_EQ(label->getItemText(), fits ? " ST-01 - 2021-06-01 23:00:00" : " ST-01");
    // At 2000 pixels the whole text always fits, so the start time shows.
    label->updateGlobalWidth(2000);
    EXPECT_EQ(label->getItemText(), " ST-01 - 2021-06-01 23:00:00");

    p.primaryText = "ST-02";
    p.toolTip = "new tip";
    // The start moves by three days, yet the label keeps the first start time while the name and
    // tooltip follow the update.
    p.startTime = p.startTime.addDays(3);
    bar.updateMetadata(p);
    EXPECT_EQ(label->getItemText(), " ST-02 - 2021-06-01 23:00:00");
    EXPECT_EQ(bar.toolTip(), "new tip");
}

// A bar too short on screen for its name shows the name whole just right of it, not its first
// letters cut off by the bar's end; a bar that holds its name keeps the label inside.
TEST(TimelineItem, AShortBarShowsItsNameWholeBesideIt) {
    // Renders a bar of the given width and counts dark pixels to its right. The scan starts 2
    // pixels past the bar's end (barWidth plus the 5-pixel offset), so the bar's own edge is not
    // counted.
    const auto inkRightOf = [](double barWidth) {
        QGraphicsScene scene;
        TimelineItemProperties p = props();
        p.primaryText = "TD01";
        scene.addItem(new TimelineItem(p, 0, 0, barWidth, 20));
        // Rendered 1:1 with 5 pixels of ground around: count dark pixels right of the bar's end.
        const QImage image = render(scene, QRectF(-5, -5, 200, 30));
        int ink = 0;
        for (int x = static_cast<int>(barWidth) + 5 + 2; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    // The name's strokes cover more pixels than the name is wide.
    const double nameWidth = QFontMetricsF(QFont()).horizontalAdvance(" TD01");
    EXPECT_GT(inkRightOf(8), nameWidth) << "pixels of the name right of an 8 px bar";
    EXPECT_EQ(inkRightOf(150), 0);
}

TEST(TimelineItem, ControlPressDoesNotSelectThroughTheBar) {
    QGraphicsScene scene(0, 0, 400, 100);
    QGraphicsView view(&scene);
    view.resize(420, 120);
    auto* bar = new TimelineItem(props(), 50, 40, 200, 20);
    bar->setFlag(QGraphicsItem::ItemIsSelectable, true);
    scene.addItem(bar);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Scene point (150, 50) is the middle of the bar placed over x 50..250 and y 40..60.
    const QPoint at = view.mapFromScene(QPointF(150, 50));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_FALSE(bar->isSelected());
    // A plain click on the same spot selects, so the Control-click's miss was not a missed hit.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(bar->isSelected());
    EXPECT_DOUBLE_EQ(bar->outlineWidth(), 4.0);
}
