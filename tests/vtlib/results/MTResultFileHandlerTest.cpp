/*
 * Tests the MT result file handler: round-trips of saved cross-power averages, refused and legacy
 * versions, MT parameters and signal summaries derived from stored averages, the 65535-frequency
 * limit, damaged input, failed saves and CSV export. The helpers build raw headers and legacy
 * records byte by byte, so the tests can write files the handler did not produce. captured()
 * returns what a call printed to stdout, so warnings can be compared word for word. Each test
 * works in its own TempDir. The expected sizes assume a 512-byte header, 1020-byte records in the
 * current format and 512-byte legacy records.
 */
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTCoherence.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/MTResultFileHandler.h"
#include "vtlib/results/MTResultLegacyContentReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Bytes = std::vector<char>;

// Reads the whole file as raw bytes, so tests can compare two files byte for byte.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates before writing, so each loop pass fully replaces the file left by the one before.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies the value's bytes in host byte order with no bounds check, so offset plus sizeof(T) must
// stay within the buffer; put<uint16_t>(b, 320, 3) fills bytes 320 and 321 only.
template <class T> void put(Bytes& b, size_t offset, T value) {
    std::memcpy(b.data() + offset, &value, sizeof value);
}

// A header of the given version, laid out by offsets: type, version, count, combined.
Bytes header(uint8_t version, uint16_t records, uint16_t combined = 1) {
    // Every byte not set here stays zero. The first test compares a fresh handler's header with
    // header(6, 0) over all 512 bytes, so these values must match the handler's defaults.
    Bytes b(512, 0);
    b[0] = 12;
    b[1] = char(version);
    put(b, 320, records);
    put<int16_t>(b, 422, -1);
    b[424] = 1;
    put<int16_t>(b, 425, -1);
    put(b, 427, combined);
    return b;
}

// A legacy record whose double at each offset o (from 8 on) is base + o, so that every
// field shows where it was read from.
Bytes legacyRecord(double frequency, double base) {
    // The loop writes 36 doubles at offsets 8 through 288, leaving bytes 296 to 511 zero; with
    // base 3000 the double at offset 96 reads 3096.
    Bytes b(512, 0);
    put(b, 0, frequency);
    for (size_t o = 8; o < 296; o += 8)
        put(b, o, base + double(o));
    return b;
}

// Element (3, 4) holds a negative zero and the smallest subnormal, which a lossy round trip could
// change without == noticing. numEstimates joins two 32-bit draws so its high half is also
// exercised.
CrossPowerAvgOut randomAverage(std::mt19937& random, double frequency) {
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    CrossPowerAvgOut a;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            a.matrix(r, c) = {u(random) * 1e-6, u(random)};
    a.matrix(3, 4) = {-0.0, std::numeric_limits<double>::denorm_min()};
    a.frequency = frequency;
    a.numUsed = uint32_t(random());
    a.numTotal = uint32_t(random());
    a.numEstimates = (uint64_t(random()) << 32) | random();
    a.windowsAveraged = a.numEstimates + random();
    a.rotationAngle = u(random) * 1e-3;
    return a;
}

// Doubles are compared with memcmp, so -0.0 differs from 0.0. This relies on the 49 complex
// entries of the matrix being stored contiguously.
bool bitEqual(const CrossPowerAvgOut& a, const CrossPowerAvgOut& b) {
    return std::memcmp(a.matrix.data(), b.matrix.data(), sizeof(std::complex<double>) * 49) == 0 &&
           std::memcmp(&a.frequency, &b.frequency, 8) == 0 && a.numUsed == b.numUsed &&
           a.numTotal == b.numTotal && a.numEstimates == b.numEstimates &&
           a.windowsAveraged == b.windowsAveraged && std::memcmp(&a.rotationAngle, &b.rotationAngle, 8) == 0;
}

// Relies on googletest's internal stdout capture; whatever call prints between the two calls is
// returned as one string.
std::string captured(std::function<void()> call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// Frequencies that are not exact in binary, such as 1/3, check that map keys come back bit-exact.
TEST(MTResultFileHandler, SaveThenLoadIsBitExact) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("plot_cache_3.bin");
    std::mt19937 random(7);
    MTResultFileHandler out;
    for (double f : {0.001, 0.5, 1.0 / 3, 7.5, 10240.0})
        out.results[f] = randomAverage(random, f);
    out.text1 = "site A";
    out.text2 = std::string(249, 'b');
    out.text3 = "ohne \xC3\xA4nderung";
    out.carriedInt = -17;
    out.carriedShort1 = 12;
    out.carriedByte = -3;
    out.carriedShort2 = 0;
    // The loaded handler is expected to report version 6 and combined 1 even though neither was
    // set on out.
    ASSERT_TRUE(out.save(path));
    // The header plus five records: 512 + 5 * 1020 = 5612 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 512u + 5 * 1020u);
    // A successful save leaves no temporary file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    MTResultFileHandler in(path);
    EXPECT_EQ(in.path, path);
    EXPECT_EQ(in.version, 6);
    EXPECT_EQ(in.numRecords, 5);
    EXPECT_EQ(in.text1, out.text1);
    EXPECT_EQ(in.text2, out.text2);
    EXPECT_EQ(in.text3, out.text3);
    EXPECT_EQ(in.carriedInt, -17);
    EXPECT_EQ(in.carriedShort1, 12);
    EXPECT_EQ(in.carriedByte, -3);
    EXPECT_EQ(in.carriedShort2, 0);
    EXPECT_EQ(in.combined, 1);
    ASSERT_EQ(in.results.size(), out.results.size());
    for (const auto& entry : out.results)
        EXPECT_TRUE(bitEqual(in.results.at(entry.first), entry.second)) << entry.first;

    // Saving what was loaded writes the same bytes; the defaults of a new handler are as stored.
    const Bytes first = readBytes(path);
    // A second save of the loaded data must reproduce the first file exactly, which also covers
    // the text and carried fields.
    ASSERT_TRUE(in.save(tmp.file("again.bin")));
    EXPECT_EQ(readBytes(tmp.file("again.bin")), first);
    const MTResultHeader fresh = MTResultFileHandler().populateHeaderData();
    const Bytes defaults = header(6, 0);
    EXPECT_EQ(std::memcmp(&fresh, defaults.data(), 512), 0);
}

// Covers unsupported versions, an empty file, empty paths, a missing file and an overlong text
// field.
TEST(MTResultFileHandler, VersionsAndEmptyFiles) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("plot.bin");
    std::mt19937 random(3);
    MTResultFileHandler handler;
    handler.results[2.0] = randomAverage(random, 2.0);
    // The result at 2 Hz is kept so the test can show that a refused load leaves the handler's
    // results untouched.
    const CrossPowerAvgOut kept = handler.results[2.0];

    for (uint8_t version : {4, 7, 255}) {
        Bytes file = header(version, 1);
        file.resize(512 + 1020);
        writeBytes(path, file);
        EXPECT_EQ(captured([&] { EXPECT_FALSE(handler.load(path)); }),
                  "Warning: Not supported MTResultFile version " + std::to_string(version) + "\n");
        // The version is still read from the refused file, while the results stay unchanged and no
        // path is recorded.
        EXPECT_EQ(handler.version, version);
        ASSERT_EQ(handler.results.size(), 1u);
        EXPECT_TRUE(bitEqual(handler.results.at(2.0), kept));
        EXPECT_TRUE(handler.path.empty());
    }

    // Version 5, before the count of a robust filter's trimming, has the same layout.
    writeBytes(path, header(5, 0));
    // A readable header with a count of zero loads successfully, but with a warning, and clears
    // the earlier results.
    EXPECT_EQ(captured([&] { EXPECT_TRUE(handler.load(path)); }), "Warning: empty MT Result file loaded.\n");
    EXPECT_EQ(handler.version, 5);
    EXPECT_TRUE(handler.results.empty());
    // Saving nothing fails before any path is checked.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(handler.save("")); }),
              "Error: no data in MTResultFileHandler, nothing to save.\n");
    EXPECT_EQ(captured([&] { EXPECT_FALSE(MTResultFileHandler().load("")); }),
              "Error: Empty path, cannot load MTResult file.\n");
    // An empty path returns false with a message, but a path to a missing file throws.
    EXPECT_THROW(MTResultFileHandler().load(tmp.file("missing.bin")), VtException);

    // A text too long for its field is cut, with the library's message.
    MTResultFileHandler longText;
    longText.text1 = std::string(64, 'x');
    MTResultHeader h;
    // 64 characters go into a field that holds 63 plus the terminator, so the last one is dropped.
    EXPECT_EQ(captured([&] { h = longText.populateHeaderData(); }),
              "Input string exceed 63 char, truncated.\n");
    EXPECT_EQ(std::string(h.text1), std::string(63, 'x'));
}

// Versions 0 to 3 use 512-byte records. They land in legacy content, not in results, but
// getMTResult and getMTResults still read them.
TEST(MTResultFileHandler, LegacyVersionsAreReadAsResults) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("old.bin");
    for (uint8_t version : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(version));
        Bytes file = header(version, 3);
        // Two of the three records share 10 Hz, so the file holds duplicate frequencies.
        for (const Bytes& r : {legacyRecord(10, 1000), legacyRecord(20, 2000), legacyRecord(10, 3000)})
            file.insert(file.end(), r.begin(), r.end());
        writeBytes(path, file);

        MTResultFileHandler handler;
        ASSERT_TRUE(handler.load(path));
        EXPECT_TRUE(handler.results.empty());
        const auto all = handler.getMTResults();
        // The duplicate 10 Hz record collapses into one entry, leaving 10 Hz and 20 Hz.
        ASSERT_EQ(all.size(), 2u);
        const MTOutParams p = handler.getMTResult(10); // the later record of 10 Hz
        const TensorResults& t = p.tensor;
        // b is the base of the third record, which shows that the later duplicate replaces the
        // earlier one.
        const double b = 3000;
        const struct {
            const char* name;
            double got;
            size_t offset;
        } fields[] = {
            {"rhoXY", t.rhoXY, 8},
            {"varRhoXY", t.varRhoXY, 16},
            {"phsXY", t.phsXY, 24},
            {"varPhsXY", t.varPhsXY, 32},
            {"rhoYX", t.rhoYX, 40},
            {"varRhoYX", t.varRhoYX, 48},
            {"phsYX", t.phsYX, 56},
            {"varPhsYX", t.varPhsYX, 64},
            {"zxx.re", t.zxx.real(), 72},
            {"zxx.im", t.zxx.imag(), 80},
            {"varZxx", t.varZxx, 88},
            {"zxy.re", t.zxy.real(), 96},
            {"varZxy", t.varZxy, 112},
            {"zyx.im", t.zyx.imag(), 128},
            {"varZyx", t.varZyx, 136},
            {"zyy.re", t.zyy.real(), 144},
            {"varZyy", t.varZyy, 160},
            {"zStrike", p.zStrike, 168},
            {"zSkew", p.zSkew, 176},
            {"zEllipticity", p.zEllipticity, 184},
            {"tipper magnitude", p.tipper.magnitude, 192},
            {"tipper phase", p.tipper.phase, 208},
            {"tipper strike", p.tipper.strike, 224},
            {"tipper skew", p.tipper.skew, 232},
            {"tipper ellipticity", p.tipper.ellipticity, 240},
            {"tzx.re", p.tipper.tzx.real(), 248},
            {"tzx.im", p.tipper.tzx.imag(), 256},
            {"tzy.re", p.tipper.tzy.real(), 264},
            {"tzy.im", p.tipper.tzy.imag(), 272},
        };
        // Each value equals base plus its offset; with base 3000, rhoXY is 3008 because it is read
        // at offset 8.
        for (const auto& f : fields)
            EXPECT_EQ(f.got, b + double(f.offset)) << f.name;
        // Quantities the legacy layout does not supply come back as NaN rather than zero.
        for (double missing : {t.rhoXX, t.phsXX, t.rhoYY, t.phsYY, p.varRhoXX, p.varPhsXX, p.varRhoYY,
                               p.varPhsYY, t.yxx.real(), t.yyy.real()})
            EXPECT_TRUE(std::isnan(missing));
        EXPECT_EQ(t.yxy.imag(), 0.0);
        EXPECT_EQ(p.rotationAngle, 0.0);
        EXPECT_FALSE(p.enabled);
        EXPECT_TRUE(std::isnan(handler.getMTResult(30).tensor.rhoXY)) << "a frequency the file lacks";

        // The two values after the tipper, which MTOutParams has no place for.
        const MTResultLegacyContentReader reader(path, 3);
        EXPECT_EQ(reader.tipperExtras.at(10), (std::array<double, 2>{b + 280, b + 288}));
        EXPECT_EQ(reader.tipperExtras.at(20), (std::array<double, 2>{2280, 2288}));
    }
    // An empty path or a zero count yields no results.
    EXPECT_TRUE(MTResultLegacyContentReader("", 3).results.empty());
    EXPECT_TRUE(MTResultLegacyContentReader(path, 0).results.empty());
}

// For a legacy file, saving depends on the header's combined field: 0 refuses the save, 1 rewrites
// the file in the current format.
TEST(MTResultFileHandler, LegacyFilesAreReadOnlyUnlessCombined) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("old.bin");
    std::mt19937 random(5);
    for (uint16_t combined : {0, 1}) {
        SCOPED_TRACE(combined);
        Bytes file = header(2, 1, combined);
        const Bytes r = legacyRecord(10, 1000);
        file.insert(file.end(), r.begin(), r.end());
        writeBytes(path, file);

        MTResultFileHandler handler(path);
        // rhoXY is read at offset 8 of a record with base 1000, giving 1008.
        EXPECT_EQ(handler.getMTResult(10).tensor.rhoXY, 1008);
        SignalOut none;
        // With results empty, signal lookup misses the frequency entirely.
        EXPECT_EQ(captured([&] { none = handler.getSignalResult(10); }),
                  "Warning: frequency not found in MTResultFileHandler::getSignalOut\n");
        EXPECT_TRUE(none.amplitudes.empty());
        // Loaded legacy content alone does not count as data to save.
        EXPECT_EQ(captured([&] { EXPECT_FALSE(handler.save("")); }),
                  "Error: no data in MTResultFileHandler, nothing to save.\n");

        handler.results[10] = randomAverage(random, 10);
        // Once results hold the frequency, the handler still reports that a legacy file carries no
        // signal content.
        EXPECT_EQ(captured([&] { none = handler.getSignalResult(10); }),
                  "Warning: no signal content saved for legacy MT result file\n");
        if (combined == 0) {
            EXPECT_EQ(captured([&] { EXPECT_FALSE(handler.save("")); }),
                      "Error: legacy UNCOMBINED is read-only, cannot save.\n");
            // The refused save leaves the original file byte-identical.
            EXPECT_EQ(readBytes(path), file);
        } else {
            // An empty path saves to the path the handler was loaded from, and the file is then
            // reread at the current version.
            EXPECT_TRUE(handler.save(""));
            EXPECT_EQ(MTResultFileHandler(path).version, MTResultHeader::CURRENT_VERSION);
        }
    }
}

// An averaged matrix of a 2D earth: Ex = a Hy, Ey = b Hx with Hx, Hy independent of unit
// power, Rx and Ry copies of Hx and Hy, a little noise on every channel.
MatrixMT twoDimensional(std::complex<double> a, std::complex<double> b) {
    // Rows are channels and columns the two independent sources, so S = t t^H is the ideal
    // cross-power. With a = 30 + 10i, S(Ex, Ex) = |a|^2 = 1000.
    Eigen::Matrix<std::complex<double>, 7, 2> t = Eigen::Matrix<std::complex<double>, 7, 2>::Zero();
    t(Ex, 1) = a;
    t(Ey, 0) = b;
    t(Hx, 0) = t(Rx, 0) = 1;
    t(Hy, 1) = t(Ry, 1) = 1;
    MatrixMT s = t * t.adjoint();
    // The 1e-6 on the diagonal is the noise floor. It gives Hz, which has no source, a power of
    // 1e-6.
    for (int i = 0; i < 7; ++i)
        s(i, i) += 1e-6;
    return s;
}

// Checks impedances, errors and signal summaries computed from stored averages, including
// rotation, an average with no records used, and exact-key lookup.
TEST(MTResultFileHandler, ResultsAndSignalsFromStoredAverages) {
    const std::complex<double> a(30, 10), b(-4, -8);
    MTResultFileHandler handler;
    CrossPowerAvgOut plain;
    plain.matrix = twoDimensional(a, b);
    plain.frequency = 4;
    plain.numUsed = 20;
    handler.results[4] = plain;
    CrossPowerAvgOut turned = plain;
    turned.frequency = 8;
    turned.rotationAngle = M_PI / 2; // stored in radians
    handler.results[8] = turned;
    CrossPowerAvgOut unused = plain;
    unused.frequency = 16;
    unused.numUsed = 0;
    handler.results[16] = unused;

    const MTOutParams p = handler.getMTResult(4);
    EXPECT_NEAR(std::abs(p.tensor.zxy), std::abs(a), 1e-3);
    EXPECT_NEAR(std::abs(p.tensor.zyx), std::abs(b), 1e-3);
    // With |a|^2 = 1000 and |b|^2 = 80, the expected resistivity ratio is 12.5.
    EXPECT_NEAR(p.tensor.rhoXY / p.tensor.rhoYX, std::norm(a) / std::norm(b), 1e-3);
    // A quarter turn swaps the off-diagonal moduli.
    const MTOutParams q = handler.getMTResult(8);
    EXPECT_NEAR(std::abs(q.tensor.zxy), std::abs(b), 1e-3);
    EXPECT_NEAR(std::abs(q.tensor.zyx), std::abs(a), 1e-3);
    // An average with numUsed 0 gives NaN parameters, yet getMTResults still lists its frequency.
    EXPECT_TRUE(std::isnan(handler.getMTResult(16).tensor.rhoXY));
    EXPECT_EQ(handler.getMTResults().size(), 3u);

    // The errors rest on the windows averaged, made independent by their overlap; not on the
    // records (20 here).
    handler.results[4].numEstimates = 300;
    // Inflation 3 at 4 Hz divides the 300 windows into 300 / 3 = 100 independent estimates, the
    // count passed to the reference computation.
    handler.overlapInflations = {{4.0, 3.0}};
    MTOutParams expected;
    ComputeMtParamsFromXpower(4, PROC_CHAN_LOCAL, plain.matrix, 100, MT_ROTATION_NONE, 0, expected);
    EXPECT_DOUBLE_EQ(handler.getMTResult(4).tensor.varZxy, expected.tensor.varZxy);
    EXPECT_DOUBLE_EQ(handler.getMTResults().at(4).tensor.varPhsYX, expected.tensor.varPhsYX);
    // The 8 Hz entry was copied from plain before numEstimates was set on the 4 Hz entry, so it
    // keeps plain's count, and the test expects a NaN error.
    EXPECT_TRUE(std::isnan(handler.getMTResult(8).tensor.varZxy)) << "no window, no error";

    // A frequency one bit away is not the stored one.
    MTOutParams missing;
    // Lookup uses the exact double key. The message prints the missed frequency with 17
    // significant digits.
    EXPECT_EQ(captured([&] { missing = handler.getMTResult(std::nextafter(4.0, 5.0)); }),
              "Warning: Can not find freq 4.0000000000000009 in MTResultFileHandler::getMTResult\n");
    EXPECT_TRUE(std::isnan(missing.tensor.rhoXY));

    // Amplitudes are square roots of the diagonal: Ex gives sqrt(1000 + 1e-6) and Hz gives
    // sqrt(1e-6) = 1e-3.
    const SignalOut s = handler.getSignalResult(4);
    ASSERT_EQ(s.amplitudes.size(), 7u);
    EXPECT_NEAR(s.amplitudes[Ex], std::sqrt(std::norm(a) + 1e-6), 1e-12);
    EXPECT_NEAR(s.amplitudes[Hz], 1e-3, 1e-15);
    // Coherences are a flattened 7 by 7 grid at index i + 7 * j. Rx copies Hx, so their coherence
    // is near 1, while Hx and Hy are independent, so theirs is near 0.
    EXPECT_NEAR(s.coherences[Hx + 7 * Rx], 1.0, 1e-5);
    EXPECT_NEAR(s.coherences[Hx + 7 * Hy], 0.0, 1e-9);
    const double predicted[4] = {MTCoherence::predictedElectricCoh(plain.matrix, Ex),
                                 MTCoherence::predictedElectricCoh(plain.matrix, Ey),
                                 MTCoherence::predictedMagneticCoh(plain.matrix, Hx),
                                 MTCoherence::predictedMagneticCoh(plain.matrix, Hy)};
    // Entries 49 to 52 hold the predicted coherences of Ex, Ey, Hx and Hy, compared exactly
    // because the handler must call the same functions on the same matrix.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.coherences[49 + k], predicted[k]) << k;
    // An unused average yields zero amplitudes, not NaN.
    EXPECT_EQ(handler.getSignalResult(16).amplitudes, std::vector<double>(7, 0.0));
}

// The header's count is 16 bits wide, as header() writes it with uint16_t, so at most 65535
// records fit.
TEST(MTResultFileHandler, MoreThan65535FrequenciesAreCut) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("big.bin");
    MTResultFileHandler handler;
    CrossPowerAvgOut a;
    for (int k = 0; k < 65536; ++k) {
        // Keys run from 1 to 65536, so after the cut the largest key left is 65535.
        a.frequency = 1.0 + k;
        handler.results[a.frequency] = a;
    }
    EXPECT_EQ(
        captured([&] { EXPECT_TRUE(handler.save(path)); }),
        "Warning: MT Processing results contain 65536 frequencies. Only the first 65535 frequencies will be "
        "written in MT Result file\n");
    EXPECT_EQ(std::filesystem::file_size(path), 512u + 65535u * 1020u);
    MTResultFileHandler back(path);
    EXPECT_EQ(back.results.size(), 65535u);
    EXPECT_EQ(back.results.rbegin()->first, 65535.0);
}

// Truncated, overcounted and randomly corrupted files must be refused or read without crashing.
TEST(MTResultFileHandler, DamagedFilesNeverCrash) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("plot.bin");
    std::mt19937 random(11);
    MTResultFileHandler out;
    for (double f : {1.0, 2.0, 3.0})
        out.results[f] = randomAverage(random, f);
    ASSERT_TRUE(out.save(path));
    const Bytes good = readBytes(path);

    for (size_t keep :
         {size_t(0), size_t(300), size_t(511), size_t(512), size_t(512 + 1019), size_t(512 + 2 * 1020 + 7)}) {
        SCOPED_TRACE(keep);
        writeBytes(path, Bytes(good.begin(), good.begin() + std::ptrdiff_t(keep)));
        MTResultFileHandler in;
        EXPECT_EQ(captured([&] { EXPECT_FALSE(in.load(path)); }),
                  "File " + path + " corrupted: unexpected end of file.\n");
        // Records read before the cut stay loaded: 512 + 2 * 1020 + 7 bytes keeps (2047 + 7 - 7) /
        // 1020 = 2 records, and 511 bytes keeps none.
        EXPECT_EQ(in.results.size(), keep < 512 ? 0u : (keep - 512) / 1020);
        EXPECT_TRUE(in.path.empty());
    }
    // The largest count over a short file, in both formats.
    for (uint8_t version : {5, 3}) {
        Bytes lying = good;
        lying[1] = char(version);
        // A count of 65535 over a file that holds three current records, read as version 5 or as
        // legacy version 3.
        put<uint16_t>(lying, 320, 65535);
        writeBytes(path, lying);
        MTResultFileHandler in;
        testing::internal::CaptureStdout();
        in.load(path);
        const auto results = in.getMTResults();
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_NE(text.find("corrupted: unexpected end of file."), std::string::npos) << text;
        // The good file has 3060 bytes after its header: at most 3 results as 1020-byte records,
        // or 3060 / 512 = 5 as legacy records.
        EXPECT_LE(results.size(), (good.size() - 512) / (version == 5 ? 1020 : 512));
    }
    // Random corruption of the header and records: a result or a refusal.
    for (int trial = 0; trial < 100; ++trial) {
        Bytes bad = good;
        for (int n = 0; n < 4; ++n)
            bad[random() % 600] = char(random());
        writeBytes(path, bad);
        MTResultFileHandler in;
        testing::internal::CaptureStdout();
        try {
            if (in.load(path))
                in.getMTResults();
        } catch (const VtException&) {
        }
        testing::internal::GetCapturedStdout();
    }
}

// Runs call with the process's file-size limit set to `bytes`, so that a write past it
// fails as on a full disk.
template <class F> void withFileSizeLimit(rlim_t bytes, F&& call) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    try {
        call();
    } catch (...) {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// A save that fails partway must leave the existing file as it was and remove its temporary file.
TEST(MTResultFileHandler, FailedSaveKeepsTheOldFile) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("plot.bin");
    std::mt19937 random(13);
    MTResultFileHandler handler;
    handler.results[1.0] = randomAverage(random, 1.0);
    ASSERT_TRUE(handler.save(path));
    const Bytes before = readBytes(path);

    // The disk fills up in the middle of the records.
    for (int k = 2; k < 40; ++k)
        handler.results[k] = randomAverage(random, k);
    // The first file is 512 + 1020 = 1532 bytes. 39 records need 40292 bytes, so the write stops
    // after about (8000 - 512) / 1020 = 7 records.
    withFileSizeLimit(8000, [&] { EXPECT_THROW(handler.save(path), VtException); });
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The temporary file cannot be made at all.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_THROW(handler.save(path), VtException);
    EXPECT_EQ(readBytes(path), before);
}

// Tests CSV export across phase units, frequency bounds and the optional tipper columns, checking
// cell text and number formatting.
TEST(MTResultFileHandler, CsvExport) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("site.csv");
    std::map<double, MTOutParams> results;
    for (double f : {0.0, 0.5, 2.0, 8.0}) {
        MTOutParams p;
        p.tensor.rhoXY = 100 * f + 1.0 / 3;
        p.tensor.phsXY = M_PI / 4;
        p.tensor.varPhsXY = 0.01;
        p.tensor.zxy = {3, 4};
        p.tensor.varZxy = 0.5;
        p.tipper.tzx = {0, -2};
        p.tipper.magnitude = -0.5;
        p.tipper.phase = -M_PI / 2;
        results[f] = p;
    }
    auto lines = [&] {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    // Counts separators. Every line ends with ';', so the count equals the number of cells.
    auto fields = [](const std::string& line) { return std::count(line.begin(), line.end(), ';'); };

    const struct {
        PhaseUnit unit;
        double low, high;
        bool tipper;
        std::vector<double> frequencies;
    } cases[] = {
        {Degrees, 0, 0, false, {0.5, 2, 8}}, {Radians, 0, 0, true, {0.5, 2, 8}},
        {Degrees, 2, 0, true, {2, 8}},       {Degrees, 0, 2, false, {0.5, 2}},
        {Radians, 2, 2, false, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << " " << c.low << "-" << c.high << " " << c.tipper);
        ASSERT_TRUE(MTResultFileHandler::saveToCsv(path, results, c.unit, c.low, c.high, c.tipper));
        const auto got = lines();
        ASSERT_EQ(got.size(), c.frequencies.size() + 1);
        const std::string u = c.unit == Radians ? "Radians" : "Degrees";
        EXPECT_EQ(got[0].rfind(
                      "Frequency [Hz];Magnitude RHO XY [Ohm.m];Magnitude RHO YX [Ohm.m];Phase RHO XY [", 0),
                  0u);
        EXPECT_NE(got[0].find("Phase RHO XY [" + u + "];"), std::string::npos);
        for (const auto& line : got) {
            // 13 cells without the tipper and 19 with it, on the header line and on every row
            // alike.
            EXPECT_EQ(fields(line), c.tipper ? 19 : 13) << line;
            EXPECT_EQ(line.back(), ';');
        }
        for (size_t k = 0; k < c.frequencies.size(); ++k) {
            std::istringstream row(got[k + 1]);
            std::vector<std::string> v;
            for (std::string cell; std::getline(row, cell, ';');)
                v.push_back(cell);
            EXPECT_EQ(std::stod(v[0]), c.frequencies[k]);
            // 100 * 2 + 1/3 printed with 16 significant digits gives 200.3333333333333.
            EXPECT_EQ(v[1], c.frequencies[k] == 2 ? "200.3333333333333" : v[1]) << "16 significant digits";
            EXPECT_EQ(v[2], "") << "a field without a value is empty";
            EXPECT_NEAR(std::stod(v[3]), c.unit == Radians ? M_PI / 4 : 45.0, 1e-12);
            // 0.01 square radians: a standard deviation of 0.1 rad, 18 / pi degrees.
            EXPECT_NEAR(std::stod(v[7]), c.unit == Radians ? 0.01 : std::pow(18 / M_PI, 2), 1e-12);
            // |3 + 4i| = 5, and its variance 0.5 is written halved as 0.25.
            EXPECT_EQ(v[9], "5");
            EXPECT_EQ(v[11], "0.25") << "|Z| carries half the variance of the complex impedance";
            if (c.tipper) {
                // |tzx| = |-2i| = 2. The magnitude set to -0.5 is expected as 0.5 in column 17.
                EXPECT_EQ(v[13], "2");
                EXPECT_NEAR(std::stod(v[14]), c.unit == Radians ? -M_PI / 2 : -90.0, 1e-12);
                EXPECT_EQ(v[17], "0.5");
                EXPECT_NEAR(std::stod(v[18]), c.unit == Radians ? -M_PI / 2 : -90.0, 1e-12);
            }
        }
    }
    // With no results, only the header line is written.
    ASSERT_TRUE(MTResultFileHandler::saveToCsv(path, {}, Degrees, 0, 0, false));
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_THROW(MTResultFileHandler::saveToCsv(tmp.file("no/such/dir.csv"), results, Degrees, 0, 0, false),
                 VtException);
}

} // namespace
