/*
 * Builds in-memory calibration files for the viewer tests and writes them into test folders. polar
 * and curve make response points, tag groups them into a channel or axis, and receiverFile and
 * sensorFile wrap the tags into a whole file. write serialises the result with
 * calfix::universalBytes and returns the path it wrote.
 */
#pragma once

// Calibration files with chosen boards, bands and points for the viewer's tests.

#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <cmath>
#include <string>
#include <vector>

namespace calview {

// A point of magnitude m and phase p (degrees) at f Hz.
inline calfix::Point polar(double f, double m, double phaseDeg) {
    // Degrees to radians; the point holds real and imaginary parts, so phase 90 with m 1 gives
    // about (f, 0, 1).
    const double a = phaseDeg * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(f), static_cast<float>(m * std::cos(a)), static_cast<float>(m * std::sin(a))};
}

inline std::vector<calfix::Point> curve(double phaseDeg = 10.0) {
    // Three points from 10000 Hz down to 1 Hz, with magnitude falling from 1 to 0.5 at a single
    // phase.
    return {polar(10000.0, 1.0, phaseDeg), polar(100.0, 0.9, phaseDeg), polar(1.0, 0.5, phaseDeg)};
}

// A channel or axis with n responses of the given points on a board.
inline calfix::Tag tag(const std::string& name, const std::string& board, int responses,
                       const std::vector<calfix::Point>& points = curve()) {
    calfix::Tag t;
    t.tag = name;
    t.board = board;
    // Every response uses the same label and points; only the count varies.
    for (int r = 0; r < responses; ++r)
        t.responses.push_back({"LBL", points});
    return t;
}

inline calfix::UniversalFile receiverFile(const std::string& serial, const std::vector<calfix::Tag>& tags,
                                          uint8_t rating = 0) {
    calfix::UniversalFile u;
    u.fileType = 6;
    u.instSerial = serial;
    u.rating = rating;
    u.tags = tags;
    return u;
}

inline calfix::UniversalFile sensorFile(const std::string& serial, const std::string& sensorType,
                                        const std::vector<calfix::Tag>& axes, uint8_t rating = 0) {
    calfix::UniversalFile u;
    // Sensor files carry a fixed instrument serial and put the given serial in sensorSerial
    // instead.
    u.fileType = 5;
    u.instSerial = "900";
    u.sensorSerial = serial;
    u.sensorType = sensorType;
    u.rating = rating;
    u.tags = axes;
    return u;
}

inline std::string write(const std::string& folder, const std::string& name, const calfix::UniversalFile& u) {
    const std::string path = folder + "/" + name;
    orvtest::writeFileBytes(path, calfix::universalBytes(u));
    return path;
}

// Eight channels E1–E4 and H1–H4, all on one board with the same response count.
inline std::vector<calfix::Tag> eightChannels(const std::string& board = "KBX06-C", int responses = 2) {
    std::vector<calfix::Tag> tags;
    for (const char* t : {"E1", "E2", "E3", "E4", "H1", "H2", "H3", "H4"})
        tags.push_back(tag(t, board, responses));
    return tags;
}

} // namespace calview
