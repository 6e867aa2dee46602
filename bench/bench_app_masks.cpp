// The masks of a processed MT site on long recordings: evaluation of 100 frequencies x 20,000
// segments with magnitude/phase ranges, time ranges and robust flags on both curves, and save and
// load of a mask file of 3 workbenches x 200 frequencies with 20,000 robust flags each (~31 MB).
// Floors on one core: evaluation >= 10 million segments/s with no allocation per segment
// (counting operator new, as the library's allocation test does, and malloc for Qt's
// containers); save and load >= 50 MB/s each. Times are CPU time of the process (user + system,
// so the machine's load from other work does not count); wall time is printed beside it.
#include "sites/VTMask.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Allocation counting: operator new as in the library's allocation test, and the C allocator
// underneath, which Qt's containers call directly.

namespace {
// Gates the hooks below, so only calls made while a CountAllocations object is alive are counted.
// The relaxed load keeps the check cheap on every allocation.
std::atomic<bool> counting{false};
std::atomic<long> newCalls{0};
std::atomic<long> mallocCalls{0};

// Resets both counters and then switches counting on; the destructor switches it off. An inner
// scope would reset the outer count and end it early, so scopes must not overlap.
struct CountAllocations {
    CountAllocations() {
        newCalls = 0;
        mallocCalls = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    long news() const { return newCalls.load(); }
    long mallocs() const { return mallocCalls.load(); }
};
} // namespace

extern "C" {
// These are glibc's own allocator entry points. The replacements below forward to them, because
// calling malloc itself would re-enter the hooks.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) noexcept {
    if (counting.load(std::memory_order_relaxed))
        ++mallocCalls;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
    if (counting.load(std::memory_order_relaxed))
        ++mallocCalls;
    return __libc_calloc(n, size);
}
// A realloc counts as one call whether it grows, shrinks or moves the block.
void* realloc(void* p, size_t n) noexcept {
    if (counting.load(std::memory_order_relaxed))
        ++mallocCalls;
    return __libc_realloc(p, n);
}
void free(void* p) noexcept {
    __libc_free(p);
}
}

// Kept out of line, so the compiler does not pair an inlined new with free().
[[gnu::noinline]] void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed))
        ++newCalls;
    // A zero-byte request asks for one byte. new must return a non-null pointer, while malloc(0)
    // may return null, which would then throw.
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both deletes free through the same allocator that operator new took the block from.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    __libc_free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    __libc_free(p);
}

namespace {
constexpr int kEvalFrequencies = 100;
constexpr int kSegments = 20000;
constexpr int kWorkbenches = 3;
constexpr int kFileFrequencies = 200;
// Number of runs per measurement; the run with the least CPU time is reported.
constexpr int kRepeats = 3;
// Segments per second of CPU time, counted over all frequencies of one pass.
constexpr double kSegmentsFloor = 10e6;
// MB here means 10^6 bytes, because the file size is divided by 1e6 below.
constexpr double kMBFloor = 50.0;
const QString kSite = "{bench-masks}";

// CPU time of all threads of the process, user plus system.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
struct Stopwatch {
    double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    double cpu() const { return cpuSeconds() - cpu0; }
    double wall() const { return wallSeconds() - wall0; }
};

// Resident memory of the process (Linux), in MB.
double statusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind(key, 0) == 0 tests that the line starts with key. stod skips the blanks after the key
    // and stops at the kB unit, so "VmRSS:   20480 kB" gives 20.0. Returns 0 when the key is
    // absent.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}

MPMaskRange range(quint16 curve, double min, double max, double startDeg, double endDeg) {
    MPMaskRange r;
    r.curve = curve;
    r.magMin = min;
    r.magMax = max;
    // Converts degrees to radians: -30 to 110 degrees becomes about -0.524 to 1.920.
    r.phaseStart = startDeg * M_PI / 180;
    r.phaseEnd = endDeg * M_PI / 180;
    r.empty = false;
    return r;
}

// Time ranges over about a tenth of the recording, spread along it.
QList<TimeMaskRange> timeRanges(quint16 curve, quint64 start, int shift) {
    QList<TimeMaskRange> ranges;
    for (int k = 0; k < 8; ++k) {
        // Eight windows of 2500 time units, 25000 apart and moved on by shift × 100, cover 20000
        // of the 200000 units spanned by 20000 segments spaced 10 apart.
        const quint64 from = start + quint64(k) * 25000 + quint64(shift) * 100;
        ranges.append({curve, from, from + 2500});
    }
    return ranges;
}

RobustMaskData robustFlags(std::mt19937& rng) {
    // Each flag is true with probability 0.9. The flags are drawn from the caller's generator, so
    // the sequence depends on the calls made before.
    std::bernoulli_distribution keep(0.9);
    RobustMaskData flags(kSegments);
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = keep(rng);
    return flags;
}

// ---------------------------------------------------------------------------------------------
// Evaluation

constexpr int kResultSets = 4; // result vectors shared by the frequencies, to keep the bench lean

struct EvalInput {
    double frequency = 0.0;
    FreqMaskData masks;
    QVector<double> times;
    // Not owned: points into EvalData::resultSets, which must outlive this input and must not be
    // resized after the inputs are set.
    const std::vector<MTOutParams>* results = nullptr;
};

struct EvalData {
    std::vector<std::vector<MTOutParams>> resultSets;
    std::vector<EvalInput> inputs;
};

EvalData evalData(int segments) {
    // A fixed seed, so every run evaluates the same data.
    std::mt19937 rng(20240521);
    std::lognormal_distribution<double> rho(std::log(100.0), 1.0);
    std::normal_distribution<double> phase(M_PI / 4, 0.6);
    EvalData d;
    d.resultSets.resize(kResultSets);
    for (std::vector<MTOutParams>& set : d.resultSets) {
        set.resize(size_t(segments));
        for (MTOutParams& r : set) {
            // Both phases are drawn around 45 degrees, and the YX phase is shifted by -180, which
            // centres it on -135 degrees.
            const double pxy = phase(rng), pyx = phase(rng) - M_PI;
            // A magnitude of sqrt(rho / 0.2) makes rhoXY = 0.2 |z|² give back the drawn rho: for
            // rho 100, |z|² is 500 and 0.2 × 500 = 100.
            r.tensor.zxy = std::polar(std::sqrt(rho(rng) / 0.2), pxy);
            r.tensor.zyx = std::polar(std::sqrt(rho(rng) / 0.2), pyx);
            r.tensor.rhoXY = 0.2 * std::norm(r.tensor.zxy);
            r.tensor.rhoYX = 0.2 * std::norm(r.tensor.zyx);
            r.tensor.phsXY = pxy;
            r.tensor.phsYX = pyx;
            r.tipper.tzx = {0.3 * phase(rng), 0.1 * phase(rng)};
            r.tipper.tzy = {0.2 * phase(rng), 0.2 * phase(rng)};
        }
    }
    d.inputs.resize(kEvalFrequencies);
    const quint64 t0 = 1700000000;
    for (int f = 0; f < kEvalFrequencies; ++f) {
        EvalInput& e = d.inputs[size_t(f)];
        // Starts at 1000 and drops by 10 percent a step, so f = 99 gives about 0.03.
        e.frequency = 1000.0 * std::pow(0.9, f);
        e.masks.mpXY = range(0, 5, 2000, -30, 110);
        e.masks.mpYX = range(1, 5, 2000, -170, 150); // wraps through 180 degrees
        e.masks.timeXY = timeRanges(0, t0, f % 7);
        e.masks.timeYX = timeRanges(1, t0 + 12000, f % 5);
        e.masks.robust = robustFlags(rng);
        // The flags are generated at kSegments; this cuts them to the count asked for, as for the
        // short set with a tenth of the segments.
        e.masks.robust.resize(size_t(segments));
        e.times.reserve(segments);
        for (int i = 0; i < segments; ++i)
            e.times.append(double(t0 + quint64(i) * 10));
        // Four result sets serve the 100 frequencies in turn. Returning d moves the outer vector,
        // whose buffer, and so these pointers, stay valid.
        e.results = &d.resultSets[size_t(f % kResultSets)];
    }
    return d;
}

struct EvalFigures {
    double cpu = 0.0, wall = 0.0;
    long news = 0, mallocs = 0;
    long kept = 0;
};

// The kernel over every frequency, into vectors reserved once.
EvalFigures evaluateKernel(const std::vector<EvalInput>& in, OutputMode mode) {
    // Capacity is reserved before any counting scope opens, so resize(0) and clear() empty the
    // vectors for each frequency and the reservation is never counted.
    QVector<double> xy, yx;
    std::vector<bool> keep;
    xy.reserve(kSegments);
    yx.reserve(kSegments);
    keep.reserve(kSegments);
    EvalFigures best;
    for (int rep = 0; rep < kRepeats; ++rep) {
        EvalFigures fig;
        // Counts every allocation in the repeat, including the summing of kept flags.
        CountAllocations scope;
        const Stopwatch watch;
        for (const EvalInput& e : in) {
            xy.resize(0);
            yx.resize(0);
            keep.clear();
            VTMask::evaluateSegments(e.masks, e.times, *e.results, mode, xy, yx, keep);
            // True flags are summed over all frequencies and printed as a share of the 2 000 000
            // segments.
            fig.kept += long(std::count(keep.begin(), keep.end(), true));
        }
        fig.cpu = watch.cpu();
        fig.wall = watch.wall();
        fig.news = scope.news();
        fig.mallocs = scope.mallocs();
        // The first repeat seeds best; after that, the whole figure, allocation counts included,
        // comes from the repeat with the least CPU time.
        if (rep == 0 || fig.cpu < best.cpu)
            best = fig;
    }
    return best;
}

// The export path: refreshMasksForFreq from a snapshot, storing the decisions in the model and
// handing back copies. Allocations are those of the last repeat (steady state).
EvalFigures evaluateRefresh(const std::vector<EvalInput>& in, const QString& maskPath) {
    // The snapshot is filled, keyed by frequency, before any repeat starts, so building it is
    // neither timed nor counted.
    VTMask mask(maskPath, kSite);
    MaskSnapshot snapshot;
    for (const EvalInput& e : in)
        snapshot.frequencies.insert(e.frequency, e.masks);
    EvalFigures best;
    // One output object is reused for every frequency and repeat, so its storage carries over
    // between calls.
    MaskEvaluation out;
    for (int rep = 0; rep < kRepeats; ++rep) {
        EvalFigures fig;
        CountAllocations scope;
        const Stopwatch watch;
        for (const EvalInput& e : in) {
            mask.refreshMasksForFreq(e.frequency, e.times, *e.results, quint64(e.results->size()), OutputResistivity,
                                     snapshot, &out);
            fig.kept += long(std::count(out.keepFlags.begin(), out.keepFlags.end(), true));
        }
        fig.cpu = watch.cpu();
        fig.wall = watch.wall();
        best.news = scope.news();
        best.mallocs = scope.mallocs();
        // Time and kept count come from the fastest repeat, while the allocation counts above are
        // overwritten each time, so the two can come from different repeats.
        if (rep == 0 || fig.cpu < best.cpu) {
            best.cpu = fig.cpu;
            best.wall = fig.wall;
            best.kept = fig.kept;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Save and load

void buildModel(VTMask& mask) {
    std::mt19937 rng(7);
    QAbstractItemModel* m = mask.model();
    for (int w = 0; w < kWorkbenches; ++w) {
        const quint32 id = quint32(w + 1);
        const QModelIndex wb = mask.newMaskGroup(id, QString("Workbench %1").arg(id), {{OutputModeRole, 0}},
                                                 CPWorkbench, OutputResistivity);
        // Ids are 10 × workbench + 1, 2 or 3, so workbench 2 gets 21, 22 and 23.
        m->setData(wb, 10 * id + 1, RobustIdRole);
        m->setData(wb, "Robust", RobustNameRole);
        m->setData(wb, 1, RobustAlgorithmRole);
        m->setData(wb, 0.25, RobustAttackRole);
        m->setData(wb, 0.2, RobustRejectRole);
        m->setData(wb, 10 * id + 2, MPIdRole);
        m->setData(wb, "Sector", MPNameRole);
        m->setData(wb, 10 * id + 3, TimeIdRole);
        m->setData(wb, "Storm", TimeNameRole);
        for (int f = 0; f < kFileFrequencies; ++f) {
            // 200 frequencies from 10000 down by 5 percent a step, ending at about 0.37 at f =
            // 199.
            const double freq = 10000.0 * std::pow(0.95, f);
            const QModelIndex g = wb;
            // The && chain stops at the first call that returns false, and any failure ends the
            // run with status 1.
            const bool ok =
                mask.modifyMaskData(CurveXY, g, RobustDataRole, QVariant::fromValue(robustFlags(rng)), freq, false) &&
                mask.modifyMaskData(CurveXY, g, MPDataRole, QVariant::fromValue(range(0, 5, 2000, -30, 110)), freq,
                                    false) &&
                mask.modifyMaskData(CurveYX, g, MPDataRole, QVariant::fromValue(range(1, 5, 2000, -170, 150)), freq,
                                    false) &&
                mask.modifyMaskData(CurveXY, g, TimeDataRole,
                                    QVariant::fromValue(timeRanges(0, 1700000000, f % 7).mid(0, 2)), freq, false) &&
                mask.modifyMaskData(CurveYX, g, TimeDataRole,
                                    QVariant::fromValue(timeRanges(1, 1700012000, f % 5).mid(0, 2)), freq, false);
            if (!ok) {
                std::fprintf(stderr, "building the mask model failed at workbench %u, %g Hz\n", id, freq);
                std::exit(1);
            }
        }
    }
}

// Returns an empty array when the open fails, which then compares unequal to a non-empty saved
// file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct IoFigures {
    // Start huge so the first std::min takes the first repeat's time.
    double cpu = 1e300, wall = 1e300; // best of the repeats
    // The largest rise, across repeats, of peak resident memory over the resident memory read
    // before an operation.
    double peakExtraMB = 0.0;
};
} // namespace

int main(int argc, char** argv) {
    // Uses Qt's offscreen platform unless one is already set, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool failed = false;

    // --- evaluation
    const EvalData data = evalData(kSegments);
    const std::vector<EvalInput>& in = data.inputs;
    // 100 × 20000 = 2 000 000 segments per pass, the base of every rate and share printed.
    const double segments = double(kEvalFrequencies) * kSegments;
    std::printf("\nMask evaluation: %d frequencies x %d segments, magnitude/phase, time and robust masks\n",
                kEvalFrequencies, kSegments);
    std::printf("%-24s %14s %14s %10s %10s %10s\n", "path", "Mseg/s (CPU)", "Mseg/s (wall)", "new", "malloc",
                "kept %");
    bool evalFast = true, evalLean = true;
    const std::pair<const char*, OutputMode> modes[] = {
        {"kernel, resistivity", OutputResistivity}, {"kernel, impedance", OutputImpedance}, {"kernel, tipper", OutputTipper}};
    for (const auto& [name, mode] : modes) {
        const EvalFigures fig = evaluateKernel(in, mode);
        std::printf("%-24s %14.1f %14.1f %10ld %10ld %10.1f\n", name, segments / fig.cpu / 1e6,
                    segments / fig.wall / 1e6, fig.news, fig.mallocs, 100.0 * double(fig.kept) / segments);
        // Each mode must reach the floor on CPU time.
        evalFast = evalFast && segments / fig.cpu >= kSegmentsFloor;
        // The fastest repeat of every mode must make no operator new call and no malloc call.
        evalLean = evalLean && fig.news == 0 && fig.mallocs == 0;
    }

    orvtest::TempDir dir("orv-bench-masks");
    const EvalFigures refresh = evaluateRefresh(in, QString::fromStdString(dir.file("eval-mask")));
    // The same masks on a tenth of the segments: the allocations must not follow the count.
    const EvalFigures refreshShort =
        evaluateRefresh(evalData(kSegments / 10).inputs, QString::fromStdString(dir.file("eval-mask")));
    std::printf("%-24s %14.1f %14.1f %10ld %10ld %10.1f\n", "refreshMasksForFreq", segments / refresh.cpu / 1e6,
                segments / refresh.wall / 1e6, refresh.news, refresh.mallocs,
                100.0 * double(refresh.kept) / segments);
    // Divides (news + mallocs) by 100 at each segment count, showing whether the count per
    // frequency grows with the segments.
    std::printf("  allocations per frequency: %.1f at %d segments, %.1f at %d segments\n",
                double(refresh.news + refresh.mallocs) / kEvalFrequencies, kSegments,
                double(refreshShort.news + refreshShort.mallocs) / kEvalFrequencies, kSegments / 10);
    // The refresh path must also reach the speed floor. Below, its allocation totals at 20000 and
    // 2000 segments must match and stay under segments / 1000: 2000 in all, or 20 per frequency.
    evalFast = evalFast && segments / refresh.cpu >= kSegmentsFloor;
    // Per frequency a fixed few (stored vectors, copies for the caller), none per segment.
    evalLean = evalLean && refresh.news + refresh.mallocs == refreshShort.news + refreshShort.mallocs &&
               refresh.news + refresh.mallocs < long(segments) / 1000;

    // --- save and load
    const QString path = QString::fromStdString(dir.file("mask"));
    IoFigures save, load;
    double bytes = 0.0;
    {
        // Scoped so the saving mask is destroyed before the file is read back and loaded.
        VTMask mask(path, kSite);
        buildModel(mask);
        for (int rep = 0; rep < kRepeats; ++rep) {
            const double before = statusMB("VmRSS:");
            // Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current one, so
            // VmHWM minus the RSS read before is the peak that the save adds.
            std::ofstream("/proc/self/clear_refs") << "5";
            const Stopwatch watch;
            const bool ok = mask.save();
            const double cpu = watch.cpu(), wall = watch.wall();
            save.peakExtraMB = std::max(save.peakExtraMB, statusMB("VmHWM:") - before);
            // The result is checked after the clocks are read, so the check itself is not timed.
            if (!ok) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            save.cpu = std::min(save.cpu, cpu);
            save.wall = std::min(save.wall, wall);
        }
    }
    // The bytes of the last save, kept for the round-trip comparison.
    const QByteArray saved = fileBytes(path);
    bytes = double(saved.size());
    for (int rep = 0; rep < kRepeats; ++rep) {
        const double before = statusMB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        const Stopwatch watch;
        VTMask mask(path, kSite);
        const double cpu = watch.cpu(), wall = watch.wall();
        load.peakExtraMB = std::max(load.peakExtraMB, statusMB("VmHWM:") - before);
        // The loaded model must have one top-level row more than the workbenches built, and row 1
        // must hold all 200 frequencies.
        if (mask.loadError() != 0 || mask.model()->rowCount() != kWorkbenches + 1 ||
            mask.model()->rowCount(mask.model()->index(1, 0)) != kFileFrequencies) {
            std::fprintf(stderr, "load failed (error %u)\n", mask.loadError());
            return 1;
        }
        load.cpu = std::min(load.cpu, cpu);
        load.wall = std::min(load.wall, wall);
        // Only the first repeat checks the round trip, and it does so after its clocks were read.
        if (rep == 0) {
            // What was loaded saves back to the same bytes.
            const QString again = QString::fromStdString(dir.file("mask-again"));
            // Saves a copy under another name, so the file that the load repeats read stays
            // unchanged.
            QFile::copy(path, again);
            VTMask copy(again, kSite);
            if (!copy.save() || fileBytes(again) != saved) {
                std::fprintf(stderr, "a loaded mask file does not save back to the same bytes\n");
                // A failure is noted but the run goes on, printing every figure before it returns
                // 1.
                failed = true;
            }
        }
    }
    const double mb = bytes / 1e6;
    std::printf("\nMask file: %d workbenches x %d frequencies, %d robust flags each: %.1f MB\n", kWorkbenches,
                kFileFrequencies, kSegments, mb);
    std::printf("%-10s %12s %12s %16s\n", "operation", "MB/s (CPU)", "MB/s (wall)", "peak extra MB");
    std::printf("%-10s %12.0f %12.0f %16.1f\n", "save", mb / save.cpu, mb / save.wall, save.peakExtraMB);
    std::printf("%-10s %12.0f %12.0f %16.1f\n", "load", mb / load.cpu, mb / load.wall, load.peakExtraMB);
    std::printf("peak resident memory of the run: %.0f MB\n", statusMB("VmHWM:"));
    const bool ioFast = mb / save.cpu >= kMBFloor && mb / load.cpu >= kMBFloor;
    std::printf("floors (CPU time, one core): evaluation speed %s, no allocation per segment %s, "
                "save and load %s\n",
                evalFast ? "met" : "NOT MET", evalLean ? "met" : "NOT MET", ioFast ? "met" : "NOT MET");
    return failed ? 1 : 0;
}
