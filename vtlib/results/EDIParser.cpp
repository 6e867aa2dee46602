/*
 * Splits an EDI file into the text of its leading blocks plus a frequency-keyed map of 7×7 complex
 * cross-power matrices. parse reads line by line, switching the current block at each '>' keyword
 * and appending other lines to that block's text. At a >SPECTRA line it rewinds to that line and
 * hands the stream to assembleCrossPowers, which reads blocks until >END. checkSpectraVersion
 * inspects the HEAD text gathered so far to decide the triangle layout and the sign of the
 * imaginary parts, so HEAD must come before the first SPECTRA block.
 */
#include "vtlib/results/EDIParser.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <array>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>

namespace {

// Which block plain lines are currently being appended to.
enum class Block { Head, Info, DefineMeas, Meas, SpectraSect, Spectra };

// Columns are fixed at 13 characters, so column c starts at character 13c; column 2, for example,
// covers characters 26 to 38.
constexpr unsigned CHANNELS = 7;
constexpr size_t COLUMN_WIDTH = 13;

using RealMatrix = std::array<std::array<double, CHANNELS>, CHANNELS>;

// Seven rows of the block; false when the file ends before the last one.
bool readRows(std::istream& in, RealMatrix& e) {
    for (unsigned r = 0; r < CHANNELS; ++r) {
        std::string line;
        if (!std::getline(in, line))
            return false;
        for (unsigned c = 0; c < CHANNELS; ++c)
            e[r][c] = strToOptFloat(line.substr(c * COLUMN_WIDTH, COLUMN_WIDTH)); // short line: out_of_range
    }
    return true;
}

} // namespace

EDIParser::~EDIParser() = default;

// A text shorter than the prefix compares unequal.
bool startsWith(std::string text, std::string prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Consecutive delimiters produce empty pieces, which assembleCrossPowers skips.
std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter))
        pieces.push_back(piece);
    return pieces;
}

// The classic locale makes '.' the decimal point whatever the global locale is. Leading blanks are
// skipped and trailing text is ignored, so " 1.5E+02x" gives 150.
double strToOptFloat(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    return value;
}

uint64_t strToUInt(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    uint64_t value = 0;
    in >> value;
    return value;
}

// Maps processing order Ex Ey Hx Hy Hz Rx Ry to EDI order HX HY HZ EX EY RX RY. For example, Ex
// (0) goes to EDI row 3 and Hz (4) goes to row 2, while Rx and Ry keep 5 and 6.
unsigned EDIParser::findCorrectPos(unsigned index) {
    switch (index) {
    case 0:
        return 3;
    case 1:
        return 4;
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return index;
    }
}

void EDIParser::parse(const std::string& path) {
    // All gathered text and matrices are cleared so that one parser can be reused for another
    // file.
    headText.clear();
    infoText.clear();
    defineMeasText.clear();
    measText.clear();
    spectraSectText.clear();
    crossPowers.clear();

    std::ifstream in(path, std::ios::in);
    if (!in.is_open())
        throw VtException("Failed to read " + path, VT_LOCATION("sharedtools/EDIParser"),
                          VT_FILE_READING_FAILED);

    Block block = Block::Head;
    std::string line;
    while (true) {
        // The position before each line is kept so that a >SPECTRA line can be handed back to
        // assembleCrossPowers unread.
        const std::streampos mark = in.tellg();
        if (!std::getline(in, line))
            break;
        if (startsWith(line, ">HEAD")) {
            block = Block::Head;
        } else if (startsWith(line, ">INFO")) {
            block = Block::Info;
        } else if (startsWith(line, ">=DEFINEMEAS")) {
            block = Block::DefineMeas;
        } else if (startsWith(line, ">HMEAS") || startsWith(line, ">EMEAS")) {
            // The >HMEAS and >EMEAS keyword lines themselves are kept in measText, unlike the
            // other keyword lines.
            measText += line + "\n";
            block = Block::Meas;
        } else if (startsWith(line, ">=SPECTRASECT")) {
            block = Block::SpectraSect;
        } else if (startsWith(line, ">SPECTRA")) {
            // State flags are cleared first so the seek back to the start of the line can succeed.
            in.clear();
            in.seekg(mark);
            block = Block::Spectra;
            // assembleCrossPowers reads the >SPECTRA line again as the key line of its first
            // block.
            assembleCrossPowers(&in);
        } else {
            switch (block) {
            case Block::Head:
                headText += line + "\n";
                break;
            case Block::Info:
                infoText += line + "\n";
                break;
            case Block::DefineMeas:
                defineMeasText += line + "\n";
                break;
            case Block::Meas:
                measText += line + "\n";
                break;
            case Block::SpectraSect:
                spectraSectText += line + "\n";
                break;
            // After >END, any further unmarked line passes the rest of the stream to
            // assembleCrossPowers, and that line itself is dropped.
            case Block::Spectra:
                assembleCrossPowers(&in);
                break;
            }
        }
    }
}

void EDIParser::assembleCrossPowers(std::ifstream* stream) {
    checkSpectraVersion();
    double frequency = 0;
    uint64_t averaged = 0;
    std::string line;
    // Every line other than >END is taken as a key line of KEY=VALUE tokens and is followed by
    // seven matrix rows.
    while (std::getline(*stream, line)) {
        if (startsWith(line, ">END"))
            return;
        // The rotation is reset for each block, while frequency and averaged carry over from the
        // previous block when a block omits them.
        double rotation = 0; // degrees
        for (const std::string& token : split(line, ' ')) {
            const size_t eq = token.find('=');
            if (token.empty() || eq == std::string::npos)
                continue;
            const std::string key = token.substr(0, eq);
            if (key == "FREQ")
                frequency = strToOptFloat(token.substr(eq + 1));
            else if (key == "AVGT")
                averaged = strToUInt(token.substr(eq + 1));
            else if (key == "ROTSPEC")
                rotation = strToOptFloat(token.substr(eq + 1));
        }

        RealMatrix e{};
        if (!readRows(*stream, e)) {
            // A block cut off by the end of the file holds no matrix worth keeping.
            std::cout << "Warning: incomplete SPECTRA block at the end of the EDI file, skipped" << std::endl;
            return;
        }
        // Version 1 files keep real parts in the upper triangle and imaginary parts in the lower
        // one; the swap moves the other layout into that arrangement.
        if (spectraVersion != 1)
            for (unsigned r = 0; r < CHANNELS; ++r)
                for (unsigned c = r + 1; c < CHANNELS; ++c)
                    std::swap(e[r][c], e[c][r]);

        // In a version 2 file, if row 3 column 0 holds 0.3 and row 0 column 3 holds 0.1, the swap
        // and the sign give the pair (0.3, -0.1).
        const double sign = spectraVersion == 2 ? -1.0 : 1.0;
        CrossPowerAvgOut out{};
        out.matrix.setZero();
        // componentAt inverts findCorrectPos, mapping an EDI position back to a processing
        // component; componentAt[3] is 0 (Ex), for example.
        unsigned componentAt[CHANNELS];
        for (unsigned a = 0; a < CHANNELS; ++a)
            componentAt[findCorrectPos(a)] = a;
        for (unsigned a = 0; a < CHANNELS; ++a) {
            const unsigned p = findCorrectPos(a);
            // Diagonal entries are real auto-powers.
            out.matrix(a, a) = {e[p][p], 0.0};
        }
        for (unsigned u = 0; u < CHANNELS; ++u)
            for (unsigned v = u + 1; v < CHANNELS; ++v) {
                const std::complex<double> value(e[u][v], sign * e[v][u]);
                out.matrix(componentAt[u], componentAt[v]) = value;
                // The mirror entry is the conjugate, so the matrix stays Hermitian.
                out.matrix(componentAt[v], componentAt[u]) = std::conj(value);
            }
        out.frequency = frequency;
        // Each block counts as a single average with all of it used, and AVGT gives the number of
        // estimates.
        out.numUsed = 1;
        out.numTotal = 1;
        out.numEstimates = averaged;
        // Our writer keeps the matrix unrotated and gives in ROTSPEC the rotation its MT section
        // was computed at; what another program means by it is not known, so its spectra stay unrotated.
        if (spectraVersion != 0 && std::isfinite(rotation))
            out.rotationAngle = degreeToRadians(rotation);
        if (!std::isfinite(frequency)) { // a NaN key would break the map's ordering
            std::cout << "Warning: SPECTRA block without a usable frequency in the EDI file, skipped"
                      << std::endl;
            continue;
        }
        // A repeated frequency overwrites the earlier block.
        crossPowers[frequency] = out;
    }
}

void EDIParser::checkSpectraVersion() {
    if (headText.empty()) {
        std::cout << "Warning: Trying to check version on un-initialized EDI parser" << std::endl;
        return;
    }
    // Without the product marker, spectraVersion keeps its current value, which is 0 for a new
    // parser.
    if (headText.find("Orvanta") == std::string::npos)
        return;
    const size_t tag = headText.find("PROGVERS");
    const size_t open = headText.find('"', tag); // npos when the tag is missing: substr throws
    const size_t close = headText.find('"', open + 1);
    // quoted starts at the opening quote. For PROGVERS="v1.34" it holds "v1.34 with the leading
    // quote, the major version is 1 and the minor is 34, so the version is 1. For "v1.35" or
    // "v2.0" the version is 2.
    const std::string quoted = headText.substr(open, close == std::string::npos ? close : close - open);

    const size_t v = quoted.find('v');
    const int major = std::stoi(quoted.substr(v == std::string::npos ? 0 : v + 1, 1));
    if (major > 1) {
        spectraVersion = 2;
        return;
    }
    const size_t dot = quoted.find('.');
    const int minor = std::stoi(quoted.substr(dot == std::string::npos ? 0 : dot + 1, 2));
    spectraVersion = minor < 35 ? 1 : 2;
}
