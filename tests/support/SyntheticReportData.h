#pragma once

// Calibration files and MT curves for site-report tests and benchmarks.

#include "plots/SiteGraphData.h"
#include "support/CalFixtures.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace orvtest {

// A universal calibration file (5 sensor, 6 receiver) with one high-pass response per tag.
inline std::vector<uint8_t> reportCalBytes(uint8_t type, const std::string& serial,
                                           const std::vector<std::string>& tags, double step = 1.6) {
    calfix::UniversalFile u;
    u.fileType = type;
    u.instSerial = serial;
    u.sensorSerial = type == 5 ? serial : std::string();
    std::vector<double> freqs;
    for (double f = 1e-3; f < 1e4; f *= step)
        freqs.push_back(f);
    for (const std::string& t : tags) {
        calfix::Tag tag;
        tag.tag = t;
        calfix::Response r;
        r.points = calfix::pointsOf(freqs, [](double f) {
            const std::complex<double> jw(0.0, f / 3.0);
            return 0.3 * jw / (1.0 + jw);
        });
        tag.responses.push_back(r);
        u.tags.push_back(tag);
    }
    return calfix::universalBytes(u);
}

// n frequencies from `top` Hz down in quarter decades around an apparent resistivity rho.
inline SiteGraphData reportCurves(int n, double rho, double top = 1000.0) {
    SiteGraphData d;
    for (int i = 0; i < n; ++i) {
        d.frequencies.append(top * std::pow(10.0, -0.25 * i));
        for (QVector<double>* v : {&d.rhoXX, &d.rhoXY, &d.rhoYX, &d.rhoYY})
            v->append(rho * (1.0 + 0.3 * std::sin(0.3 * i)));
        for (QVector<double>* v : {&d.rhoErrXX, &d.rhoErrXY, &d.rhoErrYX, &d.rhoErrYY})
            v->append(rho * 0.05);
        for (QVector<double>* v : {&d.phaseXX, &d.phaseXY, &d.phaseYX, &d.phaseYY})
            v->append(45.0 + 10.0 * std::cos(0.3 * i));
        for (QVector<double>* v : {&d.phaseErrXX, &d.phaseErrXY, &d.phaseErrYX, &d.phaseErrYY})
            v->append(2.0);
    }
    return d;
}

} // namespace orvtest
