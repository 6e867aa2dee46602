/*
 * Defines the built-in sensor table, one row per sensor type with names, short codes, three
 * numeric values, property enums and ten calibration slots, and parses a sensor serial into a
 * type. The macros fill the slots: each pairs a curve array and its _COUNT constant with a module
 * index 0 to 9, and VT_NO_CALS gives null curves of length 0. The table rows are listed in the
 * order of their type ids, which parseSensorType relies on when it reads sensorArray[row] for a
 * type. parseSensorType runs a fixed order of prefix rules and code searches over the upper-cased
 * serial, and the first match wins.
 */
#include "vtlib/base/SensorType.h"

#include "vtlib/base/GenericCalibrations.h"
#include "vtlib/base/VtUtils.h"

// Ten module slots: one curve on modules 0-8 (a) and one on the legacy module 9 (b).
#define VT_CAL(c, m)                                                                                         \
    { c, c##_COUNT, m }
// Token pasting needs a NAME_COUNT constant beside every curve array named here, so a curve
// without one fails to compile.
#define VT_CALS(a, b)                                                                                        \
    {                                                                                                        \
        VT_CAL(a, 0), VT_CAL(a, 1), VT_CAL(a, 2), VT_CAL(a, 3), VT_CAL(a, 4), VT_CAL(a, 5), VT_CAL(a, 6),    \
            VT_CAL(a, 7), VT_CAL(a, 8), VT_CAL(b, 9)                                                         \
    }
// Null curves keep their module indices 0 to 9, the same layout as VT_CALS.
#define VT_NO_CALS                                                                                           \
    {                                                                                                        \
        {nullptr, 0, 0}, {nullptr, 0, 1}, {nullptr, 0, 2}, {nullptr, 0, 3}, {nullptr, 0, 4},                 \
            {nullptr, 0, 5}, {nullptr, 0, 6}, {nullptr, 0, 7}, {nullptr, 0, 8}, {                            \
            nullptr, 0, 9                                                                                    \
        }                                                                                                    \
    }

// clang-format off
const SensorInfo_S sensorArray[SENSOR_TYPE_COUNT] = {
    {SENSOR_UNKNOWN, "Unknown", "Unknown", "Unknown", "UNK", "UNK", 0.0f, 0.0f, 0.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_INTERNAL, false, 0, VT_NO_CALS},
    {SENSOR_ZKCR20, "ZKCR-20", "ZKCR-20", "ZKCR-20", "ZKCR", "ZKR", 100.0f, 0.1f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 3,
     {VT_CAL(GenericCal_ZKCR20_Freq_Amp_PhsDeg, 0), VT_CAL(GenericCal_ZKCR20_Freq_Amp_PhsDeg, 1),
      VT_CAL(GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg, 2), VT_CAL(GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg, 3),
      VT_CAL(GenericCal_ZKCR20_Freq_Amp_PhsDeg, 4), VT_CAL(GenericCal_ZKCR20_Freq_Amp_PhsDeg, 5),
      VT_CAL(GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg, 6), VT_CAL(GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg, 7),
      VT_CAL(GenericCal_ZKCR20_KBX03_Freq_Amp_PhsDeg, 8), VT_CAL(GenericCal_ZKCR20_Freq_Amp_PhsDeg, 9)}},
    {SENSOR_KCR40H, "KCR-40H", "KCR-40H", "KCR-40H", "KC4H", "Q4H", 500.0f, 0.00001f, 1000.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 3,
     VT_CALS(GenericCal_KCR40H_Freq_Amp_PhsDeg, GenericCal_KCR40H_Freq_Amp_PhsDeg)},
    {SENSOR_KCR70H, "KCR-70H", "KCR-70H", "KCR-70H", "KC7H", "Q7H", 500.0f, 0.0001f, 1000.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 3,
     VT_CALS(GenericCal_KCR70H_K712_Freq_Amp_PhsDeg, GenericCal_KCR70H_4E_Freq_Amp_PhsDeg)},
    {SENSOR_KCR140, "KCR-140", "KCR-140", "WQS02", "BKC4", "BKC", 27.0f, 0.00001f, 10500.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 3,
     VT_CALS(GenericCal_WQS02_K712_Freq_Amp_PhsDeg, GenericCal_WQS02_4E_Freq_Amp_PhsDeg)},
    {SENSOR_FXG70, "Fluxgate FXG-70", "FXG-70", "FXG-70SL", "FXGT", "FXG", 0.07f, 0.00001f, 100.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_THREE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, false, 2,
     VT_CALS(GenericCal_FXG70_Freq_Amp_PhsDeg, GenericCal_FXG70_Freq_Amp_PhsDeg)},
    {SENSOR_FXL39, "Fluxgate FXL-39", "FXL-39", "FXL", "FXLM", "FXL", 0.025f, 0.00001f, 10.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_THREE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, false, 2,
     VT_CALS(GenericCal_FXL_Freq_Amp_PhsDeg, GenericCal_FXL_Freq_Amp_PhsDeg)},
    {SENSOR_KCR170, "KCR-170", "KCR-170", "WQS04", "B70x", "B70", 27.0f, 0.00001f, 10500.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_INTERNAL, true, 2,
     VT_CALS(GenericCal_WQS04_K712_Freq_Amp_PhsDeg, GenericCal_WQS04_K712_Freq_Amp_PhsDeg)},
    {SENSOR_WZE01, "WZE01", "WZE01", "WZE01", "UNK", "UNK", 0.0f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_INTERNAL, false, 2, VT_NO_CALS},
    {SENSOR_KX3, "KX3", "KX3", "KX3", "UNK", "UNK", 0.0f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 8, VT_NO_CALS},
    {SENSOR_KX4, "KX4", "KX4", "KX4", "UNK", "UNK", 0.0f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 16, VT_NO_CALS},
    {SENSOR_RZK1, "RZK-1", "RZK-1", "RZK-1", "UNK", "UNK", 0.1f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 4, VT_NO_CALS},
    {SENSOR_RZK3, "RZK-3", "RZK-3", "RZK-3", "UNK", "UNK", 0.0f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, true, 4, VT_NO_CALS},
    {SENSOR_CUSTOM, "CUSTOM", "CUST", "CUST", "UNK", "UNK", 0.0f, 0.00001f, 10500.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_INTERNAL, false, 3, VT_NO_CALS},
    {SENSOR_KCR145, "KCR-145", "KCR-145", "WQS06", "B145", "B45", 27.0f, 0.00001f, 10500.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_DIGITAL, RELEASE_STATE_RELEASED, true, 2,
     VT_CALS(GenericCal_WQS06_K712_Freq_Amp_PhsDeg, GenericCal_WQS02_4E_Freq_Amp_PhsDeg)},
    {SENSOR_KCR175, "KCR-175", "KCR-175", "WQS07", "B175", "B75", 27.0f, 0.00001f, 10500.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_DIGITAL, RELEASE_STATE_RELEASED, true, 2,
     VT_CALS(GenericCal_WQS07_K712_Freq_Amp_PhsDeg, GenericCal_WQS02_4E_Freq_Amp_PhsDeg)},
    {SENSOR_FXG13, "Fluxgate FXG-13S70", "FXG13S70", "FXG-13S70", "FXGT", "FXG", 0.07f, 0.00001f, 100.0f,
     SIGNALING_DIFFERENTIAL, POWER_SUPPLY_RECEIVER, SIGNAL_RANGE_10V, PIN_TYPE_DIRECT, AXIS_TYPE_THREE,
     SENSOR_COMMS_ANALOG, RELEASE_STATE_RELEASED, false, 2,
     VT_CALS(GenericCal_FXG70_Freq_Amp_PhsDeg, GenericCal_FXG70_Freq_Amp_PhsDeg)},
    {SENSOR_GFM1, "GFM-1", "GFM-1", "WQS09-A", "B145", "B45", 27.0f, 0.00001f, 10500.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_DIGITAL, RELEASE_STATE_INTERNAL, true, 2,
     VT_CALS(GenericCal_WQS09A_K712_Freq_Amp_PhsDeg, GenericCal_WQS02_4E_Freq_Amp_PhsDeg)},
    {SENSOR_NTK3000, "NTK3000", "NTK3000", "WQT02-A", "UNK", "UNK", 1.0f, 0.00001f, 50000.0f,
     SIGNALING_SINGLE_ENDED, POWER_SUPPLY_OWN, SIGNAL_RANGE_5V, PIN_TYPE_ADAPTOR_BOX, AXIS_TYPE_SINGLE,
     SENSOR_COMMS_DIGITAL, RELEASE_STATE_RELEASED, false, 2, VT_NO_CALS},
};
// clang-format on

#undef VT_CAL
#undef VT_CALS
#undef VT_NO_CALS

// When a serial holds the codes of several types, the order of the checks below decides, and the
// earliest wins.
SensorType parseSensorType(const std::string& serial) {
    // Upper-casing first makes every later match case-insensitive; all the table codes searched
    // for are upper case.
    const std::string upper = toUpper(serial);
    // right() takes the last five characters; the C flag below looks only at the first of these,
    // the fifth character from the end.
    const std::string last5 = right(upper, 5);
    // substr(0, 3) gives fewer characters for a short serial and an empty head for an empty one,
    // so the prefix rules then simply do not match.
    const std::string first3 = upper.substr(0, 3);
    // For "AMT-C1234" the last five are "C1234", so the flag is set and the AMT rule below is
    // skipped.
    const bool lastStartsWithC = !last5.empty() && last5[0] == 'C';
    auto contains = [](const std::string& text, const char* code) {
        return text.find(code) != std::string::npos;
    };
    // A row matches if either of its two codes appears anywhere in the serial, not only at its
    // start.
    auto hasCodesOf = [&](SensorType row) {
        return contains(upper, sensorArray[row].legacySensorTypeCode) ||
               contains(upper, sensorArray[row].newSensorTypeCode);
    };
    // An AMT prefix means KCR-140 unless the C flag is set; a flagged AMT serial goes on to the
    // code searches.
    if (contains(first3, "AMT") && !lastStartsWithC)
        return SENSOR_KCR140;
    // KCR-140's codes are searched before ZKCR-20's, so a serial holding codes of both gives
    // KCR-140.
    if (hasCodesOf(SENSOR_KCR140))
        return SENSOR_KCR140;
    if (hasCodesOf(SENSOR_ZKCR20))
        return SENSOR_ZKCR20;
    if (hasCodesOf(SENSOR_KCR40H))
        return SENSOR_KCR40H;
    // The COI prefix rule comes only after the codes of KCR-140, ZKCR-20 and KCR-40H have failed.
    if (contains(first3, "COI"))
        return SENSOR_KCR40H;
    if (hasCodesOf(SENSOR_KCR70H))
        return SENSOR_KCR70H;
    // A serial with KC7 but without a KCR-70H code still maps to KCR-70H when the C flag is set;
    // without the flag it falls to unknown.
    if (contains(upper, "KC7") && lastStartsWithC)
        return SENSOR_KCR70H;
    // Only five results are possible here: KCR-140, ZKCR-20, KCR-40H, KCR-70H and unknown; no
    // other table row is ever returned from a serial.
    return SENSOR_UNKNOWN;
}
