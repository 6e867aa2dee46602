// System response from calibration files: one file used as a sensor calibration of a
// magnetic channel and as the receiver calibration of an electric and a magnetic channel.
#include "FuzzInput.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvfuzz::silence();
    return 0;
}

namespace {
ChanParams channel(const std::string& tag, ChannelType type, const std::string& rxCal, const std::string& sensorCal) {
    ChanParams p;
    p.empty = false;
    p.tag = tag;
    p.channelType = type;
    p.rxChanModuleType = RX_MODULE_KBX01;
    p.lpf = 1000;
    p.receiverType = RECEIVER_KVR4M;
    p.sensorType = type == CHANNEL_TYPE_MAGNETIC ? SENSOR_ZKCR20 : SENSOR_UNKNOWN;
    p.rxCalFile = rxCal;
    p.sensorCalFile = sensorCal;
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto files = orvfuzz::parts(data, size, 2);
    const std::string folder = orvfuzz::freshFolder();
    const std::string rx = folder + "/rx.rxcal", sensor = folder + "/coil.scal";
    orvfuzz::writeFile(rx, files[0]);
    orvfuzz::writeFile(sensor, files.size() > 1 ? files[1] : files[0]);
    try {
        SystemResponse response({{Ex, channel("E1", CHANNEL_TYPE_ELECTRIC, rx, "")},
                                 {Hx, channel("H1", CHANNEL_TYPE_MAGNETIC, rx, sensor)}},
                                PROCESS_ORTHOGONAL, false);
        response.getSystemResponses();
    } catch (const VtException&) {
    }
    return 0;
}
