/*
 * Builds the gate layout of one half period and averages a waveform into it. init and every setter
 * store their parameters and rerun calcTDWindowTimes. That places the fixed on-time and transition
 * edges and the logarithmic off-time gate edges, then shifts edges by the delays and the ramp.
 * GetWindowAveragesFromWave walks the samples once through all windows of every half period,
 * adding alternate half periods with inverted sign, and divides each window sum by its sample
 * count. init must come first: setWindowsPerDecade refuses and averaging throws before it.
 */
#include "vtlib/results/TDWindowCalculator.h"

#include "vtlib/base/VtException.h"
#include "vtlib/dsp/EstimationMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {
// 1 - 0.95 as the double arithmetic gives it; stored ramps were capped with this value.
constexpr double kRampFraction = 0.050000000000000044;
} // namespace

void TDWindowCalculator::init(unsigned short gates, double f, double fs, double sysDelay, double ramp,
                              double stackDelay, double manualDelay, TDWindowTimeRef ref) {
    // Non-positive or NaN rates leave the calculator unchanged, so a fresh one stays uninitialised
    // and averaging throws.
    if (!(f > 0) || !(fs > 0))
        return;
    baseGateCount = gates;
    gateCount = gates;
    frequency = f;
    samplingRate = fs;
    systemDelay = sysDelay;
    rampTime = getCappedRampTime(ramp);
    stackTimeDelay = stackDelay;
    manualGateDelay = manualDelay;
    timeRef = ref;
    // Four edges beyond the gates: the on-time start and end, the end of the usable off-time and
    // the half period.
    edgeCount = static_cast<unsigned short>(gateCount + 4);
    calcTDWindowTimes();
    initialised = true;
}

unsigned int TDWindowCalculator::setWindowsPerDecade(unsigned int n) {
    if (!initialised) {
        std::cout << "TDWindowCalculator::init() needs to be called first before calling "
                     "TDWindowCalculator::setWindowsPerDecade()";
        return 0;
    }
    // Clamped to 1 ... 40. The base count is for 10 per decade, so base 20 at 15 per decade gives
    // round(300 / 10) = 30 gates and 34 edges.
    n = std::min(std::max(n, 1u), 40u);
    windowsPerDecade = n;
    const float product = static_cast<float>(n) * static_cast<float>(baseGateCount);
    gateCount = static_cast<unsigned short>(std::lround(static_cast<double>(product) / 10.0));
    edgeCount = static_cast<unsigned short>(gateCount + 4);
    calcTDWindowTimes();
    return windowsPerDecade;
}

void TDWindowCalculator::setRampTime(double ramp) {
    rampTime = getCappedRampTime(ramp);
    calcTDWindowTimes();
}

void TDWindowCalculator::setStackTimeDelay(double delay) {
    stackTimeDelay = delay;
    calcTDWindowTimes();
}

void TDWindowCalculator::setManualGateDelay(double delay) {
    manualGateDelay = delay;
    calcTDWindowTimes();
}

void TDWindowCalculator::setTimeRefID(TDWindowTimeRef ref) {
    timeRef = ref;
    calcTDWindowTimes();
}

double TDWindowCalculator::getCappedRampTime(double ramp) const {
    if (ramp < 0)
        return 0;
    // At 5 Hz the cap is 0.25 / 5 * 0.05 = 2.5e-3 s; negative ramps become 0.
    return std::min(ramp, 0.25 / frequency * kRampFraction);
}

double TDWindowCalculator::getMaxCappedRampTime(double f) {
    // The same cap for 5 Hz is 2500 us.
    return 0.25 / f * kRampFraction * 1000000;
}

void TDWindowCalculator::calcTDWindowTimes() {
    const int E = edgeCount;
    const int G = gateCount;
    // Fewer than four edges cannot hold the fixed layout.
    if (E < 4 || !(frequency > 0))
        return;
    const double f = frequency;
    windowEdges.resize(E);
    windowEdges[E - 1] = 0.5 / f;

    // The usable off-time leaves room at the end of the half period for the ramp of the
    // next switch-on; 25 Hz and 8.33 Hz transmitters keep a larger margin.
    double k = 0.95;
    if (std::fabs(f - 25) < 2.5e-5)
        k = 0.7916666666666666;
    else if (std::fabs(f - 8.3333333) < 8e-6)
        k = 0.7916666634999999;
    const double usable = (offTimeEnd - offTimeStart) * k;
    // At 5 Hz with k = 0.95 the usable span is 0.2375 of a period, and this edge lies at 0.3625 /
    // 5 = 0.0725 s.
    windowEdges[G + 2] = (offTimeStart + usable) / f;

    const double e = std::pow(10.0, 1.0 / windowsPerDecade);
    // Each step divides the remaining span from switch-off by e, so edge j lies (usable / f) /
    // e^(G + 2 - j) after switch-off. G gates therefore span G / windowsPerDecade decades, for
    // example 2.8 for 28 gates at 10 per decade.
    double step = ((offTimeStart + usable) - offTimeStart) * (1 - 1 / e) / f;
    for (int j = G + 1; j >= 2; --j) {
        windowEdges[j] = windowEdges[j + 1] - step;
        step /= e;
    }
    windowEdges[1] = onTimeEnd / f;
    windowEdges[0] = onTimeStart / f;

    timeOffset = -systemDelay - stackTimeDelay + manualGateDelay;

    windowCentres.resize(E);
    const double s = offTimeStart / f;
    // Centres are taken before the delay shift, so they stay times from switch-off whatever the
    // delays or ramp.
    for (int w = 1; w < E; ++w)
        windowCentres[w] = EstimationMath::geomMean(windowEdges[w - 1] - s, windowEdges[w] - s);

    // Edge 0 and the half-period edge keep their place. Only inner edges move: by the delays and,
    // from edge 2 on, by the ramp when time is measured from its end. Edges shifted before zero
    // are clamped to zero.
    for (int j = 1; j <= E - 2; ++j) {
        windowEdges[j] += timeOffset;
        if (j >= 2 && timeRef == FromRampEnd)
            windowEdges[j] += rampTime;
        if (windowEdges[j] < 0) {
            std::printf("TD Gate %d below time zero\n", j);
            std::fflush(stdout);
            windowEdges[j] = 0;
        }
    }
}

std::vector<double> TDWindowCalculator::GetWindowAveragesFromWave(const std::vector<double>& wave) const {
    if (!initialised)
        throw VtException("Cannot run a TDEM calculation since calculator has not been initialized yet",
                          "tdlib/TDWindowCalculator:239", VT_RUNTIME_ERROR);
    const int E = edgeCount;
    const double fs = samplingRate;
    const std::size_t N = wave.size();
    const double P = windowEdges[E - 1];
    const double dt = 1.0 / fs;
    // The wave must cover at least half a period, and that half period must hold at least one
    // sample.
    if (fs <= 0 || dt > P || P > static_cast<double>(N) / fs)
        return {};

    std::vector<double> sums(E, 0.0);
    int w = 0;
    double o = 0;
    double sign = 1;
    // After the last window the walk wraps to window 0 of the next half period, shifted by P and
    // with the sign flipped for the bipolar waveform.
    auto advance = [&] {
        if (++w >= E) {
            w = 0;
            o += P;
            sign = -sign;
        }
    };
    // Skips windows whose end lies at or before time zero.
    double h = std::max(windowEdges[0], 0.0);
    while (h <= 0) {
        advance();
        h = std::max(h, windowEdges[w] + o);
    }

    // A sample stands for the interval up to its time; where an edge falls between two
    // samples, the interval is split between the windows by linear interpolation.
    double t = 0;
    // The first sample's predecessor is taken as the wave's last sample.
    double prev = wave[N - 1];
    for (std::size_t i = 0; i < N; ++i) {
        const double c = wave[i];
        while (t > h) {
            // frac is the share of the sample interval past the edge. A and B, the parts of the
            // linear interpolation, go to the closing window and the rest to the next one; taking
            // h as a max keeps edges from moving backwards.
            const double frac = (h - t) * fs + 1;
            const double A = frac * 0.5 * frac;
            const double B = (1 - frac) * 0.5 * (1 - frac) * prev;
            sums[w] += static_cast<float>((c * A - B) * sign);
            advance();
            h = std::max(h, windowEdges[w] + o);
            sums[w] += static_cast<float>((B - A * c) * sign);
        }
        sums[w] += static_cast<float>(c * sign);
        prev = c;
        t += dt;
    }

    const double duration = static_cast<double>(N) / fs;
    double last = 0;
    for (int k = 0; k < E; ++k) {
        const double cur = std::max(windowEdges[k], last);
        // Sample count of window k over the whole wave. With 0.4 s of data, P = 0.1 s and a 1 ms
        // window, count is 4e-3 s, and at 100 kHz that is 400 samples; zero-width windows keep
        // their raw sum.
        const double count = duration * (cur - last) / P;
        if (count > 0)
            sums[k] /= fs * static_cast<double>(static_cast<float>(count));
        last = cur;
    }
    return sums;
}
