// Near-constant results on the results pages: a flat curve is drawn as a flat line on an axis
// that spans what fits its quantity (a few degrees of phase, decades of resistivity), and both
// ends of the axis are labelled. The demo's CSAMT phase (45.000 to 45.017 degrees) was drawn over
// 0.017 degrees with the one tick "45", so that its wobble filled the panel. On axes whose type
// fixes their limits (the signal ratio's 0 to 1.15, the phase's -200 to 200 degrees) the ends
// fall between ticks, and a label stands within a label's height of each.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtPntPlot.h"
#include "plots/VtSinglePlot.h"
#include "pnt/DialogPNTSetup.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PNTSiteTab.h"
#include "pnt/PNTSiteTreeItem.h"
#include "setup/ProcessQueue.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "tdem/TDEMDataTab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>

#include <cmath>

namespace userpaths {
namespace {

class FlatCurvePath : public UserPath {
protected:
    // The demo's CSAMT site, as the user selects it on the page: its tab once the site is drawn.
    CSAMTDataTab* showDemoCsamtSite(ProjectWindow* page) {
        CSAMTDataTab* tab = page->getCSAMTSiteTab();
        const QString siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
        if (!waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) {
            ADD_FAILURE() << "no site " << siteId.toStdString();
            return nullptr;
        }
        page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
        clickSiteRow(tab, page->processDataModel(), siteId);
        if (!waitUntil([&] { return tab->plotGroups().contains(SiteFingerprint{siteId, 0}); }, 30000)) {
            ADD_FAILURE() << siteId.toStdString() << " is not drawn";
            return nullptr;
        }
        return tab;
    }
};

// The value axis of a near-constant curve: every drawn value inside, a span of at least `least`
// (decades on a logarithmic axis), and a labelled tick at each end, or, on an axis whose type
// fixes its limits, within a label's height of each end.
enum class Ends { OnTicks, FixedLimits };
::testing::AssertionResult drawnFlat(QCPAxis* axis, double least, Ends ends = Ends::OnTicks) {
    const bool log = axis->scaleType() == QCPAxis::stLogarithmic;
    const QCPRange range = axis->range();
    const auto position = [log](double v) { return log ? std::log10(v) : v; };
    const double span = position(range.upper) - position(range.lower);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << axis->label().toStdString() << " " << range.lower << ".." << range.upper << ": ";
    int values = 0;
    for (QCPGraph* graph : axis->graphs())
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (!std::isfinite(it->value))
                continue;
            ++values;
            if (!range.contains(it->value))
                return failure << "the value " << it->value << " lies outside";
        }
    if (values == 0)
        return failure << "no curve drawn";
    if (span < least)
        return failure << "spans " << span << ", less than " << least;
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    if (ticks.size() < 2 || labels.size() != ticks.size())
        return failure << ticks.size() << " ticks";
    const double onTick = 1e-6 * span;
    const double reach = QFontMetrics(axis->tickLabelFont()).height();
    const auto away = [&](double tick, double end) {
        return ends == Ends::OnTicks ? std::abs(position(tick) - position(end)) > onTick
                                     : std::abs(axis->coordToPixel(tick) - axis->coordToPixel(end)) > reach;
    };
    if (away(ticks.first(), range.lower) || away(ticks.last(), range.upper))
        return failure << "ends without ticks; ticks " << labels.first().toStdString() << " to "
                       << labels.last().toStdString();
    if (!axis->tickLabels() || labels.first().isEmpty() || labels.last().isEmpty())
        return failure << "unlabelled ends";
    return ::testing::AssertionSuccess();
}

// The plot as the user sees it once the page's queued replots have run; the window saved as a
// PNG for a person to look at when ORV_SCREENSHOT_DIR names a folder.
void settle(QCustomPlot* plot, QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    plot->replot();
    plot->replot();
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(
            QStringLiteral("%1/%2-%3x%4.png").arg(folder, name).arg(window->width()).arg(window->height()));
}

TEST_F(FlatCurvePath, TheDemosCsamtPhaseIsDrawnOverAFewDegreesLabelledAtBothEnds) {
    const auto window =
        importIntoNewProject("Flat CSAMT", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    CSAMTDataTab* tab = showDemoCsamtSite(window.get());
    ASSERT_NE(tab, nullptr);
    settle(tab->plot()->plot, window.get(), "flat-csamt");
    EXPECT_TRUE(drawnFlat(tab->plot()->bottomRect->axis(QCPAxis::atLeft), 5.0));
    EXPECT_TRUE(drawnFlat(tab->plot()->topRect->axis(QCPAxis::atLeft), 1.0));
    EXPECT_TRUE(boxes.noneShown());
}

// In the main window the page is lower than in a project window of the same size, and the user
// resizes the window: at every height the phase axis keeps a few degrees labelled at both ends.
TEST_F(FlatCurvePath, TheDemosCsamtPhaseKeepsBothEndsLabelledAtEveryWindowSize) {
    const Project project = newProject("Flat CSAMT sizes");
    std::unique_ptr<ManageMainWindow> main(
        importIntoMainWindow(project, {qs(demo().csamt), qs(demo().csamtTx), qs(demo().calibration)}, 2));
    ASSERT_NE(main, nullptr);
    main->showNormal();
    main->resize(1200, 700);
    ProjectWindow* page = main->activePrjWindow();
    CSAMTDataTab* tab = showDemoCsamtSite(page);
    ASSERT_NE(tab, nullptr);
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768), QSize(1920, 1080), QSize(1200, 700)}) {
        main->resize(size);
        QTest::qWait(300);
        SCOPED_TRACE("window " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        settle(tab->plot()->plot, main.get(), "flat-csamt-main");
        EXPECT_TRUE(drawnFlat(tab->plot()->bottomRect->axis(QCPAxis::atLeft), 5.0));
        EXPECT_TRUE(drawnFlat(tab->plot()->topRect->axis(QCPAxis::atLeft), 1.0));
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The user looks at the site on a large screen, then makes the window smaller and drags the
// divider above the plot: from the plot's least height up, the phase axis keeps both ends labelled.
TEST_F(FlatCurvePath, TheDemosCsamtPhaseKeepsBothEndsLabelledAsThePlotGetsLower) {
    const auto window =
        importIntoNewProject("Flat CSAMT heights", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1920, 1080);
    window->show();
    CSAMTDataTab* tab = showDemoCsamtSite(window.get());
    ASSERT_NE(tab, nullptr);
    QCPAxis* phase = tab->plot()->bottomRect->axis(QCPAxis::atLeft);
    for (const QSize& size : {QSize(1366, 768), QSize(1200, 700)}) {
        window->resize(size);
        settle(tab->plot()->plot, window.get(), "flat-csamt-smaller");
        EXPECT_TRUE(drawnFlat(phase, 5.0)) << "window " << size.width() << "x" << size.height();
    }
    auto* divider = tab->findChild<QSplitter*>("treemapSplitter");
    ASSERT_NE(divider, nullptr);
    const int total = divider->sizes().at(0) + divider->sizes().at(1);
    for (int above = total; above >= 0; above -= 15) {
        divider->setSizes({above, total - above});
        settle(tab->plot()->plot, window.get(), "flat-csamt-divider");
        EXPECT_TRUE(drawnFlat(phase, 5.0)) << "plot " << tab->plot()->height() << " px high";
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The user switches the phase unit on the page's toolbar and back: the fitted phase axis keeps
// both ends labelled in radians as in degrees, with no Full View in between.
TEST_F(FlatCurvePath, TheDemosCsamtPhaseKeepsBothEndsLabelledWhenItsUnitIsSwitched) {
    const auto window =
        importIntoNewProject("Flat CSAMT radians", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    CSAMTDataTab* tab = showDemoCsamtSite(window.get());
    ASSERT_NE(tab, nullptr);
    const auto unitButton = [&](const QString& text) {
        for (QRadioButton* b : tab->plot()->findChildren<QRadioButton*>())
            if (b->text() == text)
                return b;
        return static_cast<QRadioButton*>(nullptr);
    };
    QRadioButton* rad = unitButton("Rad");
    QRadioButton* deg = unitButton("Deg");
    ASSERT_TRUE(rad && deg);
    QCPAxis* phase = tab->plot()->bottomRect->axis(QCPAxis::atLeft);
    for (const QSize& size : {QSize(1200, 700), QSize(1366, 768)}) {
        SCOPED_TRACE("window " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->resize(size);
        settle(tab->plot()->plot, window.get(), "flat-csamt-unit");
        rad->click();
        settle(tab->plot()->plot, window.get(), "flat-csamt-radians");
        EXPECT_TRUE(drawnFlat(phase, 0.1));
        deg->click();
        settle(tab->plot()->plot, window.get(), "flat-csamt-degrees");
        EXPECT_TRUE(drawnFlat(phase, 5.0));
    }
    EXPECT_TRUE(boxes.noneShown());
}

// The demo's TDEM station stands on a half-space: its late-time resistivity is near constant.
TEST_F(FlatCurvePath, TheDemosTdemResistivityKeepsADecadeLabelledAtBothEnds) {
    const auto window =
        importIntoNewProject("Flat TDEM", {demo().tdem, demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = QDir(qs(demo().tdem)).dirName() + "_H1";
    ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().size() == 1; }, 30000));
    settle(tab->rhoPlot()->plot, window.get(), "flat-tdem");
    EXPECT_TRUE(drawnFlat(tab->rhoPlot()->axisRects.first()->axis(QCPAxis::atLeft), 1.0));
    EXPECT_TRUE(boxes.noneShown());
}

// The demo's MT station has a vertical coil but no vertical field: its tipper is 0 at every
// frequency. The user selects the site and chooses Tipper: the phase is a flat line.
TEST_F(FlatCurvePath, TheDemosMtTipperPhaseIsDrawnFlatLabelledAtBothEnds) {
    const auto window =
        importIntoNewProject("Flat MT", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    startMtRun(*window, "MT01 tipper");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return window->getAvailableMTSites().size() == 1; }, 300000))
        << boxes.tray.join("\n").toStdString();
    const QString siteId = window->getAvailableMTSites().first()->getUuid();
    window->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = window->getMTSiteTab();
    clickSiteRow(tab, window->processDataModel(), siteId);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedEntries().contains(SiteFingerprint{siteId, 0}); }, 30000));
    tab->plot()->geoModeCombo->setCurrentText("Tipper");
    ASSERT_EQ(tab->plot()->getCurrentGeoMode(), OutputTipper);
    settle(tab->plot()->plot, window.get(), "flat-mt-tipper");
    // A magnitude of 0 has no place on its logarithmic axis; the phase shows the flat tipper.
    EXPECT_TRUE(drawnFlat(tab->plot()->bottomRect->axis(QCPAxis::atLeft), 5.0, Ends::FixedLimits));
    EXPECT_TRUE(boxes.noneShown());
}

// Both sensors of the demo's noise test see one field: their coherence (0.97 to 1) and the ratio
// of their signals (0.98 to 1) are near constant, on the signal-ratio axis from 0 to 1.15.
TEST_F(FlatCurvePath, TheDemosPntCoherenceAndRatioAreDrawnFlatLabelledAtBothEnds) {
    const auto window = importIntoNewProject("Flat PNT", {demo().pnt, demo().calibration}, 1);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();
    const QModelIndex rec = window->recordingModel()->recIndex(QDir(qs(demo().pnt)).dirName());
    ASSERT_TRUE(rec.isValid());
    window->layoutPanel()->setRecording(QPersistentModelIndex(rec));
    QString id;
    QObject::connect(window->getProcessQueue(), &ProcessQueue::newProcessSite, window.get(),
                     [&id](QString, ProcParams params) { id = params.uuid; });
    ModalDriver driver(60000);
    driver.then([](QWidget* w) { return qobject_cast<DialogPNTSetup*>(w) != nullptr; },
                [](QWidget* w) {
                    w->findChild<QLineEdit*>("siteNameLineEdit")->setText("PNT1 flat");
                    w->findChild<QCheckBox*>("applyCalCheckBx")->setChecked(true);
                    w->findChild<QPushButton*>("buttonProcess")->click();
                });
    window->layoutPanel()->findChild<QPushButton*>("buttonProcess")->click();
    ASSERT_TRUE(driver.done());
    PNTSiteTab* tab = window->getPNTSiteTab();
    ASSERT_TRUE(
        waitUntil([&] { return !id.isEmpty() && !window->isPNTProcessing() && tab->site(id); }, 300000))
        << boxes.tray.join("\n").toStdString();
    window->setCurrentTab(ProjectWindow::ProcessedPNTTab);
    PNTProcSiteTree* tree = tab->tree();
    ASSERT_NE(tree->entry(id), nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(tree->entry(id)).center());
    ASSERT_TRUE(waitUntil([&] { return tab->currentSiteId() == id && tab->plot()->hasData(); }, 10000));
    settle(tab->plot()->plot, window.get(), "flat-pnt");
    EXPECT_TRUE(drawnFlat(tab->plot()->bottomRect->axis(QCPAxis::atLeft), 1.0, Ends::FixedLimits));
    EXPECT_TRUE(drawnFlat(tab->plot()->topRect->axis(QCPAxis::atLeft), 1.0));
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
