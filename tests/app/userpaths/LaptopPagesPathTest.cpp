// The result pages on a laptop's screen, in the main window at 1200x700 and 1366x768: the MT page
// with the demo's site selected keeps a resistivity panel to read and every control of its plot's
// tool bar on show, its note on the frequencies without error bars counted in the subtitle and
// named in the subtitle's tool tip; the PNT page's list shows its headers whole, before and after
// the noise test is processed.
#include "PlotToolbarChecks.h"
#include "PntSteps.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "pnt/PNTProcSiteTree.h"
#include "pnt/PNTSiteTab.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "support/WidgetFit.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QToolBar>
#include <QToolTip>

namespace userpaths {
namespace {

using LaptopPagesPath = UserPath;

const QSize SCREENS[] = {QSize(1200, 700), QSize(1366, 768)};

// The tool tip the user sees with the mouse resting on the plot's subtitle.
QString subtitleTip(VtPlot* plot) {
    QCustomPlot* canvas = plot->plot;
    const QPoint at = plot->subtitle->outerRect().center();
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::qWait(50);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(LaptopPagesPath, TheMtPageKeepsItsPlotReadableAndItsToolBarWhole) {
    ManageMainWindow* main = nullptr;
    ProjectWindow* window = processDemoMt(main, "Laptop MT", {"MT01 few"});
    const std::unique_ptr<ManageMainWindow> owner(main);
    ASSERT_NE(window, nullptr);
    const QSharedPointer<MTProcessSite> site = window->getAvailableMTSites().first();
    // The demo's lowest frequencies rest on too few windows for an error.
    const QStringList withoutErrors = site->getOutputByID(0).withoutErrors();
    ASSERT_FALSE(withoutErrors.isEmpty());

    main->showNormal();
    window->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* page = window->getMTSiteTab();
    VtCustomDblPlot* plot = page->plot();
    if (!waitUntil([&] { return !plot->topRect->graphs.isEmpty(); }, 3000))
        clickSiteRow(page, window->processDataModel(), site->getUuid());
    ASSERT_TRUE(waitUntil([&] { return !plot->topRect->graphs.isEmpty(); }, 10000));

    // A laptop's sizes, then back to a wider window: the controls the narrow width moved to
    // further rows come back to the first.
    for (const QSize& screen : {SCREENS[0], SCREENS[1], QSize(1600, 900)}) {
        main->resize(screen);
        QTest::qWait(300);
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        orvtest::pictureWhenAsked(main, "laptop-mt-page");
        const QStringList missing = missingControls(
            plot, {"Highlighted Site:", "Ampl:", "Freq:", "Phase Unit:", "Phase Mode:", "Legend:"});
        EXPECT_TRUE(missing.isEmpty()) << "gone from the tool bar: " << orvtest::lines(missing);
        // The tool bar's rows and the note take no more of the resistivity panel than the hidden
        // controls and the list of frequencies left it.
        EXPECT_GE(plot->topRect->rect().height(), 60);
        const QStringList hidden = hiddenControls(plot);
        EXPECT_TRUE(hidden.isEmpty()) << "behind the tool bar's edge: " << orvtest::lines(hidden);
        const QStringList cut = orvtest::cutTexts(plot);
        EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
    }
    // The subtitle's one line counts the frequencies without error bars; its tool tip names them.
    EXPECT_FALSE(plot->subtitle->text().contains('\n')) << plot->subtitle->text().toStdString();
    EXPECT_TRUE(plot->subtitle->text().endsWith(
        QStringLiteral("; no error bars at %1 frequencies").arg(withoutErrors.size())))
        << plot->subtitle->text().toStdString();
    const QString tip = subtitleTip(plot);
    EXPECT_TRUE(tip.startsWith("No error bars, too few windows:\n")) << tip.toStdString();
    for (const QString& f : withoutErrors)
        EXPECT_TRUE(tip.contains(f)) << f.toStdString() << " not in " << tip.toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(LaptopPagesPath, ThePntPageShowsItsHeadersWholeBeforeAndAfterTheNoiseTest) {
    const Project project = newProject("Laptop PNT");
    std::unique_ptr<ManageMainWindow> main(
        importIntoMainWindow(project, {qs(demo().pnt), qs(demo().calibration)}, 1));
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    main->showNormal();
    const auto headersCut = [&](const char* when) {
        page->setCurrentTab(ProjectWindow::ProcessedPNTTab);
        QStringList cut;
        for (const QSize& screen : SCREENS) {
            main->resize(screen);
            QTest::qWait(200);
            orvtest::pictureWhenAsked(main.get(), QStringLiteral("laptop-pnt-page-%1").arg(when));
            cut << orvtest::cutTexts(page->getPNTSiteTab()->tree()->header());
        }
        return cut;
    };
    const QStringList before = headersCut("empty");
    EXPECT_TRUE(before.isEmpty()) << orvtest::lines(before);

    page->setCurrentTab(ProjectWindow::RecordingLibraryTab);
    const QString id = processNoiseTest(page, QDir(qs(demo().pnt)).dirName());
    ASSERT_FALSE(id.isEmpty());
    page->setCurrentTab(ProjectWindow::ProcessedPNTTab);
    QTreeWidget* tree = page->getPNTSiteTab()->tree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    const QStringList after = headersCut("selected");
    EXPECT_TRUE(after.isEmpty()) << orvtest::lines(after);
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
