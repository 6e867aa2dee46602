// Panels stacked over one x axis: shared range, unified margins, read-out and labels.
#include "PlotTestSupport.h"

#include "plots/VtMultiPlotOld.h"

#include <QLabel>
#include <QTest>

namespace {
// Two panels with the same x data. Their very different y ranges give them different tick label
// widths.
struct Figure {
    VtMultiPlotOld widget{"E", "", "", "", true, false, PlotTypeTime};
    QCustomPlot* narrow = nullptr;
    QCustomPlot* wide = nullptr;

    Figure() {
        // addPlot returns the new panel, which is also appended to widget.plots.
        narrow = widget.addPlot("Ex", "Ex", false, false);
        wide = widget.addPlot("Ey", "Ey", false, false);
        for (QCustomPlot* p : widget.plots) {
            p->addGraph()->setData({0.0, 10.0}, {0.0, 1.0});
        }
        narrow->yAxis->setRange(0, 1);
        // Long tick labels make the automatic left margin wider.
        wide->yAxis->setRange(-123456789, 987654321);
    }
};
} // namespace

TEST(VtMultiPlotOldTest, SharedXRangeIsClampedIntoTheLimitOnEveryPanel) {
    Figure f;
    // Limits every panel's shared x range to 0..10.
    f.widget.setXRangeLimit(QCPRange(0, 10));
    f.narrow->xAxis->setRange(-5, 5);
    // −5..5 is clipped at the lower limit to 0..5, and the other panel follows.
    EXPECT_EQ(f.narrow->xAxis->range(), QCPRange(0, 5));
    EXPECT_EQ(f.wide->xAxis->range(), QCPRange(0, 5));

    f.wide->xAxis->setRange(2, 30);
    // 2..30 is clipped at the upper limit to 2..10, keeping the lower bound and narrowing the
    // width.
    EXPECT_EQ(f.narrow->xAxis->range(), QCPRange(2, 10));
    EXPECT_EQ(f.wide->xAxis->range(), QCPRange(2, 10));

    // Equal bounds change nothing.
    f.widget.setXRange(QCPRange(4, 4));
    EXPECT_EQ(f.narrow->xAxis->range(), QCPRange(2, 10));

    // (0, 0) is no limit.
    f.widget.setXRangeLimit(QCPRange(0, 0));
    // With no limit, the full −5..50 passes through to the other panel.
    f.narrow->xAxis->setRange(-5, 50);
    EXPECT_EQ(f.wide->xAxis->range(), QCPRange(-5, 50));
}

TEST(VtMultiPlotOldTest, LeftMarginsFollowTheWidestPanelWithOneSignal) {
    Figure f;
    QList<QMargins> announced;
    QObject::connect(&f.widget, &VtMultiPlotOld::plotMarginChanged, [&](QMargins m) { announced.append(m); });
    // The widget must be shown so both panels lay out and compute their automatic margins.
    f.widget.resize(600, 400);
    f.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
    for (QCustomPlot* p : f.widget.plots)
        p->replot();
    QTest::qWait(50);

    // Both panels replot, yet the unified margin is announced only once.
    ASSERT_EQ(announced.size(), 1);
    const QMargins unified = announced.first();
    // Only the left margin is unified; top and bottom stay zero.
    EXPECT_EQ(unified.top(), 0);
    EXPECT_EQ(unified.bottom(), 0);
    EXPECT_GT(unified.left(), 0);
    for (QCustomPlot* p : f.widget.plots) {
        // The unified left margin is applied as each panel's minimum, so the narrow panel widens
        // to match the wide one.
        EXPECT_EQ(p->axisRect()->minimumMargins().left(), unified.left());
        EXPECT_EQ(p->axisRect()->margins().left(), unified.left());
    }
    EXPECT_EQ(f.wide->axisRect()->margins().left(), f.narrow->axisRect()->margins().left());

    // A further replot that changes nothing announces nothing.
    for (QCustomPlot* p : f.widget.plots)
        p->replot();
    QTest::qWait(20);
    // The margins are unchanged, so a replot emits nothing more.
    EXPECT_EQ(announced.size(), 1);
}

TEST(VtMultiPlotOldTest, LabelsShowOnlyWithText) {
    Figure f;
    EXPECT_TRUE(f.widget.titleLabel->isHidden());
    EXPECT_TRUE(f.widget.subtitleLabel->isHidden());
    EXPECT_TRUE(f.widget.xLabel->isHidden());
    f.widget.setTitle("Title");
    EXPECT_FALSE(f.widget.titleLabel->isHidden());
    f.widget.setTitle("");
    // Clearing the text hides the label again.
    EXPECT_TRUE(f.widget.titleLabel->isHidden());
}

TEST(VtMultiPlotOldTest, ReadOutOfATimePanelAndUnsupportedExport) {
    Figure f;
    f.widget.resize(600, 400);
    f.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.widget));
    f.narrow->xAxis->setRange(0, 100);
    f.narrow->replot();
    // A screen point at key 0 and value 0.5 on the narrow panel.
    const QPoint atZero(qRound(f.narrow->xAxis->coordToPixel(0.0)),
                        qRound(f.narrow->yAxis->coordToPixel(0.5)));
    const QString text = f.widget.pointInfoText(f.narrow, atZero);
    // On a time panel, key 0 reads as the start of 1970, shown in GPS time.
    EXPECT_TRUE(text.contains("1970-Jan-01 00:00:00.000 GPS")) << text.toStdString();

    QCustomPlot* empty = f.widget.addPlot("Hx", "Hx", false, false);
    // A panel without graphs gives empty read-out text.
    EXPECT_TRUE(f.widget.pointInfoText(empty, atZero).isEmpty());

    MessageCapture capture;
    // A print type the widget does not handle logs a message, and MessageCapture collects that
    // message.
    f.widget.printTo(static_cast<Print_Type>(3));
    EXPECT_TRUE(capture.contains("Unsupported printing format in MultiPlot"));
}
