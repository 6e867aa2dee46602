// Path of Field QC without a project: from the entry window a single recording folder opens in the
// layout dialog, whose tools open the viewers and whose quick processing gives the demo's earth; the
// CSAMT evaluation offers only what it can do; a test-jig recording gives a self-check PDF.
#include "EntryWindowSteps.h"
#include "UserPathFixture.h"

#include "core/ProcessTask.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "fieldqc/DialogFieldResistivity.h"
#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"
#include "fieldqc/InstrumentSelfCheck.h"
#include "plots/MTProcessOutput.h"
#include "plots/ResistivityPlotterWidget.h"
#include "plots/VtCustomDblPlot.h"
#include "support/ModalDriver.h"
#include "support/SyntheticRecording.h"
#include "support/WidgetFit.h"
#include "windows/EntryWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

namespace userpaths {
namespace {

using FieldQcPath = UserPath;

QSet<QWidget*> topLevels() {
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out.insert(w);
    return out;
}

TEST_F(FieldQcPath, RecordingFolderOpensInTheLayoutDialogAndItsViewers) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    // Viewing field data never writes into it: same files, same bytes.
    const auto before = checksums(qs(demo().mtLocal));
    EntryWindow window;
    window.show();
    QString station, id;
    QStringList opened;
    ModalDriver driver(30000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* layout = static_cast<DialogLayout*>(w);
                  EXPECT_EQ(layout->getLayoutMode(), LayoutFieldQC);
                  station = w->findChild<QLineEdit*>("edtSiteName")->text();
                  id = w->findChild<QLabel*>("lblInstrumentID")->text();
                  for (const char* tool : {"buttonTs", "buttonSpectra"}) {
                      const QSet<QWidget*> before = topLevels();
                      auto* button = w->findChild<QPushButton*>(tool);
                      ASSERT_NE(button, nullptr) << tool;
                      EXPECT_TRUE(button->isEnabled()) << tool;
                      button->click();
                      waitUntil([&] { return topLevels().size() > before.size(); }, 10000);
                      for (QWidget* shown : topLevels() - before) {
                          opened << QString::fromLatin1(shown->metaObject()->className());
                          shown->close();
                      }
                  }
                  layout->close();
              });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(station, "MT01");
    EXPECT_EQ(id, QDir(qs(demo().mtLocal)).dirName());
    EXPECT_EQ(opened.size(), 2) << opened.join(", ").toStdString();
    EXPECT_TRUE(boxes.noneShown());
    EXPECT_EQ(checksums(qs(demo().mtLocal)), before);
}

// Field QC > View data > MT01 > Process (Orthogonal) > Process: the quick processing knows the
// coils by their type alone (no calibration files in the field) and must show the earth the demo
// was made from, as the project's processing of the same recording does.
TEST_F(FieldQcPath, QuickProcessingOfTheMtRecordingGivesTheDemoEarth) {
    dialogAnswers << QStringList{qs(demo().mtLocal)};
    EntryWindow window;
    window.show();
    QMap<double, quint64> estimates;
    MTProcessOutput result;
    bool finished = false;
    QPointer<DialogFieldResistivity> quick;
    ModalDriver driver(600000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) { w->findChild<QPushButton*>("pushButtonView")->click(); })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) {
                  auto* process = w->findChild<QPushButton*>("buttonProcess");
                  EXPECT_EQ(process->text(), "&Process (Orthogonal)");
                  process->click();
              })
        .then([](QWidget* w) { return qobject_cast<DialogFieldResistivity*>(w) != nullptr; },
              [&](QWidget* w) {
                  quick = static_cast<DialogFieldResistivity*>(w);
                  w->findChild<QPushButton*>("buttonProcess")->click();
                  ASSERT_NE(quick->task(), nullptr);
                  QObject::connect(quick->task(), &ProcessTask::updateMTResult,
                                   [&](QString, MTResultMap out) {
                                       for (const auto& f : out)
                                           estimates.insert(f.first, f.second.numEstimates);
                                   });
              })
        .then([](QWidget* w) { return qobject_cast<ResistivityPlotterWidget*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* plotter = static_cast<ResistivityPlotterWidget*>(w);
                  ASSERT_TRUE(quick && quick->task());
                  finished = waitUntil([&] { return !quick->task()->isRunning(); }, 540000);
                  QTest::qWait(50); // the last hand-out reaches the plot
                  if (plotter->liveOutput)
                      result = *plotter->liveOutput;
                  plotter->close();
              })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) { w->close(); });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    ASSERT_TRUE(driver.done());
    ASSERT_TRUE(finished);
    EXPECT_TRUE(boxes.noneShown());

    // Held to the tolerance of the project's result, where enough windows were averaged.
    int checked = 0;
    for (int i = 0; i < result.frequencies.size(); ++i) {
        const double f = result.frequencies[i];
        if (estimates.value(f) < 70)
            continue;
        ++checked;
        const double rho = orvdemo::mtApparentResistivity(f), phase = orvdemo::mtPhaseDegrees(f);
        EXPECT_NEAR(result.rhoXY[i] / rho, 1.0, 0.02) << f << " Hz";
        EXPECT_NEAR(result.phaseXY[i], phase, 1.0) << f << " Hz";
        EXPECT_NEAR(result.rhoYX[i] / rho, 1.0, 0.02) << f << " Hz";
    }
    EXPECT_GT(checked, 5);
}

// Field QC > View data > the demo's CSAMT recording > Process: the evaluation draws its dipoles and,
// as every plot of the field, keeps no table to save, so its tool bar offers no Save CSV.
TEST_F(FieldQcPath, CsamtEvaluationOffersNoSaveCsv) {
    dialogAnswers << QStringList{qs(demo().csamt)};
    EntryWindow window;
    window.show();
    QStringList offered;
    bool drawn = false;
    ModalDriver driver(60000);
    viewAndProcess(driver)
        .then([](QWidget* w) { return qobject_cast<DialogFieldCSAMT*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* plot = w->findChild<VtCustomDblPlot*>();
                  ASSERT_NE(plot, nullptr);
                  drawn = plot->hasData();
                  for (QAction* action : plot->toolbar->actions())
                      if (action->isVisible() && !action->text().isEmpty())
                          offered << action->text().remove('&');
                  orvtest::pictureWhenAsked(w, "field-csamt");
                  static_cast<QDialog*>(w)->reject();
              })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) { w->close(); });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(offered.contains("Print")) << offered.join(", ").toStdString();
    EXPECT_FALSE(offered.contains("Save CSV")) << offered.join(", ").toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

// The entry window's Field QC chooser runs the self-check dialog on a test-jig recording folder.
TEST_F(FieldQcPath, TestJigRecordingGivesASelfCheckReport) {
    const QString jig = home("jig");
    QDir().mkpath(jig);
    orvtest::SyntheticRecording rec(jig.toStdString());
    rec.recmetaFileName = "recmeta.json";
    rec.durationSeconds = 20;
    for (int i = 0; i < 4; ++i) {
        auto& e = rec.addChannel(i, "E" + std::to_string(i + 1));
        e.potP = 1000;
        e.potN = 1010;
    }
    auto& h = rec.addChannel(4, "H1");
    h.sensorType = 1;
    h.sensorTypeName = "ZKCR-20";
    h.chansExtra["type_name_detected"] = InstrumentSelfCheck::kExpectedSensor;
    const QString folder = qs(rec.write());
    const QString pdf = home("self-check.pdf");
    dialogAnswers << QStringList{folder} << QStringList{pdf};

    EntryWindow window;
    window.show();
    ModalDriver driver(30000);
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [](QWidget* w) {
                  auto* button = w->findChild<QPushButton*>("pushButtonSelfTest");
                  ASSERT_TRUE(button->isEnabled());
                  button->click();
              })
        .then([](QWidget* w) { return qobject_cast<InstrumentSelfCheck*>(w) != nullptr; },
              [](QWidget* w) {
                  w->findChild<QPushButton*>("generateReport")->click();
                  w->close();
              });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    QFile report(pdf);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.read(5) == "%PDF-");
}

} // namespace
} // namespace userpaths
