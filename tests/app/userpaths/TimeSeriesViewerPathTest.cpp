// Field QC's time-series viewer on the demo's MT recording: a chunk of the duration asked for
// fills the time axis, each channel's description names the low-pass filter the recording was
// made with, and every panel labels its value axis near both ends, the low electric ones too.
#include "UserPathFixture.h"

#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "support/ModalDriver.h"
#include "support/WidgetFit.h"
#include "viewers/VtChannelDataViewer.h"
#include "windows/EntryWindow.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace userpaths {
namespace {

using TimeSeriesViewerPath = UserPath;

// A panel's value axis as the user reads it: the curve fills it from end to end, and it carries
// labels that stand apart, the outermost no further from each end than half a label (where the
// text ends) and a tenth of the axis.
::testing::AssertionResult labelledNearBothEnds(QCustomPlot* panel) {
    QCPAxis* y = panel->yAxis;
    const QCPRange range = y->range();
    const int height = panel->axisRect()->height();
    const int label = QFontMetrics(y->tickLabelFont()).height();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << y->label().toStdString() << " " << range.lower << ".." << range.upper << " on " << height
            << " px: ";
    if (panel->graphCount() == 0 || panel->graph(0)->data()->isEmpty())
        return failure << "no curve";
    bool found = false;
    const QCPRange values = panel->graph(0)->data()->valueRange(found);
    // A channel without signal is drawn on a range of its own (1 either side).
    if (values.size() > 0 && (std::abs(values.lower - range.lower) > 1e-9 * range.size() ||
                              std::abs(values.upper - range.upper) > 1e-9 * range.size()))
        return failure << "the curve spans only " << values.lower << ".." << values.upper;
    const QVector<double> ticks = y->tickVector();
    const QVector<QString> labels = y->tickVectorLabels();
    QStringList shown;
    for (const QString& text : labels)
        shown << text;
    failure << "labels " << shown.join(", ").toStdString() << ": ";
    if (ticks.size() < 2)
        return failure << "fewer than two";
    for (int i = 1; i < ticks.size(); ++i)
        if (std::abs(y->coordToPixel(ticks[i]) - y->coordToPixel(ticks[i - 1])) < label)
            return failure << "labels overlap";
    const double reach = label / 2.0 + height / 10.0 + 1.0;
    if (std::abs(y->coordToPixel(ticks.first()) - y->coordToPixel(range.lower)) > reach ||
        std::abs(y->coordToPixel(ticks.last()) - y->coordToPixel(range.upper)) > reach)
        return failure << "an end without a label within " << reach << " px";
    return ::testing::AssertionSuccess();
}

// The tool bar controls a user cannot see at the viewer's present size: behind a tool bar's
// overflow button, or with their text cut.
QStringList controlsOutOfSight(VtChannelDataViewer* viewer) {
    QStringList out;
    for (const char* name : {"modeBox", "startTimeBox", "durationBox", "refreshButton", "prevButton", "nextButton",
                             "powerLineBox", "stopLabel"})
        if (auto* control = viewer->findChild<QWidget*>(name); !control || !control->isVisible())
            out << QString::fromLatin1(name) + " not shown";
    for (QToolBar* bar : viewer->findChildren<QToolBar*>()) {
        if (auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button"); more && more->isVisible())
            out << "a tool bar's overflow button";
        out << orvtest::cutTexts(bar);
    }
    return out;
}

VtChannelDataViewer* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<VtChannelDataViewer*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

TEST_F(TimeSeriesViewerPath, SixtySecondsOfTheDemoShowAsSixtySecondsWithTheRecordedFilterLabelledAtBothEnds) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    QStringList descriptions;
    QList<double> spans;
    int panels = 0;
    QStringList unlabelled;
    QStringList outOfSight;
    ModalDriver driver(60000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  w->findChild<QPushButton*>("buttonTs")->click();
                  QPointer<VtChannelDataViewer> viewer;
                  waitUntil([&] { return bool(viewer = shownViewer()); }, 10000);
                  if (!viewer) {
                      ADD_FAILURE() << "no time-series viewer";
                      w->close();
                      return;
                  }
                  viewer->showNormal();
                  viewer->resize(1366, 768);
                  // The user types 60 into Duration, confirms and refreshes.
                  auto* duration = viewer->findChild<QDoubleSpinBox*>("durationBox");
                  duration->setValue(60.0);
                  emit duration->editingFinished();
                  viewer->findChild<QPushButton*>("refreshButton")->click();
                  for (const QSize size : {QSize(1366, 768), QSize(1200, 700)}) {
                      viewer->resize(size);
                      QTest::qWait(200);
                      const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
                      if (!folder.isEmpty())
                          viewer->grab().save(QStringLiteral("%1/field-qc-time-series-%2x%3.png")
                                                  .arg(folder)
                                                  .arg(size.width())
                                                  .arg(size.height()));
                      for (const QString& control : controlsOutOfSight(viewer))
                          outOfSight << QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) + control;
                      for (QCustomPlot* panel : viewer->findChildren<QCustomPlot*>())
                          if (const auto shown = labelledNearBothEnds(panel); !shown)
                              unlabelled << QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) +
                                                shown.message();
                  }
                  for (QCustomPlot* panel : viewer->findChildren<QCustomPlot*>()) {
                      panel->replot();
                      ++panels;
                      spans << panel->xAxis->range().size();
                      if (panel->graphCount() > 0)
                          descriptions << panel->graph(0)->name();
                  }
                  viewer->close();
                  w->close();
              });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(panels, 5) << "E1, E2, H1, H2, H3";
    for (double span : spans)
        EXPECT_NEAR(span, 60.0, 0.1);
    ASSERT_EQ(descriptions.size(), 5);
    for (const QString& text : descriptions)
        EXPECT_TRUE(text.endsWith(" LPF: 10000Hz")) << text.toStdString();
    EXPECT_TRUE(unlabelled.isEmpty()) << unlabelled.join("\n").toStdString();
    EXPECT_TRUE(outOfSight.isEmpty()) << outOfSight.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
