#pragma once

// A processed MT site written by the sites' own writers ("procmeta.json", "xp.bin",
// "plot_cache_0.bin", "mask") from half-space segments of 100 ohm m in which one block of 10 %
// of each frequency's segments are strong noise bursts on E. Header-only: every user links the
// sites library.
#include "common/ProcParams.h"
#include "sites/MTProcessSite.h"
#include "sites/ProcmetaHandler.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <QDir>
#include <QFile>
#include <QSharedPointer>
#include <QTimeZone>

#include <cmath>
#include <vector>

namespace orvtest {

class SyntheticXpSite {
public:
    static constexpr double rho = 100.0;
    static constexpr double t0 = 1.6e9;
    static constexpr double step = 60.0;

    // frequencies 0.01 * 2^k (k = 0 .. frequencyCount-1); bursts are segments [burstFirst,
    // burstFirst + segments / 10) of each frequency.
    // A non-zero utcOffset (seconds) makes it a site processed in that local clock.
    explicit SyntheticXpSite(int frequencyCount = 12, int segmentCount = 100, int utcOffset = 0)
        : segments(segmentCount), burstFirst(segmentCount * 4 / 10), burstCount(segmentCount / 10),
          utcOffset(utcOffset) {
        QDir().mkpath(sitePath());
        QFile(QString::fromStdString(dir.path()) + "/.project").open(QIODevice::WriteOnly);
        for (int k = 0; k < frequencyCount; ++k) {
            const double f = 0.01 * std::pow(2.0, k);
            frequencies.push_back(f);
            auto records = halfSpaceSegments(f, rho, segmentCount, uint32_t(100 + k), t0, step);
            const auto bursts = halfSpaceSegments(f, rho, burstCount, uint32_t(900 + k), t0, step, 3, 30.0);
            for (int b = 0; b < burstCount; ++b) {
                const double time = records[size_t(burstFirst + b)].time;
                records[size_t(burstFirst + b)] = bursts[size_t(b)];
                records[size_t(burstFirst + b)].time = time;
            }
            data[f] = records;
        }
        std::map<double, CrossPowerAvgOut> averages;
        for (const auto& e : data)
            averages[e.first] = MTEditing::GetMaskedFinalMatrix(e.first, e.second,
                                                                std::vector<bool>(e.second.size(), true), 0.0,
                                                                MT_ROTATION_NONE, true);
        MTProcessSite writer(sitePath(), params());
        written = writer.finishAndSave(averages, data, {});
    }

    QString sitePath() const { return QString::fromStdString(dir.path()) + "/_process_sites/" + uuid; }
    QString file(const QString& name) const { return sitePath() + "/" + name; }
    // Seconds of the first and last burst segment.
    quint64 burstStart() const { return quint64(t0 + burstFirst * step); }
    quint64 burstEnd() const { return quint64(t0 + (burstFirst + burstCount - 1) * step); }
    bool isBurst(int segment) const { return segment >= burstFirst && segment < burstFirst + burstCount; }

    ProcParams params() const {
        ProcParams p;
        p.uuid = uuid;
        p.siteName = "Site X";
        p.processType = PROCESS_ORTHOGONAL;
        p.startTime = quint32(t0);
        p.stopTime = quint32(t0 + segments * step);
        if (utcOffset != 0) {
            p.localTime = 1;
            p.timeZone = QTimeZone(utcOffset);
            p.utcOffset = utcOffset;
        }
        return p;
    }

    // The site as the project opens it: metadata read back, outputs loaded.
    QSharedPointer<MTProcessSite> open() const {
        ProcmetaHandler h;
        h.loadFromProcMetaFile(file("procmeta.json"), "nohash");
        auto site = QSharedPointer<MTProcessSite>::create(sitePath(), h);
        site->loadOutputs();
        return site;
    }

    TempDir dir{"xpsite"};
    const QString uuid = "{0b7c4d7e-4848-4848-8848-aa4800000048}";
    int segments;
    int burstFirst;
    int burstCount;
    int utcOffset;
    std::vector<double> frequencies;
    MTProcessSite::SegmentMap data;
    bool written = false;
};

} // namespace orvtest
