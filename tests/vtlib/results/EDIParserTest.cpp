#include "vtlib/results/EDIParser.h"
#include "vtlib/base/VtException.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace {

// Component (Ex Ey Hx Hy Hz Rx Ry) at each EDI position (HX HY HZ EX EY RX RY).
const unsigned kComponentAt[7] = {2, 3, 4, 0, 1, 5, 6};

// A Hermitian 7x7 matrix with distinct values of mixed magnitude and sign.
MatrixMT knownMatrix(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> mantissa(-9.9, 9.9);
    std::uniform_int_distribution<int> exponent(-8, 4);
    auto value = [&] { return mantissa(random) * std::pow(10.0, exponent(random)); };
    MatrixMT m;
    for (unsigned a = 0; a < 7; ++a) {
        m(a, a) = {std::abs(value()), 0};
        for (unsigned b = a + 1; b < 7; ++b) {
            m(a, b) = {value(), value()};
            m(b, a) = std::conj(m(a, b));
        }
    }
    return m;
}

// The seven data lines of a >SPECTRA block in one of the three conventions:
// 1: upper triangle real, lower imaginary; 2: lower real, upper minus imaginary;
// 0 (other writers): lower real, upper imaginary.
std::string spectraRows(const MatrixMT& m, int convention) {
    std::string out;
    char cell[32];
    for (unsigned u = 0; u < 7; ++u) {
        for (unsigned v = 0; v < 7; ++v) {
            const std::complex<double> s = m(kComponentAt[std::min(u, v)], kComponentAt[std::max(u, v)]);
            double x;
            if (u == v)
                x = s.real();
            else if (convention == 1)
                x = u < v ? s.real() : s.imag();
            else if (convention == 2)
                x = u < v ? -s.imag() : s.real();
            else
                x = u < v ? s.imag() : s.real();
            std::snprintf(cell, sizeof cell, " % 1.5E", x);
            out += cell;
        }
        out += "\n";
    }
    return out;
}

std::string head(const std::string& progvers) {
    if (progvers.empty())
        return ">HEAD\n  DATAID=\"SITE1\"\n  ACQBY=\"crew\"\n";
    return ">HEAD\n  DATAID=\"SITE1\"\n  PROGVERS=\"" + progvers + "\"\n  PROGNAME=\"Orvanta\"\n";
}

std::string block(double f, const std::string& extra, const MatrixMT& m, int convention,
                  const std::string& rotspec = "0") {
    std::ostringstream header;
    header.precision(17);
    header << ">SPECTRA  FREQ=" << f << " ROTSPEC=" << rotspec << extra << " // 49\n";
    return header.str() + spectraRows(m, convention);
}

void expectMatrix(const MatrixMT& got, const MatrixMT& want) {
    for (unsigned a = 0; a < 7; ++a)
        for (unsigned b = 0; b < 7; ++b) {
            const double scale = std::max(std::abs(want(a, b).real()), std::abs(want(a, b).imag()));
            EXPECT_NEAR(got(a, b).real(), want(a, b).real(), 1e-5 * std::abs(want(a, b).real()) + 1e-300)
                << a << "," << b;
            EXPECT_NEAR(got(a, b).imag(), want(a, b).imag(), 1e-5 * std::abs(want(a, b).imag()) + 1e-300)
                << a << "," << b << " scale " << scale;
        }
}

TEST(EDIParser, ReadsTheMatrixBackInEveryConvention) {
    orvtest::TempDir tmp;
    const struct {
        std::string progvers;
        int convention;
    } cases[] = {
        {"v2.56.1.3", 2}, {"v1.35.0", 2}, {"v1.34.9", 1}, {"v1.20", 1}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progvers);
        const MatrixMT m1 = knownMatrix(1), m2 = knownMatrix(2);
        const std::string text =
            "preamble line\n" + head(c.progvers) + ">INFO\n  survey notes\n" +
            ">=DEFINEMEAS\n  MAXCHAN=7\n>HMEAS ID=1001.001 CHTYPE=HX\n>EMEAS ID=1004.001 CHTYPE=EX\n" +
            ">=SPECTRASECT\n  NFREQ=2\n" + block(0.125, " AVGT=4096 AVGT_SUMS=5", m1, c.convention) +
            block(128, " AVGT=77", m2, c.convention) + ">END\n";
        const std::string path = tmp.writeText("site.edi", text);

        EDIParser parser;
        parser.parse(path);
        EXPECT_EQ(parser.spectraVersion, c.convention);
        ASSERT_EQ(parser.crossPowers.size(), 2u);
        const CrossPowerAvgOut& low = parser.crossPowers.at(0.125);
        expectMatrix(low.matrix, m1);
        EXPECT_EQ(low.frequency, 0.125);
        EXPECT_EQ(low.numUsed, 1u);
        EXPECT_EQ(low.numTotal, 1u);
        EXPECT_EQ(low.numEstimates, 4096u);
        EXPECT_EQ(low.rotationAngle, 0.0);
        expectMatrix(parser.crossPowers.at(128).matrix, m2);
        EXPECT_EQ(parser.crossPowers.at(128).numEstimates, 77u);

        EXPECT_EQ(parser.headText, "preamble line\n" + head(c.progvers).substr(6));
        EXPECT_EQ(parser.infoText, "  survey notes\n");
        EXPECT_EQ(parser.defineMeasText, "  MAXCHAN=7\n");
        EXPECT_EQ(parser.measText, ">HMEAS ID=1001.001 CHTYPE=HX\n>EMEAS ID=1004.001 CHTYPE=EX\n");
        EXPECT_EQ(parser.spectraSectText, "  NFREQ=2\n");
    }
}

TEST(EDIParser, BlocksWithinOneSpectraRun) {
    orvtest::TempDir tmp;
    const MatrixMT a = knownMatrix(3), b = knownMatrix(4), c = knownMatrix(5);
    // A repeated frequency keeps the later block; a header without AVGT keeps the previous
    // block's; a stray line after >END restarts the reading on the next line.
    const std::string text = head("v2.56.1.3") + block(10, " AVGT=12", a, 2) + block(10, "", b, 2) +
                             block(20, "", a, 2) + ">END\nstray\n" + block(30, "", c, 2) + ">END\n";
    EDIParser parser;
    parser.parse(tmp.writeText("dup.edi", text));
    ASSERT_EQ(parser.crossPowers.size(), 3u);
    expectMatrix(parser.crossPowers.at(10).matrix, b);
    EXPECT_EQ(parser.crossPowers.at(10).numEstimates, 12u);
    EXPECT_EQ(parser.crossPowers.at(20).numEstimates, 12u);
    expectMatrix(parser.crossPowers.at(30).matrix, c);
    EXPECT_EQ(parser.crossPowers.at(30).numEstimates, 0u) << "a new run starts from AVGT 0";

    // Parsing again empties texts and map first.
    parser.parse(tmp.writeText("none.edi", head("v2.56.1.3") + ">END\n"));
    EXPECT_TRUE(parser.crossPowers.empty());
    EXPECT_EQ(parser.headText, head("v2.56.1.3").substr(6) + ">END\n");
}

TEST(EDIParser, RotationIsKeptForOurFilesOnly) {
    // Our writer gives the rotation of the section computed from an unrotated matrix; what
    // another program's ROTSPEC means of its spectra is not known, so they stay as read.
    orvtest::TempDir tmp;
    const struct {
        std::string progvers;
        double degrees;
    } cases[] = {{"v2.56.1.3", 30.0}, {"v1.20", 30.0}, {"", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progvers);
        const int convention = c.progvers.empty() ? 0 : (c.progvers == "v1.20" ? 1 : 2);
        const MatrixMT m = knownMatrix(11);
        const std::string text = head(c.progvers) + block(8, " AVGT=3", m, convention, "30.00") +
                                 block(4, " AVGT=3", m, convention, "-90.00") +
                                 block(2, "", m, convention, "") + ">END\n";
        EDIParser parser;
        parser.parse(tmp.writeText("rotated.edi", text));
        ASSERT_EQ(parser.crossPowers.size(), 3u);
        EXPECT_NEAR(parser.crossPowers.at(8).rotationAngle, c.degrees * M_PI / 180.0, 1e-15);
        EXPECT_NEAR(parser.crossPowers.at(4).rotationAngle, -3 * c.degrees * M_PI / 180.0, 1e-15);
        EXPECT_EQ(parser.crossPowers.at(2).rotationAngle, 0.0) << "an empty ROTSPEC is no rotation";
        expectMatrix(parser.crossPowers.at(8).matrix, m); // the matrix itself stays unrotated
    }
}

TEST(EDIParser, Failures) {
    orvtest::TempDir tmp;
    EDIParser parser;
    try {
        parser.parse(tmp.file("missing.edi"));
        ADD_FAILURE() << "missing file read";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Failed to read " + tmp.file("missing.edi"));
        EXPECT_EQ(e.type, VT_FILE_READING_FAILED);
    }

    // No HEAD text: a warning and the convention stays.
    parser.spectraVersion = 1;
    testing::internal::CaptureStdout();
    parser.parse(tmp.writeText("nohead.edi", block(5, "", knownMatrix(6), 1) + ">END\n"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Trying to check version on un-initialized EDI parser\n");
    EXPECT_EQ(parser.spectraVersion, 1);
    EXPECT_EQ(parser.crossPowers.size(), 1u);

    // A short data line, and a marker without PROGVERS: standard library errors.
    std::string rows = spectraRows(knownMatrix(7), 2);
    rows.erase(rows.find('\n') - 20, 20);
    EXPECT_THROW(
        EDIParser().parse(tmp.writeText("short.edi", head("v2.56.1.3") + ">SPECTRA FREQ=1\n" + rows)),
        std::out_of_range);
    EXPECT_THROW(EDIParser().parse(tmp.writeText("noprog.edi", ">HEAD\n  PROGNAME=\"Orvanta\"\n" +
                                                                   block(1, "", knownMatrix(8), 2))),
                 std::out_of_range);

    // A block cut off by the end of the file after its fourth row is left out.
    const std::string full = block(1, "", knownMatrix(9), 2);
    const std::string torn = block(2, "", knownMatrix(10), 2);
    size_t end = 0;
    for (int line = 0; line < 5; ++line)
        end = torn.find('\n', end) + 1;
    EDIParser cut;
    cut.parse(tmp.writeText("cut.edi", head("v2.56.1.3") + full + torn.substr(0, end)));
    ASSERT_EQ(cut.crossPowers.size(), 1u);
    EXPECT_EQ(cut.crossPowers.begin()->first, 1.0);
}

} // namespace
