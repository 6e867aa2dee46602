// The calibration library over a folder of 300 files (150 receiver files of eight channels,
// 150 sensor files of three axes) with a city list of 47 000 cities: the time from building the
// model until the tree holds every file (each entered file also asks for its nearest city), and
// the default receiver calibration look-up. Prints milliseconds per file and per look-up and
// the resident memory.
#include "calibration/CalibrationModel.h"
#include "maps/GeonamesCity.h"
#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

namespace {

// Three hundred files in all: even indices become receiver files and odd ones sensor files.
constexpr int kFiles = 300;
constexpr int kCities = 47000;
constexpr int kLookups = 10000;

// Builds the bytes of one calibration file. Receiver files get eight channel tags and carry the
// serial as instrument serial; sensor files get three axis tags and carry it as sensor serial.
// Position spreads with index: index 20 gives latitude -60 + 140 % 120 = -40 and longitude -170 +
// 260 % 340 = 90, so files ask for different nearest cities.
std::vector<uint8_t> calFile(bool receiver, int serial, int index) {
    calfix::UniversalFile u;
    u.fileType = receiver ? 6 : 5;
    u.receiverType = 1;
    u.instSerial = receiver ? std::to_string(serial) : "900";
    u.sensorSerial = receiver ? "" : std::to_string(serial);
    u.sensorType = "KCR-145";
    u.latitude = static_cast<float>(-60 + (index * 7) % 120);
    u.longitude = static_cast<float>(-170 + (index * 13) % 340);
    const std::vector<std::string> tags = receiver ? std::vector<std::string>{"E1", "E2", "H1", "H2", "H3", "H4", "H5", "H6"}
                                                   : std::vector<std::string>{"X", "Y", "Z"};
    std::vector<calfix::Point> points;
    // Sixty points a tenth of a decade apart: p = 0 gives 10000, p = 10 gives 1000, p = 59 about
    // 0.0126. Amplitude and phase change slowly with p.
    for (int p = 0; p < 60; ++p) {
        const float f = 10000.0f * std::pow(10.0f, -p / 10.0f);
        points.push_back({f, 1.0f / (1.0f + p * 0.01f), 0.01f * p});
    }
    for (const std::string& t : tags) {
        calfix::Tag tag;
        tag.tag = t;
        tag.responses.push_back({"LBL", points});
        u.tags.push_back(tag);
    }
    return calfix::universalBytes(u);
}

// Resident set size in kB, read as whitespace tokens from the VmRSS line of /proc/self/status.
// Returns 0 where that file or line is missing.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
    }
    return 0;
}

// Folder and city list shared by both benchmarks. It is built once, on the first call to
// library(), which each benchmark makes before its timed loop.
struct Library {
    orvtest::TempDir tmp{"orv-bench-cal"};
    QString folder;
    Library() {
        folder = QString::fromStdString(tmp.subdir("_calibration_1"));
        // Serial 1000 + i / 4 puts two files of each kind on one serial. For example, i = 0 and 2
        // are receivers of 1000, and i = 1 and 3 are sensors of 1000.
        for (int i = 0; i < kFiles; ++i) {
            const bool receiver = i % 2 == 0;
            const std::string name = (receiver ? "r" : "s") + std::to_string(i) + (receiver ? ".rxcal" : ".scal");
            orvtest::writeFileBytes(tmp.file("_calibration_1/" + name), calFile(receiver, 1000 + i / 4, i));
        }
        // A fixed seed, so every run loads the same cities, one tab-separated record per line.
        std::mt19937 rng(25);
        std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
        std::string text;
        for (int c = 0; c < kCities; ++c)
            text += std::to_string(c) + "\tCity" + std::to_string(c) + "\tCity" + std::to_string(c) + "\t\t" +
                    std::to_string(lat(rng)) + "\t" + std::to_string(lon(rng)) +
                    "\tP\tPPL\tXX\t\t\t\t\t\t1000\t10\t10\tEtc/UTC\t2020-01-01\n";
        QFile cities(QString::fromStdString(tmp.writeText("cities.txt", text)));
        // Empties the process-wide city list before these cities are loaded.
        GeonamesCity::instance()->clear();
        GeonamesCity::instance()->loadGeonamesCityFile(cities);
    }
};

// Counts the rows two levels under the top rows of the tree, the level compared against kFiles.
int fileRows(const CalibrationModel& m) {
    int n = 0;
    for (int t = 0; t < m.rowCount(); ++t)
        for (int s = 0; s < m.rowCount(m.index(t, 0)); ++s)
            n += m.rowCount(m.index(s, 0, m.index(t, 0)));
    return n;
}

Library& library() {
    static Library lib;
    return lib;
}

void BM_FillLibraryFromFolder(benchmark::State& state) {
    Library& lib = library();
    int rows = 0;
    double totalMs = 0.0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        CalibrationModel model(lib.folder);
        QSignalSpy added(&model, &CalibrationModel::calibrationsAdded);
        // Waits at most 20 ms for each calibrationsAdded signal until all 300 files show or 60 s
        // pass. On a timeout the files counter reports fewer than 300.
        while (fileRows(model) < kFiles && t.elapsed() < 60000)
            added.wait(20);
        totalMs += t.nsecsElapsed() / 1e6;
        rows = fileRows(model);
    }
    state.counters["files"] = rows;
    // Total time over 300 files per iteration: two iterations of 1500 ms give 3000 / 600 = 5 ms
    // per file.
    state.counters["ms_per_file"] = totalMs / (static_cast<double>(kFiles) * state.iterations());
    state.counters["rss_MB"] = residentKb() / 1024.0;
}
BENCHMARK(BM_FillLibraryFromFolder)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DefaultReceiverLookup(benchmark::State& state) {
    Library& lib = library();
    CalibrationModel model(lib.folder);
    QSignalSpy added(&model, &CalibrationModel::calibrationsAdded);
    QElapsedTimer t;
    t.start();
    // The model is filled before timing, so only the look-ups are measured.
    while (fileRows(model) < kFiles && t.elapsed() < 60000)
        added.wait(100);
    int found = 0;
    double totalMs = 0.0;
    for (auto _ : state) {
        QElapsedTimer lookups;
        lookups.start();
        found = 0;
        for (int i = 0; i < kLookups; ++i)
            found += !model.getDefaultRxCalPath(RECEIVER_KVR4M, 1000 + i % 80).isEmpty();
        benchmark::DoNotOptimize(found);
        totalMs += lookups.nsecsElapsed() / 1e6;
    }
    state.counters["found"] = found;
    state.counters["ms_per_lookup"] = totalMs / (static_cast<double>(kLookups) * state.iterations());
    state.counters["rss_MB"] = residentKb() / 1024.0;
}
BENCHMARK(BM_DefaultReceiverLookup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so no display is needed. The application gives
    // QSignalSpy::wait an event loop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
