#include "vtlib/calibration/SystemResponse.h"

#include "vtlib/base/VtException.h"

#include <iostream>

SystemResponse::SystemResponse(const std::map<ProcessingComponents, ChanParams>& channelMap,
                               ProcessType processType, bool legacy)
    : legacyReceiver(legacy), channels(channelMap) {
    if (channels.empty()) {
        std::cout << "No channels passed to System Response. Procseing cannot continue.";
        throw VtException("No channels passed to System Response. Processing cannot continue.",
                          VT_LOCATION("calibration/SystemResponse"), VT_INVALID_ARGUMENT);
    }
    setup();
    if (processType != PROCESS_WHITE_NOISE && processType != PROCESS_PARALLEL_WHITE_NOISE)
        AddSensorCalibrations();
    if (!legacyReceiver)
        setK712ReceiverCalibration();
}

void SystemResponse::setup() {
    CalibrationLUT unity;
    CALIBRATION_CALC r;
    r.magnitude = 1.0;
    r.freq = 12000.0;
    unity.addRecord(r);
    r.freq = 0.00001;
    unity.addRecord(r);

    std::map<ProcessingComponents, CalibrationLUT> tables;
    std::map<ProcessingComponents, uint8_t> bits;
    for (const auto& c : channels) {
        tables[c.first] = unity;
        bits[c.first] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        responses.push_back(tables);
        sources.push_back(bits);
    }
    levelActive = {true, legacyReceiver, legacyReceiver, legacyReceiver};
}

void SystemResponse::applyCalsToChannels(std::map<ProcessingComponents, CalibrationLUT>& cals) {
    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i) {
        for (auto& t : responses[i]) {
            const auto it = cals.find(t.first);
            if (it != cals.end() && !it->second.records.empty())
                t.second *= it->second;
        }
    }
}

std::vector<std::map<ProcessingComponents, CalibrationLUT>> SystemResponse::getSystemResponses() {
    if (!sourcesPublished) {
        for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i)
            for (const auto& c : channels)
                responses[i][c.first].sourceFlags = sources[i][c.first];
        sourcesPublished = true;
    }
    return responses;
}

void SystemResponse::InvertResponses() {
    for (auto& set : responses)
        for (auto& t : set)
            t.second.toInverse();
}

void SystemResponse::PrintResponses() {
    std::cout << "SYSTEM RESPONSES" << std::endl;
    for (size_t i = 0; i < responses.size() && i < levelActive.size() && levelActive[i]; ++i) {
        std::cout << "== Level " << (legacyReceiver ? i + 2 : i + 1) << " ==" << std::endl;
        for (const auto& c : channels) {
            std::cout << "== Channel " << c.second.tag << " ==" << std::endl;
            responses[i][c.first].print();
        }
    }
}

CalibrationLUT* SystemResponse::getGenericCalibrationOfType(SensorType, RxChanModuleType) {
    return new CalibrationLUT();
}

CalibrationLUT SystemResponse::getExternalLPFResponse(double, double, ExtFilterType) { return {}; }

bool SystemResponse::setKVR4EReceiverCalibration(const std::string&, const std::string&) { return false; }

std::complex<double> SystemResponse::PowerLineFilterMath(double, double, double, double, double, double, double,
                                                         double) {
    return 1.0;
}

std::complex<double> SystemResponse::getPowerlineFilterResponse(double, int16_t, int32_t, bool, int32_t) {
    return 1.0;
}

CalibrationLUT SystemResponse::createPowerLineFilterLUT(CalibrationLUT&, uint32_t, int32_t, bool, int32_t) {
    return {};
}

void SystemResponse::AddSensorCalibrations() { sensorCalsAdded = true; }

bool SystemResponse::setK712ReceiverCalibration() {
    receiverCalsAdded = true;
    return true;
}

std::vector<int32_t> SystemResponse::lpfOptions(RxChanModuleType module) {
    switch (module) {
    case RX_MODULE_KBX03:
    case RX_MODULE_KBX03_HIGH:
    case RX_MODULE_KBX06_B:
        return {17800, 10000, 1000, 10};
    case RX_MODULE_KBX06_C:
        return {23000, 10000, 1000, 10};
    case RX_MODULE_KBX06_D:
        return {11000, 10000, 1000, 10};
    default:
        return {10000, 1000, 100, 10};
    }
}
