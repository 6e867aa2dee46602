#pragma once

// Synthetic MT fields for the engine tests: coloured random magnetic fields and electric
// fields that follow a known impedance, formed in the frequency domain, written into
// synthetic recording folders as the receiver would record them.

#include "support/SyntheticRecording.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/engine/MatrixMT.h"

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mtsynth {

using Impedance = std::function<std::complex<double>(double f)>;

// Impedances in field units, (mV/km)/nT, for which rho = 0.2 / f * |Z|^2 in ohm m.
std::complex<double> halfSpace(double f, double rho);
// Two layers by Wait's recursion: rho1 over rho2, the top layer `thickness` metres thick.
std::complex<double> twoLayer(double f, double rho1, double rho2, double thickness);
double apparentResistivity(std::complex<double> z, double f);
double phaseDegrees(std::complex<double> z);

struct Earth {
    Impedance zxx, zxy, zyx, zyy;              // empty: 0
    std::complex<double> tzx = 0.0, tzy = 0.0; // Hz = tzx Hx + tzy Hy
};

// A 1-D earth: Zxy = Z, Zyx = -Z.
Earth oneDimensional(Impedance z);

struct Options {
    uint64_t seed = 1;
    double hAmplitude = 1.0; // nT per sqrt(Hz) at 1 Hz; the spectrum falls as 1/sqrt(f)
    double noiseOnH = 0.0;   // independent noise on the recorded Hx, Hy, relative to the field
    double noiseOnE = 0.0;   // independent noise on Ex, Ey, relative to the rms electric field
    // Independent noise on the recorded Hz, relative to the horizontal field (as noiseOnH): a
    // vertical sensor over a layered earth records this alone. Drawn apart from the other
    // channels, which stay as they are without it.
    double noiseOnHz = 0.0;
    double dipoleLength = 100.0; // metres, for the conversion to volts
    // Bursts of noise on Ex and Ey, each burstSeconds long, at random times covering about
    // burstShare of the record, burstSize times the rms of the channel.
    double burstShare = 0.0;
    double burstSeconds = 1.0;
    double burstSize = 0.0;
};

// Channel order of the synthetic recordings: Ex Ey Hx Hy Hz Rx Ry on channels 0 to 6.
constexpr int kChannels = 7;

// n samples at `rate` of the seven components in volts at the channel inputs, as a unity
// system response sees them: E in mV/km times the dipole length, H in nT / 1000. Rx and Ry
// carry the noise-free field.
std::array<std::vector<double>, kChannels> fieldsInVolts(size_t n, double rate, const Earth& earth,
                                                         const Options& options);

// A recording folder with the seven channels.
struct Recording {
    explicit Recording(const std::string& parent) : rec(parent) {}
    orvtest::SyntheticRecording rec;
    std::string folder;
};

// Decimated recording of the scheme, each level's content made at that level's rate.
void writeDecimated(Recording& r, uint32_t scheme, uint32_t durationSeconds, const Earth& earth,
                    const Options& options);
// Raw-only recording at `rate`.
void writeRaw(Recording& r, unsigned rate, uint32_t durationSeconds, const Earth& earth,
              const Options& options);

// Mean cross-power of `windows` random windows whose fields follow the tensor
// {zxx, zxy, zyx, zyy} and the tipper, with Rx, Ry = Hx, Hy; eNoise adds independent
// noise of that relative size to Ex and Ey.
MatrixMT crossPower(const std::array<std::complex<double>, 4>& z, std::complex<double> tzx,
                    std::complex<double> tzy, int windows, uint64_t seed, double eNoise = 0.0);

// The run's record of one channel (component = channel index).
ChanParams chanParams(const Recording& r, int component, double dipoleLength = 100.0);

} // namespace mtsynth
