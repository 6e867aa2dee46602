/*
 * Reads the stacked time-series file of one receiver channel and cuts every stack into gate
 * windows with TDWindowCalculator. The stacks the mask keeps are folded through Stacker into one
 * mean waveform. The window averages of that mean waveform give the decay, and the spread of the
 * per-stack averages gives its standard deviation. With resistivity on, TDEMRhoCalculator turns
 * the mean decay into late-time resistivities and the per-stack decays into late-time values,
 * whose spread becomes the resistivity deviation. Results sit in member vectors that each
 * processData call empties first and getData copies out.
 */
#include "vtlib/results/TDEMProcessor.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/StackedTsReader.h"
#include "vtlib/results/Stacker.h"
#include "vtlib/results/TDEMRhoCalculator.h"
#include "vtlib/results/TDWindowCalculator.h"
#include "vtlib/results/VectorMath.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

// Delay the gate layout always takes off, on top of the receiver's own delay samples.
const double kFixedDelay = static_cast<double>(31.22e-6f);

// Base gate count at ten windows per decade for the transmitter frequency: 30 and 25 Hz give 20, 5
// Hz gives 28 and 1 Hz gives 36. Any other frequency gives 0, so the layout has only its four
// fixed edges and processData emits no gate.
unsigned short baseGatesFor(double f) {
    if (isEqual(f, 30, 0) || isEqual(f, 25, 0))
        return 20;
    if (isEqual(f, 5, 0))
        return 28;
    if (isEqual(f, 1, 0))
        return 36;
    return 0;
}

// Never returns: every invalid-data error of the stacked file leaves as a VtException that names
// the file.
[[noreturn]] void invalidFile(const std::string& what, const std::string& path) {
    throw VtException(what + " in stacked file " + path, VT_LOCATION("tdlib/TDEMProcessor"), VT_INVALID_DATA);
}

} // namespace

// Empties every result, so a run that stops early, for example on a file with no stacks, leaves no
// values from an earlier file.
void TDEMProcessor::clear() {
    waveformTime.clear();
    waveform.clear();
    gateCentres.clear();
    decay.clear();
    decayStdv.clear();
    gateEdges.clear();
    resistivity.clear();
    resistivityStdv.clear();
    stackWaveforms.clear();
    stackGates.clear();
    numberOfStacks = 0;
}

void TDEMProcessor::processData(const std::string& path, const TdemProcessingMeta& meta, bool verbose) {
    clear();
    // Checked before the file is opened, so a bad area fails without reading any stack; the
    // negated test also rejects NaN.
    if (meta.computeResistivity && !(meta.rxArea > 0 && std::isfinite(meta.rxArea))) {
        std::ostringstream msg;
        msg << "Invalid receiver area (" << meta.rxArea << " m2) for the TDEM resistivity of " << path;
        throw VtException(msg.str(), VT_LOCATION("tdlib/TDEMProcessor"), VT_INVALID_ARGUMENT);
    }

    StackedTsReader reader(path, meta.invertPolarity, INPUT_VOLTS);
    numberOfStacks = reader.getNumberOfStacks();
    // An empty file is not an error: the results stay empty and the call returns.
    if (numberOfStacks == 0) {
        std::cerr << "No stacks read at " << path;
        return;
    }
    // A shorter mask would be indexed past its end by used(); a longer one is accepted and its
    // extra entries are ignored.
    if (!meta.stackMask.empty() && meta.stackMask.size() < numberOfStacks) {
        std::ostringstream msg;
        msg << "The stack mask holds " << meta.stackMask.size() << " entries for the " << numberOfStacks
            << " stacks of " << path;
        throw VtException(msg.str(), VT_LOCATION("tdlib/TDEMProcessor"), VT_INVALID_ARGUMENT);
    }
    auto used = [&](unsigned i) { return meta.stackMask.empty() || meta.stackMask[i]; };

    // Frequency and sampling rate come from the first stack's header only and are applied to every
    // stack.
    const StackHeader_S h0 = reader.getHeaderAt(0);
    const double fs = h0.sampleRate;
    const double f = h0.frequency;
    if (!(fs > 0) || !std::isfinite(fs))
        invalidFile("Invalid sampling rate " + std::to_string(fs) + " Hz", path);
    if (!(f > 0) || !std::isfinite(f))
        invalidFile("Invalid transmitter frequency " + std::to_string(f) + " Hz", path);

    Stack first = reader.readStackAt(0);
    const std::size_t S = first.samples.size();
    // Stacker is sized by the first stack's length; the loop below requires every later stack to
    // match it.
    Stacker stacker(S, S, fs);

    const unsigned short baseGates = baseGatesFor(f);
    // Gate times shift by the receiver delay less the fixed delay. For example, 10 delay samples
    // at 100 kHz give 100e-6 - 31.22e-6 = 68.78e-6 s.
    const double systemDelay = meta.delaySamples / fs - kFixedDelay;
    // One gate layout serves the single stacks and the mean waveform.
    TDWindowCalculator windows;
    windows.init(baseGates, f, fs, systemDelay, meta.rampTime, 0, meta.manualGateDelay, meta.timeRef);
    windows.setWindowsPerDecade(meta.windowsPerDecade);
    const std::vector<double>& centres = windows.windowCentres;
    const TDEMRhoCalculator rhoCalc(meta.loopLength, meta.loopWidth, meta.loopTurns, meta.txCurrent);

    std::vector<std::vector<double>> usedAverages, usedRho;
    stackWaveforms.reserve(numberOfStacks);
    stackGates.reserve(numberOfStacks);
    for (unsigned i = 0; i < numberOfStacks; ++i) {
        // Stack 0 was already read to learn S, so it is moved in rather than read twice.
        Stack stack = i == 0 ? std::move(first) : reader.readStackAt(i);
        if (stack.samples.size() != S) {
            std::ostringstream msg;
            msg << "Stack " << i << " holds " << stack.samples.size() << " samples, stack 0 " << S;
            invalidFile(msg.str(), path);
        }
        std::vector<double> averages = windows.GetWindowAveragesFromWave(stack.samples);
        // Window 0 has no width, so each stored gate list starts at window 1; an empty average
        // vector, from a stack shorter than half a period, stays empty.
        stackGates.emplace_back(averages.empty() ? averages.begin() : averages.begin() + 1, averages.end());
        if (used(i)) {
            // Only masked-in stacks feed the mean waveform, the decay spread and the resistivity
            // spread; every stack still keeps its own waveform and gates.
            stacker.processBuffer(stack.samples, 0);
            stacker.retrieveAccumulatedStacks(); // only the fold is needed
            if (meta.computeResistivity) {
                usedRho.emplace_back();
                // Late-time values only, from gate 3 onward, indexed by window like the averages,
                // so their spread lines up with the gate index w below.
                rhoCalc.CalcRhoTD(centres, averages, 3, meta.rxArea, usedRho.back());
            }
            usedAverages.push_back(std::move(averages));
        }
        stackWaveforms.push_back(std::move(stack.samples));
    }

    // With every stack masked out, the mean waveform and all gate results stay empty, while the
    // per-stack waveforms and gates remain available.
    if (usedAverages.empty()) {
        std::cout << "Warning: no stack of " << path << " is used, no decay computed" << std::endl;
        return;
    }
    const DataMatrixStats decayStats = getDataMatrixStats(usedAverages);
    const DataMatrixStats rhoStats = getDataMatrixStats(usedRho);

    // Time of the first sample: an eighth of a period before switch-off, moved by the system
    // delay. At 5 Hz with zero delay, t0 = -0.025 s, and later samples follow every 1/fs.
    const double t0 = -0.125 / f + systemDelay;
    const std::vector<double>& mean = stacker.getFoldedStack().samples;
    waveformTime.reserve(mean.size());
    double t = t0;
    for (double v : mean) {
        waveformTime.push_back(t);
        waveform.push_back(v);
        t += 1 / fs;
    }

    const std::vector<double> meanAverages = windows.GetWindowAveragesFromWave(waveform);
    // Adding t0 keeps the edges on the same time axis as waveformTime.
    for (double e : windows.windowEdges)
        gateEdges.push_back(e + t0);

    const int E = windows.edgeCount;
    std::vector<TDEMRhoCalculator::TDEMResistivityResults> records;
    int rhoCode = 0;
    if (meta.computeResistivity)
        rhoCode =
            rhoCalc.CalcRhoTD(centres, meanAverages, 3, meta.rxArea, records, meta.rampTime, meta.timeRef, 1);

    if (verbose) {
        std::cout << std::left << std::setw(6) << "winId" << std::setw(15) << "GateCentre[s]" << std::setw(18)
                  << "Decay[V]" << std::setw(18) << "DecayStdv" << std::setw(20) << "Rho[Ohm.m]"
                  << std::setw(15) << "RhoStdv"
                  << "\n";
        // Window 1 is the on-time window, printed once as a reference row above the gate rows.
        if (meanAverages.size() > 1)
            std::cout << std::setw(6) << "on" << std::setw(15) << centres[1] << std::setw(18)
                      << meanAverages[1] << "\n";
    }
    // A mean waveform shorter than half a period has no window averages: no gate.
    if (meanAverages.size() != static_cast<std::size_t>(E) || decayStats.stdDev.size() != meanAverages.size())
        return;
    // Windows 3 ... E - 2 are exactly the logarithmic off-time gates. With 28 gates E is 32 and w
    // runs 3 ... 30, skipping window 0, the on-time window, the transition window and the tail
    // window.
    for (int w = 3; w <= E - 2; ++w) {
        gateCentres.push_back(centres[w]);
        decay.push_back(meanAverages[w]);
        decayStdv.push_back(decayStats.stdDev[w]);
        bool rhoOk = false;
        if (meta.computeResistivity) {
            // an invalid loop or current is reported once per gate rather than written as 0 ohm m
            const int code = rhoCode ? rhoCode : records[w].errorCode;
            // A failed gate keeps its decay but adds no resistivity, so resistivity can end up
            // shorter than decay.
            if (code != 0) {
                std::cout << "TDEM RHO Calculation Error at gate index " << w << " Code returned: " << code;
            } else {
                resistivity.push_back(records[w].lateTimeRho);
                // .at throws std::out_of_range when the per-stack resistivity stats hold fewer
                // entries than w.
                resistivityStdv.push_back(rhoStats.stdDev.at(w));
                rhoOk = true;
            }
        }
        if (verbose) {
            // Printed gate numbers start at 1 for window 3.
            std::cout << std::left << std::setw(6) << (w - 2) << std::setw(15) << centres[w] << std::setw(18)
                      << meanAverages[w] << std::setw(18) << decayStats.stdDev[w];
            if (rhoOk)
                std::cout << std::setw(20) << records[w].lateTimeRho << std::setw(15) << rhoStats.stdDev[w];
            std::cout << "\n";
        }
    }
    if (verbose)
        std::cout.flush();
}

// Returns a copy. StackWaveform and StackGates pick one stack by the second argument and throw
// std::out_of_range past the last one; the other types ignore that argument.
std::vector<double> TDEMProcessor::getData(TDEMDataTypes type, unsigned int stack) const {
    switch (type) {
    case WaveformTime:
        return waveformTime;
    case Waveform:
        return waveform;
    case GateCentre:
        return gateCentres;
    case Decay:
        return decay;
    case DecayStdv:
        return decayStdv;
    case GateEdges:
        return gateEdges;
    case Resistivity:
        return resistivity;
    case ResistivityStdv:
        return resistivityStdv;
    case StackWaveform:
        return stackWaveforms.at(stack);
    case StackGates:
        return stackGates.at(stack);
    }
    return {};
}

// Static lookup that processData does not call; any module not listed prints a warning and gets
// the 18.7e-6 s fallback.
float TDEMProcessor::getChannelAnalogSystemDelay(RxChanModuleType module) {
    switch (module) {
    case RX_MODULE_KBX01:
    case RX_MODULE_KBX01_HIGH:
    case RX_MODULE_KBX05_A:
    case RX_MODULE_KBX05:
        return 93.7e-6f;
    case RX_MODULE_KBX03:
    case RX_MODULE_KBX03_HIGH:
    case RX_MODULE_KBX06_C:
    case RX_MODULE_KBX06_D:
        return 31.22e-6f;
    case RX_MODULE_KBX06_B:
        return 24.7e-6f;
    default:
        break;
    }
    std::cout << "Unknown channel module, processed TDEM resistivity might be distorted at the first gates"
              << std::endl;
    return 18.7e-6f;
}
