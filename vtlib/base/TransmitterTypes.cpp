/*
 * Tables of JEX units and transmitters, indexed by id; a JEX row lists its transmitters as txArray
 * rows, and a transmitter row names the sensorArray row that measures its current.
 */
#include "vtlib/base/TransmitterTypes.h"

const JexInfo_S jexArray[JEX_TYPE_COUNT] = {
    {0, "UNKNOWN", false, {0, 0, 0, 0, 0}},
    {1, "JEX-1", true, {1, 2, 3, 4, 0}},
    {2, "GXR-20+", true, {4, 0, 0, 0, 0}},
};

const TxInfo_S txArray[TX_TYPE_COUNT] = {
    {0, "UNKNOWN", false, false, 0, SENSOR_UNKNOWN},
    {1, "KX3", true, true, SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM, SENSOR_KX3},
    {2, "KX4", true, true, SURVEY_TECHNIQUE_TDEM, SENSOR_KX4},
    {3, "GXR-20", false, true, SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM, SENSOR_RZK1},
    {4, "GXR-20+", false, true, SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM, SENSOR_RZK1},
};
