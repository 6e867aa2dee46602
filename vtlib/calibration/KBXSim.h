#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/dsp/DifferentialFilter.h"
#include "vtlib/dsp/Filter.h"
#include "vtlib/dsp/FilterSallenKey.h"
#include "vtlib/dsp/FilterSingleOrderLPF.h"

#include <complex>
#include <memory>
#include <utility>
#include <vector>

// Analogue model of a receiver channel board, stage by stage: the electric input network
// (electric channels only), the common first-order input filter, one of the selectable
// Sallen-Key low-passes (index 0 is a pass-through) and the fixed common path low-pass.
class KBXSim {
public:
    explicit KBXSim(const ChanParams& params);
    KBXSim(ChannelType channelType, RxChanModuleType moduleType, double posResistance, double negResistance);

    KBXSim(const KBXSim&) = delete;
    KBXSim& operator=(const KBXSim&) = delete;

    void init();

    // 1 for a channel that is not electric.
    std::complex<double> getEInputResponseAtFrequency(double f) const;
    std::complex<double> getCommonInputFilterResponseAtFrequency(double f) const;
    // [Hc*Hs*Hp, Hc, Hs, Hp]: common input, selectable filter `index`, common path.
    std::vector<std::complex<double>> getCommonPathFilterStageResponsesAtFrequency(int index, double f) const;
    // The electric input response at the frequencies of lut (1 everywhere off electric channels).
    CalibrationLUT getEInputLutFromLut(CalibrationLUT& lut) const;
    // (f0, Q) of a selectable Sallen-Key filter; (0, 0) for the pass-through or a bad index.
    std::pair<double, double> getSelectableFilterParamsAtResponseIdx(int index) const;

    ChannelType channelType;
    RxChanModuleType moduleType;
    double posResistance;
    double negResistance;
    std::unique_ptr<DifferentialFilter> eInputFilter;
    std::unique_ptr<FilterSingleOrderLPF> commonInputFilter;
    std::unique_ptr<FilterSallenKey> commonPathFilter;
    std::vector<std::shared_ptr<Filter>> selectableFilters;

    // Component values of the board (ohms, farads, henries).
    double eSeriesR = 100;
    double eInputC = 8.9e-12;
    double eBiasR = 5.223e6;
    double eChokeR1 = 390;
    double eChokeL = 0.001;
    double eChokeRL1 = 22.5;
    double eChokeRL2 = 16;
    double eChokeR2 = 2490;
    double eOutputC1 = 2.7e-9;
    double eOutputC2 = 1e-9;
    double commonInputR = 4990;
    double commonInputC1 = 3.3e-9;
    double commonInputC2 = 1.8e-9;
    double commonInputC3 = 6.8e-10;
    double selectableR1 = 7870;
    double selectableR2 = 14700;
    double switchC = 9.4e-11;
    double commonPathR1 = 1580;
    double commonPathR2 = 3240;
    double commonPathCA1 = 1.5e-8;
    double commonPathCA2 = 3.3e-9;
    double commonPathCB1 = 5.6e-9;
    double commonPathCB2 = 1.8e-9;
    double commonPathCB3 = 3.9e-9;
    double commonPathC1 = 1.5e-8;
    double commonPathC2 = 3.3e-9;
};
