#pragma once

// Columns of a recording row that hold the GNSS settings of one satellite system each
// (GnssMetaData), in the order the loader fills them.
namespace RecordingGnssCol {
enum Column : int {
    GnssGps = 121,
    GnssBeiDou = 122,
    GnssGalileo = 123,
    GnssGlonass = 124,
    GnssSbas = 125,
    GnssQzss = 126,
};
} // namespace RecordingGnssCol
