// Field QC's time-series viewer on the demo's MT recording: a chunk of the duration asked for
// fills the time axis, and each channel's description names the low-pass filter the recording
// was made with.
#include "UserPathFixture.h"

#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "support/ModalDriver.h"
#include "viewers/VtChannelDataViewer.h"
#include "windows/EntryWindow.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <qcustomplot.h>


namespace userpaths {
namespace {

using TimeSeriesViewerPath = UserPath;

VtChannelDataViewer* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<VtChannelDataViewer*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

TEST_F(TimeSeriesViewerPath, SixtySecondsOfTheDemoShowAsSixtySecondsWithTheRecordedFilter) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    QStringList descriptions;
    QList<double> spans;
    int panels = 0;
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
                  QTest::qWait(200);
                  const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
                  if (!folder.isEmpty())
                      viewer->grab().save(folder + "/field-qc-time-series-1366x768.png");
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
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
