// The time mask editor over a site's real mask model: zones drawn with the mouse on the
// offscreen plot, their storage (sorted, one list under XY), deletion, bands and edge clamping.
#include "plots/VtAxisRect.h"
#include "plots/VtCustomItemRect.h"
#include "plots/VtDblItemRect.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/VTMask.h"
#include "support/TempDir.h"
#include "xpeditor/TimeBasedEditingPlot.h"
#include "xpeditor/TimeBasedEditingView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
using Ranges = QList<TimeMaskRange>;

// A mouse move with the held buttons, as the window system delivers it (QTest's own move only
// places the cursor).
void moveTo(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Fixture {
    Fixture() : mask(QString::fromStdString(dir.file("mask")), "{site}"), mapper(&mask) {
        workbenches = new CPProxyModel(&mapper, CPWorkbench, &mapper);
        workbenches->setSourceModel(mask.model());
        times = new CPProxyModel(&mapper, CPTimeMask, &mapper);
        times->setSourceModel(mask.model());
        new QAbstractItemModelTester(times, QAbstractItemModelTester::FailureReportingMode::Fatal, &mapper);
        workbenches->addRow("Edited", {{258, 0.0}, {259, QVariant::fromValue(OutputMode(0))}, {261, 0}});
        view = new TimeBasedEditingView(times, nullptr, DateTimeGps, AmplitudeOhmM, Phase);
        view->resize(800, 600);
        for (int k = 0; k <= 100; ++k) {
            t.append(k * 100.0);
            amp.append(100.0);
            phs.append(45.0);
        }
        view->plot()->addDblGraph({{&t, &amp, nullptr, nullptr}, {&t, &phs, nullptr, nullptr}},
                                  GraphProperties("XY", GraphXY, false));
        view->plot()->setDataRangeLimit(0.0, 10000.0, XAxis);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    ~Fixture() { delete view; }

    void selectTimeMask() {
        ASSERT_TRUE(times->addRow("Time", {}));
        view->maskSelectionchanged(times->getSelectedIndex(), QModelIndex());
    }
    QWidget* inner() { return view->plot()->plot; }
    // The pixel of a time on the amplitude rect, at its vertical middle.
    QPoint at(double time) {
        QCPAxisRect* rect = view->plot()->topRect;
        return QPoint(int(std::lround(rect->axis(QCPAxis::atBottom)->coordToPixel(time))), rect->center().y());
    }
    double secondsPerPixel() {
        QCPAxis* x = view->plot()->topRect->axis(QCPAxis::atBottom);
        return x->range().size() / x->axisRect()->width();
    }
    void drawZone(double from, double to) {
        view->findChild<QPushButton*>("newTimeSelection")->click();
        QTest::mousePress(inner(), Qt::LeftButton, {}, at(from));
        moveTo(inner(), at((from + to) / 2));
        moveTo(inner(), at(to));
        QTest::mouseRelease(inner(), Qt::LeftButton, {}, at(to));
    }
    Ranges stored(CurveType curve = CurveXY) { return times->getMaskData(curve, freq).value<Ranges>(); }

    orvtest::TempDir dir;
    VTMask mask;
    CPModelMapper mapper;
    CPProxyModel* workbenches;
    CPProxyModel* times;
    QVector<double> t, amp, phs;
    double freq = 4.0;
    TimeBasedEditingView* view;
};
} // namespace

TEST(TimeBasedEditingViewTest, DrawnZonesAreStoredSortedAndDeletedToAnEmptyValue) {
    Fixture fx;
    // The two rects share one time axis: only the lower one labels it, also after graphs came.
    EXPECT_FALSE(fx.view->plot()->topRect->axis(QCPAxis::atBottom)->tickLabels());
    fx.selectTimeMask();
    fx.view->selectedFrequencyChanged(fx.freq);
    auto* add = fx.view->findChild<QPushButton*>("newTimeSelection");
    ASSERT_TRUE(add->isEnabled());

    fx.drawZone(3000, 5000);
    const double tolerance = 2 * fx.secondsPerPixel();
    Ranges r = fx.stored();
    ASSERT_EQ(r.size(), 1);
    EXPECT_NEAR(double(r[0].startTime), 3000, tolerance);
    EXPECT_NEAR(double(r[0].endTime), 5000, tolerance);
    EXPECT_TRUE(add->isEnabled()) << "drawing ended";

    // A second zone overlapping the first and starting before it: two ranges, by start.
    fx.drawZone(2000, 4000);
    r = fx.stored();
    ASSERT_EQ(r.size(), 2);
    EXPECT_NEAR(double(r[0].startTime), 2000, tolerance);
    EXPECT_NEAR(double(r[1].startTime), 3000, tolerance);
    EXPECT_EQ(fx.view->getTimeRanges(), r);

    // Dragging the end edge of the first zone left past its start stops it at the start.
    moveTo(fx.inner(), fx.at(double(r[1].endTime)), Qt::NoButton);
    QTest::mousePress(fx.inner(), Qt::LeftButton, {}, fx.at(double(r[1].endTime)));
    moveTo(fx.inner(), fx.at(1000));
    QTest::mouseRelease(fx.inner(), Qt::LeftButton, {}, fx.at(1000));
    r = fx.stored();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1].startTime, r[1].endTime) << "zero width at the other edge";

    // Select each zone and delete it: the last deletion stores an empty value.
    while (!fx.view->plot()->zones().isEmpty()) {
        fx.view->plot()->zones().first()->amplitudeItem->setSelected(true);
        fx.view->findChild<QPushButton*>("deleteTimeSelection")->click();
    }
    EXPECT_FALSE(fx.times->getMaskData(CurveXY, fx.freq).isValid());
}

TEST(TimeBasedEditingViewTest, AddingOnRowZeroCreatesTheTimeMaskAndPanningStopsOnlyWithZones) {
    Fixture fx;
    fx.view->setTimeViewEditable(true);
    fx.view->selectedFrequencyChanged(fx.freq);
    QCustomPlot* plot = fx.view->plot()->plot;

    // No zone: a press leaves panning and zooming on.
    QTest::mousePress(plot, Qt::LeftButton, {}, fx.at(500));
    EXPECT_TRUE(plot->interactions().testFlag(QCP::iRangeDrag));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, fx.at(500));

    ASSERT_EQ(fx.times->getSelectedIndex().row(), 0);
    fx.view->findChild<QPushButton*>("newTimeSelection")->click();
    EXPECT_TRUE(fx.times->getSelectedIndex().data(Qt::DisplayRole).toString().startsWith("Time Mask"));
    EXPECT_FALSE(fx.view->findChild<QPushButton*>("newTimeSelection")->isEnabled());
    QTest::mousePress(plot, Qt::LeftButton, {}, fx.at(6000));
    EXPECT_FALSE(plot->interactions().testFlag(QCP::iRangeDrag)) << "drawing";
    QTest::mouseRelease(plot, Qt::LeftButton, {}, fx.at(6000));
    EXPECT_TRUE(plot->interactions().testFlag(QCP::iRangeDrag));
    // Press and release without a move: a zone of zero width, stored with the next change.
    ASSERT_EQ(fx.view->getTimeRanges().size(), 1);
    EXPECT_EQ(fx.view->getTimeRanges()[0].startTime, fx.view->getTimeRanges()[0].endTime);
}

TEST(TimeBasedEditingViewTest, ZonesUnderBothCurvesAreShownAsOneListUnderXY) {
    Fixture fx;
    fx.selectTimeMask();
    fx.times->modifyMaskData(CurveXY, QVariant::fromValue(Ranges{{0, 100, 200}, {0, 500, 600}}), fx.freq);
    fx.times->modifyMaskData(CurveYX, QVariant::fromValue(Ranges{{1, 500, 600}, {1, 300, 400}}), fx.freq);
    fx.view->selectedFrequencyChanged(fx.freq);
    EXPECT_EQ(fx.view->plot()->zones().size(), 3);
    EXPECT_EQ(fx.stored(CurveXY), (Ranges{{0, 100, 200}, {0, 500, 600}, {1, 300, 400}}));
    EXPECT_TRUE(fx.stored(CurveYX).isEmpty());
    EXPECT_EQ(fx.view->getTimeRanges(), (Ranges{{0, 100, 200}, {0, 300, 400}, {0, 500, 600}}));

    // Row 0 of the time list: nothing editable, no zones.
    const QModelIndex previous = fx.times->getSelectedIndex();
    fx.times->select(fx.times->index(0, 0), previous);
    fx.view->maskSelectionchanged(fx.times->index(0, 0), previous);
    EXPECT_TRUE(fx.view->plot()->zones().isEmpty());
    EXPECT_FALSE(fx.view->findChild<QPushButton*>("newTimeSelection")->isEnabled());
}

TEST(TimeBasedEditingViewTest, BandsWrapThroughHalfTurnAndZoneEdgesStayAtOrAboveZero) {
    Fixture fx;
    MPMaskRange r;
    r.magMin = 10;
    r.magMax = 1000;
    r.phaseStart = 135;
    r.phaseEnd = -45;
    r.empty = false;
    fx.view->polarXyClicked(r, true);
    VtCustomItemRect* band = fx.view->plot()->xyBand();
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->getExtraItem(), nullptr);
    const auto span = [](VtRectItem* item) {
        return std::make_pair(std::min(item->topLeft->value(), item->bottomRight->value()),
                              std::max(item->topLeft->value(), item->bottomRight->value()));
    };
    EXPECT_EQ(span(band->getExtraItem()), std::make_pair(135.0, 180.0));
    EXPECT_EQ(span(band->phaseItem), std::make_pair(-180.0, -45.0));
    EXPECT_TRUE(band->phaseItem->visible());
    EXPECT_EQ(band->amplitudeItem->topLeft->key(), 0.0) << "the band covers the time axis";
    EXPECT_EQ(band->amplitudeItem->bottomRight->key(), 10000.0);

    fx.view->polarYxClicked(r, true);
    EXPECT_FALSE(band->phaseItem->visible()) << "one band at a time";
    fx.view->plot()->removePolarPlotItems();
    EXPECT_EQ(fx.view->plot()->xyBand(), nullptr);

    // A zone whose start was dragged left of the time origin reads as 0, not as a wrapped value.
    fx.view->plot()->loadTimeSelections({{2, 10, 50}});
    fx.view->plot()->zones().first()->drawItems(-75.5, 50.7);
    const Ranges read = fx.view->plot()->getTimeSelections();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].startTime, 0u);
    EXPECT_EQ(read[0].endTime, 50u);
}
