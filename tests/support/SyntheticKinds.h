#pragma once

// The recording kinds the library tells apart, made from a plain synthetic recording: the
// metadata that makes the loaders read it as CSAMT, TDEM or a transmitter (JEX) recording.

#include "support/SyntheticRecording.h"

namespace orvtest {

inline void makeCsamt(SyntheticRecording& r) {
    r.surveyTechnique = 2;
    r.editRecmeta = [](nlohmann::json& j) { j["layout"]["csamt_layout"] = {{"line_idx", 1}}; };
}

inline void makeTdem(SyntheticRecording& r) {
    r.surveyTechnique = 3;
    r.editRecmeta = [](nlohmann::json& j) {
        j["layout"]["tdem_layout"] = {{"version", 1}, {"tx_loop_width_m", 50.0}, {"tx_loop_len_m", 60.0}};
    };
}

// Replaces nothing: call it on a recording without channels; it gets the one current channel C1.
inline void makeJex(SyntheticRecording& r) {
    r.receiverModel = "JEX01";
    r.surveyTechnique = 2;
    r.addChannel(0, "C1");
    r.editRecmeta = [](nlohmann::json& j) {
        j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
        j["jexconfig"] = {{"version", 2}, {"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}};
    };
}

} // namespace orvtest
