// A CSAMT site over a long synthetic recording: 54 transmitter frequencies from 9216 Hz down to
// 1.05 Hz, 16 stacks each, sampled at 24 kHz. Prints the blocking computation of one workbench
// against a bare run of the scalar processor on the same files (floor: at most 1.15x), a cache
// hit (floor: under 1 ms), the peak resident memory the site adds above the bare run (floor: under
// 20 MB) and the largest delay of a 10 ms GUI timer while a computation runs in the pool (floor:
// under 50 ms).
#include "app/csamt/CsamtSiteFixtures.h"

#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/results/VuzuriZuduvProc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace csamttest;

namespace {
constexpr int kFrequencies = 54;
constexpr int kStacksPerFrequency = 16;
constexpr float kBenchRate = 24000.0f;

// Peak resident set size in kB from the VmHWM line: skips the six-character key, trims, and takes
// the first token. Returns -1 if the file cannot be opened or lacks the line.
long peakRssKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Times each call, sorts, and takes the entry at size / 2, which is the median for odd counts
// (runs = 101 gives index 50). With one run it is that run's time.
template <class F> double medianMs(int runs, F&& call) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        call();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Project project;
    Recording rec(project.dir.path(), 10128, kStart, 36000);
    auto& e = rec.addChannel(0, "E1");
    auto& h = rec.addChannel(1, "H1");
    uint32_t t = kStart;
    for (int i = 0; i < kFrequencies; ++i) {
        // Geometric steps from 9216 Hz at i = 0 down to 1.05 Hz at i = 53.
        const double f = 9216.0 * std::pow(1.05 / 9216.0, double(i) / (kFrequencies - 1));
        // Samples per cycle, rounded. Each stack holds whole cycles and at least 2400 samples: at
        // 9216 Hz the period is round(2.60) = 3 and the stack 3 × 800 = 2400; at 1.05 Hz the
        // period is 22857 and the stack is one cycle.
        const unsigned period = unsigned(std::lround(kBenchRate / f));
        const unsigned samples = period * unsigned(std::max(1.0, std::ceil(2400.0 / period)));
        const double w = 2 * M_PI * f;
        // Each stack gets its own time stamp t. E has a tenth of H's amplitude and leads it by 0.7
        // rad.
        for (int k = 0; k < kStacksPerFrequency; ++k, ++t) {
            h.stacks.push_back(orvtest::makeStacks(1, samples, kBenchRate, float(f), t, 1, [=](double s) {
                                   return 1e-3 * std::sin(w * s);
                               })[0]);
            e.stacks.push_back(orvtest::makeStacks(1, samples, kBenchRate, float(f), t, 1, [=](double s) {
                                   return 1e-4 * std::sin(w * s + 0.7);
                               })[0]);
        }
    }
    rec.write();
    // The samples are on disk now, so the buffers are released.
    e.stacks.clear();
    h.stacks.clear();
    e.stacks.shrink_to_fit();
    h.stacks.shrink_to_fit();

    const ProcmetaHandler meta = csamtMetadata(rec, rec.row(0), rec, rec.row(1));
    auto tableOf = [&](ProcessingComponents c) {
        const ChanParams p = meta.getData().channels[c].toChanParams(
            RECEIVER_KVR6, rec.rec.data(11, Qt::DisplayRole).toDateTime(), EXT_FILTER_NONE, "2.7.1", 0);
        return SystemResponse({{c, p}}, ProcessType(4), false).getSystemResponses().at(0).at(c);
    };
    const CalibrationLUT eLut = tableOf(CsamtE), hLut = tableOf(CsamtH);
    const std::string ePath = rec.stackedFile("E1"), hPath = rec.stackedFile("H1");
    // One true entry per stack, 54 × 16 = 864, so every stack is accepted.
    const std::vector<bool> mask(size_t(kFrequencies * kStacksPerFrequency), true);
    const int runs = 9;

    auto bareRun = [&] {
        VuzuriZuduvProc proc({ePath}, {false}, hPath, false, {eLut}, {kDipole}, hLut, mask);
        proc.processFiles();
        // The volatile read keeps the result from being treated as unused.
        volatile size_t n = proc.getProcessingResultsByFreq().size();
        (void)n;
    };
    // Warm-up run; its peak memory is the baseline the site's peak is compared with.
    bareRun();
    const long bareRss = peakRssKb();
    auto site = QSharedPointer<CSAMTProcessSite>::create(project.sitePath(), meta);
    site->loadSite();
    // Interleaved, so both see the same load of a shared machine.
    std::vector<double> bareTimes, siteTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(medianMs(1, bareRun));
        siteTimes.push_back(medianMs(1, [&] {
            // Invalidating first makes each getOutputByID recompute rather than return the stored
            // output.
            site->invalidateOutput();
            site->getOutputByID(0);
        }));
    }
    std::sort(bareTimes.begin(), bareTimes.end());
    std::sort(siteTimes.begin(), siteTimes.end());
    // runs / 2 = 4, the median of nine sorted times.
    const double bare = bareTimes[runs / 2];
    const double blocking = siteTimes[runs / 2];
    const long siteRss = peakRssKb();
    // No invalidation here, so this times repeat calls on the output computed above.
    const double hit = medianMs(101, [&] { site->getOutputByID(0); });

    // A GUI timer while the pool computes.
    site->invalidateOutput();
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer timer;
    timer.setInterval(10);
    // Lateness of each tick beyond the 10 ms interval: ticks at 10, 20 and 75 ms give a worst lag
    // of 45 ms.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
    });
    // The loop quits when the site reports its output, so ticks are counted only while it
    // computes.
    QObject::connect(site.data(), &CSAMTProcessSite::outputAvailable, &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    // Starts the computation in the pool instead of blocking as getOutputByID does above.
    site->requestOutputByID(0);
    loop.exec();
    timer.stop();

    const CSAMTProcessOutput* out = site->getOutputByID(0);
    std::printf("CSAMT site, %d frequencies x %d stacks at 24 kHz (%d frequencies computed)\n", kFrequencies,
                kStacksPerFrequency, out->frequencies.size());
    std::printf("bare processor run      %9.1f ms (median of %d)\n", bare, runs);
    // Ratio to the bare run: 440 / 400 = 1.10 passes the 1.15 floor.
    std::printf("site blocking compute   %9.1f ms  ratio %.3f  (floor <= 1.15)  %s\n", blocking, blocking / bare,
                blocking / bare <= 1.15 ? "ok" : "OVER");
    std::printf("cache hit               %9.4f ms  (floor < 1 ms)  %s\n", hit, hit < 1.0 ? "ok" : "OVER");
    // Both peaks are in kB, so the floor is 20 × 1024 kB.
    std::printf("peak RSS above bare run %9.1f MB  (floor < 20 MB)  %s\n", double(siteRss - bareRss) / 1024.0,
                siteRss - bareRss < 20 * 1024 ? "ok" : "OVER");
    std::printf("largest 10 ms timer lag %9lld ms  (floor < 50 ms)  %s\n", static_cast<long long>(worst),
                worst < 50 ? "ok" : "OVER");
    return 0;
}
