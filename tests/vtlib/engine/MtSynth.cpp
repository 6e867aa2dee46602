/*
 * Builds synthetic magnetotelluric test data: impedance models in field units, coloured random
 * horizontal magnetic spectra, and electric and vertical fields formed from them bin by bin, then
 * inverse-transformed into time series in volts. fieldsInVolts is the core. writeRaw puts its
 * output straight into a SyntheticRecording before writing it. writeDecimated first writes the
 * folder layout with zero samples, then reads each level's files back, overwrites their sample
 * bytes with fresh fields and writes them again. crossPower skips the time domain and averages
 * outer products of random spectral vectors, and chanParams describes one written channel.
 */
#include "MtSynth.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

namespace mtsynth {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;
// Indexed by channel number 0 to 6, so the order here is the channel order that setupRecording,
// fieldsInVolts and chanParams all rely on.
const char* const kTags[kChannels] = {"E1", "E2", "H1", "H2", "H3", "H4", "H5"};

// SI impedance (ohm) to (mV/km)/nT: E * 1e6 over B = mu0 H * 1e9.
std::complex<double> toFieldUnits(std::complex<double> zSI) {
    // The divisor mu0 * 1e3 is about 1.2566e-3, so 1 ohm becomes about 795.8 (mV/km)/nT.
    return zSI / (kMu0 * 1e3);
}

std::complex<double> eval(const Impedance& z, double f) {
    // An unset Impedance counts as zero, so the diagonal terms an Earth leaves empty add nothing
    // to the electric fields.
    return z ? z(f) : std::complex<double>(0.0, 0.0);
}

size_t nextPowerOfTwo(size_t n) {
    // For example, 1000 gives 1024 and 1024 stays 1024; n = 0 gives 1.
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The existing files of one decimated level of a channel, in sequence order.
std::vector<std::string> levelFiles(const orvtest::SyntheticRecording& rec,
                                    const orvtest::SyntheticChannel& ch, const std::string& ext) {
    std::vector<std::string> files;
    // Probes sequence numbers from 1 upward and stops at the first missing file, so any file after
    // a gap is never found.
    for (unsigned seq = 1;; ++seq) {
        const std::string p = rec.decimatedFilePath(ch, ext, seq);
        if (!std::filesystem::exists(p))
            break;
        files.push_back(p);
    }
    return files;
}

// Clearing the channels first keeps repeated calls on one recording from stacking up channels.
void setupRecording(orvtest::SyntheticRecording& rec, uint32_t durationSeconds, const Options& options) {
    rec.durationSeconds = durationSeconds;
    rec.channels.clear();
    for (int i = 0; i < kChannels; ++i) {
        orvtest::SyntheticChannel& ch = rec.addChannel(i, kTags[i]);
        // Splits the dipole evenly between its two arms, so 100 m gives 50 m and 50 m.
        ch.length1 = ch.length2 = options.dipoleLength / 2;
    }
}
} // namespace

std::complex<double> halfSpace(double f, double rho) {
    const double w = 2 * kPi * f;
    // Z = sqrt(i w mu0 rho) at 45 degrees: with f = 1 and rho = 100, |Z| is about 0.0281 ohm, or
    // 22.36 in field units, and 0.2 * 22.36^2 gives back 100.
    return toFieldUnits(std::sqrt(std::complex<double>(0.0, w * kMu0 * rho)));
}

std::complex<double> twoLayer(double f, double rho1, double rho2, double thickness) {
    const double w = 2 * kPi * f;
    const std::complex<double> iwm(0.0, w * kMu0);
    const std::complex<double> k1 = std::sqrt(iwm / rho1);
    const std::complex<double> z1 = iwm / k1;
    const std::complex<double> z2 = std::sqrt(iwm * rho2);
    const std::complex<double> t = std::tanh(k1 * thickness);
    // z1 is the top layer's own impedance and z2 the bottom's; a thickness of 0 makes t = 0 and
    // returns z2, while a thick top layer drives t towards 1 and returns z1.
    return toFieldUnits(z1 * (z2 + z1 * t) / (z1 + z2 * t));
}

double apparentResistivity(std::complex<double> z, double f) {
    // This inverts the field-unit scaling: 22.36 (mV/km)/nT at 1 Hz gives 100 ohm m.
    return 0.2 / f * std::norm(z);
}

double phaseDegrees(std::complex<double> z) {
    // A half-space gives 45; the result lies in (-180, 180].
    return std::arg(z) * 180.0 / kPi;
}

Earth oneDimensional(Impedance z) {
    Earth e;
    e.zxy = z;
    // Captures z by value, so the Earth does not depend on the caller's copy; Zxx, Zyy and the
    // tipper stay zero.
    e.zyx = [z](double f) { return -z(f); };
    return e;
}

std::array<std::vector<double>, kChannels> fieldsInVolts(size_t n, double rate, const Earth& earth,
                                                         const Options& options) {
    // The fields are built on N samples and cut to the first n at the end, so they are not
    // periodic over n unless n is itself a power of two.
    const size_t N = nextPowerOfTwo(n);
    const size_t bins = N / 2 + 1;
    std::mt19937_64 rng(options.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double df = rate / N;
    // White Gaussian spectra coloured to amplitude density hAmplitude / sqrt(f); with the
    // inverse transform's 1/N this gives that density in nT/sqrt(Hz).
    const double scale = std::sqrt(rate * N / 2.0);
    auto draw = [&](std::vector<std::complex<double>>& s) {
        s.assign(bins, 0.0);
        // Bins 0 and N/2 stay zero, so the Nyquist bin carries nothing and the DC bin is real, as
        // a real series needs.
        for (size_t k = 1; k + 1 < bins; ++k) {
            const double f = k * df;
            // Below 4 * df the amplitude is held at its value at 4 * df, so the 1/sqrt(f) law
            // cannot grow without bound near DC; dividing by sqrt(2) splits the power between the
            // real and imaginary parts.
            const double a = options.hAmplitude / std::sqrt(std::max(f, 4 * df)) * scale / std::sqrt(2.0);
            s[k] = std::complex<double>(gauss(rng), gauss(rng)) * a;
        }
    };
    std::vector<std::complex<double>> hx, hy, nx, ny, ex, ey;
    // All these draws share one generator in this order: hx and hy do not depend on the noise
    // options, but turning on noiseOnH changes the values drawn for ex and ey and for the bursts.
    draw(hx);
    draw(hy);
    if (options.noiseOnH > 0) {
        draw(nx);
        draw(ny);
    }
    if (options.noiseOnE > 0) {
        draw(ex);
        draw(ey);
    }
    std::vector<std::complex<double>> nz;
    if (options.noiseOnHz > 0) {
        // Its own stream (generator and distribution, which keeps a drawn value): the draws above,
        // and the bursts' below, stay those of the seed.
        const std::mt19937_64 savedRng = rng;
        const std::normal_distribution<double> savedGauss = gauss;
        // Reseeding from the seed XOR a fixed constant gives nz a stream that depends on the seed
        // alone and not on which other noises were drawn.
        rng.seed(options.seed ^ 0x9e3779b97f4a7c15ULL);
        // Reset drops any value the distribution still holds from the shared stream.
        gauss.reset();
        draw(nz);
        rng = savedRng;
        // With both restored, the bursts draw exactly as they would with noiseOnHz at 0.
        gauss = savedGauss;
    }
    // Noise on a row of the tensor: its relative size times the rms field that row makes.
    auto eNoise = [&](const std::vector<std::complex<double>>& n, const Impedance& za, const Impedance& zb,
                      size_t k, double f) -> std::complex<double> {
        if (n.empty())
            return 0.0;
        // The row norm scales a noise draw of the same spectrum as H: with Zxx = 0, |Zxy| = 10 and
        // noiseOnE = 0.3, n[k] is multiplied by 3.
        return options.noiseOnE * std::sqrt(std::norm(eval(za, f)) + std::norm(eval(zb, f))) * n[k];
    };

    Eigen::FFT<double> fft;
    // With HalfSpectrum, inv takes the N/2 + 1 bins and returns N real samples.
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::array<std::vector<double>, kChannels> out;
    std::vector<std::complex<double>> spectrum(bins);
    std::vector<double> series;
    // For 100 m, 1 mV/km is 1e-6 V/m times 100, or 1e-4 V.
    const double eVolts = options.dipoleLength * 1e-6; // mV/km over the dipole, in volts
    const double hVolts = 1e-3;                        // 1 mV per nT
    for (int c = 0; c < kChannels; ++c) {
        for (size_t k = 0; k < bins; ++k) {
            const double f = k * df;
            std::complex<double> v;
            // Cases follow the channel order of kTags; channels 5 and 6 are the remote Hx and Hy
            // with no noise added.
            switch (c) {
            case 0:
                v = (eval(earth.zxx, f) * hx[k] + eval(earth.zxy, f) * hy[k] + eNoise(ex, earth.zxx, earth.zxy, k, f)) *
                    eVolts;
                break;
            case 1:
                v = (eval(earth.zyx, f) * hx[k] + eval(earth.zyy, f) * hy[k] + eNoise(ey, earth.zyx, earth.zyy, k, f)) *
                    eVolts;
                break;
            case 2:
                v = (hx[k] + (nx.empty() ? 0.0 : options.noiseOnH * nx[k])) * hVolts;
                break;
            case 3:
                v = (hy[k] + (ny.empty() ? 0.0 : options.noiseOnH * ny[k])) * hVolts;
                break;
            case 4:
                // The tipper is a constant, so Hz has the same spectral shape at every frequency.
                v = (earth.tzx * hx[k] + earth.tzy * hy[k] + (nz.empty() ? 0.0 : options.noiseOnHz * nz[k])) *
                    hVolts;
                break;
            case 5:
                v = hx[k] * hVolts;
                break;
            default:
                v = hy[k] * hVolts;
                break;
            }
            // Forcing the DC bin to zero gives each channel zero mean over the N samples built.
            spectrum[k] = k == 0 ? 0.0 : v;
        }
        fft.inv(series, spectrum);
        out[c].assign(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (options.burstShare > 0 && n > 0) {
        // A burst is at least one sample long; for example, 1 s at 50 Hz gives 50 samples.
        const size_t length = std::max<size_t>(1, size_t(options.burstSeconds * rate));
        // For example, burstShare 0.1 with n = 1000 and 50-sample bursts gives ceil(2) = 2 bursts;
        // bursts may overlap or be cut at the end, so the share covered is only approximate.
        const size_t count = size_t(std::ceil(options.burstShare * double(n) / double(length)));
        std::uniform_int_distribution<size_t> at(0, n - 1);
        // Only Ex and Ey (channels 0 and 1) get bursts.
        for (int c = 0; c < 2; ++c) {
            double power = 0;
            for (double v : out[c])
                power += v * v / double(n);
            // The power is the mean square of the channel in volts before bursts, so sigma is
            // burstSize times its rms.
            const double sigma = options.burstSize * std::sqrt(power);
            for (size_t b = 0; b < count; ++b)
                for (size_t i = at(rng), end = std::min(n, i + length); i < end; ++i)
                    out[c][i] += sigma * gauss(rng);
        }
    }
    return out;
}

void writeDecimated(Recording& r, uint32_t scheme, uint32_t durationSeconds, const Earth& earth,
                    const Options& options) {
    orvtest::SyntheticRecording& rec = r.rec;
    rec.decimationScheme = scheme;
    setupRecording(rec, durationSeconds, options);
    // The files must exist before the loop below, which reads back each level's layout and only
    // fills in the samples.
    r.folder = rec.write(); // the layout, with zero samples

    unsigned levelIndex = 0;
    for (const orvtest::SyntheticLevel& level : rec.levels()) {
        Options o = options;
        // Each level gets its own seed, for example 1000, 1001 and so on for seed 1, so levels
        // carry independent fields rather than decimated copies of each other.
        o.seed = options.seed * 1000 + levelIndex++;
        std::array<std::vector<std::vector<uint8_t>>, kChannels> files;
        std::array<std::vector<std::string>, kChannels> names;
        for (int c = 0; c < kChannels; ++c) {
            // Channel 0's files drive the layout for every channel below, so every channel's files
            // must share the layout of channel 0's.
            names[c] = levelFiles(rec, rec.channels[c], level.extension);
            for (const std::string& p : names[c])
                files[c].push_back(orvtest::readFileBytes(p));
        }
        if (level.segmented) {
            // Segment by segment, each with its own fields.
            for (size_t fi = 0; fi < files[0].size(); ++fi) {
                // Past a 128-byte file header, each segment has a 32-byte header whose bytes 4 to
                // 7 hold its sample count, followed by that many 4-byte floats; the loop stops
                // once fewer than 32 bytes remain.
                for (size_t pos = 128; pos + 32 <= files[0][fi].size();) {
                    const uint32_t n = orvtest::getU32(&files[0][fi][pos + 4]);
                    // The seed steps before every segment, so each segment of the level is drawn
                    // from a different seed.
                    o.seed += 7919;
                    const auto fields = fieldsInVolts(n, level.samplingRate, earth, o);
                    for (int c = 0; c < kChannels; ++c) {
                        for (uint32_t i = 0; i < n; ++i)
                            orvtest::putF32(&files[c][fi][pos + 32 + 4 * i],
                                            static_cast<float>(fields[c][i]));
                    }
                    pos += 32 + 4 * size_t(n);
                }
            }
        } else {
            // Counts the 4-byte samples after each 128-byte header across all files, so a single
            // series runs on across the file boundaries: two files of 128 + 4000 bytes give 2000
            // samples.
            size_t total = 0;
            for (const auto& b : files[0])
                total += (b.size() - 128) / 4;
            const auto fields = fieldsInVolts(total, level.samplingRate, earth, o);
            for (int c = 0; c < kChannels; ++c) {
                // i is not reset per file, so each file carries on where the previous one ended.
                size_t i = 0;
                for (auto& b : files[c]) {
                    for (size_t pos = 128; pos + 4 <= b.size(); pos += 4)
                        orvtest::putF32(&b[pos], static_cast<float>(fields[c][i++]));
                }
            }
        }
        // Each file is written back under the name it was read from.
        for (int c = 0; c < kChannels; ++c) {
            for (size_t fi = 0; fi < files[c].size(); ++fi)
                orvtest::writeFileBytes(names[c][fi], files[c][fi]);
        }
    }
}

void writeRaw(Recording& r, unsigned rate, uint32_t durationSeconds, const Earth& earth,
              const Options& options) {
    orvtest::SyntheticRecording& rec = r.rec;
    rec.decimationScheme = 0;
    setupRecording(rec, durationSeconds, options);
    // For example, 100 Hz for 60 s gives 6000 samples, built on 8192.
    auto fields = fieldsInVolts(size_t(rate) * durationSeconds, rate, earth, options);
    for (int c = 0; c < kChannels; ++c) {
        rec.channels[c].sampleRate = rate;
        rec.channels[c].samples = std::move(fields[c]);
    }
    r.folder = rec.write();
    // Swapping with an empty vector releases the memory, which clear would keep.
    for (auto& ch : rec.channels)
        std::vector<double>().swap(ch.samples);
}

MatrixMT crossPower(const std::array<std::complex<double>, 4>& z, std::complex<double> tzx,
                    std::complex<double> tzy, int windows, uint64_t seed, double eNoise) {
    // Each window draws hx and hy with unit-variance real and imaginary parts; here eNoise is an
    // absolute size against that unit field, not scaled by the tensor row as in fieldsInVolts.
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    auto cg = [&]() { return std::complex<double>(g(rng), g(rng)); };
    MatrixMT S = MatrixMT::Zero();
    Eigen::Matrix<std::complex<double>, 7, 1> X;
    for (int w = 0; w < windows; ++w) {
        const std::complex<double> hx = cg(), hy = cg();
        X << z[0] * hx + z[1] * hy + eNoise * cg(), z[2] * hx + z[3] * hy + eNoise * cg(), hx, hy,
            tzx * hx + tzy * hy, hx, hy;
        // The outer product is Hermitian; since E|hx|^2 = 2, the average's Hx diagonal tends to 2
        // as windows grow.
        S += X * X.adjoint();
    }
    return S / double(windows);
}

ChanParams chanParams(const Recording& r, int component, double dipoleLength) {
    ChanParams p;
    p.empty = false;
    p.tag = kTags[component];
    p.tsPath = r.rec.filePrefix(r.rec.channels[component]);
    p.recStartTime = r.rec.start;
    p.channelType = component < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
    // Magnetic channels get length 1, so only the electric channels are scaled by a dipole.
    p.dipoleLength = component < 2 ? dipoleLength : 1.0;
    return p;
}

} // namespace mtsynth
