#pragma once

// Receiver metadata documents of older format versions, reshaped from a synthetic
// recording's current document so a test states what each old version looked like:
//
//     orvtest::SyntheticRecording rec(tmp.path());
//     rec.panelId = 6;
//     rec.addStandardMTChannels();
//     rec.recmetaVersion = 1;
//     rec.editRecmeta = [](nlohmann::json& j) { orvtest::makeLegacyRecmeta(j, 1); };
//     rec.write();
//
// Version by version (each applies to every version at or below it):
//   <= 9  per-channel layout keys "%1_Type", "%1_Type_Name", "%1_Serial", "Pot_Dist_%1_Pos/Neg";
//         no "polInv" in the channel entries (the layout keeps "%1_PolInv")
//   <= 4  no "channel_map" (the front panel "panelid" implies it)
//   <= 3  one "samplingRate" at the top, no "sampleRate" in entries, "chconfig" version 4
//   <= 1  "Ex"/"Ey" electric tags, compass-named electrode keys, no layout "version"
//   the "version" key itself is set to `version`.

#include <nlohmann/json.hpp>

namespace orvtest {

void makeLegacyRecmeta(nlohmann::json& document, int version);

} // namespace orvtest
