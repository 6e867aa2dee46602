#pragma once

// Processed-site folders of a temporary project, written by the sites' own save routines (an
// MT site as processing finishes one) over segments of a known half-space. Header-only: it
// needs the application's site classes, which every user links.
#include "common/ProcParams.h"
#include "sites/MTProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSharedPointer>
#include <QString>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <vector>

namespace orvtest {

// The braced process id of test site n.
inline QString siteUuid(int n) {
    return QStringLiteral("{%1-1111-4222-8333-944455556666}").arg(n, 8, 10, QLatin1Char('0'));
}

class ProcessedProject {
public:
    ProcessedProject() {
        QDir().mkpath(sitesPath());
        QFile(path() + "/.project").open(QIODevice::WriteOnly);
    }
    QString path() const { return QString::fromStdString(dir.path()); }
    QString sitesPath() const { return path() + "/_process_sites"; }
    QString sitePath(const QString& uuid) const { return sitesPath() + "/" + uuid; }

    // Segments of a 100 ohm m half-space at `frequencies` frequencies from 1 Hz up, `records` each.
    // A tipper tzx gives the vertical field Hz = tzx Hx; without one the spectra hold none.
    static MTProcessSite::SegmentMap segments(int frequencies, int records, std::complex<double> tzx = 0.0) {
        MTProcessSite::SegmentMap m;
        for (int i = 0; i < frequencies; ++i) {
            const double f = std::pow(2.0, i);
            m[f] = halfSpaceSegments(f, 100.0, records, uint32_t(17 + i), 1.6e9, 60, 3, 0.0, tzx);
        }
        return m;
    }
    static std::map<double, CrossPowerAvgOut> averages(const MTProcessSite::SegmentMap& segments) {
        std::map<double, CrossPowerAvgOut> out;
        for (const auto& e : segments)
            out[e.first] = MTEditing::GetMaskedFinalMatrix(e.first, e.second, std::vector<bool>(e.second.size(), true),
                                                           0.0, MT_ROTATION_NONE, true);
        return out;
    }
    ProcParams params(const QString& name, const QString& uuid) const {
        ProcParams p;
        p.uuid = uuid;
        p.siteName = name;
        p.processType = PROCESS_ORTHOGONAL;
        p.startTime = 1600000000u;
        p.stopTime = 1600000000u + 3 * 3600;
        return p;
    }

    // An MT site as processing finishes one: metadata, cross powers, plot cache, mask file.
    QSharedPointer<MTProcessSite> writeMTSite(const QString& name, const QString& uuid, int frequencies = 4,
                                              int records = 8,
                                              const std::function<void(ProcParams&)>& adjust = {},
                                              std::complex<double> tzx = 0.0) const {
        ProcParams p = params(name, uuid);
        if (adjust)
            adjust(p);
        QDir().mkpath(sitePath(uuid));
        auto site = QSharedPointer<MTProcessSite>::create(sitePath(uuid), p);
        const auto s = segments(frequencies, records, tzx);
        if (!site->finishAndSave(averages(s), s, {}))
            return {};
        return site;
    }

    // A parallel-noise-test site of two electric channels and one magnetic, as the PNT tab saves one.
    QSharedPointer<PNTProcessSite> writePNTSite(const QString& name, const QString& uuid) const {
        ProcParams p = params(name, uuid);
        p.processType = PROCESS_PARALLEL;
        const struct {
            ProcessingComponents c;
            const char* tag;
            ChannelType type;
        } channels[] = {{Ex, "E1", CHANNEL_TYPE_ELECTRIC}, {Ey, "E2", CHANNEL_TYPE_ELECTRIC}, {Hx, "H1", CHANNEL_TYPE_MAGNETIC}};
        for (const auto& c : channels) {
            ChanParams ch;
            ch.empty = false;
            ch.recordingId = "1234_2020-09-13-122640";
            ch.tag = c.tag;
            ch.channelType = c.type;
            p.channels[c.c] = ch;
        }
        QDir().mkpath(sitePath(uuid));
        auto site = QSharedPointer<PNTProcessSite>::create(sitePath(uuid), p);
        site->output.setupChannelConfigurations(site->procmetaHandler().getData());
        std::map<double, MatrixMT> averages;
        for (double f : {1.0, 10.0, 100.0}) {
            MatrixMT m = MatrixMT::Zero();
            for (int i = 0; i < 7; ++i)
                m(i, i) = 1.0 + i;
            m(0, 1) = m(1, 0) = 0.9;
            averages[f] = m;
        }
        site->output.loadFromCrossPowers(averages, {}, Estimator::SpectralDensity);
        if (!site->finishAndSave(p, segments(3, 4)))
            return {};
        return site;
    }

    TempDir dir;
};

} // namespace orvtest
