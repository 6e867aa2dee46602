// Site archives and MT exports at field scale.
// (a) Packs 20 synthetic site folders of 300 MB in all (one "xp.bin" of 100 MB) into one archive
//     and unpacks it again: MB/s each way and peak resident memory. Floors: 10 MB/s each way on
//     one core; peak memory below three times the largest file plus 200 MB.
// (b) Exports as EDI one legacy uncombined workbench of 60 frequencies x 2000 estimates, which is
//     recomputed from "xp.bin" and the masks: estimates per second. Floor: 50 000 per second.
#include "common/ProcParams.h"
#include "exports/VtCompressor.h"
#include "exports/VtEdiPltExporterThread.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {
// Stores a value's bytes at an offset, in the machine's order as the result files hold them.
template <class T> void put(QByteArray& b, int offset, T value) {
    b.replace(offset, int(sizeof value), reinterpret_cast<const char*>(&value), int(sizeof value));
}

double statusMB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0.0;
}

// Processor time of this process, so a busy machine does not hide the code's own speed.
double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Doubles with noisy low bytes, about as compressible as stored cross powers.
void writeSynthetic(const QString& path, qint64 bytes, uint32_t seed) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    QByteArray chunk(1 << 20, 0);
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        for (int i = 0; i + 8 <= chunk.size(); i += 8) {
            const double v = float(normal(random)) * 1e-3;
            put(chunk, i, v);
        }
        f.write(chunk.constData(), int(std::min<qint64>(chunk.size(), bytes - written)));
    }
}

QByteArray legacyUncombined(const std::vector<double>& frequencies) {
    QByteArray b(512, 0);
    b[0] = 12;
    b[1] = 3;
    const quint16 n = quint16(frequencies.size());
    put(b, 320, n);
    for (double f : frequencies) {
        QByteArray r(512, 0);
        put(r, 0, f);
        b += r;
    }
    return b;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::TempDir dir("orvbench");
    const QString root = QString::fromStdString(dir.path());

    // (a) archives
    QStringList sites;
    qint64 total = 0;
    for (int s = 0; s < 20; ++s) {
        // Site folders are named by their braced ids.
        const QString site = root + "/src/{5e000000-0000-4000-8000-" + QString("%1").arg(s, 12, 10, QChar('0')) + "}";
        QDir().mkpath(site + "/cache");
        const qint64 main = s == 0 ? 100 << 20 : 8 << 20;
        writeSynthetic(site + "/xp.bin", main, uint32_t(s + 1));
        writeSynthetic(site + "/cache/plot_cache_0.bin", s == 0 ? 0 : (2 << 20) + (1 << 19), uint32_t(s + 100));
        total += main + (s == 0 ? 0 : (2 << 20) + (1 << 19));
        sites << site;
    }
    const double mb = double(total) / (1 << 20);
    const double before = statusMB("VmHWM:");
    VtCompressor packer;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuSeconds();
    packer.compressDir(sites, root + "/all.vtzip", true);
    const double packSeconds = seconds(t0), packCpu = cpuSeconds() - c0;
    VtCompressor unpacker;
    QStringList existing;
    t0 = std::chrono::steady_clock::now();
    c0 = cpuSeconds();
    const QStringList written = unpacker.decompress({root + "/all.vtzip"}, root + "/dst", existing, true);
    const double unpackSeconds = seconds(t0), unpackCpu = cpuSeconds() - c0;
    const double peak = statusMB("VmHWM:");
    std::printf("archive: %.0f MB in 20 sites, archive %.0f MB\n", mb,
                double(QFileInfo(root + "/all.vtzip").size()) / (1 << 20));
    std::printf("pack:   %.1f MB/s wall, %.1f MB/s of processor time (floor 10)\n", mb / packSeconds, mb / packCpu);
    std::printf("unpack: %.1f MB/s wall, %.1f MB/s of processor time (floor 10), %d sites\n", mb / unpackSeconds,
                mb / unpackCpu, written.size());
    std::printf("peak resident memory %.0f MB (%.0f MB before; ceiling 3 x 100 + 200 = 500 MB)\n", peak, before);
    QDir(root + "/dst").removeRecursively();
    QDir(root + "/src").removeRecursively();
    QFile::remove(root + "/all.vtzip");

    // (b) legacy recomputation of one workbench
    constexpr int kFrequencies = 60, kEstimates = 2000;
    const QString uuid = "{0b6a0c2e-1111-4222-8333-944455550064}";
    const QString sitePath = root + "/Survey/_process_sites/" + uuid;
    QDir().mkpath(sitePath);
    MTProcessSite::SegmentMap segments;
    std::map<double, CrossPowerAvgOut> averages;
    std::vector<double> frequencies;
    for (int i = 0; i < kFrequencies; ++i) {
        const double f = 0.01 * std::pow(10.0, i * 5.0 / kFrequencies);
        frequencies.push_back(f);
        segments[f] = orvtest::halfSpaceSegments(f, 100.0, kEstimates, uint32_t(i + 1), 1.6e9, 60);
        averages[f] = MTEditing::GetMaskedFinalMatrix(f, segments[f], std::vector<bool>(kEstimates, true), 0.0,
                                                      MT_ROTATION_NONE, true);
    }
    ProcParams params;
    params.uuid = uuid;
    params.siteName = "Bench";
    params.processType = PROCESS_ORTHOGONAL;
    auto site = QSharedPointer<MTProcessSite>::create(sitePath, params);
    if (!site->finishAndSave(averages, segments, {})) {
        std::printf("site could not be written\n");
        return 1;
    }
    segments.clear();
    CPProxyModel* view = site->getWorkbenchView();
    view->addRow("Rotated", {{RotationRole, 30.0}, {RotationTypeRole, int(MT_ROTATION_ANGLE)}});
    const unsigned id = view->getSelectedIndex().data(WorkbenchIdRole).toUInt();
    const QString cache = MTProcessSite::getPlotCacheFileName(site->getPath(), int(id));
    QFile legacy(cache);
    legacy.open(QIODevice::WriteOnly);
    legacy.write(legacyUncombined(frequencies));
    legacy.close();
    site->getOutputByID(id).resultHandler.load(cache.toStdString());

    QDir().mkpath(root + "/out");
    VtEdiPltExporterThread worker(2 /* EDI */, {{site, {id}}}, root + "/out", "bench.edi", NoInfoSection, nullptr);
    t0 = std::chrono::steady_clock::now();
    worker.start();
    worker.wait();
    const double exportSeconds = seconds(t0);
    const double rate = double(kFrequencies) * kEstimates / exportSeconds;
    std::printf("legacy EDI export: %d x %d estimates in %.2f s = %.0f estimates/s (floor 50000), file %s\n",
                kFrequencies, kEstimates, exportSeconds, rate,
                QFile::exists(root + "/out/bench.edi") ? "written" : "MISSING");
    return 0;
}
