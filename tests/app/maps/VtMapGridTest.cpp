/*
 * Tests the map grid. It rounds values to round numbers in three modes, and places the first and
 * last grid lines with spare spacings beyond the data. It draws on a QGraphicsView scaled by
 * metres per 200 pixels, choosing a spacing and scale labels. It also checks that a hidden grid is
 * not redrawn, that clearing and destruction remove the grid's items, and that the vertical scale
 * label stays inside the view.
 */
#include "maps/VtMapGrid.h"

#include "MapsTestSupport.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <gtest/gtest.h>

TEST(VtMapGrid, RoundNumbers) {
    const struct {
        double v;
        FindHRNumMode1 mode;
        int expected;
    } cases[] = {
        {0.7, Nearest, 0},      {2345, RoundDown, 2000}, {2345, RoundUp, 3000}, {3400, RoundUp, 5000},
        {-2345, RoundDown, -3000}, {9999.6, RoundUp, 20000}, {1834, Nearest, 1000}, {4500, Nearest, 5000},
        {8000, Nearest, 10000}, {3000, Nearest, 2000},   {7000, RoundDown, 5000}, {7000, RoundUp, 10000},
        {-2345, RoundUp, -2000}, {123, Nearest, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VtMapGrid::findNearestHRNum(c.v, c.mode), c.expected) << c.v << " mode " << c.mode;
    // A mode value outside the three named ones gives 0.
    EXPECT_EQ(VtMapGrid::findNearestHRNum(7000, FindHRNumMode1(9)), 0);
}

TEST(VtMapGrid, LinesStartOnRoundValuesWithTwelveSpareSpacings) {
    // Example: 452000 is 512000 less twelve spacings of 5000 (60000).
    EXPECT_EQ(VtMapGrid::firstLine(512345, 5000), 452000);
    EXPECT_EQ(VtMapGrid::firstLine(512, 5000), 500 - 60000) << "base 0 for a short edge";
    // The end also carries twelve spacings (60000) beyond.
    EXPECT_EQ(VtMapGrid::lastLine(512345, 523400, 5000), 510000 + 20000 + 60000);
}

namespace {
// A 640×480 view with no scroll bars, so the viewport keeps its full size. metresX metres span 200
// pixels across, and y is negated so that northing grows upwards. The view is centred near easting
// 515000, northing 4980000.
struct GridView {
    GridView(double metresX, double metresY) {
        view.resize(640, 480);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setSceneRect(-1e7, -1e7, 2e7, 2e7);
        view.setTransform(QTransform::fromScale(200.0 / metresX, -200.0 / metresY));
        view.centerOn(515000, 4980000);
    }
    QGraphicsScene scene;
    QGraphicsView view{&scene};
};
} // namespace

TEST(VtMapGrid, DrawsAtTheSmallerRoundSpacingWithScaleLabels) {
    GridView g(1834, 2600);
    VtMapGrid grid(&g.view, 40, 2.0, 5.5);
    ASSERT_TRUE(grid.isInitialized());
    grid.setNorthOrSouth(true);
    grid.draw();
    ASSERT_TRUE(grid.isDrawn());
    // 1834 m across and 2600 m down per 200 pixels share a spacing of 1000 m.
    EXPECT_EQ(grid.spacing(), 1000);
    EXPECT_EQ(grid.horizontalScaleLabel()->toPlainText(), "1000m");
    EXPECT_EQ(grid.verticalScaleLabel()->toPlainText(), "1000m");
    EXPECT_EQ(grid.northingTitle()->toPlainText(), "Northing[m]");
    EXPECT_EQ(grid.firstEasting() % 1000, 0);
    EXPECT_EQ((grid.lastEasting() - grid.firstEasting()) / 1000 + 1, grid.eastingLabels().size());
    EXPECT_EQ((grid.lastNorthing() - grid.firstNorthing()) / 1000 + 1, grid.northingLabels().size());
    // Only labels of lines inside the frame show.
    const QPointF left = g.view.mapToScene(QPoint(40, 0));
    const QPointF right = g.view.mapToScene(QPoint(600, 0));
    int shown = 0;
    for (QGraphicsTextItem* label : grid.eastingLabels()) {
        if (!label->isVisible())
            continue;
        ++shown;
        const int value = label->toPlainText().toInt();
        // A shown label may lie at most one spacing outside the frame.
        EXPECT_GT(value, left.x() - 1000);
        EXPECT_LT(value, right.x() + 1000);
    }
    EXPECT_GT(shown, 3);
    grid.setNorthOrSouth(false);
    EXPECT_EQ(grid.northingTitle()->toPlainText(), "Southing[m]");
}

TEST(VtMapGrid, HiddenGridIsNotRedrawnAndClearRemovesEverything) {
    GridView g(1834, 2600);
    // Counted before the grid exists, so destruction can be checked against it.
    const int before = g.scene.items().size();
    {
        VtMapGrid grid(&g.view, 40, 2.0, 5.5);
        grid.draw();
        const int drawn = g.scene.items().size();
        grid.setVisible(false);
        // The scale changes while the grid is hidden.
        g.view.setTransform(QTransform::fromScale(200.0 / 9000, -200.0 / 9000));
        grid.update();
        EXPECT_EQ(grid.spacing(), 1000) << "a hidden grid does not redraw";
        grid.setVisible(true);
        grid.update();
        // 9000 m per 200 pixels would round to 10000 m, 222 pixels: too far apart for two lines
        // inside a frame 400 pixels high.
        EXPECT_EQ(grid.spacing(), 5000);
        EXPECT_EQ(grid.horizontalScaleLabel()->toPlainText(), "5000m");
        grid.clear();
        EXPECT_FALSE(grid.isDrawn());
        EXPECT_LT(g.scene.items().size(), drawn);
    }
    EXPECT_EQ(g.scene.items().size(), before) << "destruction leaves nothing behind";

    MessageCapture capture;
    // A null view is refused with a logged message, and draw then does nothing.
    VtMapGrid invalid(nullptr, 40, 2.0, 5.5);
    EXPECT_TRUE(capture.contains("Cannot initialize Map Grid from invalid view"));
    invalid.draw();
    EXPECT_FALSE(invalid.isDrawn());
}

TEST(VtMapGrid, VerticalScaleLabelStaysInsideTheViewBesideItsBar) {
    // Metres per 200 pixels, from a short label ("1000m") to a long one ("10000000m").
    for (const double metres : {1834.0, 9000.0, 1.2e7}) {
        SCOPED_TRACE(metres);
        GridView g(metres, metres);
        g.view.show();
        VtMapGrid grid(&g.view, 40, 2.0, 5.5);
        const auto onScreen = [&g](const QGraphicsItem* item) {
            return QRectF(g.view.mapFromScene(item->scenePos()), item->boundingRect().size());
        };
        // A narrower view checks that the label still fits.
        for (const int viewWidth : {640, 420}) {
            g.view.resize(viewWidth, 480);
            grid.update();
            // Called after update so the label is placed for the new size.
            grid.updateLabelPosition();
            const QRectF label = onScreen(grid.verticalScaleLabel());
            EXPECT_LE(label.right(), g.view.viewport()->width()) << grid.verticalScaleLabel()->toPlainText().toStdString();
            // The label must also sit within the 40-pixel right border, next to the bar.
            EXPECT_GT(label.right(), g.view.viewport()->width() - 40) << "in the right border, beside the bar";
            EXPECT_GE(label.left(), 0);
        }
    }
}
