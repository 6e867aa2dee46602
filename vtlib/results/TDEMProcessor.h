#pragma once

#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/results/TDWindowTimeRef.h"

#include <cstdint>
#include <string>
#include <vector>

// Processes the stacked file of one TDEM receiver channel: the mean waveform of the used
// stacks, the gate windows on it, the decay with its spread over the single stacks and,
// on request, the late-time apparent resistivity of every gate with its spread.
class TDEMProcessor {
public:
    struct TdemProcessingMeta {
        double rampTime = 0;        // s
        double manualGateDelay = 0; // s
        double loopLength = 0;      // m
        double loopWidth = 0;       // m
        uint32_t loopTurns = 1;
        double txCurrent = 0; // A
        double rxArea = 0;    // m^2
        int16_t delaySamples = 0;
        uint32_t windowsPerDecade = 10;
        bool invertPolarity = false;
        bool computeResistivity = false;
        TDWindowTimeRef timeRef = FromRampEnd;
        std::vector<bool> stackMask; // bit i: stack i is used; empty: every stack
    };

    enum TDEMDataTypes : int {
        WaveformTime = 0,
        Waveform = 1,
        GateCentre = 2,
        Decay = 3,
        DecayStdv = 4,
        GateEdges = 5,
        Resistivity = 6,
        ResistivityStdv = 7,
        StackWaveform = 8,
        StackGates = 9,
    };

    // Replaces the results of any earlier run. Throws VtException for an unreadable file,
    // a frequency or sampling rate that is not positive, stacks of unequal length, a mask
    // shorter than the file or, with resistivity on, a receiver area that is not positive.
    void processData(const std::string& stackedFilePath, const TdemProcessingMeta& meta, bool verbose);

    // A copy of one result; for StackWaveform and StackGates that of one stack
    // (std::out_of_range past the last one).
    std::vector<double> getData(TDEMDataTypes type, unsigned int stack) const;

    // Analog delay of a receiver channel board, s.
    static float getChannelAnalogSystemDelay(RxChanModuleType module);

private:
    void clear();

    std::vector<double> waveformTime;
    std::vector<double> waveform;
    std::vector<double> gateCentres;
    std::vector<double> decay;
    std::vector<double> decayStdv;
    std::vector<double> gateEdges;
    std::vector<double> resistivity;
    std::vector<double> resistivityStdv;
    std::vector<std::vector<double>> stackWaveforms;
    std::vector<std::vector<double>> stackGates;
    uint32_t numberOfStacks = 0;
};
