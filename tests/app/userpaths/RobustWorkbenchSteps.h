#pragma once

// A processed site whose "Robust" workbench rejected records, and the steps that look at it as a
// user does: the MT page's error bars, the cross-power editor's (which saves when closed), and a
// plot cache stored the way earlier versions stored it.
#include "MtSiteExports.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "app/sites/RawSiteFixture.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "sites/CPFinalResults.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"
#include "xpeditor/CentralWidget.h"
#include "xpeditor/CrossPowerEditorWindow.h"

#include <QSignalSpy>

#include <cmath>
#include <cstring>
#include <map>

namespace userpaths {
namespace robustsite {

inline const QString kSite = "{5ea04417-2222-4222-8333-944455556666}";
inline const QString kRobustFile = "Robust A_Robust.edi";

// Asks for a coherence the noise does not allow, so it rejects its full 30 % of the records.
inline RobustMetadata strictTemplate() {
    RobustMetadata t;
    t.algorithm = ROBUST_MULTIPLE_COHERENCE;
    t.threshold = 0.95;
    t.maxRejectionRatio = 0.3;
    t.name = "Strict";
    t.isDefault = true;
    return t;
}

class RobustWorkbenchCountPath : public UserPath {
protected:
    void SetUp() override {
        UserPath::SetUp();
        project = newProject("Robust survey");
        mtsynth::Options o;
        o.noiseOnE = 0.5;
        // Coils the page knows the range of, so that it draws the site.
        const auto coils = [](orvtest::SyntheticRecording& r) {
            r.editRecmeta = [rates = r.editRecmeta](nlohmann::json& j) {
                rates(j);
                for (auto& ch : j["chconfig"]["chans"])
                    if (ch["ty"] == "M")
                        ch["type"] = int(SENSOR_ZKCR20);
            };
        };
        processed = rawsite::processIntoProject(project.path, kSite, "Robust A", o, 300, 1000, 1000, coils,
                                                {strictTemplate()}, SENSOR_ZKCR20);
        ASSERT_EQ(processed.robust.size(), 1u);
        CrossPowerFileHandler xp(folder() + "/xp.bin");
        ASSERT_NE(xp.getCPData(), nullptr);
        // Per frequency, the windows of the records the filter kept: the number averaged.
        size_t rejected = 0;
        for (const auto& entry : *xp.getCPData()) {
            const std::vector<bool>& keep = processed.robust[0].second.at(entry.first);
            ASSERT_EQ(keep.size(), entry.second.size());
            uint64_t windows = 0;
            for (size_t k = 0; k < keep.size(); ++k) {
                windows += keep[k] ? entry.second[k].numEstimates : 0;
                rejected += keep[k] ? 0 : 1;
            }
            keptWindows[entry.first] = windows;
        }
        ASSERT_GT(rejected, 0u) << "the filter rejected nothing";
    }

    QString folder() const { return project.path + "/_process_sites/" + kSite; }

    // The "Robust" workbench's plot cache as earlier versions wrote it: format 5, whose records
    // count every window of the records kept.
    void storeRobustWorkbenchTheOldWay() {
        QFile cache(folder() + "/plot_cache_1.bin");
        ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
        QByteArray bytes = cache.readAll();
        constexpr int header = 512, record = 1020, frequencyAt = 784, countAt = 808, restAt = 816;
        ASSERT_EQ((bytes.size() - header) % record, 0);
        bytes[1] = 5;
        for (int at = header; at < bytes.size(); at += record) {
            double f = 0;
            std::memcpy(&f, bytes.constData() + at + frequencyAt, sizeof f);
            ASSERT_EQ(keptWindows.count(f), 1u) << f;
            const uint64_t windows = keptWindows.at(f);
            std::memcpy(bytes.data() + at + countAt, &windows, sizeof windows);
            std::memset(bytes.data() + at + restAt, 0, size_t(record - restAt));
        }
        ASSERT_TRUE(cache.seek(0));
        ASSERT_EQ(cache.write(bytes), bytes.size());
    }

    // The page's tree row of the site's "Robust" workbench, clicked.
    void clickRobustRow(ProjectWindow& window) {
        window.setCurrentTab(ProjectWindow::ProcessedMTTab);
        auto* tree = window.getMTSiteTab()->findChild<ProcessDataTree*>();
        ASSERT_NE(tree, nullptr);
        auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
        ASSERT_NE(proxy, nullptr);
        const QModelIndex site = proxy->mapFromSource(window.processDataModel()->indexOfSite(kSite));
        ASSERT_TRUE(site.isValid());
        tree->expand(site);
        QModelIndex robust;
        for (int r = 0; r < proxy->rowCount(site); ++r)
            if (proxy->index(r, 0, site).data().toString() == "Robust")
                robust = proxy->index(r, 0, site);
        ASSERT_TRUE(robust.isValid()) << "no Robust row under the site";
        tree->scrollTo(robust);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualRect(robust).center());
    }

    // The page's XY graph of the site's "Robust" workbench; null while it draws none.
    static const VtGraph* robustGraph(ProjectWindow& window) {
        for (const VtGraph* g : window.getMTSiteTab()->plot()->topRect->graphs)
            if (g->group && g->group->name == "Robust A: Robust" && g->properties.name == "XY" &&
                !g->errorData->isEmpty())
                return g;
        return nullptr;
    }

    // The error bars the page draws for the workbench's XY resistivity, by frequency.
    std::map<double, double> pageErrors(ProjectWindow& window) {
        // The site drawn first (the page draws its first site as it shows, or the user clicks
        // it), then its workbench, as a user comes to it; a workbench drawn already stays.
        window.setCurrentTab(ProjectWindow::ProcessedMTTab);
        const VtAxisRect* top = window.getMTSiteTab()->plot()->topRect;
        if (!waitUntil([&] { return !top->graphs.isEmpty(); }, 3000))
            clickSiteRow(window.getMTSiteTab(), window.processDataModel(), kSite);
        EXPECT_TRUE(waitUntil([&] { return !top->graphs.isEmpty(); }, 10000)) << "the page drew no site";
        if (!robustGraph(window))
            clickRobustRow(window);
        std::map<double, double> out;
        if (waitUntil([&] { return robustGraph(window) != nullptr; }, 10000)) {
            const VtGraph* g = robustGraph(window);
            // The bars are drawn at the graph's points of the same index.
            for (int i = 0; i < g->errorData->size() && i < g->dataCount(); ++i)
                out[g->data()->at(i)->key] = g->errorData->at(i).errorPlus;
        }
        EXPECT_FALSE(out.empty()) << "the page draws no XY errors of the Robust workbench";
        return out;
    }

    // The workbench opened in the cross-power editor with Edit, one frequency visited, its
    // results' XY resistivity errors taken, and the window closed, which saves.
    std::map<double, double> editorErrors(ProjectWindow& window) {
        std::map<double, double> out;
        clickRobustRow(window);
        QPushButton* edit = nullptr;
        for (auto* panel : window.getMTSiteTab()->findChildren<DialogProcessSite*>())
            if (auto* button = panel->findChild<QPushButton*>("buttonEdit"))
                edit = button;
        EXPECT_TRUE(edit && waitUntil([&] { return edit->isVisible() && edit->isEnabled(); }, 10000));
        if (!edit)
            return out;
        edit->click();
        QPointer<CrossPowerEditorWindow> editor =
            qobject_cast<CrossPowerEditorWindow*>(window.getMTSiteTab()->editorWindow(kSite));
        EXPECT_TRUE(editor);
        if (!editor)
            return out;
        EXPECT_EQ(editor->workbenchProxy()->getSelectedIndex().data(WorkbenchNameRole).toString(), "Robust");
        QSignalSpy updated(editor.data(), &CrossPowerEditorWindow::frequencyUpdated);
        editor->centralPanel()->findChild<QPushButton*>("nextBtn")->click();
        EXPECT_TRUE(updated.count() > 0 || updated.wait(10000));
        const MTProcessOutput& results = editor->resultCalculator()->output();
        for (int i = 0; i < results.frequencies.size(); ++i)
            out[results.frequencies[i]] = results.rhoErrXY[i];
        editor->close();
        EXPECT_TRUE(waitUntil([&] { return editor.isNull(); }, 10000));
        return out;
    }

    Project project;
    rawsite::Processed processed;
    std::map<double, uint64_t> keptWindows;
};

inline bool waitForSite(ProjectWindow& window) {
    return waitUntil([&] { return window.getAvailableMTSites().size() == 1; }, 30000);
}

inline void expectSame(const std::map<double, double>& got, const std::map<double, double>& expected,
                       const char* what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    int differing = 0;
    for (const auto& e : expected) {
        const auto at = got.find(e.first);
        ASSERT_NE(at, got.end()) << what << " lacks " << e.first << " Hz";
        if (std::fabs(at->second - e.second) > 1e-9 * std::fabs(e.second) && differing++ < 3)
            ADD_FAILURE() << what << " at " << e.first << " Hz: " << at->second << " instead of " << e.second;
    }
    EXPECT_EQ(differing, 0) << what << ": frequencies with other errors";
}

} // namespace robustsite
} // namespace userpaths
