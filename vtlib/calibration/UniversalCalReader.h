#pragma once

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/UniversalCalibrationType.h"
#include "vtlib/calibration/CalAxisOrChannel.h"
#include "vtlib/calibration/CalHeaderTag_S.h"
#include "vtlib/calibration/CalResponseHeader_R.h"
#include "vtlib/calibration/CalResponseRecord_R.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/calibration/variant.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

// True when a's frequency is above b's: sorting with it gives descending frequency.
bool compareByFreq(const CalResponseRecord_R& a, const CalResponseRecord_R& b);

// Reads, edits and writes a universal calibration file (a receiver's channels or a sensor's
// axes, each with one or more complex responses over frequency). Legacy receiver and sensor
// files are recognised by content and converted on disk the first time they are read.
//
// Receiver calibrations read with compensation come back delay-compensated, sorted by
// descending frequency and extended to 1e-5 Hz; the points as stored in the file are kept
// apart, and every write puts those back, so editing a header never alters the curves.
class UniversalCalReader {
public:
    using Responses = std::map<std::string, std::map<int, std::vector<CalResponseRecord_R>>>;

    UniversalCalReader();
    // Reads the file at once; VtException type 16 when it cannot be opened.
    explicit UniversalCalReader(std::string path);
    virtual ~UniversalCalReader() = default;

    UniversalCalReader(const UniversalCalReader&) = delete;
    UniversalCalReader& operator=(const UniversalCalReader&) = delete;

    // False when a legacy file cannot be converted. Throws VtException type 16 when the
    // file cannot be opened and type 13 when it is shorter than its counts say.
    bool readData(bool compensate);
    bool readData(std::string path, bool force, bool compensate);
    // Recognises legacy files and converts them; true for a universal file.
    bool tryRead(std::string path);
    static std::string getReadPermissionErrorMessage(const std::string& path);

    bool convertReceiverToUniversalFromLegacy();
    bool convertSensorToUniversalFromLegacy();

    void populateMetaListFromHeader();
    void updateHeaderFromMetaList();

    std::list<std::string> tags() const;
    // Any tag text containing "Timestamp" means "Timestamp(UTC)"; an unknown tag gives type 0, 0.
    variant value(std::string tag, std::string path = "");
    // The edits below write the file and return false when it could not be written.
    bool setValue(variant v, std::string tag, std::string path = "");
    bool WriteBinData(std::string path);
    // Overwrites the existing file at path from memory; never creates one.
    bool save(std::string path);

    std::string getInstSerial() const;
    bool setInstSerial(std::string serial, std::string path = "");
    bool setSensorSerial(int serial, std::string path = "");
    // Rewrites only the rating byte of the file at path.
    bool setUserRating(unsigned char rating, std::string path);

    std::list<std::string> axisOrChannelList() const;
    std::vector<std::string> getAxisOrChannelTags() const;
    // Sensor calibrations answer with their first axis whatever the tag. VtException
    // (channel not found) for a missing tag, axis or response.
    CalibrationLUT getCalLutByTagByResponse(const std::string& tag, int response) const;

    static UniversalCalibrationType getCalTypeFromRecType(ReceiverTypes type, bool sensor);
    // Stored points as a table: magnitude and phase in degrees in [-180, 180), ascending.
    static CalibrationLUT lutFromPoints(const std::vector<CalResponseRecord_R>& points);
    // The bytes of a universal calibration file: header, then each block in tag order with its
    // responses (absent headers or points are written empty).
    static std::string serialise(const uint8_t* header, const std::map<std::string, CalAxisOrChannel>& blocks,
                                 const std::map<std::string, std::map<int, CalResponseHeader_R>>& headers,
                                 const Responses& points);

    UniversalCalibrationType calibrationType = UNIVERSAL_CAL_UNKNOWN;
    int32_t sensorType = 0; // row of the sensor table; 13 is "CUSTOM"
    std::map<std::string, CalAxisOrChannel> tagRecords;
    std::map<std::string, std::map<int, CalResponseHeader_R>> responseHeaders;
    // Points as the library uses them (receiver calibrations compensated and extended).
    Responses responses;
    uint8_t header[CAL_HEADER_SIZE];

private:
    struct BoardDelay_S {
        const char* prefix;
        float delay;      // seconds
        float sampleRate; // Hz
    };

    void clearTagData();
    void resetHeader();
    std::string serialise() const;
    // Starts the header of a converted legacy file from the fields both legacy kinds keep at
    // the universal places, and the calibration type and position from calibrationOffset on.
    void beginConvertedHeader(uint8_t fileType, const uint8_t* legacyHeader, size_t calibrationOffset);
    // Writes the universal form over the legacy file at the stored path through a temporary
    // file, keeping the original beside it as path + ".bak".
    bool replaceLegacyFile();
    void rePoint(std::string path);

    std::string path;
    std::map<std::string, variant> metaList;
    Responses storedResponses; // as in the file, in file order
    bool converting = false;

    static const BoardDelay_S boardDelays[6];
    // Samples of pipeline delay at the board's rate, taken off every board delay.
    const float fixedDelaySamples = 37.0f;
};
