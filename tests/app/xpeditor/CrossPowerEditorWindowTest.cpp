// The cross-power editor window over a processed MT site written by the sites' own writers:
// opening, frequency selection, copying and pasting, masks against the half-space physics,
// filter runs (cancel, failure, closing during a run) and saving at closing.
#include "xpeditor/CrossPowerEditorWindow.h"

#include "XpEditorTestSupport.h"
#include "plots/PolarSelector.h"
#include "plots/VtAxisRect.h"
#include "plots/VtDblPlot.h"
#include "plots/VtGraph.h"
#include "sites/CPFinalResults.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "support/FileSizeLimit.h"
#include "support/ModalDriver.h"
#include "support/SyntheticXpSite.h"
#include "support/WidgetFit.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTEditing.h"
#include "xpeditor/CentralWidget.h"
#include "xpeditor/DialogNewMask.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/DialogRobustFilter.h"
#include "xpeditor/CrossPowerProgressBar.h"
#include "xpeditor/CrosspowerDataInterface.h"
#include "xpeditor/PolarSelectorView.h"
#include "xpeditor/TimeBasedEditingPlot.h"
#include "xpeditor/TimeBasedEditingView.h"
#include "xpeditor/WorkBenchManager.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QDockWidget>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
using Ranges = QList<TimeMaskRange>;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A site, the window on it and helpers to reach a frequency.
struct Editor {
    explicit Editor(int frequencies = 12, int segments = 100, unsigned workbench = 0, int utcOffset = 0)
        : fixture(frequencies, segments, utcOffset) {
        site = fixture.open();
        window = new CrossPowerEditorWindow(site, workbench, nullptr);
    }
    ~Editor() { close(); }
    // As the user closes it: the close saves, then the window goes.
    void close() {
        if (window)
            window->close();
        delete window;
        window = nullptr;
    }
    // Selects a frequency as a click on the results plot does and waits until it is current.
    void select(double f) {
        QSignalSpy updated(window, &CrossPowerEditorWindow::frequencyUpdated);
        window->resultsPlot()->selectPointOnX(f, true);
        emit window->resultsPlot()->newPointSelected(f);
        ASSERT_TRUE(updated.count() > 0 || updated.wait(10000)) << f;
        ASSERT_EQ(window->resultsPlot()->getSelectedX(), f);
    }
    // A new editable workbench with one magnitude/phase and one time mask selected.
    void addEditableWorkbench(const QString& name, int rotationType = 0) {
        ASSERT_TRUE(window->workbenchProxy()->addRow(
            name, {{RotationRole, 0.0}, {OutputModeRole, QVariant::fromValue(OutputResistivity)},
                   {RotationTypeRole, rotationType}}));
        QCoreApplication::processEvents();
    }
    void addMasks() {
        ASSERT_TRUE(window->mpProxy()->addRow("MP", {}));
        ASSERT_TRUE(window->timeProxy()->addRow("Time", {}));
        QCoreApplication::processEvents();
    }
    bool waitForRunEnd(int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (window->isFilterRunActive() && t.elapsed() < ms)
            QTest::qWait(10);
        QTest::qWait(20);
        return !window->isFilterRunActive();
    }
    const MTProcessOutput& output() const { return window->resultCalculator()->output(); }
    int indexOf(double f) const { return output().frequencies.indexOf(f); }
    // The masked average computed here from the kept records, laid out as the output does.
    MTProcessOutput expected(double f, const std::vector<bool>& keep, MtRotation rotation = MT_ROTATION_NONE) const {
        MTProcessOutput out = site->getOutputByID(0);
        out.setAvgMatrix(f, MTEditing::GetMaskedFinalMatrix(f, fixture.data.at(f), keep, 0.0, rotation, false));
        return out;
    }

    orvtest::SyntheticXpSite fixture;
    QSharedPointer<MTProcessSite> site;
    CrossPowerEditorWindow* window = nullptr;
};

void expectHalfSpace(const MTProcessOutput& o, int i, const char* what) {
    EXPECT_NEAR(o.rhoXY[i], 100.0, 2.0) << what << " f=" << o.frequencies[i];
    EXPECT_NEAR(o.rhoYX[i], 100.0, 2.0) << what << " f=" << o.frequencies[i];
    EXPECT_NEAR(o.phaseXY[i], 45.0, 1.0) << what << " f=" << o.frequencies[i];
}
} // namespace

TEST(CrossPowerEditorWindowTest, OpensWithItsDocksMenusAndSubtitle) {
    {
        QSettings s;
        s.setValue("CrossPowerEditorWindow/geometry", QRect(-50000, -50000, 640, 480));
    }
    Editor ed(12, 100, 7);
    CrossPowerEditorWindow* w = ed.window;
    ModalDriver driver;
    driver.answerBox();
    for (const char* dock : {"workBenchManagerDockWindow", "polarEditorDockWindow", "timeEditorDockWindow"})
        EXPECT_NE(w->findChild<QDockWidget*>(dock), nullptr) << dock;
    EXPECT_NE(w->findChild<WorkBenchManager*>("WorkBenchManager"), nullptr);
    EXPECT_NE(w->findChild<PolarSelectorView*>("PolarEditor"), nullptr);
    EXPECT_NE(w->findChild<TimeBasedEditingView*>("TimeBasedEditingView"), nullptr);
    EXPECT_FALSE(w->exclusiveAction()->isChecked());
    EXPECT_FALSE(w->copyAction()->isEnabled());
    EXPECT_FALSE(w->pasteAction()->isEnabled());
    EXPECT_EQ(w->pos(), QPoint(0, 0)) << "a stored position on no screen";
    EXPECT_EQ(w->size(), QSize(640, 480));
    // Workbench 7 has no output: an empty one is inserted and the calculator starts from it.
    EXPECT_TRUE(ed.site->getOutputContainer().contains(7));
    EXPECT_TRUE(ed.output().frequencies.isEmpty());
    const QString subtitle = w->resultsPlot()->subtitle->text();
    EXPECT_TRUE(subtitle.startsWith("Sep 13 12:26:40 to Sep 13 14:06:40 ")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith("(01:40:00)") || subtitle.contains("(")) << subtitle.toStdString();
    EXPECT_EQ(w->resultsPlot()->title->text(), ed.site->getName());
    ed.close();
}

// With no geometry of an earlier session the editor opens maximised, inside the screen's free area
// (its own size wish was a strip wider than a laptop's screen).
TEST(CrossPowerEditorWindowTest, WithoutAStoredGeometryItOpensMaximisedOnTheScreen) {
    QSettings().remove("CrossPowerEditorWindow/geometry");
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w->geometry())) << w->width() << "x" << w->height();
    EXPECT_GE(w->height(), area.height() * 3 / 4);
}

// The time editor's axis names the clock its ticks are in, the subtitle's: a site processed in
// its local clock has its segments at local times.
TEST(CrossPowerEditorWindowTest, TheTimeAxisNamesTheClockOfItsTicks) {
    const struct {
        int offset;
        QString clock;
        QString firstHour; // of the first segment, 12:26:40 UTC
    } cases[] = {{0, "GPS", "12:"}, {-7 * 3600, "Local Time", "05:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock.toStdString());
        Editor ed(4, 20, 0, c.offset);
        ed.select(ed.fixture.frequencies[1]);
        TimeBasedEditingPlot* plot = ed.window->timeEditor()->plot();
        plot->plot->replot();
        const QCPAxis* x = plot->bottomRect->axis(QCPAxis::atBottom);
        EXPECT_EQ(x->label(), "Time & date [" + c.clock + "]");
        ASSERT_FALSE(x->tickVectorLabels().isEmpty());
        EXPECT_TRUE(x->tickVectorLabels().first().startsWith(c.firstHour))
            << x->tickVectorLabels().first().toStdString();
        const QString subtitle = ed.window->resultsPlot()->subtitle->text();
        EXPECT_TRUE(subtitle.startsWith("Sep 13 " + c.firstHour + "26:40 to ")) << subtitle.toStdString();
        EXPECT_TRUE(subtitle.contains(" " + c.clock + " (")) << subtitle.toStdString();
    }
}

TEST(CrossPowerEditorWindowTest, SelectingAFrequencyDrawsItsSegmentsAndStatus) {
    Editor ed;
    const double f = ed.fixture.frequencies[5];
    ed.select(f);
    CrossPowerEditorWindow* w = ed.window;
    EXPECT_EQ(w->statusBar()->currentMessage(),
              QString("Frequency: %1 Crosspower Count: %2").arg(QString::number(f, 'g')).arg(100));
    EXPECT_EQ(w->polarEditor()->polarPlot()->graphEntries.size(), 6);
    EXPECT_EQ(w->timeEditor()->plot()->plot->graphCount(), 8) << "four double graphs";
    const VTPlotDataTypeProp time = w->timeEditor()->plot()->dataTypes.value(DateTimeGps);
    const double t0 = orvtest::SyntheticXpSite::t0, t1 = t0 + 99 * 60.0;
    EXPECT_NEAR(time.rangeEnd, t0 - 0.1 * (t1 - t0), 1e-6);
    EXPECT_NEAR(time.rangeStart, t1 + 0.1 * (t1 - t0), 1e-6);

    // Result graphs and axis labels per output mode, through workbenches of each mode.
    struct Case {
        OutputMode mode;
        QStringList names;
        QString label;
        bool unitShown;
    } cases[] = {
        {OutputImpedance, {"XY", "YX"}, "Amplitude", false},
        {OutputTipper, {"Tzx", "Tzy", "Tmag/phase"}, "Magnitude", false},
        {OutputResistivity, {"XY", "YX"}, "Amplitude", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w->workbenchProxy()->addRow(
            "Mode", {{RotationRole, 0.0}, {OutputModeRole, QVariant::fromValue(c.mode)}, {RotationTypeRole, 0}}));
        QCoreApplication::processEvents();
        EXPECT_EQ(w->outputMode(), c.mode);
        QStringList names;
        for (VtGraph* g : w->resultsPlot()->topRect->graphs)
            names << g->name();
        EXPECT_EQ(names, c.names) << int(c.mode);
        QCPAxis* y = w->resultsPlot()->topRect->axis(QCPAxis::atLeft);
        EXPECT_TRUE(y->label().startsWith(c.label)) << y->label().toStdString();
        EXPECT_EQ(y->label().contains(QString::fromUtf8("\u03A9")), c.unitShown) << y->label().toStdString();
    }
}

TEST(CrossPowerEditorWindowTest, InvalidFrequenciesThrowBeforeAnyMaskIsTouched) {
    Editor ed(3, 10);
    for (double f : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        try {
            ed.window->calculateResults(f);
            ADD_FAILURE() << f;
        } catch (const VtException& e) {
            EXPECT_EQ(int(e.type), 13) << f;
            EXPECT_NE(e.message.find("Invalid frequency"), std::string::npos);
        }
        EXPECT_THROW(ed.window->updateResultsForFreq(f, QModelIndex()), VtException) << f;
    }
}

TEST(CrossPowerEditorWindowTest, CopiesAndPastesMasksBetweenFrequencies) {
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    const auto& freqs = ed.fixture.frequencies;
    ed.addEditableWorkbench("Edit");
    ed.addMasks();
    ed.select(freqs[6]);
    EXPECT_TRUE(w->copyAction()->isEnabled());

    // Exclusive mode with YX chosen: Ctrl+Right writes only YX to the lower neighbour, which
    // becomes the selected frequency.
    w->exclusiveAction()->setChecked(true);
    w->polarEditor()->findChild<QPushButton*>("yxBtn")->click();
    ASSERT_EQ(w->polarEditor()->getCurrentCurveType(), CurveYX);
    QSignalSpy updated(w, &CrossPowerEditorWindow::frequencyUpdated);
    w->copyMpFreqMaskToAdjacent(CopyNext);
    // With the neighbour's cross-powers already cached the step is reported at once.
    ASSERT_TRUE(updated.count() > 0 || updated.wait(10000));
    EXPECT_EQ(w->resultsPlot()->getSelectedX(), freqs[5]) << "the copy's target is selected";
    EXPECT_FALSE(w->mpProxy()->getMaskData(CurveXY, freqs[5]).isValid());
    EXPECT_TRUE(w->mpProxy()->getMaskData(CurveYX, freqs[5]).isValid());

    // Time ranges merge into the target's own, once each and sorted.
    w->timeProxy()->modifyMaskData(CurveXY, QVariant::fromValue(Ranges{{0, 50, 60}, {0, 10, 20}}), freqs[5]);
    w->timeProxy()->modifyMaskData(CurveXY, QVariant::fromValue(Ranges{{0, 30, 40}, {0, 50, 60}}), freqs[4]);
    QCoreApplication::processEvents();
    ed.select(freqs[5]);
    const int steps = updated.count();
    w->copyTimeFreqMaskToAdjacent(CopyNext);
    ASSERT_TRUE(updated.count() > steps || updated.wait(10000));
    EXPECT_EQ(w->timeProxy()->getMaskData(CurveXY, freqs[4]).value<Ranges>(),
              (Ranges{{0, 10, 20}, {0, 30, 40}, {0, 50, 60}}));

    // The first frequency has no lower neighbour: nothing is copied, the selection stays.
    ed.select(freqs[0]);
    const QVariant before = w->timeProxy()->getMaskData(CurveXY, freqs[1]);
    w->copyAllFreqMaskToAdjacent(CopyNext);
    QTest::qWait(50);
    EXPECT_EQ(w->resultsPlot()->getSelectedX(), freqs[0]);
    EXPECT_EQ(w->getAdjacentFreq(CopyNext), -1);
    EXPECT_EQ(w->getAdjacentFreq(CopyPrevious), freqs[1]);

    // Copy, switch the workbench, paste: the switch cleared the clipboard, nothing is written.
    ed.select(freqs[8]);
    w->copyFreqMasks();
    EXPECT_TRUE(w->clipboard().hasContent);
    ed.addEditableWorkbench("Other");
    ed.addMasks();
    EXPECT_FALSE(w->clipboard().hasContent);
    ed.select(freqs[9]);
    w->pasteFreqMasks();
    EXPECT_FALSE(w->timeProxy()->getMaskData(CurveXY, freqs[9]).isValid());
    EXPECT_FALSE(w->mpProxy()->getMaskData(CurveXY, freqs[9]).isValid());
    (void)before;
}

TEST(CrossPowerEditorWindowTest, TimeZonesAroundTheBurstsRecoverTheHalfSpace) {
    Editor ed;
    const double f = ed.fixture.frequencies[4];
    ed.addEditableWorkbench("Timed");
    ed.addMasks();
    ed.select(f);
    const int i = ed.indexOf(f);
    ASSERT_GE(i, 0);
    const double rawRho = ed.output().rhoXY[i];

    ed.window->timeProxy()->modifyMaskData(
        CurveXY, QVariant::fromValue(Ranges{{2, ed.fixture.burstStart(), ed.fixture.burstEnd()}}), f);
    QTest::qWait(20);
    std::vector<bool> keep(100, true);
    for (int k = 0; k < 100; ++k)
        keep[size_t(k)] = !ed.fixture.isBurst(k);
    const MTProcessOutput want = ed.expected(f, keep);
    const MTProcessOutput& got = ed.output();
    EXPECT_NEAR(got.rhoXY[i], want.rhoXY[i], 1e-9 * want.rhoXY[i]);
    EXPECT_NEAR(got.rhoYX[i], want.rhoYX[i], 1e-9 * want.rhoYX[i]);
    EXPECT_NEAR(got.phaseXY[i], want.phaseXY[i], 1e-9 * std::fabs(want.phaseXY[i]));
    EXPECT_NEAR(got.rhoXY[i], 100.0, 2.0);
    EXPECT_NEAR(got.rhoYX[i], 100.0, 2.0);
    EXPECT_NEAR(got.phaseXY[i], 45.0, 1.0);
    EXPECT_GT(std::fabs(rawRho - 100.0), 2.0) << "the bursts spoil the unmasked result";

    // A drag reports a change per mouse move: 50 queued changes recompute once.
    const int before = ed.window->recomputeCount();
    for (int k = 0; k < 50; ++k)
        emit ed.site->getMask()->maskDataChanged(f);
    QTest::qWait(20);
    EXPECT_EQ(ed.window->recomputeCount() - before, 1);
}

TEST(CrossPowerEditorWindowTest, RobustFilterFromTheManagerAddsARowThatRecoversTheHalfSpace) {
    xptest::CountingPresenter presenter;
    Editor ed;
    ed.addEditableWorkbench("Robust");
    const int rows = ed.window->robustProxy()->rowCount();
    emit ed.window->workBenchManager()->addRobust("Fine", ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    EXPECT_TRUE(ed.window->isFilterRunActive());
    EXPECT_FALSE(ed.window->workBenchManager()->isEnabled());
    ASSERT_TRUE(ed.waitForRunEnd());
    EXPECT_TRUE(presenter.texts.empty());
    EXPECT_EQ(ed.window->robustProxy()->rowCount(), rows + 1);
    EXPECT_TRUE(ed.window->workBenchManager()->isEnabled());
    EXPECT_FALSE(ed.site->getMask()->signalsBlocked());
    QTest::qWait(20);
    const MTProcessOutput& o = ed.output();
    ASSERT_EQ(o.frequencies.size(), 12);
    for (int i = 0; i < o.frequencies.size(); ++i)
        expectHalfSpace(o, i, "robust");
}

TEST(CrossPowerEditorWindowTest, CopiesAndStepsAreRefusedDuringARun) {
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    const auto& freqs = ed.fixture.frequencies;
    ed.addEditableWorkbench("Edit");
    ed.addMasks();
    ed.select(freqs[6]);
    w->timeProxy()->modifyMaskData(CurveXY, QVariant::fromValue(Ranges{{2, 1, 2}}), freqs[6]);
    w->copyFreqMasks();
    QCoreApplication::processEvents();

    // The run is held open: its results are queued to this thread, which does not return to
    // the event loop before the checks.
    emit w->workBenchManager()->addRobust("Held", ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    ASSERT_TRUE(w->isFilterRunActive());
    QTest::keyClick(w, Qt::Key_Right, Qt::ControlModifier);
    w->copyAllFreqMaskToAdjacent(CopyNext);
    w->pasteFreqMasks();
    w->nextFreqRequested();
    EXPECT_FALSE(w->timeProxy()->getMaskData(CurveXY, freqs[5]).isValid());
    EXPECT_FALSE(w->mpProxy()->getMaskData(CurveXY, freqs[5]).isValid());
    EXPECT_TRUE(ed.site->getMask()->signalsBlocked());
    EXPECT_EQ(w->resultsPlot()->getSelectedX(), freqs[6]);

    // Cancel, then at once a new run: the stopped thread has ended before the new one starts.
    QPointer<QThread> first = w->filterThread();
    w->cancelButton()->click();
    EXPECT_FALSE(w->isFilterRunActive());
    EXPECT_FALSE(ed.site->getMask()->signalsBlocked());
    emit w->workBenchManager()->addRobust("Again", ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    EXPECT_TRUE(first.isNull() || first->isFinished()) << "two filter threads alive";
    EXPECT_NE(w->filterThread(), first.data());
    ASSERT_TRUE(ed.waitForRunEnd());

    // A magnitude/phase run counts one step per frequency.
    MPMaskRange xy, yx;
    xy.magMin = yx.magMin = 1;
    xy.magMax = yx.magMax = 1e4;
    xy.phaseStart = yx.phaseStart = -1;
    xy.phaseEnd = yx.phaseEnd = 1;
    xy.empty = yx.empty = false;
    yx.curve = 1;
    w->applyMPMaskRangeToAllFrequencies("Limits", xy, yx, OutputResistivity);
    EXPECT_EQ(w->progressBar()->maximum(), 12);
    ASSERT_TRUE(ed.waitForRunEnd());
}

TEST(CrossPowerEditorWindowTest, AFailingRunEndsTheRunStateLikeCancel) {
    xptest::CountingPresenter presenter;
    Editor ed;
    ed.addEditableWorkbench("Edit");
    const int rows = ed.window->robustProxy()->rowCount();
    // The cache has read the header; the records are gone now.
    ASSERT_TRUE(QFile::resize(ed.fixture.file("xp.bin"), 2000));
    ed.window->crosspowerCache()->reset(false);
    emit ed.window->workBenchManager()->addRobust("Broken", ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    ASSERT_TRUE(ed.waitForRunEnd());
    QTest::qWait(50);
    EXPECT_EQ(presenter.texts.size(), 1u);
    EXPECT_EQ(ed.window->robustProxy()->rowCount(), rows);
    EXPECT_TRUE(ed.window->workBenchManager()->isEnabled());
    EXPECT_TRUE(ed.window->centralPanel()->isEnabled());
    EXPECT_FALSE(ed.site->getMask()->signalsBlocked());
}

TEST(CrossPowerEditorWindowTest, ClosingDuringARunStopsItAndLeavesTheMaskModelSpeaking) {
    Editor ed(12, 2000);
    ed.addEditableWorkbench("Edit");
    emit ed.window->workBenchManager()->addRobust("Long", ROBUST_MULTIPLE_COHERENCE, 0.9, 0.3);
    QTest::qWait(5);
    ed.close();
    VTMask* mask = ed.site->getMask();
    EXPECT_FALSE(mask->signalsBlocked());
    QSignalSpy changed(mask, &VTMask::maskDataChanged);
    ASSERT_TRUE(ed.site->getMapper()->addNewRow("T", {}, CPTimeMask));
    ed.site->getMapper()->modifyCurMaskData(CPTimeMask, CurveXY, QVariant::fromValue(Ranges{{2, 1, 2}}),
                                            ed.fixture.frequencies[0]);
    EXPECT_GE(changed.count(), 1);
    QTest::qWait(50); // the stopped thread deletes itself
}

TEST(CrossPowerEditorWindowTest, ANewStrikeWorkbenchIsRecomputedAgainstTheUneditedRotation) {
    Editor ed;
    const auto& freqs = ed.fixture.frequencies;
    ed.select(freqs[3]);
    ed.addEditableWorkbench("Strike 1", 1);
    ed.addEditableWorkbench("Strike 2", 1);
    const double f = freqs[8];
    const int i = ed.indexOf(f);
    const MTProcessOutput want = ed.expected(f, std::vector<bool>(100, true), MtRotation(1));
    const MTProcessOutput plain = ed.site->getOutputByID(0);
    EXPECT_NEAR(ed.output().rhoXY[i], want.rhoXY[i], 1e-9 * want.rhoXY[i]);
    EXPECT_NEAR(ed.output().phaseYX[i], want.phaseYX[i], 1e-9 * std::fabs(want.phaseYX[i]));
    EXPECT_NE(plain.rhoXY[i], want.rhoXY[i]) << "the rotation changes the values";
}

TEST(CrossPowerEditorWindowTest, ClosingWritesCachesAndMaskOrReportsOnce) {
    {
        Editor ed;
        ed.addEditableWorkbench("Saved");
        ed.addMasks();
        ed.select(ed.fixture.frequencies[4]);
        const unsigned id = ed.window->workbenchProxy()->getSelectedIndex().data(WorkbenchIdRole).toUInt();
        const QByteArray oldMask = readAll(ed.fixture.file("mask"));
        ed.window->timeProxy()->modifyMaskData(CurveXY, QVariant::fromValue(Ranges{{2, 1, 2}}),
                                               ed.fixture.frequencies[4]);
        QSignalSpy closing(ed.window, &CrossPowerEditorWindow::editorClosing);
        const QString uuid = ed.site->getUuid();
        ed.close();
        ASSERT_EQ(closing.count(), 1) << "once, at the close; not again when the window goes";
        EXPECT_EQ(closing[0][1].value<SiteFingerprint>().workbenchId, id);
        EXPECT_EQ(closing[0][0].value<SiteFingerprint>().siteId, uuid);
        for (unsigned w : {0u, id}) {
            MTProcessOutput back;
            EXPECT_TRUE(back.load(MTProcessSite::getPlotCacheFileName(ed.fixture.sitePath(), int(w)))) << w;
            EXPECT_EQ(back.frequencies.size(), 12) << w;
        }
        EXPECT_NE(readAll(ed.fixture.file("mask")), oldMask);
    }
    {
        // "xp.bin" gone: one critical box, nothing written.
        Editor ed;
        ed.addEditableWorkbench("Lost");
        const QByteArray oldMask = readAll(ed.fixture.file("mask"));
        ASSERT_TRUE(QFile::remove(ed.fixture.file("xp.bin")));
        ModalDriver driver;
        driver.answerBox();
        ed.close();
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Unable to save");
        EXPECT_TRUE(driver.boxes()[0].text.startsWith("Orvanta could not access the file"));
        EXPECT_EQ(readAll(ed.fixture.file("mask")), oldMask);
        EXPECT_FALSE(QFileInfo::exists(MTProcessSite::getPlotCacheFileName(ed.fixture.sitePath(), 1)));
    }
    {
        // Writes fail: one warning naming what was not saved; the window still closes.
        Editor ed;
        ed.addEditableWorkbench("Full disk");
        ed.addMasks();
        const QByteArray oldMask = readAll(ed.fixture.file("mask"));
        QSignalSpy closing(ed.window, &CrossPowerEditorWindow::editorClosing);
        ModalDriver driver;
        driver.answerBox();
        {
            orvtest::FileSizeLimit limit(0);
            ed.close();
        }
        EXPECT_EQ(closing.count(), 1);
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Unable to save");
        EXPECT_TRUE(driver.boxes()[0].text.contains("mask"));
        EXPECT_EQ(readAll(ed.fixture.file("mask")), oldMask);
    }
}

// The editor as a user sees it: maximised, a frequency selected, an XY sector and one time zone
// drawn. With ORV_SCREENSHOT_DIR set (run under Xvfb) the window, the manager and the dialogs
// are also written there as PNGs for a look.
// At a laptop's 1366 x 768 the docks keep to what their fields need, so the results plot between
// them shows whole and gets at least a third of the width; nothing lies beyond the right edge.
TEST(CrossPowerEditorWindowTest, AtALaptopSizeTheResultsPlotShowsWholeBetweenTheDocks) {
    QSettings().remove("CrossPowerEditorWindow");
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    w->setWindowState(Qt::WindowNoState); // the test screen may be smaller than a laptop's
    w->resize(1366, 768);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);
    ASSERT_EQ(w->width(), 1366);
    const auto inWindow = [w](const QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
    const QRect plot = inWindow(w->resultsPlot());
    const QRect central = inWindow(w->centralWidget());
    const QRect polar = inWindow(w->findChild<QDockWidget*>("polarEditorDockWindow"));
    const QRect manager = inWindow(w->findChild<QDockWidget*>("workBenchManagerDockWindow"));
    EXPECT_GE(plot.width(), w->width() / 3) << plot.width();
    EXPECT_LE(plot.right(), central.right()) << "plot cut by its own pane";
    for (const QWidget* c : w->resultsPlot()->findChildren<QWidget*>()) {
        if (c->isVisible()) {
            EXPECT_LE(inWindow(c).right(), central.right()) << c->metaObject()->className() << " cut";
        }
    }
    EXPECT_LT(central.right(), polar.left()) << "plot under the polar editor";
    EXPECT_GT(central.left(), manager.right()) << "plot under the workbench manager";
    for (const QWidget* c : std::initializer_list<const QWidget*>{
             w->polarEditor(), w->timeEditor(), w->workBenchManager(),
             w->polarEditor()->findChild<QWidget*>("maxPhaseBox"),
             w->timeEditor()->findChild<QWidget*>("newTimeSelection")})
        EXPECT_LE(inWindow(c).right(), w->width() - 1) << c->objectName().toStdString();
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/xpeditor-laptop.png");
}

// Ring values drawn over an angle label, over each other or past the plot's frame, one per line;
// on a plot large enough for them, also when none is shown.
static std::string ringValuesOverAngles(PolarSelector* polar, bool roomForValues) {
    polar->plot->replot();
    const auto box = [](const QCPItemText* t) {
        return QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).normalized();
    };
    const QRectF frame = polar->axisRect->rect();
    std::string out;
    QVector<const QCPItemText*> taken(polar->angleLabels.cbegin(), polar->angleLabels.cend());
    int shown = 0;
    for (const QCPItemText* ring : qAsConst(polar->radiusLabels)) {
        if (!ring->visible())
            continue;
        if (!frame.contains(box(ring)))
            out += ring->text().toStdString() + " past the frame\n";
        for (const QCPItemText* other : qAsConst(taken))
            if (frame.intersects(box(other)) && box(ring).intersects(box(other)))
                out += ring->text().toStdString() + " over " + other->text().toStdString() + "\n";
        taken.append(ring);
        ++shown;
    }
    if (roomForValues && shown == 0)
        out += "no ring value shown";
    return out;
}

// At a laptop's size, before and after a frequency is chosen: the polar grid is not drawn under
// "NO DATA", the time axis spans the site's run (not 1970), the ring values keep clear of the
// angle labels, the section titles of the workbench list read as clearly as the rest, and a
// click on a point of the sounding selects its frequency.
TEST(CrossPowerEditorWindowTest, AtALaptopSizeTheEditorsShowWhatTheyHoldAndAClickSelects) {
    QSettings().remove("CrossPowerEditorWindow");
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    w->setWindowState(Qt::WindowNoState);
    w->resize(1340, 720);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);

    PolarSelector* polar = w->polarEditor()->polarPlot();
    EXPECT_TRUE(polar->noDataPlacard->visible());
    EXPECT_FALSE(polar->plot->layer("grid")->visible()) << "NO DATA drawn over the grid";
    TimeBasedEditingPlot* time = w->timeEditor()->plot();
    time->plot->replot();
    const double t0 = orvtest::SyntheticXpSite::t0;
    const QCPAxis* timeAxis = time->bottomRect->axis(QCPAxis::atBottom);
    EXPECT_TRUE(timeAxis->range().contains(t0)) << timeAxis->range().lower;
    EXPECT_TRUE(timeAxis->range().contains(t0 + 99 * 60.0)) << timeAxis->range().upper;
    EXPECT_LT(timeAxis->range().size(), 4 * 3600.0);

    // Section titles: as dark on their light band as the rest of the list while the unedited
    // workbench locks it, read from what the list draws.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto* tree = w->workBenchManager()->findChild<QTreeWidget*>("freqMaskTreeWidget");
    ASSERT_FALSE(tree->isEnabled());
    const QImage list = tree->viewport()->grab().toImage();
    const QList<QLabel*> titles = tree->findChildren<QLabel*>("sectionTitle");
    ASSERT_EQ(titles.size(), 3);
    for (QLabel* title : titles) {
        const QRect at(title->mapTo(tree->viewport(), QPoint(0, 0)), title->size());
        double darkest = 1.0;
        double lightest = 0.0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x) {
                const double l = luminance(list.pixelColor(x, y));
                darkest = std::min(darkest, l);
                lightest = std::max(lightest, l);
            }
        EXPECT_GE((lightest + 0.05) / (darkest + 0.05), 4.5) << title->text().toStdString();
    }

    // A click on the XY point of a frequency selects it.
    const double f = ed.fixture.frequencies[5];
    VtDblPlot* results = w->resultsPlot();
    results->plot->replot();
    const int i = ed.indexOf(f);
    ASSERT_GE(i, 0);
    QCPAxisRect* rect = results->topRect;
    const QPoint at(int(rect->axis(QCPAxis::atBottom)->coordToPixel(f)),
                    int(rect->axis(QCPAxis::atLeft)->coordToPixel(ed.output().rhoXY[i])));
    QSignalSpy updated(w, &CrossPowerEditorWindow::frequencyUpdated);
    QTest::mouseClick(results->plot, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(updated.count() > 0 || updated.wait(10000)) << "the click selected nothing";
    EXPECT_EQ(results->getSelectedX(), f);
    QTest::qWait(50);

    EXPECT_FALSE(polar->noDataPlacard->visible());
    EXPECT_TRUE(polar->plot->layer("grid")->visible());
    EXPECT_LE(polar->plot->height(), polar->height()) << "the circle runs past the bottom of its pane";
    // A laptop's dock may leave no room for the values; none of those shown covers another label.
    // With the time editor closed the polar editor has the column and shows them.
    EXPECT_EQ(ringValuesOverAngles(polar, false), "");
    orvtest::pictureWhenAsked(w, "xpeditor-clicked");
    w->findChild<QDockWidget*>("timeEditorDockWindow")->close();
    QTest::qWait(50);
    EXPECT_EQ(ringValuesOverAngles(polar, true), "");
    orvtest::pictureWhenAsked(w, "xpeditor-polar-alone");
}

// Range boxes narrower than their longest value, or cut by the edge of their pane or of the window.
static QStringList cutBoxes(const QWidget* window) {
    QStringList out;
    for (const QAbstractSpinBox* box : window->findChildren<QAbstractSpinBox*>()) {
        const int need = box->minimumSizeHint().width();
        if (box->isVisible() && orvtest::shownWidth(box) < need)
            out << QString("%1 shows %2 of %3 px").arg(box->objectName()).arg(orvtest::shownWidth(box)).arg(need);
    }
    return out;
}

// The editor opens with no stored arrangement at a window of this size: whether it shows at it.
static bool firstOpensAt(Editor& ed, const QSize& size) {
    ed.window->show();
    return QTest::qWaitForWindowExposed(ed.window) && ed.window->size() == size;
}

// Stores only the window's size, as a first opening on that screen finds it.
static void storeFirstSize(const QSize& size) {
    QSettings().remove("CrossPowerEditorWindow");
    QSettings().setValue("CrossPowerEditorWindow/geometry", QRect(QPoint(0, 0), size));
}

// The editor as it first opens at the main window's first size and on a laptop (its size
// stored, or the screen's free area), before and with a frequency selected: it takes that size
// and no text of it is cut.
TEST(CrossPowerEditorWindowTest, AtItsFirstSizeOnALaptopNoTextIsCut) {
    for (const QSize size : {QSize(1200, 700), QSize(1340, 720), QSize(1366, 740)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        storeFirstSize(size);
        Editor ed;
        CrossPowerEditorWindow* w = ed.window;
        ASSERT_TRUE(firstOpensAt(ed, size)) << w->width() << "x" << w->height();
        orvtest::pictureWhenAsked(w, "xpeditor-nodata");
        ed.addEditableWorkbench("Edited");
        ed.addMasks();
        ed.select(ed.fixture.frequencies[5]);
        w->polarEditor()->findChild<QPushButton*>("xyBtn")->click();
        QTest::qWait(50);
        const QStringList cut = orvtest::cutTexts(w) + cutBoxes(w);
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        orvtest::pictureWhenAsked(w, "xpeditor-selected");
    }
    QSettings().remove("CrossPowerEditorWindow");
}

// The pixels across the outermost ring the polar plot draws.
static double ringDiameter(PolarSelector* polar) {
    polar->plot->replot();
    double widest = 0.0;
    for (const QCPItemEllipse* ring : qAsConst(polar->radiusCircles))
        if (ring->visible())
            widest = std::max(widest, ring->bottomRight->pixelPosition().x() - ring->topLeft->pixelPosition().x());
    return widest;
}

// On a laptop, with all three docks open as the editor first opens, the polar and time editors
// share the column's height: a circle that can be worked on, and amplitude and phase over time
// each on a plot of their own height.
TEST(CrossPowerEditorWindowTest, AtItsFirstSizeOnALaptopThePolarAndTimeEditorsShareTheHeight) {
    for (const QSize size : {QSize(1200, 700), QSize(1340, 720)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        storeFirstSize(size);
        Editor ed;
        CrossPowerEditorWindow* w = ed.window;
        ASSERT_TRUE(firstOpensAt(ed, size)) << w->width() << "x" << w->height();
        ed.select(ed.fixture.frequencies[5]);
        QTest::qWait(50);
        for (const char* dock : {"workBenchManagerDockWindow", "polarEditorDockWindow", "timeEditorDockWindow"})
            ASSERT_TRUE(w->findChild<QDockWidget*>(dock)->isVisible()) << dock;
        PolarSelector* polar = w->polarEditor()->polarPlot();
        EXPECT_GE(ringDiameter(polar), 190.0);
        EXPECT_LE(polar->plot->height(), polar->height()) << "the circle runs past the bottom of its pane";
        TimeBasedEditingPlot* time = w->timeEditor()->plot();
        time->plot->replot();
        EXPECT_GE(time->topRect->rect().height(), 60) << "amplitude over time";
        EXPECT_GE(time->bottomRect->rect().height(), 35) << "phase over time";
        QTest::qWait(20); // titles fitted to the rects' heights come with a queued replot
        // The two value-axis titles, each centred on its rect, stand apart.
        const auto titleSpan = [](QCPAxisRect* r) {
            const QCPAxis* a = r->axis(QCPAxis::atLeft);
            const double half = QFontMetricsF(a->labelFont()).horizontalAdvance(a->label()) / 2;
            return std::make_pair(r->rect().center().y() - half, r->rect().center().y() + half);
        };
        EXPECT_LE(titleSpan(time->topRect).second, titleSpan(time->bottomRect).first)
            << time->topRect->axis(QCPAxis::atLeft)->label().toStdString() << " over "
            << time->bottomRect->axis(QCPAxis::atLeft)->label().toStdString();
        EXPECT_FALSE(time->topRect->axis(QCPAxis::atLeft)->label().isEmpty());
        // The amplitude's decade labels stand apart.
        const QCPAxis* amplitude = time->topRect->axis(QCPAxis::atLeft);
        QVector<double> ticks;
        const QVector<QString> labels = amplitude->tickVectorLabels();
        for (int i = 0; i < amplitude->tickVector().size(); ++i)
            if (i >= labels.size() || !labels[i].isEmpty())
                ticks << amplitude->tickVector()[i];
        for (int i = 1; i < ticks.size(); ++i)
            EXPECT_GE(std::abs(amplitude->coordToPixel(ticks[i]) - amplitude->coordToPixel(ticks[i - 1])),
                      QFontMetrics(amplitude->tickLabelFont()).height())
                << ticks[i - 1] << " and " << ticks[i];
        // Every angle label of the polar grid is whole inside the plot.
        const QRectF inside = QRectF(polar->axisRect->rect()).adjusted(-1, -1, 1, 1);
        for (QCPItemText* label : qAsConst(polar->angleLabels))
            EXPECT_TRUE(inside.contains(QRectF(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition())))
                << label->text().toStdString();
        orvtest::pictureWhenAsked(w, "xpeditor-shared-height");
    }
    QSettings().remove("CrossPowerEditorWindow");
}

TEST(CrossPowerEditorWindowTest, MaximisedWindowShowsTheSectorAndTheZone) {
    Editor ed;
    CrossPowerEditorWindow* w = ed.window;
    w->showMaximized();
    w->resize(1920, 1050); // no window manager under Xvfb maximises it
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ed.addEditableWorkbench("Edited");
    ed.addMasks();
    const double f = ed.fixture.frequencies[5];
    ed.select(f);
    w->polarEditor()->findChild<QPushButton*>("xyBtn")->click();
    ASSERT_EQ(w->polarEditor()->getCurrentCurveType(), CurveXY);
    w->timeProxy()->modifyMaskData(
        CurveXY, QVariant::fromValue(Ranges{{2, ed.fixture.burstStart(), ed.fixture.burstEnd()}}), f);
    ed.select(f);
    QTest::qWait(200);
    EXPECT_EQ(w->timeEditor()->plot()->zones().size(), 1);
    EXPECT_TRUE(w->timeEditor()->plot()->xyBand() != nullptr);
    EXPECT_TRUE(w->polarEditor()->isEditable());
    const QString dir = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w->grab().save(dir + "/xpeditor-window.png");
    w->workBenchManager()->grab().save(dir + "/xpeditor-workbench-manager.png");
    DialogNewWorkbench nw("Workbench 2", {"Unedited"}, true, Degrees, w);
    nw.show();
    QTest::qWait(100);
    nw.grab().save(dir + "/xpeditor-new-workbench.png");
    DialogRobustFilter rf(w);
    rf.show();
    QTest::qWait(100);
    rf.grab().save(dir + "/xpeditor-robust-filter.png");
    DialogNewMask nm("Mask 1", ed.fixture.sitePath(), w);
    nm.show();
    QTest::qWait(100);
    nm.grab().save(dir + "/xpeditor-new-mask.png");
}
