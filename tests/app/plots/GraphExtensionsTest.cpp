// Per-point opacity, the solid square, one-sided whiskers and labelled legend entries.
#include "PlotTestSupport.h"

#include "plots/GraphProperties.h"
#include "plots/VtErrorBars.h"
#include "plots/VtGraph.h"
#include "plots/VtOpacityGraph.h"
#include "plots/VtPlottableLegendItem.h"
#include "plots/VtScatterStyle.h"

#include <QMetaEnum>
#include <limits>
#include <memory>

namespace {
// The same size is used to lay out the plot and to render it, so pixels from coordToPixel index
// straight into the rendered image.
constexpr int kSize = 200;
const QColor kWhite(255, 255, 255);

// A bare plot without grids, x 0..4 and y 0..3, laid out at 200 x 200.
std::unique_ptr<QCustomPlot> makePlot() {
    // Grids are hidden so that grid lines do not add pixels to the colour checks and counts.
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(kSize, kSize);
    plot->xAxis->setRange(0, 4);
    plot->yAxis->setRange(0, 3);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    return plot;
}

// Renders off-screen at kSize, so the plot never has to be shown.
QImage render(QCustomPlot& plot) {
    return plot.toPixmap(kSize, kSize).toImage();
}

// Rounds the axis coordinates to the nearest whole pixel so that the result can index an image.
QPoint pixelOf(const QCustomPlot& plot, double key, double value) {
    return QPoint(qRound(plot.xAxis->coordToPixel(key)), qRound(plot.yAxis->coordToPixel(value)));
}

// Draws only symbols, with no connecting line: solid squares `size` pixels wide in the pen colour.
// The graph is created on the plot's axes and belongs to that plot.
VtOpacityGraph* addSquares(QCustomPlot& plot, const QColor& colour, double size = 20) {
    auto* graph = new VtOpacityGraph(plot.xAxis, plot.yAxis);
    graph->setPen(QPen(colour));
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(VtScatterStyle(VtScatterStyle::ssSolidSquare, size));
    return graph;
}

// Counts every pixel that rgbNear accepts for `colour` at the given tolerance. The tests compare
// these counts between two images rather than using exact values.
int countNear(const QImage& image, const QColor& colour, int tolerance = 3) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbNear(colour, image.pixel(x, y), tolerance))
                ++n;
    return n;
}
} // namespace

// Points built without an opacity, by the default or two-argument constructor, get alpha 1.
TEST(GraphDataTest, PointsWithoutOpacityAreOpaque) {
    EXPECT_EQ(VtGraphData().alpha, 1.0);
    EXPECT_EQ(VtGraphData(2, 3).alpha, 1.0);
    EXPECT_EQ(VtGraphData(2, 3, 0.25).alpha, 0.25);
}

// The keys are given out of order and then merged with more points. Each alpha must stay with its
// key after sorting: 0.05 travels with key 0.5 to the front. The single-point addData carries no
// alpha and gets 1.0.
TEST(OpacityGraphTest, OpacitiesFollowTheirPointsThroughSortingAndMerging) {
    auto plot = makePlot();
    auto* graph = new VtOpacityGraph(plot->xAxis, plot->yAxis);
    graph->setData({3, 1, 2}, {30, 10, 20}, {0.3, 0.1, 0.2});
    graph->addData({2.5, 0.5}, {25, 5}, {0.25, 0.05});
    graph->addData(4, 40);
    const double expected[][3] = {{0.5, 5, 0.05},  {1, 10, 0.1}, {2, 20, 0.2},
                                  {2.5, 25, 0.25}, {3, 30, 0.3}, {4, 40, 1.0}};
    ASSERT_EQ(graph->dataCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const VtGraphData p = graph->pointAt(i);
        EXPECT_EQ(p.key, expected[i][0]) << i;
        EXPECT_EQ(p.value, expected[i][1]) << i;
        EXPECT_EQ(p.alpha, expected[i][2]) << i;
    }

    // Setting data from keys and values alone resets every opacity to 1.
    graph->setData(QVector<double>{1, 2}, QVector<double>{1, 2});
    EXPECT_EQ(graph->alphaAt(0), 1.0);
    EXPECT_EQ(graph->alphaAt(1), 1.0);
}

TEST(OpacityGraphTest, UnequalVectorsKeepTheShortestAndSayWhy) {
    auto plot = makePlot();
    auto* graph = new VtOpacityGraph(plot->xAxis, plot->yAxis);
    MessageCapture capture;
    // With 3 keys, 3 values and 2 alphas, only 2 points are kept, and one message reports the
    // three sizes in that order.
    graph->setData({1, 2, 3}, {1, 2, 3}, {0.5, 0.5});
    EXPECT_EQ(graph->dataCount(), 2);
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(
        capture.messages.first().contains("keys and values or keys and alpha have different sizes: 3 3 2"))
        << capture.messages.first().toStdString();
}

// A faded graph draws its symbols at 20 % and its line opaque; a graph drawn after it is opaque.
TEST(OpacityGraphRenderTest, FadedGraphSymbolsAreTranslucentLineAndLaterGraphsOpaque) {
    auto plot = makePlot();
    const QVector<double> keys{1, 2, 3};
    const QVector<double> low{1, 1, 1};
    const QVector<double> high{2, 2, 2};
    // The faded graph has a 5-pixel line. setHighlighted(false) puts it on the "background" layer,
    // below the opaque graph.
    GraphProperties fadedProps(QStringLiteral("faded"), GraphXY, false);
    fadedProps.scatterStyle = VtScatterStyle(VtScatterStyle::ssSolidSquare, 20);
    fadedProps.penWidth = 5;
    GraphDataSources fadedSources;
    fadedSources.keys = &keys;
    fadedSources.values = &low;
    auto* faded = new VtGraph(plot->xAxis, plot->yAxis, fadedSources, fadedProps);
    faded->setLineStyle(QCPGraph::lsLine);
    faded->setHighlighted(false);
    EXPECT_EQ(faded->layer()->name(), QStringLiteral("background"));

    GraphProperties opaqueProps(QStringLiteral("opaque"), GraphYX, false);
    opaqueProps.scatterStyle = VtScatterStyle(VtScatterStyle::ssSolidSquare, 20);
    GraphDataSources opaqueSources;
    opaqueSources.keys = &keys;
    opaqueSources.values = &high;
    new VtGraph(plot->xAxis, plot->yAxis, opaqueSources, opaqueProps);

    const QImage image = render(*plot);
    // Red at alpha 0.2 over white keeps red at 255 and gives green and blue 255 × (1 − 0.2) = 204.
    const QColor fadedRed(255, 204, 204); // 0.2 red over white
    // Above the line, inside the symbols.
    EXPECT_TRUE(colourNear(fadedRed, image.pixel(pixelOf(*plot, 1, 1) + QPoint(0, -7))));
    EXPECT_TRUE(colourNear(fadedRed, image.pixel(pixelOf(*plot, 3, 1) + QPoint(0, -7))));
    // Halfway between keys 1 and 2 only the line is drawn, and it is full red.
    EXPECT_TRUE(colourNear(Qt::red, image.pixel(pixelOf(*plot, 1.5, 1))));
    // The GraphYX graph draws its square at (2, 2) in blue with no fading.
    EXPECT_TRUE(colourNear(Qt::blue, image.pixel(pixelOf(*plot, 2, 2))));
}

TEST(OpacityGraphRenderTest, EachSymbolTakesItsOwnOpacity) {
    auto plot = makePlot();
    addSquares(*plot, Qt::red)->setData({1, 2, 3}, {1, 1, 1}, {1.0, 0.5, 0.0});
    const QImage image = render(*plot);
    EXPECT_TRUE(colourNear(Qt::red, image.pixel(pixelOf(*plot, 1, 1))));
    // Alpha 0.5 gives green and blue 255 × 0.5 ≈ 128. Alpha 0 leaves the white background.
    EXPECT_TRUE(colourNear(QColor(255, 128, 128), image.pixel(pixelOf(*plot, 2, 1))));
    EXPECT_TRUE(colourNear(kWhite, image.pixel(pixelOf(*plot, 3, 1))));
}

TEST(OpacityGraphRenderTest, NanValueDrawsNothing) {
    auto plot = makePlot();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The middle point's value is NaN, so its image is compared with a plot that has only the
    // other two points.
    addSquares(*plot, Qt::red)->setData({1, 2, 3}, {1, nan, 1}, {1.0, 1.0, 1.0});
    const QImage twoSymbols = render(*plot);

    auto reference = makePlot();
    addSquares(*reference, Qt::red)->setData({1, 3}, {1, 1}, {1.0, 1.0});
    const QImage expected = render(*reference);
    EXPECT_EQ(countNear(twoSymbols, Qt::red), countNear(expected, Qt::red));
    // Each 20-pixel square holds more than 18 × 18 red pixels, so this shows that both reference
    // squares were really drawn.
    EXPECT_GT(countNear(expected, Qt::red), 2 * 18 * 18);
}

// With many points per pixel the library's decimation picks the symbols; each keeps its opacity.
TEST(OpacityGraphRenderTest, DecimatedSymbolsKeepTheirOpacities) {
    auto plot = makePlot();
    QVector<double> keys, values, alphas;
    // 10000 keys spaced 0.0004 apart cover 0 to 4, far more points than the 200-pixel-wide plot
    // has columns. Points below key 2 are opaque and the rest have alpha 0.
    for (int i = 0; i < 10000; ++i) {
        keys.append(i * 0.0004);
        values.append(1.5);
        alphas.append(keys.last() < 2.0 ? 1.0 : 0.0);
    }
    addSquares(*plot, Qt::red, 6)->setData(keys, values, alphas);
    const QImage image = render(*plot);
    // At key 1 an opaque red symbol shows; at key 3 only alpha-0 points fall, so the pixel stays
    // white.
    EXPECT_TRUE(colourNear(Qt::red, image.pixel(pixelOf(*plot, 1, 1.5))));
    EXPECT_TRUE(colourNear(kWhite, image.pixel(pixelOf(*plot, 3, 1.5))));
}

TEST(OpacityGraphRenderTest, ReversedKeyAxisKeepsEachOpacityWithItsPoint) {
    auto plot = makePlot();
    plot->xAxis->setRangeReversed(true);
    // On a reversed axis key 1 is drawn to the right of key 3, but the alphas must still follow
    // their keys and not the drawing order.
    addSquares(*plot, Qt::red)->setData({1, 3}, {1, 1}, {1.0, 0.2});
    const QImage image = render(*plot);
    EXPECT_TRUE(colourNear(Qt::red, image.pixel(pixelOf(*plot, 1, 1))));
    EXPECT_TRUE(colourNear(QColor(255, 204, 204), image.pixel(pixelOf(*plot, 3, 1))));
}

TEST(ScatterStyleTest, SolidSquareIsShapeTwelveAndLaterShapesMoveUp) {
    const QMetaEnum shapes = QMetaEnum::fromType<VtScatterStyle::ScatterShape>();
    // ssSolidSquare sits at 12, and the shapes after it move up one: ssPlusSquare to 13 and
    // ssCustom to 18, for 19 keys in all.
    EXPECT_STREQ(shapes.valueToKey(12), "ssSolidSquare");
    EXPECT_STREQ(shapes.valueToKey(13), "ssPlusSquare");
    EXPECT_STREQ(shapes.valueToKey(18), "ssCustom");
    EXPECT_EQ(shapes.keyCount(), 19);

    const VtScatterStyle::ScatterShape all[] = {VtScatterStyle::ssCircle, VtScatterStyle::ssCrossSquare,
                                                VtScatterStyle::ssSolidSquare, VtScatterStyle::ssPlusSquare,
                                                VtScatterStyle::ssCustom};
    // shapeOf must give back the shape a style was built with, for shapes on both sides of the
    // inserted value.
    for (VtScatterStyle::ScatterShape shape : all)
        EXPECT_EQ(VtScatterStyle::shapeOf(VtScatterStyle(shape, 6)), shape) << shape;
}

// A solid square is filled with the pen colour to its edge and has no darker outline; the plain
// square is an outline.
TEST(ScatterStyleTest, SolidSquareIsFilledWithThePenColourWithoutOutline) {
    struct Case {
        VtScatterStyle::ScatterShape shape;
        QColor centre;
    } cases[] = {{VtScatterStyle::ssSolidSquare, QColor(0, 128, 0)}, {VtScatterStyle::ssSquare, kWhite}};
    for (const Case& c : cases) {
        auto plot = makePlot();
        auto* graph = new VtOpacityGraph(plot->xAxis, plot->yAxis);
        graph->setPen(QPen(QColor(0, 128, 0)));
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(VtScatterStyle(c.shape, 20));
        graph->setData(QVector<double>{2}, QVector<double>{1.5}, QVector<double>{1.0});
        const QImage image = render(*plot);
        const QPoint centre = pixelOf(*plot, 2, 1.5);
        EXPECT_TRUE(colourNear(c.centre, image.pixel(centre))) << c.shape;
        if (c.shape == VtScatterStyle::ssSolidSquare) {
            // Points 8 pixels from the centre lie inside the 10-pixel half-width and must still be
            // the pen colour, with no darker edge. 12 pixels out is past the square and white.
            for (const QPoint& edge : {centre + QPoint(8, 0), centre + QPoint(0, -8), centre + QPoint(-8, 8)})
                EXPECT_TRUE(colourNear(QColor(0, 128, 0), image.pixel(edge)));
            EXPECT_TRUE(colourNear(kWhite, image.pixel(centre + QPoint(12, 0))));
        }
    }
}

namespace {
// The linear fixture puts one point at (2, 1.5). The log fixture uses a 1 to 100 value axis with
// the point at 10. Bars are value errors with 10-pixel whiskers. The replot lays out the axes so
// that pixel conversions are valid.
struct BarFixture {
    std::unique_ptr<QCustomPlot> plot = makePlot();
    VtOpacityGraph* graph = nullptr;
    VtErrorBars* bars = nullptr;

    explicit BarFixture(bool logValueAxis) {
        if (logValueAxis) {
            plot->yAxis->setScaleType(QCPAxis::stLogarithmic);
            plot->yAxis->setRange(1, 100);
        }
        graph = new VtOpacityGraph(plot->xAxis, plot->yAxis);
        graph->setData(QVector<double>{2}, QVector<double>{logValueAxis ? 10.0 : 1.5}, QVector<double>{1.0});
        bars = new VtErrorBars(plot->xAxis, plot->yAxis);
        bars->setDataPlottable(graph);
        bars->setErrorType(QCPErrorBars::etValueError);
        bars->setWhiskerWidth(10);
        plot->replot();
    }
};
} // namespace

TEST(ErrorBarsTest, WhiskersSitOnTheChosenSideOfAVerticalBar) {
    struct Case {
        VtErrorBars::ErrorSide side;
        double from, to; // offsets from the bar's pixel column
    } cases[] = {{VtErrorBars::esBoth, -5, 5}, {VtErrorBars::esLeft, -5, 0}, {VtErrorBars::esRight, 0, 5}};
    for (const Case& c : cases) {
        BarFixture f(false);
        EXPECT_EQ(f.bars->errorSide, VtErrorBars::esBoth);
        f.bars->errorSide = c.side;
        f.bars->setData(QVector<double>{0.5});
        QVector<QLineF> backbones, whiskers;
        f.bars->errorBarLines(0, backbones, whiskers);
        // One whisker is drawn at each end of the bar, and both take the chosen side.
        ASSERT_EQ(whiskers.size(), 2) << c.side;
        const double x = f.plot->xAxis->coordToPixel(2);
        for (const QLineF& w : whiskers) {
            EXPECT_DOUBLE_EQ(qMin(w.x1(), w.x2()), x + c.from) << c.side;
            EXPECT_DOUBLE_EQ(qMax(w.x1(), w.x2()), x + c.to) << c.side;
        }
    }
}

// On a log axis a point at 10 with errors of 5 reaches up to 15 and down by the same pixel
// length, to 100/15, instead of to 5.
TEST(ErrorBarsTest, MinusBarMirrorsThePlusBarOnALogAxis) {
    BarFixture f(true);
    f.bars->setData(QVector<double>{5.0});
    QVector<QLineF> backbones, whiskers;
    f.bars->errorBarLines(0, backbones, whiskers);
    ASSERT_EQ(whiskers.size(), 2);
    QCPAxis* y = f.plot->yAxis;
    EXPECT_NEAR(y->pixelToCoord(whiskers.at(0).y1()), 15.0, 1e-9);
    // The minus end mirrors the plus end's log distance: 10 / (15 / 10) = 100 / 15 ≈ 6.67.
    EXPECT_NEAR(y->pixelToCoord(whiskers.at(1).y1()), 100.0 / 15.0, 1e-9);

    BarFixture linear(false);
    linear.bars->setData(QVector<double>{0.5});
    backbones.clear();
    whiskers.clear();
    linear.bars->errorBarLines(0, backbones, whiskers);
    ASSERT_EQ(whiskers.size(), 2);
    // On the linear axis the minus end is simply 1.5 − 0.5 = 1.0.
    EXPECT_NEAR(linear.plot->yAxis->pixelToCoord(whiskers.at(1).y1()), 1.0, 1e-9);
}

// MT component types keep the caller's symbol and carry their whisker side; the other types
// bring their own symbol.
TEST(GraphPropertiesTest, TypeChoosesColourAndKeepsOrReplacesTheSymbol) {
    // The three-argument constructor picks its own symbol. For GraphXY this is a 6-pixel solid
    // square in red, with whiskers on the left.
    const GraphProperties plain(QStringLiteral("XY"), GraphXY, true);
    EXPECT_EQ(VtScatterStyle::shapeOf(plain.scatterStyle), VtScatterStyle::ssSolidSquare);
    EXPECT_EQ(plain.scatterStyle.size(), 6);
    EXPECT_EQ(plain.color, QColor(Qt::red));
    EXPECT_EQ(plain.errorBarSide, VtErrorBars::esLeft);

    const QCPScatterStyle circle(QCPScatterStyle::ssCircle, 9);
    struct Case {
        int type;
        QCPScatterStyle::ScatterShape shape;
        QColor colour;
        double penWidth;
        VtErrorBars::ErrorSide side;
    } cases[] = {
        {GraphYX, QCPScatterStyle::ssCircle, Qt::blue, 1.0, VtErrorBars::esRight},
        {GraphTipper, QCPScatterStyle::ssCircle, Qt::black, 1.0, VtErrorBars::esBoth},
        {GraphPntSignalB, QCPScatterStyle::ssDiamond, Qt::red, 1.0, VtErrorBars::esBoth},
        {GraphCalibration, QCPScatterStyle::ssDisc, Qt::red, 1.0, VtErrorBars::esBoth},
        {GraphYXTotal, QCPScatterStyle::ssTriangle, QColor(255, 51, 156), 1.3, VtErrorBars::esBoth},
        {42, QCPScatterStyle::ssCross, Qt::cyan, 5.0, VtErrorBars::esBoth},
    };
    for (const Case& c : cases) {
        const GraphProperties p(QStringLiteral("g"), GraphType(c.type), circle, false);
        EXPECT_EQ(p.scatterStyle.shape(), c.shape) << c.type;
        EXPECT_EQ(p.scatterStyle.size(), c.shape == QCPScatterStyle::ssCircle ? 9 : 6) << c.type;
        EXPECT_EQ(p.color, c.colour) << c.type;
        EXPECT_EQ(p.penWidth, c.penWidth) << c.type;
        EXPECT_EQ(p.errorBarSide, c.side) << c.type;
    }
}

TEST(LegendItemTest, EmptyLabelShowsThePlottableNameOtherwiseTheLabel) {
    auto plot = makePlot();
    auto* graph = new VtOpacityGraph(plot->xAxis, plot->yAxis);
    graph->setName(QStringLiteral("Site 12"));
    // An empty label makes the item show the plottable's name; a non-empty label replaces it.
    auto* plain = new VtPlottableLegendItem(plot->legend, graph, QString());
    auto* labelled = new VtPlottableLegendItem(plot->legend, graph, QStringLiteral("XY"));
    plot->legend->addItem(plain);
    plot->legend->addItem(labelled);
    EXPECT_EQ(plain->text(), QStringLiteral("Site 12"));
    EXPECT_EQ(labelled->text(), QStringLiteral("XY"));
    const QCPLayoutElement* plainElement = plain;
    const QCPLayoutElement* labelledElement = labelled;
    // "Site 12" is wider than "XY", so the item showing the name needs more minimum width.
    EXPECT_GT(plainElement->minimumOuterSizeHint().width(), labelledElement->minimumOuterSizeHint().width());
}
