#pragma once

#include <string>

class UniversalCalReader;

// Writes one calibration file as JSON: a header object of its identification tags, then
// every axis or channel with every response as parallel arrays of frequency (Hz),
// magnitude and phase (degrees).
class CalibrationExporter {
public:
    CalibrationExporter(const std::string& calibrationFile, const std::string& outputFolder,
                        const std::string& programVersion);

    // Writes outputFolder/<calibration file name>.json and returns that path. Throws
    // VtException when the calibration cannot be read or the output cannot be written.
    std::string startExporting();
    // The "cal_data" member, from its line to the closing bracket and its newline.
    std::string getCalData(UniversalCalReader* reader);

private:
    std::string calibrationFile;
    std::string outputFolder;
    std::string programVersion;
};
