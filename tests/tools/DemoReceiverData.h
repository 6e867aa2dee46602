#pragma once

// The demo's receiver data: synthetic recordings of every kind the program imports, laid out as
// the receivers leave them, with the calibration files they need. Each recording is made from a
// known earth, so what the program computes from them can be checked against it.

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace orvdemo {

// The MT earth: a resistive layer over a conductive half-space.
struct LayeredEarth {
    double rhoTop = 100.0;     // ohm m
    double rhoBottom = 10.0;   // ohm m
    double thickness = 2000.0; // m
};
const LayeredEarth kMtEarth{};
// The CSAMT and TDEM sites sit on a uniform half-space of this resistivity.
constexpr double kHalfSpaceRho = 100.0;
// The TDEM loop's current, amperes.
constexpr double kTdemCurrent = 10.0;

// Zxy of the MT earth in (mV/km)/nT at f Hz (Zyx = -Zxy); its apparent resistivity and phase.
std::complex<double> mtImpedance(double f);
double mtApparentResistivity(double f);
double mtPhaseDegrees(double f);

// The transmitter frequencies of the CSAMT recording, Hz.
std::vector<double> csamtFrequencies();

struct DemoFolders {
    std::string receiverData; // parent of everything below
    std::string mtLocal;      // E1 E2 H1 H2 H3
    std::string mtRemote;     // H1 H2 of the remote station, same time span
    std::string csamt;        // E1 E2 H1 with stacked files: two dipoles of one line
    std::string csamtTx;      // its transmitter current recording (C1)
    std::string tdem;         // H1 with stacked files
    std::string tdemTx;       // its transmitter current recording (C1)
    std::string pnt;          // two magnetic sensors side by side (H1 H2)
    std::string calibration;  // receiver and sensor calibration files
    std::vector<std::string> recordings() const {
        return {mtLocal, mtRemote, csamt, csamtTx, tdem, tdemTx, pnt};
    }
};

struct DemoOptions {
    uint32_t mtSeconds = 1200; // length of the MT recordings
    uint64_t seed = 2024;
};

// Writes "receiver-data" under `folder` (made if missing). Throws std::runtime_error when a file
// cannot be written or the folder already holds receiver data.
DemoFolders writeReceiverData(const std::string& folder, const DemoOptions& options = {});

} // namespace orvdemo
