// Path of CSAMT: the demo's CSAMT recording and its transmitter recording imported into a new
// project; the CSAMT page's site gives the half-space the stacks were made from, and a stack the
// user rejects in the stack editor mends its frequency and is still rejected after a reopen.
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "plots/VtCustomDblPlot.h"
#include "recordings/RecordingModel.h"
#include "windows/ManageMainWindow.h"
#include "windows/ProjectWindow.h"

#include <QInputDialog>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <filesystem>

namespace userpaths {
namespace {

using CsamtPath = UserPath;

TEST_F(CsamtPath, ImportedStacksGiveTheHalfSpaceOnTheCsamtPage) {
    const auto window = importIntoNewProject("Survey CSAMT", {demo().csamt, demo().csamtTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);

    auto* tab = qobject_cast<CSAMTDataTab*>(window->getCSAMTSiteTab());
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(qs(demo().csamt)).dirName() + "_E1";
    QSharedPointer<CSAMTProcessSite> site;
    ASSERT_TRUE(waitUntil([&] {
        site = tab->getSite(siteId);
        return site && site->getOutputByID(0) && site->getOutputByID(0)->frequencies.size() > 0;
    }, 30000)) << siteId.toStdString();
    const CSAMTProcessOutput& out = *site->getOutputByID(0);
    QList<double> seen;
    for (int i = 0; i < out.frequencies.size(); ++i) {
        const double f = out.frequencies[i];
        seen << f;
        EXPECT_NEAR(out.rhoXY[i] / orvdemo::kHalfSpaceRho, 1.0, 0.01) << f << " Hz";
        EXPECT_NEAR(out.phaseXY[i], 45.0, 1.0) << f << " Hz";
    }
    EXPECT_EQ(seen.size(), int(orvdemo::csamtFrequencies().size()));
    EXPECT_TRUE(boxes.noneShown());
}

// Multiplies the samples of one stack of a stacked file (a 128-byte file header, then per stack a
// 20-byte header, a sample count and the float samples): a stack that caught a disturbance.
void scaleStack(const QString& path, int stack, float factor) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    qint64 at = 128;
    for (int i = 0;; ++i) {
        quint32 count = 0;
        ASSERT_TRUE(file.seek(at + 20));
        ASSERT_EQ(file.read(reinterpret_cast<char*>(&count), 4), 4) << "stack " << stack << " past the end";
        if (i == stack) {
            std::vector<float> samples(count);
            const qint64 bytes = qint64(count) * 4;
            ASSERT_EQ(file.read(reinterpret_cast<char*>(samples.data()), bytes), bytes);
            for (float& s : samples)
                s *= factor;
            ASSERT_TRUE(file.seek(at + 24));
            ASSERT_EQ(file.write(reinterpret_cast<const char*>(samples.data()), bytes), bytes);
            return;
        }
        at += 24 + qint64(count) * 4;
    }
}

// The scalar resistivity of a workbench by frequency.
QMap<double, double> rhoByFrequency(CSAMTProcessSite& site, unsigned wb) {
    QMap<double, double> out;
    const CSAMTProcessOutput* result = site.getOutputByID(wb);
    for (int i = 0; result && i < result->frequencies.size(); ++i)
        out.insert(result->frequencies[i], result->rhoXY[i]);
    return out;
}

// One E stack at 100 Hz caught a disturbance (three times the field). The user opens the stack
// editor from the site panel, makes a workbench, rejects that stack and closes the editor: the
// workbench's resistivity at 100 Hz comes back to the half-space and no other frequency moves.
// Closed and reopened through the main window, the project keeps the workbench, its mask and
// its result.
TEST_F(CsamtPath, ARejectedStackMendsItsFrequencyAndStaysRejectedAfterAReopen) {
    const QString field = home("field/" + QDir(qs(demo().csamt)).dirName());
    QDir().mkpath(home("field"));
    std::filesystem::copy(demo().csamt, field.toStdString(), std::filesystem::copy_options::recursive);
    const std::vector<double> freqs = orvdemo::csamtFrequencies();
    const double disturbedHz = 100.0;
    const auto at = std::find(freqs.begin(), freqs.end(), disturbedHz);
    ASSERT_NE(at, freqs.end());
    const int disturbed = 4 * int(at - freqs.begin()); // four stacks per frequency, in order
    const QStringList eFiles = QDir(field + "/0").entryList({"*.stacked"});
    ASSERT_EQ(eFiles.size(), 1);
    scaleStack(field + "/0/" + eFiles.first(), disturbed, 3.0f);
    if (HasFatalFailure())
        return;

    const Project project = newProject("Survey CSAMT edit");
    const QString lock = project.path + "/.opened";
    ManageMainWindow* main = importIntoMainWindow(project, {field, qs(demo().csamtTx), qs(demo().calibration)}, 2);
    ASSERT_NE(main, nullptr);
    ProjectWindow* page = main->activePrjWindow();
    page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    CSAMTDataTab* tab = page->getCSAMTSiteTab();
    ASSERT_NE(tab, nullptr);
    const QString siteId = QDir(field).dirName() + "_E1";
    QSharedPointer<CSAMTProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000)) << siteId.toStdString();
    const QMap<double, double> unedited = rhoByFrequency(*site, 0);
    ASSERT_EQ(unedited.size(), int(freqs.size()));
    EXPECT_GT(unedited.value(disturbedHz) / orvdemo::kHalfSpaceRho, 1.5) << "the disturbed stack shows";

    clickSiteRow(tab, page->processDataModel(), siteId);
    const SiteFingerprint recorded{siteId, 0};
    ASSERT_TRUE(waitUntil([&] { return tab->plotGroups().contains(recorded); }, 10000));
    EXPECT_TRUE(tab->plot()->hasData()) << "the clicked site is drawn";
    auto* edit = tab->findChild<QPushButton*>("buttonEdit");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(waitUntil([&] { return edit->isVisible() && edit->isEnabled(); }, 10000));
    edit->click();
    QPointer<StackRejectionDialog> editor = tab->openEditor(siteId);
    ASSERT_TRUE(editor);
    StackRejectionModel* mask = editor->model();
    {
        // A workbench of its own: "Unedited" stays as recorded.
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) && w->isVisible(); },
                    [](QWidget* w) { qobject_cast<QInputDialog*>(w)->accept(); });
        QTest::mousePress(editor->findChild<QPushButton*>("addWBBtn"), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
    }
    const unsigned wb = mask->getCurrentWBID();
    ASSERT_NE(wb, 0u);
    EXPECT_FLOAT_EQ(mask->frequencyAt(disturbed), float(disturbedHz));
    editor->findChild<QComboBox*>("stackSelectionCombo")->setCurrentIndex(disturbed);
    auto* reject = editor->findChild<QPushButton*>("rejectStackBtn");
    QTest::mousePress(reject, Qt::LeftButton);
    EXPECT_EQ(reject->text(), "Accept Stack");
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(editor);
    EXPECT_EQ(tab->openEditor(siteId), nullptr);
    const SiteFingerprint edited{siteId, wb};
    EXPECT_TRUE(tab->plotGroups().contains(edited)) << "the edited workbench is drawn";

    const QMap<double, double> mended = rhoByFrequency(*site, wb);
    ASSERT_EQ(mended.keys(), unedited.keys());
    for (double f : unedited.keys()) {
        if (f == disturbedHz)
            EXPECT_NEAR(mended.value(f) / orvdemo::kHalfSpaceRho, 1.0, 0.01) << f << " Hz";
        else
            EXPECT_NEAR(mended.value(f), unedited.value(f), 1e-9 * unedited.value(f)) << f << " Hz";
    }
    EXPECT_TRUE(boxes.noneShown());

    // Closed from the main window (the lock goes) and opened again.
    ASSERT_TRUE(closePage(main, project));
    site.clear();
    page = reopen(main, project);
    ASSERT_NE(page, nullptr);
    page->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    tab = page->getCSAMTSiteTab();
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000));
    StackRejectionModel* reopened = site->getMaskModel(CsamtE);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getCurrentWBID(), wb);
    const std::vector<bool> flags = reopened->getMask(wb);
    ASSERT_EQ(int(flags.size()), 4 * int(freqs.size()));
    for (int i = 0; i < int(flags.size()); ++i)
        EXPECT_EQ(flags[size_t(i)], i != disturbed) << "stack " << i;
    // The project's calibrations are read in the background after its recordings; the sites are
    // computed again when they arrive.
    EXPECT_TRUE(waitUntil([&] { return rhoByFrequency(*site, wb) == mended; }, 10000));
    EXPECT_EQ(rhoByFrequency(*site, wb), mended);
    EXPECT_EQ(rhoByFrequency(*site, 0), unedited);
    EXPECT_TRUE(boxes.noneShown());
    delete main;
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace
} // namespace userpaths
