#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Reads back an EDI file as the system's EDI writer lays it out: the text of its HEAD,
// INFO, DEFINEMEAS, HMEAS/EMEAS and SPECTRASECT blocks as it stands, and one averaged
// cross-power matrix per ">SPECTRA" block (7 channels HX HY HZ EX EY RX RY, seven rows of
// seven 13-character columns). Which triangle holds the real parts depends on the
// release that wrote the file (spectraVersion). In a file of this product a block's ROTSPEC
// (degrees) is the rotation of the MT section computed from it and is kept as rotationAngle.
class EDIParser {
public:
    EDIParser() = default;
    virtual ~EDIParser();

    // Throws VtException (file reading failed) when the file cannot be opened. A damaged
    // data line or version text ends the parse with a standard library exception.
    void parse(const std::string& path);
    void assembleCrossPowers(std::ifstream* stream);
    void checkSpectraVersion();
    // EDI row/column of a processing component (Ex Ey Hx Hy Hz Rx Ry).
    static unsigned findCorrectPos(unsigned index);

    // 0: not written by us (no product marker); 1: written before release 1.35; 2: 1.35 on.
    int spectraVersion = 0;
    std::string headText;
    std::string infoText;
    std::string defineMeasText;
    std::string measText;
    std::string spectraSectText;
    std::map<double, CrossPowerAvgOut> crossPowers;
};

bool startsWith(std::string text, std::string prefix);
// Pieces as std::getline with the delimiter gives them (no piece after a trailing one).
std::vector<std::string> split(const std::string& text, char delimiter);
// Stream extraction in the C locale; 0 when the text does not start with a number.
double strToOptFloat(const std::string& text);
uint64_t strToUInt(const std::string& text);
