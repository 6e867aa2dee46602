// The Processed MT Data page of the demo's MT01, processed twice, clicked as a user clicks: from
// an empty plot, the first selection is drawn whether it adds one row or several, a site's row or
// a workbench's.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "plots/VtCustomDblPlot.h"
#include "plots/VtGraphGroup.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "support/WidgetFit.h"

namespace userpaths {
namespace {

class MtFirstClickPath : public UserPath {
protected:
    // The demo's MT01 processed twice, the page open at a laptop's size with the site it chose drawn.
    void openPage() {
        window = processDemoMt(main, "First click", {"MT01 first", "MT01 second"});
        ASSERT_NE(window, nullptr);
        for (const auto& site : window->getAvailableMTSites())
            sites << site->getUuid();
        window->setCurrentTab(ProjectWindow::ProcessedMTTab);
        tab = window->getMTSiteTab();
        ASSERT_TRUE(waitUntil([&] { return !drawn().isEmpty(); }, 30000)) << "the page opened empty";
    }

    // The plotted entries that have graphs in the plot.
    QList<SiteFingerprint> drawn() const {
        QList<SiteFingerprint> out;
        for (auto it = tab->plottedEntries().cbegin(); it != tab->plottedEntries().cend(); ++it) {
            VtGraphGroup* group = tab->plot()->groups.value(it.value());
            if (group && !group->graphs.isEmpty())
                out << it.key();
        }
        return out;
    }

    // What the tree shows selected, each entry once.
    QList<SiteFingerprint> selected() const {
        QList<SiteFingerprint> out;
        for (const QModelIndex& row : siteTree(tab)->selectionModel()->selectedRows(0)) {
            // A workbench's row stands under its site's; a site's row stands for its active workbench.
            const SiteFingerprint fp = row.parent().isValid()
                                           ? SiteFingerprint{row.parent().data(Qt::UserRole).toString(),
                                                             row.data(Qt::UserRole).toUInt()}
                                           : SiteFingerprint{row.data(Qt::UserRole).toString(),
                                                             row.data(ActiveWorkbenchRole).toUInt()};
            if (!out.contains(fp))
                out << fp;
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    QString text(const QList<SiteFingerprint>& list) const {
        QStringList names;
        for (const SiteFingerprint& fp : list)
            names << QStringLiteral("%1/%2").arg(sites.indexOf(fp.siteId)).arg(fp.workbenchId);
        return names.join(", ");
    }

    // The plot shows what the tree selects, once the page has settled.
    void expectDrawnAsSelected(const char* step) {
        QTest::qWait(100);
        QList<SiteFingerprint> shown = drawn();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(text(shown).toStdString(), text(selected()).toStdString()) << step;
        EXPECT_EQ(tab->plot()->hasData(), !selected().isEmpty()) << step;
    }

    // Ctrl-clicks every selected row off: the plot is empty again.
    void deselectAll() {
        ProcessDataTree* tree = siteTree(tab);
        const QModelIndexList rows = tree->selectionModel()->selectedRows(0);
        QList<QPersistentModelIndex> held(rows.cbegin(), rows.cend());
        for (const QPersistentModelIndex& row : held) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              tree->visualRect(row).center());
            QTest::qWait(50);
        }
        ASSERT_TRUE(selected().isEmpty()) << text(selected()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return tab->plottedEntries().isEmpty(); }, 5000));
        ASSERT_FALSE(tab->plot()->hasData());
    }

    void TearDown() override {
        delete main;
        UserPath::TearDown();
    }

    ManageMainWindow* main = nullptr;
    ProjectWindow* window = nullptr;
    ProcessSiteTab* tab = nullptr;
    QStringList sites;
};

TEST_F(MtFirstClickPath, TheFirstSelectionIsDrawnWhateverRowsItAdds) {
    openPage();
    if (HasFatalFailure())
        return;
    ProcessDataModel* model = window->processDataModel();
    expectDrawnAsSelected("the page's own choice");

    // A click on one site's row, then a shift-click on the other's: both sites at once.
    deselectAll();
    if (HasFatalFailure())
        return;
    clickSiteRow(tab, model, sites[0]);
    QTest::qWait(50);
    deselectAll();
    if (HasFatalFailure())
        return;
    clickSiteRow(tab, model, sites[1], Qt::ShiftModifier);
    ASSERT_GE(selected().size(), 2) << text(selected()).toStdString();
    expectDrawnAsSelected("a shift-click that selects both sites");

    // A workbench's row clicked while nothing is drawn.
    deselectAll();
    if (HasFatalFailure())
        return;
    clickTreeRow(tab, model->indexOfWorkbench(SiteFingerprint{sites[1], 0}));
    ASSERT_EQ(selected().size(), 1);
    expectDrawnAsSelected("a workbench's row");
    for (const QSize size : {QSize(1200, 700), QSize(1366, 768)}) {
        main->resize(size);
        QTest::qWait(200);
        orvtest::pictureWhenAsked(main, "mt-first-click");
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
