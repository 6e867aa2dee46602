// A TDEM site over 1000 stacks of 4800 samples (5 Hz at 24 kHz) with a linked JEX recording.
// Prints the first computation of workbench 0 against a bare run of the processor on the same file
// (floor: at most 2x), a repeat with unchanged inputs (floor: under 1 ms, no file read), one stack
// toggle with its recomputation (floor: under 0.25 s) and the resident memory with one and with
// three computed workbenches (floor: three under 1.5x one, the per-stack series being shared).
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "common/RecordingDataCol.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include "bench_app_tdem_stacks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPersistentModelIndex>

#include <cmath>
#include <cstdio>

namespace {
using tdembench::kFreq;
using tdembench::kRate;
using tdembench::kSamples;
using tdembench::kStacks;
// The same start time is used for both recordings and for their stacks.
constexpr uint32_t kStart = 1600000000u;

// Returns the first number after key in /proc/self/status, in kB, or -1 when the file cannot be
// read or the key is missing.
long statusKb(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

std::vector<orvtest::StackRecord> makeStacks(const orvtest::Signal& signal) {
    return tdembench::stacks(kStart, signal);
}

// Elapsed time in milliseconds, taken from the nanosecond count.
double ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the caller has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::TempDir tmp{"orv_bench_tdem"};

    // The synthetic decay is zero for the first 0.025 s of each 0.1 s and then falls as 1e-3 / (1
    // + 1e4·s²), s being the time since. For example, t = 0.035 gives 5e-4. The sign is positive
    // for t below 0.1 and negative from there on.
    const auto decay = [](double t) {
        const double half = 0.1, since = std::fmod(t, half) - 0.025;
        const double sign = t < half ? 1 : -1;
        return since <= 0 ? 0.0 : sign * 1e-3 / (1 + 1e4 * since * since);
    };
    orvtest::SyntheticRecording tdem(tmp.path());
    tdem.folderNameOverride = "tdem";
    tdem.start = kStart;
    tdem.durationSeconds = 3600;
    tdem.surveyTechnique = 3;
    tdem.writeRaw = tdem.writeDecimated = false;
    tdem.addChannel(0, "H1").stacks = makeStacks(decay);
    // The metadata hook adds a tdem_layout block to the TDEM recording's metadata with a 100 × 100
    // m one-turn loop, a 50 us ramp and 10 A.
    tdem.editRecmeta = [](nlohmann::json& j) {
        j["layout"]["tdem_layout"] = {{"version", 1},      {"tx_loop_width_m", 100.0}, {"tx_loop_len_m", 100.0},
                                      {"tx_loop_turns", 1}, {"ramp_time_us", 50.0},     {"current_A", 10.0}};
    };
    orvtest::SyntheticRecording jex(tmp.path());
    jex.folderNameOverride = "jex";
    jex.instrumentId = "30001";
    jex.start = kStart;
    jex.durationSeconds = 3600;
    jex.receiverModel = "JEX01";
    jex.surveyTechnique = 2;
    jex.writeRaw = jex.writeDecimated = false;
    // The JEX channel holds a pulse of 1 for the first 0.025 s of each 0.1 s and 0 otherwise, so
    // it is on exactly while the decay is still zero.
    jex.addChannel(0, "C1").stacks = makeStacks([](double t) { return std::fmod(t, 0.1) < 0.025 ? 1.0 : 0.0; });
    jex.editRecmeta = [](nlohmann::json& j) {
        j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
        j["jexconfig"] = {{"version", 2}, {"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}};
        // The JEX transmitter layout gives 20 A, the current the bare processor run below uses,
        // not the 10 A of the TDEM layout.
        j["layout"]["tx_layout"] = {{"tx_loop_width_m", 100.0}, {"tx_loop_len_m", 100.0}, {"tx_loop_turns", 1},
                                    {"ramp_time_us", 50.0},     {"current_A", 20.0}};
    };
    tdem.write();
    jex.write();

    RecordingModel model;
    ProcessDataModel sites;
    // JEX is inserted first, so it becomes row 0 and the TDEM recording row 1.
    model.insertRecs({RecordingLoader::populateRecItem(QString::fromStdString(jex.folderPath())),
                      RecordingLoader::populateRecItem(QString::fromStdString(tdem.folderPath()))});
    const QModelIndex jexRow = model.index(0, 0), tdemRow = model.index(1, 0);
    // The TDEM row stores a persistent index of the JEX row, which keeps pointing at that row if
    // rows move.
    model.setData(tdemRow.sibling(tdemRow.row(), 73), QVariant::fromValue(QPersistentModelIndex(jexRow)));
    TDEMSiteController controller(&model, &sites);
    const auto list = controller.generateSites(tdemRow);
    // Exactly one site is expected from the TDEM row; any other count ends the run with status 1.
    if (list.size() != 1) {
        std::printf("no site built\n");
        return 1;
    }
    const QSharedPointer<TDEMProcessSite> site = list.first();
    StackRejectionModel* mask = site->getStackMaskModel(TdemChan);
    const std::string path = site->getDataPath(TdemChan);

    // The bare processor on the same file, with the inputs the site gives it.
    TDEMProcessor::TdemProcessingMeta meta;
    meta.rampTime = 50e-6;
    meta.loopLength = meta.loopWidth = 100;
    meta.loopTurns = 1;
    meta.rxArea = 1000;
    meta.txCurrent = 20;
    meta.delaySamples = 37;
    meta.computeResistivity = true;
    // The bare run keeps every stack.
    meta.stackMask.assign(kStacks, true);
    QElapsedTimer clock;
    double bare = 1e30;
    // The fastest of three bare runs is the baseline, so one slow run does not loosen the 2x
    // floor.
    for (int i = 0; i < 3; ++i) {
        TDEMProcessor processor;
        clock.start();
        processor.processData(path, meta, false);
        bare = std::min(bare, ms(clock));
    }
    // Resident size before any site computation is the base for both memory deltas.
    const long rssBefore = statusKb("VmRSS:");

    clock.start();
    site->recalculateOutput(0);
    const double first = ms(clock);
    clock.start();
    // The second call has unchanged inputs; computationCount is printed so a recomputation would
    // show.
    site->recalculateOutput(0);
    const double repeat = ms(clock);
    const long rssOne = statusKb("VmRSS:");

    // A new workbench is created from the mask's key and made current, and stack 3 is rejected in
    // it. The toggle time covers both the setData and the recomputation.
    const int w1 = mask->createWorkbench("Workbench 1", mask->key());
    mask->setCurrentWBIndex(mask->indexByID(unsigned(w1), 0));
    clock.start();
    mask->setData(mask->index(3, StackRejectionModel::StackAccepted, mask->indexByID(unsigned(w1), 0)), false);
    site->recalculateOutput(unsigned(w1));
    const double toggle = ms(clock);
    // A third computed workbench differs by rejecting stack 5. Its memory, compared with that of
    // one workbench, checks the 1.5x floor.
    const int w2 = mask->createWorkbench("Workbench 2", mask->key());
    mask->setCurrentWBIndex(mask->indexByID(unsigned(w2), 0));
    mask->setData(mask->index(5, StackRejectionModel::StackAccepted, mask->indexByID(unsigned(w2), 0)), false);
    site->recalculateOutput(unsigned(w2));
    const long rssThree = statusKb("VmRSS:");
    // The JEX cache alone: rebuilt, while the workbench's inputs are unchanged (no computation).
    site->invalidateJEXCache();
    clock.start();
    site->recalculateOutput(unsigned(w2));
    const double jexOnly = ms(clock);

    // Both deltas are in kB above rssBefore and are printed in MB after dividing by 1024.
    const double one = double(rssOne - rssBefore), three = double(rssThree - rssBefore);
    std::printf("TDEM site, %u stacks of %u samples (%.0f Hz at %.0f Hz), linked JEX recording\n", kStacks, kSamples,
                double(kFreq), double(kRate));
    std::printf("bare processData             %9.1f ms\n", bare);
    std::printf("first recalculateOutput      %9.1f ms  (floor <= 2x bare: %.1f ms)  %s\n", first, 2 * bare,
                first <= 2 * bare ? "ok" : "ABOVE");
    std::printf("repeat, unchanged inputs     %9.3f ms  (floor < 1 ms)  %s  computations %d\n", repeat,
                repeat < 1 ? "ok" : "ABOVE", site->computationCount());
    std::printf("JEX cache rebuild alone      %9.1f ms\n", jexOnly);
    std::printf("one stack toggle + recompute %9.1f ms  (floor < 250 ms)  %s\n", toggle,
                toggle < 250 ? "ok" : "ABOVE");
    std::printf("resident memory added, 1 wb  %9.1f MB\n", one / 1024);
    std::printf("resident memory added, 3 wb  %9.1f MB  (floor < 1.5x one)  %s\n", three / 1024,
                three < 1.5 * one ? "ok" : "ABOVE");
    std::printf("peak resident memory         %9.1f MB\n", double(statusKb("VmHWM:")) / 1024);
    // The floors are only printed; the exit status is 0 whatever they show.
    return 0;
}
