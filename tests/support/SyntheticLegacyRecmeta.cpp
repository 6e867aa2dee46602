/*
 * Reshapes a current receiver metadata document in place into an older format version. Each step
 * runs when the requested version is at or below its threshold, so a lower version gets every step
 * above it as well, in order from newest to oldest.
 */
#include "support/SyntheticLegacyRecmeta.h"

#include <string>

namespace orvtest {

void makeLegacyRecmeta(nlohmann::json& j, int version) {
    j["version"] = version;
    nlohmann::json& layout = j["layout"];
    nlohmann::json& chans = j["chconfig"]["chans"];
    // Electric entries copy their lengths into Pot_Dist keys and magnetic entries copy their
    // sensor fields into tag-prefixed layout keys. Then polInv is dropped from every entry, and
    // the layout's tag_PolInv keys stay as they are.
    if (version <= 9) {
        for (auto& e : chans) {
            const std::string tag = e.value("tag", "");
            if (e.value("ty", "") == "E") {
                layout["Pot_Dist_" + tag + "_Pos"] = e.value("length1", 0.0);
                layout["Pot_Dist_" + tag + "_Neg"] = e.value("length2", 0.0);
            } else if (e.value("ty", "") == "M") {
                layout[tag + "_Type"] = e.value("type", 0);
                layout[tag + "_Type_Name"] = e.value("type_name", "");
                layout[tag + "_Serial"] = e.value("serial", 0);
            }
            e.erase("polInv");
        }
    }
    if (version <= 4)
        j.erase("channel_map");
    if (version <= 3) {
        // The last sampleRate found wins, and an entry without one keeps the previous value. With
        // no entries, the top-level samplingRate is 0.
        int rate = 0;
        for (auto& e : chans) {
            rate = e.value("sampleRate", rate);
            e.erase("sampleRate");
        }
        j["samplingRate"] = rate;
        j["chconfig"]["version"] = 4;
    }
    // This runs after the version 9 step so the Pot_Dist_E1_Pos style keys it made exist to be
    // renamed, for example to Pot_Dist_Ex_Pos. Tags other than E1 and E2 keep their names.
    if (version <= 1) {
        layout.erase("version");
        for (const char* key : {"Pot_Dist_N", "Pot_Dist_S", "Pot_Dist_E", "Pot_Dist_W", "Measured_Pot_Resist_N",
                                "Measured_Pot_Resist_S", "Measured_Pot_Resist_E", "Measured_Pot_Resist_W"})
            layout[key] = 50.0;
        for (auto& e : chans) {
            if (e.value("ty", "") != "E")
                continue;
            const std::string tag = e.value("tag", "");
            const std::string old = tag == "E1" ? "Ex" : tag == "E2" ? "Ey" : tag;
            e["tag"] = old;
            for (const char* suffix : {"_Pos", "_Neg"}) {
                auto it = layout.find("Pot_Dist_" + tag + suffix);
                if (it != layout.end()) {
                    layout["Pot_Dist_" + old + suffix] = *it;
                    layout.erase(it);
                }
            }
            if (layout.contains(tag + "_PolInv")) {
                layout[old + "_PolInv"] = layout[tag + "_PolInv"];
                layout.erase(tag + "_PolInv");
            }
        }
    }
}

} // namespace orvtest
