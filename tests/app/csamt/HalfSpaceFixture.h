#pragma once

// A CSAMT recording over a homogeneous half-space: stacked E and H files written through the
// channels' own system responses, so the computed apparent resistivity and phase are known.

#include "CsamtSiteFixtures.h"

#include "vtlib/calibration/KBXSim.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/dsp/EstimationMath.h"

#include <cmath>
#include <complex>
#include <functional>

namespace csamttest {

// The factor by which the estimator divides a raw spectral line of the channel (its response at
// f, with the estimator's half-turn), interpolated exactly as the estimator does.
inline std::complex<double> responseAt(const CalibrationLUT& lut, double f) {
    const int n = int(lut.records.size());
    int d = lut.findClosestFreqIdx(f, true);
    int e = lut.findClosestFreqIdx(f, false);
    if (d == e)
        e = d != 0 ? n - 2 : 1;
    const auto& rd = lut.records[size_t(d)];
    const auto& re = lut.records[size_t(e)];
    const double mag = EstimationMath::interpol(rd.freq, re.freq, rd.magnitude, re.magnitude, f);
    double delta = re.phase - rd.phase;
    delta -= 360.0 * std::trunc(delta / 360.0);
    if (delta > 180.0)
        delta -= 360.0;
    else if (delta < -180.0)
        delta += 360.0;
    const double phase = EstimationMath::interpol(rd.freq, re.freq, rd.phase, rd.phase + delta, f);
    return std::polar(mag, (phase + 180.0) * M_PI / 180.0);
}

inline ChanParams paramsOf(const ChannelProcessInfo& info, const Recording& r) {
    return info.toChanParams(RECEIVER_KVR6, r.rec.data(11, Qt::DisplayRole).toDateTime(), EXT_FILTER_NONE,
                             QStringLiteral("2.7.1"), 0);
}

inline CalibrationLUT tableOf(const ChannelProcessInfo& info, ProcessingComponents c, const Recording& r) {
    SystemResponse response({{c, paramsOf(info, r)}}, ProcessType(4), false);
    return response.getSystemResponses().at(0).at(c);
}

// A CSAMT recording with E1 (folder 0) and H1 (folder 1) over a half-space of rho ohm-metres:
// per frequency `stacks` stacks, E of stack `oddStack` (when given) scaled by `oddGain`.
struct HalfSpace {
    Project project;
    Recording rec{project.dir.path(), 10128, kStart, 600};
    double rho = 100.0;
    bool eInverted = false;
    float rate = kRate;
    unsigned samples = kSamples;
    // When set, E passes through this model of the board's electric input in place of the
    // library's own, with the rest of its chain as the library has it.
    std::function<std::complex<double>(double)> eBoardInput;

    HalfSpace() {
        rec.addChannel(0, "E1");
        rec.addChannel(1, "H1");
    }

    void writeStacks(const std::vector<double>& freqs, int stacks, int oddStack = -1, double oddGain = 1.0) {
        auto& e = rec.synthetic.channel("E1");
        auto& h = rec.synthetic.channel("H1");
        e.polInv = eInverted;
        rec.row(0).set(37, eInverted);
        const ProcmetaHandler meta = csamtMetadata(rec, rec.row(0), rec, rec.row(1));
        const CalibrationLUT eLut = tableOf(meta.getData().channels[CsamtE], CsamtE, rec);
        const CalibrationLUT hLut = tableOf(meta.getData().channels[CsamtH], CsamtH, rec);
        const KBXSim board(paramsOf(meta.getData().channels[CsamtE], rec));
        uint32_t t = kStart;
        int index = 0;
        for (double f : freqs) {
            const double z = std::sqrt(5.0 * rho * f); // mV/km per nT
            std::complex<double> ce = responseAt(eLut, f);
            if (eBoardInput)
                ce *= eBoardInput(f) / board.getEInputResponseAtFrequency(f);
            const std::complex<double> ch = responseAt(hLut, f);
            const double h0 = 1.0; // nT
            const double hAmp = h0 / 1000.0 * std::abs(ch);
            const double eAmp = z * h0 * kDipole / 1e6 * std::abs(ce);
            const double hPhase = std::arg(ch), ePhase = M_PI / 4 + std::arg(ce);
            for (int k = 0; k < stacks; ++k, ++index, ++t) {
                const double gain = (index == oddStack ? oddGain : 1.0) * (eInverted ? -1.0 : 1.0);
                const double w = 2 * M_PI * f;
                auto hs = orvtest::makeStacks(1, samples, rate, float(f), t, 1,
                                              [=](double s) { return hAmp * std::sin(w * s + hPhase); });
                auto es = orvtest::makeStacks(1, samples, rate, float(f), t, 1,
                                              [=](double s) { return gain * eAmp * std::sin(w * s + ePhase); });
                h.stacks.push_back(hs[0]);
                e.stacks.push_back(es[0]);
            }
        }
        rec.write();
    }

    QSharedPointer<CSAMTProcessSite> site() {
        return QSharedPointer<CSAMTProcessSite>::create(project.sitePath(),
                                                        csamtMetadata(rec, rec.row(0), rec, rec.row(1)));
    }
};

} // namespace csamttest
