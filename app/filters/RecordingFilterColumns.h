#pragma once

// Column numbers of the recording tree that the filters file can name. They equal the recording
// model's own column numbers (recording rows and channel rows), which this folder cannot include.
namespace RecordingFilterColumns {

enum Recording : int {
    UniqueID = 0,
    SurveyTechnique = 1,
    RecordingType = 2,
    StationName = 3,
    SurveyName = 6,
    CompanyName = 7,
    Operators = 8,
    Notes = 9,
    StartDateTime = 12,
    StopDateTime = 13,
    StartTimeSeconds = 16,
    StopTimeSeconds = 17,
    Duration = 18,
    SiteStatus = 19,
    RxType = 21,
    InstrumentID = 22,
    InstrumentVersion = 23,
    Timezone = 30,
    Location = 33,
    LayoutType = 37,
    MissingFrames = 38,
    IsDecimated = 39,
    DecimationScheme = 40,
    Declination = 41,
    E1Azimuth = 47,
    H1Azimuth = 48,
    H4Azimuth = 49,
    ElectricFilterType = 53,
    HasE1 = 101,
    HasE2 = 102,
    HasE3 = 103,
    HasE4 = 104,
    HasE5 = 105,
    HasH1 = 106,
    HasH2 = 107,
    HasH3 = 108,
    HasH4 = 109,
    HasH5 = 110,
};

enum Channel : int {
    SensorTypeIndex = 4,
    SensorTypeDetected = 6,
    SensorSerial = 10,
    SensorRangeVolt = 13,
    ChannelModel = 14,
    Gain = 18,
    Preamp = 19,
    Attenuator = 20,
    DipolePos = 28,
    DipoleNeg = 29,
    SamplingRate = 30,
    LPF = 31,
    SaturatedFrames = 33,
    DroppedFrames = 34,
    PolarityInverted = 37,
    Azimuth = 38,
    DipoleTotal = 44,
};

} // namespace RecordingFilterColumns
