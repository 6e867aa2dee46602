// The demo's MT site on the Processed MT Data page in its Tipper view, as a newcomer sees it on a
// laptop: the bar above the site tree keeps its controls apart and whole, and Full View of the
// tipper magnitude, near 0 everywhere as the demo's layered earth gives no vertical field, gives
// one range however often it is pressed.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "filters/ProcessSiteFilterToolbar.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "support/WidgetFit.h"
#include "support/WidgetOverlap.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>

namespace userpaths {
namespace {

class MtTipperViewPath : public UserPath {
protected:
    // The processed demo site selected on its page, in the Tipper view, the window at 1200x700.
    void openTipperView() {
        window = processDemoMt(main, "Tipper view", {"MT01 tipper"});
        ASSERT_NE(window, nullptr);
        const QString siteId = window->getAvailableMTSites().first()->getUuid();
        window->setCurrentTab(ProjectWindow::ProcessedMTTab);
        tab = window->getMTSiteTab();
        clickSiteRow(tab, window->processDataModel(), siteId);
        ASSERT_TRUE(waitUntil([&] { return tab->plottedEntries().contains(SiteFingerprint{siteId, 0}); }, 30000));
        tab->plot()->geoModeCombo->setCurrentText("Tipper");
        ASSERT_EQ(tab->plot()->getCurrentGeoMode(), OutputTipper);
        settle();
    }

    void settle() {
        QCoreApplication::processEvents();
        tab->plot()->plot->replot();
        QCoreApplication::processEvents();
    }

    // Full View from the plot's context menu over the magnitude panel, picked as the user picks it.
    bool pickFullView() {
        VtCustomDblPlot* plot = tab->plot();
        bool picked = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            watch.stop();
            for (QAction* action : menu->actions())
                if (action->text() == "Full View") {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    picked = true;
                    return;
                }
            menu->close();
        });
        watch.start();
        const QPoint at = plot->topRect->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, plot->plot->mapToGlobal(at));
        QApplication::sendEvent(plot->plot, &event);
        settle();
        return picked;
    }

    void TearDown() override {
        delete main;
        UserPath::TearDown();
    }

    ManageMainWindow* main = nullptr;
    ProjectWindow* window = nullptr;
    ProcessSiteTab* tab = nullptr;
};

TEST_F(MtTipperViewPath, TheBarAboveTheSitesKeepsItsControlsApartAndWhole) {
    openTipperView();
    if (HasFatalFailure())
        return;
    for (const QSize size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(100);
        settle();
        orvtest::pictureWhenAsked(main, "mt-tipper-view");
        ProcessSiteFilterToolbar* bar = tab->toolbar();
        EXPECT_TRUE(orvtest::overlaps(bar).isEmpty())
            << size.width() << "x" << size.height() << "\n" << orvtest::lines(orvtest::overlaps(bar));
        EXPECT_TRUE(orvtest::cutTexts(bar).isEmpty())
            << size.width() << "x" << size.height() << "\n" << orvtest::lines(orvtest::cutTexts(bar));
    }
    EXPECT_TRUE(boxes.noneShown());
}

TEST_F(MtTipperViewPath, FullViewOfTheNearZeroTipperMagnitudeGivesOneRange) {
    openTipperView();
    if (HasFatalFailure())
        return;
    QCPAxis* magnitude = tab->plot()->topRect->axis(QCPAxis::atLeft);
    ASSERT_EQ(magnitude->scaleType(), QCPAxis::stLogarithmic);
    const QCPRange shown = magnitude->range();
    QList<QCPRange> ranges;
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(pickFullView());
        ranges << magnitude->range();
    }
    const auto text = [](const QCPRange& r) { return std::to_string(r.lower) + ".." + std::to_string(r.upper); };
    // The page fitted the view when the user chose Tipper: each press gives that range again.
    for (const QCPRange& range : ranges) {
        EXPECT_DOUBLE_EQ(range.lower, shown.lower) << text(shown) << " then " << text(range);
        EXPECT_DOUBLE_EQ(range.upper, shown.upper) << text(shown) << " then " << text(range);
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
