#pragma once

#include "vtlib/base/SensorType.h"

#include <cstdint>

// Survey-technique bits of the transmitter table.
enum SurveyTechniques : uint64_t {
    SURVEY_TECHNIQUE_MT = 1,
    SURVEY_TECHNIQUE_CSAMT = 2,
    SURVEY_TECHNIQUE_TDEM = 4,
};

constexpr int JEX_TYPE_COUNT = 3;
constexpr int TX_TYPE_COUNT = 5;
constexpr int JEX_TX_SLOTS = 5;

// A JEX unit (transmitter driver) and the transmitters it serves (rows of txArray, 0 = empty).
struct JexInfo_S {
    int32_t id; // equal to the row
    char name[32];
    bool selectable;
    int32_t txIds[JEX_TX_SLOTS];
};

struct TxInfo_S {
    int32_t id; // equal to the row
    char name[32];
    bool ownCurrentOutput; // the transmitter reports its current itself
    bool selectable;
    uint64_t surveyTechniques; // SurveyTechniques bits
    SensorType currentSensor;  // the sensor that measures its output current
};

extern const JexInfo_S jexArray[JEX_TYPE_COUNT];
extern const TxInfo_S txArray[TX_TYPE_COUNT];
