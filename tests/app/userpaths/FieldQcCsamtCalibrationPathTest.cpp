// Path of Field QC's CSAMT evaluation (Field QC > View data > the CSAMT recording > Process): with
// the calibration folder the receiver's card keeps beside the recordings, the evaluation gives what
// the project's CSAMT page gives, the demo's half-space at every transmitter frequency; a
// calibration it cannot find there is named, with the values said to be uncorrected for it.
#include "EntryWindowSteps.h"
#include "PlotToolbarChecks.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTProcessOutput.h"
#include "fieldqc/DialogFieldCSAMT.h"
#include "support/WidgetFit.h"

#include <QLabel>

#include <filesystem>

namespace userpaths {
namespace {

using FieldQcCsamtPath = UserPath;

struct Curve {
    QVector<double> frequencies, rho, phase;
};

struct Evaluation {
    bool shown = false;
    QList<Curve> curves; // one per plotted electric channel
    bool noteVisible = false;
    QString note;
    QStringList hiddenControls; // of the plot's tool bar, at the window's own size
};

// The entry window's Field QC on `folder`, up to the CSAMT evaluation, which is read and closed.
Evaluation evaluate(const QString& folder, QList<QStringList>& dialogAnswers, const QString& picture) {
    dialogAnswers << QStringList{folder};
    EntryWindow window;
    window.show();
    Evaluation out;
    ModalDriver driver(120000);
    viewAndProcess(driver)
        .then([](QWidget* w) { return qobject_cast<DialogFieldCSAMT*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* dialog = static_cast<DialogFieldCSAMT*>(w);
                  out.shown = true;
                  for (const CSAMTProcessOutput* r : dialog->results())
                      out.curves << Curve{r->frequencies, r->rhoXY, r->phaseXY};
                  if (auto* label = w->findChild<QLabel*>("calibrationNote")) {
                      out.noteVisible = label->isVisible();
                      out.note = label->text();
                  }
                  if (auto* plot = w->findChild<VtPlot*>())
                      out.hiddenControls = hiddenControls(plot);
                  orvtest::pictureWhenAsked(w, picture);
                  dialog->reject();
              })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [](QWidget* w) { w->close(); });
    window.findChild<QPushButton*>("pushButtonEvaluate")->click();
    EXPECT_TRUE(driver.done());
    return out;
}

// The demo's receiver-data folder as it is: the calibration folder lies beside the recording, and
// both dipoles show the homogeneous earth, 100 ohm m and a phase of +45 degrees (E leading H, as
// the CSAMT page shows it), to the tolerance of the page's own result, up to the highest frequency.
TEST_F(FieldQcCsamtPath, WithTheCalibrationsBesideItTheEvaluationGivesTheDemoEarthAtEveryFrequency) {
    const Evaluation e = evaluate(qs(demo().csamt), dialogAnswers, "field-csamt-calibrated");
    ASSERT_TRUE(e.shown);
    ASSERT_EQ(e.curves.size(), 2) << "E1 and E2, each against H1";
    const std::vector<double> expected = orvdemo::csamtFrequencies();
    for (const Curve& c : e.curves) {
        ASSERT_EQ(c.frequencies.size(), int(expected.size()));
        QList<double> seen;
        for (int i = 0; i < c.frequencies.size(); ++i) {
            const double f = c.frequencies[i];
            seen << f;
            EXPECT_NEAR(c.rho[i] / orvdemo::kHalfSpaceRho, 1.0, 0.01) << f << " Hz";
            EXPECT_NEAR(c.phase[i], 45.0, 1.0) << f << " Hz";
        }
        for (double f : expected)
            EXPECT_TRUE(seen.contains(f)) << f << " Hz not evaluated";
    }
    EXPECT_FALSE(e.noteVisible) << e.note.toStdString();
    EXPECT_TRUE(e.hiddenControls.isEmpty()) << "behind the tool bar's edge: " << orvtest::lines(e.hiddenControls);
    EXPECT_TRUE(boxes.noneShown());
}

// A card whose calibration folder lacks one file: the evaluation names that calibration, and only
// that one, and says the values are uncorrected for it.
TEST_F(FieldQcCsamtPath, AMissingCalibrationIsNamedAndTheValuesSaidUncorrected) {
    struct Case {
        const char* removed;
        const char* named;
        const char* notNamed;
    };
    const Case cases[] = {
        {"10131.rxcal", "receiver calibration of 10131", "5401"},
        {"5401.scal", "sensor calibration of 5401 (H1)", "receiver calibration"},
    };
    const QString recordingName = QDir(qs(demo().csamt)).dirName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        const QString card = home(QStringLiteral("card-") + c.removed);
        const QString recording = card + "/" + recordingName;
        const QString calibration = card + "/calibration";
        QDir().mkpath(card);
        std::filesystem::copy(demo().csamt, recording.toStdString(), std::filesystem::copy_options::recursive);
        std::filesystem::copy(demo().calibration, calibration.toStdString(), std::filesystem::copy_options::recursive);
        ASSERT_TRUE(QFile::remove(calibration + "/" + c.removed));

        const Evaluation e = evaluate(recording, dialogAnswers, QStringLiteral("field-csamt-missing-") + c.removed);
        ASSERT_TRUE(e.shown);
        EXPECT_EQ(e.curves.size(), 2);
        EXPECT_TRUE(e.noteVisible);
        EXPECT_TRUE(e.note.contains(c.named)) << e.note.toStdString();
        EXPECT_TRUE(e.note.contains("uncorrected")) << e.note.toStdString();
        EXPECT_FALSE(e.note.contains(c.notNamed)) << e.note.toStdString();
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
