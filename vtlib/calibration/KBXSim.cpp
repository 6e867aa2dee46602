/*
 * Builds and evaluates the stage filters of a channel board model. init picks the filters from
 * channelType and moduleType. Electric channels get a differential pair of input legs built from
 * posResistance and negResistance. Every board gets a first-order common input filter, three
 * Sallen-Key selectable filters behind a pass-through at index 0, and a Sallen-Key common path
 * filter. The query methods only read these objects, so init must have run, as both constructors
 * ensure, and must run again after any component field or the module changes.
 */
#include "vtlib/calibration/KBXSim.h"

#include "vtlib/calibration/BypassFilter.h"
#include "vtlib/calibration/KBX01_L_ElectricInputFilter.h"
#include "vtlib/calibration/KBX05_B_ElectricInputFilter.h"

#include <cmath>
#include <iostream>

namespace {
constexpr double kPi = 3.141592653589793;

bool validModule(RxChanModuleType m) {
    // Nine module values, 0 through 8, count as valid; any other value makes init fall back to
    // default capacitors and print a warning.
    return m >= 0 && m <= 8;
}

// Boards whose selectable filters use the smaller capacitor set (KBX03, KBX06 families).
bool usesSetB(RxChanModuleType m) {
    // Bit m of the mask marks module value m; validModule is checked first, so the shift never
    // uses a negative or oversized count.
    return validModule(m) && ((0x1CC >> m) & 1) != 0;
}
} // namespace

KBXSim::KBXSim(const ChanParams& params)
    : KBXSim(params.channelType, params.rxChanModuleType, params.posResistance, params.negResistance) {}

KBXSim::KBXSim(ChannelType type, RxChanModuleType module, double posR, double negR)
    : channelType(type), moduleType(module), posResistance(posR), negResistance(negR) {
    init();
}

void KBXSim::init() {
    if (channelType == CHANNEL_TYPE_ELECTRIC) {
        // HIGH variants get the full ladder, plain KBX01/KBX03 a single pole from RC_cutoff(R +
        // eSeriesR, eInputC), and every other module the KBX05/KBX06 network.
        auto leg = [&](double R) -> std::shared_ptr<Filter> {
            if (moduleType == RX_MODULE_KBX01_HIGH || moduleType == RX_MODULE_KBX03_HIGH)
                return std::make_shared<KBX01_L_ElectricInputFilter>(R, eSeriesR, eInputC, eBiasR, eChokeR1,
                                                                     eChokeL, eChokeRL1, eOutputC1);
            if (moduleType == RX_MODULE_KBX01 || moduleType == RX_MODULE_KBX03)
                return std::make_shared<FilterSingleOrderLPF>(
                    1.0, FilterSingleOrderLPF::RC_cutoff(R + eSeriesR, eInputC));
            return std::make_shared<KBX05_B_ElectricInputFilter>(R, eSeriesR, eInputC, eChokeR1, eChokeL,
                                                                 eChokeRL2, eChokeR2, eOutputC2);
        };
        eInputFilter = std::make_unique<DifferentialFilter>(leg(posResistance), leg(negResistance));
    } else {
        eInputFilter.reset();
    }

    // An unlisted module keeps commonInputC1. With commonInputR 4990 Ω and C1 3.3 nF, the pole
    // falls at 1/(2π·4990·3.3e-9) ≈ 9.67 kHz.
    double cin = commonInputC1;
    switch (moduleType) {
    case RX_MODULE_KBX01:
    case RX_MODULE_KBX01_HIGH:
    case RX_MODULE_KBX05_A:
    case RX_MODULE_KBX05:
        cin = commonInputC1;
        break;
    case RX_MODULE_KBX03:
    case RX_MODULE_KBX03_HIGH:
    case RX_MODULE_KBX06_B:
        cin = commonInputC2;
        break;
    case RX_MODULE_KBX06_C:
    case RX_MODULE_KBX06_D:
        cin = commonInputC3;
        break;
    default:
        std::cerr << "Invalid channel model group for common input filter simulation" << std::endl;
        break;
    }
    commonInputFilter = std::make_unique<FilterSingleOrderLPF>(1.0, 1.0 / (commonInputR * 2.0 * kPi * cin));

    // The common path capacitors must be chosen here, before commonPathFilter is built from their
    // current values at the end of init.
    if (usesSetB(moduleType)) {
        commonPathC1 = commonPathCB1;
        commonPathC2 = moduleType == RX_MODULE_KBX06_D ? commonPathCB3 : commonPathCB2;
    } else {
        commonPathC1 = commonPathCA1;
        commonPathC2 = commonPathCA2;
    }

    // Each setting switches its capacitor pair in; the other two pairs stay connected
    // through the open switches' own capacitance, in series.
    static const double setA[3][2] = {{2.2e-8, 1e-8}, {2.2e-7, 1e-7}, {2.2e-6, 1e-6}};
    static const double setB[3][2] = {{1.8e-9, 8.2e-10}, {2.2e-8, 1e-8}, {2.2e-6, 1e-6}};
    const double(*pairs)[2] = usesSetB(moduleType) ? setB : setA;
    // ser is C in series with switchC; for C = 220 nF it is just under the 94 pF switch value, so
    // each open pair adds nearly that much.
    auto ser = [&](double C) { return 1.0 / (1.0 / switchC + 1.0 / C); };

    // Cleared first so that a repeated init does not append a second set; index 0 is the
    // pass-through and index k + 1 uses pair k.
    selectableFilters.clear();
    selectableFilters.push_back(std::make_shared<BypassFilter>());
    for (int k = 0; k < 3; ++k) {
        if (!validModule(moduleType))
            std::cerr << "Invalid channel model group for selectable filter simulation" << std::endl;
        // For setA and k = 0: C1 = 22 nF + ser(220 nF) + ser(2.2 µF) ≈ 22 nF + 2 × 94 pF ≈ 22.19
        // nF.
        double C1 = pairs[k][0];
        double C2 = pairs[k][1];
        for (int o = 0; o < 3; ++o) {
            if (o == k)
                continue;
            C1 += ser(pairs[o][0]);
            C2 += ser(pairs[o][1]);
        }
        selectableFilters.push_back(std::make_shared<FilterSallenKey>(selectableR1, selectableR2, C1, C2));
    }

    commonPathFilter =
        std::make_unique<FilterSallenKey>(commonPathR1, commonPathR2, commonPathC1, commonPathC2);
}

std::complex<double> KBXSim::getEInputResponseAtFrequency(double f) const {
    if (channelType != CHANNEL_TYPE_ELECTRIC || !eInputFilter)
        return {1.0, 0.0};
    return eInputFilter->getResponseAtFrequency(f);
}

std::complex<double> KBXSim::getCommonInputFilterResponseAtFrequency(double f) const {
    return commonInputFilter->getResponseAtFrequency(f);
}

std::vector<std::complex<double>> KBXSim::getCommonPathFilterStageResponsesAtFrequency(int index,
                                                                                       double f) const {
    // An index outside selectableFilters falls back to 0, the pass-through entry, after a console
    // message.
    if (index < 0 || static_cast<size_t>(index) >= selectableFilters.size()) {
        std::cout
            << "KBXSim: Invalid selectble filter index requested, returning response for filter at index "
               "0, you may get invalid values in simulated channel"
            << std::endl;
        index = 0;
    }
    const std::complex<double> hc = commonInputFilter->getResponseAtFrequency(f);
    const std::complex<double> hs = selectableFilters[static_cast<size_t>(index)]->getResponseAtFrequency(f);
    const std::complex<double> hp = commonPathFilter->getResponseAtFrequency(f);
    // The product comes first, then the three factors in stage order, so callers index [2] for the
    // selectable stage and [3] for the common path.
    return {hc * hs * hp, hc, hs, hp};
}

CalibrationLUT KBXSim::getEInputLutFromLut(CalibrationLUT& lut) const {
    CalibrationLUT out;
    out.records.reserve(lut.records.size());
    for (const CALIBRATION_CALC& r : lut.records) {
        const std::complex<double> h = getEInputResponseAtFrequency(r.freq);
        CALIBRATION_CALC rec;
        rec.freq = r.freq;
        rec.response = h;
        rec.magnitude = std::abs(h);
        // atan2 keeps the phase in the range −180 to 180 degrees; only the electric input response
        // is stored, not the lut's own values.
        rec.phase = std::atan2(h.imag(), h.real()) * 180.0 / kPi;
        out.addRecord(rec);
    }
    return out;
}

std::pair<double, double> KBXSim::getSelectableFilterParamsAtResponseIdx(int index) const {
    // Index 0 is the pass-through and has no (f0, Q); the dynamic_cast check also returns (0, 0)
    // if an entry is not a FilterSallenKey.
    if (index <= 0 || static_cast<size_t>(index) >= selectableFilters.size())
        return {0.0, 0.0};
    const auto* sk =
        dynamic_cast<const FilterSallenKey*>(selectableFilters[static_cast<size_t>(index)].get());
    if (!sk)
        return {0.0, 0.0};
    return {sk->getF0(), sk->getQ()};
}
