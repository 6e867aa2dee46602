// USF export of processed TDEM sites: prompt, skipped entries, the sites' values parsed back.
#include "writers/TDEMExporter.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "csamt/StackRejectionModel.h"
#include "plots/TrayMessageHook.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "app/tdem/TdemFixtures.h"
#include "app/writers/UsfReadBack.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

using namespace tdemtest;
using namespace usftest;
using SitePtr = QSharedPointer<TDEMProcessSite>;

namespace {

// Collects warning texts in place of dialogs, so tests can count them and read their wording.
struct Boxes : MessageBoxPresenter {
    void showWarning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    QStringList warnings;
};

struct TDEMExport : TdemProject {
    void SetUp() override {
        // Routes exception warnings into boxes and each tray message into tray as "title:
        // message"; TearDown undoes both hooks and the prompt so no test inherits another's
        // handlers.
        VtExceptionHandler::setPresenter(&boxes);
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { tray << t + ": " + m; });
    }
    void TearDown() override {
        TDEMExporter::setPrompt(nullptr);
        TrayMessageHook::setHandler(nullptr);
        VtExceptionHandler::setPresenter(nullptr);
    }
    // A prompt that records the names and answers with the target or a cancel.
    void answer(bool accept) {
        // The prompt receives the sounding names, writes the target path and type 0 through its
        // out parameters, and notes whether an override cursor was active while it ran.
        TDEMExporter::setPrompt([this, accept](const QStringList& n, QString* path, int* type) {
            names = n;
            *path = target();
            *type = 0;
            cursorDuringPrompt = QApplication::overrideCursor() != nullptr;
            return accept;
        });
    }
    SitePtr site(const QModelIndex& tdemRow, const QModelIndex& jexRow = {}) {
        if (jexRow.isValid())
            link(tdemRow, jexRow);
        // value(0) gives a null pointer when generation yields nothing, after the size check has
        // already reported the failure.
        const auto list = controller.generateSites(tdemRow);
        EXPECT_EQ(list.size(), 1);
        return list.value(0);
    }
    QString target() const { return qs(tmp.path()) + "/sites.usf"; }

    TDEMSiteController controller{&model, &sites};
    Boxes boxes;
    QStringList tray, names;
    // Starts true, so a prompt that never runs also fails the check that no cursor was set during
    // it.
    bool cursorDuringPrompt = true;
};

// Recording start in Unix seconds; the DATE key is checked against its day.
const uint32_t kT0 = 1600000000u; // 2020-09-13 12:26:40 UTC

TEST_F(TDEMExport, AllSitesWriteEachWorkbenchWithTheSitesDecayAndLayout) {
    answer(true);
    TdemLayout layout;
    layout.loopLength = 80;
    layout.loopWidth = 60;
    layout.turns = 2;
    layout.current = 12.5;
    layout.ramp = 15; // us
    auto& r = tdem("A", kT0, layout);
    SitePtr s = site(load(r));
    // The TDEM channel's stack mask model holds the workbenches edited below.
    StackRejectionModel* m = s->getStackMaskModel(TdemChan);
    ASSERT_NE(m, nullptr);
    // Workbench 1 removed: the ids are the rows' own, not 0 to n-1. Workbench 2 drops the first stack.
    const unsigned w1 = unsigned(m->createWorkbench("W1", m->key()));
    const unsigned w2 = unsigned(m->createWorkbench("W2", m->key()));
    m->removeWorkbench(int(w1));
    m->setCurrentWBIndex(m->indexByID(w2, 0));
    // Row 0 under W2's parent index is its first stack; clearing StackAccepted rejects that stack
    // for W2 only.
    ASSERT_TRUE(m->setData(m->index(0, StackRejectionModel::StackAccepted, m->indexByID(w2, 0)), false));

    TDEMExporter exporter;
    // The null pointer in the list is skipped: only the real site's two workbenches reach the
    // prompt.
    exporter.exportAllSites({s, nullptr});

    const QString name = s->getSiteName();
    // Each name is the site name plus the workbench name, with "Unedited" standing for id 0.
    EXPECT_EQ(names, (QStringList{name + " - Unedited", name + " - W2"}));
    EXPECT_EQ(s->computationCount(), 2) << "each workbench brought up to date before writing";
    EXPECT_FALSE(cursorDuringPrompt);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor restored";
    // The tray message gives the path with native separators.
    EXPECT_EQ(tray, QStringList{"USF Saved: USF saved to " + QDir::toNativeSeparators(target())});

    const UsfFile p = readUsf(target());
    EXPECT_EQ(p.soundings, 2);
    ASSERT_EQ(p.list.size(), 2);
    // File order follows the prompt's names: id 0 first, then W2's own id.
    const unsigned ids[] = {0, w2};
    for (int i = 0; i < 2; ++i) {
        const Sounding& u = p.list[i];
        SCOPED_TRACE(u.keys["SOUNDING_NAME"].toStdString());
        EXPECT_EQ(u.keys["SOUNDING_NAME"], names[i]);
        EXPECT_EQ(u.keys["ARRAY"], "CENTRAL LOOP");
        EXPECT_EQ(u.keys["DATE"], "2020-09-13");
        // LOCATION lists longitude, latitude, then altitude.
        EXPECT_NEAR(u.number("LOCATION", 0), r.longitude, 1e-6);
        EXPECT_NEAR(u.number("LOCATION", 1), r.latitude, 1e-6);
        EXPECT_NEAR(u.number("LOCATION", 2), r.altitude, 1e-4);
        EXPECT_DOUBLE_EQ(u.number("LOOP_SIZE", 0), 80);
        EXPECT_DOUBLE_EQ(u.number("LOOP_SIZE", 1), 60);
        EXPECT_DOUBLE_EQ(u.number("LOOP_TURNS"), 2);
        EXPECT_DOUBLE_EQ(u.number("CURRENT"), 12.5);
        EXPECT_DOUBLE_EQ(u.number("COIL_SIZE"), 1000) << "receiver area of a new TDEM recording";
        // The 15 us ramp is written in seconds.
        EXPECT_DOUBLE_EQ(u.number("RAMP_TIME"), 15e-6);
        EXPECT_DOUBLE_EQ(u.number("TIME_DELAY"), 0);
        EXPECT_DOUBLE_EQ(u.number("FREQUENCY"), kFreq);

        // Rows: the workbench's own decay, times in seconds, volts per m^2 of coil.
        const QVector<double> ms = s->getData(TDEMProcessSite::DecayTime, ids[i]);
        const QVector<double> decay = s->getData(TDEMProcessSite::Decay, ids[i]);
        const QVector<double> stdev = s->getData(TDEMProcessSite::DecayStdev, ids[i]);
        ASSERT_FALSE(ms.isEmpty());
        ASSERT_EQ(u.keys["POINTS"].toInt(), ms.size());
        ASSERT_EQ(int(u.rows.size()), ms.size());
        int late = 0;
        for (int g = 0; g < ms.size(); ++g) {
            const auto& row = u.rows[size_t(g)];
            // The index column counts gates from 1, and times go from milliseconds to seconds, so
            // 2.5 ms is written as 0.0025; values must match to a relative 1e-6.
            EXPECT_EQ(row[0], double(g + 1));
            EXPECT_NEAR(row[1], ms[g] / 1000, 1e-6 * ms[g] / 1000);
            EXPECT_NEAR(row[2], decay[g], 1e-6 * std::fabs(decay[g]));
            // The tiny floor keeps the tolerance above zero when a gate's stdev is zero.
            EXPECT_NEAR(row[3], stdev[g], 1e-6 * std::fabs(stdev[g]) + 1e-300);
            if (row[1] >= 1e-3) { // the half-space's step-off (stacks made with 10 A) once the ramp is gone
                EXPECT_NEAR(row[2], stepOff(row[1], 100, 10), 0.03 * stepOff(row[1], 100, 10)) << row[1];
                ++late;
            }
        }
        // More than five gates must lie at or past 1 ms, so the step-off comparison cannot pass on
        // no rows.
        EXPECT_GT(late, 5);
    }
    EXPECT_NE(p.list[0].rows, p.list[1].rows) << "workbench 2 has one stack fewer";
}

// The loop, turns, current, ramp and gate delay written are those the decay was computed with.
TEST_F(TDEMExport, TransmitterValuesFollowTheSitesSource) {
    TdemLayout txLayout;
    txLayout.loopLength = 120;
    txLayout.loopWidth = 110;
    txLayout.turns = 3;
    txLayout.current = 20;
    txLayout.ramp = 40;
    TdemLayout own;
    own.loopLength = 50;
    own.loopWidth = 40;
    own.current = 7;
    own.ramp = 10;
    own.gateDelay = 3e-5;
    TdemLayout overriding = own;
    // overriding is own with overrideTx set; own sets no turns, so one turn is expected from it.
    overriding.overrideTx = true;

    auto& j = jex("J", kT0, txLayout);
    // Channel C1 of the transmitter recording gets three stacks whose samples are all 1.0.
    j.channel("C1").stacks = stacks(3, kT0 + 1, [](double) { return 1.0; });
    const QModelIndex jexRow = load(j);

    struct Case {
        const char* what;
        TdemLayout layout;
        bool linked;
        double length, width, turns, current, ramp, delay;
    } cases[] = {
        {"own layout, no transmitter recording", own, false, 50, 40, 1, 7, 10e-6, 0},
        {"linked transmitter recording", own, true, 120, 110, 3, 20, 40e-6, 0},
        {"linked but overridden", overriding, true, 50, 40, 1, 7, 10e-6, 3e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SitePtr s = site(load(tdem(c.what, kT0, c.layout)), c.linked ? jexRow : QModelIndex());
        // The prompt is set again for each case, and each export overwrites the same target, so
        // the read-back sees only the current case.
        answer(true);
        // Exports workbench 0 of this one site only.
        TDEMExporter().exportSites({{s, {0}}});
        const UsfFile p = readUsf(target());
        ASSERT_EQ(p.list.size(), 1);
        const Sounding& u = p.list[0];
        EXPECT_DOUBLE_EQ(u.number("LOOP_SIZE", 0), c.length);
        EXPECT_DOUBLE_EQ(u.number("LOOP_SIZE", 1), c.width);
        EXPECT_DOUBLE_EQ(u.number("LOOP_TURNS"), c.turns);
        EXPECT_DOUBLE_EQ(u.number("CURRENT"), c.current);
        EXPECT_DOUBLE_EQ(u.number("RAMP_TIME"), c.ramp);
        EXPECT_DOUBLE_EQ(u.number("TIME_DELAY"), c.delay);
        EXPECT_GT(u.rows.size(), 5u);
    }
}

// Sites are keyed by pointer; the dialog and the file list them by name whatever the memory order.
TEST_F(TDEMExport, SitesAreListedByName) {
    QList<SitePtr> list;
    for (const char* station : {"C", "A", "D", "B"})
        list << site(load(tdem(station, kT0)));
    // The prompt cancels, since only the order of the names it receives is checked.
    answer(false);
    TDEMExporter().exportAllSites(list);
    // Comparing with a sorted copy shows the names arrived in name order, whatever order the
    // pointers have.
    QStringList sorted = names;
    sorted.sort();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names, sorted);
}

// A site whose transmitter file holds no stack computes nothing: it is named, not written empty.
TEST_F(TDEMExport, WorkbenchWithoutDecayIsLeftOutAndNamed) {
    auto& j = jex("J", kT0);
    j.write();
    j.writeStackedFile(j.channel("C1")); // the header alone
    const QModelIndex jexRow = load(j);
    // Linked to the header-only transmitter file, this site computes no decay, while the unlinked
    // site does.
    SitePtr broken = site(load(tdem("A", kT0)), jexRow);
    SitePtr good = site(load(tdem("B", kT0)));
    answer(true);

    // Alone, the broken workbench leaves nothing to write: no file, no tray message and one
    // warning that names it.
    TDEMExporter().exportSites({{broken, {0}}});
    EXPECT_FALSE(QFileInfo::exists(target())) << "nothing to write";
    EXPECT_TRUE(tray.isEmpty());
    ASSERT_EQ(boxes.warnings.size(), 1);
    EXPECT_TRUE(boxes.warnings[0].contains(broken->getSiteName() + " - Unedited")) << boxes.warnings[0].toStdString();

    // Together, only the good site is written; the broken one adds a second warning and the save
    // adds one tray message.
    TDEMExporter().exportSites({{broken, {0}}, {good, {0}}});
    const UsfFile p = readUsf(target());
    EXPECT_EQ(p.soundings, 1);
    ASSERT_EQ(p.list.size(), 1);
    EXPECT_EQ(p.list[0].keys["SOUNDING_NAME"], good->getSiteName() + " - Unedited");
    EXPECT_EQ(boxes.warnings.size(), 2);
    EXPECT_EQ(tray.size(), 1);
}

TEST_F(TDEMExport, CancelEmptyMapAndMissingPromptWriteNothing) {
    SitePtr s = site(load(tdem("A", kT0)));
    answer(false);
    // A cancelled prompt still received the one name, but no workbench was computed for it.
    TDEMExporter().exportSites({{s, {0}}});
    EXPECT_EQ(names.size(), 1);
    EXPECT_EQ(s->computationCount(), 0) << "nothing computed for a cancelled export";

    names.clear();
    answer(true);
    // An empty map, a null site and a site with no workbenches each leave the prompt unshown.
    TDEMExporter().exportSites({});
    TDEMExporter().exportSites({{SitePtr(), {0}}});
    TDEMExporter().exportSites({{s, {}}});
    EXPECT_TRUE(names.isEmpty()) << "nothing to export shows nothing";

    // Without a prompt the export shows one warning and writes neither a file nor a tray message.
    TDEMExporter::setPrompt(nullptr);
    TDEMExporter().exportSites({{s, {0}}});
    EXPECT_EQ(boxes.warnings, QStringList{"USF export is not available in this version."});
    EXPECT_FALSE(QFileInfo::exists(target()));
    EXPECT_TRUE(tray.isEmpty());
}

} // namespace
