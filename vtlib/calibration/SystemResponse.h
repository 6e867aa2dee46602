#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/dsp/ExternalFilter.h"
#include "vtlib/dsp/ProcessType.h"

#include <complex>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The complex response of the whole measuring chain (sensor, receiver board, accessories)
// of every channel of one processing job, as four response sets of look-up tables. Set 0
// is what every consumer reads; sets 1 to 3 are only calibrated for the legacy receiver,
// whose recordings come in four bands.
class SystemResponse {
public:
    // What was multiplied into a channel's table; published in CalibrationLUT::sourceFlags.
    enum SourceBits : uint8_t {
        SOURCE_RECEIVER = 1,
        SOURCE_SENSOR = 2,
        SOURCE_SENSOR_GENERIC = 4,
        SOURCE_SENSOR_FILE = 8,
    };

    // Throws VtException (invalid argument) for an empty channel map: a job without
    // channels has nothing to calibrate and every consumer needs set 0.
    SystemResponse(const std::map<ProcessingComponents, ChanParams>& channels, ProcessType processType,
                   bool legacyReceiver);
    virtual ~SystemResponse() = default;

    // Multiplies each channel's table of every active set by the caller's table for that
    // channel; channels the map lacks and empty tables are left alone.
    void applyCalsToChannels(std::map<ProcessingComponents, CalibrationLUT>& cals);

    // Copies of all four response sets, each table carrying its channel's source bits.
    std::vector<std::map<ProcessingComponents, CalibrationLUT>> getSystemResponses();

    void InvertResponses();
    void PrintResponses();

    // Generic table of a sensor on a board module, phases in [0, 360); the caller owns it.
    CalibrationLUT* getGenericCalibrationOfType(SensorType type, RxChanModuleType module);

    // Response of an external low-pass accessory seen through two input resistances (ohms).
    static CalibrationLUT getExternalLPFResponse(double r1, double r2, ExtFilterType type);

    // Legacy receiver: level responses assembled from its parameter table and calibration file.
    bool setKVR4EReceiverCalibration(const std::string& tblPath, const std::string& clbPath);

    // Digital power-line comb filters (see the .cpp for the section table).
    static std::complex<double> PowerLineFilterMath(double f, double fs, double N, double b1, double b2,
                                                    double a1, double a2, double g);
    static std::complex<double> getPowerlineFilterResponse(double f, int16_t level, int32_t combMode,
                                                           bool combVariant, int32_t lineHz);
    static CalibrationLUT createPowerLineFilterLUT(CalibrationLUT& grid, uint32_t level, int32_t combMode,
                                                   bool combVariant, int32_t lineHz);

    // Steps of the constructor. The receiver stage throws VtException for a channel whose
    // low-pass setting its board does not offer.
    void setup();
    void AddSensorCalibrations();
    bool setK712ReceiverCalibration();

private:
    // Low-pass settings (Hz) of a channel board; the position of a setting is the response
    // index of the receiver calibration.
    static std::vector<int32_t> lpfOptions(RxChanModuleType module);

    bool sensorCalsAdded = false;
    bool receiverCalsAdded = false;
    bool legacyReceiver = false;
    std::vector<bool> levelActive;
    std::map<ProcessingComponents, ChanParams> channels;
    std::vector<std::map<ProcessingComponents, CalibrationLUT>> responses;
    std::vector<std::map<ProcessingComponents, uint8_t>> sources;
};
