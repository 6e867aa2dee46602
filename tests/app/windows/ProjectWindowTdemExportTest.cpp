// The project window's TDEM page writes USF files through the export dialog: the tool bar's
// "Export Selected" with the drawn workbenches, and every site as the main window's menu asks.
#include "windows/ProjectWindow.h"

#include "common/VtFileDialog.h"
#include "exports/ExportTDEMSitesDlg.h"
#include "filters/PSiteType.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "plots/TrayMessageHook.h"
#include "sitebrowser/ProcessDataModel.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "windows/Project.h"

#include "app/tdem/TdemFixtures.h"
#include "app/writers/UsfReadBack.h"
#include "support/ModalDriver.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SitePtr = QSharedPointer<TDEMProcessSite>;
using usftest::Sounding;

// Each test gets a temporary project folder with an empty marker file, a tray hook that collects
// "title: message" lines and a file dialog that answers every request with target(). Both hooks
// are reset in TearDown so they reach no later test.
class ProjectWindowTdemExport : public ::testing::Test {
protected:
    void SetUp() override {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QSettings().clear();
        project.name = "Tdem" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        project.path = QString::fromStdString(dir.path());
        project.identifier = QUuid::createUuid().toString();
        QFile marker(project.path + "/.project");
        marker.open(QIODevice::WriteOnly);
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { tray << t + ": " + m; });
        VtFileDialog::setAnswerer([this](const VtFileDialog::Request&) { return QStringList{target()}; });
    }
    void TearDown() override {
        VtFileDialog::setAnswerer({});
        TrayMessageHook::setHandler(nullptr);
    }

    // A TDEM recording of a 100 ohm m half-space under an 80 m x 60 m loop of two turns at 12.5 A.
    void writeTdemRecording(const std::string& name, uint32_t start) {
        orvtest::SyntheticRecording rec(dir.path());
        rec.folderNameOverride = name;
        rec.stationName = name;
        rec.instrumentId = "20001";
        rec.start = start;
        rec.durationSeconds = 600;
        rec.surveyTechnique = 3;
        rec.writeRaw = false;
        rec.writeDecimated = false;
        auto& h1 = rec.addChannel(0, "H1");
        h1.boardName = "KBX03-A";
        // The stacks carry the half-space's response to 10 A whatever the layout says.
        h1.stacks = tdemtest::stacks(6, start + 1, tdemtest::halfSpace(100, 1000));
        rec.editRecmeta = [](nlohmann::json& j) {
            // Length 80 and width 60 come back as LOOP_SIZE 80 then 60, and ramp_time_us 15 comes
            // back as RAMP_TIME 15e-6 s in the USF file.
            j["layout"]["tdem_layout"] = {{"version", 1},          {"tx_loop_width_m", 60.0}, {"tx_loop_len_m", 80.0},
                                          {"tx_loop_turns", 2},    {"ramp_time_us", 15.0},    {"current_A", 12.5},
                                          {"overrideTxMetadata", false}};
        };
        rec.write();
    }

    // Drives the export dialog: records its list and accepts (the file chooser answers target()).
    void acceptDialog(ModalDriver& driver) {
        // Only an ExportTDEMSitesDlg is handled. Its site list is read before accept, so listed
        // holds exactly what the dialog offered.
        driver.then([](QWidget* w) { return qobject_cast<ExportTDEMSitesDlg*>(w) != nullptr; },
                    [this](QWidget* w) {
                        auto* view = w->findChild<QAbstractItemView*>("sitesListView");
                        for (int row = 0; view && row < view->model()->rowCount(); ++row)
                            listed << view->model()->index(row, 0).data().toString();
                        qobject_cast<QDialog*>(w)->accept();
                    });
    }

    QString target() const { return project.path + "/soundings.usf"; }

    orvtest::TempDir dir;
    Project project;
    QStringList tray, listed;
};

// The DATE key checked below is the UTC day of this Unix time.
const uint32_t kT0 = 1600000000u;

TEST_F(ProjectWindowTdemExport, ExportSelectedWritesTheDrawnWorkbenchAsUsf) {
    writeTdemRecording("tdem_a", kT0);
    writeTdemRecording("tdem_b", kT0 + 1000);
    ProjectWindow w(project);
    TDEMDataTab* tab = w.getTDEMSiteTab();
    ASSERT_NE(tab, nullptr);
    const auto sites = w.processDataModel()->getSites<TDEMProcessSite>(PSITE_TDEM);
    ASSERT_EQ(sites.size(), 2);
    const SitePtr drawn = sites[0];
    ASSERT_EQ(tab->getSite(drawn->getUuid()), drawn);
    // Selecting only workbench 0 of the first site leaves one plotted site, which is what Export
    // Selected exports.
    tab->selectionChanged({{drawn->getUuid(), 0}}, {});
    ASSERT_EQ(tab->plottedSites().size(), 1);

    QPushButton* button = nullptr;
    // The button is found by its text; if several matched, the last one would be used.
    for (QPushButton* b : tab->filterToolbar()->findChildren<QPushButton*>())
        if (b->text() == "Export Selected")
            button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled()) << "the window installs the exporter";

    ModalDriver driver;
    acceptDialog(driver);
    button->click();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(driver.timedOut());

    // Each listed name is the site name plus the unedited workbench's suffix.
    const QString name = drawn->getSiteName() + " - Unedited";
    EXPECT_EQ(listed, QStringList{name}) << "only the drawn workbench";
    EXPECT_EQ(tray, QStringList{"USF Saved: USF saved to " + QDir::toNativeSeparators(target())});
    const QList<Sounding> usf = usftest::readUsf(target()).list;
    ASSERT_EQ(usf.size(), 1);
    const Sounding& s = usf[0];
    EXPECT_EQ(s.keys["SOUNDING_NAME"], name);
    EXPECT_EQ(s.keys["DATE"], "2020-09-13");
    EXPECT_DOUBLE_EQ(s.number("LOOP_SIZE", 0), 80);
    EXPECT_DOUBLE_EQ(s.number("LOOP_SIZE", 1), 60);
    EXPECT_DOUBLE_EQ(s.number("LOOP_TURNS"), 2);
    EXPECT_DOUBLE_EQ(s.number("CURRENT"), 12.5);
    EXPECT_DOUBLE_EQ(s.number("RAMP_TIME"), 15e-6);
    EXPECT_DOUBLE_EQ(s.number("COIL_SIZE"), 1000);
    EXPECT_DOUBLE_EQ(s.number("FREQUENCY"), tdemtest::kFreq);
    ASSERT_EQ(s.keys["POINTS"].toInt(), int(s.rows.size()));
    // Late gates: the half-space's step-off per m^2, times in seconds.
    int late = 0;
    // Column 1 holds gate times in seconds and column 2 the value compared, within 3 percent, with
    // the half-space step-off at 100 ohm m and 10 A. Column 3 must not be negative. Only gates
    // from 1 ms on are checked, and more than five must be found.
    for (const auto& row : s.rows)
        if (row[1] >= 1e-3) {
            const double expected = tdemtest::stepOff(row[1], 100, 10);
            EXPECT_NEAR(row[2], expected, 0.03 * expected) << "gate at " << row[1] << " s";
            EXPECT_GE(row[3], 0);
            ++late;
        }
    EXPECT_GT(late, 5);
}

// The main window's "Export All TDEM Processed Sites" asks the page for every site; a cancelled
// dialog writes nothing.
TEST_F(ProjectWindowTdemExport, ExportAllWritesEverySiteAndCancelWritesNothing) {
    writeTdemRecording("tdem_a", kT0);
    writeTdemRecording("tdem_b", kT0 + 1000);
    ProjectWindow w(project);
    TDEMDataTab* tab = w.getTDEMSiteTab();
    ASSERT_NE(tab, nullptr);
    {
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<ExportTDEMSitesDlg*>(w) != nullptr; },
                    [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        // exportSites(false) is the main window's all-sites path. The rejected dialog must leave
        // no file and no tray message.
        tab->exportSites(false);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_TRUE(tray.isEmpty());

    ModalDriver driver;
    acceptDialog(driver);
    tab->exportSites(false);
    EXPECT_TRUE(driver.done());
    QStringList expected;
    for (const SitePtr& site : w.processDataModel()->getSites<TDEMProcessSite>(PSITE_TDEM))
        expected << site->getSiteName() + " - Unedited";
    // The dialog lists sites by name, so the sorted expectation must equal listed as it was read.
    expected.sort();
    ASSERT_EQ(expected.size(), 2);
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(listed, expected) << "by site name";
    const QList<Sounding> usf = usftest::readUsf(target()).list;
    ASSERT_EQ(usf.size(), 2);
    for (int i = 0; i < usf.size(); ++i) {
        EXPECT_EQ(usf[i].keys["SOUNDING_NAME"], expected[i]);
        EXPECT_DOUBLE_EQ(usf[i].number("CURRENT"), 12.5);
        EXPECT_GT(usf[i].rows.size(), 5u);
    }
    // Both recordings carry the same synthetic stacks, so the rows of their soundings must be
    // equal.
    EXPECT_EQ(usf[0].rows, usf[1].rows) << "the same half-space under both";
}

} // namespace
