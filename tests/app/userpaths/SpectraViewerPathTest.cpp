// Field QC's spectra of the demo's MT recording: every panel labels its logarithmic value axis near
// both ends with labels that stand apart, whatever part of a decade the channel's spectrum spans.
#include "UserPathFixture.h"

#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "support/ModalDriver.h"
#include "viewers/VtChannelDataViewer.h"
#include "windows/EntryWindow.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace userpaths {
namespace {

using SpectraViewerPath = UserPath;

::testing::AssertionResult labelledAtBothEnds(QCustomPlot* panel) {
    // Passes only when the value axis is logarithmic, has at least two ticks, no two neighbouring
    // ticks lie closer in pixels than one label's height, and a tick lies within reach of each end
    // of the range.
    QCPAxis* y = panel->yAxis;
    const QCPRange range = y->range();
    const int height = panel->axisRect()->height();
    const int label = QFontMetrics(y->tickLabelFont()).height();
    QStringList shown;
    for (const QString& text : y->tickVectorLabels())
        shown << text;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The prefix is built before any check, so every failure reason carries the axis title, range,
    // pixel height and shown labels.
    failure << y->label().toStdString() << " " << range.lower << ".." << range.upper << " on " << height
            << " px, labels " << shown.join(", ").toStdString() << ": ";
    if (y->scaleType() != QCPAxis::stLogarithmic)
        return failure << "not logarithmic";
    const QVector<double> ticks = y->tickVector();
    if (ticks.size() < 2)
        return failure << "fewer than two";
    // Ticks are compared by their pixel positions, so a gap smaller than one label line means two
    // labels would overlap on screen.
    for (int i = 1; i < ticks.size(); ++i)
        if (std::abs(y->coordToPixel(ticks[i]) - y->coordToPixel(ticks[i - 1])) < label)
            return failure << "labels overlap";
    // The allowance grows with the panel: half a label, a tenth of the axis height and one pixel;
    // for a 14 px label on a 300 px axis that is 7 + 30 + 1 = 38 px.
    const double reach = label / 2.0 + height / 10.0 + 1.0;
    if (std::abs(y->coordToPixel(ticks.first()) - y->coordToPixel(range.lower)) > reach ||
        std::abs(y->coordToPixel(ticks.last()) - y->coordToPixel(range.upper)) > reach)
        return failure << "an end without a label within " << reach << " px";
    return ::testing::AssertionSuccess();
}

// Returns the first visible top-level spectra viewer, or null while none is shown, so callers can
// poll it.
VtChannelDataViewer* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<VtChannelDataViewer*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

TEST_F(SpectraViewerPath, TheDemosSpectraAreLabelledAtBothEndsOfEveryPanel) {
    // The folder question is answered with the demo's local MT recording.
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    int panels = 0;
    QStringList unlabelled;
    ModalDriver driver(60000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  w->findChild<QPushButton*>("buttonSpectra")->click();
                  QPointer<VtChannelDataViewer> viewer;
                  // The viewer may appear only after the click has been handled, so it is polled
                  // rather than looked up once.
                  waitUntil([&] { return bool(viewer = shownViewer()); }, 10000);
                  if (!viewer) {
                      ADD_FAILURE() << "no spectra viewer";
                      w->close();
                      return;
                  }
                  // Showing the viewer normally lets the resizes below take effect instead of
                  // being held by a maximised or minimised state.
                  viewer->showNormal();
                  for (const QSize size : {QSize(1366, 768), QSize(1200, 700)}) {
                      viewer->resize(size);
                      // The panels are laid out and drawn again after the resize: on a loaded machine
                      // that takes longer than any fixed wait.
                      waitUntil(
                          [&] {
                              const auto all = viewer->findChildren<QCustomPlot*>();
                              return std::all_of(all.begin(), all.end(),
                                                 [](QCustomPlot* p) { return bool(labelledAtBothEnds(p)); });
                          },
                          5000);
                      // Pictures are saved only when the screenshot folder variable is set.
                      const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
                      if (!folder.isEmpty())
                          viewer->grab().save(QStringLiteral("%1/field-qc-spectra-%2x%3.png")
                                                  .arg(folder)
                                                  .arg(size.width())
                                                  .arg(size.height()));
                      // Every panel is counted at every size, and the total is checked against the
                      // expected panel count after the driver finishes.
                      for (QCustomPlot* panel : viewer->findChildren<QCustomPlot*>()) {
                          ++panels;
                          if (const auto shown = labelledAtBothEnds(panel); !shown)
                              unlabelled << QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) +
                                                shown.message();
                      }
                  }
                  // Closing the viewer and then the layout window ends the driven dialogs.
                  viewer->close();
                  w->close();
              });
    // This click starts the dialog sequence that the driver answers step by step.
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    // Five channels shown at two window sizes give ten panels.
    EXPECT_EQ(panels, 10) << "E1, E2, H1, H2, H3 at two sizes";
    EXPECT_TRUE(unlabelled.isEmpty()) << unlabelled.join("\n").toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
